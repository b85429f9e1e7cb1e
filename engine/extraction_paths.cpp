// Where the stored paths of an archive go on extraction, and the folders of
// each place opened without following a link.
#include "engine/extraction_paths.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/format.h"
#include "engine/reader.h"
#include "engine/utilities.h"

namespace engine {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsDriveForm(const std::string& s) {
  return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}
// A control character (U+0000 to U+001F, U+007F): no name made on the
// archive's home system holds one, and printed to a terminal it could
// rewrite what the user sees.  Bytes of UTF-8 text, so a multi-byte
// character never matches.
bool HasControlCharacter(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// Splits a stored folder path into the folder names it leads through, at
// both separators (the host sees either as one).  Empty and "." elements
// name the same folder and are dropped; false for a ".." element, an element
// holding ':' or a control character (NUL included, which would cut the
// host path short).
bool SplitElements(const std::string& path, std::vector<std::string>& elements) {
  elements.clear();
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string element = path.substr(start, end - start);
    if (element == ".." || element.find(':') != std::string::npos || HasControlCharacter(element)) return false;
    if (!element.empty() && element != ".") elements.push_back(std::move(element));
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string NormalisePath(const std::string& joined) {
  std::string out;
  out.reserve(joined.size());
  for (size_t i = 0; i < joined.size(); ++i) {
    out.push_back(joined[i]);
    if (joined[i] == '\\' && i + 1 < joined.size() && joined[i + 1] == '\\') ++i;
  }
  return out;
}

bool PlaceFolder(const std::string& stored, bool absolutePaths, const std::string& destination, FolderPlace& place) {
  std::string rest = stored;
  if (!destination.empty()) {
    if (rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) return false;
    if (absolutePaths && IsDriveForm(rest)) rest = "\\" + rest.substr(0, 1) + rest.substr(2);
    place.root = destination;
  } else {
    if (!IsDriveForm(rest)) return false;
    place.root = rest.substr(0, 2) + "\\";
    place.followTrustedLinks = true;
    rest = rest.substr(2);
  }
  if (!SplitElements(rest, place.elements)) return false;
  std::string display = place.root + "\\";
  for (const std::string& element : place.elements) display += element + "\\";
  place.display = NormalisePath(display);
  return true;
}

bool FileNameIsSafe(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && !HasControlCharacter(name) &&
         name.find_first_of("\\/:") == std::string::npos;
}

std::string UnsafePathMessage(const std::string& path) {
  return ResultMessage(TResultText{xrUnsafePath, ResultTextOf(kExtractResults, xrUnsafePath)},
                       EscapeControlCharacters(platform::DisplayPath(path)));
}

std::string UnsafeStoredPathMessage(const std::string& stored, const std::string& destination) {
  std::string detail = EscapeControlCharacters(stored);
  if (!destination.empty()) detail += "\" into \"" + EscapeControlCharacters(platform::DisplayPath(destination));
  return ResultMessage(TResultText{xrUnsafePath, ResultTextOf(kExtractResults, xrUnsafePath)}, detail);
}

bool PlaceStoredPaths(const TLoadedArchive& archive, const std::string& destination, std::vector<FolderPlace>& places,
                      std::string& message) {
  const bool absolutePaths = archive.header[header::kPathsFormat] == 1;
  places.clear();
  places.reserve(archive.folders.size());
  for (const TZorbexDirectoryPathRecord& folder : archive.folders) {
    const std::string stored = platform::Utf16ToUtf8(folder.PathW);
    FolderPlace place;
    if (!PlaceFolder(stored, absolutePaths, destination, place) ||
        !std::all_of(place.elements.begin(), place.elements.end(), platform::HostCanHoldName)) {
      message = UnsafeStoredPathMessage(stored, destination);
      return false;
    }
    places.push_back(std::move(place));
  }
  for (const TZorbexFileRecord& file : archive.files) {
    const std::string name = platform::Utf16ToUtf8(file.FileNameW);
    if (!FileNameIsSafe(name) || !platform::HostCanHoldName(name)) {
      message = UnsafeStoredPathMessage(platform::Utf16ToUtf8(archive.folders[file.DirectoryIndex].PathW) + name,
                                        destination);
      return false;
    }
  }
  return true;
}

// ------------------------------------------------------------ opening places

uint8_t PlaceOpener::Open(const FolderPlace& place, bool create, uint8_t missingCode, uint8_t failedCode,
                          const platform::Folder*& folder, bool* made) {
  if (made != nullptr) *made = false;
  folder = nullptr;
  const size_t shared = Reuse(place);
  if (shared == SIZE_MAX) return failedCode;
  std::unique_ptr<platform::Folder> walked;  // the deepest folder of a walk too deep to keep
  for (size_t k = shared; k < place.elements.size(); ++k)
    if (const uint8_t code = Step(place, k, create, missingCode, failedCode, walked, made)) return code;
  if (place.elements.size() > kMaxOpen)
    if (const uint8_t code = HandOverWalk(place, walked, failedCode)) return code;
  folder = openFolders_.back().get();
  return 0;
}

// How many elements of the place the folders open already lead through,
// its root opened afresh when they share nothing; SIZE_MAX when the root
// cannot be opened.  Only the shared folders stay open.
size_t PlaceOpener::Reuse(const FolderPlace& place) {
  size_t shared = 0;
  if (place.elements.size() <= kMaxOpen && !openFolders_.empty() && openRoot_ == place.root &&
      openFollowsLinks_ == place.followTrustedLinks) {
    while (shared < openElements_.size() && shared < place.elements.size() &&
           openElements_[shared] == place.elements[shared])
      ++shared;
  } else {
    openFolders_.clear();
    openElements_.clear();
    std::unique_ptr<platform::Folder> root = platform::Folder::Open(place.root);
    if (!root) return SIZE_MAX;
    openFolders_.push_back(std::move(root));
    openRoot_ = place.root;
    openFollowsLinks_ = place.followTrustedLinks;
  }
  openFolders_.resize(shared + 1);
  openElements_.resize(shared);
  return shared;
}

// Opens (and with create, makes) element k of the place inside the folder
// opened before it: kept open, or for a walk too deep to keep, as walked.
uint8_t PlaceOpener::Step(const FolderPlace& place, size_t k, bool create, uint8_t missingCode, uint8_t failedCode,
                          std::unique_ptr<platform::Folder>& walked, bool* made) {
  const std::string& element = place.elements[k];
  const platform::Folder& parent = walked ? *walked : *openFolders_.back();
  std::unique_ptr<platform::Folder> child;
  if (made != nullptr) *made = false;
  switch (parent.Inspect(element)) {
    case platform::Folder::Entry::Folder: break;
    case platform::Folder::Entry::Link:
      if (place.followTrustedLinks) child = parent.OpenTrustedLink(element);
      if (!child) return Forget(Unsafe(place.display));
      break;
    case platform::Folder::Entry::Missing:
      if (!create) return Forget(missingCode);
      if (parent.MakeChild(element)) {
        if (made != nullptr) *made = true;
      } else if (parent.Inspect(element) != platform::Folder::Entry::Folder) {
        return Forget(failedCode);
      }
      break;
    default: return Forget(failedCode);
  }
  if (!child) {
    child = parent.OpenChild(element);
    if (!child)
      return Forget(parent.Inspect(element) == platform::Folder::Entry::Link ? Unsafe(place.display) : failedCode);
  }
  if (place.elements.size() <= kMaxOpen) {
    openFolders_.push_back(std::move(child));
    openElements_.push_back(element);
  } else {
    walked = std::move(child);
  }
  return 0;
}

// Nothing of a walk too deep to keep is kept: its last folder (or the root
// of a place without elements) is handed over alone.
uint8_t PlaceOpener::HandOverWalk(const FolderPlace& place, std::unique_ptr<platform::Folder>& walked,
                                  uint8_t failedCode) {
  openFolders_.clear();
  openElements_.clear();
  openRoot_.clear();  // no later place shares anything with it
  if (walked) {
    openFolders_.push_back(std::move(walked));
    return 0;
  }
  openFolders_.push_back(platform::Folder::Open(place.root));
  if (!openFolders_.back()) return Forget(failedCode);
  return 0;
}

uint8_t PlaceOpener::Unsafe(const std::string& path) {
  message_ = UnsafePathMessage(path);
  return xrUnsafePath;
}

uint8_t PlaceOpener::Forget(uint8_t code) {
  openFolders_.clear();
  openElements_.clear();
  return code;
}

}  // namespace engine
