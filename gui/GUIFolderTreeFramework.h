// The folder listing the browser shows: one folder's entries in the order
// the grid shows them (the upper-folder entry, folders and links, then
// files, each group by name without regard to letter case), and the step
// that marks the executables that are SFX archives.  No toolkit here: the
// browser's models (gui/FolderBrowser.h) show what this gives.  Paths are in
// drive form.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gui {

// A row's kind.  The listing gives the first four; MarkSFXArchives marks a
// file that loads as an SFX archive.
enum TFSType : uint8_t { fsEntryToUpperFolder = 0, fsFolder = 1, fsFile = 2, fsSymLink = 3, fsSFXArchive = 4 };

// A file's row: a plain file or an SFX archive.
inline bool IsFileKind(TFSType type) { return type == fsFile || type == fsSFXArchive; }
// A row the folder grid marks as a folder: a folder or the way up.
inline bool IsFolderKind(TFSType type) { return type == fsFolder || type == fsEntryToUpperFolder; }

struct TFSRecord {
  TFSType FSType = fsFile;
  std::string FSName;
  uint64_t FSSize = 0;
  double FSDate = 0;
  int32_t FSAttr = 0;
};
using TFSRecordArray = std::vector<TFSRecord>;

struct TFolderListing {
  std::string CurrentPath;  // ends with a backslash once listed
  TFSRecordArray Records;
};

// One row of a listing with its path (the listed folder followed by the
// name).
struct TBrowserEntry {
  TFSRecord Record;
  std::string Path;
};

// Names holding a backslash are left out (a drive-form path cannot name
// them).  0 listed; 1 the path names an existing file (listing unchanged); 2 the path
// is empty or not an existing folder (cleared unless empty); 3 the sort found
// the listing empty or its counts wrong.
uint8_t ListFolder(const std::string& path, TFolderListing& listing);
// 0 ordered; 1 empty listing; 2 the groups do not add up to the listing
// (listing unchanged).
uint8_t SortFolderListing(TFSRecordArray& listing);

// Marks each ".exe" file of the listing for which the probe (given the
// file's path) says it loads as an SFX archive; every other file, one
// marked before included, is a plain file.
void MarkSFXArchives(TFolderListing& listing, const std::function<bool(const std::string&)>& probe);

// True for a drive root: exactly three characters, ':' second and a
// backslash third.
bool IsDriveRoot(const std::string& path);
// True when the text has at least three characters and ends with two full
// stops and a backslash.
bool EndsWithParentFolderMarker(const std::string& path);

}  // namespace gui
