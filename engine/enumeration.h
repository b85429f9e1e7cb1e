// Turns a source list (folders and files, ';' separated, optionally quoted as
// a whole) into the folder list and the file list an archive will hold; then
// leaves the archive's own files out of it and words what the listing had
// to leave out as warnings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct TEngineState;

enum TEnumerateResult : uint8_t {
  enMalformedList = 1,
  enNoBaseFolder = 2,
  enCannotScan = 3,  // also: the list held no items
};
enum TSplitResult : uint8_t { spEmptyText = 1, spQuoteCount = 2, spQuotesNotAround = 3 };
enum TBaseFolderResult : uint8_t { bfEmptyItem = 1, bfTooShort = 2, bfNoDriveForm = 3 };
enum TScanResult : uint8_t {
  scSingleFolderNoMemory = 1,  // the folder record of a single-file item
  scSingleFileNoMemory = 2,    // its file record
  scSingleFileLength = 3,      // its length could not be measured (missing, or 2 GiB or more)
  scTopFolderNoMemory = 4,
  scSubfolderNoMemory = 5,
  scFileNoMemory = 6,
  scFileLength = 7,  // a file's length inside a folder could not be measured
  // A name or path longer than 65,535 UTF-16 code units: a record cannot
  // hold it, and cutting it would archive the item under another name.
  // Unlike the other failures of a subfolder, this one is passed up through
  // every level, so the enumeration fails instead of leaving the item out.
  scTooLong = 8,
  scNoFolderRecord = 9,
  scCannotList = 10,
};

// 0 or a TEnumerateResult.  Fills the state's enumeratedFolders, omissions
// and loaded.files (emptied first, with loaded.folders).
uint8_t EnumerateSources(TEngineState& state, const std::string& sourceList);
// 0 or a TSplitResult (a double-quote count other than 0 and 2, or two
// double quotes not enclosing the whole text).
uint8_t SplitSourceList(const std::string& text, std::vector<std::string>& items);
// 0 (base ends with a backslash) or a TBaseFolderResult.
uint8_t GetBaseFolder(const std::string& item, std::string& base);
// Leaves out of the enumerated file list the archive at archivePath and its
// verification dumps ("<archive name>...dbg" in its folder), where the
// source holds them.
void ExcludeArchiveFiles(TEngineState& state, const std::string& archivePath);
// One "WARNING: " line (no line end) for each thing the last enumeration
// left out, naming its host path and the reason.
std::vector<std::string> OmissionWarnings(const TEngineState& state);
// 0 or a TScanResult.  Appends to the state's lists.
uint8_t ScanPath(TEngineState& state, const std::string& path, const std::string& base, bool topLevel);

}  // namespace engine
