// The Windows console programs beside the Linux ones, under wine: archives
// cross between the hosts both ways, many creations with two workers end
// cleanly, the zip packages unpack and run in a fresh wine prefix, and the
// wizard runs on wine's console in tmux.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "tests/support/commands_e2e.h"
#include "tests/support/reader_archive_edit.h"
#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;
using testsupport::ProgramRun;

namespace {

std::vector<std::string> WindowsPrograms() {
  std::vector<std::string> programs;
  for (const std::string& name : testsupport::ConsolePrograms())
    if (testsupport::IsWindowsProgram(name)) programs.push_back(name);
  return programs;
}

class WindowsE2E : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/zorbex-windows.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string H(const std::string& relative) const { return root_ + "/" + relative; }

  // Runs a program (Linux or Windows) with the paths given as host paths.
  ProgramRun Run(const std::string& program, const std::vector<std::string>& hostArguments,
                 const std::vector<std::string>& environment = {}) const {
    std::vector<std::string> arguments;
    for (const std::string& argument : hostArguments)
      arguments.push_back(argument.starts_with(root_) ? testsupport::ProgramPath(program, argument) : argument);
    arguments.push_back("/ini-");
    std::vector<std::string> env = environment;
    env.push_back("ZORBEX_DRIVES=C=/");
    return testsupport::RunProgram(testsupport::BuiltProgram(program), arguments, env, "", root_);
  }

  std::string root_;
};

// A tree with names in several scripts, empty folders and a file of more
// than one 32 MiB segment.
void MakeCrossTree(const std::string& folder) {
  testsupport::WriteProgramFile(folder + "/Ünïcödé/Жёлтый файл.txt", "жёлтый\n");
  testsupport::WriteProgramFile(folder + "/Ünïcödé/ΣΟΦΙΑ/数据.bin", testsupport::PseudoRandom(5000, 3));
  testsupport::WriteProgramFile(folder + "/emoji 🎉.txt", "party\n");
  std::string large = testsupport::PseudoRandom((32 << 20) + 12345, 9);
  for (size_t at = 0; at < large.size(); at += 4096) large.replace(at, 1024, 1024, 'z');  // partly compressible
  testsupport::WriteProgramFile(folder + "/large.bin", large);
  testsupport::WriteProgramFile(folder + "/empty.txt", "");
  fs::create_directories(folder + "/empty folder/inner empty");
  fs::create_directories(folder + "/Ünïcödé/пусто");
}

// Each archive kind made on one host extracts identically on the other.
TEST_P(WindowsE2E, ArchivesCrossBetweenHostsBothWays) {
  MakeCrossTree(H("tree"));
  const auto source = testsupport::SnapshotTree(H("tree"));
  struct Kind {
    std::string name, extension, password;
    std::vector<std::string> switches;
  };
  const std::string password = "/pwd=Geheimnis-ж12";
  const std::vector<Kind> kinds = {{"plain", ".vyk", "", {}},
                                   {"password", ".vyk", password, {password}},
                                   {"sfx", ".exe", password, {"/at=3", password}}};
  const std::string linux = "ZRBX64c", windows = GetParam();
  for (const auto& [maker, reader] : {std::pair(linux, windows), std::pair(windows, linux)}) {
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(maker + " -> " + reader + ", " + kind.name);
      const std::string archive = H(maker + "-" + kind.name + kind.extension);
      std::vector<std::string> add = {H("tree"), archive, "/a"};
      add.insert(add.end(), kind.switches.begin(), kind.switches.end());
      const ProgramRun made = Run(maker, add);
      ASSERT_EQ(made.exitCode, 0) << made.output;
      std::vector<std::string> extract = {archive, H("out-" + maker + "-" + kind.name), "/x"};
      if (!kind.password.empty()) extract.push_back(kind.password);
      const ProgramRun unpacked = Run(reader, extract);
      ASSERT_EQ(unpacked.exitCode, 0) << unpacked.output;
      EXPECT_EQ(testsupport::SnapshotTree(H("out-" + maker + "-" + kind.name + "/tree")), source);
    }
  }
}

// An archive made on Linux that holds a name Windows reserves for a device
// (writing to it would reach the device), or one Windows cannot hold: the
// Windows programs refuse the archive before anything is written, naming
// the stored path, and leave no temporary file; the Linux program extracts
// every name Linux can hold.
TEST_P(WindowsE2E, NamesWindowsCannotHoldAreRefusedBeforeAnythingIsWritten) {
  for (const testsupport::ForeignName& name : testsupport::NamesWindowsCannotHold()) {
    SCOPED_TRACE(name.shown);
    fs::remove_all(H("src"));
    fs::remove_all(H("out"));
    fs::remove_all(H("linux"));
    const bool tooLong = name.path.size() > 255;
    // Files whose names sort before and after the refused one.
    testsupport::WriteProgramFile(H("src/!first.txt"), "first");
    testsupport::WriteProgramFile(H("src/" + (tooLong ? std::string(testsupport::kLongNamePlaceholder) : name.path)),
                                  "device");
    testsupport::WriteProgramFile(H("src/~last.txt"), "last");
    const ProgramRun add = Run("ZRBX64c", {H("src"), H("r.vyk"), "/a"});
    ASSERT_EQ(add.exitCode, 0) << add.output;
    if (tooLong)
      readertest::RenameStoredFiles(H("r.vyk"), platform::Utf8ToUtf16(testsupport::kLongNamePlaceholder),
                                    platform::Utf8ToUtf16(name.path));

    const ProgramRun extract = Run(GetParam(), {H("r.vyk"), H("out"), "/x"});
    EXPECT_EQ(extract.exitCode, 1) << extract.output;
    EXPECT_NE(extract.output.find("\nERROR(54): Unsafe path in archive, refused (\"\\src\\" + name.shown +
                                  "\" into \"" + testsupport::ProgramPath(GetParam(), H("out")) + "\")."),
              std::string::npos)
        << extract.output;
    EXPECT_FALSE(fs::exists(H("out"))) << extract.output;
    EXPECT_FALSE(testsupport::HasTemporaryFile(root_));

    const ProgramRun linux = Run("ZRBX64c", {H("r.vyk"), H("linux"), "/x"});
    EXPECT_EQ(linux.exitCode, name.linuxHolds ? 0 : 1) << linux.output;
    if (name.linuxHolds) {
      EXPECT_EQ(testsupport::ReadProgramFile(H("linux/src/" + name.path)), "device");
    } else {
      EXPECT_FALSE(fs::exists(H("linux"))) << linux.output;
    }
  }
}

// An archive in a folder that allows no change (here: on a volume mounted
// read-only) cannot be replaced: both hosts' programs say so before they
// begin, and the archive stays as it was.
TEST_P(WindowsE2E, AnArchiveItsFolderKeepsIsRefusedAsOnLinux) {
  testsupport::WriteProgramFile(H("src/a.txt"), "alpha");
  const std::string volume = H("volume");
  fs::create_directories(volume);
  if (geteuid() != 0 || mount("tmpfs", volume.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "mounting a volume needs root";
  struct Unmount {
    std::string folder;
    ~Unmount() { umount2(folder.c_str(), MNT_DETACH); }
  } unmount{volume};
  ASSERT_EQ(Run("ZRBX64c", {H("src"), H("volume/a.vyk"), "/a"}).exitCode, 0);
  const std::string before = testsupport::ReadProgramFile(H("volume/a.vyk"));
  ASSERT_EQ(mount(nullptr, volume.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  for (const std::string& program : {std::string("ZRBX64c"), GetParam()}) {
    SCOPED_TRACE(program);
    const ProgramRun add = Run(program, {H("src"), H("volume/a.vyk"), "/a", "/o"});
    EXPECT_EQ(add.exitCode, 1) << add.output;
    EXPECT_TRUE(add.output.ends_with("\nERROR(2): Destination file already exists, unable to delete it.\n"))
        << add.output;
  }
  EXPECT_EQ(testsupport::ReadProgramFile(H("volume/a.vyk")), before);
}

// Paths longer than Windows' plain limit of 260 characters (248 for a
// folder): a tree of 12 folders of 30 characters packs and unpacks with the
// Windows program, and its SFX archive unpacks itself, identical.
TEST_P(WindowsE2E, TreesBeyondThePlainPathLimitPackAndUnpack) {
  std::string deep = "src";
  for (int i = 0; i < 12; ++i) deep += "/" + std::string(27, char('a' + i)) + "-" + std::to_string(10 + i);
  testsupport::WriteProgramFile(H(deep + "/file at the bottom.txt"), "bottom");
  testsupport::WriteProgramFile(H("src/top.txt"), "top");
  fs::create_directories(H(deep + "/empty at the bottom"));
  ASSERT_GT(testsupport::ProgramPath(GetParam(), H(deep + "/file at the bottom.txt")).size(), 397u);
  const auto source = testsupport::SnapshotTree(H("src"));

  const ProgramRun add = Run(GetParam(), {H("src"), H("deep.vyk"), "/a"});
  ASSERT_EQ(add.exitCode, 0) << add.output;
  const ProgramRun extract = Run(GetParam(), {H("deep.vyk"), H("out"), "/x"});
  ASSERT_EQ(extract.exitCode, 0) << extract.output;
  EXPECT_EQ(testsupport::SnapshotTree(H("out/src")), source);
  EXPECT_EQ(Run(GetParam(), {H("deep.vyk"), "/t"}).exitCode, 0);

  const bool is64 = GetParam().find("64") != std::string::npos;
  const ProgramRun sfx = Run(GetParam(), {H("src"), H("deep.exe"), "/a", is64 ? "/at=3" : "/at=1"});
  ASSERT_EQ(sfx.exitCode, 0) << sfx.output;
  const ProgramRun stub = testsupport::RunProgram(
      testsupport::WineLoader(GetParam()), {H("deep.exe"), "/dst=" + testsupport::ProgramPath(GetParam(), H("stub"))},
      testsupport::WineEnvironment(GetParam()), "", root_);
  ASSERT_EQ(stub.exitCode, 0) << stub.output;
  EXPECT_EQ(testsupport::SnapshotTree(H("stub/src")), source);
}

// Forty creations with two workers each: every run ends normally (a fault in
// the workers' thread ends would end some of them with a crash).
TEST_P(WindowsE2E, FortyCreationsWithTwoWorkers) {
  for (int i = 0; i < 12; ++i)
    testsupport::WriteProgramFile(H("src/file" + std::to_string(i) + ".bin"), testsupport::PseudoRandom(20000 + i, i));
  for (int run = 0; run < 40; ++run) {
    const ProgramRun add = Run(GetParam(), {H("src"), H("a.vyk"), "/a"}, {"ZORBEX_THREADS=2"});
    ASSERT_EQ(add.exitCode, 0) << "run " << run << ":\n" << add.output;
    ASSERT_TRUE(add.output.ends_with("\nINFORMATION: Archive file created.\n")) << "run " << run << ":\n" << add.output;
  }
  EXPECT_EQ(Run(GetParam(), {H("a.vyk"), "/t"}).exitCode, 0);
}

// The package unpacks into a folder of its own and runs there in a wine
// prefix made for it alone: help, an add and an extract.
TEST_P(WindowsE2E, ZipPackageUnpacksAndRunsInAFreshPrefix) {
  const bool is64 = GetParam().find("64") != std::string::npos;
  const std::string package =
      std::string(ZORBEX_BINARY_DIR) + (is64 ? "/zorbex-windows-x86_64.zip" : "/zorbex-windows-i686.zip");
  ASSERT_TRUE(fs::exists(package)) << package;
  ASSERT_EQ(testsupport::RunCommand("unzip -q '" + package + "' -d '" + H("package") + "'"), 0);
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(H("package"))) files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  std::vector<std::string> expected = {"README.TXT", GetParam(), "ZORBEX.INI", "ZRBXRU32.exe", "ZRBXSFXM.DAT"};
  // The 64-bit package carries the graphical program where the build made it.
  if (is64 && fs::exists(std::string(ZORBEX_BINARY_DIR) + "/windows-x86_64/bin/ZRBX64.exe"))
    expected.push_back("ZRBX64.exe");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);

  const std::string prefix = H("prefix");
  fs::create_directories(prefix);
  const std::vector<std::string> env = {"WINEPREFIX=" + prefix, "WINEDEBUG=-all",
                                        "WINEDLLOVERRIDES=mscoree,mshtml=;winedbg.exe=d",
                                        std::string("WINEARCH=") + (is64 ? "win64" : "win32")};
  const std::string wine = testsupport::WineLoader(GetParam());
  const std::string program = H("package/" + GetParam());
  auto inPrefix = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), program);
    return testsupport::RunProgram(wine, arguments, env, "", root_);
  };
  const ProgramRun help = inPrefix({"/?"});
  EXPECT_EQ(help.exitCode, 0) << help.raw;
  EXPECT_NE(help.raw.find("Program syntax:"), std::string::npos) << help.raw;

  testsupport::WriteProgramFile(H("data/notes.txt"), "notes\r\n");
  testsupport::WriteProgramFile(H("data/deep/random.bin"), testsupport::PseudoRandom(300000, 5));
  const std::string win = testsupport::ProgramPath(GetParam(), root_);
  const ProgramRun add = inPrefix({win + "\\data", win + "\\data.exe", "/a", "/at=" + std::string(is64 ? "3" : "1")});
  EXPECT_EQ(add.exitCode, 0) << add.raw;
  const ProgramRun extract = inPrefix({win + "\\data.exe", win + "\\out", "/x"});
  EXPECT_EQ(extract.exitCode, 0) << extract.raw;
  EXPECT_EQ(testsupport::SnapshotTree(H("out/data")), testsupport::SnapshotTree(H("data")));
  // The reconstruction utility of the package checks every byte of it.
  const ProgramRun check =
      testsupport::RunProgram(wine, {H("package/ZRBXRU32.exe"), win + "\\data.exe", "/n"}, env, "", root_);
  EXPECT_EQ(check.exitCode, 0) << check.raw;
  EXPECT_NE(check.raw.find("The archive is intact: 2 files, 2 folders, every byte checked."), std::string::npos)
      << check.raw;
  const std::string server = fs::path(wine).parent_path() / "wineserver";
  if (fs::exists(server)) testsupport::RunCommand("WINEPREFIX='" + prefix + "' '" + server + "' -k >/dev/null 2>&1");
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowsE2E, ::testing::ValuesIn(WindowsPrograms()), testsupport::ProgramName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WindowsE2E);

}  // namespace
