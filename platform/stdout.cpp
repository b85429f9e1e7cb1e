// Plain writes to standard output for the engine's diagnostic lines.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/platform.h"

namespace platform {

void WriteStandardOutput(std::string_view text) {
  // Anything buffered by the C library goes first, so lines keep their order.
  std::fflush(stdout);
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t written = ::write(1, p, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += written;
    left -= size_t(written);
  }
}

}  // namespace platform
