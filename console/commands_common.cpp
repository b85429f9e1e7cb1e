/*
 * Holds the run's shared status byte and engine state, and the helpers that all command handlers
 * use. Each Write function sets a style's colours before writing, and the path helpers turn what
 * the user typed into the drive form the engine takes. LoadArchiveStructures fills
 * EngineState.loaded, and DescribeLoadedFile reads the folder paths from it, so a record can only
 * be described after a load.
 */
#include "console/commands_common.h"

#include "console/commands.h"
#include "console/reporter.h"
#include "console/text.h"
#include "engine/state.h"
#include "engine/utilities.h"
#include "platform/platform.h"

namespace console {

// Starts at zero. Parsing, the module library load and each handler overwrite it, so it only ever
// holds the latest call's code.
uint8_t LastStatus = 0;
engine::TEngineState EngineState;

void WriteInformation(std::string_view text) { WriteMarkedText(kInformationStyle, text); }
void WriteAlert(std::string_view text) { WriteMarkedText(kAlertStyle, text); }
void WriteTable(std::string_view text) { WriteMarkedText(kTableStyle, text); }
void WriteInformation(std::initializer_list<TextPart> parts) { WriteMarkedText(kInformationStyle, parts); }
void WriteAlert(std::initializer_list<TextPart> parts) { WriteMarkedText(kAlertStyle, parts); }

void WriteNormal(std::string_view text) {
  SetTextForeground(clLightGrey);
  SetTextBackground(clBlack);
  WriteText(text);
}

// Sets the colours itself instead of going through WriteMarkedText, so a '~' inside a path is
// printed rather than taken as a marker. The normal pair is restored afterwards so that later
// plain writes are not highlighted.
void WriteAlertAsIs(std::string_view text) {
  SetTextForeground(kAlertStyle.markedForeground);
  SetTextBackground(kAlertStyle.markedBackground);
  WriteText(text);
  SetTextForeground(kAlertStyle.normalForeground);
  SetTextBackground(kAlertStyle.normalBackground);
}

uint8_t LoadArchiveStructures(const settings::TZorbexCommandLineOptions& options, engine::TExtractRequest request,
                              std::string& message) {
  // Structures-only requests never look at the destination, the two flags or
  // the password; the placeholder and both flags on are what they pass.
  ConsoleReporter reporter(ConsoleReporter::Operation::Extraction);
  engine::ArchiveLocation location;
  // The status is stored in LastStatus as well as returned, so callers that only test the result
  // can still print the number afterwards.
  LastStatus =
      engine::ExtractArchive(EngineState, request, DrivePath(options.SourcePath), engine::kPlaceholderDestination, true,
                             true, options.UserPassword, location, message, reporter);
  return LastStatus;
}

std::string DrivePath(std::string_view userPath) {
  if (userPath.empty()) return std::string();
  return platform::ToDrivePath(userPath);
}

std::string DrivePathList(std::string_view userList) {
  if (userList.empty()) return std::string();
  return platform::ToDrivePathList(userList);
}

std::string DescribeLoadedFile(const engine::TZorbexFileRecord& file) {
  // The folder is looked up in EngineState.loaded, so file must be one of EngineState.loaded.files
  // from the latest load.
  const std::string folder = platform::Utf16ToUtf8(engine::LoadedFolderPathOf(EngineState.loaded, file));
  // Stored names may hold control characters: they are shown, not obeyed.
  return engine::EscapeControlCharacters(folder + platform::Utf16ToUtf8(file.FileNameW)) + ", " +
         std::to_string(file.SizeOfFileBeforeCompression) + "/" + std::to_string(file.SizeOfFileAfterCompression) +
         "/" +
         std::to_string(
             engine::ComputeCompressionRatio(file.SizeOfFileBeforeCompression, file.SizeOfFileAfterCompression)) +
         ", " + platform::FormatDateTime(file.FileAge) + ", " + engine::AttributesToText(file.Attributes);
}

}  // namespace console
