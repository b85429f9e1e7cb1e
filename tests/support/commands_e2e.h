// Runs the built console programs for the end-to-end tests: a child process
// with an explicit environment (drive map, home and trash folders), standard
// input fed from a text, standard output captured as plain text.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ProgramRun {
  int exitCode = -1;   // -1 when the program did not exit normally
  std::string output;  // standard output
};

// Runs binDir/program with the arguments.  environment: "NAME=value" entries
// (nothing else is inherited except PATH, TZ and LANG); input: the whole of
// standard input; workingFolder: the child's current folder.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, const std::string& input = "",
                      const std::string& workingFolder = "");

// Path of a program in the folder of the built binaries.
std::string BuiltProgram(const std::string& name);

// Files below the folder (relative paths, '/' separated) with their contents;
// folders appear with a trailing '/' and no content.
std::vector<std::pair<std::string, std::string>> SnapshotTree(const std::string& folder);

std::string ReadProgramFile(const std::string& path);
void WriteProgramFile(const std::string& path, const std::string& content);

}  // namespace testsupport
