// The temporary drive on Windows: drive C: of the wine prefix that the
// tests of the Windows programs run in, made for them alone (the runner
// says so with ZORBEX_TEST_DRIVE_C=1; without it nothing is touched).  What
// drive C: held before a test stays; what the test put there goes with it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

void RemoveWithReadOnly(const fs::path& path) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  fs::remove_all(path, ec);
}

}  // namespace

TempDrive::TempDrive() {
  const char* owned = std::getenv("ZORBEX_TEST_DRIVE_C");
  if (owned == nullptr || std::string(owned) != "1")
    throw std::runtime_error("drive C: is not a test drive here (ZORBEX_TEST_DRIVE_C=1 is not set)");
  host_ = "C:";
  // What the drive held when the first one was made: a drive made while
  // another lives (two programs in one test) must not keep the other's files.
  static const std::vector<std::string> baseline = [] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("C:/")) names.push_back(entry.path().filename().string());
    return names;
  }();
  kept_ = baseline;
}

TempDrive::~TempDrive() {
  std::error_code ec;
  std::vector<fs::path> added;
  for (auto it = fs::directory_iterator("C:/", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (std::find(kept_.begin(), kept_.end(), it->path().filename().string()) == kept_.end())
      added.push_back(it->path());
  for (const fs::path& path : added) RemoveWithReadOnly(path);
}

std::string TempDrive::Shown(const std::string& rest) const {
  std::string shown = host_ + rest;
  std::replace(shown.begin(), shown.end(), '/', '\\');
  return shown;
}

std::string TempDrive::Host(const std::string& drivePath) const { return drivePath; }

int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = _popen(command.c_str(), "rb");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int status = _pclose(pipe);
  if (output) *output = text;
  return status;
}

// Deeper than a plain path may reach: made and removed through extended
// ("\\?\") paths.
TooDeepChain::~TooDeepChain() {
  if (!top.empty()) RemoveWithReadOnly(fs::path(L"\\\\?\\" + fs::absolute(top).wstring()));
}

std::string TooDeepChainElement() { return std::string(200, 'd'); }

TooDeepChain MakeTooDeepChain(const std::string& top) {
  fs::create_directories(top);
  std::wstring path = L"\\\\?\\" + fs::absolute(top).wstring();
  const std::wstring element(200, L'd');
  for (int level = 0; level < 24; ++level) {
    path += L"\\" + element;
    CreateDirectoryW(path.c_str(), nullptr);
  }
  return TooDeepChain{top};
}

}  // namespace testsupport
