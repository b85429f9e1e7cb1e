// Windows host services the self-extractor stubs use beyond the portable
// platform layer: UTF-8 and UTF-16 texts, long paths, the program's own
// path and command line, and the console.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::win32 {

std::wstring Wide(std::string_view text);
std::string Narrow(std::wstring_view text);
// The absolute "\\?\" form of a drive-form or relative path (empty when it
// cannot be made absolute).
std::wstring LongPath(std::string_view path);
// The absolute drive form of a path ("C:\Out" for "Out" in C:\), without
// "." and ".." elements.
std::string FullPath(std::string_view path);
// The full path of the running program.
std::string OwnExecutablePath();
// The program's arguments, without its name.
std::vector<std::string> CommandLineArguments();

// Writes UTF-8 text to standard output: as characters to a console window,
// as UTF-8 bytes to a file or a pipe.
void WriteOutput(std::string_view text);
// The same to standard error.
void WriteError(std::string_view text);
// Reads one line from standard input without its line end; echo false hides
// what is typed at a console.  False at the end of input.
bool ReadInputLine(std::string& line, bool echo);

}  // namespace platform::win32
