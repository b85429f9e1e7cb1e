// Helpers shared by the Linux sources of the platform layer only (in
// namespace detail, beside the helpers of every host in platform/internal.h).
#pragma once

#include <ctime>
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

// Starts the program of argv (nullptr-terminated) without waiting for it and
// without leaving a zombie; searchPath: look the program up in PATH.  False
// when it could not be started.  quiet: its standard input and outputs are
// the null device rather than this program's.
bool StartDetached(std::vector<char*>& argv, bool searchPath, bool quiet = false);

// Buffered reads from standard input shared by every reader of descriptor 0,
// so that line reads and key reads never lose bytes to each other's buffers.
// Returns the byte, or -1 at the end of input (or on an error).
int StdinReadByte();
// True when a byte can be read without blocking (buffered or ready on the
// descriptor, waiting at most timeoutMs milliseconds).
bool StdinByteReady(int timeoutMs);

}  // namespace platform::detail
