#include "tests/support/commands_e2e.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

std::string BuiltProgram(const std::string& name) { return std::string(ZORBEX_BIN_DIR) + "/" + name; }

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, const std::string& input,
                      const std::string& workingFolder) {
  // Standard input comes from a file, so a large input can never block the
  // child while the parent waits for its output.
  char inputPath[] = "/tmp/zorbex-e2e-input.XXXXXX";
  int inputFd = mkstemp(inputPath);
  if (inputFd < 0) throw std::runtime_error("mkstemp failed");
  if (!input.empty() && write(inputFd, input.data(), input.size()) != ssize_t(input.size()))
    throw std::runtime_error("write failed");
  lseek(inputFd, 0, SEEK_SET);
  unlink(inputPath);

  std::vector<std::string> env = environment;
  for (const char* name : {"PATH", "TZ", "LANG"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);

  std::vector<char*> argv;
  std::string programCopy = program;
  argv.push_back(programCopy.data());
  std::vector<std::string> args = arguments;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(inputFd, 0);
    dup2(pipeFds[1], 1);
    int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, 2);
    close(pipeFds[0]);
    if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(pipeFds[1]);
  close(inputFd);
  ProgramRun run;
  char buffer[8192];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, size_t(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::vector<std::pair<std::string, std::string>> SnapshotTree(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    std::string relative = fs::relative(e.path(), folder).string();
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
