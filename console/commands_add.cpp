// The add command: checks and adjusts the options, splits the SFX run list
// and creates the archive with the console reporter.
#include <string>
#include <vector>

#include "console/commands.h"
#include "console/commands_common.h"
#include "console/reporter.h"
#include "engine/creation.h"
#include "engine/enumeration.h"
#include "engine/utilities.h"

namespace console {

CommandOutcome RunAddCommand(settings::TZorbexCommandLineOptions& options) {
  WriteInformation({"\r\nAdding files from \"", AsIs(options.SourcePath), "\" to archive file \"",
                    AsIs(options.DestinationPath), "\".\r\n"});

  const bool storeAbsolutePaths = options.StoreAbsolutePaths;

  // MS-DOS stubs (types 5 and 6) are accepted by the parser but not made.
  uint8_t archiveType = options.ArchiveType;
  if (archiveType == 5 || archiveType == 6) {
    WriteAlert(
        "~WARNING: MS-DOS SFX stub is not supported in current version of the program.\r\n"
        "          Reseting to \"Default\" archive type.~\r\n");
    options.ArchiveType = 0;
    archiveType = 0;
  } else if (archiveType > 6) {
    // The parser never produces such a value; never hand it to creation.
    options.ArchiveType = 0;
    archiveType = 0;
  }

  if (options.UsePassword && !engine::IsPasswordStrong(options.UserPassword)) {
    WriteAlert("~WARNING: Entered password is weak. Use stronger password with length at least 8 chars.~\r\n");
    return CommandOutcome::Failed;
  }
  // The cipher's key holds at most 256 characters of the password: a longer
  // one is refused here, before anything is written.
  if (options.UsePassword && !engine::IsPasswordWithinKeyLimit(options.UserPassword)) {
    WriteAlert("~WARNING: Entered password is too long. Use password with length at most 256 chars.~\r\n");
    return CommandOutcome::Failed;
  }

  // The run list is split whatever the archive type; creation reads it only
  // for SFX archives.  The user's form is kept in the options and printed;
  // creation gets the drive form of each item.
  std::vector<std::string> runList;
  LastStatus = engine::SplitSourceList(options.SFXArchiveApplicationsToRunAsString, runList);
  if (LastStatus == 0) {
    WriteInformation("\r\nINFORMATION: Files selected to be executed in SFX archive:\r\n\r\n");
    if (runList.empty()) {
      options.SFXArchiveApplicationsToRunAsList.clear();
      WriteAlert("~WARNING: List of files to be executed in SFX archive seems to be empty.~\r\n");
      return CommandOutcome::Failed;
    }
    for (size_t i = 0; i < runList.size(); ++i)
      WriteInformation({"~" + std::to_string(i + 1) + ".) ", AsIs(runList[i]), "~\r\n"});
  } else {
    runList.clear();
  }
  options.SFXArchiveApplicationsToRunAsList = runList;
  std::vector<std::string> runListDriveForm;
  runListDriveForm.reserve(runList.size());
  for (const auto& item : runList) runListDriveForm.push_back(DrivePath(item));

  ConsoleReporter reporter(ConsoleReporter::Operation::Creation);
  engine::CreateResult result = engine::CreateArchive(
      EngineState, DrivePathList(options.SourcePath), DrivePath(options.DestinationPath),
      options.CommandForceOverwriteDestinationFileIfExist, storeAbsolutePaths, archiveType, options.UsePassword,
      options.UserPassword, options.CipherAlgorithmUsed, options.CompressionLevel, runListDriveForm, reporter);
  LastStatus = result.code;
  if (result.code != 0) {
    WriteAlert({"\r\n~", AsIs(result.message), "~\r\n"});
    return CommandOutcome::Failed;
  }
  WriteInformation({"\r\n", AsIs(result.message), "\r\n"});
  // The archive holds everything but what the warnings name: made, but not
  // all of the source, so the run does not end as a plain success.
  if (result.warnings.empty()) return CommandOutcome::Ok;
  WriteAlert("\r\n");
  for (const std::string& warning : result.warnings) {
    WriteAlertAsIs(warning);
    WriteAlert("\r\n");
  }
  return CommandOutcome::Failed;
}

}  // namespace console
