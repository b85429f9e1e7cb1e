// The files of a tree as the tests compare them, on Windows (where the
// programs' paths are the host's own).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/commands_e2e.h"

namespace fs = std::filesystem;

namespace testsupport {

std::vector<std::pair<std::string, std::string>> SnapshotTree(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    std::string relative = fs::relative(e.path(), folder).generic_string();
    if (e.is_directory())
      entries.emplace_back(relative + "/", "");
    else
      entries.emplace_back(relative, ReadProgramFile(e.path().string()));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::string ReadProgramFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteProgramFile(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace testsupport
