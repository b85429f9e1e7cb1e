// The text-mode self-extractor: asks for what its switches leave open,
// prints one line per file and the result, and exits 0 only on success.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "engine/utilities.h"
#include "platform/platform.h"
#include "platform/win32/host_win32.h"
#include "sfx/stub_core.h"

namespace {

using platform::win32::WriteOutput;

// A file's line is left open until it ends, so an extraction that fails mid-file leaves
// "Extracting: name" unfinished, and Fail's leading line break closes it before the error. Sizes
// and indexes are ignored.
class ConsoleLines : public engine::EngineReporter {
 public:
  void BeginFile(const std::string& displayPath, uint64_t, uint64_t) override {
    WriteOutput("Extracting: " + engine::EscapeControlCharacters(displayPath));
  }
  void EndFile(uint64_t, uint64_t) override { WriteOutput(" - Ok.\r\n"); }
};

// Always returns kExitFailed so that callers can return its value directly; the hint, when given,
// goes on its own line.
int Fail(const std::string& message, const std::string& hint = std::string()) {
  WriteOutput("\r\n" + message + "\r\n");
  if (!hint.empty()) WriteOutput(hint + "\r\n");
  return sfxstub::kExitFailed;
}

// The steps keep a fixed order. Bad switches exit 2 before anything is read. Next come help, the
// source (the program itself unless /src=), the structure check, the destination, a password when
// the check asks for one, the extraction, and finally the program starts, whose result is the exit
// code.
int Run() {
  // Libraries come from the system folder only, never from the folder the
  // archive was downloaded to.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  const std::string self = platform::win32::OwnExecutablePath();
  engine::TZorbexSFXStubCommandLineOptions options;
  const std::string error = sfxstub::ParseStubCommandLine(platform::win32::CommandLineArguments(), options);
  if (!error.empty()) {
    platform::win32::WriteError(error + "\r\n");
    return sfxstub::kExitUsage;
  }
  const size_t slash = self.find_last_of("\\/");
  if (options.SFXCommandDisplayHelp) {
    // Only the file name is shown: "C:\Dl\photos.exe" gives "photos.exe"; a path without a
    // separator is shown whole.
    WriteOutput(sfxstub::StubHelpText(self.substr(slash == std::string::npos ? 0 : slash + 1), false));
    return sfxstub::kExitSuccess;
  }
  const bool silent = options.SFXSilentMode != 0;
  options.SFXSourcePath = platform::win32::FullPath(options.SFXSourcePath.empty() ? self : options.SFXSourcePath);

  WriteOutput("Self-extracting archive \"" + engine::EscapeControlCharacters(options.SFXSourcePath) + "\"\r\n");
  const sfxstub::ArchiveCheck check = sfxstub::CheckArchive(options.SFXSourcePath);
  if (check.code != 0) return Fail(check.message);

  std::string destination = options.SFXDestinationPath;
  // Without /dst= the default is offered in brackets. An empty answer, an answer of only quotes
  // and spaces, or a failed read keeps the default; silent mode takes it without asking.
  if (destination.empty()) {
    destination = sfxstub::DefaultDestination(self);
    if (!silent) {
      WriteOutput("Destination folder [" + engine::EscapeControlCharacters(destination) + "]: ");
      std::string answer;
      if (platform::win32::ReadInputLine(answer, true) && !sfxstub::Unquoted(answer).empty()) destination = answer;
    }
  }
  // Both a /dst= value and a typed answer lose their surrounding quotes and spaces before being
  // made absolute; a path that comes out empty is refused.
  destination = platform::win32::FullPath(sfxstub::Unquoted(destination));
  if (destination.empty()) return Fail("ERROR: The destination folder is not a valid path.");

  // Only asked when the check found a protected archive and no /pwd= was given; silent mode cannot
  // ask, so it fails instead.
  if (check.passwordProtected && !options.SFXUsePassword) {
    if (silent) return Fail(sfxstub::kPasswordNeededMessage);
    WriteOutput("Password: ");
    if (!platform::win32::ReadInputLine(options.SFXUserPassword, false) || options.SFXUserPassword.empty())
      return Fail(sfxstub::kPasswordNeededMessage);
    options.SFXUsePassword = true;
  }

  WriteOutput("\r\nExtracting to \"" + engine::EscapeControlCharacters(destination) + "\":\r\n");
  ConsoleLines lines;
  const sfxstub::ExtractionResult result = sfxstub::ExtractToDestination(options, destination, lines);
  if (result.code != 0) return Fail(result.message, result.hint);
  WriteOutput("\r\n" + result.message + "\r\n");

  // Each program is announced before it starts and reported again if it fails; any failure makes
  // the exit code 1.
  return sfxstub::StartPrograms(
      sfxstub::ProgramsToStart(options, result, destination), [](const std::string& program, bool failed) {
        const std::string shown = engine::EscapeControlCharacters(program);
        WriteOutput(failed ? "ERROR: Unable to start \"" + shown + "\".\r\n" : "Starting: " + shown + "\r\n");
      });
}

}  // namespace

// An exception escaping Run becomes an error line and exit code 1.
int main() {
  try {
    return Run();
  } catch (const std::exception& e) {
    return Fail(std::string("ERROR: ") + e.what());
  }
}
