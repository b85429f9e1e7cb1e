// Helpers shared by the platform sources only; nothing outside platform/
// includes this header.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::detail {

// Host path of a drive-form (or host-form) path; empty when no drive maps it.
std::string HostOf(std::string_view path);
// True when a host path names the root folder once "." and ".." elements
// are resolved by their text, or ends in such an element ("/a/..", "/b/."):
// paths a tree removal must never be given.
bool IsRootOrDotElement(std::string_view host);
// Day-count date-time of a host time stamp, in local time.
double ToDayCount(const timespec& time);
// True when the armed test failure is due for this operation (see
// FailNthOperation); counts the operation.
bool InjectFault(unsigned kind);

// Starts the program of argv (nullptr-terminated) without waiting for it and
// without leaving a zombie; searchPath: look the program up in PATH.  False
// when it could not be started.  quiet: its standard input and outputs are
// the null device rather than this program's.
bool StartDetached(std::vector<char*>& argv, bool searchPath, bool quiet = false);

// Standard output kept in a buffer until it holds 64 KiB, until a plain
// write or a read of standard input comes, or until the program ends.
void BufferStandardOutput(std::string_view text);
// Writes the bytes to standard output at once, the host's way (stdout.cpp
// buffers on top of it).
void WriteStandardOutputBytes(std::string_view text);
void FlushStandardOutput();

// Buffered reads from standard input shared by every reader of descriptor 0,
// so that line reads and key reads never lose bytes to each other's buffers.
// Returns the byte, or -1 at the end of input (or on an error).
int StdinReadByte();
// True when a byte can be read without blocking (buffered or ready on the
// descriptor, waiting at most timeoutMs milliseconds).
bool StdinByteReady(int timeoutMs);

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

}  // namespace platform::detail
