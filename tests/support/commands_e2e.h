// Runs the built console programs for the end-to-end tests: a child process
// with an explicit environment (drive map, home and trash folders), standard
// input fed from a text, standard output captured as plain text.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ProgramRun {
  int exitCode = -1;   // -1 when the program did not exit normally
  std::string output;  // standard output (a Windows program's CR LF line ends as LF)
  std::string raw;     // standard output byte for byte
};

// Runs binDir/program with the arguments.  environment: "NAME=value" entries
// (nothing else is inherited except PATH, TZ and LANG); input: the whole of
// standard input; workingFolder: the child's current folder.  A Windows
// program (a name ending in ".exe") runs under wine, in the wine prefix of
// its processor kept in the build folder (made by the first run that needs
// it).
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, const std::string& input = "",
                      const std::string& workingFolder = "");

// Path of a program in the folder of the built binaries; for ZRBX64c.exe and
// ZRBX32c.exe the folder of the Windows build of that processor.
std::string BuiltProgram(const std::string& name);
// The console programs whose end-to-end cases run here: the Linux ones, and
// the Windows ones when they are built and wine can run them.
std::vector<std::string> ConsolePrograms();
// The name of a test's program parameter ("ZRBX64c", "ZRBX64c_exe").
inline constexpr auto ProgramName = [](const auto& info) {
  std::string name = info.param;
  for (char& c : name)
    if (c == '.') c = '_';
  return name;
};
// Whether the program is a Windows one (run under wine).
bool IsWindowsProgram(const std::string& name);
// The form in which the program takes and shows a host path: the path
// itself for a Linux program, the path below wine's drive Z: for a Windows
// one ("/tmp/a" is "Z:\tmp\a").
std::string ProgramPath(const std::string& program, const std::string& hostPath);
// The environment a Windows program runs with under wine (prefix, no
// debugging output, no crash dialog); empty for a Linux program.
std::vector<std::string> WineEnvironment(const std::string& program);
// The host path of a path in the form a program takes (see ProgramPath).
std::string HostPath(const std::string& path);
// The date text the program shows for a day-count date-time: this host's
// for a Linux program, the Windows host's (asked under wine) for a Windows one.
std::string ProgramDateText(const std::string& program, double dateTime);
// The wine loader of the program's processor.
std::string WineLoader(const std::string& program);

// Files below the folder (relative paths, '/' separated) with their contents
// (the folder, like the paths of the two functions below, in host form or in
// the form a Windows program takes);
// folders appear with a trailing '/' and no content.
std::vector<std::pair<std::string, std::string>> SnapshotTree(const std::string& folder);

std::string ReadProgramFile(const std::string& path);
void WriteProgramFile(const std::string& path, const std::string& content);

// Names an archive made on Linux can hold that Windows cannot give a file or
// folder: names it reserves for devices, a trailing dot or space, characters
// it refuses, a name longer than 255 UTF-16 units.  path: below the packed
// folder ('/' between a folder and its file; a name longer than Linux holds
// is written as kLongNamePlaceholder and renamed in the archive); shown: the
// stored path the refusal names, below the packed folder's own element;
// linuxHolds: whether the Linux programs extract it.
struct ForeignName {
  std::string path, shown;
  bool linuxHolds = true;
};
std::vector<ForeignName> NamesWindowsCannotHold();
inline constexpr char kLongNamePlaceholder[] = "long-name-placeholder";

}  // namespace testsupport
