// The view (list), find, predict size and information commands.
#include <cstdint>
#include <string>
#include <vector>

#include "console/commands.h"
#include "console/commands_common.h"
#include "console/reporter.h"
#include "console/text.h"
#include "engine/enumeration.h"
#include "engine/prediction.h"
#include "engine/reader.h"
#include "engine/state.h"
#include "engine/utilities.h"
#include "platform/platform.h"

namespace console {
namespace {

// A structures-only read of the source archive into the loaded-archive state;
// the status becomes the last status.  On failure prints, in alert style,
// failureHead + status + failureTail and then the engine's message.
bool LoadStructures(const settings::TZorbexCommandLineOptions& options, engine::TExtractRequest request,
                    const std::string& failureHead, const std::string& failureTail) {
  // The engine fills message on success too, but it is only shown on failure.
  std::string message;
  if (LoadArchiveStructures(options, request, message) == 0) return true;
  // Prints head, status and tail as one alert write. For example, the view command's head and tail
  // with status 3 give "~ERROR: Error extracting data from file. (3)\r\n". Any '~' markers are in
  // the head and tail themselves.
  WriteAlert(failureHead + std::to_string(LastStatus) + failureTail);
  WriteAlert({"\r\n~", AsIs(message), "~\r\n"});
  return false;
}

// " = n [KB]" and the larger units, each when the value passes its threshold.
std::string SizeWithUnits(int64_t value) {
  // Units are decimal and use integer division, and each one is appended rather than replacing the
  // previous one. For example, 1234567 gives "1234567 [B] = 1234 [KB] = 1 [MB]", while 999 gives
  // "999 [B]" alone. A negative value passes no threshold.
  std::string text = std::to_string(value) + " [B]";
  if (value > 999) text += " = " + std::to_string(value / 1000) + " [KB]";
  if (value > 999999) text += " = " + std::to_string(value / 1000000) + " [MB]";
  if (value > 999999999) text += " = " + std::to_string(value / 1000000000) + " [GB]";
  if (value > 999999999999) text += " = " + std::to_string(value / 1000000000000) + " [TB]";
  return text;
}

}  // namespace

// Loads with the test request. On failure it prints head, status, tail and the message, and the
// view fails.
CommandOutcome RunViewCommand(settings::TZorbexCommandLineOptions& options) {
  WriteInformation({"\r\nView of file \"", AsIs(options.SourcePath), "\":\r\n"});
  if (!LoadStructures(options, engine::erTestStructures, "~ERROR: Error extracting data from file. (", ")\r\n"))
    return CommandOutcome::Failed;
  const auto& files = EngineState.loaded.files;
  if (files.empty()) {
    WriteInformation("INFORMATION: Archive file contains no file(s) to display.\r\n");
    return CommandOutcome::Ok;
  }
  WriteInformation(
      "Archive file contains following files:\r\n"
      "[Index, Path, Size [B]/Size (compressed) [B]/Ratio [%], Date, Attributes]\r\n\r\n");
  // The colours are set once to the normal pair and every row goes through WriteText, so a '~' in
  // a stored name is printed, not interpreted. The index starts at 0.
  SetTextForeground(clLightGrey);
  SetTextBackground(clBlack);
  for (size_t i = 0; i < files.size(); ++i)
    WriteText("(" + std::to_string(i) + "). " + DescribeLoadedFile(files[i]) + "\r\n");
  return CommandOutcome::Ok;
}

CommandOutcome RunFindCommand(settings::TZorbexCommandLineOptions& options) {
  WriteInformation({"\r\nFinding file(s) in \"", AsIs(options.SourcePath), "\" archive file:\r\n"});
  // The names to find come from the destination path: plain names, no paths.
  std::vector<std::string> names;
  // The split status is kept in LastStatus; the archive is only read after at least one name was
  // obtained.
  LastStatus = engine::SplitSourceList(options.DestinationPath, names);
  if (LastStatus != 0) {
    WriteAlert("~ERROR: Unable to obtain argument(s).~\r\n");
    return CommandOutcome::Failed;
  }
  if (names.empty()) {
    WriteAlert("~ERROR: No file(s) specified to find inside archive file.~\r\n");
    return CommandOutcome::Failed;
  }
  if (!LoadStructures(options, engine::erTestStructures, "~ERROR: Error extracting data from archive file. (",
                      ")~\r\n"))
    return CommandOutcome::Failed;
  const auto& files = EngineState.loaded.files;
  if (files.empty()) {
    WriteInformation("\r\nINFORMATION: Archive file contains no file(s).\r\n");
    return CommandOutcome::Ok;
  }
  // The lowered names are built once per archive file, not once per searched name. Matching
  // compares the whole FileNameW only, with no folder part and no wildcards. It is
  // case-insensitive because both sides go through LowerCase.
  std::vector<std::string> lowerNames;
  lowerNames.reserve(files.size());
  for (const auto& file : files) lowerNames.push_back(platform::LowerCase(platform::Utf16ToUtf8(file.FileNameW)));

  uint64_t total = 0;
  // Every matching record is counted. A name searched twice is also counted twice, so total can
  // exceed the file count: the names "a.txt" and "A.TXT" against one a.txt file give a total of 2.
  for (const auto& name : names) {
    WriteInformation({"\r\nSearching for \"~", AsIs(name), "~\""});
    const std::string wanted = platform::LowerCase(name);
    uint64_t matches = 0;
    for (size_t i = 0; i < files.size(); ++i) {
      if (lowerNames[i] == wanted) {
        WriteNormal("\r\n--> " + DescribeLoadedFile(files[i]));
        ++matches;
      }
    }
    // A match line has no line end of its own; the next "\r\n" ends it.
    if (matches == 0) WriteInformation(" - Not found.\r\n");
    total += matches;
  }
  WriteInformation("\r\nTotal " + std::to_string(total) + " files found matching search criteria.\r\n");
  return CommandOutcome::Ok;
}

CommandOutcome RunPredictSizeCommand(settings::TZorbexCommandLineOptions& options) {
  WriteInformation({"\r\nReading folder structure of \"", AsIs(options.SourcePath), "\" ...\r\n"});
  // An empty source stays empty in DrivePath, and the empty check keeps it from reaching
  // DirectoryExists.
  const std::string folder = DrivePath(options.SourcePath);
  if (folder.empty() || !platform::DirectoryExists(folder)) {
    WriteAlert({"~ERROR: No folder found with name \"", AsIs(options.SourcePath),
                "\". (" + std::to_string(LastStatus) + ")~\r\n"});
    return CommandOutcome::Failed;
  }
  engine::TPredictionFileExtensionListRecordArray list;
  uint32_t entryCount = 0;
  // The folder is scanned once. The returned size is printed as the partial size, and the
  // collected extension list is all that the prediction below works from.
  const int64_t total = engine::CollectPredictionFileList(folder, 1, 1000, entryCount, list);
  int64_t totalSize = 0;
  double averageFactor = 0, predictedSize = 0;
  // Only the returned value is printed as the predicted size.
  const int64_t predicted = engine::PredictCompressedSize(list, totalSize, averageFactor, predictedSize);
  WriteInformation("\r\nINFORMATION:\r\n");
  WriteInformation("Partial size of data/files in folder = " + SizeWithUnits(total) + "\r\n");
  WriteInformation("Predicted size of data/files after compression = " + SizeWithUnits(predicted) + "\r\n");
  return CommandOutcome::Ok;
}

CommandOutcome RunInformationCommand(settings::TZorbexCommandLineOptions& options) {
  WriteInformation({"\r\nDisplay information on archive file \"", AsIs(options.SourcePath), "\":\r\n"});
  // Uses the load request, whereas view and find use the test request.
  if (!LoadStructures(options, engine::erLoadStructures, "~ERROR: Error extracting data from file. (", ")\r\n"))
    return CommandOutcome::Failed;
  const auto& files = EngineState.loaded.files;
  if (files.empty()) {
    WriteInformation("\r\nINFORMATION: Archive file contains no file(s).\r\n");
    return CommandOutcome::Ok;
  }
  int64_t normalTotal = 0, compressedTotal = 0;
  for (const auto& file : files) {
    // Each size is widened to int64_t before it is added, so the sums are 64-bit.
    normalTotal += int64_t(file.SizeOfFileBeforeCompression);
    compressedTotal += int64_t(file.SizeOfFileAfterCompression);
  }
  // The ratio is the compressed total over the normal total in whole percent, truncated. For
  // example, 600 of 1000 gives 60. If every file is empty, normalTotal is 0 and the ratio is shown
  // as 0 instead of dividing by zero.
  const int64_t ratio = normalTotal == 0 ? 0 : compressedTotal * 100 / normalTotal;

  // The header is decoded from the loaded raw header. Type codes 0 to 4 get the names the /at help
  // lists, and any other code shows as "Unknown/Reserved".
  const engine::TArchiveHeader header = engine::DecodeHeader(EngineState.loaded.header);
  std::string archiveType;
  switch (header.ArchiveTypeCode) {
    case 0: archiveType = "Default archive"; break;
    case 1: archiveType = "SFX archive (Win32 TUI subsystem)"; break;
    case 2: archiveType = "SFX archive (Win32 GUI subsystem)"; break;
    case 3: archiveType = "SFX archive (Win64 TUI subsystem)"; break;
    case 4: archiveType = "SFX archive (Win64 GUI subsystem)"; break;
    default: archiveType = "Unknown/Reserved"; break;
  }
  // An empty cipher name is shown as no protection, and the engine's "Unknown" is shown as
  // protected by an unrecognised method.
  const std::string cipher = engine::CipherMethodName(header.CipherType);
  const std::string protection = cipher.empty()        ? "No"
                                 : cipher == "Unknown" ? "Yes (Unknown method)"
                                                       : "Yes (" + cipher + ")";
  const std::string compression = header.CompressionMethod == 0   ? "Default"
                                  : header.CompressionMethod == 1 ? "LZ4"
                                                                  : "Unknown";
  const std::string pathsFormat = header.PathsFormat == 0   ? "Relative paths stored"
                                  : header.PathsFormat == 1 ? "Absolute paths stored"
                                                            : "Unknown";

  WriteInformation({"\r\nFile ~\"", AsIs(options.SourcePath), "\"~ has following attributes:\r\n"});

  const std::string border = "+------------------------+-------------------------------+\r\n";
  std::string table = "\r\n" + border + "| Description            | Value                         |\r\n" + border;
  // Each label ends with an opening '~', and each value is padded together with its closing '~',
  // so only the value is highlighted when the table is written.
  auto row = [&table](const char* label, const std::string& value) {
    table += std::string(label) + engine::PadText(value + "~", 0, 30) + " |\r\n";
  };
  row("| Archive version        | ~", std::to_string(header.VersionMajor) + "." + std::to_string(header.VersionMinor) +
                                          "." + std::to_string(header.VersionRelease));
  row("| Total files in archive | ~", std::to_string(files.size()));
  row("| Data size (normal)     | ~", std::to_string(normalTotal) + " [B]");
  row("| Data size (compressed) | ~", std::to_string(compressedTotal) + " [B]");
  row("| Compression ratio      | ~", std::to_string(ratio) + " %");
  row("| Archive type           | ~", archiveType);
  row("| Password protection    | ~", protection);
  row("| Compression method     | ~", compression);
  row("| Paths format           | ~", pathsFormat);
  table += border;
  // The whole table goes out in one table-style write.
  WriteTable(table);
  return CommandOutcome::Ok;
}

}  // namespace console
