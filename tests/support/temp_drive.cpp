// What the temporary drive does the same way on every host: files below
// it, pseudo-random data and the search for left-over temporary files.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;

namespace testsupport {

void TempDrive::WriteFile(const std::string& relative, const std::string& content) const {
  // Joins host_ and the relative text with a plain slash, and makes the parent folders first so
  // nested names work.
  fs::path p = fs::path(host_ + "/" + relative);
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

std::string TempDrive::ReadFile(const std::string& relative) const {
  // A missing file gives an empty string, because the unopened stream yields nothing to copy.
  std::ifstream in(fs::path(host_ + "/" + relative), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void TempDrive::MakeDir(const std::string& relative) const { fs::create_directories(fs::path(host_ + "/" + relative)); }

bool TempDrive::Exists(const std::string& relative) const { return fs::exists(fs::path(host_ + "/" + relative)); }

bool TempDrive::MakeFolderLink(const std::string& target, const std::string& link) const {
  std::error_code ec;
  fs::create_directory_symlink(fs::path(host_ + "/" + target), fs::path(host_ + "/" + link), ec);
  // The error_code overload reports failure through ec instead of throwing, so a host that refuses
  // links gives false.
  return !ec;
}

std::string PseudoRandom(size_t length, uint32_t seed) {
  std::string s(length, '\0');
  for (char& c : s) {
    // Linear congruential step; each output byte is bits 16–23 of the new state, so the same seed
    // always gives the same bytes.
    seed = seed * 1103515245u + 12345u;
    c = char(seed >> 16);
  }
  return s;
}

bool HasTemporaryFile(const std::string& hostFolder) {
  for (const auto& e : fs::recursive_directory_iterator(hostFolder + "/"))
    if (e.path().filename().string().rfind(".~zrbx", 0) == 0) return true;
  return false;
}

}  // namespace testsupport
