// The console's EngineReporter: one progress line per file, the abort
// question on Esc, and diagnostic lines, all in the current colours.
#include "console/reporter.h"

#include <string>

#include "console/text.h"
#include "engine/utilities.h"

namespace console {

bool ConsoleReporter::IsAbortRequested() { return AskAbortProcess(); }

void ConsoleReporter::BeginFile(const std::string& displayPath, uint64_t index, uint64_t count) {
  (void)index;
  (void)count;
  WriteText(operation_ == Operation::Creation ? "Compressing: " : "Extracting: ");
  // A name from the archive or the host may hold control characters: they
  // are shown, not obeyed.
  WriteText(engine::EscapeControlCharacters(displayPath));
  FlushText();
}

void ConsoleReporter::BeginSegment(uint32_t index, uint32_t count) {
  (void)index;
  (void)count;
}

void ConsoleReporter::EndFile(uint64_t sizeBefore, uint64_t sizeAfter) {
  if (operation_ == Operation::Extraction) {
    WriteText(" - Ok.\r\n");
    FlushText();
    return;
  }
  WriteText(" - Ok (" + std::to_string(sizeBefore) + " B, " + std::to_string(sizeAfter) + " B, ");
  FlushText();
  // An empty file counts as 100 %; otherwise the ratio is truncated.
  const std::string ratio = sizeBefore == 0 ? std::string("100") : std::to_string(sizeAfter * 100 / sizeBefore);
  WriteText(ratio + " %)\r\n");
  FlushText();
}

void ConsoleReporter::ReportDebugLine(const std::string& text) {
  WriteText(text);
  WriteText("\r\n");
  FlushText();
}

}  // namespace console
