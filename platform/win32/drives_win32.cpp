// Paths and drives on Windows: the drive form is the host's own form, the
// drives are the system's (no drive map), and a path a person reads is the
// path itself.
#include <cctype>
#include <string>

#include "platform/platform.h"
#include "platform/win32/internal_win32.h"

namespace platform {

namespace {

bool IsDriveForm(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

}  // namespace

// Nothing to load: the drives are the system's.
void ReloadDriveMap() {}

std::optional<std::string> ToHostPath(std::string_view drivePath) {
  std::string host(drivePath);
  for (char& c : host)
    if (c == '/') c = '\\';
  return host;
}

// Slashes are separators too (the toolkit's dialogs and dropped files give
// them): the drive form has backslashes only.
std::string ToDrivePath(std::string_view hostPath) {
  if (IsDriveForm(hostPath) || hostPath.substr(0, 2) == "\\\\" || hostPath.substr(0, 2) == "//") {
    std::string path(hostPath);
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }
  if (hostPath.empty()) return std::string(hostPath);
  const bool trailing = hostPath.back() == '/' || hostPath.back() == '\\';
  std::string full = win32::FullPath(hostPath);
  if (full.empty()) return std::string(hostPath);
  if (trailing && full.back() != '\\') full.push_back('\\');
  return full;
}

std::string DisplayPath(std::string_view drivePath) { return std::string(drivePath); }

// A browser on Windows starts on the first fixed drive.
std::string HomeFolder() { return std::string(); }

unsigned GetDriveType(char letter) {
  if (!std::isalpha(static_cast<unsigned char>(letter))) return DRIVE_NO_ROOT_DIR;
  const wchar_t root[] = {wchar_t(std::toupper(static_cast<unsigned char>(letter))), L':', L'\\', 0};
  return ::GetDriveTypeW(root);
}

std::vector<char> MappedDrives() {
  std::vector<char> letters;
  const DWORD drives = GetLogicalDrives();
  for (int i = 0; i < 26; ++i)
    if (drives & (DWORD(1) << i)) letters.push_back(char('A' + i));
  return letters;
}

}  // namespace platform
