// End-to-end tests of the console programs as a hostile archive, a hostile
// file system and a full disk meet them: names with control characters,
// concurrent creation of one archive path, files that cannot be replaced
// (run without root rights), and a disk that fills up.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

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

class SafetyE2E : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    root_ = drive_.host();
    // Other users may enter the folder (the tests without root rights).
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(root_ + "/home/.local/share");
    ASSERT_TRUE(fs::exists(testsupport::BuiltProgram(GetParam())));
  }

  // Host path, and the path as the program takes it.
  std::string H(const std::string& relative) const { return root_ + "/" + relative; }
  std::string P(const std::string& relative) const { return testsupport::ProgramPath(GetParam(), H(relative)); }

  std::vector<std::string> Environment() const {
    return {"ZORBEX_DRIVES=C=" + root_ + ";D=/", "HOME=" + root_ + "/home",
            "XDG_DATA_HOME=" + root_ + "/home/.local/share"};
  }

  ProgramRun Run(std::vector<std::string> arguments) const {
    arguments.push_back("/ini-");
    return testsupport::RunProgram(testsupport::BuiltProgram(GetParam()), arguments, Environment(), "", root_);
  }

  // Runs the program as an ordinary user: as root, through setpriv as the
  // user "nobody", on a copy of the program in the test folder (the build
  // folder may not be open to that user).
  ProgramRun RunWithoutRootRights(std::vector<std::string> arguments) const {
    arguments.push_back("/ini-");
    if (geteuid() != 0)
      return testsupport::RunProgram(testsupport::BuiltProgram(GetParam()), arguments, Environment(), "", root_);
    const std::string bin = P("bin");
    fs::create_directories(bin);
    const fs::path built = testsupport::BuiltProgram(GetParam());
    for (const std::string& name : {GetParam(), std::string("ZORBEX.INI"), std::string("ZRBXSFXM.DAT")})
      fs::copy_file(built.parent_path() / name, bin + "/" + name, fs::copy_options::overwrite_existing);
    fs::permissions(bin, fs::perms::all);
    std::vector<std::string> setpriv = {"--reuid=65534", "--regid=65534", "--clear-groups", bin + "/" + GetParam()};
    setpriv.insert(setpriv.end(), arguments.begin(), arguments.end());
    return testsupport::RunProgram("/usr/bin/setpriv", setpriv, Environment(), "", root_);
  }

  testsupport::TempDrive drive_;
  std::string root_;
};

TEST_P(SafetyE2E, ControlCharactersInNamesAreShownEscapedAndNotExtracted) {
  if (testsupport::IsWindowsProgram(GetParam())) GTEST_SKIP() << "Windows names cannot hold control characters";
  const std::string hostile = "evil\x1B]0;owned\x07\x1B[2Jname\nFAKE.txt";
  testsupport::WriteProgramFile(P("src/" + hostile), "payload");
  testsupport::WriteProgramFile(P("src/ok.txt"), "ok");
  const std::string shown = "evil\\x1B]0;owned\\x07\\x1B[2Jname\\x0AFAKE.txt";

  ProgramRun add = Run({P("src"), P("a.vyk"), "/a"});
  ASSERT_EQ(add.exitCode, 0) << add.output;
  EXPECT_NE(add.output.find("Compressing: C:\\src\\" + shown + " - Ok ("), std::string::npos) << add.output;
  ProgramRun list = Run({P("a.vyk"), "/l"});
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_NE(list.output.find("(0). \\src\\" + shown + ", 7/"), std::string::npos) << list.output;

  ProgramRun extract = Run({P("a.vyk"), P("out"), "/x"});
  EXPECT_EQ(extract.exitCode, 1);
  EXPECT_NE(extract.output.find("ERROR(54): Unsafe path in archive, refused (\"C:\\out\\src\\" + shown + "\")."),
            std::string::npos)
      << extract.output;
  EXPECT_FALSE(fs::exists(P("out")));
  for (const ProgramRun* run : {&add, &list, &extract})
    EXPECT_EQ(run->output.find_first_of(std::string("\x1B\x07", 2)), std::string::npos);
}

TEST_P(SafetyE2E, ConcurrentCreatesOfOnePathEachLeaveAWholeArchive) {
  for (int i = 0; i < 2; ++i) {
    testsupport::WriteProgramFile(P("src" + std::to_string(i) + "/big.bin"), PseudoRandom(12 << 20, 7 + i));
    testsupport::WriteProgramFile(P("src" + std::to_string(i) + "/note.txt"), "source " + std::to_string(i));
  }
  ProgramRun runs[2];
  std::thread first([&] { runs[0] = Run({P("src0"), P("same.vyk"), "/a"}); });
  std::thread second([&] { runs[1] = Run({P("src1"), P("same.vyk"), "/a"}); });
  first.join();
  second.join();
  EXPECT_EQ(runs[0].exitCode, 0) << runs[0].output;
  EXPECT_EQ(runs[1].exitCode, 0) << runs[1].output;

  EXPECT_EQ(Run({P("same.vyk"), "/t"}).exitCode, 0);
  ProgramRun extract = Run({P("same.vyk"), P("out"), "/x"});
  ASSERT_EQ(extract.exitCode, 0) << extract.output;
  const std::string winner = fs::exists(H("out/src0")) ? "src0" : "src1";
  EXPECT_EQ(SnapshotTree(P("out/" + winner)), SnapshotTree(P(winner)));
  EXPECT_EQ(SnapshotTree(P("out")).size(), 3u);
  EXPECT_FALSE(HasTemporaryFile(root_));
}

TEST_P(SafetyE2E, FilesThatCannotBeReplacedAreKeptWithoutRootRights) {
  if (testsupport::IsWindowsProgram(GetParam()))
    GTEST_SKIP() << "wine runs only for the owner of its prefix; folder permissions are not Windows ACLs";
  testsupport::WriteProgramFile(P("src/a.txt"), "new a");
  ASSERT_EQ(Run({P("src"), P("good.vyk"), "/a"}).exitCode, 0);
  // A folder its owner has closed: the files in it are writable, but the
  // folder allows no new names and no renames.
  testsupport::WriteProgramFile(P("locked/old.vyk"), "earlier archive");
  testsupport::WriteProgramFile(P("locked/old.exe"), "earlier program");
  testsupport::WriteProgramFile(P("locked/out/src/a.txt"), "old a");
  for (const char* file : {"locked/old.vyk", "locked/old.exe", "locked/out/src/a.txt"})
    fs::permissions(P(file), fs::perms::all);
  for (const char* folder : {"locked", "locked/out", "locked/out/src"})
    fs::permissions(P(folder), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec |
                                   fs::perms::group_read | fs::perms::group_exec);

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
  if (geteuid() != 0 || mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "mounting a small file system needs root; console_tests inject the same write failures";
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{small};

  testsupport::WriteProgramFile(P("src/big.bin"), PseudoRandom(3 << 20, 11));
  ASSERT_EQ(Run({P("src"), P("good.vyk"), "/a"}).exitCode, 0);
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
  EXPECT_FALSE(HasTemporaryFile(small));
}

INSTANTIATE_TEST_SUITE_P(Programs, SafetyE2E, ::testing::ValuesIn(testsupport::ConsolePrograms()),
                         testsupport::ProgramName);

}  // namespace
