// Writes to standard output: plain writes for the engine's diagnostic lines,
// and a buffer for the console's text when standard output is not a
// terminal (a file or a pipe gains nothing from a write per line; a terminal
// still gets every line as it happens).  Both hosts share it; each writes
// the bytes its own way (detail::WriteStandardOutputBytes).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {

namespace {

constexpr size_t kBufferLimit = 64 * 1024;
std::string pending;
bool flushAtExit = false;

void FlushPending() {
  if (pending.empty()) return;
  std::string out;
  out.swap(pending);
  detail::WriteStandardOutputBytes(out);
}

}  // namespace

void WriteStandardOutput(std::string_view text) {
  // Anything buffered by the C library or here goes first, so lines keep
  // their order.
  std::fflush(stdout);
  FlushPending();
  detail::WriteStandardOutputBytes(text);
}

namespace detail {

void BufferStandardOutput(std::string_view text) {
  if (!flushAtExit) {
    std::atexit(FlushPending);
    flushAtExit = true;
  }
  pending.append(text);
  if (pending.size() >= kBufferLimit) FlushPending();
}

void FlushStandardOutput() {
  std::fflush(stdout);
  FlushPending();
}

}  // namespace detail

}  // namespace platform
