// Desktop services of the graphical program: process priority, the user's
// text editor, and documents and addresses opened with the desktop's application.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/posix/internal_posix.h"

extern char** environ;

namespace platform {

bool SetProcessPriorityLevel(unsigned level) {
  static constexpr int kNice[6] = {19, 10, 0, -5, -10, -20};
  if (level > 5) return false;
  // Every thread has a nice value of its own: each one is set.
  std::vector<pid_t> threads;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks))
      if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9') threads.push_back(pid_t(std::atoi(entry->d_name)));
    closedir(tasks);
  }
  if (threads.empty()) threads.push_back(0);
  bool anySet = false;
  for (const pid_t thread : threads) {
    // Without the privilege to go as high as asked, the highest allowed.
    for (int nice = kNice[level]; nice <= 19; ++nice) {
      if (setpriority(PRIO_PROCESS, id_t(thread), nice) == 0) {
        anySet = true;
        break;
      }
      if (errno != EACCES && errno != EPERM) break;
    }
  }
  return anySet;
}

namespace {

// Runs a program with the arguments (no shell) and returns its standard
// output; nullopt when it cannot be run or fails.
std::optional<std::string> OutputOf(const std::vector<std::string>& command) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  std::vector<std::string> copy = command;
  for (std::string& item : copy) argv.push_back(item.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  const int rc = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (rc != 0) {
    close(pipeEnds[0]);
    return std::nullopt;
  }
  // A helper that leaves something holding the pipe open must not keep the
  // window waiting: five seconds at most.
  std::string output;
  char buffer[4096];
  int waited = 0;
  for (;;) {
    pollfd p{pipeEnds[0], POLLIN, 0};
    const int ready = poll(&p, 1, 100);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      if ((waited += 100) >= 5000) {
        kill(child, SIGKILL);
        break;
      }
      continue;
    }
    const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buffer, size_t(n));
  }
  close(pipeEnds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

// The folders where desktop entries live, most personal first.
std::vector<std::string> ApplicationFolders() {
  std::vector<std::string> folders;
  const char* home = std::getenv("HOME");
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && *dataHome)
    folders.push_back(std::string(dataHome) + "/applications/");
  else if (home && *home)
    folders.push_back(std::string(home) + "/.local/share/applications/");
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  std::string dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
  std::stringstream list(dirs);
  for (std::string dir; std::getline(list, dir, ':');)
    if (!dir.empty()) folders.push_back(dir + "/applications/");
  return folders;
}

// The Exec line of a desktop entry's main group; nullopt when the entry has
// none or runs in a terminal (a graphical program has none to give it).
std::optional<std::string> ExecLineOf(const std::string& desktopFile) {
  std::ifstream in(desktopFile);
  if (!in) return std::nullopt;
  bool mainGroup = false;
  std::optional<std::string> exec;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      mainGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!mainGroup) continue;
    if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
    if (line == "Terminal=true") return std::nullopt;
  }
  return exec;
}

}  // namespace

// Splits a desktop entry's Exec value into arguments (its quoting rules) and
// puts the file where the field codes ask for a file or URL; without such a
// code the file is appended.  Codes without meaning here are dropped.
std::vector<std::string> ExpandDesktopExec(std::string_view exec, const std::string& file) {
  std::vector<std::string> arguments;
  bool fileUsed = false;
  size_t i = 0;
  while (i < exec.size()) {
    while (i < exec.size() && exec[i] == ' ') ++i;
    if (i >= exec.size()) break;
    std::string argument;
    bool quoted = false, isFieldCodeOnly = false;
    if (exec[i] == '"') {
      quoted = true;
      for (++i; i < exec.size() && exec[i] != '"'; ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
        argument.push_back(exec[i]);
      }
      if (i < exec.size()) ++i;
    } else {
      for (; i < exec.size() && exec[i] != ' '; ++i) argument.push_back(exec[i]);
    }
    if (!quoted) {
      std::string expanded;
      for (size_t k = 0; k < argument.size(); ++k) {
        if (argument[k] != '%' || k + 1 >= argument.size()) {
          expanded.push_back(argument[k]);
          continue;
        }
        const char code = argument[++k];
        if (code == '%')
          expanded.push_back('%');
        else if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
          expanded += file;
          fileUsed = true;
        } else if (argument.size() == 2) {
          isFieldCodeOnly = true;
        }
      }
      argument = expanded;
    }
    if (!isFieldCodeOnly && !(argument.empty() && !quoted)) arguments.push_back(argument);
  }
  if (!fileUsed) arguments.push_back(file);
  return arguments;
}

bool OpenInTextEditor(std::string_view path) {
  const std::string host = detail::HostOf(path);
  if (host.empty()) return false;
  const std::optional<std::string> answer = OutputOf({"xdg-mime", "query", "default", "text/plain"});
  if (!answer) return false;
  std::string entry = *answer;
  while (!entry.empty() && (entry.back() == '\n' || entry.back() == ' ')) entry.pop_back();
  const size_t firstEnd = entry.find_first_of(";\n");
  if (firstEnd != std::string::npos) entry.resize(firstEnd);
  if (entry.empty() || entry.find('/') != std::string::npos) return false;
  std::optional<std::string> exec;
  for (const std::string& folder : ApplicationFolders())
    if ((exec = ExecLineOf(folder + entry))) break;
  if (!exec) return false;
  std::vector<std::string> arguments = ExpandDesktopExec(*exec, host);
  if (arguments.empty()) return false;
  std::vector<char*> argv;
  for (std::string& item : arguments) argv.push_back(item.data());
  argv.push_back(nullptr);
  // The editor gets no part of this program's standard streams.
  detail::FlushStandardOutput();
  return detail::StartDetached(argv, true, true);
}

namespace {

bool OpenWithXdg(std::string target) {
  std::string opener = "xdg-open";
  std::vector<char*> argv{opener.data(), target.data(), nullptr};
  return detail::StartDetached(argv, true, true);
}

}  // namespace

bool OpenDocument(std::string_view path) {
  const std::string host = detail::HostOf(path);
  return !host.empty() && OpenWithXdg(host);
}

bool OpenAddress(std::string_view address) { return OpenWithXdg(std::string(address)); }

}  // namespace platform
