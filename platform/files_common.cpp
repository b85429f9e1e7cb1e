// What the file services of every host share: the format's 32-bit end seek,
// the names of temporary files and the drive form of a path list.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {

int64_t File::SeekEnd32() {
  const int64_t length = SeekEnd();
  if (length < 0 || length > int64_t(0xFFFFFFFFu)) return -1;
  // The position as a signed 32-bit number: 2 GiB and more come back negative.
  return int64_t(int32_t(uint32_t(length)));
}

namespace detail {

std::string TemporaryFileName(uint64_t value) {
  char name[64];
  std::snprintf(name, sizeof name, ".~zrbx-%016llx.tmp", static_cast<unsigned long long>(value));
  return name;
}

bool IsTemporaryFileName(std::string_view name) {
  constexpr std::string_view prefix = ".~zrbx-", suffix = ".tmp";
  constexpr size_t digits = 16;
  if (name.size() != prefix.size() + digits + suffix.size() || name.substr(0, prefix.size()) != prefix ||
      name.substr(name.size() - suffix.size()) != suffix)
    return false;
  const std::string_view hex = name.substr(prefix.size(), digits);
  return std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

}  // namespace detail

std::string ToDrivePathList(std::string_view hostList) {
  bool quoted = false;
  if (hostList.size() >= 2 && hostList.front() == '"' && hostList.back() == '"') {
    quoted = true;
    hostList = hostList.substr(1, hostList.size() - 2);
  }
  std::string result;
  for (size_t pos = 0;;) {
    const size_t end = hostList.find(';', pos);
    result += ToDrivePath(hostList.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    if (end == std::string_view::npos) break;
    result += ';';
    pos = end + 1;
  }
  return quoted ? "\"" + result + "\"" : result;
}

}  // namespace platform
