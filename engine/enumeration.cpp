// Folder and file enumeration: turns the user's source list into the folder
// list (the state's enumeratedFolders) and the file list (its loaded.files)
// that the directory and file structures of a new archive will hold; and
// what creation does with those lists before writing (leaving the archive
// itself out, the warnings of what the enumeration left out).
//
// Paths are drive-form UTF-8 texts ("C:\Data\Photos\"); the records store them
// as UTF-16 with their code-unit counts.
//
// The numbered results are listed in enumeration.h.
#include "engine/enumeration.h"

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "engine/format.h"
#include "engine/state.h"
#include "engine/utilities.h"
#include "platform/platform.h"

namespace engine {

namespace {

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

// Appends a folder record; 0 ok, scTooLong, or noMemoryCode.
uint8_t AppendFolder(TEngineState& state, const std::string& absolute, const std::string& relative, uint32_t attributes,
                     double age, uint8_t noMemoryCode) {
  TZorbexDirectoryPathRecordTemporary record;
  if (!ToRecordText(absolute, record.AbsolutePathW, record.AbsolutePathElementLength) ||
      !ToRecordText(relative, record.RelativePathW, record.RelativePathElementLength))
    return scTooLong;
  record.Attributes = LowAttributes(attributes);
  record.DirectoryAge = age;
  record.Index = state.enumeratedFolders.size();
  try {
    state.enumeratedFolders.push_back(std::move(record));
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
uint8_t ScanSingleFile(TEngineState& state, const std::string& path) {
  size_t folderLength = FolderPartLength(path);
  std::string folder = path.substr(0, folderLength);
  std::string name = path.substr(folderLength);

  uint8_t result = AppendFolder(state, folder, "\\", platform::GetFileAttributes(folder), 0, scSingleFolderNoMemory);
  if (result != 0) return result;

  TZorbexFileRecord file;
  if (!ToRecordText(name, file.FileNameW, file.FileNameElementLength)) return scTooLong;
  file.Attributes = LowAttributes(platform::GetFileAttributes(path));
  file.DirectoryIndex = state.enumeratedFolders.back().Index;
  file.FileAge = platform::GetCreationTime(path);
  try {
    state.loaded.files.push_back(std::move(file));
  } catch (const std::bad_alloc&) {
    return scSingleFileNoMemory;
  }
  int64_t length = QueryFileSize(path);
  if (length < 0) return scSingleFileLength;
  SetLength(state.loaded.files.back(), uint64_t(length));
  return 0;
}

// Why a subfolder's scan ended early, for the report of what was left out.
std::string ScanFailureReason(uint8_t code) {
  switch (code) {
    case scSubfolderNoMemory:
    case scFileNoMemory: return "not enough memory";
    case scFileLength: return "a file's length could not be measured";
    default: return "its records could not be made";
  }
}

// Index of the last folder record whose absolute path is exactly folder.
bool FindFolderIndex(const std::vector<TZorbexDirectoryPathRecordTemporary>& folders, const std::u16string& folder,
                     uint64_t& index) {
  for (size_t i = folders.size(); i-- > 0;) {
    if (folders[i].AbsolutePathW == folder) {
      index = folders[i].Index;
      return true;
    }
  }
  return false;
}

}  // namespace

uint8_t SplitSourceList(const std::string& text, std::vector<std::string>& items) {
  items.clear();
  if (text.empty()) return spEmptyText;
  size_t quotes = 0;
  for (char c : text)
    if (c == '"') ++quotes;
  std::string body = text;
  if (quotes != 0 && quotes != 2) return spQuoteCount;
  if (quotes == 2) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return spQuotesNotAround;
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
  if (item.empty()) return bfEmptyItem;
  std::string path = item;
  if (path.back() == '\\') path.pop_back();
  size_t last = path.rfind('\\');
  std::string candidate = last == std::string::npos ? std::string() : path.substr(0, last + 1);
  // The checks count characters (UTF-16 code units), not UTF-8 bytes.
  std::u16string wide = platform::Utf8ToUtf16(candidate);
  if (wide.size() < 3) return bfTooShort;
  if (wide[1] != u':' && wide[2] != u'\\') return bfNoDriveForm;
  if (candidate.back() != '\\') candidate += '\\';
  base = candidate;
  return 0;
}

uint8_t ScanPath(TEngineState& state, const std::string& pathIn, const std::string& base, bool topLevel) {
  if (platform::FileExists(pathIn)) return ScanSingleFile(state, pathIn);

  std::string path = pathIn;
  if (path.empty() || path.back() != '\\') path += '\\';

  if (topLevel) {
    std::string bare = path.substr(0, path.size() - 1);
    if (platform::DirectoryExists(path) || platform::DirectoryExists(bare)) {
      uint8_t result =
          AppendFolder(state, path, RelativeTo(path, base), platform::GetFileAttributes(path), 0, scTopFolderNoMemory);
      if (result != 0) return result;
    }
  }

  std::vector<platform::DirEntry> entries;
  std::vector<platform::ListOmission> omissions;
  const bool listed = platform::ListDirectory(path, entries, &omissions);
  // A subfolder that cannot be read, in whole or in part, is left out and
  // the omission kept for the report; a source item that cannot be listed
  // fails the enumeration.
  if (!listed && topLevel) return scCannotList;
  for (const platform::ListOmission& omission : omissions) {
    using Kind = TEnumerationOmission::Kind;
    const Kind kind = !omission.name.empty() ? Kind::Item : listed ? Kind::Rest : Kind::Folder;
    state.omissions.push_back({kind, path + omission.name, omission.reason});
  }
  if (!listed) return scCannotList;

  std::u16string folderW = platform::Utf8ToUtf16(path);
  bool folderSearched = false, folderFound = false;
  uint64_t folderIndex = 0;
  for (const platform::DirEntry& entry : entries) {
    if (entry.attributes & platform::kAttrVolume) continue;
    if (entry.name == "." || entry.name == "..") continue;
    if (entry.attributes & platform::kAttrDirectory) {
      std::string sub = path + entry.name + "\\";
      uint8_t result =
          AppendFolder(state, sub, RelativeTo(sub, base), entry.attributes, entry.lastWriteTime, scSubfolderNoMemory);
      if (result != 0) return result;
      // A link to a folder is recorded but never entered: a link that points
      // back up the tree would otherwise make the walk endless.
      if (entry.attributes & platform::kAttrReparsePoint) continue;
      // Any other failure inside a subfolder leaves it incomplete and the
      // listing goes on, the omission kept for the report; a name too long
      // to store must not vanish.
      const uint8_t scanned = ScanPath(state, sub, base, false);
      if (scanned == scTooLong) return scTooLong;
      if (scanned != 0 && scanned != scCannotList)
        state.omissions.push_back({TEnumerationOmission::Rest, sub, ScanFailureReason(scanned)});
      continue;
    }

    TZorbexFileRecord file;
    if (!ToRecordText(entry.name, file.FileNameW, file.FileNameElementLength) || folderW.size() > kMaxTextUnits)
      return scTooLong;
    file.Attributes = LowAttributes(entry.attributes);
    // The listing has measured the entry already: its creation time and its
    // length come from there, not from more calls on the file.  A length of
    // 2 GiB or more is measured as the signed 32-bit seek would see it:
    // negative.
    file.FileAge = entry.creationTime;
    try {
      state.loaded.files.push_back(std::move(file));
    } catch (const std::bad_alloc&) {
      return scFileNoMemory;
    }
    TZorbexFileRecord& record = state.loaded.files.back();
    const int64_t length = entry.size > uint64_t(INT32_MAX) ? -3 : int64_t(entry.size);
    if (length < 0) {
      // The record stays with length 0 and no segments, so creation stops at
      // it.  It keeps its real folder so that creation opens the right file
      // and refuses it by its length rather than reading some other file.
      uint64_t index = 0;
      FindFolderIndex(state.enumeratedFolders, folderW, index);
      record.DirectoryIndex = index;
      return scFileLength;
    }
    SetLength(record, uint64_t(length));
    // Records appended while this folder is listed are its subfolders and
    // their content, never this folder itself: the search is done once.
    if (!folderSearched) {
      folderFound = FindFolderIndex(state.enumeratedFolders, folderW, folderIndex);
      folderSearched = true;
    }
    if (!folderFound) return scNoFolderRecord;
    record.DirectoryIndex = folderIndex;
  }
  return 0;
}

uint8_t EnumerateSources(TEngineState& state, const std::string& sourceList) {
  state.enumeratedFolders.clear();
  state.omissions.clear();
  state.loaded.files.clear();
  state.loaded.folders.clear();

  std::vector<std::string> items;
  if (SplitSourceList(sourceList, items) != 0) return enMalformedList;
  // A list made only of a pair of double quotes names nothing to archive.
  if (items.empty()) return enCannotScan;

  for (const std::string& item : items) {
    std::string base;
    if (GetBaseFolder(item, base) != 0) return enNoBaseFolder;
    if (ScanPath(state, item, base, true) != 0) return enCannotScan;
  }
  return 0;
}

void ExcludeArchiveFiles(TEngineState& state, const std::string& destinationPath) {
  const std::vector<TZorbexDirectoryPathRecordTemporary>& folders = state.enumeratedFolders;
  std::vector<TZorbexFileRecord>& files = state.loaded.files;
  const size_t folderLength = FolderPartLength(destinationPath);
  const std::u16string name = platform::Utf8ToUtf16(destinationPath.substr(folderLength));
  const std::string folder = destinationPath.substr(0, folderLength);
  if (name.empty()) return;
  static const std::u16string kDumpEnd = u".dbg";
  std::vector<int8_t> inFolder(folders.size(), -1);  // per folder record: unknown, no, yes
  std::erase_if(files, [&](const TZorbexFileRecord& file) {
    const std::u16string& candidate = file.FileNameW;
    const bool own =
        candidate == name ||
        (candidate.size() > name.size() + kDumpEnd.size() && candidate.compare(0, name.size(), name) == 0 &&
         candidate.compare(candidate.size() - kDumpEnd.size(), kDumpEnd.size(), kDumpEnd) == 0);
    if (!own || file.DirectoryIndex >= folders.size()) return false;
    int8_t& same = inFolder[file.DirectoryIndex];
    if (same < 0) same = platform::SameFile(platform::Utf16ToUtf8(folders[file.DirectoryIndex].AbsolutePathW), folder);
    return same == 1;
  });
}

std::vector<std::string> OmissionWarnings(const TEngineState& state) {
  std::vector<std::string> lines;
  for (const TEnumerationOmission& omission : state.omissions) {
    std::string path = omission.path;
    if (path.size() > 3 && path.back() == '\\') path.pop_back();  // a folder, not a drive's root
    const char* what = "";
    switch (omission.kind) {
      case TEnumerationOmission::Folder: what = "Folder could not be read, left out"; break;
      case TEnumerationOmission::Rest: what = "Folder could not be read to its end, the rest left out"; break;
      case TEnumerationOmission::Item: what = "Item could not be read, left out"; break;
    }
    lines.push_back(std::string("WARNING: ") + what + ": \"" + EscapeControlCharacters(platform::DisplayPath(path)) +
                    "\" (" + omission.reason + ").");
  }
  return lines;
}

}  // namespace engine
