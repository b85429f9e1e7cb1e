/*
 * Connects the windows to the engine. Structures-only loads run on the caller's thread under the
 * guard. EngineRunner runs one job on a worker thread: Start takes the guard and launches it, and
 * the worker stores the result and queues Finish back to the runner's thread. Finish joins the
 * worker, releases the guard, calls done unless it was discarded, and emits finished. Progress is
 * written by the reporter and read by pages, both under one mutex.
 */
#include "gui/EngineRunner.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "engine/format.h"
#include "engine/reader.h"
#include "engine/sfx_modules.h"
#include "engine/state.h"
#include "engine/structure_reader.h"
#include "platform/exception.h"
#include "platform/platform.h"

namespace gui {

const char kOperationRunningMessage[] = "Another archive operation is still running. Please wait until it has ended.";

namespace {
// Empty unless a test sets it; GuiReporter::BeginFile calls it only when set.
std::function<void(uint64_t)> fileGate;
}

namespace {

// A structures-only load, which holds its archive itself and touches no
// engine state, under the guard the caller holds.  A raised error is result
// 255 with its text.
engine::TArchiveLoad LoadOnItsOwn(const std::string& path) {
  // Only std::exception descendants are turned into a result; anything else propagates to the
  // caller.
  try {
    return engine::LoadArchive(path);
  } catch (const std::exception& error) {
    engine::TArchiveLoad failed;
    failed.code = 255;
    failed.message = DescribeException(error);
    return failed;
  }
}

}  // namespace

engine::TEngineState& EngineState() {
  // Made on first use and never destroyed.
  static engine::TEngineState* state = new engine::TEngineState;
  return *state;
}

// Both checks load alike: a structures-only load reads and checks every
// structure block, which is all the Test command asks of the structures.
ArchiveStructures LoadArchiveStructures(StructureCheck, const std::string& path) {
  ArchiveStructures loaded;
  // The guard lives until return, so the load and the copying below happen while it is held.
  EngineUse use;
  if (!use.Acquired()) {
    loaded.message = kOperationRunningMessage;
    return loaded;
  }
  engine::TArchiveLoad load = LoadOnItsOwn(path);
  loaded.code = load.code;
  loaded.message = std::move(load.message);
  // Set before the code check, so a failed load still reports whether it was located as SFX.
  loaded.sfx = load.location.archiveKind == engine::akSFX;
  if (loaded.code != 0) return loaded;
  loaded.header = engine::DecodeHeader(load.archive.header);
  // folderPaths runs parallel to files: entry i is the folder of file i.
  loaded.folderPaths.reserve(load.archive.files.size());
  for (const engine::TZorbexFileRecord& file : load.archive.files)
    loaded.folderPaths.push_back(platform::Utf16ToUtf8(engine::LoadedFolderPathOf(load.archive, file)));
  loaded.files = std::move(load.archive.files);
  return loaded;
}

bool LoadsAsSFXArchive(const std::string& path) {
  EngineUse use;
  // A busy engine makes the file count as not SFX.
  if (!use.Acquired()) return false;
  const engine::TArchiveLoad load = LoadOnItsOwn(path);
  return load.code == 0 && load.location.archiveKind == engine::akSFX;
}

std::vector<SFXModuleSummary> LoadedSFXModules() {
  std::vector<SFXModuleSummary> modules;
  for (const auto& module : EngineState().sfxModules)
    modules.push_back({module.ZorbexSFXModuleType, uint64_t(module.ZorbexSFXModuleNormalDataSize)});
  return modules;
}

bool SFXModulesReady() { return engine::SFXModulesLoaded(EngineState().sfxModules); }

std::string DescribeException(const std::exception& error) {
  // The program's own exception type is checked first, then bad_alloc, and any other exception
  // falls back to what().
  if (const auto* own = dynamic_cast<const zorbex::Exception*>(&error))
    return "ERROR: " + own->Message() + " (" + own->ClassName() + ")";
  if (dynamic_cast<const std::bad_alloc*>(&error)) return "ERROR: Out of memory. (EOutOfMemory)";
  return std::string("ERROR: ") + error.what();
}

bool GuiReporter::IsAbortRequested() { return runner_.AbortRequested(); }

void GuiReporter::BeginFile(const std::string& displayPath, uint64_t index, uint64_t count) {
  const bool creation = operation_ == Operation::Creation;
  runner_.UpdateProgress([&](ProgressState& p) {
    p.path = displayPath;
    // For count 5 the maximum is 4. Creation shows indexes 0 to 4; extraction shows index + 1, so
    // the fourth file (index 3) shows 4.
    p.overallMaximum = count == 0 ? 0 : int64_t(count - 1);
    p.overallPosition = creation ? int64_t(index) : int64_t(index + 1);
    if (!creation) {
      // A file without segments gets no segment report: its bar stays empty.
      p.fileMaximum = 0;
      p.filePosition = 0;
    }
  });
  // The gate runs after UpdateProgress has released the mutex, so a test holding it there does not
  // block Progress readers.
  if (const auto& gate = EngineRunner::FileGate()) gate(index);
}

void GuiReporter::BeginSegment(uint32_t index, uint32_t count) {
  const bool creation = operation_ == Operation::Creation;
  runner_.UpdateProgress([&](ProgressState& p) {
    p.fileMaximum = count;
    // Creation shows segment index 0 of 3 as 1; extraction shows it as 0.
    p.filePosition = creation ? int64_t(index) + 1 : int64_t(index);
  });
}

void GuiReporter::ReportDebugLine(const std::string& text) {
  // Any failure to write is swallowed so that a debug line never ends an operation.
  try {
    platform::WriteStandardOutput(text + "\n");
  } catch (...) {}
}

EngineRunner::EngineRunner() = default;

// Joining here keeps a running worker from using a destroyed runner.
EngineRunner::~EngineRunner() { AbortAndWait(); }

bool EngineRunner::Start(std::function<OperationResult(engine::EngineReporter&)> job, GuiReporter::Operation operation,
                         std::function<void(const OperationResult&)> done) {
  // A worker that has ended but whose queued Finish has not yet run still counts as running.
  if (worker_.joinable()) return false;
  // The guard moves into a member so it stays held until Finish or AbortAndWait, including after
  // Cancel.
  auto use = std::make_unique<EngineUse>();
  if (!use->Acquired()) return false;
  use_ = std::move(use);
  abort_.store(false);
  discardResult_ = false;
  done_ = std::move(done);
  {
    std::lock_guard lock(mutex_);
    progress_ = ProgressState{};
  }
  // The worker captures this; the job is moved into the lambda.
  worker_ = std::thread([this, job = std::move(job), operation] {
    OperationResult result;
    try {
      GuiReporter reporter(*this, operation);
      result = job(reporter);
    } catch (const std::exception& error) {
      result.code = 255;
      result.message = DescribeException(error);
    } catch (...) {
      result.code = 255;
      result.message = "ERROR: Unknown error.";
    }
    {
      std::lock_guard lock(mutex_);
      result_ = std::move(result);
    }
    // Queued, so Finish runs on the runner's thread from its event loop, after the worker has
    // stored its result.
    QMetaObject::invokeMethod(
        this, [this] { Finish(); }, Qt::QueuedConnection);
  });
  return true;
}

void EngineRunner::Finish() {
  // After AbortAndWait has joined the worker, the still-queued Finish finds nothing to join and
  // returns.
  if (!worker_.joinable()) return;
  worker_.join();
  // The guard is released before done runs, so done may start the next operation.
  use_.reset();
  OperationResult result;
  {
    std::lock_guard lock(mutex_);
    result = result_;
  }
  // done_ is emptied before the call, so a done that calls Start can set a new one without it
  // being cleared afterwards.
  auto done = std::move(done_);
  done_ = nullptr;
  if (done && !discardResult_) done(result);
  emit finished();
}

void EngineRunner::AbortAndWait() {
  if (!worker_.joinable()) return;
  // discardResult_ keeps a Finish queued before this point from running done.
  discardResult_ = true;
  abort_.store(true);
  worker_.join();
  use_.reset();
  done_ = nullptr;
}

ProgressState EngineRunner::Progress() const {
  std::lock_guard lock(mutex_);
  return progress_;
}

void EngineRunner::UpdateProgress(const std::function<void(ProgressState&)>& change) {
  std::lock_guard lock(mutex_);
  change(progress_);
  // Every change bumps serial, even one that sets equal values, so a reader can tell a new report.
  ++progress_.serial;
}

void EngineRunner::SetFileGate(std::function<void(uint64_t)> gate) { fileGate = std::move(gate); }
const std::function<void(uint64_t)>& EngineRunner::FileGate() { return fileGate; }

EngineRunner& Runner() {
  // Made on first use and kept for the whole run.
  static EngineRunner* runner = new EngineRunner;
  return *runner;
}

}  // namespace gui
