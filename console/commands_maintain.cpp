// The two conversions and the erase command.
#include <string>
#include <vector>

#include "console/commands.h"
#include "console/commands_common.h"
#include "console/text.h"
#include "engine/conversion.h"
#include "engine/enumeration.h"
#include "engine/sfx_modules.h"
#include "engine/state.h"
#include "engine/utilities.h"
#include "platform/platform.h"

namespace console {
namespace {

enum class Answer { Yes, No, Quit };

// Reads answer lines until one begins with Y, N or Q (either case); other
// lines are ignored without asking again.  The end of input counts as Quit,
// so a script that runs out of answers deletes nothing more.
Answer ReadAnswer() {
  std::string line;
  // Only the first character counts, so "yes", "Yup" and "y" all answer Yes. An empty line is
  // skipped.
  while (ReadTextLine(line)) {
    if (line.empty()) continue;
    switch (line[0]) {
      case 'Y':
      case 'y': return Answer::Yes;
      case 'N':
      case 'n': return Answer::No;
      case 'Q':
      case 'q': return Answer::Quit;
      default: break;
    }
  }
  return Answer::Quit;
}

// Prints the answer as the dialogue echoes it; true for Yes.
bool ConfirmDeletion() {
  switch (ReadAnswer()) {
    // The echo follows the prompt on the same line. Only Yes confirms; No and Quit both lead the
    // handler to return Ok without deleting.
    case Answer::Yes: WriteInformation("(Yes)\r\n"); return true;
    case Answer::No: WriteInformation("(No)\r\n"); return false;
    case Answer::Quit: WriteInformation("(Quit)\r\n"); return false;
  }
  // Reached only for a value outside the three enumerators.
  return false;
}

}  // namespace

// Accepts only archive types 1 to 4 and hands the engine ArchiveType - 1, so /at=3 becomes module
// 2. The modules come from the library that the program loads when this switch is given.
CommandOutcome RunConvertDefaultToSFXCommand(settings::TZorbexCommandLineOptions& options) {
  WriteInformation({"\r\nConverting default *.VYK archive \"", AsIs(options.SourcePath), "\" to SFX archive file \"",
                    AsIs(options.DestinationPath), "\".\r\n"});
  if (options.ArchiveType == 0) {
    WriteAlert(
        "\r\n~ERROR: You are trying to convert *.VYK archive to SFX archive, but destination\r\n"
        "       archive type is actually set to \"Default\" archive.\r\n"
        "       Please specify destination SFX archive type by using /at=[%sfxmodule%]\r\n"
        "       command line switch.~\r\n");
    return CommandOutcome::Failed;
  }
  // Types 5 and 6, which add accepts with a warning, are refused here.
  if (options.ArchiveType > 4) {
    WriteAlert("\r\n~ERROR: Selected SFX module value is out of range. (Invalid value: " +
               std::to_string(options.ArchiveType) + ")~\r\n");
    return CommandOutcome::Failed;
  }
  LastStatus = engine::ConvertDefaultArchiveToSFXArchive(EngineState, DrivePath(options.SourcePath),
                                                         DrivePath(options.DestinationPath), options.ArchiveType - 1);
  if (LastStatus != 0) {
    WriteAlert("\r\n~ERROR: Error occured while converting *.VYK archive file to SFX archive. (" +
               std::to_string(LastStatus) + ")~\r\n");
    return CommandOutcome::Failed;
  }
  WriteInformation("\r\nINFORMATION: *.VYK archive file was converted successfuly to SFX archive.\r\n");
  return CommandOutcome::Ok;
}

CommandOutcome RunConvertSFXToDefaultCommand(settings::TZorbexCommandLineOptions& options) {
  WriteInformation({"\r\nConverting SFX archive \"", AsIs(options.SourcePath), "\" to default *.VYK archive file \"",
                    AsIs(options.DestinationPath), "\".\r\n"});
  // This conversion takes no engine state, so it does not depend on the module library.
  LastStatus =
      engine::ConvertSFXArchiveToDefaultArchive(DrivePath(options.SourcePath), DrivePath(options.DestinationPath));
  if (LastStatus != 0) {
    WriteAlert("\r\n~ERROR: Error occured while converting *.VYK SFX file to *.VYK archive. (" +
               std::to_string(LastStatus) + ")~\r\n");
    return CommandOutcome::Failed;
  }
  WriteInformation("\r\nINFORMATION: *.VYK SFX archive file was converted successfuly to *.VYK archive.\r\n");
  return CommandOutcome::Ok;
}

// First tries the whole source as one existing file, then as one existing folder, and only then as
// a list. Each branch asks for confirmation once before deleting.
CommandOutcome RunEraseCommand(settings::TZorbexCommandLineOptions& options) {
  const std::string& source = options.SourcePath;
  WriteInformation({"\r\nDelete folder(s)/file(s) \"", AsIs(source), "\":\r\n"});
  const std::string path = DrivePath(source);

  // A file is checked first, so a path naming a file never reaches the folder-tree deletion.
  if (!path.empty() && platform::FileExists(path)) {
    WriteInformation({"\r\nWARNING: Are you sure want to delete file \"", AsIs(source), "\" ? [~Y~es/~N~o/~Q~uit] "});
    // Declining is not a failure: the handler returns Ok.
    if (!ConfirmDeletion()) return CommandOutcome::Ok;
    if (platform::DeleteFile(path)) {
      WriteAlert("INFORMATION: File was deleted.\r\n");
      return CommandOutcome::Ok;
    }
    WriteAlert("~ERROR: Unable to delete file.\r\n");
    return CommandOutcome::Failed;
  }

  if (!path.empty() && platform::DirectoryExists(path)) {
    WriteInformation({"\r\nWARNING: Are you sure want to delete folder \"", AsIs(source), "\" ? [~Y~es/~N~o/~Q~uit] "});
    if (!ConfirmDeletion()) return CommandOutcome::Ok;
    if (engine::DeleteFolderTree(path)) {
      WriteAlert("INFORMATION: Folder was deleted.\r\n");
      return CommandOutcome::Ok;
    }
    WriteAlert("~ERROR: Unable to delete folder.\r\n");
    return CommandOutcome::Failed;
  }

  // The list is cleared before the split so that no items of an earlier split are kept.
  options.FoldersOrFilesToEraseAsList.clear();
  LastStatus = engine::SplitSourceList(source, options.FoldersOrFilesToEraseAsList);
  if (LastStatus != 0) {
    WriteAlert("~ERROR: Unable to delete folder. No folder/file was found.\r\n");
    return CommandOutcome::Failed;
  }
  WriteInformation(
      {"\r\nWARNING: Are you sure want to delete folder(s)/file(s) \"", AsIs(source), "\" ? [~Y~es/~N~o/~Q~uit] "});
  // One answer covers every item of the list.
  if (!ConfirmDeletion()) return CommandOutcome::Ok;
  bool allDeleted = true;
  for (const auto& item : options.FoldersOrFilesToEraseAsList) {
    const std::string itemPath = DrivePath(item);
    if (!itemPath.empty() && platform::FileExists(itemPath)) {
      WriteInformation({"Deleting file \"", AsIs(item), "\""});
      if (platform::DeleteFile(itemPath)) {
        WriteInformation(" - Deleted.\r\n");
      } else {
        WriteInformation(" - Unable to delete file.\r\n");
        allDeleted = false;
      }
    } else if (!itemPath.empty() && platform::DirectoryExists(itemPath)) {
      WriteInformation({"Deleting folder \"", AsIs(item), "\""});
      if (engine::DeleteFolderTree(itemPath)) {
        WriteInformation(" - Deleted.\r\n");
      } else {
        WriteInformation(" - Unable to delete folder.\r\n");
        allDeleted = false;
      }
    } else {
      // A missing item gets only a note with no line end and does not clear allDeleted, so a list
      // of only missing items ends Ok.
      WriteInformation({"Object not found \"", AsIs(item), "\"."});
    }
  }
  return allDeleted ? CommandOutcome::Ok : CommandOutcome::Failed;
}

}  // namespace console
