// What every self-extractor stub does, whatever its window: read its
// switches, check the archive behind it, extract it below a destination
// with the archiver's own reader (every checksum, the same numbered
// results, nothing written outside the destination), and name the programs
// to start afterwards.  Host-free: the Windows front ends and the tests on
// this platform share it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/exe_header.h"
#include "engine/progress_sink.h"

namespace sfxstub {

// Exit codes of the stubs.
constexpr int kExitSuccess = 0;
constexpr int kExitFailed = 1;  // the archive could not be checked or extracted
constexpr int kExitUsage = 2;   // a switch the stub does not know, or a missing value

// Fills the options from the switches ("/" or "-", names in any case):
// /src=FILE /dst=FOLDER /pwd=PASSWORD /o- /m- /run=FILE /s /?.  Overwriting
// and creating folders are on unless switched off.  Returns an empty text,
// or the error to show.
std::string ParseStubCommandLine(const std::vector<std::string>& arguments,
                                 engine::TZorbexSFXStubCommandLineOptions& options);

// The help text, lines ended by CR LF.
std::string StubHelpText(std::string_view programName, bool graphical);

// A path as typed or pasted, without the quotes around it (a path copied
// from the file manager, or "C:\Out\" that the command line turned into
// C:\Out") and without leading and trailing spaces.
std::string Unquoted(std::string_view path);

// The folder an archive goes to when the user names none: beside the
// program, named after it without its extension ("C:\Dl\photos.exe" gives
// "C:\Dl\photos"; a name without an extension gets " files" added).
std::string DefaultDestination(std::string_view programPath);

// What the structures-only read found.
struct ArchiveCheck {
  uint8_t code = 0;  // 0 when the archive is sound
  std::string message;
  bool passwordProtected = false;
  uint64_t fileCount = 0;
};
// Reads and checks the archive's header and both structures.
ArchiveCheck CheckArchive(const std::string& source);

// The message shown when a protected archive needs a password that was not
// given (silent mode, or no answer).
extern const char kPasswordNeededMessage[];

struct ExtractionResult {
  uint8_t code = 0;  // 0 extracted; the numbered result otherwise
  std::string message;
  std::string hint;  // a second line for the user, when there is one
  // The files marked to run, where they were written, in archive order.
  std::vector<std::string> markedPrograms;
};

// Extracts the archive of options.SFXSourcePath below destination (drive
// form, absolute), telling reporter about each file.  Errors the reader
// raises (a password of the wrong length) come back as results.
ExtractionResult ExtractToDestination(const engine::TZorbexSFXStubCommandLineOptions& options,
                                      const std::string& destination, engine::EngineReporter& reporter);

// The programs to start after a successful extraction, in order: the marked
// files (not in silent mode), then the /run= program (relative to the
// destination unless absolute).
std::vector<std::string> ProgramsToStart(const engine::TZorbexSFXStubCommandLineOptions& options,
                                         const ExtractionResult& result, const std::string& destination);

// Starts the programs in order, telling before each (failed false) and
// after a start that failed (failed true).  Returns kExitSuccess, or
// kExitFailed when one could not be started.
int StartPrograms(const std::vector<std::string>& programs,
                  const std::function<void(const std::string& program, bool failed)>& tell);

}  // namespace sfxstub
