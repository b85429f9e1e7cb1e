/*
 * Builds the folder listings the browser shows. ListFolder reads a folder through the platform
 * layer, adds a ".." entry except at a drive root, skips volume entries and names containing a
 * backslash, then orders the records with SortFolderListing. MarkSFXArchives can run afterwards to
 * mark the .exe files that the given probe accepts.
 */
#include "gui/GUIFolderTreeFramework.h"

#include <algorithm>

#include "engine/enumeration.h"
#include "engine/format.h"
#include "engine/utilities.h"
#include "platform/platform.h"

namespace gui {

// True only for exactly a letter position, a colon and a backslash, such as "C:\".
bool IsDriveRoot(const std::string& path) { return path.size() == 3 && path[1] == ':' && path[2] == '\\'; }

bool EndsWithParentFolderMarker(const std::string& path) {
  return path.size() >= 3 && path.compare(path.size() - 3, 3, "..\\") == 0;
}

// Returns 1 for an empty listing, 2 when a record has a type outside the switch or when more than
// one ".." entry is present, and 0 after sorting. The order is "..", then folders and links, then
// files and SFX archives; for example file b, folder A, "..", file a becomes "..", A, a, b.
uint8_t SortFolderListing(TFSRecordArray& listing) {
  if (listing.empty()) return 1;
  std::vector<TFSRecord> folders, files;
  const TFSRecord* upper = nullptr;
  size_t upperCount = 0;
  for (const TFSRecord& record : listing) {
    switch (record.FSType) {
      case fsEntryToUpperFolder:
        // Points into listing, which is replaced only at the end, so the pointer stays valid until
        // it is copied.
        upper = &record;
        upperCount = 1;
        break;
      case fsFolder:
      case fsSymLink: folders.push_back(record); break;
      case fsFile:
      case fsSFXArchive: files.push_back(record); break;
    }
  }
  if (upperCount + folders.size() + files.size() != listing.size()) return 2;
  // Names compared lower-cased, by character code; a stable sort gives the
  // order a bubble sort of neighbours would.
  auto byName = [](const TFSRecord& a, const TFSRecord& b) {
    return engine::LowerAscii(platform::Utf8ToUtf16(a.FSName)) < engine::LowerAscii(platform::Utf8ToUtf16(b.FSName));
  };
  std::stable_sort(folders.begin(), folders.end(), byName);
  std::stable_sort(files.begin(), files.end(), byName);
  TFSRecordArray sorted;
  sorted.reserve(listing.size());
  if (upper) sorted.push_back(*upper);
  for (TFSRecord& record : folders) sorted.push_back(std::move(record));
  for (TFSRecord& record : files) sorted.push_back(std::move(record));
  listing = std::move(sorted);
  return 0;
}

uint8_t ListFolder(const std::string& requested, TFolderListing& listing) {
  // Returns 1 when requested is an existing file, 2 when it is empty, missing or unreadable, 3
  // when sorting fails and 0 on success. An empty path returns before the listing is cleared;
  // later failures leave the listing empty.
  if (platform::FileExists(requested)) return 1;
  if (requested.empty()) return 2;
  std::string path = requested;
  // A trailing separator is ensured, so "C:\Data" becomes "C:\Data\".
  if (path.back() != '\\') path.push_back('\\');
  listing.CurrentPath.clear();
  listing.Records.clear();
  if (!platform::DirectoryExists(path)) return 2;
  std::vector<platform::DirEntry> entries;
  if (!platform::ListDirectory(path, entries)) return 2;
  listing.CurrentPath = path;

  if (!IsDriveRoot(path)) {
    TFSRecord upper;
    upper.FSType = fsEntryToUpperFolder;
    upper.FSName = "..";
    const std::string withoutSeparator = path.substr(0, path.size() - 1);
    const std::string parent = withoutSeparator.substr(0, engine::FolderPartLength(withoutSeparator));
    const uint32_t attributes = platform::GetFileAttributes(parent);
    // If the parent's attributes cannot be read, the entry is still marked as a directory; a
    // failing date lookup leaves FSDate at its default.
    upper.FSAttr = attributes == platform::kInvalidAttributes ? int32_t(platform::kAttrDirectory) : int32_t(attributes);
    try {
      upper.FSDate = platform::GetLastWriteTime(parent);
    } catch (const zorbex::Exception&) {}
    listing.Records.push_back(upper);
  }
  for (const platform::DirEntry& entry : entries) {
    if (entry.attributes & platform::kAttrVolume) continue;
    // A backslash is a separator in the paths this program speaks: such a
    // name would address another file ("..\x" the parent's x), so it is
    // not offered at all.
    if (entry.name.find('\\') != std::string::npos) continue;
    TFSRecord record;
    // Reparse points are tested first, so a linked folder becomes a link rather than a folder.
    record.FSType = (entry.attributes & platform::kAttrReparsePoint) ? fsSymLink
                    : (entry.attributes & platform::kAttrDirectory)  ? fsFolder
                                                                     : fsFile;
    record.FSName = entry.name;
    record.FSSize = entry.size;
    record.FSDate = entry.lastWriteTime;
    record.FSAttr = int32_t(entry.attributes);
    listing.Records.push_back(std::move(record));
  }
  return SortFolderListing(listing.Records) != 0 ? 3 : 0;
}

void MarkSFXArchives(TFolderListing& listing, const std::function<bool(const std::string&)>& probe) {
  for (TFSRecord& record : listing.Records) {
    // Earlier marks are reset first, so a file the probe now rejects goes back to a plain file.
    // The probe is called only for names whose LowerExtension is ".exe", with the full path.
    if (record.FSType == fsSFXArchive) record.FSType = fsFile;
    if (record.FSType == fsFile && engine::LowerExtension(record.FSName) == ".exe" &&
        probe(listing.CurrentPath + record.FSName))
      record.FSType = fsSFXArchive;
  }
}

}  // namespace gui
