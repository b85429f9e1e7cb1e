// Folder and file enumeration: turns the user's source list into the folder
// list (EnumeratedFolders) and the file list (LoadedArchive.files) that the
// directory and file structures of a new archive will hold.
//
// Paths are drive-form UTF-8 texts ("C:\Data\Photos\"); the records store them
// as UTF-16 with their code-unit counts.
//
// ScanPath results:
//   0 done
//   1, 2 no memory for the folder or the file record of a single-file item
//   3 a single-file item's length could not be measured (missing, or 2 GiB
//     or more)
//   4 no memory for the top folder's record
//   5, 6 no memory for a subfolder's or a file's record
//   7 a file's length inside a folder could not be measured
//   8 a name or path longer than 65,535 UTF-16 code units: a record cannot
//     hold it, and cutting it would archive the item under another name.  Unlike
//     the other failures of a subfolder, this one is passed up through every
//     level, so the enumeration fails instead of leaving the item out silently.
//   9 no folder record for a file
//   10 the folder could not be listed
#include "engine/enumeration.h"

#include <new>

#include "engine/format.h"
#include "engine/state.h"
#include "engine/utilities.h"
#include "platform/platform.h"

namespace engine {

namespace {

constexpr uint8_t kTooLong = 8;
constexpr size_t kMaxTextUnits = 65535;

// Converts a text for a record; false when it does not fit its 16-bit count.
bool ToRecordText(const std::string& text, std::u16string& out, uint16_t& length) {
  out = platform::Utf8ToUtf16(text);
  if (out.size() > kMaxTextUnits) return false;
  length = uint16_t(out.size());
  return true;
}

uint16_t LowAttributes(uint32_t attributes) {
  return attributes == platform::kInvalidAttributes ? 0 : uint16_t(attributes & 0xFFFF);
}

// Relative path of a folder below the base: a backslash, then the part of
// absolute behind base, ending in a backslash.
std::string RelativeTo(const std::string& absolute, const std::string& base) {
  std::string rest = absolute.size() > base.size() ? absolute.substr(base.size()) : std::string();
  std::string relative = "\\" + rest;
  if (relative.back() != '\\') relative += '\\';
  return relative;
}

// Appends a folder record; 0 ok, kTooLong, or noMemoryCode.
uint8_t AppendFolder(const std::string& absolute, const std::string& relative, uint32_t attributes, double age,
                     uint8_t noMemoryCode) {
  TZorbexDirectoryPathRecordTemporary record;
  if (!ToRecordText(absolute, record.AbsolutePathW, record.AbsolutePathElementLength) ||
      !ToRecordText(relative, record.RelativePathW, record.RelativePathElementLength))
    return kTooLong;
  record.Attributes = LowAttributes(attributes);
  record.DirectoryAge = age;
  record.Index = EnumeratedFolders.size();
  try {
    EnumeratedFolders.push_back(std::move(record));
  } catch (const std::bad_alloc&) {
    return noMemoryCode;
  }
  return 0;
}

void SetLength(TZorbexFileRecord& record, uint64_t length) {
  record.SizeOfFileBeforeCompression = length;
  record.CRCArray = MakeSegments(length);
  record.TotalCountOfDIV_MODElementsForFile = uint32_t(record.CRCArray.size());
}

// A single file named as a source item.
uint8_t ScanSingleFile(const std::string& path) {
  size_t folderLength = FolderPartLength(path);
  std::string folder = path.substr(0, folderLength);
  std::string name = path.substr(folderLength);

  uint8_t result = AppendFolder(folder, "\\", platform::GetFileAttributes(folder), 0, 1);
  if (result != 0) return result;

  TZorbexFileRecord file;
  if (!ToRecordText(name, file.FileNameW, file.FileNameElementLength)) return kTooLong;
  file.Attributes = LowAttributes(platform::GetFileAttributes(path));
  file.DirectoryIndex = EnumeratedFolders.back().Index;
  file.FileAge = platform::GetCreationTime(path);
  try {
    LoadedArchive.files.push_back(std::move(file));
  } catch (const std::bad_alloc&) {
    return 2;
  }
  int64_t length = QueryFileSize(path);
  if (length < 0) return 3;
  SetLength(LoadedArchive.files.back(), uint64_t(length));
  return 0;
}

// Index of the last folder record whose absolute path is exactly folder.
bool FindFolderIndex(const std::u16string& folder, uint64_t& index) {
  for (size_t i = EnumeratedFolders.size(); i-- > 0;) {
    if (EnumeratedFolders[i].AbsolutePathW == folder) {
      index = EnumeratedFolders[i].Index;
      return true;
    }
  }
  return false;
}

}  // namespace

uint8_t SplitSourceList(const std::string& text, std::vector<std::string>& items) {
  items.clear();
  if (text.empty()) return 1;
  size_t quotes = 0;
  for (char c : text)
    if (c == '"') ++quotes;
  std::string body = text;
  if (quotes != 0 && quotes != 2) return 2;
  if (quotes == 2) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return 3;
    body = text.substr(1, text.size() - 2);
  }
  std::string current;
  for (char c : body) {
    if (c == ';') {
      items.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) items.push_back(current);
  return 0;
}

uint8_t GetBaseFolder(const std::string& item, std::string& base) {
  base.clear();
  if (item.empty()) return 1;
  std::string path = item;
  if (path.back() == '\\') path.pop_back();
  size_t last = path.rfind('\\');
  std::string candidate = last == std::string::npos ? std::string() : path.substr(0, last + 1);
  // The checks count characters (UTF-16 code units), not UTF-8 bytes.
  std::u16string wide = platform::Utf8ToUtf16(candidate);
  if (wide.size() < 3) return 2;
  if (wide[1] != u':' && wide[2] != u'\\') return 3;
  if (candidate.back() != '\\') candidate += '\\';
  base = candidate;
  return 0;
}

uint8_t ScanPath(const std::string& pathIn, const std::string& base, bool topLevel) {
  if (platform::FileExists(pathIn)) return ScanSingleFile(pathIn);

  std::string path = pathIn;
  if (path.empty() || path.back() != '\\') path += '\\';

  if (topLevel) {
    std::string bare = path.substr(0, path.size() - 1);
    if (platform::DirectoryExists(path) || platform::DirectoryExists(bare)) {
      uint8_t result = AppendFolder(path, RelativeTo(path, base), platform::GetFileAttributes(path), 0, 4);
      if (result != 0) return result;
    }
  }

  std::vector<platform::DirEntry> entries;
  if (!platform::ListDirectory(path, entries)) return 10;

  std::u16string folderW = platform::Utf8ToUtf16(path);
  bool folderSearched = false, folderFound = false;
  uint64_t folderIndex = 0;
  for (const platform::DirEntry& entry : entries) {
    if (entry.attributes & platform::kAttrVolume) continue;
    if (entry.name == "." || entry.name == "..") continue;
    std::string full = path + entry.name;

    if (entry.attributes & platform::kAttrDirectory) {
      std::string sub = full + "\\";
      uint8_t result = AppendFolder(sub, RelativeTo(sub, base), entry.attributes, entry.lastWriteTime, 5);
      if (result != 0) return result;
      // A link to a folder is recorded but never entered: a link that points
      // back up the tree would otherwise make the walk endless.
      if (entry.attributes & platform::kAttrReparsePoint) continue;
      // Any other failure inside a subfolder leaves it incomplete and the
      // listing goes on; a name too long to store must not vanish silently.
      if (ScanPath(sub, base, false) == kTooLong) return kTooLong;
      continue;
    }

    TZorbexFileRecord file;
    if (!ToRecordText(entry.name, file.FileNameW, file.FileNameElementLength) || folderW.size() > kMaxTextUnits)
      return kTooLong;
    file.Attributes = LowAttributes(entry.attributes);
    file.FileAge = platform::GetCreationTime(full);
    try {
      LoadedArchive.files.push_back(std::move(file));
    } catch (const std::bad_alloc&) {
      return 6;
    }
    TZorbexFileRecord& record = LoadedArchive.files.back();
    int64_t length = QueryFileSize(full);
    if (length < 0) {
      // The record stays with length 0 and no segments, so creation stops at
      // it.  It keeps its real folder so that creation opens the right file
      // and refuses it by its length rather than reading some other file.
      uint64_t index = 0;
      FindFolderIndex(folderW, index);
      record.DirectoryIndex = index;
      return 7;
    }
    SetLength(record, uint64_t(length));
    // Records appended while this folder is listed are its subfolders and
    // their content, never this folder itself: the search is done once.
    if (!folderSearched) {
      folderFound = FindFolderIndex(folderW, folderIndex);
      folderSearched = true;
    }
    if (!folderFound) return 9;
    record.DirectoryIndex = folderIndex;
  }
  return 0;
}

uint8_t EnumerateSources(const std::string& sourceList) {
  EnumeratedFolders.clear();
  LoadedArchive.files.clear();
  LoadedArchive.folders.clear();

  std::vector<std::string> items;
  if (SplitSourceList(sourceList, items) != 0) return 1;
  // A list made only of a pair of double quotes names nothing to archive.
  if (items.empty()) return 3;

  for (const std::string& item : items) {
    std::string base;
    if (GetBaseFolder(item, base) != 0) return 2;
    if (ScanPath(item, base, true) != 0) return 3;
  }
  return 0;
}

}  // namespace engine
