// The Windows console programs beside the Linux ones, under wine: archives
// cross between the hosts both ways, many creations with two workers end
// cleanly, the zip packages unpack and run in a fresh wine prefix, and the
// wizard runs on wine's console in tmux.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/commands_e2e.h"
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
// Windows programs never write it, report the failure and leave no
// temporary file.
TEST_P(WindowsE2E, NamesWindowsCannotHoldAreNeverWritten) {
  for (const std::string name : {"COM¹.txt", "LPT³", "nul.txt", "Con", "trailing dot.", "aux/inside.txt", "a?b"}) {
    SCOPED_TRACE(name);
    fs::remove_all(H("src"));
    fs::remove_all(H("out"));
    testsupport::WriteProgramFile(H("src/first.txt"), "first");
    testsupport::WriteProgramFile(H("src/" + name), "device");
    const ProgramRun add = Run("ZRBX64c", {H("src"), H("r.vyk"), "/a"});
    ASSERT_EQ(add.exitCode, 0) << add.output;
    const ProgramRun extract = Run(GetParam(), {H("r.vyk"), H("out"), "/x"});
    EXPECT_EQ(extract.exitCode, 1) << extract.output;
    EXPECT_NE(extract.output.find("\nERROR("), std::string::npos) << extract.output;
    const std::string top = name.substr(0, name.find('/'));
    EXPECT_FALSE(fs::exists(H("out/src/" + top))) << extract.output;
    EXPECT_FALSE(testsupport::HasTemporaryFile(root_));
  }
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
