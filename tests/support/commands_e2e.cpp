#include "tests/support/commands_e2e.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/platform.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// A 64-bit Windows program: ZRBX64c.exe wherever it is, or any program of
// the x86-64 Windows build.
bool Is64(const std::string& program) {
  return fs::path(program).filename().string().find("64") != std::string::npos ||
         program.find("/windows-x86_64/") != std::string::npos;
}

std::string WinePrefix(const std::string& program) {
  return std::string(ZORBEX_WINE_PREFIXES) + (Is64(program) ? "/win64" : "/win32");
}

// Makes the program's wine prefix once (a lock keeps parallel tests from
// making it twice); false when wine cannot make it.
bool EnsureWinePrefix(const std::string& program) {
  const std::string prefix = WinePrefix(program);
  // Marked once wineboot has made it: the registry files themselves are
  // written only when the wine server saves them, maybe long after.
  const std::string ready = prefix + "/.zorbex-ready";
  if (fs::exists(ready)) return true;
  fs::create_directories(ZORBEX_WINE_PREFIXES);
  const int lock = open((std::string(ZORBEX_WINE_PREFIXES) + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0) return false;
  flock(lock, LOCK_EX);
  bool made = fs::exists(ready);
  if (!made) {
    // The server wants the prefix folder to exist before it starts.
    fs::create_directories(prefix);
    std::string command;
    for (const std::string& entry : WineEnvironment(program)) {
      const size_t equals = entry.find('=');
      command += entry.substr(0, equals + 1) + "'" + entry.substr(equals + 1) + "' ";
    }
    command += std::string("WINEARCH=") + (Is64(program) ? "win64" : "win32") + " '" + WineLoader(program) +
               "' wineboot -i >/dev/null 2>&1 </dev/null";
    made = std::system(command.c_str()) == 0;
    if (made) std::ofstream(ready) << "made by wineboot\n";
  }
  flock(lock, LOCK_UN);
  close(lock);
  return made;
}

}  // namespace

std::string BuiltProgram(const std::string& name) {
  if (IsWindowsProgram(name))
    return std::string(ZORBEX_BINARY_DIR) + (Is64(name) ? "/windows-x86_64/bin/" : "/windows-i686/bin/") + name;
  return std::string(ZORBEX_BIN_DIR) + "/" + name;
}

bool IsWindowsProgram(const std::string& name) { return name.ends_with(".exe"); }

std::vector<std::string> ConsolePrograms() {
  std::vector<std::string> programs = {"ZRBX64c", "ZRBX32c"};
  for (const std::string name : {"ZRBX64c.exe", "ZRBX32c.exe"})
    if (fs::exists(BuiltProgram(name)) && fs::exists(WineLoader(name))) programs.push_back(name);
  return programs;
}

std::string ProgramPath(const std::string& program, const std::string& hostPath) {
  if (!IsWindowsProgram(program)) return hostPath;
  std::string path = "Z:" + hostPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::vector<std::string> WineEnvironment(const std::string& program) {
  if (!IsWindowsProgram(program)) return {};
  // winedbg.exe=d: a crash ends the program with its exit code instead of
  // printing a backtrace into its output.
  return {"WINEPREFIX=" + WinePrefix(program), "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=;winedbg.exe=d"};
}

std::string HostPath(const std::string& path) {
  if (path.rfind("Z:\\", 0) != 0) return path;
  std::string host = path.substr(2);
  for (char& c : host)
    if (c == '\\') c = '/';
  return host;
}

std::string ProgramDateText(const std::string& program, double dateTime) {
  if (!IsWindowsProgram(program)) return platform::FormatDateTime(dateTime);
  char number[64];
  std::snprintf(number, sizeof number, "%.12f", dateTime);
  const std::string helper = fs::path(BuiltProgram(program)).parent_path() / "date_text.exe";
  const ProgramRun run = RunProgram(helper, {number}, {});
  return run.output.substr(0, run.output.find('\n'));
}

std::string WineLoader(const std::string& program) { return Is64(program) ? ZORBEX_WINE64 : ZORBEX_WINE32; }

ProgramRun RunProgram(const std::string& givenProgram, const std::vector<std::string>& givenArguments,
                      const std::vector<std::string>& givenEnvironment, const std::string& input,
                      const std::string& workingFolder) {
  // A Windows program runs under the wine loader of its processor.
  const std::string name = fs::path(givenProgram).filename().string();
  const bool windows = IsWindowsProgram(name);
  // The processor's prefix and loader: by the name, or by the build folder.
  const std::string kind = Is64(givenProgram) ? "ZRBX64c.exe" : "ZRBX32c.exe";
  std::string program = givenProgram;
  std::vector<std::string> arguments = givenArguments;
  std::vector<std::string> environment = givenEnvironment;
  if (windows) {
    if (!EnsureWinePrefix(kind)) throw std::runtime_error("no wine prefix for " + name);
    arguments.insert(arguments.begin(), givenProgram);
    program = WineLoader(kind);
    for (const std::string& entry : WineEnvironment(kind)) environment.push_back(entry);
    if (const char* home = std::getenv("HOME")) environment.push_back(std::string("HOME=") + home);
  }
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

  // Standard output goes to a file too: wine's helper processes inherit it
  // and may outlive the program, so the end of a pipe would come only when
  // they are gone; the program's own end is what counts.
  char outputPath[] = "/tmp/zorbex-e2e-output.XXXXXX";
  const int outputFd = mkstemp(outputPath);
  if (outputFd < 0) throw std::runtime_error("mkstemp failed");
  unlink(outputPath);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(inputFd, 0);
    dup2(outputFd, 1);
    int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, 2);
    if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(inputFd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  ProgramRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  char buffer[8192];
  ssize_t n;
  off_t at = 0;
  while ((n = pread(outputFd, buffer, sizeof buffer, at)) > 0) {
    run.output.append(buffer, size_t(n));
    at += n;
  }
  close(outputFd);
  run.raw = run.output;
  if (windows) {
    std::string text;
    for (size_t i = 0; i < run.output.size(); ++i)
      if (!(run.output[i] == '\r' && i + 1 < run.output.size() && run.output[i + 1] == '\n')) text += run.output[i];
    run.output = std::move(text);
  }
  return run;
}

std::vector<std::pair<std::string, std::string>> SnapshotTree(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> entries;
  const std::string host = HostPath(folder);
  for (const auto& e : fs::recursive_directory_iterator(host)) {
    std::string relative = fs::relative(e.path(), host).string();
    if (e.is_directory())
      entries.emplace_back(relative + "/", "");
    else
      entries.emplace_back(relative, ReadProgramFile(e.path().string()));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::string ReadProgramFile(const std::string& path) {
  std::ifstream in(HostPath(path), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteProgramFile(const std::string& path, const std::string& content) {
  const std::string host = HostPath(path);
  fs::create_directories(fs::path(host).parent_path());
  std::ofstream(host, std::ios::binary) << content;
}

std::vector<ForeignName> NamesWindowsCannotHold() {
  const std::string tooLong(256, 'n');
  std::vector<ForeignName> names = {{"CON", "CON"},
                                    {"Con", "Con"},
                                    {"nul.txt", "nul.txt"},
                                    {"COM1", "COM1"},
                                    {"COM¹.txt", "COM¹.txt"},
                                    {"LPT³", "LPT³"},
                                    {"CONIN$", "CONIN$"},
                                    {"trailing dot.", "trailing dot."},
                                    {"trailing space ", "trailing space "},
                                    {"*", "*"},
                                    {"<", "<"},
                                    {"\"", "\""},
                                    {"|", "|"},
                                    {"a?b", "a?b"},
                                    {":", ":", false},
                                    {"aux/inside.txt", "aux\\"},
                                    {"folder./inside.txt", "folder.\\"},
                                    {tooLong, tooLong, false}};
  return names;
}

}  // namespace testsupport
