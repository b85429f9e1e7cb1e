// The extract, repair and test commands.
#include <string>

#include "console/commands.h"
#include "console/commands_common.h"
#include "console/reporter.h"
#include "console/text.h"
#include "engine/reader.h"
#include "engine/utilities.h"

namespace console {

// Extracts the whole archive, passing the overwrite switch, the make-directory switch and the
// password through. The engine's message is shown in alert style on a non-zero status and as
// information otherwise. The status stays in LastStatus.
CommandOutcome RunExtractCommand(settings::TZorbexCommandLineOptions& options) {
  WriteInformation({"\r\nExtracting file \"", AsIs(options.SourcePath), "\":\r\n"});
  ConsoleReporter reporter(ConsoleReporter::Operation::Extraction);
  engine::ArchiveLocation location;
  std::string message;
  LastStatus = engine::ExtractArchive(
      EngineState, engine::erExtract, DrivePath(options.SourcePath), DrivePath(options.DestinationPath),
      options.CommandForceOverwriteDestinationFileIfExist, options.CommandForceCreateDirectoryStructuresIfDoesNotExist,
      options.UserPassword, location, message, reporter);
  if (LastStatus != 0) {
    WriteAlert({"\r\n~", AsIs(message), "~\r\n"});
    return CommandOutcome::Failed;
  }
  WriteInformation({"\r\n", AsIs(message), "\r\n"});
  return CommandOutcome::Ok;
}

CommandOutcome RunRepairCommand(settings::TZorbexCommandLineOptions& options) {
  const std::string stars(68, '*');
  WriteInformation("\r\n" + stars + "\r\n" + "* Launching Zorbex Reconstruction Utility application.             *" +
                   "\r\n" + stars + "\r\n\r\n" + "Continue [~Y~es/~N~o]? ");
  // Loops until it gets a decisive key. Escape or N ends the whole run through EndRun, and Y goes
  // on. Every other key is read and dropped without printing the prompt again.
  for (;;) {
    const uint8_t key = ReadWholeKey();  // a special key is no answer
    if (key == 27 || key == 'N' || key == 'n') {
      WriteInformation("--> [~N~]o\r\n");
      return CommandOutcome::EndRun;
    }
    if (key == 'Y' || key == 'y') break;
  }
  WriteInformation("--> [~Y~]es\r\n");
  // The utility is a host program: it gets the path as the user typed it.
  LastStatus = engine::LaunchReconstructionUtility(options.SourcePath);
  // A non-zero launch status is printed and also left in LastStatus; the Failed outcome makes the
  // exit code 1.
  if (LastStatus != 0) {
    WriteAlert("\r\n~~ERROR: Unable to launch Zorbex Reconstruction Utility. (" + std::to_string(LastStatus) +
               ")~\r\n");
    return CommandOutcome::Failed;
  }
  return CommandOutcome::Ok;
}

CommandOutcome RunTestCommand(settings::TZorbexCommandLineOptions& options) {
  WriteInformation({"\r\nTesting file \"", AsIs(options.SourcePath), "\""});
  std::string message;
  // The test request only reads the structures. LoadArchiveStructures has already set LastStatus,
  // so the number printed on the next line is that read's status.
  if (LoadArchiveStructures(options, engine::erTestStructures, message) != 0) {
    WriteInformation(" - Error(s) found in archive file. (" + std::to_string(LastStatus) + ")\r\n");
    WriteAlert({"\r\n~", AsIs(message), "~\r\n"});
    return CommandOutcome::Failed;
  }
  WriteInformation(" - Archive file structures seems to be correct.\r\n");
  return CommandOutcome::Ok;
}

}  // namespace console
