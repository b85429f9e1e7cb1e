// The drive map: drive letters stand for host folders.  ZORBEX_DRIVES
// ("C=/srv/root;D=/mnt/data") replaces the default table, in which C: is the
// host's root folder.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/platform.h"
#include "platform/posix/internal_posix.h"

namespace platform {

namespace {

struct Drive {
  char letter;         // upper case
  std::string folder;  // absolute host folder, no trailing '/' except the root
};

// driveMutex guards driveMapLoaded and driveMap. The map is built on the first call to Drives()
// and rebuilt by ReloadDriveMap.
std::mutex driveMutex;
bool driveMapLoaded = false;
std::vector<Drive> driveMap;

// Lexically normalised absolute path: no "." or ".." components, no doubled
// '/', no trailing '/' (except the root itself).
std::string NormaliseAbsolute(std::string_view path) {
  // Works purely on the text and never asks the file system. For example, "/a/./b//../c/" keeps
  // the parts a and c and gives "/a/c"; a ".." at the root is dropped, so "/.." gives "/".
  std::vector<std::string_view> parts;
  size_t pos = 0;
  // The bound is <= so that the part after the last '/' is also examined; pos then steps past the
  // end and the loop stops.
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string_view::npos) next = path.size();
    const std::string_view part = path.substr(pos, next - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  std::string result;
  for (const auto& part : parts) {
    result += '/';
    result += part;
  }
  return result.empty() ? "/" : result;
}

// The caller holds driveMutex. An unset or empty variable gives the single entry C: for "/". A
// variable whose items are all malformed gives an empty map with no drives at all.
void LoadDriveMapLocked() {
  driveMap.clear();
  const char* text = std::getenv("ZORBEX_DRIVES");
  if (text == nullptr || *text == '\0') {
    driveMap.push_back({'C', "/"});
  } else {
    std::string_view rest(text);
    while (!rest.empty()) {
      size_t end = rest.find(';');
      const std::string_view item = rest.substr(0, end);
      // With no ';' left, end is npos, so item takes the whole rest and rest becomes empty.
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      // "X=/folder"; items of any other shape are ignored.
      if (item.size() < 3 || item[1] != '=' || !std::isalpha(static_cast<unsigned char>(item[0])) || item[2] != '/')
        continue;
      const char letter = char(std::toupper(static_cast<unsigned char>(item[0])));
      const std::string folder = NormaliseAbsolute(item.substr(2));
      auto existing =
          std::find_if(driveMap.begin(), driveMap.end(), [&](const Drive& d) { return d.letter == letter; });
      if (existing != driveMap.end())
        existing->folder = folder;  // the last one wins
      else
        driveMap.push_back({letter, folder});
    }
    // Sorted by letter so that MappedDrives lists letters in order. It also means that when two
    // drives share a folder, ToDrivePath picks the lower letter, because its comparison is strict.
    std::sort(driveMap.begin(), driveMap.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
  }
  driveMapLoaded = true;
}

// Returns a copy taken under the lock, so callers iterate without holding the mutex while a reload
// may run.
std::vector<Drive> Drives() {
  std::lock_guard<std::mutex> lock(driveMutex);
  if (!driveMapLoaded) LoadDriveMapLocked();
  return driveMap;
}

std::optional<std::string> DriveFolder(char letter) {
  const char upper = char(std::toupper(static_cast<unsigned char>(letter)));
  for (const auto& drive : Drives())
    if (drive.letter == upper) return drive.folder;
  return std::nullopt;
}

// Only checks the shape "X:"; "C:foo" counts too, and the letter need not be mapped.
bool IsDriveForm(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// Separators become '/', runs of them one '/'.
std::string SlashesCollapsed(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c == '\\') c = '/';
    if (c == '/' && !result.empty() && result.back() == '/') continue;
    result.push_back(c);
  }
  return result;
}

// The buffer doubles while getcwd reports ERANGE. Any other failure, such as a removed current
// folder, yields "/".
std::string CurrentFolder() {
  std::string buffer(4096, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return buffer;
}

}  // namespace

void ReloadDriveMap() {
  std::lock_guard<std::mutex> lock(driveMutex);
  LoadDriveMapLocked();
}

// For example, with D=/mnt/data, "D:\work\x" gives "/mnt/data/work/x", while "D:" alone gives
// "/mnt/data". "D:x" is taken from the drive's folder, since a '/' is inserted. An unmapped letter
// gives nullopt.
std::optional<std::string> ToHostPath(std::string_view drivePath) {
  if (IsDriveForm(drivePath)) {
    auto folder = DriveFolder(drivePath[0]);
    if (!folder) return std::nullopt;
    std::string rest = SlashesCollapsed(drivePath.substr(2));
    if (rest.empty()) return *folder;
    if (rest.front() != '/') rest.insert(rest.begin(), '/');
    if (*folder == "/") return rest;
    return *folder + rest;
  }
  // "\\server\share" and "\folder" (no drive) name nothing on this host.
  if (!drivePath.empty() && drivePath.front() == '\\') return std::nullopt;
  // A host path (absolute, or relative to the current folder) as it stands.
  return SlashesCollapsed(drivePath);
}

// The longest mapped folder that prefixes the absolute path wins, and "/" matches everything. For
// example, with C=/ and D=/mnt/data, "/mnt/data/x/" gives "D:\x\", and "/mnt/database" falls to C
// because the byte after the prefix must be '/'.
std::string ToDrivePath(std::string_view hostPath) {
  if (hostPath.empty() || IsDriveForm(hostPath) || hostPath.substr(0, 2) == "\\\\") return std::string(hostPath);
  const bool trailingSlash = hostPath.back() == '/';
  std::string absolute =
      hostPath.front() == '/' ? std::string(hostPath) : CurrentFolder() + "/" + std::string(hostPath);
  absolute = NormaliseAbsolute(absolute);

  const std::vector<Drive> drives = Drives();
  const Drive* best = nullptr;
  for (const auto& drive : drives) {
    const std::string& f = drive.folder;
    const bool matches =
        f == "/" || absolute == f ||
        (absolute.size() > f.size() && absolute.compare(0, f.size(), f) == 0 && absolute[f.size()] == '/');
    if (matches && (best == nullptr || f.size() > best->folder.size())) best = &drive;
  }
  // Reached only when no drive maps "/" and none of the other folders contains the path.
  if (best == nullptr) return std::string(hostPath);

  std::string rest = best->folder == "/" ? absolute : absolute.substr(best->folder.size());
  std::string result = std::string(1, best->letter) + ":";
  for (char c : rest) result.push_back(c == '/' ? '\\' : c);
  // A bare drive root, "D:", becomes "D:\".
  if (result.size() == 2)
    result.push_back('\\');
  else if (trailingSlash && result.back() != '\\')
    result.push_back('\\');
  return result;
}

std::string DisplayPath(std::string_view drivePath) {
  if (!IsDriveForm(drivePath)) return std::string(drivePath);
  const std::optional<std::string> host = ToHostPath(drivePath);
  return host ? *host : std::string(drivePath);
}

// Empty unless HOME is absolute, lies under some mapped drive and exists as a folder. A non-empty
// result always ends in '\'.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return std::string();
  std::string folder = ToDrivePath(home);
  if (!IsDriveForm(folder) || !DirectoryExists(folder)) return std::string();
  if (folder.back() != '\\') folder.push_back('\\');
  return folder;
}

unsigned GetDriveType(char letter) { return DriveFolder(letter) ? 3u : 1u; }

std::vector<char> MappedDrives() {
  std::vector<char> letters;
  for (const auto& drive : Drives()) letters.push_back(drive.letter);
  return letters;
}

namespace detail {

// An empty string stands for "no host path", and the callers in files_posix.cpp treat host.empty()
// as failure.
std::string HostOf(std::string_view path) {
  auto host = ToHostPath(path);
  return host ? *host : std::string();
}

}  // namespace detail

}  // namespace platform
