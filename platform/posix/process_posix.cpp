// The running process: program folder, command line, starting other
// programs, Ctrl+C and standard input.
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/posix/internal_posix.h"

extern char** environ;

namespace platform {

namespace {

std::vector<std::string> arguments;

// One buffer for every reader of standard input.
struct StdinBuffer {
  char data[4096];
  size_t begin = 0, end = 0;
  bool atEnd = false;
} stdinBuffer;

bool FillStdin() {
  StdinBuffer& b = stdinBuffer;
  if (b.atEnd) return false;
  while (true) {
    const ssize_t n = ::read(0, b.data, sizeof b.data);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      b.atEnd = true;
      return false;
    }
    b.begin = 0;
    b.end = size_t(n);
    return true;
  }
}

}  // namespace

namespace detail {

int StdinReadByte() {
  StdinBuffer& b = stdinBuffer;
  // A question waiting in the output buffer is shown before its answer is read.
  if (b.begin == b.end) FlushStandardOutput();
  if (b.begin == b.end && !FillStdin()) return -1;
  return static_cast<unsigned char>(b.data[b.begin++]);
}

bool StdinByteReady(int timeoutMs) {
  StdinBuffer& b = stdinBuffer;
  if (b.begin < b.end) return true;
  if (b.atEnd) return false;
  pollfd p{0, POLLIN, 0};
  int r;
  do r = poll(&p, 1, timeoutMs);
  while (r < 0 && errno == EINTR);
  if (r <= 0) return false;
  // Readable, or hung up: a read then tells which.
  return FillStdin();
}

}  // namespace detail

namespace {
std::string programFolderOverride;
}

void SetProgramFolder(std::string_view driveFolder) {
  programFolderOverride = std::string(driveFolder);
  if (!programFolderOverride.empty() && programFolderOverride.back() != '\\') programFolderOverride.push_back('\\');
}

std::string ProgramFolder() {
  if (!programFolderOverride.empty()) return programFolderOverride;
  char buffer[PATH_MAX + 1];
  const ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
  std::string folder = n > 0 ? std::string(buffer, size_t(n)) : std::string("/");
  const size_t slash = folder.rfind('/');
  folder = slash == std::string::npos || slash == 0 ? "/" : folder.substr(0, slash);
  std::string drive = ToDrivePath(folder);
  if (drive.empty() || drive.back() != '\\') drive.push_back('\\');
  return drive;
}

void SetCommandLine(int argc, char** argv) {
  arguments.clear();
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
}

const std::vector<std::string>& CommandLineArguments() { return arguments; }

void SetCommandLineArguments(std::vector<std::string> given) { arguments = std::move(given); }

bool StartProgram(std::string_view path, std::string_view parameters) {
  // What this program printed comes before anything the new one prints.
  detail::FlushStandardOutput();
  const std::string host = detail::HostOf(path);
  if (host.empty() || access(host.c_str(), X_OK) != 0) return false;
  std::string program = host, parameter(parameters);
  std::vector<char*> argv{program.data()};
  if (!parameter.empty()) argv.push_back(parameter.data());
  argv.push_back(nullptr);

  return detail::StartDetached(argv, false);
}

namespace detail {

bool StartDetached(std::vector<char*>& argv, bool searchPath, bool quiet) {
  // An intermediate child starts the program and leaves at once, so the
  // program is adopted by init and never becomes our zombie; its exit status
  // tells whether the program could be started.
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    setsid();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t grandchild;
    const int rc = searchPath ? posix_spawnp(&grandchild, argv[0], &actions, nullptr, argv.data(), environ)
                              : posix_spawn(&grandchild, argv[0], &actions, nullptr, argv.data(), environ);
    _exit(rc == 0 ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace detail

void IgnoreInterruptKey() { signal(SIGINT, SIG_IGN); }

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

std::optional<std::pair<unsigned, unsigned>> WindowsVersion() { return std::nullopt; }

void detail::WriteStandardOutputBytes(std::string_view text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t written = ::write(1, p, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += written;
    left -= size_t(written);
  }
}

bool ReadStandardInputLine(std::string& line) {
  line.clear();
  int c = detail::StdinReadByte();
  if (c < 0) return false;
  while (c >= 0 && c != '\n') {
    line.push_back(char(c));
    c = detail::StdinReadByte();
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::optional<std::string> EnvironmentValue(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void ReturnLargeBuffersToSystem() {
  // A fixed threshold also stops the allocator from raising it after each
  // large free, which would move later large buffers into its kept heap.
  static const bool done = mallopt(M_MMAP_THRESHOLD, 1 << 20) != 0;
  (void)done;
}

}  // namespace platform
