// Switch and configuration-file cases seen from outside: each built program
// (x86-64 and i386, for Linux and for Windows) is copied into a temporary
// folder with a configuration file of the case's own (or none), run, and
// judged by what it did.  The cases' drive C: is the temporary folder; for
// a Windows program, which has no drive map, its paths are that folder's
// below wine's drive Z:.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/commands_e2e.h"
#include "tests/support/temp_drive.h"

namespace fs = std::filesystem;
using testsupport::ProgramRun;

namespace {

struct OptionsCase {
  const char* name;
  const char* ini;  // nullptr: no ZORBEX.INI beside the program
  std::vector<std::string> arguments;
  int exitCode;
  std::vector<std::string> expected;   // texts the output must contain, in this order
  std::vector<std::string> forbidden;  // texts it must not contain
  int archiveType;                     // -1: no archive expected at C:\out.vyk
};

const char kDefaultIni[] =
    "[Windows]\nApplicationAcceptIniFileConfiguration=Yes\nApplicationSourcePath=<Empty>\n"
    "ApplicationDestinationPath=<Empty>\nApplicationCommand=<Empty>\n";

const std::vector<OptionsCase>& Cases() {
  static const std::vector<OptionsCase> cases = {
      {"switch names ignore letter case",
       kDefaultIni,
       {"C:\\src", "C:\\out.vyk", "/ADD"},
       0,
       {"Adding files from \"C:\\src\"", "INFORMATION: Archive file created."},
       {},
       0},
      {"higher archive type digit wins",
       kDefaultIni,
       {"C:\\src", "C:\\out.vyk", "-AT=3", "/at=1", "/a"},
       0,
       {"INFORMATION: Archive file created."},
       {},
       3},
      {"an off form of the type gives a default archive",
       kDefaultIni,
       {"C:\\src", "C:\\out.vyk", "/at=3", "/at=2-", "/a"},
       0,
       {"INFORMATION: Archive file created."},
       {},
       0},
      {"a switch with a value appended selects nothing",
       kDefaultIni,
       {"C:\\src", "C:\\out.vyk", "/a=1"},
       2,
       {"This program must be run with command line parameter(s)."},
       {"Adding files"},
       -1},
      {"without multiple tasks only the first command runs",
       kDefaultIni,
       {"C:\\src", "C:\\out.vyk", "/t", "/a"},
       0,
       {"Adding files"},
       {"Testing file"},
       0},
      {"add runs before extract whatever the order",
       kDefaultIni,
       {"C:\\src", "C:\\out.vyk", "/x", "/a", "/mt"},
       1,
       {"Adding files", "Extracting file"},
       {},
       0},
      {"the configuration file selects the command and paths",
       "[windows]\nApplicationCommand=ADD\nApplicationSourcePath=C:\\src\n"
       "ApplicationDestinationPath=C:\\out.vyk\n",
       {},
       0,
       {"Adding files from \"C:\\src\" to archive file \"C:\\out.vyk\"."},
       {},
       0},
      {"the file's paths are dropped when it is not accepted",
       "[Windows]\nApplicationAcceptIniFileConfiguration=No\nApplicationCommand=add\n"
       "ApplicationSourcePath=C:\\elsewhere\nApplicationDestinationPath=C:\\other.vyk\n",
       {"C:\\src", "C:\\out.vyk"},
       0,
       {"Adding files from \"C:\\src\" to archive file \"C:\\out.vyk\"."},
       {},
       0},
      {"the list command value selects nothing",
       "[Windows]\nApplicationCommand=list\n",
       {},
       2,
       {"This program must be run with command line parameter(s)."},
       {},
       -1},
      {"a missing configuration file ignores every switch",
       nullptr,
       {"C:\\src", "C:\\out.vyk", "/a"},
       2,
       {"This program must be run with command line parameter(s)."},
       {"Adding files"},
       -1},
      {"ini- reads no configuration file",
       nullptr,
       {"C:\\src", "C:\\out.vyk", "/a", "-INI-"},
       0,
       {"INFORMATION: Archive file created."},
       {},
       0},
  };
  return cases;
}

class OptionsE2E : public ::testing::TestWithParam<std::string> {};

TEST_P(OptionsE2E, SwitchAndConfigurationCases) {
  const std::string built = testsupport::BuiltProgram(GetParam());
  if (!fs::exists(built)) GTEST_SKIP() << built << " was not built";
  for (const OptionsCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    testsupport::TempDrive drive;
    drive.WriteFile("src/a.txt", "alpha\n");
    drive.WriteFile("src/sub/b.txt", "bravo\n");
    // The program reads its configuration file and module library from its
    // own folder, so each case gets a copy of the program.
    const fs::path folder = fs::path(drive.host()) / "bin";
    fs::create_directories(folder);
    const fs::path program = folder / GetParam();
    fs::copy_file(built, program);
    fs::copy_file(fs::path(built).parent_path() / "ZRBXSFXM.DAT", folder / "ZRBXSFXM.DAT");
    // "C:\\" as the program reaches the temporary folder.
    const std::string drive_c = testsupport::ProgramPath(GetParam(), drive.host() + "/");
    auto onDrive = [&](std::string text) {
      for (size_t at = text.find("C:\\"); at != std::string::npos; at = text.find("C:\\", at + drive_c.size()))
        text.replace(at, 3, drive_c);
      return text;
    };
    if (c.ini) testsupport::WriteProgramFile((folder / "ZORBEX.INI").string(), onDrive(c.ini));
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) arguments.push_back(onDrive(argument));

    const ProgramRun run = testsupport::RunProgram(
        program.string(), arguments,
        {"ZORBEX_DRIVES=C=" + drive.host(), "HOME=" + drive.host(), "XDG_DATA_HOME=" + drive.host() + "/xdg"});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    size_t at = 0;
    for (const std::string& expected : c.expected) {
      const std::string text = onDrive(expected);
      const size_t found = run.output.find(text, at);
      EXPECT_NE(found, std::string::npos) << "missing or out of order: " << text << "\n" << run.output;
      if (found != std::string::npos) at = found + text.size();
    }
    for (const std::string& text : c.forbidden)
      EXPECT_EQ(run.output.find(text), std::string::npos) << "unexpected: " << text << "\n" << run.output;

    if (c.archiveType < 0) {
      EXPECT_FALSE(drive.Exists("out.vyk"));
      continue;
    }
    const std::string archive = drive.ReadFile("out.vyk");
    ASSERT_GE(archive.size(), 201u);
    // The header follows the stub of an SFX archive; its type byte is at 25.
    // (The last mark: a stub holds the reader, which holds the mark too.)
    const size_t header = c.archiveType == 0 ? 0 : archive.rfind("<SFXSTUBEND>VYK!") + 12;
    ASSERT_LT(header + 26, archive.size());
    EXPECT_EQ(archive.substr(header, 4), "VYK!");
    EXPECT_EQ(int(uint8_t(archive[header + 25])), c.archiveType);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, OptionsE2E, ::testing::ValuesIn(testsupport::ConsolePrograms()),
                         testsupport::ProgramName);

}  // namespace
