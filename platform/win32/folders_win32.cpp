// Folders on Windows, for writing below a destination without following
// links: a folder is kept open while something is written below it,
// without delete sharing, so that no folder on the way can be renamed or
// replaced by a junction meanwhile; a name inside a folder is looked at
// without following a reparse point, and a folder opened by name is checked
// to be a real folder.
#include <fcntl.h>
#include <io.h>

#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/win32/internal_win32.h"
// After <windows.h>, which it needs.
#include <aclapi.h>

namespace platform {

using namespace win32;

namespace {

// The extended path each open folder was opened by.  Names inside a folder
// are reached through the path of its handle; where the system cannot tell
// that path (wine answers only for paths of up to 260 characters), the path
// the folder was opened by serves: while a folder is open, neither it nor
// a folder above it can be renamed or moved.
std::mutex openedPathsMutex;
std::unordered_map<int, std::wstring>& OpenedPaths() {
  static std::unordered_map<int, std::wstring> paths;
  return paths;
}

std::unique_ptr<Folder> Remembered(std::unique_ptr<Folder> folder, int fd, std::wstring path) {
  std::lock_guard lock(openedPathsMutex);
  OpenedPaths()[fd] = std::move(path);
  return folder;
}

std::wstring FolderPath(int folderFd) {
  std::wstring path = PathOfHandle(HandleOf(folderFd));
  if (!path.empty()) return path;
  std::lock_guard lock(openedPathsMutex);
  const auto found = OpenedPaths().find(folderFd);
  return found == OpenedPaths().end() ? std::wstring() : found->second;
}

std::wstring Inside(int folderFd, std::string_view name) {
  if (!IsWindowsElement(name)) return std::wstring();
  std::wstring path = FolderPath(folderFd);
  if (path.empty()) return path;
  if (path.back() != L'\\') path += L'\\';
  return path + win32::Wide(name);
}

// Whether the object's owner is the administrators' group, the system or
// the user running this program: a link anyone else made is never followed.
bool OwnedByAdministratorOrUser(HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS)
    return false;
  bool trusted = owner != nullptr &&
                 (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid));
  if (!trusted && owner != nullptr) {
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
      alignas(TOKEN_USER) unsigned char buffer[256];
      DWORD length = 0;
      if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length))
        trusted = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) != 0;
      CloseHandle(token);
    }
  }
  LocalFree(descriptor);
  return trusted;
}

}  // namespace

Folder::~Folder() {
  if (fd_ < 0) return;
  {
    std::lock_guard lock(openedPathsMutex);
    OpenedPaths().erase(fd_);
  }
  _close(fd_);
}

std::unique_ptr<Folder> Folder::Open(std::string_view path) {
  if (detail::InjectFault(kFaultOpen)) return nullptr;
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
  return Remembered(std::unique_ptr<Folder>(new Folder(fd)), fd, wide);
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
  if (detail::InjectFault(kFaultOpen)) return nullptr;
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
  return Remembered(std::unique_ptr<Folder>(new Folder(fd)), fd, path);
}

std::unique_ptr<Folder> Folder::OpenTrustedLink(std::string_view name) const {
  if (detail::InjectFault(kFaultOpen)) return nullptr;
  const std::wstring path = Inside(fd_, name);
  if (path.empty()) return nullptr;
  HANDLE link = OpenFolderHandle(path, false);
  if (link == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info;
  const bool isLink = GetFileInformationByHandle(link, &info) && RedirectsName(link, info.dwFileAttributes);
  const bool trusted = isLink && OwnedByAdministratorOrUser(link);
  CloseHandle(link);
  if (!trusted) return nullptr;
  HANDLE target = OpenFolderHandle(path, true);
  if (target == INVALID_HANDLE_VALUE) return nullptr;
  if (!GetFileInformationByHandle(target, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(target);
    return nullptr;
  }
  const int fd = Descriptor(target, _O_RDONLY);
  if (fd < 0) return nullptr;
  return Remembered(std::unique_ptr<Folder>(new Folder(fd)), fd, path);
}

bool Folder::MakeChild(std::string_view name) const {
  if (detail::InjectFault(kFaultMakeFolder)) return false;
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

// Windows has no unnamed files: a pending file has a hidden temporary name,
// which a later run removes if its writer was killed.
std::unique_ptr<PendingFile> Folder::CreatePending() const {
  if (detail::InjectFault(kFaultOpen)) return nullptr;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string text = NextTemporaryName();
    const std::wstring path = Inside(fd_, text);
    if (path.empty()) return nullptr;
    // Delete sharing: a failed pending file is removed before it is closed;
    // the removal then takes effect at the close.  No other sharing: a later
    // run sees that its writer still holds it.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  std::wstring folder = FolderPath(fd_);
  if (folder.empty()) return 0;
  if (folder.back() != L'\\') folder += L'\\';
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
    HANDLE handle = CreateFileW(path.c_str(), DELETE | FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) continue;
    FILE_BASIC_INFO normal{};
    normal.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(handle, FileBasicInfo, &normal, sizeof normal);
    FILE_DISPOSITION_INFO remove{TRUE};
    if (SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove)) ++removed;
    CloseHandle(handle);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return removed;
}

// ---------------------------------------------------------------- PendingFile

PendingFile::~PendingFile() {
  if (file_ && !temporary_.empty()) {
    // Removed while still open (delete sharing): gone at the close.
    FILE_DISPOSITION_INFO remove{TRUE};
    SetFileInformationByHandle(HandleOf(file_->fd_), FileDispositionInfo, &remove, sizeof remove);
  }
  if (file_) file_->Close();
  if (!file_ && !temporary_.empty()) {
    const std::wstring path = Inside(folder_, temporary_);
    if (!path.empty()) {
      // A read-only new file (its permissions) must lose the bit to go.
      ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      ::DeleteFileW(path.c_str());
    }
  }
}

// The owner's write bit is the read-only attribute here; the other bits
// have no counterpart.
bool PendingFile::SetPermissions(uint32_t mode) {
  if (!file_ || (mode & 0200) != 0) return bool(file_);
  FILE_BASIC_INFO info{};
  HANDLE handle = HandleOf(file_->fd_);
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info)) return false;
  info.FileAttributes |= FILE_ATTRIBUTE_READONLY;
  return SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info) != 0;
}

bool PendingFile::Commit(std::string_view name, bool replace, bool sync) {
  if (!file_) return false;
  const bool synced = !sync || file_->Sync();
  file_->Close();
  file_.reset();
  const std::wstring source = Inside(folder_, temporary_), target = Inside(folder_, name);
  if (!synced || source.empty() || target.empty() || detail::InjectFault(kFaultRename) ||
      !MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0)))
    return false;
  temporary_.clear();
  return true;
}

}  // namespace platform
