// The console's EngineReporter: progress lines, the abort question and debug
// lines, written to standard output in the current colours.
#pragma once

#include "engine/progress_sink.h"

namespace console {

class ConsoleReporter : public engine::EngineReporter {
 public:
  enum class Operation { Creation, Extraction };
  explicit ConsoleReporter(Operation operation) : operation_(operation) {}

  bool IsAbortRequested() override;
  void BeginFile(const std::string& displayPath, uint64_t index, uint64_t count) override;
  void BeginSegment(uint32_t index, uint32_t count) override;
  void EndFile(uint64_t sizeBefore, uint64_t sizeAfter) override;
  void ReportDebugLine(const std::string& text) override;

 private:
  Operation operation_;
};

}  // namespace console
