// Helpers of the platform sources of every host; nothing outside platform/
// includes this header.  Each host's own helpers are in posix/internal_posix.h
// and win32/internal_win32.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class ConsoleDevice;

namespace detail {

// The host's own console device (console_posix.cpp, console_win32.cpp), the
// one Console() gives while no other device is installed.
ConsoleDevice& HostConsole();

// The whole days of a day-count date-time and the second of its day,
// rounded to the nearest second (half a second before midnight is the next
// day's 00:00:00); false when the value is not a finite number.
bool SplitDateTime(double dateTime, double& days, int64_t& seconds);

// True when the armed test failure is due for this operation (see
// FailNthOperation); counts the operation.
bool InjectFault(unsigned kind);

// Standard output kept in a buffer until it holds 64 KiB, until a plain
// write or a read of standard input comes, or until the program ends.
void BufferStandardOutput(std::string_view text);
// Writes the bytes to standard output at once, the host's way (stdout.cpp
// buffers on top of it).
void WriteStandardOutputBytes(std::string_view text);
void FlushStandardOutput();

// The whole content of a file; false when it cannot be read.
bool ReadWholeFile(std::string_view path, std::string& content);
// The INI text with the keys of the section set (see WriteProfileStrings):
// content is the file's text (empty for a file that did not exist).
std::string MergeProfileText(std::string content, bool existed, std::string_view section,
                             const std::vector<std::pair<std::string, std::string>>& values);

// Moves count bytes in pieces of at most 1 GiB with transfer(offset, size),
// which returns the count it moved, 0 at the end, or -1 on failure (retry
// says whether that failure is worth another attempt); returns the count
// moved (short on failure or at the end).
template <typename Transfer, typename Retry>
size_t TransferInChunks(size_t count, Transfer transfer, Retry retry) {
  size_t done = 0;
  while (done < count) {
    const size_t chunk = count - done < (size_t(1) << 30) ? count - done : size_t(1) << 30;
    const long long n = transfer(done, chunk);
    if (n < 0) {
      if (retry()) continue;
      break;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  return done;
}

// The hidden name of a temporary file made from a number that differs from
// every other writer's (".~zrbx-<16 hex digits>.tmp").
std::string TemporaryFileName(uint64_t value);
// Whether a name has the form TemporaryFileName gives.
bool IsTemporaryFileName(std::string_view name);

}  // namespace detail

}  // namespace platform
