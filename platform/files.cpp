// Files and folders on the host, addressed by drive-form paths.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <vector>

#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {

namespace {

// The last component of a host path (trailing '/' ignored).
std::string_view BaseName(std::string_view host) {
  while (host.size() > 1 && host.back() == '/') host.remove_suffix(1);
  // Trailing slashes are dropped while keeping a lone "/", then the part after the last slash is
  // taken: "a/b/" gives "b", and "/" gives "/".
  const size_t slash = host.rfind('/');
  return slash == std::string_view::npos ? host : host.substr(slash + 1);
}

// Attribute word of a file or folder from its (followed) status; 0 when the
// item is neither a regular file nor a folder.
uint32_t AttributesOf(const struct stat& target, bool isLink, std::string_view name) {
  // A folder gets kAttrDirectory and a regular file gets kAttrArchive; the flags below are added
  // to either.
  uint32_t attributes;
  if (S_ISDIR(target.st_mode))
    attributes = kAttrDirectory;
  else if (S_ISREG(target.st_mode))
    attributes = kAttrArchive;
  else
    return 0;
  // An item counts as read-only when the owner write bit is clear.
  if ((target.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  // A name beginning with a dot counts as hidden, but "." and ".." do not.
  if (!name.empty() && name.front() == '.' && name != "." && name != "..") attributes |= kAttrHidden;
  // A symbolic link is marked as a reparse point, while the other bits describe its target.
  if (isLink) attributes |= kAttrReparsePoint;
  return attributes;
}

// An empty host path counts as not found.
bool StatHost(const std::string& host, struct stat& st) { return !host.empty() && stat(host.c_str(), &st) == 0; }

// Opens a regular file without blocking on fifos or devices.
int OpenRegular(const std::string& host, int flags) {
  if (host.empty()) return -1;
  // O_NONBLOCK keeps open from waiting on a fifo that has no writer, and O_NOCTTY keeps a terminal
  // from becoming the controlling terminal.
  const int fd = open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st;
  // Anything but a regular file is closed and refused with errno set to EACCES.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  const int status = fcntl(fd, F_GETFL);
  // Blocking mode is restored, so later reads and writes wait as usual.
  if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

bool RemoveHostTree(const std::string& host) {
  struct stat st;
  // An entry that is already missing counts as removed.
  if (lstat(host.c_str(), &st) != 0) return errno == ENOENT;
  // Because lstat does not follow links, a link to a folder is unlinked itself and its target is
  // left alone.
  if (!S_ISDIR(st.st_mode)) return unlink(host.c_str()) == 0 || errno == ENOENT;
  // A folder without owner permissions cannot be listed or emptied.
  if ((st.st_mode & S_IRWXU) != S_IRWXU) chmod(host.c_str(), st.st_mode | S_IRWXU);
  if (DIR* dir = opendir(host.c_str())) {
    // Names are gathered and the listing is closed before any child is removed, so the removals do
    // not disturb the readdir stream.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
      const std::string_view name(entry->d_name);
      if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(dir);
    // The children's results are not checked here; rmdir below fails if anything is left in the
    // folder.
    for (const auto& name : names) RemoveHostTree(host + "/" + name);
  }
  // Success means the folder is gone, including when it was already missing.
  return rmdir(host.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

uint32_t GetFileAttributes(std::string_view path) {
  const std::string host = detail::HostOf(path);
  struct stat linkStatus, target;
  // lstat comes first, to learn whether the path itself is a link.
  if (host.empty() || lstat(host.c_str(), &linkStatus) != 0) return kInvalidAttributes;
  const bool isLink = S_ISLNK(linkStatus.st_mode);
  if (isLink) {
    if (stat(host.c_str(), &target) != 0) return kInvalidAttributes;  // dangling
  } else {
    target = linkStatus;
  }
  const uint32_t attributes = AttributesOf(target, isLink, BaseName(host));
  // Fifos, sockets and devices are reported as kInvalidAttributes, the same as a missing path.
  return attributes == 0 ? kInvalidAttributes : attributes;
}

bool SetFileAttributes(std::string_view path, uint32_t attributes) {
  const std::string host = detail::HostOf(path);
  struct stat st;
  if (!StatHost(host, st)) return false;
  // The other permission bits, setuid, setgid and sticky included, are kept; only the owner write
  // bit changes.
  mode_t mode = st.st_mode & 07777;
  // Only the read-only bit is used: kAttrNormal, or any word without kAttrReadOnly, makes the item
  // writable by its owner, and every other bit is ignored.
  if (attributes != kAttrNormal && (attributes & kAttrReadOnly))
    mode &= ~mode_t(S_IWUSR);
  else
    mode |= S_IWUSR;
  return chmod(host.c_str(), mode) == 0;
}

bool FileExists(std::string_view path) {
  struct stat st;
  // stat follows links, so a link to a regular file counts as a file.
  return StatHost(detail::HostOf(path), st) && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
  struct stat st;
  return StatHost(detail::HostOf(path), st) && S_ISDIR(st.st_mode);
}

// The entries are cleared first, so they are left empty when the folder cannot be opened.
bool ListDirectory(std::string_view folder, std::vector<DirEntry>& entries) {
  entries.clear();
  const std::string host = detail::HostOf(folder);
  if (host.empty()) return false;
  DIR* dir = opendir(host.c_str());
  if (dir == nullptr) return false;
  const int dirFd = dirfd(dir);
  while (const dirent* item = readdir(dir)) {
    const std::string_view name(item->d_name);
    if (name == "." || name == "..") continue;
    struct stat linkStatus, target;
    // An entry that vanishes between readdir and fstatat is skipped.
    if (fstatat(dirFd, item->d_name, &linkStatus, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const bool isLink = S_ISLNK(linkStatus.st_mode);
    if (isLink) {
      if (fstatat(dirFd, item->d_name, &target, 0) != 0) continue;  // dangling link
    } else {
      target = linkStatus;
    }
    const uint32_t attributes = AttributesOf(target, isLink, name);
    if (attributes == 0) continue;  // fifo, socket or device
    DirEntry entry;
    entry.name = std::string(name);
    entry.attributes = attributes;
    // The modification time is converted to a day count by ToDayCount.
    entry.lastWriteTime = detail::ToDayCount(target.st_mtim);
    // A folder is reported with size 0.
    entry.size = S_ISREG(target.st_mode) ? uint64_t(target.st_size) : 0;
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  // Sorting by byte-wise name makes the order independent of readdir; uppercase names come before
  // lowercase ones.
  std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}

bool DeleteFile(std::string_view path) {
  const std::string host = detail::HostOf(path);
  struct stat st;
  // StatHost follows links, so a link to a regular file passes, and unlink then removes the link
  // itself, not its target.
  if (!StatHost(host, st) || !S_ISREG(st.st_mode)) return false;
  // A read-only file refuses deletion, as on the host the design targets.
  if ((st.st_mode & S_IWUSR) == 0) return false;
  return unlink(host.c_str()) == 0;
}

// A missing name may be replaced. An existing one must be a regular file, writable unless
// readOnlyToo is set, in a folder the user may write to and enter, and the sticky-folder ownership
// rule must allow it.
bool CanReplaceFile(std::string_view path, bool readOnlyToo) {
  const std::string host = detail::HostOf(path);
  // A trailing slash names a folder, not a file.
  if (host.empty() || host.back() == '/') return false;
  struct stat entry, target;
  // Any lstat failure other than absence gives false.
  if (lstat(host.c_str(), &entry) != 0) return errno == ENOENT;
  if (!StatHost(host, target) || !S_ISREG(target.st_mode) || (!readOnlyToo && (target.st_mode & S_IWUSR) == 0))
    return false;
  const size_t slash = host.rfind('/');
  // The containing folder is "." for a bare name, "/" for an entry of the root, and otherwise
  // everything before the last slash: "a/b" gives "a" and "/x" gives "/".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
  struct stat folderStatus;
  if (access(folder.c_str(), W_OK | X_OK) != 0 || stat(folder.c_str(), &folderStatus) != 0) return false;
  // In a sticky folder (such as /tmp) only the owner of an entry or of the
  // folder may replace it.
  const uid_t user = geteuid();
  // The superuser (uid 0) is allowed even in a sticky folder.
  return !(folderStatus.st_mode & S_ISVTX) || user == 0 || entry.st_uid == user || folderStatus.st_uid == user;
}

// Folders that already exist are accepted. The result is true only when a folder stands at the
// full path at the end.
bool CreateDirectories(std::string_view path) {
  if (detail::InjectFault(kFaultMakeFolder)) return false;
  std::string host = detail::HostOf(path);
  if (host.empty()) return false;
  // pos visits each slash and then the end of the path, and each prefix stops just before that
  // slash. Starting at 1 keeps a leading "/" from giving an empty prefix, so "/a/b" tries "/a" and
  // then "/a/b".
  for (size_t pos = 1; pos <= host.size(); ++pos) {
    if (pos < host.size() && host[pos] != '/') continue;
    const std::string prefix = host.substr(0, pos);
    struct stat st;
    if (stat(prefix.c_str(), &st) == 0) continue;
    // EEXIST is accepted, so a folder created at the same moment by someone else does not count as
    // a failure.
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  // The path is checked afresh, so an existing item that is not a folder gives false.
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace detail {

// "." and ".." are resolved by text alone. The result is true when nothing remains or the last
// element is "." or "..": "/a/.." gives true, "/a/b" gives false, and "/a/./" gives true because
// empty elements do not count as last.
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
      // A ".." with nothing left to pop is ignored, as the parent of the root is the root.
      if (!elements.empty()) elements.pop_back();
      continue;
    }
    elements.push_back(element);
  }
  return elements.empty() || last == "." || last == "..";
}

}  // namespace detail

// The empty path and "/" are refused, and the text check applies to absolute paths only. Trailing
// slashes are removed first, so "/tmp/x/" is handled as "/tmp/x".
bool RemoveTree(std::string_view path) {
  std::string host = detail::HostOf(path);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  if (host.empty() || host == "/") return false;
  if (host.front() == '/' && detail::IsRootOrDotElement(host)) return false;
  struct stat st;
  // A missing path gives false here, while RemoveHostTree itself counts a missing entry as
  // removed.
  if (lstat(host.c_str(), &st) != 0) return false;
  return RemoveHostTree(host);
}

// ---------------------------------------------------------------- File

File::~File() { Close(); }

// Only an existing regular file is opened, with access chosen by mode; nothing is created or
// truncated.
std::unique_ptr<File> File::Open(std::string_view path, OpenMode mode) {
  if (detail::InjectFault(kFaultOpen)) return nullptr;
  const int flags = mode == OpenMode::Read ? O_RDONLY : mode == OpenMode::Write ? O_WRONLY : O_RDWR;
  const int fd = OpenRegular(detail::HostOf(path), flags);
  if (fd < 0) return nullptr;
  return std::unique_ptr<File>(new File(fd));
}

std::unique_ptr<File> File::Create(std::string_view path) {
  if (detail::InjectFault(kFaultOpen)) return nullptr;
  const std::string host = detail::HostOf(path);
  if (host.empty()) return nullptr;
  struct stat st;
  // stat follows links, so an existing link is judged by its target.
  if (stat(host.c_str(), &st) == 0) {
    // Only a writable regular file may be replaced (root could write to a
    // read-only one; the design's host refuses).
    if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return nullptr;
  }
  // The file is created, or truncated if it exists, and opened for reading and writing; 0666 is
  // reduced by the umask.
  const int fd = open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return nullptr;
  return std::unique_ptr<File>(new File(fd));
}

size_t File::Read(void* buffer, size_t count) {
  if (fd_ < 0 || detail::InjectFault(kFaultRead)) return 0;
  auto* p = static_cast<char*>(buffer);
  // Reading repeats until count bytes, the end of the file, or a failure, and interrupted calls
  // are retried. A closed file or an injected failure gives 0.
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

// The offset counts from the start of the file; a negative offset is refused.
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

int64_t File::Position() {
  if (fd_ < 0 || detail::InjectFault(kFaultSeek)) return -1;
  const off_t result = lseek(fd_, 0, SEEK_CUR);
  return result < 0 ? -1 : int64_t(result);
}

// Data is flushed to storage; a closed file gives false.
bool File::Sync() { return fd_ >= 0 && fsync(fd_) == 0; }

void File::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    // Marking the file as closed keeps a second Close, or the destructor, from closing a
    // descriptor number that may have been reused.
    fd_ = -1;
  }
}

// ---------------------------------------------------------------- MappedFile

MappedFile::~MappedFile() {
  // An empty file is never mapped, so data_ stays null and nothing is unmapped.
  if (data_ != nullptr) munmap(const_cast<uint8_t*>(data_), size_t(size_));
}

std::unique_ptr<MappedFile> MappedFile::Map(std::string_view path) {
  if (detail::InjectFault(kFaultOpen)) return nullptr;
  const int fd = OpenRegular(detail::HostOf(path), O_RDONLY);
  if (fd < 0) return nullptr;
  struct stat st;
  // A size that does not fit in size_t cannot be mapped.
  if (fstat(fd, &st) != 0 || st.st_size < 0 || uint64_t(st.st_size) > uint64_t(SIZE_MAX)) {
    close(fd);
    return nullptr;
  }
  std::unique_ptr<MappedFile> mapped(new MappedFile());
  // A zero-length file gives an empty map without calling mmap, which refuses zero lengths.
  if (st.st_size > 0) {
    void* data = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) {
      close(fd);
      return nullptr;
    }
    mapped->data_ = static_cast<const uint8_t*>(data);
    mapped->size_ = uint64_t(st.st_size);
  }
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  return mapped;
}

// ---------------------------------------------------------------- temporary names

namespace {

// A hidden name that no other writer picks: random bits drawn once per
// process and a counter, and the file is still created exclusively.
std::string TemporaryName() {
  // The seed is drawn once, on first use; when getrandom fails, the process id and the time are
  // mixed instead.
  static const uint64_t seed = [] {
    uint64_t random = 0;
    if (getrandom(&random, sizeof random, 0) != sizeof random)
      random = uint64_t(getpid()) << 32 ^ uint64_t(time(nullptr));
    return random;
  }();
  static std::atomic<uint64_t> sequence{0};
  // The shared counter advances atomically, so each call in the process gets a different value.
  return detail::TemporaryFileName(seed + sequence++ * 0x9E3779B97F4A7C15ull);
}

// One element of a path: not empty, no separator, not "." or "..".
bool IsElement(std::string_view name) {
  // A NUL byte is refused too, since it would cut the C string short.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// Creates a new file exclusively under a fresh temporary name in the folder
// (a descriptor, or AT_FDCWD with a folder prefix).
int CreateTemporaryAt(int folderFd, const std::string& prefix, std::string& name) {
  // At most 16 names are tried, and only a name collision leads to another attempt.
  for (int attempt = 0; attempt < 16; ++attempt) {
    name = TemporaryName();
    const std::string path = prefix + name;
    // O_EXCL together with O_NOFOLLOW means a new file is always made; an existing file or the
    // target of a link is never opened.
    const int fd =
        openat(folderFd, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Renames inside one folder; without replace an existing `to` is kept.
bool RenameAt(int fromFd, const char* from, int toFd, const char* to, bool replace) {
  // With replace, an existing `to` is replaced in one step by renameat.
  if (replace) return renameat(fromFd, from, toFd, to) == 0;
  if (renameat2(fromFd, from, toFd, to, RENAME_NOREPLACE) == 0) return true;
  // EEXIST means `to` exists and is kept.
  if (errno == EEXIST) return false;
  struct stat st;
  if (errno == EPERM || errno == EACCES) {
    // Refused by a filter rather than by the file system: an ordinary
    // rename, as long as the name is still free.
    if (fstatat(toFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return false;
    return renameat(fromFd, from, toFd, to) == 0;
  }
  // Any other error is final.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a hard link fails on an
  // existing name just the same.
  if (linkat(fromFd, from, toFd, to, 0) != 0) return false;
  // After the link both names refer to the file; the old name is then removed, and a failure to
  // remove it is ignored.
  unlinkat(fromFd, from, 0);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- Folder

Folder::~Folder() {
  if (fd_ >= 0) close(fd_);
}

std::unique_ptr<Folder> Folder::Open(std::string_view path) {
  if (detail::InjectFault(kFaultOpen)) return nullptr;
  const std::string host = detail::HostOf(path);
  if (host.empty()) return nullptr;
  // A path descriptor: a folder that may be entered but not listed serves.
  const int fd = open(host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<Folder>(new Folder(fd));
}

// The name is classified within this folder without following links; a name that is not a single
// element is Other.
Folder::Entry Folder::Inspect(std::string_view name) const {
  if (!IsElement(name)) return Entry::Other;
  struct stat st;
  if (fstatat(fd_, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? Entry::Missing : Entry::Other;
  if (S_ISLNK(st.st_mode)) return Entry::Link;
  if (S_ISDIR(st.st_mode)) return Entry::Folder;
  if (S_ISREG(st.st_mode)) return (st.st_mode & S_IWUSR) ? Entry::File : Entry::ReadOnlyFile;
  return Entry::Other;
}

std::unique_ptr<Folder> Folder::OpenChild(std::string_view name) const {
  if (!IsElement(name) || detail::InjectFault(kFaultOpen)) return nullptr;
  // With O_NOFOLLOW, a link in the place of the name fails to open.
  const int fd = openat(fd_, std::string(name).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<Folder>(new Folder(fd));
}

// A link is followed only when the link itself is owned by root or by the effective user, and its
// target must be a folder.
std::unique_ptr<Folder> Folder::OpenTrustedLink(std::string_view name) const {
  if (!IsElement(name) || detail::InjectFault(kFaultOpen)) return nullptr;
  const std::string element(name);
  struct stat link;
  if (fstatat(fd_, element.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode)) return nullptr;
  // The owner of the link is checked, not the owner of its target.
  if (link.st_uid != 0 && link.st_uid != geteuid()) return nullptr;
  const int fd = openat(fd_, element.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<Folder>(new Folder(fd));
}

bool Folder::MakeChild(std::string_view name) const {
  if (!IsElement(name) || detail::InjectFault(kFaultMakeFolder)) return false;
  // 0777 is reduced by the umask; an existing name fails.
  return mkdirat(fd_, std::string(name).c_str(), 0777) == 0;
}

std::unique_ptr<File> Folder::CreateTemporary(std::string& name) const {
  if (detail::InjectFault(kFaultOpen)) return nullptr;
  // The temporary name is returned through name and lies in this folder.
  const int fd = CreateTemporaryAt(fd_, "", name);
  if (fd < 0) return nullptr;
  return std::unique_ptr<File>(new File(fd));
}

bool Folder::Rename(std::string_view from, std::string_view to, bool replace) const {
  if (!IsElement(from) || !IsElement(to) || detail::InjectFault(kFaultRename)) return false;
  // Both names are single elements of this same folder.
  return RenameAt(fd_, std::string(from).c_str(), fd_, std::string(to).c_str(), replace);
}

bool Folder::Remove(std::string_view name) const {
  // Without AT_REMOVEDIR, unlinkat removes anything but a folder.
  return IsElement(name) && unlinkat(fd_, std::string(name).c_str(), 0) == 0;
}

// ---------------------------------------------------------------- ReplacementFile

ReplacementFile::~ReplacementFile() {
  // Commit clears temporary_, so only a replacement never committed, or still open, has its
  // temporary file removed here.
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

// The temporary file is created in the target's own folder, so the final rename does not leave
// that folder.
std::unique_ptr<ReplacementFile> ReplacementFile::Create(std::string_view path) {
  if (detail::InjectFault(kFaultOpen)) return nullptr;
  const std::string host = detail::HostOf(path);
  // A path that names a folder (a trailing separator) is no file's name.
  if (host.empty() || host.back() == '/') return nullptr;
  const size_t slash = host.rfind('/');
  // The folder prefix keeps its trailing slash, and it is empty for a bare name, which is then
  // resolved against the working directory.
  const std::string folder = slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
  std::string name;
  const int fd = CreateTemporaryAt(AT_FDCWD, folder, name);
  if (fd < 0) return nullptr;
  std::unique_ptr<ReplacementFile> replacement(new ReplacementFile());
  replacement->file_.reset(new File(fd));
  replacement->host_ = host;
  replacement->temporary_ = folder + name;
  return replacement;
}

// Only the permission bits of mode are applied, on the open temporary file.
bool ReplacementFile::SetPermissions(uint32_t mode) { return file_ && fchmod(file_->fd_, mode_t(mode & 07777)) == 0; }

// The file is closed and the temporary is renamed to the target, replacing an existing one only
// when replace is set. On any failure the temporary is deleted and false is returned; either way
// temporary_ ends empty, so a second call gives false.
bool ReplacementFile::Commit(bool replace) {
  if (temporary_.empty() || !file_) return false;
  struct stat st;
  const bool replacing = lstat(host_.c_str(), &st) == 0;
  // Data is flushed to storage only when an entry already exists at the target; a new name is
  // committed without fsync.
  const bool synced = !replacing || file_->Sync();
  file_->Close();
  if (!synced || detail::InjectFault(kFaultRename) ||
      !RenameAt(AT_FDCWD, temporary_.c_str(), AT_FDCWD, host_.c_str(), replace)) {
    // The temporary file is deleted, so a failed commit leaves nothing behind.
    unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  return true;
}

}  // namespace platform
