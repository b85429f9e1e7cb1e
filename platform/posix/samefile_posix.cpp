// Whether two paths name one file: used to refuse operations that would
// delete their own source.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace platform {

namespace {

std::string HostForm(std::string_view path) {
  if (std::optional<std::string> host = ToHostPath(path)) return *host;
  return std::string(path);
}

}  // namespace

bool SameFile(std::string_view a, std::string_view b) {
  const std::string hostA = HostForm(a);
  const std::string hostB = HostForm(b);
  struct stat statA, statB;
  if (stat(hostA.c_str(), &statA) == 0 && stat(hostB.c_str(), &statB) == 0)
    return statA.st_dev == statB.st_dev && statA.st_ino == statB.st_ino;
  // At least one of them does not exist: compare the spellings, made absolute
  // and without "." and ".." parts.
  std::error_code ec;
  const std::filesystem::path absA = std::filesystem::absolute(hostA, ec).lexically_normal();
  const std::filesystem::path absB = std::filesystem::absolute(hostB, ec).lexically_normal();
  return absA == absB;
}

}  // namespace platform
