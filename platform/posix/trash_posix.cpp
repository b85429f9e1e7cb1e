// Moving items to the user's trash, following the freedesktop.org trash
// layout: the home trash ($XDG_DATA_HOME/Trash) for items on its file
// system, else $topdir/.Trash-$uid on the item's own file system.  When no
// trash can take the item it is removed for good.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/platform.h"
#include "platform/posix/internal_posix.h"

namespace platform {

namespace {

std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// Device of the nearest existing folder on the way up from path.
bool DeviceOfNearest(std::string path, dev_t& device) {
  while (true) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
      device = st.st_dev;
      return true;
    }
    if (path == "/" || path.empty()) return false;
    path = Parent(path);
  }
}

bool MakeFolders(const std::string& path) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos < path.size() && path[pos] != '/') continue;
    const std::string prefix = path.substr(0, pos);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string PercentEncoded(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string result;
  for (unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      result.push_back(char(c));
    } else {
      result.push_back('%');
      result.push_back(kHex[c >> 4]);
      result.push_back(kHex[c & 15]);
    }
  }
  return result;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Moves the item into the trash folder; false when the trash cannot take it
// (nothing is left behind then).
bool MoveInto(const std::string& trash, const std::string& item) {
  const std::string files = trash + "/files", info = trash + "/info";
  if (!MakeFolders(files) || !MakeFolders(info)) return false;

  std::string base = item.substr(item.rfind('/') + 1);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char date[32];
  strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  const std::string content = "[Trash Info]\nPath=" + PercentEncoded(item) + "\nDeletionDate=" + date + "\n";

  for (int attempt = 1; attempt < 10000; ++attempt) {
    const std::string name = attempt == 1 ? base : base + "." + std::to_string(attempt);
    const std::string infoPath = info + "/" + name + ".trashinfo";
    // The info file, made exclusively, reserves the name.
    const int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    const bool written = WriteAll(fd, content);
    close(fd);
    const std::string target = files + "/" + name;
    struct stat st;
    if (!written || lstat(target.c_str(), &st) == 0) {
      unlink(infoPath.c_str());
      if (!written) return false;
      continue;
    }
    if (rename(item.c_str(), target.c_str()) == 0) return true;
    unlink(infoPath.c_str());
    return false;
  }
  return false;
}

std::string HomeTrash() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') return std::string(dataHome) + "/Trash";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/Trash";
  return std::string();
}

}  // namespace

bool MoveToTrash(std::string_view path) {
  std::string item = detail::HostOf(path);
  while (item.size() > 1 && item.back() == '/') item.pop_back();
  if (item.empty() || item == "/") return false;
  if (item.front() != '/') {
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) return false;
    item = std::string(cwd) + (cwd[1] ? "/" : "") + item;
    free(cwd);
  }
  // Never the root, whatever "." and ".." elements spell it (nor a path
  // ending in one): the fallback below would remove it for good.
  if (detail::IsRootOrDotElement(item)) return false;
  struct stat st;
  if (lstat(item.c_str(), &st) != 0) return false;

  bool moved = false;
  const std::string home = HomeTrash();
  dev_t homeDevice;
  if (!home.empty() && DeviceOfNearest(home, homeDevice) && homeDevice == st.st_dev) {
    moved = MoveInto(home, item);
  }
  if (!moved) {
    // The top folder of the item's file system.
    std::string top = Parent(item);
    while (top != "/") {
      struct stat parent;
      const std::string up = Parent(top);
      if (stat(up.c_str(), &parent) != 0 || parent.st_dev != st.st_dev) break;
      top = up;
    }
    const std::string trash = (top == "/" ? std::string() : top) + "/.Trash-" + std::to_string(getuid());
    moved = MoveInto(trash, item);
  }
  if (!moved) {
    // No trash can take it: remove it for good.
    RemoveTree(path);
  }
  return lstat(item.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace platform
