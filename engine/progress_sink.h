// The progress sink (EngineReporter) through which long engine operations
// talk to the front end that started them: progress, the abort question and
// diagnostic lines.  Each front end implements it (console/reporter.cpp,
// gui/EngineRunner.cpp, the stubs' recorder); the engine only calls it.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

class EngineReporter {
 public:
  virtual ~EngineReporter() = default;
  // Asked before each file; true stops the operation.
  virtual bool IsAbortRequested() { return false; }
  // displayPath, in the host's form: creation gives the source path,
  // extraction the destination.
  virtual void BeginFile(const std::string& displayPath, uint64_t index, uint64_t count) {
    (void)displayPath;
    (void)index;
    (void)count;
  }
  virtual void BeginSegment(uint32_t index, uint32_t count) {
    (void)index;
    (void)count;
  }
  virtual void EndFile(uint64_t sizeBefore, uint64_t sizeAfter) {
    (void)sizeBefore;
    (void)sizeAfter;
  }
  virtual void ReportDebugLine(const std::string& text) { (void)text; }
};

}  // namespace engine
