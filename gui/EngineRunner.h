// Runs the long engine operations (creation, extraction, the two
// conversions) on one worker thread, so the windows stay responsive and
// repaint while the engine works.  The runner holds the engine guard for the
// whole operation, including the time it takes to wind down after Cancel,
// so no second operation can start meanwhile.  Progress goes from the
// engine's reporter calls on the worker into a small record that the
// progress page reads on a timer; Cancel sets a flag the engine asks before
// each file.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/progress_sink.h"
#include "gui/ArchiveValues.h"
#include "gui/EngineGuard.h"

namespace engine {
struct TEngineState;
}

namespace gui {

// What an operation ended with: the engine's result and message.
struct OperationResult {
  uint8_t code = 0;
  std::string message;
  std::vector<std::string> warnings;  // shown together in one box after the message
};

// The progress a page shows: the caption's path and the two bars.  Ranges
// follow the engine's rules (creation: overall 0..count-1 at the index,
// per file 0..segments at index + 1; extraction: overall at index + 1, per
// file at the index).
struct ProgressState {
  std::string path;
  int64_t overallMaximum = 0;
  int64_t overallPosition = 0;
  int64_t fileMaximum = 0;
  int64_t filePosition = 0;
  uint64_t serial = 0;  // changes with every report
};

class EngineRunner;

// The graphical reporter: records progress for the page and answers the
// abort question from the flag.
class GuiReporter : public engine::EngineReporter {
 public:
  enum class Operation { Creation, Extraction };
  GuiReporter(EngineRunner& runner, Operation operation) : runner_(runner), operation_(operation) {}
  bool IsAbortRequested() override;
  void BeginFile(const std::string& displayPath, uint64_t index, uint64_t count) override;
  void BeginSegment(uint32_t index, uint32_t count) override;
  // Written to standard output; a closed or missing output is ignored.
  void ReportDebugLine(const std::string& text) override;

 private:
  EngineRunner& runner_;
  Operation operation_;
};

class EngineRunner : public QObject {
  Q_OBJECT
 public:
  EngineRunner();
  ~EngineRunner() override;

  bool Busy() const { return worker_.joinable() || EngineBusy(); }
  // Starts the job on the worker thread; false (nothing started) while
  // another engine operation holds the engine.  `done` runs on the window's
  // thread once the job has returned (an exception from the engine becomes
  // a failed result carrying its class name and message).
  bool Start(std::function<OperationResult(engine::EngineReporter&)> job, GuiReporter::Operation operation,
             std::function<void(const OperationResult&)> done);
  void RequestAbort() { abort_.store(true); }
  bool AbortRequested() const { return abort_.load(); }
  // Asks a running operation to stop and waits until it has; `done` is not
  // run (the program is ending).
  void AbortAndWait();

  ProgressState Progress() const;
  void UpdateProgress(const std::function<void(ProgressState&)>& change);

  // Tests: called on the worker at every BeginFile with the file's index,
  // after its progress is recorded (a test holds the operation there).
  static void SetFileGate(std::function<void(uint64_t)> gate);
  static const std::function<void(uint64_t)>& FileGate();

 signals:
  void finished();

 private:
  void Finish();

  std::thread worker_;
  std::unique_ptr<EngineUse> use_;
  std::atomic<bool> abort_{false};
  mutable std::mutex mutex_;
  ProgressState progress_;
  OperationResult result_;
  std::function<void(const OperationResult&)> done_;
  bool discardResult_ = false;
};

// The graphical program's engine state (made on first use): the module
// library loaded at start, and what the operations the runner starts leave
// there.  Used under the engine guard.
engine::TEngineState& EngineState();

// The runner of the run (created on first use).
EngineRunner& Runner();

// The text shown for an exception that left an engine call.
std::string DescribeException(const std::exception& error);

}  // namespace gui
