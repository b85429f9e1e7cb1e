// Helpers shared by the Win32 sources of the platform layer only.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// The platform layer has functions of these names.
#undef DeleteFile
#undef GetFileAttributes
#undef SetFileAttributes
#undef GetDriveType

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32/host_win32.h"

namespace platform::win32 {

// A C runtime descriptor over a handle; the descriptor owns the handle from
// here on.  -1 (and the handle closed) when that fails.
int Descriptor(HANDLE handle, int flags);
HANDLE HandleOf(int fd);
// The full "\\?\" path of an open handle.
std::wstring PathOfHandle(HANDLE handle);
// One element of a path as this host can hold it: not empty, not "." or
// "..", no separator, stream or wildcard character, no control character,
// no trailing dot or space, at most 255 UTF-16 units, and not a name
// Windows reserves for a device.
bool IsWindowsElement(std::string_view name);
// Opens a folder for listing, kept from being renamed or deleted while
// open; the reparse point itself when followLinks is false.
HANDLE OpenFolderHandle(const std::wstring& path, bool followLinks);
// A reparse point that leads elsewhere (a symbolic link, a junction, a
// mount point): a name surrogate.
bool RedirectsName(HANDLE handle, DWORD attributes);
// A folder that is not a link to somewhere else.
bool IsRealFolder(HANDLE handle);

// Standard input that is not a console, read through one buffer shared by
// every reader: the next byte (-1 at the end), and whether one is buffered.
int StdinReadByte();
bool StdinBuffered();
// One line typed at the console, echoed or not; false at the end of input.
bool ReadConsoleLine(HANDLE input, std::string& line, bool echo);
// One line of standard input, from the console (echoed or not) or a file.
bool ReadInputLine(std::string& line, bool echo);

// Day-count date-time (local) of a UTC file time.
double DayCountOfFileTime(const FILETIME& utc);
// The hidden temporary name for a new file; a different one every call.
std::string NextTemporaryName();
// Opens a file, program or address through the shell's "open" verb, in a
// normal window, after what this program printed so far has gone out;
// parameters and the working folder may be empty.  False when nothing was
// started.
bool ShellOpen(const std::wstring& target, const std::wstring& parameters = std::wstring(),
               const std::wstring& folder = std::wstring());
// The reason a host call failed, in a few words for a message.
std::string ReasonText(DWORD error);

}  // namespace platform::win32
