// The browser's folder listing: one folder's entries in the order the grid
// shows them (the upper-folder entry, folders and links, then files, each
// group by name without regard to letter case).  Paths are in drive form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gui {

enum TFSType : uint8_t { fsEntryToUpperFolder = 0, fsFolder = 1, fsFile = 2, fsSymLink = 3 };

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

// Names holding a backslash are left out (a drive-form path cannot name
// them).  0 listed; 1 the path names an existing file (listing unchanged); 2 the path
// is empty or not an existing folder (cleared unless empty); 3 the sort found
// the listing empty or its counts wrong.
uint8_t ListFolder(const std::string& path, TFolderListing& listing);
// 0 ordered; 1 empty listing; 2 the groups do not add up to the listing
// (listing unchanged).
uint8_t SortFolderListing(TFSRecordArray& listing);

// True for a drive root: exactly three characters, ':' second and a
// backslash third.
bool IsDriveRoot(const std::string& path);
// True when the text has at least three characters and ends with two full
// stops and a backslash.
bool EndsWithParentFolderMarker(const std::string& path);

}  // namespace gui
