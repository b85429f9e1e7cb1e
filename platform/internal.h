// Helpers shared by the platform sources only; nothing outside platform/
// includes this header.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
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
void FlushStandardOutput();

// Buffered reads from standard input shared by every reader of descriptor 0,
// so that line reads and key reads never lose bytes to each other's buffers.
// Returns the byte, or -1 at the end of input (or on an error).
int StdinReadByte();
// True when a byte can be read without blocking (buffered or ready on the
// descriptor, waiting at most timeoutMs milliseconds).
bool StdinByteReady(int timeoutMs);

}  // namespace platform::detail
