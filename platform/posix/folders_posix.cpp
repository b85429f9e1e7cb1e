// Folders on the host, for writing below a destination without following
// links: a folder is held by a descriptor while something is written below
// it, names inside it are looked at without following a symbolic link, and
// a new file is written unnamed (or under a locked temporary name) until it
// is committed under its own name.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/posix/internal_posix.h"

namespace platform {

// ---------------------------------------------------------------- temporary names

namespace {

// A temporary file unchanged for this long, and held by no process, was left
// by a writer that was killed.
constexpr time_t kStaleAfterSeconds = 5 * 60;

// A hidden name that no other writer picks: random bits drawn once per
// process and a counter, and the file is still created exclusively.
std::string TemporaryName() {
  static const uint64_t seed = [] {
    uint64_t random = 0;
    if (getrandom(&random, sizeof random, 0) != sizeof random)
      random = uint64_t(getpid()) << 32 ^ uint64_t(time(nullptr));
    return random;
  }();
  static std::atomic<uint64_t> sequence{0};
  return detail::TemporaryFileName(seed + sequence++ * 0x9E3779B97F4A7C15ull);
}

// One element of a path: not empty, no separator, not "." or "..".
bool IsElement(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// Creates a new file exclusively under a fresh temporary name in the folder.
// The file is locked for as long as it is open, which tells a later run
// that its writer is still at work.
int CreateNamedTemporary(int folderFd, std::string& name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    name = TemporaryName();
    const int fd =
        openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      flock(fd, LOCK_EX | LOCK_NB);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// An unnamed file can be linked into place only through its entry in
// /proc (giving a name by descriptor alone needs a privilege).
bool CanLinkUnnamedFiles() {
  static const bool can = access("/proc/self/fd", X_OK) == 0;
  return can;
}

// A new file with no name in the folder; -1 where the file system or the
// system cannot make one.
int CreateUnnamed(int folderFd) {
  if (!CanLinkUnnamedFiles()) return -1;
  return openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0666);
}

// Gives an unnamed file a name in the folder; fails when the name exists.
// By descriptor alone where the process may (a privilege this program may
// hold), which spares looking the descriptor up in /proc.
bool LinkUnnamed(int fd, int folderFd, const char* name) {
  static std::atomic<bool> byDescriptor{true};
  if (byDescriptor.load(std::memory_order_relaxed)) {
    if (linkat(fd, "", folderFd, name, AT_EMPTY_PATH) == 0) return true;
    if (errno == EEXIST) return false;
    // Refused for want of the privilege (ENOENT) or by a filter: /proc from
    // now on.
    if (errno == ENOENT || errno == EPERM || errno == EACCES || errno == EINVAL)
      byDescriptor.store(false, std::memory_order_relaxed);
  }
  char self[48];
  snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  return linkat(AT_FDCWD, self, folderFd, name, AT_SYMLINK_FOLLOW) == 0;
}

// Renames inside one folder; without replace an existing `to` is kept.
bool RenameAt(int fromFd, const char* from, int toFd, const char* to, bool replace) {
  if (replace) return renameat(fromFd, from, toFd, to) == 0;
  if (renameat2(fromFd, from, toFd, to, RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  struct stat st;
  if (errno == EPERM || errno == EACCES) {
    // Refused by a filter rather than by the file system: an ordinary
    // rename, as long as the name is still free.
    if (fstatat(toFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return false;
    return renameat(fromFd, from, toFd, to) == 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a hard link fails on an
  // existing name just the same.
  if (linkat(fromFd, from, toFd, to, 0) != 0) return false;
  unlinkat(fromFd, from, 0);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- PendingFile

PendingFile::~PendingFile() {
  if (file_) file_->Close();
  if (!temporary_.empty()) unlinkat(folder_, temporary_.c_str(), 0);
}

bool PendingFile::SetPermissions(uint32_t mode) { return file_ && fchmod(file_->fd_, mode_t(mode & 07777)) == 0; }

bool PendingFile::Commit(std::string_view nameIn, bool replace, bool sync) {
  if (!file_ || !IsElement(nameIn)) return false;
  const std::string name(nameIn);
  bool placed = false;
  if ((!sync || file_->Sync()) && !detail::InjectFault(kFaultRename)) {
    if (!temporary_.empty()) {
      file_->Close();
      placed = RenameAt(folder_, temporary_.c_str(), folder_, name.c_str(), replace);
    } else if (LinkUnnamed(file_->fd_, folder_, name.c_str())) {
      placed = true;
    } else if (errno == EEXIST && replace) {
      // Linking never replaces: the file takes a temporary name first and is
      // renamed over the existing one in one step.
      std::string linked;
      for (int attempt = 0; attempt < 16 && !placed; ++attempt) {
        linked = TemporaryName();
        if (LinkUnnamed(file_->fd_, folder_, linked.c_str())) {
          placed = renameat(folder_, linked.c_str(), folder_, name.c_str()) == 0;
          if (!placed) unlinkat(folder_, linked.c_str(), 0);
          break;
        }
        if (errno != EEXIST) break;
      }
    }
  }
  file_.reset();
  if (placed) temporary_.clear();
  return placed;
}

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
  const int fd = openat(fd_, std::string(name).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<Folder>(new Folder(fd));
}

std::unique_ptr<Folder> Folder::OpenTrustedLink(std::string_view name) const {
  if (!IsElement(name) || detail::InjectFault(kFaultOpen)) return nullptr;
  const std::string element(name);
  struct stat link;
  if (fstatat(fd_, element.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode)) return nullptr;
  if (link.st_uid != 0 && link.st_uid != geteuid()) return nullptr;
  const int fd = openat(fd_, element.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<Folder>(new Folder(fd));
}

bool Folder::MakeChild(std::string_view name) const {
  if (!IsElement(name) || detail::InjectFault(kFaultMakeFolder)) return false;
  return mkdirat(fd_, std::string(name).c_str(), 0777) == 0;
}

std::unique_ptr<PendingFile> Folder::CreatePending() const {
  if (detail::InjectFault(kFaultOpen)) return nullptr;
  std::string name;
  int fd = CreateUnnamed(fd_);
  if (fd < 0) fd = CreateNamedTemporary(fd_, name);
  if (fd < 0) return nullptr;
  std::unique_ptr<PendingFile> pending(new PendingFile());
  pending->folder_ = fd_;
  pending->file_.reset(new File(fd));
  pending->temporary_ = std::move(name);
  return pending;
}

size_t Folder::RemoveStaleTemporaries() const {
  const int listFd = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return 0;
  DIR* dir = fdopendir(listFd);
  if (dir == nullptr) {
    close(listFd);
    return 0;
  }
  std::vector<std::string> candidates;
  while (const dirent* item = readdir(dir))
    if (detail::IsTemporaryFileName(item->d_name)) candidates.emplace_back(item->d_name);
  closedir(dir);

  size_t removed = 0;
  const time_t now = time(nullptr);
  for (const std::string& name : candidates) {
    struct stat st;
    if (fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        now - st.st_mtime < kStaleAfterSeconds)
      continue;
    // A writer that is still at work holds the lock of its file.
    const int fd = openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && unlinkat(fd_, name.c_str(), 0) == 0) ++removed;
    close(fd);
  }
  return removed;
}

}  // namespace platform
