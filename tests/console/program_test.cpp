// The console program run in-process on the memory console: banner, help,
// the closing information, the fixed command order and the exit codes.
#include "console/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/text.h"
#include "platform/console_device.h"
#include "platform/platform.h"
#include "tests/support/temp_drive.h"

namespace {

const std::string kBanner =
    "\r\nQuillmoor archiver for Microsoft Windows (console version)\r\n"
    "Version 1.0.0, release date 11.06.2026\r\n\r\n";

const std::string kNoCommand =
    "\r\nINFORMATION: This program must be run with command line parameter(s).\r\n"
    "             Run application with \"/?\" parameter to obtain help.\r\n";

// The help text as the user sees it (markers removed), every line ending in
// CR LF.
const char kHelpLines[] = R"(Program syntax:

  ZRBX32c.exe [Archive file/Path] [Path/Archive file] [Commands] [Options]


[Commands] (/short form, /long form, Description)

  /a, /add
     Add files to archive file.

  /x, /extract
     Extract archive file to destination path.

  /r, /repair
     Repair archive.

  /t, /test
     Test archive for errors.

  /l, /list
     View/List archive content.

  /f=[FILE], /find=[FILE]
     Find file [FILE] inside archive.

  /p, /predictsize
     Predict the size of resulting archive.

  /d2sfx, /convertdefaultarchivetosfx
     Convert default archive to SFX archive.

  /sfx2d, /convertsfxarchivetodefault
     Convert SFX archive to default archive.

  /i, /information
     Display basic archive information.

  /e, /erase
     Delete folders/files.

  /w, /wizard
     Launch wizard.


[Options] (/short form, /long form, description)

  /at=[0|1|2|3|4], /archivetype=[0|1|2|3|4]
     Set archive type (0=Default, 1=WIN32SFX (TUI), 2=WIN32SFX (GUI),
     3=WIN64SFX (TUI), 4=WIN64SFX (GUI).

  /src=[PATH], /sourcepath=[PATH]
     Assign source archive file/source path.

  /dst=[PATH], /destinationpath=[PATH]
     Assign destination archive file/destination path.

  /pwd=[PASSWORD], /password=[PASSWORD]
     Set archive password (archive will be protected with PASSWORD).

  /o, /overwritefile
     Force overwrite mode.

  /m, /makedirectory
     Force create missing directory structures.

  /sfxrun=[FILE]
     Set the file to run when SFX archive is extracted.

  /ap, /absolutepaths
     Store absolute paths, otherwise paths are stored as relative paths.

  /ini
     Use external *.INI configuration file.

  /mt, /multipletask
     Allow/Deny multiple action (by default only one action specified by
     [Commands] will be performed).

  /?, /help
     Display help.

These options disable action if postfixed with the "-" symbol:
  /a /x /r /t /l /f /p /d2sfx /sfx2d /i /e /w /at=[0|1|2|3|4|5|6] /o /m /ap /ini /mt /?

Default options:
  /at=0 /o /m /ap- /ini- /mt-

)";

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class ConsoleProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetConsole(&screen); }
  void TearDown() override {
    console::SetTextWindow(0, 0, 0, 0);
    platform::SetConsole(nullptr);
  }

  int Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "ZRBX64c");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    return console::RunConsoleProgram(int(arguments.size()), argv.data());
  }

  // A tall screen so that the whole help text stays visible.
  platform::MemoryConsole screen{120, 400};
};

TEST_F(ConsoleProgramTest, NoArgumentsPrintsBannerAndClosingInformation) {
  EXPECT_EQ(Run({}), 2);
  EXPECT_EQ(screen.transcript(), kBanner + kNoCommand);
  // Information style: light grey, the text has no markers.
  EXPECT_EQ(screen.At(0, 1).character, 'Q');
  EXPECT_EQ(screen.At(0, 1).attribute, 7);
  EXPECT_EQ(screen.attribute(), 7);
}

TEST_F(ConsoleProgramTest, NoCommandWithoutConfigurationFile) {
  EXPECT_EQ(Run({"/ini-", "/o"}), 2);
  EXPECT_EQ(screen.transcript(), kBanner + kNoCommand);
}

TEST_F(ConsoleProgramTest, HelpTextExactly) {
  const std::string help = WithCrLf(kHelpLines);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"/ini-", "/?"}, {"/ini-", "/help"}, {"/ini-", "/a", "/?"}, {"/ini-", "/?", "/x", "/t"}}) {
    SCOPED_TRACE(args.back());
    platform::MemoryConsole fresh{120, 400};
    platform::SetConsole(&fresh);
    EXPECT_EQ(Run(args), 0);
    // Help only: no module library warning, no command after it.
    EXPECT_EQ(fresh.transcript(), kBanner + help);
    platform::SetConsole(&screen);
    console::InitializeConsoleText();
  }
}

TEST_F(ConsoleProgramTest, HelpHighlightsSwitchNames) {
  ASSERT_EQ(Run({"/ini-", "/?"}), 0);
  // Find the row of "  /a, /add" and check the colours of its cells.
  int row = -1;
  for (int y = 0; y < screen.rows() && row < 0; ++y)
    if (screen.RowText(y).rfind("  /a, /add ", 0) == 0) row = y;
  ASSERT_GE(row, 0);
  const std::string attributes = "77AA77AAAA77";  // '7' normal, 'A' light green
  for (size_t x = 0; x < attributes.size(); ++x)
    EXPECT_EQ(screen.At(int(x), row).attribute, attributes[x] == 'A' ? 10 : 7) << "column " << x;
  // "     Find file [FILE] inside archive." highlights FILE only.
  for (int y = 0; y < screen.rows(); ++y) {
    if (screen.RowText(y).rfind("     Find file [FILE]", 0) != 0) continue;
    EXPECT_EQ(screen.At(15, y).attribute, 7);
    EXPECT_EQ(screen.At(16, y).attribute, 10);
    EXPECT_EQ(screen.At(19, y).attribute, 10);
    EXPECT_EQ(screen.At(20, y).attribute, 7);
  }
}

// Help with another command and "/mt": the help, then the module library,
// then the add command.  The add fails (source and archive collide), which
// makes the exit code 1.
TEST_F(ConsoleProgramTest, HelpWithMultipleTasksGoesOnToTheCommand) {
  EXPECT_EQ(Run({"/ini-", "/?", "/a", "/mt", "/src=/nonexistent-zorbex/a.vyk", "/dst=/nonexistent-zorbex/a.vyk"}), 1);
  const std::string& out = screen.transcript();
  const std::string head = kBanner + WithCrLf(kHelpLines);
  ASSERT_EQ(out.substr(0, head.size()), head);
  const std::string rest = out.substr(head.size());
  const std::string library = platform::ProgramFolder() + "ZRBXSFXM.DAT";
  const bool libraryPresent = platform::FileExists(library);
  const std::string warning =
      "WARNING: Program was unable to find \"ZRBXSFXM.DAT\" file or other error occured while loading the "
      "file. (1)\r\n         This file contains SFX modules that can' be used..\r\n"
      "         (Note): Operations such as converting *.VYK file to *.VYK SFX will fail.\r\n";
  if (libraryPresent) {
    EXPECT_EQ(rest.find("WARNING: Program was unable"), std::string::npos);
  } else {
    EXPECT_EQ(rest.substr(0, warning.size()), warning);
  }
  EXPECT_NE(rest.find("Adding files from"), std::string::npos);
}

// The switches /x, /a and /mt: add runs before extract, whatever their order.
TEST_F(ConsoleProgramTest, CommandsRunInTheirFixedOrder) {
  testsupport::TempDrive drive;
  drive.WriteFile("src/a.txt", "hello hello hello");
  EXPECT_EQ(Run({"C:\\src", "C:\\arch.vyk", "/ini-", "/x", "/a", "/mt"}), 1);  // extract of a folder fails
  const std::string& out = screen.transcript();
  const size_t add = out.find("Adding files from \"C:\\src\"");
  const size_t extract = out.find("Extracting file \"C:\\src\"");
  ASSERT_NE(add, std::string::npos) << out;
  ASSERT_NE(extract, std::string::npos) << out;
  EXPECT_LT(add, extract);
  EXPECT_TRUE(drive.Exists("arch.vyk"));
  EXPECT_EQ(out.find(kNoCommand), std::string::npos);
}

// Without "/mt" only the first command of the fixed order runs, and a
// successful run exits with 0.
TEST_F(ConsoleProgramTest, OnlyTheFirstCommandWithoutMultipleTasks) {
  testsupport::TempDrive drive;
  drive.WriteFile("src/a.txt", "hello hello hello");
  EXPECT_EQ(Run({"C:\\src", "C:\\arch.vyk", "/ini-", "/t", "/a"}), 0) << screen.transcript();
  const std::string& out = screen.transcript();
  EXPECT_NE(out.find("INFORMATION: Archive file created."), std::string::npos) << out;
  EXPECT_EQ(out.find("Testing file"), std::string::npos);
}

}  // namespace
