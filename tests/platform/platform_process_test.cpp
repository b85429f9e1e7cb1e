// The running process: program folder, starting programs, standard input.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "tests/support/temp_drive.h"

namespace {

// Gives the folder of the running test binary without a trailing slash. readlink does not end the
// buffer with a NUL, so the byte count it returns sets the string's length, and everything from
// the last '/' on (the file name) is dropped.
std::string ExecutableFolder() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  std::string path(buffer, size_t(n));
  return path.substr(0, path.rfind('/'));
}

// ProgramFolder gives a host path while no drive maps the binary's folder, and a drive path once
// one does. Both forms end in a backslash.
TEST(PlatformProcess, ProgramFolderInEitherForm) {
  {
    // The temporary drive does not map the program's folder: host form.
    testsupport::TempDrive drive;
    const std::string folder = platform::ProgramFolder();
    // The trailing backslash lets a file name be appended directly. ToHostPath then turns that
    // separator back into '/', so "<folder>\ZORBEX.INI" becomes "<folder>/ZORBEX.INI".
    EXPECT_EQ(folder, ExecutableFolder() + "\\");
    EXPECT_EQ(platform::ToHostPath(folder + "ZORBEX.INI").value(), ExecutableFolder() + "/ZORBEX.INI");
  }
  // Mapping C to the host root makes every absolute host path reachable through C, so
  // ProgramFolder switches to the drive form. ReloadDriveMap is called so the changed variable is
  // read again.
  setenv("ZORBEX_DRIVES", "C=/", 1);
  platform::ReloadDriveMap();
  // ExecutableFolder starts with '/', so "/opt/build/tests" gives "C:/opt/build/tests\" and then
  // "C:\opt\build\tests\" once every '/' becomes a backslash.
  std::string expected = "C:" + ExecutableFolder() + "\\";
  for (char& c : expected) c = c == '/' ? '\\' : c;
  EXPECT_EQ(platform::ProgramFolder(), expected);
  // Restores the default drive map so later tests in the same process do not see drive C mapped to
  // the root.
  unsetenv("ZORBEX_DRIVES");
  platform::ReloadDriveMap();
}

TEST(PlatformProcess, CommandLineWithoutProgramName) {
  char program[] = "prog", first[] = "a b", second[] = "/x";
  char* argv[] = {program, first, second, nullptr};
  // argv[0] is "prog" and is left out of CommandLineArguments. "a b" stays one argument even with
  // its space.
  platform::SetCommandLine(3, argv);
  EXPECT_EQ(platform::CommandLineArguments(), (std::vector<std::string>{"a b", "/x"}));
}

// StartProgram hands its second argument to the program as exactly one parameter and returns
// without waiting for it.
TEST(PlatformProcess, StartProgramPassesOneParameter) {
  testsupport::TempDrive drive;
  // The script writes "$#|$1" to out.tmp and renames it to out.txt. The test waits for out.txt, so
  // it never reads a half-written file.
  drive.WriteFile("tool.sh",
                  "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$(dirname \"$0\")/out.tmp\"\n"
                  "mv \"$(dirname \"$0\")/out.tmp\" \"$(dirname \"$0\")/out.txt\"\n");
  // The script needs execute permission before StartProgram can run it.
  chmod(drive.Host("C:\\tool.sh").c_str(), 0755);
  ASSERT_TRUE(platform::StartProgram("C:\\tool.sh", "C:\\My Archive.vyk; echo no"));
  // It runs on its own; wait for its result file.
  for (int i = 0; i < 500 && !drive.Exists("out.txt"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // "1|..." shows that one parameter arrived with its space and "; echo no" untouched. No shell
  // split it or ran the echo.
  EXPECT_EQ(drive.ReadFile("out.txt"), "1|C:\\My Archive.vyk; echo no");
  // The intermediate child is reaped: no child of ours is left.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);

  // A missing program and a file without execute permission both make StartProgram return false.
  EXPECT_FALSE(platform::StartProgram("C:\\missing.exe", "x"));
  drive.WriteFile("plain.txt", "not executable");
  EXPECT_FALSE(platform::StartProgram("C:\\plain.txt", ""));
}

// Input has a CR LF line, an empty LF line and a last line with no line end. The child checks each
// read in order.
TEST(PlatformProcess, ReadStandardInputLines) {
  // A child process reads its standard input from a pipe.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The pipe's read end becomes file descriptor 0. Both original descriptors are closed so that
    // only the parent holds the write end; if the child kept it, its last read would never see end
    // of input.
    dup2(fds[0], 0);
    close(fds[0]);
    close(fds[1]);
    std::string a, b, c, d;
    // "first\r\n" gives "first" with the CR removed, and "\n" gives an empty line. "last" is
    // returned although no line end follows, and the fourth read returns false at end of input.
    const bool ok = platform::ReadStandardInputLine(a) && a == "first" && platform::ReadStandardInputLine(b) &&
                    b == "" && platform::ReadStandardInputLine(c) && c == "last" && !platform::ReadStandardInputLine(d);
    // _exit skips the test framework's exit handlers in the forked copy. The exit code alone
    // carries the result to the parent.
    _exit(ok ? 0 : 1);
  }
  close(fds[0]);
  const std::string input = "first\r\n\nlast";
  ASSERT_EQ(write(fds[1], input.data(), input.size()), ssize_t(input.size()));
  // Closing the write end is what gives the child end of input after "last".
  close(fds[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The child reports success only by a normal exit with code 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
