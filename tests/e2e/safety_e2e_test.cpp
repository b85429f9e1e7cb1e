// End-to-end tests of the console programs as a hostile archive, a hostile
// file system and a full disk meet them: names with control characters,
// concurrent creation of one archive path, files that cannot be replaced
// (run without root rights), a disk that fills up, folders that cannot be
// read, a device at the archive path, and runs killed part-way.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/commands_e2e.h"
#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;
using testsupport::ProgramRun;

namespace {

using testsupport::HasTemporaryFile;
using testsupport::PseudoRandom;
using testsupport::SnapshotTree;

// Each test gets its own TempDrive, removed with the fixture; root_ is its host folder, and every
// helper builds its paths below it.
class SafetyE2E : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    root_ = drive_.host();
    // Other users may enter the folder (the tests without root rights).
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    // HOME and XDG_DATA_HOME in Environment point here, so the program's per-user data stays
    // inside the test folder; the folders are made before any run.
    fs::create_directories(root_ + "/home/.local/share");
    // Unlike the help tests, a program that was not built fails these tests instead of skipping
    // them.
    ASSERT_TRUE(fs::exists(testsupport::BuiltProgram(GetParam())));
  }

  // Host path, and the path as the program takes it.
  std::string H(const std::string& relative) const { return root_ + "/" + relative; }
  // H names a file as the host sees it; P names the same file as the program under test takes it,
  // through ProgramPath.
  std::string P(const std::string& relative) const { return testsupport::ProgramPath(GetParam(), H(relative)); }

  std::vector<std::string> Environment() const {
    // Drive C is the test folder and D the host's root, the two entries separated by ';'.
    return {"ZORBEX_DRIVES=C=" + root_ + ";D=/", "HOME=" + root_ + "/home",
            "XDG_DATA_HOME=" + root_ + "/home/.local/share"};
  }

  ProgramRun Run(std::vector<std::string> arguments) const {
    // Added after the case's own switches on every run, so no ZORBEX.INI changes what the switches
    // select.
    arguments.push_back("/ini-");
    return testsupport::RunProgram(testsupport::BuiltProgram(GetParam()), arguments, Environment(), "", root_);
  }

  // Runs the program as an ordinary user: as root, through setpriv as the
  // user "nobody", on a copy of the program in the test folder (the build
  // folder may not be open to that user).
  ProgramRun RunWithoutRootRights(std::vector<std::string> arguments) const {
    arguments.push_back("/ini-");
    // A user who is not root already lacks root rights, so the built program runs in place.
    if (geteuid() != 0)
      return testsupport::RunProgram(testsupport::BuiltProgram(GetParam()), arguments, Environment(), "", root_);
    const std::string bin = P("bin");
    fs::create_directories(bin);
    const fs::path built = testsupport::BuiltProgram(GetParam());
    // The program reads its configuration and module library from its own folder, so all three
    // files are copied together; overwrite_existing lets one test call this several times.
    for (const std::string& name : {GetParam(), std::string("ZORBEX.INI"), std::string("ZRBXSFXM.DAT")})
      fs::copy_file(built.parent_path() / name, bin + "/" + name, fs::copy_options::overwrite_existing);
    // Opens the copy folder to every user, so user 65534 can enter it and run the program.
    fs::permissions(bin, fs::perms::all);
    // Both the real and effective ids change, and --clear-groups drops root's extra groups, so no
    // group permission gives the run access.
    std::vector<std::string> setpriv = {"--reuid=65534", "--regid=65534", "--clear-groups", bin + "/" + GetParam()};
    setpriv.insert(setpriv.end(), arguments.begin(), arguments.end());
    // setpriv is what gets started; the copied program and its arguments follow its own options.
    return testsupport::RunProgram("/usr/bin/setpriv", setpriv, Environment(), "", root_);
  }

  testsupport::TempDrive drive_;
  std::string root_;
};

// A name holding escape, bell and newline bytes is archived, shown with each control byte escaped,
// and refused on extraction.
TEST_P(SafetyE2E, ControlCharactersInNamesAreShownEscapedAndNotExtracted) {
  if (testsupport::IsWindowsProgram(GetParam())) GTEST_SKIP() << "Windows names cannot hold control characters";
  const std::string hostile = "evil\x1B]0;owned\x07\x1B[2Jname\nFAKE.txt";
  testsupport::WriteProgramFile(P("src/" + hostile), "payload");
  testsupport::WriteProgramFile(P("src/ok.txt"), "ok");
  // Each control byte becomes \x and two uppercase hex digits: 0x1B gives \x1B, 0x07 gives \x07,
  // the newline gives \x0A; other bytes stay as they are.
  const std::string shown = "evil\\x1B]0;owned\\x07\\x1B[2Jname\\x0AFAKE.txt";

  ProgramRun add = Run({P("src"), P("a.vyk"), "/a"});
  ASSERT_EQ(add.exitCode, 0) << add.output;
  EXPECT_NE(add.output.find("Compressing: " + P("src/") + shown + " - Ok ("), std::string::npos) << add.output;
  ProgramRun list = Run({P("a.vyk"), "/l"});
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_NE(list.output.find("(0). \\src\\" + shown + ", 7/"), std::string::npos) << list.output;

  ProgramRun extract = Run({P("a.vyk"), P("out"), "/x"});
  EXPECT_EQ(extract.exitCode, 1);
  EXPECT_NE(extract.output.find("ERROR(54): Unsafe path in archive, refused (\"\\src\\" + shown + "\" into \"" +
                                P("out") + "\")."),
            std::string::npos)
      << extract.output;
  // The refusal comes before anything is written: not even the out folder exists, so ok.txt is not
  // extracted either.
  EXPECT_FALSE(fs::exists(P("out")));
  // No output may carry a raw ESC or BEL byte; the string is built with an explicit length of 2.
  for (const ProgramRun* run : {&add, &list, &extract})
    EXPECT_EQ(run->output.find_first_of(std::string("\x1B\x07", 2)), std::string::npos);
}

// Two runs create the same archive path at once; the result must be the whole archive of one of
// them, with nothing of the other.
TEST_P(SafetyE2E, ConcurrentCreatesOfOnePathEachLeaveAWholeArchive) {
  for (int i = 0; i < 2; ++i) {
    // 12 << 20 = 12582912 bytes per source, with seeds 7 and 8, so the two archives differ.
    testsupport::WriteProgramFile(P("src" + std::to_string(i) + "/big.bin"), PseudoRandom(12 << 20, 7 + i));
    testsupport::WriteProgramFile(P("src" + std::to_string(i) + "/note.txt"), "source " + std::to_string(i));
  }
  ProgramRun runs[2];
  // Each thread writes only its own slot of runs, and the slots are read only after both joins.
  std::thread first([&] { runs[0] = Run({P("src0"), P("same.vyk"), "/a"}); });
  std::thread second([&] { runs[1] = Run({P("src1"), P("same.vyk"), "/a"}); });
  first.join();
  second.join();
  EXPECT_EQ(runs[0].exitCode, 0) << runs[0].output;
  EXPECT_EQ(runs[1].exitCode, 0) << runs[1].output;

  EXPECT_EQ(Run({P("same.vyk"), "/t"}).exitCode, 0);
  ProgramRun extract = Run({P("same.vyk"), P("out"), "/x"});
  ASSERT_EQ(extract.exitCode, 0) << extract.output;
  // The winner is whichever source folder the extraction produced.
  const std::string winner = fs::exists(H("out/src0")) ? "src0" : "src1";
  EXPECT_EQ(SnapshotTree(P("out/" + winner)), SnapshotTree(P(winner)));
  // The entry count rules out files of the other source lying beside the winner's.
  EXPECT_EQ(SnapshotTree(P("out")).size(), 3u);
  // Neither the winning nor the losing write leaves a temporary file anywhere in the test folder.
  EXPECT_FALSE(HasTemporaryFile(root_));
}

TEST_P(SafetyE2E, FilesThatCannotBeReplacedAreKeptWithoutRootRights) {
  if (testsupport::IsWindowsProgram(GetParam()))
    GTEST_SKIP() << "wine runs only for the owner of its prefix; folder permissions are not Windows ACLs";
  testsupport::WriteProgramFile(P("src/a.txt"), "new a");
  // Made with the test's own rights before any folder is closed; it is the source of the extract
  // and convert runs.
  ASSERT_EQ(Run({P("src"), P("good.vyk"), "/a"}).exitCode, 0);
  // A folder its owner has closed: the files in it are writable, but the
  // folder allows no new names and no renames.
  testsupport::WriteProgramFile(P("locked/old.vyk"), "earlier archive");
  testsupport::WriteProgramFile(P("locked/old.exe"), "earlier program");
  testsupport::WriteProgramFile(P("locked/out/src/a.txt"), "old a");
  // The files are open to any writer, so only the folder's rights protect them: unchanged contents
  // at the end show that no run rewrote them in place.
  for (const char* file : {"locked/old.vyk", "locked/old.exe", "locked/out/src/a.txt"})
    fs::permissions(P(file), fs::perms::all);
  for (const char* folder : {"locked", "locked/out", "locked/out/src"})
    fs::permissions(P(folder), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec |
                                   fs::perms::group_read | fs::perms::group_exec);

  // Each of the three refused runs exits 1; the old files' contents are checked after all of them.
  ProgramRun create = RunWithoutRootRights({P("src"), P("locked/old.vyk"), "/a"});
  EXPECT_EQ(create.exitCode, 1) << create.output;
  EXPECT_NE(create.output.find("ERROR(2): Destination file already exists, unable to delete it."), std::string::npos)
      << create.output;
  ProgramRun extract = RunWithoutRootRights({P("good.vyk"), P("locked/out"), "/x"});
  EXPECT_EQ(extract.exitCode, 1) << extract.output;
  EXPECT_NE(extract.output.find("ERROR(42): Unable to create destination file."), std::string::npos) << extract.output;
  ProgramRun convert = RunWithoutRootRights({P("good.vyk"), P("locked/old.exe"), "/d2sfx", "/at=1"});
  EXPECT_EQ(convert.exitCode, 1) << convert.output;

  // A drop box (may be entered and written, not listed) takes the files.
  fs::create_directories(P("dropbox"));
  fs::permissions(P("dropbox"), fs::perms::owner_all | fs::perms::group_write | fs::perms::group_exec |
                                    fs::perms::others_write | fs::perms::others_exec);
  // The extraction must succeed without listing its destination, making dropbox/src itself.
  ProgramRun drop = RunWithoutRootRights({P("good.vyk"), P("dropbox"), "/x"});
  EXPECT_EQ(drop.exitCode, 0) << drop.output;
  EXPECT_EQ(testsupport::ReadProgramFile(P("dropbox/src/a.txt")), "new a");

  EXPECT_EQ(testsupport::ReadProgramFile(P("locked/old.vyk")), "earlier archive");
  EXPECT_EQ(testsupport::ReadProgramFile(P("locked/old.exe")), "earlier program");
  EXPECT_EQ(testsupport::ReadProgramFile(P("locked/out/src/a.txt")), "old a");
}

// A small file system that fills up during the write.
TEST_P(SafetyE2E, AFullDiskKeepsTheEarlierFiles) {
  const std::string small = H("small");
  fs::create_directories(small);
  // The mount is only tried as root; 1m is a third of the 3 << 20 = 3145728 byte source file.
  if (geteuid() != 0 || mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "mounting a small file system needs root; console_tests inject the same write failures";
  // The destructor runs on every exit from the test, a failed ASSERT included; MNT_DETACH lets the
  // unmount go through even if something still holds a file there.
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{small};

  testsupport::WriteProgramFile(P("src/big.bin"), PseudoRandom(3 << 20, 11));
  ASSERT_EQ(Run({P("src"), P("good.vyk"), "/a"}).exitCode, 0);
  // Written after the mount, so the earlier files live on the small file system.
  testsupport::WriteProgramFile(P("small/arch.vyk"), "earlier archive");
  testsupport::WriteProgramFile(P("small/out/src/big.bin"), "old big");

  ProgramRun create = Run({P("src"), P("small/arch.vyk"), "/a"});
  EXPECT_EQ(create.exitCode, 1) << create.output;
  EXPECT_NE(create.output.find("ERROR(19): Error writing data to file."), std::string::npos) << create.output;
  EXPECT_EQ(testsupport::ReadProgramFile(P("small/arch.vyk")), "earlier archive");

  ProgramRun extract = Run({P("good.vyk"), P("small/out"), "/x"});
  EXPECT_EQ(extract.exitCode, 1) << extract.output;
  EXPECT_NE(extract.output.find("ERROR(53): Error writing data to destination file."), std::string::npos)
      << extract.output;
  EXPECT_EQ(testsupport::ReadProgramFile(P("small/out/src/big.bin")), "old big");
  // The failed writes leave no temporary file on the full file system either.
  EXPECT_FALSE(HasTemporaryFile(small));
}

// An unreadable folder and a too-deep chain are each named in a warning and left out, the rest is
// archived, and the run exits 1.
TEST_P(SafetyE2E, FoldersLeftOutAreNamedAndTheRestIsArchived) {
  if (testsupport::IsWindowsProgram(GetParam()))
    GTEST_SKIP() << "wine runs only for the owner of its prefix; folder permissions are not Windows ACLs";
  testsupport::WriteProgramFile(H("src/a.txt"), "kept");
  testsupport::WriteProgramFile(H("src/locked/secret.txt"), "unreadable");
  fs::create_directories(H("src/empty"));
  const testsupport::TooDeepChain chain = testsupport::MakeTooDeepChain(H("src/deep"));
  fs::create_directories(H("out"));
  fs::permissions(H("out"), fs::perms::all);
  // Only a run without root rights is refused here, which is why the add goes through
  // RunWithoutRootRights.
  fs::permissions(H("src/locked"), fs::perms::none);

  ProgramRun add = RunWithoutRootRights({P("src"), P("out/a.vyk"), "/a"});
  // Restored right after the run, before any assertion can end the test, so the temporary folder
  // can be removed.
  fs::permissions(H("src/locked"), fs::perms::owner_all);
  EXPECT_EQ(add.exitCode, 1) << add.output;
  const size_t created = add.output.find("INFORMATION: Archive file created.");
  ASSERT_NE(created, std::string::npos) << add.output;
  const std::string locked =
      "WARNING: Folder could not be read, left out: \"" + H("src/locked") + "\" (permission denied).\n";
  const std::string deep =
      "WARNING: Folder could not be read, left out: \"" + H("src/deep/" + testsupport::TooDeepChainElement());
  EXPECT_GT(add.output.find(locked), created) << add.output;
  const size_t deepAt = add.output.find(deep);
  EXPECT_GT(deepAt, created) << add.output;
  // The deep warning is matched only by its start, then its reason is searched for after it.
  EXPECT_NE(add.output.find("\" (path too long).\n", deepAt), std::string::npos) << add.output;
  // Nothing else is reported: the empty folder is no omission.
  size_t warnings = 0;
  for (size_t at = add.output.find("WARNING:"); at != std::string::npos; at = add.output.find("WARNING:", at + 1))
    ++warnings;
  // Exactly two warnings: the locked folder and the deep chain.
  EXPECT_EQ(warnings, 2u) << add.output;

  ProgramRun extract = Run({P("out/a.vyk"), P("back"), "/x"});
  ASSERT_EQ(extract.exitCode, 0) << extract.output;
  EXPECT_EQ(testsupport::ReadProgramFile(H("back/src/a.txt")), "kept");
  EXPECT_TRUE(fs::is_directory(H("back/src/empty")));
  // The locked folder's file is absent and the empty folder is recreated.
  EXPECT_FALSE(fs::exists(H("back/src/locked/secret.txt")));
}

TEST_P(SafetyE2E, ADeviceOrFifoAtTheArchivePathIsRefusedAndKept) {
  if (testsupport::IsWindowsProgram(GetParam())) GTEST_SKIP() << "Windows has no device nodes or fifos in a folder";
  testsupport::WriteProgramFile(H("src/a.txt"), "text");
  // A fifo can be made without privilege; the device node below is tried and used only if mknod
  // succeeds.
  ASSERT_EQ(mkfifo(H("pipe.vyk").c_str(), 0644), 0);
  std::vector<std::string> targets = {"pipe.vyk"};
  // A device node where the tests may make one (the null device's numbers).
  if (mknod(H("null.vyk").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) targets.push_back("null.vyk");
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    struct stat before;
    ASSERT_EQ(lstat(H(target).c_str(), &before), 0);
    // Refused both with overwrite on and with it off (/o is a default).
    for (const char* overwrite : {"/o", "/o-"}) {
      ProgramRun add = Run({P("src"), P(target), "/a", overwrite});
      EXPECT_EQ(add.exitCode, 1) << add.output;
      EXPECT_NE(add.output.find("ERROR(2): Destination file already exists, unable to delete it."), std::string::npos)
          << add.output;
    }
    struct stat after;
    ASSERT_EQ(lstat(H(target).c_str(), &after), 0);
    // The same mode and inode mean the node was neither replaced nor turned into a regular file.
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  // No verification dump was written beside them either.
  for (const auto& entry : fs::directory_iterator(root_)) EXPECT_NE(entry.path().extension(), ".dbg") << entry.path();
}

// Starts the program and kills it (SIGKILL) after the delay; true when it
// was still running then.
bool KilledPartWay(const std::string& program, std::vector<std::string> arguments,
                   const std::vector<std::string>& environment, std::chrono::milliseconds delay) {
  // execve hands the child only these variables, so PATH is added to a copy of the caller's list.
  std::vector<std::string> env = environment;
  env.push_back("PATH=/usr/bin:/bin");
  // The pointers come from the local copies of the arguments and the environment, which stay
  // unchanged until execve.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_WRONLY);
    // Output is thrown away; only the files a run leaves behind are judged.
    dup2(devNull, 1);
    dup2(devNull, 2);
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve fails; _exit leaves the parent's exit handlers unrun in the child.
    _exit(127);
  }
  std::this_thread::sleep_for(delay);
  // WNOHANG returns 0 while the child has not exited, so this tells whether it was still going at
  // the delay.
  const bool running = waitpid(pid, nullptr, WNOHANG) == 0;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return running;
}

TEST_P(SafetyE2E, AKilledRunLeavesNoTemporaryFile) {
  if (testsupport::IsWindowsProgram(GetParam()))
    GTEST_SKIP() << "Windows has no unnamed files: a killed run leaves its temporary name for the next one";
  // Large enough that a run takes a while; quick to pack (repeated bytes).
  testsupport::WriteProgramFile(H("src/big.bin"), std::string(size_t(400) << 20, 'z'));
  testsupport::WriteProgramFile(H("src/small.txt"), "small");
  // good.vyk is made whole first, so every extraction below reads a complete archive.
  ASSERT_EQ(Run({P("src"), P("good.vyk"), "/a"}).exitCode, 0);
  std::vector<std::string> environment = Environment();
  environment.push_back("ZORBEX_THREADS=1");
  const std::string program = testsupport::BuiltProgram(GetParam());

  int killed = 0;
  // At each delay a run either finishes or is killed; only killed runs count toward the final
  // check.
  for (int delay : {30, 120, 300}) {
    SCOPED_TRACE(delay);
    // out is emptied for each delay, so files of earlier runs are not judged again.
    fs::remove_all(H("out"));
    fs::create_directories(H("out"));
    // A run that ended before the kill made its file whole; one that was
    // killed made nothing, and neither leaves a temporary file.
    if (KilledPartWay(program, {P("src"), P("out/new.vyk"), "/a", "/ini-"}, environment,
                      std::chrono::milliseconds(delay))) {
      ++killed;
      // Its verification dumps come into place with the archive, or not at all.
      const bool made = fs::exists(H("out/new.vyk"));
      for (const auto& entry : fs::directory_iterator(H("out"))) {
        if (entry.path().extension() == ".dbg") {
          EXPECT_TRUE(made) << entry.path();
        }
      }
      // In this branch made must be false, so any .dbg file found also fails the check above.
      EXPECT_FALSE(made);
    }
    if (KilledPartWay(program, {P("good.vyk"), P("out/x"), "/x", "/ini-"}, environment,
                      std::chrono::milliseconds(delay))) {
      ++killed;
      // A killed extraction leaves big.bin absent or at its full 400 << 20 = 419430400 bytes.
      EXPECT_FALSE(fs::exists(H("out/x/src/big.bin")) && fs::file_size(H("out/x/src/big.bin")) != size_t(400) << 20);
    }
    // Whether killed or finished, no run leaves a temporary file.
    EXPECT_FALSE(HasTemporaryFile(H("out")));
  }
  // Fails if all six runs had finished before their kill, which would leave the checks above
  // untested.
  EXPECT_GT(killed, 0) << "no run was still going when it was killed";
}

TEST_P(SafetyE2E, StaleTemporaryFilesOfKilledRunsAreRemoved) {
  if (testsupport::IsWindowsProgram(GetParam()))
    GTEST_SKIP() << "a file held open is told by its lock on this host, by its sharing on Windows";
  testsupport::WriteProgramFile(H("src/a.txt"), "text");
  ASSERT_EQ(Run({P("src"), P("good.vyk"), "/a"}).exitCode, 0);
  // Of the four names, stale, recent and held carry sixteen hex digits after the prefix, and other
  // does not.
  const std::string stale = ".~zrbx-0123456789abcdef.tmp", recent = ".~zrbx-fedcba9876543210.tmp",
                    held = ".~zrbx-00000000ffffffff.tmp", other = ".~zrbx-notours.tmp";
  for (const std::string& folder : {std::string("arch"), std::string("out/src")}) {
    SCOPED_TRACE(folder);
    for (const std::string& name : {stale, recent, held, other})
      testsupport::WriteProgramFile(H(folder + "/" + name), "left over");
    // Only recent keeps the current time, so age alone is not enough to remove a file.
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const std::string& name : {stale, held, other}) fs::last_write_time(H(folder + "/" + name), hourAgo);
    // A writer still at work holds its file.
    const int holder = open(H(folder + "/" + held).c_str(), O_RDONLY);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);

    // One folder is an archive's destination, the other lies inside an extraction's destination.
    ProgramRun run = folder == "arch" ? Run({P("src"), P("arch/a.vyk"), "/a"}) : Run({P("good.vyk"), P("out"), "/x"});
    // Closing the descriptor releases the lock once the run is over.
    close(holder);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(H(folder + "/" + stale)));
    // recent is too new, held is locked and other has the wrong form, so only stale is removed.
    for (const std::string& name : {recent, held, other}) EXPECT_TRUE(fs::exists(H(folder + "/" + name))) << name;
  }
}

// One instance per console program, named by ProgramName.
INSTANTIATE_TEST_SUITE_P(Programs, SafetyE2E, ::testing::ValuesIn(testsupport::ConsolePrograms()),
                         testsupport::ProgramName);

}  // namespace
