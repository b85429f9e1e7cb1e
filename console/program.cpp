// The console program: start-up, options, banner, help, the SFX module
// library, the wizard, the selected commands in their fixed order, the
// closing information and the guard for unexpected errors.
#include "console/program.h"

#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "console/commands.h"
#include "console/text.h"
#include "engine/sfx_modules.h"
#include "engine/state.h"
#include "platform/exception.h"
#include "platform/platform.h"
#include "settings/options.h"

namespace console {

namespace {

using settings::TZorbexCommandLineOptions;

constexpr std::string_view kBanner =
    "\r\n"
    "Quillmoor archiver for Microsoft Windows (console version)\r\n"
    "Version 1.0.0, release date 11.06.2026\r\n"
    "\r\n";

// Printed only when RunSteps ran to the end without counting help, the wizard or any command.
constexpr std::string_view kNoCommand =
    "\r\nINFORMATION: This program must be run with command line parameter(s).\r\n"
    "             Run application with \"/?\" parameter to obtain help.\r\n";

// One entry of the help text: its switch line and its description lines.
struct HelpEntry {
  std::string_view switchLine;
  std::string_view description1;
  std::string_view description2;  // empty when the description has one line
};

// Each entry prints its switch line, one or two description lines and a blank line. The '~' pairs
// mark the highlighted parts, which WriteMarkedText interprets.
constexpr HelpEntry kHelpCommands[] = {
    {"  ~/a~, ~/add~", "     Add files to archive file.", {}},
    {"  ~/x~, ~/extract~", "     Extract archive file to destination path.", {}},
    {"  ~/r~, ~/repair~", "     Repair archive.", {}},
    {"  ~/t~, ~/test~", "     Test archive for errors.", {}},
    {"  ~/l~, ~/list~", "     View/List archive content.", {}},
    {"  ~/f=~[~FILE~], ~/find=~[~FILE~]", "     Find file [~FILE~] inside archive.", {}},
    {"  ~/p~, ~/predictsize~", "     Predict the size of resulting archive.", {}},
    {"  ~/d2sfx~, ~/convertdefaultarchivetosfx~", "     Convert default archive to SFX archive.", {}},
    {"  ~/sfx2d~, ~/convertsfxarchivetodefault~", "     Convert SFX archive to default archive.", {}},
    {"  ~/i~, ~/information~", "     Display basic archive information.", {}},
    {"  ~/e~, ~/erase~", "     Delete folders/files.", {}},
    {"  ~/w~, ~/wizard~", "     Launch wizard.", {}},
};

constexpr HelpEntry kHelpOptions[] = {
    {"  ~/at=~[~0~|~1~|~2~|~3~|~4~], ~/archivetype=~[~0~|~1~|~2~|~3~|~4~]",
     "     Set archive type (0=Default, 1=WIN32SFX (TUI), 2=WIN32SFX (GUI),",
     "     3=WIN64SFX (TUI), 4=WIN64SFX (GUI)."},
    {"  ~/src=~[~PATH~], ~/sourcepath=~[~PATH~]", "     Assign source archive file/source path.", {}},
    {"  ~/dst=~[~PATH~], ~/destinationpath=~[~PATH~]", "     Assign destination archive file/destination path.", {}},
    {"  ~/pwd=~[~PASSWORD~], ~/password=~[~PASSWORD~]",
     "     Set archive password (archive will be protected with ~PASSWORD~).",
     {}},
    {"  ~/o~, ~/overwritefile~", "     Force overwrite mode.", {}},
    {"  ~/m~, ~/makedirectory~", "     Force create missing directory structures.", {}},
    {"  ~/sfxrun=~[~FILE~]", "     Set the file to run when SFX archive is extracted.", {}},
    {"  ~/ap~, ~/absolutepaths~", "     Store absolute paths, otherwise paths are stored as relative paths.", {}},
    {"  ~/ini~", "     Use external *.INI configuration file.", {}},
    {"  ~/mt~, ~/multipletask~", "     Allow/Deny multiple action (by default only one action specified by",
     "     [Commands] will be performed)."},
    {"  ~/?~, ~/help~", "     Display help.", {}},
};

// Builds the whole help as one string so that it is written in a single information-style call.
// description2 adds a line only when it is non-empty.
std::string BuildHelpText() {
  std::string text;
  auto line = [&text](std::string_view s) {
    text += s;
    text += "\r\n";
  };
  auto entries = [&line](const auto& table) {
    for (const HelpEntry& entry : table) {
      line(entry.switchLine);
      line(entry.description1);
      if (!entry.description2.empty()) line(entry.description2);
      line("");
    }
  };
  line("Program syntax:");
  line("");
  // Both console programs print this same program name.
  line("  ZRBX32c.exe [Archive file/Path] [Path/Archive file] [Commands] [Options]");
  line("");
  line("");
  line("[Commands] (/short form, /long form, Description)");
  line("");
  entries(kHelpCommands);
  line("");
  line("[Options] (/short form, /long form, description)");
  line("");
  entries(kHelpOptions);
  line("These options disable action if postfixed with the \"-\" symbol:");
  line("  ~/a /x /r /t /l /f /p /d2sfx /sfx2d /i /e /w /at=~[~0~|~1~|~2~|~3~|~4~|~5~|~6~]~ /o /m /ap /ini /mt /?~");
  line("");
  line("Default options:");
  line("  ~/at=0 /o /m /ap- /ini- /mt-~");
  line("");
  return text;
}

// Appends a backslash only when the folder lacks one, so a folder "D:\Apps" gives "D:\Apps\"
// followed by the library name, and an empty folder gives "\" followed by the name. A failed load
// only warns: LastStatus keeps the code, and the run is not marked failed.
void LoadModuleLibrary() {
  std::string path = platform::ProgramFolder();
  if (path.empty() || path.back() != '\\') path += '\\';
  path += engine::kSFXModuleLibraryName;
  // The ANSI code page of this platform is UTF-8, so the path passes through
  // it unchanged.
  LastStatus = engine::LoadSFXModules(path, EngineState.sfxModules);
  if (LastStatus != 0) {
    WriteMarkedText(kAlertStyle,
                    "~WARNING: Program was unable to find \"ZRBXSFXM.DAT\" file or other error occured while "
                    "loading the file. (" +
                        std::to_string(LastStatus) +
                        ")\r\n         This file contains SFX modules that can' be used..~\r\n");
    WriteMarkedText(kAlertStyle,
                    "~         (Note): Operations such as converting *.VYK file to *.VYK SFX will fail.~\r\n");
  }
}

// The member pointer lets one loop test each command's switch in the options; run is that
// command's handler.
struct CommandEntry {
  bool TZorbexCommandLineOptions::*flag;
  CommandOutcome (*run)(TZorbexCommandLineOptions&);
};

// The fixed order of the commands, whatever the order of the switches.
constexpr CommandEntry kCommands[] = {
    {&TZorbexCommandLineOptions::CommandCreateArchive, RunAddCommand},
    {&TZorbexCommandLineOptions::CommandExtractArchive, RunExtractCommand},
    {&TZorbexCommandLineOptions::CommandRepairArchive, RunRepairCommand},
    {&TZorbexCommandLineOptions::CommandTestArchive, RunTestCommand},
    {&TZorbexCommandLineOptions::CommandViewArchiveContent, RunViewCommand},
    {&TZorbexCommandLineOptions::CommandFindFileInsideArchiveContent, RunFindCommand},
    {&TZorbexCommandLineOptions::CommandPredictResultingArchiveSize, RunPredictSizeCommand},
    {&TZorbexCommandLineOptions::CommandConvertDefaultArchiveToSFXArchive, RunConvertDefaultToSFXCommand},
    {&TZorbexCommandLineOptions::CommandConvertSFXArchiveToDefaultArchive, RunConvertSFXToDefaultCommand},
    {&TZorbexCommandLineOptions::CommandDisplayInformationOnArchiveFile, RunInformationCommand},
    {&TZorbexCommandLineOptions::CommandEraseFoldersOrFiles, RunEraseCommand},
};
constexpr size_t kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);
// These indices must match the rows of kCommands: the wizard hands over to kAddIndex or
// kExtractIndex, and the loop stops after kEraseIndex, the last row.
constexpr size_t kAddIndex = 0;
constexpr size_t kExtractIndex = 1;
constexpr size_t kEraseIndex = kCommandCount - 1;

// How the run went, for the exit code.
struct RunResult {
  // Counts help, the wizard and each command that ran. It stays 0 only when nothing ran, which
  // makes the exit code 2.
  uint8_t commandCount = 0;
  bool failed = false;
};

// The entry steps up to the closing information.  Returns false when the run
// must end at once (no closing information).
bool RunSteps(RunResult& run) {
  // The steps run in order: parsing, banner, help, module library, wizard, commands. The banner
  // therefore comes before the help.
  platform::IgnoreInterruptKey();
  run.commandCount = 0;
  LastStatus = settings::ParseCommandLineOptions();
  TZorbexCommandLineOptions& options = settings::Options;

  if (options.ShowSplashScreen) WriteMarkedText(kInformationStyle, kBanner);

  if (options.CommandDisplayHelp) {
    ++run.commandCount;
    WriteMarkedText(kInformationStyle, BuildHelpText());
    // Without /mt, help alone ends the steps. Returning true with a count of 1 keeps the
    // no-command note from being printed.
    if (!options.MultipleTaskAllow) return true;
  }

  // Loaded before the wizard runs, and only for add and default-to-SFX conversion.
  if (options.CommandConvertDefaultArchiveToSFXArchive || options.CommandCreateArchive) LoadModuleLibrary();

  // The wizard may hand over to the add or extract command, which then runs
  // without counting itself again.
  size_t first = 0;
  bool enteredByWizard = false;
  if (options.CommandLaunchWizard) {
    ++run.commandCount;
    switch (RunConsoleWizard(options)) {
      case WizardOutcome::Quit:
        // Quit without /mt ends the steps; with /mt the selected commands run from the first row.
        if (!options.MultipleTaskAllow) return true;
        break;
      case WizardOutcome::CreateConfirmed:
        // The wizard can choose an SFX type without the add switch: load the
        // module library then too, or such an archive could never be made.
        if (options.ArchiveType != 0 && !engine::SFXModulesLoaded(EngineState.sfxModules)) LoadModuleLibrary();
        first = kAddIndex;
        enteredByWizard = true;
        break;
      case WizardOutcome::UnpackConfirmed:
        first = kExtractIndex;
        enteredByWizard = true;
        break;
      // A refused wizard marks the run failed and skips every command.
      case WizardOutcome::Refused: run.failed = true; return true;
    }
  }

  // The command entered through the wizard runs even if its switch is off, and it is not counted
  // again. Commands after it still need their switches.
  for (size_t i = first; i < kCommandCount; ++i) {
    const bool entered = enteredByWizard && i == first;
    if (!entered) {
      if (!(options.*kCommands[i].flag)) continue;
      ++run.commandCount;
    }
    const CommandOutcome outcome = kCommands[i].run(options);
    if (outcome == CommandOutcome::Failed) run.failed = true;
    // EndRun leaves failed unchanged, so a run whose only command is a refused repair exits with 0
    // and prints no closing note.
    if (outcome == CommandOutcome::EndRun) return false;
    // Without /mt only the first selected command in table order runs, so /l /x runs extract
    // alone. With /mt the commands run in table order, whatever the order of the switches.
    if (i == kEraseIndex || !options.MultipleTaskAllow) break;
  }
  return true;
}

void ReportUnhandledException(const std::string& className, const std::string& message) {
  // The class name and message go in AsIs, so a '~' in either is printed, not interpreted.
  WriteMarkedText(kAlertStyle, {"\r\n~ERROR: Unhandled exception occurred.\r\n"
                                "       Please contact the author of the application to repair this\r\n"
                                "       type of error. (Classname: \"",
                                AsIs(className), "\", Message: \"", AsIs(message), "\").~\r\n\r\n"});
}

}  // namespace

// SetCommandLine must come before parsing in RunSteps, and InitializeConsoleText before any write.
// Exit codes are 1 on an unexpected error or any failed command, 2 when nothing was counted, and 0
// otherwise.
int RunConsoleProgram(int argc, char** argv) {
  platform::SetCommandLine(argc, argv);
  InitializeConsoleText();
  RunResult run;
  bool unexpectedError = false;
  try {
    if (RunSteps(run) && run.commandCount == 0) WriteMarkedText(kInformationStyle, kNoCommand);
  } catch (const zorbex::Exception& e) {
    unexpectedError = true;
    ReportUnhandledException(e.ClassName(), e.Message());
  } catch (const std::bad_alloc&) {
    unexpectedError = true;
    ReportUnhandledException("EOutOfMemory", "Out of memory.");
  } catch (const std::exception& e) {
    unexpectedError = true;
    ReportUnhandledException("Exception", e.what());
  } catch (...) {
    // Nothing else is raised on purpose; still report rather than abort.
    unexpectedError = true;
    ReportUnhandledException("Exception", "Unknown error.");
  }
  // Flushes after the handlers so the buffered output, including any error report, is written
  // before the exit code is returned.
  FlushText();
  // An error or a failure outranks the nothing-counted code, so an exception during parsing still
  // exits with 1.
  if (unexpectedError || run.failed) return 1;
  if (run.commandCount == 0) return 2;
  return 0;
}

}  // namespace console
