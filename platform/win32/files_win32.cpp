// Files on Windows, addressed by drive-form paths, which are the host's own
// form here: a path is made absolute and given the "\\?\" prefix, so that
// long paths work and names such as "CON" or "a." are taken as plain file
// names, never as devices.  Files are accessed through C runtime
// descriptors over their handles, which is what the portable File class
// keeps.
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/win32/internal_win32.h"

namespace platform {

namespace win32 {

std::wstring Wide(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}

std::string Narrow(std::wstring_view text) { return Utf16ToUtf8(std::u16string(text.begin(), text.end())); }

std::wstring LongPath(std::string_view path) {
  std::wstring wide = Wide(path);
  if (wide.empty()) return wide;
  if (wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"\\\\.\\", 0) == 0) return wide;
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::wstring();
  std::wstring full(needed, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) return std::wstring();
  full.resize(written);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string FullPath(std::string_view path) {
  const std::wstring full = LongPath(path);
  // Only "\\?\UNC\" and "\\?\X:" have a plain form; any other device
  // path ("\\?\Volume{...}\") stays as it is, still absolute.
  if (full.size() >= 8 && full.rfind(L"\\\\?\\", 0) == 0 && _wcsnicmp(full.c_str() + 4, L"UNC\\", 4) == 0)
    return Narrow(L"\\\\" + full.substr(8));
  if (full.size() >= 6 && full.rfind(L"\\\\?\\", 0) == 0 && full[5] == L':' &&
      ((full[4] >= L'A' && full[4] <= L'Z') || (full[4] >= L'a' && full[4] <= L'z')))
    return Narrow(full.substr(4));
  return Narrow(full);
}

int Descriptor(HANDLE handle, int flags) {
  if (handle == INVALID_HANDLE_VALUE) return -1;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (fd < 0) CloseHandle(handle);
  return fd;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Volumes without a drive letter have no DOS name: their NT name is
// reached through "\\?\GLOBALROOT".
std::wstring PathOfHandle(HANDLE handle) {
  for (const DWORD kind : {DWORD(VOLUME_NAME_DOS), DWORD(VOLUME_NAME_NT)}) {
    std::wstring buffer(512, L'\0');
    for (;;) {
      const DWORD length =
          GetFinalPathNameByHandleW(handle, buffer.data(), DWORD(buffer.size()), FILE_NAME_NORMALIZED | kind);
      if (length == 0) break;
      if (length < buffer.size()) {
        buffer.resize(length);
        return kind == VOLUME_NAME_NT ? L"\\\\?\\GLOBALROOT" + buffer : buffer;
      }
      buffer.resize(length + 1);
    }
  }
  return std::wstring();
}

// Names inside a folder that fail this are never created or opened (a
// trailing dot or space would make a name the shell cannot open).
bool IsWindowsElement(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ') return false;
  // A name of a folder entry holds at most 255 UTF-16 units.
  if (Utf16Length(name) > 255) return false;
  for (const unsigned char c : name)
    if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c)) return false;
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = char(std::toupper(static_cast<unsigned char>(c)));
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* device : kDevices)
    if (stem == device) return false;
  // COM0-COM9 and LPT0-LPT9, and with a superscript one, two or three
  // (U+00B9, U+00B2, U+00B3), which Windows reserves as well.
  if (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) {
    const std::string_view digit = std::string_view(stem).substr(3);
    if (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') return false;
    if (digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3") return false;
  }
  return true;
}

// Opens a folder for listing, kept from being renamed or deleted while open;
// the reparse point itself when there is one.
HANDLE OpenFolderHandle(const std::wstring& path, bool followLinks) {
  return CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

// A reparse point that leads elsewhere (a symbolic link, a junction, a
// mount point): a name surrogate.  Others (cloud placeholders, compressed
// or deduplicated files) are the file or folder itself.
bool RedirectsName(HANDLE handle, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  // Unknown (the call failed, or reported no tag): counted as a link.
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) || tag.ReparseTag == 0) return true;
  return IsReparseTagNameSurrogate(tag.ReparseTag);
}

bool IsRealFolder(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !RedirectsName(handle, info.dwFileAttributes);
}

std::string ReasonText(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED: return "permission denied";
    case ERROR_FILENAME_EXCED_RANGE: return "path too long";
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND: return "no longer there";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "not enough memory";
    default: return "system error " + std::to_string(error);
  }
}

std::string NextTemporaryName() {
  static const uint64_t seed = [] {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return uint64_t(counter.QuadPart) ^ uint64_t(GetCurrentProcessId()) << 40 ^ GetTickCount64() << 20;
  }();
  static std::atomic<uint64_t> sequence{0};
  return detail::TemporaryFileName(seed + sequence++ * 0x9E3779B97F4A7C15ull);
}

}  // namespace win32

bool HostCanHoldName(std::string_view name) { return win32::IsWindowsElement(name); }

using win32::HandleOf;
using win32::LongPath;

namespace {

// The attribute word this layer reports: the host's own bits that the
// format knows.
constexpr DWORD kKnownAttributes =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive | kAttrNormal | kAttrReparsePoint;

DWORD Attributes(std::string_view path) {
  const std::wstring wide = LongPath(path);
  return wide.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(wide.c_str());
}

// Attributes of what a path leads to, a link followed (the link bit added);
// INVALID_FILE_ATTRIBUTES for a dangling link or a device.
DWORD FollowedAttributes(const std::wstring& path, DWORD own) {
  if (own == INVALID_FILE_ATTRIBUTES) return own;
  if (own & FILE_ATTRIBUTE_DEVICE) return INVALID_FILE_ATTRIBUTES;
  if ((own & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return own & kKnownAttributes;
  HANDLE link = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (link == INVALID_HANDLE_VALUE) return INVALID_FILE_ATTRIBUTES;
  const bool redirects = win32::RedirectsName(link, own);
  CloseHandle(link);
  if (!redirects) return own & kKnownAttributes & ~DWORD(FILE_ATTRIBUTE_REPARSE_POINT);
  HANDLE target =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (target == INVALID_HANDLE_VALUE) return INVALID_FILE_ATTRIBUTES;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(target, &info) != 0;
  CloseHandle(target);
  if (!known) return INVALID_FILE_ATTRIBUTES;
  return (info.dwFileAttributes & kKnownAttributes) | FILE_ATTRIBUTE_REPARSE_POINT;
}

bool IsNotFound(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// A path that names a drive's root or a share's ("\\?\C:\",
// "\\?\UNC\server\share\"): never removed.
bool IsVolumeRoot(const std::wstring& full) {
  std::wstring path = full;
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  if (path.size() == 6 && path[5] == L':') return true;
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    const size_t server = path.find(L'\\', 8);
    return server == std::wstring::npos || path.find(L'\\', server + 1) == std::wstring::npos;
  }
  return false;
}

bool RemoveHostTree(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return IsNotFound(GetLastError());
  if (attributes & FILE_ATTRIBUTE_READONLY)
    ::SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ::DeleteFileW(path.c_str()) != 0;
  // A link to a folder is removed itself; what it leads to is left alone.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") RemoveHostTree(path + L"\\" + name);
      } while (FindNextFileW(find, &found));
      FindClose(find);
    }
  }
  return ::RemoveDirectoryW(path.c_str()) != 0 || IsNotFound(GetLastError());
}

}  // namespace

// ---------------------------------------------------------------- files

uint32_t GetFileAttributes(std::string_view path) {
  const std::wstring wide = LongPath(path);
  if (wide.empty()) return kInvalidAttributes;
  const DWORD attributes = FollowedAttributes(wide, ::GetFileAttributesW(wide.c_str()));
  return attributes == INVALID_FILE_ATTRIBUTES ? kInvalidAttributes : uint32_t(attributes);
}

bool SetFileAttributes(std::string_view path, uint32_t attributes) {
  const std::wstring wide = LongPath(path);
  const DWORD now = wide.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(wide.c_str());
  if (now == INVALID_FILE_ATTRIBUTES) return false;
  // Only the read-only bit is taken, as on every host.
  const bool readOnly = attributes != kAttrNormal && (attributes & kAttrReadOnly);
  const DWORD wanted = readOnly ? now | FILE_ATTRIBUTE_READONLY : now & ~DWORD(FILE_ATTRIBUTE_READONLY);
  return wanted == now || ::SetFileAttributesW(wide.c_str(), wanted) != 0;
}

bool IsSpecialFile(std::string_view) { return false; }

bool FileExists(std::string_view path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool DirectoryExists(std::string_view path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool ListDirectory(std::string_view folder, std::vector<DirEntry>& entries, std::vector<ListOmission>* omissions) {
  entries.clear();
  std::wstring wide = LongPath(folder);
  if (wide.empty()) {
    if (omissions) omissions->push_back({std::string(), "not a valid path"});
    return false;
  }
  while (wide.size() > 7 && wide.back() == L'\\') wide.pop_back();
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileExW((wide + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // An empty folder still lists (with nothing in it).
    if (error == ERROR_FILE_NOT_FOUND && DirectoryExists(folder)) return true;
    if (omissions) omissions->push_back({std::string(), win32::ReasonText(error)});
    return false;
  }
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    DWORD attributes = found.dwFileAttributes;
    uint64_t size = uint64_t(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
    FILETIME written = found.ftLastWriteTime, created = found.ftCreationTime;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      const std::wstring full = wide + L"\\" + name;
      attributes = FollowedAttributes(full, attributes);
      if (attributes == INVALID_FILE_ATTRIBUTES) continue;  // dangling link
      WIN32_FILE_ATTRIBUTE_DATA target;
      if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
          GetFileAttributesExW(full.c_str(), GetFileExInfoStandard, &target)) {
        // The find data describe the link; its target's size and time count.
        HANDLE handle = CreateFileW(full.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        BY_HANDLE_FILE_INFORMATION info;
        if (handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info)) {
          size = uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
          written = info.ftLastWriteTime;
          created = info.ftCreationTime;
        }
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
      }
    } else if (attributes & FILE_ATTRIBUTE_DEVICE) {
      continue;
    } else {
      attributes &= kKnownAttributes;
    }
    DirEntry entry;
    entry.name = win32::Narrow(name);
    entry.attributes = attributes;
    entry.creationTime = win32::DayCountOfFileTime(created);
    entry.lastWriteTime = win32::DayCountOfFileTime(written);
    entry.size = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : size;
    entries.push_back(std::move(entry));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}

bool CreateDirectories(std::string_view path) {
  if (detail::InjectFault(kFaultMakeFolder)) return false;
  const std::wstring full = LongPath(path);
  if (full.empty()) return false;
  // Every folder from the first below the volume root, made when missing.
  size_t start = full.rfind(L"\\\\?\\UNC\\", 0) == 0 ? full.find(L'\\', full.find(L'\\', 8) + 1) : 6;
  if (start == std::wstring::npos) return false;
  for (size_t at = full.find(L'\\', start + 1);; at = full.find(L'\\', at + 1)) {
    const std::wstring prefix = at == std::wstring::npos ? full : full.substr(0, at);
    if (!prefix.empty() && prefix.back() != L'\\' && !::CreateDirectoryW(prefix.c_str(), nullptr)) {
      const DWORD a = ::GetFileAttributesW(prefix.c_str());
      if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
    }
    if (at == std::wstring::npos) return true;
  }
}

bool DeleteFile(std::string_view path) {
  const std::wstring wide = LongPath(path);
  // A read-only file refuses deletion (DeleteFileW refuses it too).
  return !wide.empty() && ::DeleteFileW(wide.c_str()) != 0;
}

bool CanReplaceFile(std::string_view path, bool readOnlyToo) {
  if (path.empty() || path.back() == '\\' || path.back() == '/') return false;
  const std::wstring wide = LongPath(path);
  if (wide.empty()) return false;
  const DWORD own = ::GetFileAttributesW(wide.c_str());
  if (own == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
  const DWORD attributes = FollowedAttributes(wide, own);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (!readOnlyToo && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  // The file must be open for a moment with delete access: what a
  // replacement needs, and what a file in use or protected refuses.
  HANDLE handle = CreateFileW(wide.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  // The folder must allow the change too: the replacement is written there
  // as a new file first.  One is made and discarded at once, which asks the
  // folder's own permissions (and a read-only volume) what a replacement
  // will meet.
  const std::string full = win32::FullPath(path);
  const size_t separator = full.find_last_of('\\');
  if (separator == std::string::npos) return false;
  const std::unique_ptr<Folder> folder = Folder::Open(full.substr(0, separator + 1));
  return folder && folder->CreatePending() != nullptr;
}

bool RemoveTree(std::string_view path) {
  std::wstring wide = LongPath(path);
  if (wide.empty() || IsVolumeRoot(wide)) return false;
  while (wide.back() == L'\\') wide.pop_back();
  if (::GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  return RemoveHostTree(wide);
}

// ---------------------------------------------------------------- File

File::~File() { Close(); }

std::unique_ptr<File> File::Open(std::string_view path, OpenMode mode) {
  if (detail::InjectFault(kFaultOpen)) return nullptr;
  const std::wstring wide = LongPath(path);
  if (wide.empty()) return nullptr;
  const DWORD access = mode == OpenMode::Read    ? GENERIC_READ
                       : mode == OpenMode::Write ? GENERIC_WRITE
                                                 : GENERIC_READ | GENERIC_WRITE;
  HANDLE handle = CreateFileW(wide.c_str(), access, FILE_SHARE_READ | (mode == OpenMode::Read ? FILE_SHARE_WRITE : 0),
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Only a file on a disk: never a device or a pipe that could block.
  if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return nullptr;
  }
  const int fd = win32::Descriptor(handle, _O_BINARY | (mode == OpenMode::Read ? _O_RDONLY : 0));
  if (fd < 0) return nullptr;
  return std::unique_ptr<File>(new File(fd));
}

std::unique_ptr<File> File::Create(std::string_view path) {
  if (detail::InjectFault(kFaultOpen)) return nullptr;
  const std::wstring wide = LongPath(path);
  if (wide.empty()) return nullptr;
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  const int fd = win32::Descriptor(handle, _O_BINARY);
  if (fd < 0) return nullptr;
  return std::unique_ptr<File>(new File(fd));
}

size_t File::Read(void* buffer, size_t count) {
  if (fd_ < 0 || detail::InjectFault(kFaultRead)) return 0;
  auto* p = static_cast<char*>(buffer);
  HANDLE handle = HandleOf(fd_);
  return detail::TransferInChunks(
      count,
      [&](size_t at, size_t n) {
        DWORD got = 0;
        return ReadFile(handle, p + at, DWORD(n), &got, nullptr) ? static_cast<long long>(got) : -1LL;
      },
      [] { return false; });
}

size_t File::Write(const void* buffer, size_t count) {
  if (fd_ < 0 || detail::InjectFault(kFaultWrite)) return 0;
  const auto* p = static_cast<const char*>(buffer);
  HANDLE handle = HandleOf(fd_);
  return detail::TransferInChunks(
      count,
      [&](size_t at, size_t n) {
        DWORD put = 0;
        return WriteFile(handle, p + at, DWORD(n), &put, nullptr) ? static_cast<long long>(put) : -1LL;
      },
      [] { return false; });
}

namespace {
int64_t SeekHandle(int fd, int64_t offset, DWORD method) {
  if (fd < 0 || detail::InjectFault(kFaultSeek)) return -1;
  LARGE_INTEGER distance, position;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(HandleOf(fd), distance, &position, method)) return -1;
  return position.QuadPart;
}
}  // namespace

int64_t File::Seek(int64_t offset) { return offset < 0 ? -1 : SeekHandle(fd_, offset, FILE_BEGIN); }
int64_t File::SeekEnd() { return SeekHandle(fd_, 0, FILE_END); }
int64_t File::Length32() {
  LARGE_INTEGER size;
  if (fd_ < 0 || !GetFileSizeEx(HandleOf(fd_), &size) || size.QuadPart > int64_t(0xFFFFFFFFu)) return -1;
  return int64_t(int32_t(uint32_t(size.QuadPart)));
}
// The system's own read-ahead serves the reads that follow; there is no
// call that starts reading a whole file without reading it.
void File::WillRead() {}

int64_t File::Position() { return SeekHandle(fd_, 0, FILE_CURRENT); }
bool File::Sync() { return fd_ >= 0 && FlushFileBuffers(HandleOf(fd_)) != 0; }
void File::Close() {
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
}

// ---------------------------------------------------------------- ReplacementFile

ReplacementFile::~ReplacementFile() = default;

std::unique_ptr<ReplacementFile> ReplacementFile::Create(std::string_view path) {
  if (path.empty() || path.back() == '\\' || path.back() == '/') return nullptr;
  const std::string full = win32::FullPath(path);
  const size_t slash = full.rfind('\\');
  if (full.empty() || slash == std::string::npos) return nullptr;
  std::unique_ptr<ReplacementFile> replacement(new ReplacementFile());
  replacement->folder_ = Folder::Open(full.substr(0, slash + 1));
  if (!replacement->folder_) return nullptr;
  replacement->folder_->RemoveStaleTemporaries();
  replacement->pending_ = replacement->folder_->CreatePending();
  if (!replacement->pending_) return nullptr;
  replacement->name_ = full.substr(slash + 1);
  return replacement;
}

bool ReplacementFile::SetPermissions(uint32_t mode) { return pending_ && pending_->SetPermissions(mode); }

bool ReplacementFile::Commit(bool replace) {
  if (!pending_) return false;
  // A file that replaces another reaches the device first.
  const bool replacing = folder_->Inspect(name_) != Folder::Entry::Missing;
  const bool placed = pending_->Commit(name_, replace, replacing);
  pending_.reset();
  return placed;
}

}  // namespace platform
