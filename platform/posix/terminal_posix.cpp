// Running this package's console tools on Linux: in the same terminal from
// a console program, in a terminal window from the graphical one; and the
// terminal's own services (asking without echo).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/posix/internal_posix.h"

namespace platform {

namespace {

// The host path of a program found on PATH (or the name itself when it
// names a folder); empty when there is none.
std::string FindOnPath(const std::string& name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string candidate = end > start ? list.substr(start, end - start) : std::string(".");
    candidate += '/';
    candidate.append(name);
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

}  // namespace

std::string ExecutableFileName(std::string_view name) { return std::string(name); }

bool RunConsoleProgram(std::string_view path, std::string_view parameter) {
  detail::FlushStandardOutput();
  const std::string host = detail::HostOf(path);
  if (host.empty() || access(host.c_str(), X_OK) != 0) return false;
  // The parameter is one argument, never seen by a shell.
  std::string program = host, argument(parameter);
  std::vector<char*> argv{program.data()};
  if (!argument.empty()) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The tool owns the terminal until it ends: it gets the terminal's line
  // mode with echo (this program may have switched echo off for its own key
  // reading), and Ctrl+C, which this program ignores, stops the tool.
  termios before{};
  const bool terminal = tcgetattr(0, &before) == 0;
  if (terminal) {
    termios mode = before;
    mode.c_lflag |= tcflag_t(ICANON | ECHO | ISIG | IEXTEN);
    mode.c_iflag |= tcflag_t(ICRNL);
    tcsetattr(0, TCSANOW, &mode);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child;
  const bool started = posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ) == 0;
  posix_spawnattr_destroy(&attributes);
  if (started) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
      if (errno != EINTR) break;
  }
  if (terminal) tcsetattr(0, TCSANOW, &before);
  return started;
}

std::vector<std::string> TerminalWindowCommand(const std::vector<std::string>& command) {
  std::vector<std::string> candidates;
  if (const char* chosen = std::getenv("TERMINAL"); chosen != nullptr && *chosen != 0) candidates.push_back(chosen);
  for (const char* known : {"x-terminal-emulator", "xterm", "konsole", "gnome-terminal", "xfce4-terminal"})
    candidates.push_back(known);
  for (const std::string& candidate : candidates) {
    const std::string found = FindOnPath(candidate);
    if (found.empty()) continue;
    std::vector<std::string> result{found, "-e"};
    result.insert(result.end(), command.begin(), command.end());
    return result;
  }
  return {};
}

bool StartCommand(const std::vector<std::string>& command) {
  if (command.empty()) return false;
  detail::FlushStandardOutput();
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return detail::StartDetached(argv, true, true);
}

std::string_view LineEnd() { return "\n"; }

bool IsInteractiveTerminal() { return isatty(0) == 1 && isatty(1) == 1; }

bool ReadLineWithoutEcho(std::string& line) {
  termios saved{};
  const bool terminal = tcgetattr(0, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;
    tcsetattr(0, TCSAFLUSH, &quiet);
  }
  const bool read = ReadStandardInputLine(line);
  if (terminal) tcsetattr(0, TCSAFLUSH, &saved);
  return read;
}

bool OwnsConsoleWindow() { return false; }

}  // namespace platform
