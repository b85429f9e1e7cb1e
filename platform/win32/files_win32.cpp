// The host services of the self-extractor stubs on Windows: the part of the
// platform layer the archive reader and its helpers call, on the Win32 API.
// Paths come in drive form, which is the native form here; they are made
// absolute and given the "\\?\" prefix, so that long paths work and names
// such as "CON" or "a." are taken as plain file names, never as devices.
//
// Folders are kept open while something is written below them, without
// delete sharing, so that no folder on the way can be renamed or replaced
// by a junction meanwhile; a name inside a folder is looked at without
// following a reparse point, and a folder opened by name is checked to be
// a real folder.  Files are accessed through C runtime descriptors over
// their handles, which is what the portable File and Folder classes keep.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <io.h>
#include <fcntl.h>
#include <shellapi.h>
// The platform layer has functions of these names.
#undef DeleteFile
#undef GetFileAttributes
#undef SetFileAttributes

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/host_win32.h"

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

std::string OwnExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) {
      buffer.resize(length);
      return Narrow(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<std::string> CommandLineArguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!list) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Narrow(list[i]));
  LocalFree(list);
  return arguments;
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

}  // namespace win32

using win32::LongPath;

namespace {

// A descriptor over a handle; the descriptor owns the handle from here on.
int Descriptor(HANDLE handle, int flags) {
  if (handle == INVALID_HANDLE_VALUE) return -1;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (fd < 0) CloseHandle(handle);
  return fd;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The full "\\?\" path of an open handle.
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

// One element of a path as this host can hold it: not empty, not "." or
// "..", no separator, stream or wildcard character, no control character,
// no trailing dot or space (the shell could not open such a name), and not
// a device name ("CON", "nul.txt", "COM1", ...).  Names inside a folder
// that fail this are never created or opened.
bool IsWindowsElement(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ') return false;
  for (const unsigned char c : name)
    if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c)) return false;
  std::string stem(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = char(std::toupper(static_cast<unsigned char>(c)));
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* device : kDevices)
    if (stem == device) return false;
  if (stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) && stem[3] >= '0' && stem[3] <= '9')
    return false;
  return true;
}

std::wstring Inside(int folderFd, std::string_view name) {
  if (!IsWindowsElement(name)) return std::wstring();
  std::wstring path = PathOfHandle(HandleOf(folderFd));
  if (path.empty()) return path;
  if (path.back() != L'\\') path += L'\\';
  return path + win32::Wide(name);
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

DWORD Attributes(std::string_view path) {
  const std::wstring wide = LongPath(path);
  return wide.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(wide.c_str());
}

}  // namespace

// ---------------------------------------------------------------- files

bool FileExists(std::string_view path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(std::string_view path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateDirectories(std::string_view path) {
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
  return !wide.empty() && ::DeleteFileW(wide.c_str()) != 0;
}

// No recycle bin is involved in extraction; nothing is removed here.
bool MoveToTrash(std::string_view) { return false; }

bool IsSpecialFile(std::string_view) { return false; }

// Drive form is this host's own form.
std::string DisplayPath(std::string_view drivePath) { return std::string(drivePath); }

File::~File() { Close(); }

std::unique_ptr<File> File::Open(std::string_view path, OpenMode mode) {
  const std::wstring wide = LongPath(path);
  if (wide.empty()) return nullptr;
  const DWORD access = mode == OpenMode::Read    ? GENERIC_READ
                       : mode == OpenMode::Write ? GENERIC_WRITE
                                                 : GENERIC_READ | GENERIC_WRITE;
  HANDLE handle = CreateFileW(wide.c_str(), access, FILE_SHARE_READ | (mode == OpenMode::Read ? FILE_SHARE_WRITE : 0),
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const int fd = Descriptor(handle, _O_BINARY | (mode == OpenMode::Read ? _O_RDONLY : 0));
  if (fd < 0) return nullptr;
  return std::unique_ptr<File>(new File(fd));
}

std::unique_ptr<File> File::Create(std::string_view path) {
  const std::wstring wide = LongPath(path);
  if (wide.empty()) return nullptr;
  HANDLE handle =
      CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const int fd = Descriptor(handle, _O_BINARY);
  if (fd < 0) return nullptr;
  return std::unique_ptr<File>(new File(fd));
}

size_t File::Read(void* buffer, size_t count) {
  size_t done = 0;
  while (fd_ >= 0 && done < count) {
    const DWORD chunk = DWORD(std::min<size_t>(count - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(HandleOf(fd_), static_cast<char*>(buffer) + done, chunk, &got, nullptr) || got == 0) break;
    done += got;
  }
  return done;
}

size_t File::Write(const void* buffer, size_t count) {
  size_t done = 0;
  while (fd_ >= 0 && done < count) {
    const DWORD chunk = DWORD(std::min<size_t>(count - done, 1u << 30));
    DWORD put = 0;
    if (!WriteFile(HandleOf(fd_), static_cast<const char*>(buffer) + done, chunk, &put, nullptr) || put == 0) break;
    done += put;
  }
  return done;
}

namespace {
int64_t SeekHandle(int fd, int64_t offset, DWORD method) {
  if (fd < 0) return -1;
  LARGE_INTEGER distance, position;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(HandleOf(fd), distance, &position, method)) return -1;
  return position.QuadPart;
}
}  // namespace

int64_t File::Seek(int64_t offset) { return offset < 0 ? -1 : SeekHandle(fd_, offset, FILE_BEGIN); }
int64_t File::SeekEnd() { return SeekHandle(fd_, 0, FILE_END); }
int64_t File::SeekEnd32() {
  const int64_t length = SeekEnd();
  if (length < 0 || length > int64_t(0xFFFFFFFFu)) return -1;
  // The position as a signed 32-bit number: 2 GiB and more come back negative.
  return int64_t(int32_t(uint32_t(length)));
}
int64_t File::Length32() {
  LARGE_INTEGER size;
  if (fd_ < 0 || !GetFileSizeEx(HandleOf(fd_), &size) || size.QuadPart > int64_t(0xFFFFFFFFu)) return -1;
  return int64_t(int32_t(uint32_t(size.QuadPart)));
}
int64_t File::Position() { return SeekHandle(fd_, 0, FILE_CURRENT); }
bool File::Sync() { return fd_ >= 0 && FlushFileBuffers(HandleOf(fd_)) != 0; }
void File::Close() {
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
}

// ---------------------------------------------------------------- folders

Folder::~Folder() {
  if (fd_ >= 0) _close(fd_);
}

std::unique_ptr<Folder> Folder::Open(std::string_view path) {
  const std::wstring wide = LongPath(path);
  if (wide.empty()) return nullptr;
  HANDLE handle = OpenFolderHandle(wide, true);
  if (handle != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      CloseHandle(handle);
      return nullptr;
    }
  }
  const int fd = Descriptor(handle, _O_RDONLY);
  if (fd < 0) return nullptr;
  return std::unique_ptr<Folder>(new Folder(fd));
}

Folder::Entry Folder::Inspect(std::string_view name) const {
  const std::wstring path = Inside(fd_, name);
  if (path.empty()) return Entry::Other;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Entry::Missing : Entry::Other;
  }
  const DWORD a = data.dwFileAttributes;
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) {
    HANDLE handle =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Entry::Other;
    const bool redirects = RedirectsName(handle, a);
    CloseHandle(handle);
    if (redirects) return Entry::Link;
  }
  if (a & FILE_ATTRIBUTE_DIRECTORY) return Entry::Folder;
  if (a & FILE_ATTRIBUTE_DEVICE) return Entry::Other;
  return (a & FILE_ATTRIBUTE_READONLY) ? Entry::ReadOnlyFile : Entry::File;
}

std::unique_ptr<Folder> Folder::OpenChild(std::string_view name) const {
  const std::wstring path = Inside(fd_, name);
  if (path.empty()) return nullptr;
  HANDLE handle = OpenFolderHandle(path, false);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  if (!IsRealFolder(handle)) {
    CloseHandle(handle);
    return nullptr;
  }
  const int fd = Descriptor(handle, _O_RDONLY);
  if (fd < 0) return nullptr;
  return std::unique_ptr<Folder>(new Folder(fd));
}

// The stubs always extract below a destination folder: a reparse point on
// the way is never followed.
std::unique_ptr<Folder> Folder::OpenTrustedLink(std::string_view) const { return nullptr; }

bool Folder::MakeChild(std::string_view name) const {
  const std::wstring path = Inside(fd_, name);
  return !path.empty() && ::CreateDirectoryW(path.c_str(), nullptr) != 0;
}

namespace {

constexpr wchar_t kTemporaryPattern[] = L".~zrbx-????????????????.tmp";
// A temporary file unchanged for this long, and held by no process, was left
// by a writer that was killed (in 100-nanosecond units).
constexpr uint64_t kStaleAfter = 5ull * 60 * 10000000;

uint64_t FileTimeValue(const FILETIME& time) { return uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime; }

}  // namespace

// Windows has no unnamed files: the pending file has a hidden temporary
// name, which a later run removes if its writer was killed.
std::unique_ptr<PendingFile> Folder::CreatePending() const {
  static std::atomic<uint32_t> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char text[48];
    std::snprintf(text, sizeof text, ".~zrbx-%08lx%04x%04x.tmp", static_cast<unsigned long>(GetTickCount()),
                  static_cast<unsigned>(GetCurrentProcessId() & 0xFFFF), static_cast<unsigned>(counter++ & 0xFFFF));
    const std::wstring path = Inside(fd_, text);
    if (path.empty()) return nullptr;
    // Delete sharing: a failed pending file is removed before it is closed;
    // the removal then takes effect at the close.  No other sharing: a
    // later run sees that its writer still holds it.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) {
      FILE_DISPOSITION_INFO remove{TRUE};
      SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove);
      CloseHandle(handle);
      return nullptr;
    }
    std::unique_ptr<PendingFile> pending(new PendingFile());
    pending->folder_ = fd_;
    pending->file_.reset(new File(fd));
    pending->temporary_ = text;
    return pending;
  }
  return nullptr;
}

size_t Folder::RemoveStaleTemporaries() const {
  const std::wstring pattern = Inside(fd_, "x");
  if (pattern.empty()) return 0;
  const std::wstring folder = pattern.substr(0, pattern.size() - 1);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + kTemporaryPattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FILETIME nowTime;
  GetSystemTimeAsFileTime(&nowTime);
  const uint64_t now = FileTimeValue(nowTime);
  size_t removed = 0;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    if (now - FileTimeValue(found.ftLastWriteTime) < kStaleAfter) continue;
    // Opened without sharing: this fails while any process holds the file.
    const std::wstring path = folder + found.cFileName;
    HANDLE handle = CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) continue;
    FILE_DISPOSITION_INFO remove{TRUE};
    if (SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove)) ++removed;
    CloseHandle(handle);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return removed;
}

PendingFile::~PendingFile() {
  if (!temporary_.empty()) {
    const std::wstring path = Inside(folder_, temporary_);
    if (!path.empty()) ::DeleteFileW(path.c_str());
  }
  if (file_) file_->Close();
}

bool PendingFile::SetPermissions(uint32_t) { return true; }

bool PendingFile::Commit(std::string_view name, bool replace, bool sync) {
  if (!file_) return false;
  const bool synced = !sync || file_->Sync();
  file_->Close();
  file_.reset();
  const std::wstring source = Inside(folder_, temporary_), target = Inside(folder_, name);
  if (!synced || source.empty() || target.empty() ||
      !MoveFileExW(source.c_str(), target.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0))
    return false;
  temporary_.clear();
  return true;
}

// ---------------------------------------------------------------- process

std::string ProgramFolder() {
  const std::string own = win32::OwnExecutablePath();
  const size_t slash = own.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : own.substr(0, slash + 1);
}

std::optional<std::string> EnvironmentValue(std::string_view name) {
  const std::wstring wide = win32::Wide(name);
  const DWORD needed = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide.c_str(), value.data(), needed);
  value.resize(length);
  return win32::Narrow(value);
}

// The process heap gives large blocks back by itself.
void ReturnLargeBuffersToSystem() {}

bool StartProgram(std::string_view path, std::string_view parameters) {
  const std::wstring file = win32::Wide(win32::FullPath(path));
  const std::wstring arguments = win32::Wide(parameters);
  std::wstring folder = file.substr(0, file.find_last_of(L'\\') == std::wstring::npos ? 0 : file.find_last_of(L'\\'));
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.lpParameters = arguments.empty() ? nullptr : arguments.c_str();
  info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) != 0;
}

void WriteStandardOutput(std::string_view text) { win32::WriteOutput(text); }

}  // namespace platform
