// The temporary drive on Linux: a new folder below the system's temporary
// folder, mapped as drive C: through ZORBEX_DRIVES.
#include "tests/support/temp_drive.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace testsupport {

TempDrive::TempDrive() {
  // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so it needs the string's
  // writable buffer.
  std::string pattern = (fs::temp_directory_path() / "zorbex-test.XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  host_ = pattern;
  // The earlier value is kept so that the destructor can restore it, or unset the variable if
  // there was none.
  if (const char* p = std::getenv("ZORBEX_DRIVES")) {
    previous_ = p;
    hadPrevious_ = true;
  }
  setenv("ZORBEX_DRIVES", ("C=" + host_).c_str(), 1);
  // The platform layer reads the drive map again, so the new C: takes effect at once.
  platform::ReloadDriveMap();
}

TempDrive::~TempDrive() {
  std::error_code ec;
  // Read-only folders made by tests must not stop the clean-up.
  for (auto it = fs::recursive_directory_iterator(host_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  // Errors go to ec, so the destructor never throws.
  fs::remove_all(host_, ec);
  if (hadPrevious_)
    setenv("ZORBEX_DRIVES", previous_.c_str(), 1);
  else
    unsetenv("ZORBEX_DRIVES");
  platform::ReloadDriveMap();
}

std::string TempDrive::Shown(const std::string& rest) const { return host_ + rest; }

std::string TempDrive::Host(const std::string& drivePath) const {
  // Drops a leading drive letter and colon, turns backslashes into slashes and adds a leading
  // slash if there is none: C:\a\b gives host_/a/b.
  std::string rest = drivePath.size() >= 2 && drivePath[1] == ':' ? drivePath.substr(2) : drivePath;
  for (char& c : rest)
    if (c == '\\') c = '/';
  if (!rest.empty() && rest[0] != '/') rest = "/" + rest;
  return host_ + rest;
}

int RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  int status = pclose(pipe);
  if (output) *output = text;
  // A failed popen, or a command that did not exit normally, gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TooDeepChain::~TooDeepChain() {
  if (!top.empty()) std::system(("rm -rf '" + top + "'").c_str());
}

std::string TooDeepChainElement() { return std::string(200, 'd'); }

TooDeepChain MakeTooDeepChain(const std::string& top) {
  fs::create_directories(top);
  // Each level is made and opened relative to the previous level's descriptor, so no call sees the
  // full path; 24 levels of 200 bytes come to more than 4800 bytes.
  int folder = open(top.c_str(), O_PATH | O_DIRECTORY);
  const std::string element = TooDeepChainElement();
  for (int level = 0; level < 24 && folder >= 0; ++level) {
    mkdirat(folder, element.c_str(), 0755);
    const int next = openat(folder, element.c_str(), O_PATH | O_DIRECTORY);
    // Only one descriptor is held at a time, and a failed open ends the loop.
    close(folder);
    folder = next;
  }
  if (folder >= 0) close(folder);
  return TooDeepChain{top};
}

}  // namespace testsupport
