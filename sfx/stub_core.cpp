/*
 * Implements the stub steps shared by every front end as free functions, which are called in
 * order. ParseStubCommandLine fills the options. CheckArchive loads the archive's structures to
 * learn whether a password is needed and how many files it holds. ExtractToDestination runs one
 * extraction with a fresh engine state, then ProgramsToStart and StartPrograms turn its result and
 * the options into programs to launch. During extraction RecordingReporter sits between the engine
 * and the caller's reporter and notes each file's written path by index, so that records with bit
 * 0 of ExtendedAttributesB set can be listed afterwards. Exceptions in CheckArchive and
 * ExtractToDestination come back as code 99 with a message.
 */
#include "sfx/stub_core.h"

#include <exception>
#include <new>

#include "engine/format.h"
#include "engine/reader.h"
#include "engine/results.h"
#include "engine/structure_reader.h"
#include "engine/state.h"
#include "engine/utilities.h"
#include "platform/exception.h"
#include "platform/platform.h"

namespace sfxstub {

namespace {

// A second-character colon ("C:\x") or two leading separators ("\\server\share") count as
// absolute; a single leading separator does not, so "\Tools\a.exe" is joined to the destination.
bool IsAbsolute(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return true;
  return path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
}

// Passes every call on and notes where each file was written, so that the
// marked ones can be started from there.  The reporter is told the host's
// form a person reads; the note keeps the drive form the platform takes (on
// Windows the two are one).
class RecordingReporter : public engine::EngineReporter {
 public:
  explicit RecordingReporter(engine::EngineReporter& next) : next_(next) {}
  bool IsAbortRequested() override { return next_.IsAbortRequested(); }
  void BeginFile(const std::string& displayPath, uint64_t index, uint64_t count) override {
    // The count comes with every call, so the list reaches full size on the first file; an index
    // at or past the count is not recorded rather than written out of range.
    if (paths.size() < count) paths.resize(size_t(count));
    // Kept in drive form so that StartProgram can take the path directly; the caller's reporter
    // still gets the display form.
    if (index < paths.size()) paths[size_t(index)] = platform::ToDrivePath(displayPath);
    next_.BeginFile(displayPath, index, count);
  }
  void BeginSegment(uint32_t index, uint32_t count) override { next_.BeginSegment(index, count); }
  void EndFile(uint64_t sizeBefore, uint64_t sizeAfter) override { next_.EndFile(sizeBefore, sizeAfter); }
  void ReportDebugLine(const std::string& text) override { next_.ReportDebugLine(text); }

  // Indexed by the file's position in the archive; the entry for a file that was never begun stays
  // empty.
  std::vector<std::string> paths;

 private:
  engine::EngineReporter& next_;
};

}  // namespace

const char kPasswordNeededMessage[] = "ERROR: The archive is protected by a password. Give it with /pwd=PASSWORD.";

std::string ParseStubCommandLine(const std::vector<std::string>& arguments,
                                 engine::TZorbexSFXStubCommandLineOptions& options) {
  // Each call starts from default options, so nothing carries over between parses; overwriting and
  // folder creation are then turned on for /o- and /m- to switch off.
  options = engine::TZorbexSFXStubCommandLineOptions{};
  options.SFXCommandForceOverwriteDestinationFileIfExist = true;
  options.SFXCommandForceCreateDirectoryStructuresIfDoesNotExist = true;
  for (const std::string& argument : arguments) {
    // A bare word or a lone "/" or "-" stops parsing at once with an error; later arguments are
    // not looked at.
    if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-'))
      return "ERROR: Unknown argument \"" + engine::EscapeControlCharacters(argument) + "\". Use /? for help.";
    const size_t equals = argument.find('=');
    // The name is what lies between the sign and the first "=", lowercased: "-DST=C:\Out" gives
    // name "dst" and value "C:\Out"; the value keeps its case and any later "=".
    const std::string name =
        engine::LowerAscii(argument.substr(1, equals == std::string::npos ? std::string::npos : equals - 1));
    const bool hasValue = equals != std::string::npos;
    const std::string value = hasValue ? argument.substr(equals + 1) : std::string();
    std::string* target = nullptr;
    if (name == "src")
      target = &options.SFXSourcePath;
    else if (name == "dst")
      target = &options.SFXDestinationPath;
    else if (name == "pwd")
      target = &options.SFXUserPassword;
    else if (name == "run")
      target = &options.SFXArchiveApplicationToRun;
    // The four value switches need a non-empty value; given twice, the last one wins. /pwd= also
    // turns password use on.
    if (target) {
      if (!hasValue || value.empty()) return "ERROR: Switch /" + name + "= needs a value. Use /? for help.";
      *target = value;
      if (name == "pwd") options.SFXUsePassword = true;
      continue;
    }
    // Flag switches take no value, so "/s=1" is rejected as unknown rather than read as /s.
    if (!hasValue && name == "o-")
      options.SFXCommandForceOverwriteDestinationFileIfExist = false;
    else if (!hasValue && name == "m-")
      options.SFXCommandForceCreateDirectoryStructuresIfDoesNotExist = false;
    else if (!hasValue && name == "s")
      options.SFXSilentMode = 1;
    else if (!hasValue && name == "?")
      options.SFXCommandDisplayHelp = true;
    else  // a value is not shown: it may be a password given under a wrong name
      return "ERROR: Unknown switch \"" + engine::EscapeControlCharacters(argument.substr(0, equals)) +
             (hasValue ? "=...\"" : "\"") + ". Use /? for help.";
  }
  return std::string();
}

std::string StubHelpText(std::string_view programName, bool graphical) {
  const std::string name(programName);
  std::string text =
      "Self-extracting VYK archive\r\n"
      "\r\n"
      "Usage: " +
      name +
      " [/dst=FOLDER] [/pwd=PASSWORD] [/o-] [/m-] [/run=FILE] [/s] [/src=FILE]\r\n"
      "\r\n"
      "  /dst=FOLDER    extract into FOLDER (default: a folder named after this\r\n"
      "                 program, beside it)\r\n"
      "  /pwd=PASSWORD  the password of a protected archive\r\n"
      "  /o-            keep files that exist already (default: replace them)\r\n"
      "  /m-            do not create a missing destination folder\r\n"
      "  /run=FILE      start FILE afterwards (relative to the destination)\r\n"
      "  /s             silent: ask nothing";
  // Only the graphical stub says that /s also hides its window.
  text += graphical ? ", show no window" : "";
  text +=
      "; files marked to run are\r\n"
      "                 not started (only /run=FILE is)\r\n"
      "  /src=FILE      read the archive from FILE instead of this program\r\n"
      "  /?             show this help\r\n"
      "\r\n"
      "Every file is checked against its checksums as it is extracted; nothing\r\n"
      "is written outside the destination folder.  Exit code 0: extracted;\r\n"
      "1: the archive could not be checked or extracted, or a program could not\r\n"
      "be started; 2: wrong switches.\r\n";
  return text;
}

// Both ends are stripped independently, so unbalanced quotes go too: "C:\Out\" becomes C:\Out\,
// and text made only of quotes and spaces becomes empty. Quotes inside the path stay.
std::string Unquoted(std::string_view path) {
  while (!path.empty() && (path.front() == ' ' || path.front() == '"')) path.remove_prefix(1);
  while (!path.empty() && (path.back() == ' ' || path.back() == '"')) path.remove_suffix(1);
  return std::string(path);
}

// Only the last extension is dropped, and the folder part keeps its separator: "C:\Dl\a.tar.exe"
// gives "C:\Dl\a.tar", "C:\Dl\setup" gives "C:\Dl\setup files", and ".hidden" (dot first) gives
// ".hidden files".
std::string DefaultDestination(std::string_view programPath) {
  const size_t slash = programPath.find_last_of("\\/");
  const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view name = programPath.substr(nameStart);
  const size_t dot = name.rfind('.');
  std::string folder(programPath.substr(0, nameStart));
  if (dot == std::string_view::npos || dot == 0) return folder + std::string(name) + " files";
  return folder + std::string(name.substr(0, dot));
}

// The loader's code and message are passed on unchanged. Only on success are the file count and
// the password flag filled, and only cipher type 1 counts as protected. Any exception during the
// load becomes code 99 with its text.
ArchiveCheck CheckArchive(const std::string& source) {
  ArchiveCheck check;
  try {
    const engine::TArchiveLoad load = engine::LoadArchive(source);
    check.code = load.code;
    check.message = load.message;
    if (check.code == 0) {
      check.passwordProtected = load.archive.header[engine::header::kCipherType] == 1;
      check.fileCount = load.archive.files.size();
    }
  } catch (const std::exception& e) {
    check.code = 99;
    check.message = e.what();
  }
  return check;
}

ExtractionResult ExtractToDestination(const engine::TZorbexSFXStubCommandLineOptions& options,
                                      const std::string& destination, engine::EngineReporter& reporter) {
  ExtractionResult result;
  RecordingReporter recorder(reporter);
  engine::ArchiveLocation location;
  // The stub's one extraction has a state of its own.
  engine::TEngineState state;
  try {
    // The engine fills result.message itself and returns the numbered result; it reports to the
    // recorder, which forwards each call to the caller's reporter.
    result.code = engine::ExtractArchive(state, engine::erExtract, options.SFXSourcePath, destination,
                                         options.SFXCommandForceOverwriteDestinationFileIfExist,
                                         options.SFXCommandForceCreateDirectoryStructuresIfDoesNotExist,
                                         options.SFXUserPassword, location, result.message, recorder);
  } catch (const zorbex::Exception& e) {
    // The cipher's key-length error: no password of that length opens it.
    result.code = 99;
    result.message = e.Message();
  } catch (const std::bad_alloc&) {
    result.code = 99;
    result.message = "ERROR: Not enough memory to complete operation.";
  } catch (const std::exception& e) {
    result.code = 99;
    result.message = std::string("ERROR: ") + e.what();
  } catch (...) {
    result.code = 99;
    result.message = engine::kUnhandledResultText;
  }
  const bool encrypted = state.loaded.header[engine::header::kCipherType] == 1;
  // Only results 49 and 99 on an archive of cipher type 1 get the password hint; 99 here also
  // covers every exception caught above, including lack of memory.
  if (result.code != 0 && encrypted && (result.code == 49 || result.code == 99))
    result.hint = "The password is wrong, or the archive is damaged.";
  // Programs are collected only after success: a record with bit 0 of ExtendedAttributesB set
  // takes the path recorded at its index, and records past the last reported index are left out.
  if (result.code == 0) {
    const std::vector<engine::TZorbexFileRecord>& files = state.loaded.files;
    for (size_t i = 0; i < files.size() && i < recorder.paths.size(); ++i)
      if (files[i].ExtendedAttributesB & 1) result.markedPrograms.push_back(recorder.paths[i]);
  }
  return result;
}

std::vector<std::string> ProgramsToStart(const engine::TZorbexSFXStubCommandLineOptions& options,
                                         const ExtractionResult& result, const std::string& destination) {
  std::vector<std::string> programs;
  // Nothing is started after a failed extraction, not even /run=.
  if (result.code != 0) return programs;
  // Silent mode skips the marked files but still starts the /run= program.
  if (!options.SFXSilentMode) programs = result.markedPrograms;
  const std::string& run = options.SFXArchiveApplicationToRun;
  if (!run.empty()) {
    if (IsAbsolute(run)) {
      programs.push_back(run);
    } else {
      std::string joined = destination;
      // One backslash is added unless the destination already ends in a separator: "C:\Out" with
      // "setup.exe" gives "C:\Out\setup.exe".
      if (!joined.empty() && joined.back() != '\\' && joined.back() != '/') joined += '\\';
      programs.push_back(joined + run);
    }
  }
  return programs;
}

int StartPrograms(const std::vector<std::string>& programs,
                  const std::function<void(const std::string& program, bool failed)>& tell) {
  // An empty list gives kExitSuccess. Each program is tried even after an earlier one failed, so a
  // single failure makes the whole result kExitFailed.
  int exitCode = kExitSuccess;
  for (const std::string& program : programs) {
    tell(program, false);
    if (!platform::StartProgram(program, "")) {
      tell(program, true);
      exitCode = kExitFailed;
    }
  }
  return exitCode;
}

}  // namespace sfxstub
