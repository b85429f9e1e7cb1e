// INI files on Windows: reading one whole, and replacing one in a single
// step with its keys set (the rules are in profile_rules.cpp).
#include <string>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/win32/internal_win32.h"

namespace platform {

namespace detail {

bool ReadWholeFile(std::string_view path, std::string& content) {
  std::unique_ptr<File> file = File::Open(path, OpenMode::Read);
  if (!file) return false;
  char buffer[65536];
  for (;;) {
    const size_t got = file->Read(buffer, sizeof buffer);
    content.append(buffer, got);
    if (got < sizeof buffer) return true;
  }
}

}  // namespace detail

bool WriteProfileStrings(std::string_view path, std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& values) {
  std::string target = win32::FullPath(path);
  if (target.empty()) return false;
  // A link is followed: its target is the file that gets the keys.
  HANDLE handle = CreateFileW(win32::LongPath(target).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const bool existed = handle != INVALID_HANDLE_VALUE;
  if (existed) {
    const std::wstring resolved = win32::PathOfHandle(handle);
    CloseHandle(handle);
    if (!resolved.empty()) target = win32::Narrow(resolved);
  }
  std::string content;
  if (existed && !detail::ReadWholeFile(target, content)) return false;
  const std::wstring longTarget = win32::LongPath(target);
  const DWORD attributes = existed ? ::GetFileAttributesW(longTarget.c_str()) : 0;
  const std::string output = detail::MergeProfileText(std::move(content), existed, section, values);
  auto file = ReplacementFile::Create(target);
  if (!file) return false;
  if (file->file().Write(output.data(), output.size()) != output.size()) return false;
  // Windows never moves a file over a read-only one, where the file's
  // folder decides on other hosts: the old file loses its read-only
  // attribute for the replacement, and the file stays read-only, the new
  // one when it took the path, the old one when it did not.
  const bool readOnly = existed && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  if (readOnly && !::SetFileAttributesW(longTarget.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY))) return false;
  const bool placed = file->Commit(true);
  if (readOnly) {
    DWORD now = placed ? ::GetFileAttributesW(longTarget.c_str()) : attributes;
    if (now == INVALID_FILE_ATTRIBUTES) now = 0;
    ::SetFileAttributesW(longTarget.c_str(), (now & ~DWORD(FILE_ATTRIBUTE_NORMAL)) | FILE_ATTRIBUTE_READONLY);
  }
  return placed;
}

}  // namespace platform
