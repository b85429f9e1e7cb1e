// INI files on this host: reading one whole, and replacing one in a single
// step with its keys set (the rules are in profile_rules.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/posix/internal_posix.h"

namespace platform {

namespace {

bool ReadWholeHostFile(const std::string& host, std::string& content) {
  if (host.empty()) return false;
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  char buffer[65536];
  while (true) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    content.append(buffer, size_t(n));
  }
  close(fd);
  return true;
}

}  // namespace

namespace detail {

bool ReadWholeFile(std::string_view path, std::string& content) { return ReadWholeHostFile(HostOf(path), content); }

}  // namespace detail

bool WriteProfileStrings(std::string_view path, std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& values) {
  std::string content;
  std::string host = detail::HostOf(path);
  if (host.empty()) return false;
  // A link is followed: its target is the file that gets the keys.
  if (char* resolved = realpath(host.c_str(), nullptr)) {
    host = resolved;
    free(resolved);
  }
  struct stat before;
  const bool existed = stat(host.c_str(), &before) == 0;
  if (existed && !ReadWholeHostFile(host, content)) return false;
  std::string output = detail::MergeProfileText(std::move(content), existed, section, values);
  auto file = ReplacementFile::Create(host);
  if (!file) return false;
  // The file keeps its permissions (it may hold a password).
  if (existed && !file->SetPermissions(before.st_mode)) return false;
  if (file->file().Write(output.data(), output.size()) != output.size()) return false;
  return file->Commit(true);
}

}  // namespace platform
