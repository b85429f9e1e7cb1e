// Files on the host, addressed by drive-form paths: attributes, listings,
// removal, the File class and replacing a file in one step (folders_posix.cpp
// holds the folders kept open while writing below them).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/posix/internal_posix.h"

namespace platform {

namespace {

// The last component of a host path (trailing '/' ignored).
std::string_view BaseName(std::string_view host) {
  while (host.size() > 1 && host.back() == '/') host.remove_suffix(1);
  const size_t slash = host.rfind('/');
  return slash == std::string_view::npos ? host : host.substr(slash + 1);
}

// Attribute word of a file or folder from its (followed) status; 0 when the
// item is neither a regular file nor a folder.
uint32_t AttributesOf(mode_t mode, bool isLink, std::string_view name) {
  uint32_t attributes;
  if (S_ISDIR(mode))
    attributes = kAttrDirectory;
  else if (S_ISREG(mode))
    attributes = kAttrArchive;
  else
    return 0;
  if ((mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  if (!name.empty() && name.front() == '.' && name != "." && name != "..") attributes |= kAttrHidden;
  if (isLink) attributes |= kAttrReparsePoint;
  return attributes;
}

// The reason a host call failed, in a few words for a message.
std::string ReasonText(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return "permission denied";
    case ENAMETOOLONG: return "path too long";
    case ENOENT: return "no longer there";
    case ELOOP: return "too many links";
    case EMFILE:
    case ENFILE: return "too many open files";
    case ENOMEM: return "not enough memory";
    case EIO: return "input/output error";
    default: break;
  }
  std::string text = strerror(error);
  if (!text.empty()) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// What a listing records of an entry.
struct EntryStatus {
  mode_t mode = 0;
  uint64_t size = 0;
  timespec lastWrite{}, creation{};  // creation: the birth time, else the last-write time
};

// The status of a name in a folder (follow: of a link's target); false with
// errno set when it cannot be taken.
bool StatusAt(int folderFd, const char* name, bool follow, EntryStatus& status) {
#ifdef STATX_BTIME
  struct statx stx;
  if (statx(folderFd, name, follow ? 0 : AT_SYMLINK_NOFOLLOW,
            STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &stx) == 0) {
    status.mode = stx.stx_mode;
    status.size = stx.stx_size;
    status.lastWrite = timespec{time_t(stx.stx_mtime.tv_sec), long(stx.stx_mtime.tv_nsec)};
    const struct statx_timestamp& born = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime : stx.stx_mtime;
    status.creation = timespec{time_t(born.tv_sec), long(born.tv_nsec)};
    return true;
  }
  if (errno != ENOSYS) return false;
#endif
  struct stat st;
  if (fstatat(folderFd, name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return false;
  status.mode = st.st_mode;
  status.size = uint64_t(st.st_size);
  status.lastWrite = st.st_mtim;
  status.creation = st.st_mtim;
  return true;
}

bool StatHost(const std::string& host, struct stat& st) { return !host.empty() && stat(host.c_str(), &st) == 0; }

// Opens a regular file without blocking on fifos or devices; length: its
// length at the open.
int OpenRegular(const std::string& host, int flags, int64_t& length) {
  if (host.empty()) return -1;
  const int fd = open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  length = int64_t(st.st_size);
  // The non-blocking flag only kept the open from waiting on a fifo or a
  // device; reads and writes of a regular file do not look at it, so it
  // stays (clearing it would cost two calls per file).
  return fd;
}

bool RemoveHostTree(const std::string& host) {
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlink(host.c_str()) == 0 || errno == ENOENT;
  // A folder without owner permissions cannot be listed or emptied.
  if ((st.st_mode & S_IRWXU) != S_IRWXU) chmod(host.c_str(), st.st_mode | S_IRWXU);
  if (DIR* dir = opendir(host.c_str())) {
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
      const std::string_view name(entry->d_name);
      if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(dir);
    for (const auto& name : names) RemoveHostTree(host + "/" + name);
  }
  return rmdir(host.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

uint32_t GetFileAttributes(std::string_view path) {
  const std::string host = detail::HostOf(path);
  struct stat linkStatus, target;
  if (host.empty() || lstat(host.c_str(), &linkStatus) != 0) return kInvalidAttributes;
  const bool isLink = S_ISLNK(linkStatus.st_mode);
  if (isLink) {
    if (stat(host.c_str(), &target) != 0) return kInvalidAttributes;  // dangling
  } else {
    target = linkStatus;
  }
  const uint32_t attributes = AttributesOf(target.st_mode, isLink, BaseName(host));
  return attributes == 0 ? kInvalidAttributes : attributes;
}

bool SetFileAttributes(std::string_view path, uint32_t attributes) {
  const std::string host = detail::HostOf(path);
  struct stat st;
  if (!StatHost(host, st)) return false;
  mode_t mode = st.st_mode & 07777;
  if (attributes != kAttrNormal && (attributes & kAttrReadOnly))
    mode &= ~mode_t(S_IWUSR);
  else
    mode |= S_IWUSR;
  return chmod(host.c_str(), mode) == 0;
}

bool FileExists(std::string_view path) {
  struct stat st;
  return StatHost(detail::HostOf(path), st) && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
  struct stat st;
  return StatHost(detail::HostOf(path), st) && S_ISDIR(st.st_mode);
}

bool IsSpecialFile(std::string_view path) {
  struct stat st;
  return StatHost(detail::HostOf(path), st) && !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
}

bool ListDirectory(std::string_view folder, std::vector<DirEntry>& entries, std::vector<ListOmission>* omissions) {
  entries.clear();
  const std::string host = detail::HostOf(folder);
  if (host.empty()) {
    if (omissions) omissions->push_back({std::string(), "no drive maps it"});
    return false;
  }
  DIR* dir = opendir(host.c_str());
  if (dir == nullptr) {
    if (omissions) omissions->push_back({std::string(), ReasonText(errno)});
    return false;
  }
  const int dirFd = dirfd(dir);
  while (true) {
    errno = 0;
    const dirent* item = readdir(dir);
    if (item == nullptr) {
      // The rest of the folder could not be read.
      if (errno != 0 && omissions) omissions->push_back({std::string(), ReasonText(errno)});
      break;
    }
    const std::string_view name(item->d_name);
    if (name == "." || name == "..") continue;
    // One status call per entry gives everything the archive records: the
    // kind, the permissions, the length and both times.
    EntryStatus linkStatus, target;
    if (!StatusAt(dirFd, item->d_name, false, linkStatus)) {
      // Gone since it was listed, or not to be examined.
      if (errno != ENOENT && omissions) omissions->push_back({std::string(name), ReasonText(errno)});
      continue;
    }
    const bool isLink = S_ISLNK(linkStatus.mode);
    if (isLink) {
      if (!StatusAt(dirFd, item->d_name, true, target)) continue;  // dangling link
    } else {
      target = linkStatus;
    }
    const uint32_t attributes = AttributesOf(target.mode, isLink, name);
    if (attributes == 0) continue;  // fifo, socket or device
    DirEntry entry;
    entry.name = std::string(name);
    entry.attributes = attributes;
    entry.lastWriteTime = detail::ToDayCount(target.lastWrite);
    entry.creationTime = detail::ToDayCount(target.creation);
    entry.size = S_ISREG(target.mode) ? target.size : 0;
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}

bool HostCanHoldName(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool DeleteFile(std::string_view path) {
  const std::string host = detail::HostOf(path);
  struct stat st;
  if (!StatHost(host, st) || !S_ISREG(st.st_mode)) return false;
  // A read-only file refuses deletion, as on the host the design targets.
  if ((st.st_mode & S_IWUSR) == 0) return false;
  return unlink(host.c_str()) == 0;
}

bool CanReplaceFile(std::string_view path, bool readOnlyToo) {
  const std::string host = detail::HostOf(path);
  if (host.empty() || host.back() == '/') return false;
  struct stat entry, target;
  if (lstat(host.c_str(), &entry) != 0) return errno == ENOENT;
  if (!StatHost(host, target) || !S_ISREG(target.st_mode) || (!readOnlyToo && (target.st_mode & S_IWUSR) == 0))
    return false;
  const size_t slash = host.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
  struct stat folderStatus;
  if (access(folder.c_str(), W_OK | X_OK) != 0 || stat(folder.c_str(), &folderStatus) != 0) return false;
  // In a sticky folder (such as /tmp) only the owner of an entry or of the
  // folder may replace it.
  const uid_t user = geteuid();
  return !(folderStatus.st_mode & S_ISVTX) || user == 0 || entry.st_uid == user || folderStatus.st_uid == user;
}

bool CreateDirectories(std::string_view path) {
  if (detail::InjectFault(kFaultMakeFolder)) return false;
  std::string host = detail::HostOf(path);
  if (host.empty()) return false;
  for (size_t pos = 1; pos <= host.size(); ++pos) {
    if (pos < host.size() && host[pos] != '/') continue;
    const std::string prefix = host.substr(0, pos);
    struct stat st;
    if (stat(prefix.c_str(), &st) == 0) continue;
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace detail {

bool IsRootOrDotElement(std::string_view host) {
  std::vector<std::string_view> elements;
  std::string_view last;
  for (size_t pos = 0; pos <= host.size();) {
    size_t end = host.find('/', pos);
    if (end == std::string_view::npos) end = host.size();
    const std::string_view element = host.substr(pos, end - pos);
    pos = end + 1;
    if (element.empty()) continue;
    last = element;
    if (element == ".") continue;
    if (element == "..") {
      if (!elements.empty()) elements.pop_back();
      continue;
    }
    elements.push_back(element);
  }
  return elements.empty() || last == "." || last == "..";
}

}  // namespace detail

bool RemoveTree(std::string_view path) {
  std::string host = detail::HostOf(path);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  if (host.empty() || host == "/") return false;
  if (host.front() == '/' && detail::IsRootOrDotElement(host)) return false;
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return false;
  return RemoveHostTree(host);
}

// ---------------------------------------------------------------- File

File::~File() { Close(); }

std::unique_ptr<File> File::Open(std::string_view path, OpenMode mode) {
  if (detail::InjectFault(kFaultOpen)) return nullptr;
  const int flags = mode == OpenMode::Read ? O_RDONLY : mode == OpenMode::Write ? O_WRONLY : O_RDWR;
  int64_t length = -1;
  const int fd = OpenRegular(detail::HostOf(path), flags, length);
  if (fd < 0) return nullptr;
  // Only a file opened for reading keeps the length it had then: this
  // program's writes would change it.
  return std::unique_ptr<File>(new File(fd, mode == OpenMode::Read ? length : -1));
}

std::unique_ptr<File> File::Create(std::string_view path) {
  if (detail::InjectFault(kFaultOpen)) return nullptr;
  const std::string host = detail::HostOf(path);
  if (host.empty()) return nullptr;
  struct stat st;
  if (stat(host.c_str(), &st) == 0) {
    // Only a writable regular file may be replaced (root could write to a
    // read-only one; the design's host refuses).
    if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return nullptr;
  }
  const int fd = open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return nullptr;
  return std::unique_ptr<File>(new File(fd));
}

size_t File::Read(void* buffer, size_t count) {
  if (fd_ < 0 || detail::InjectFault(kFaultRead)) return 0;
  auto* p = static_cast<char*>(buffer);
  return detail::TransferInChunks(
      count, [&](size_t at, size_t n) { return static_cast<long long>(::read(fd_, p + at, n)); },
      [] { return errno == EINTR; });
}

size_t File::Write(const void* buffer, size_t count) {
  if (fd_ < 0 || detail::InjectFault(kFaultWrite)) return 0;
  const auto* p = static_cast<const char*>(buffer);
  return detail::TransferInChunks(
      count, [&](size_t at, size_t n) { return static_cast<long long>(::write(fd_, p + at, n)); },
      [] { return errno == EINTR; });
}

int64_t File::Seek(int64_t offset) {
  if (fd_ < 0 || offset < 0 || detail::InjectFault(kFaultSeek)) return -1;
  const off_t result = lseek(fd_, off_t(offset), SEEK_SET);
  return result < 0 ? -1 : int64_t(result);
}

int64_t File::SeekEnd() {
  if (fd_ < 0 || detail::InjectFault(kFaultSeek)) return -1;
  const off_t result = lseek(fd_, 0, SEEK_END);
  return result < 0 ? -1 : int64_t(result);
}

int64_t File::Length32() {
  if (fd_ < 0 || detail::InjectFault(kFaultSeek)) return -1;
  int64_t length = openedLength_;
  if (length < 0) {
    struct stat st;
    if (fstat(fd_, &st) != 0) return -1;
    length = int64_t(st.st_size);
  }
  if (length < 0 || length > int64_t(0xFFFFFFFFu)) return -1;
  return int64_t(int32_t(uint32_t(length)));
}

void File::WillRead() {
  if (fd_ >= 0) posix_fadvise(fd_, 0, 0, POSIX_FADV_WILLNEED);
}

int64_t File::Position() {
  if (fd_ < 0 || detail::InjectFault(kFaultSeek)) return -1;
  const off_t result = lseek(fd_, 0, SEEK_CUR);
  return result < 0 ? -1 : int64_t(result);
}

bool File::Sync() { return fd_ >= 0 && fsync(fd_) == 0; }

void File::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

// ---------------------------------------------------------------- ReplacementFile

ReplacementFile::~ReplacementFile() = default;

std::unique_ptr<ReplacementFile> ReplacementFile::Create(std::string_view path) {
  const std::string host = detail::HostOf(path);
  // A path that names a folder (a trailing separator) is no file's name.
  if (host.empty() || host.back() == '/') return nullptr;
  const size_t slash = host.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
  const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::unique_ptr<ReplacementFile> replacement(new ReplacementFile());
  replacement->folder_.reset(new Folder(fd));
  replacement->folder_->RemoveStaleTemporaries();
  replacement->pending_ = replacement->folder_->CreatePending();
  if (!replacement->pending_) return nullptr;
  replacement->name_ = host.substr(slash == std::string::npos ? 0 : slash + 1);
  return replacement;
}

bool ReplacementFile::SetPermissions(uint32_t mode) { return pending_ && pending_->SetPermissions(mode); }

bool ReplacementFile::Commit(bool replace) {
  if (!pending_) return false;
  struct stat st;
  const bool replacing = fstatat(folder_->fd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  const bool placed = pending_->Commit(name_, replace, replacing);
  pending_.reset();
  return placed;
}

}  // namespace platform
