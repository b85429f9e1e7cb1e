// The command handlers in process on the memory console: the colours of
// their texts (which the end-to-end tests, reading a pipe, cannot see), the
// repair dialogue's keys and the outcomes and last status they leave.
#include "console/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/text.h"
#include "engine/creation.h"
#include "engine/state.h"
#include "platform/console_device.h"
#include "platform/platform.h"
#include "tests/support/temp_drive.h"

namespace {

using console::CommandOutcome;
using platform::MemoryConsole;

class ConsoleCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetConsole(&screen);
    console::InitializeConsoleText();
  }
  void TearDown() override { platform::SetConsole(nullptr); }

  // Packs files (relative path, content) below C:\src into C:\a.vyk.
  void MakeArchive(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [path, content] : files) drive.WriteFile("src/" + path, content);
    engine::EngineReporter quiet;
    engine::TEngineState state;
    engine::CreateResult result =
        engine::CreateArchive(state, "C:\\src", "C:\\a.vyk", true, false, 0, false, "", 1, 0, {}, quiet);
    ASSERT_EQ(result.code, 0) << result.message;
    options.SourcePath = "C:\\a.vyk";
  }

  // Row y of the screen and its attributes, one character per cell:
  // 'n' 7, 'g' 8 (dark grey), 'w' 15, 'G' 10, 'R' 12, '?' anything else.
  std::string Colours(int y) const {
    std::string text;
    for (int x = 0; x < screen.columns(); ++x) {
      switch (screen.At(x, y).attribute) {
        case 7: text += 'n'; break;
        case 8: text += 'g'; break;
        case 15: text += 'w'; break;
        case 10: text += 'G'; break;
        case 12: text += 'R'; break;
        default: text += '?'; break;
      }
    }
    return text;
  }
  int FindRow(const std::string& start) const {
    for (int y = 0; y < screen.rows(); ++y)
      if (screen.RowText(y).rfind(start, 0) == 0) return y;
    return -1;
  }

  testsupport::TempDrive drive;
  MemoryConsole screen{80, 60};
  settings::TZorbexCommandLineOptions options;
};

// The information table is in table style: labels and bars dark grey, the
// value cells (between the invisible markers) white.
TEST_F(ConsoleCommandsTest, InformationTableInTableStyle) {
  MakeArchive({{"a.txt", std::string(500, 'a')}});
  EXPECT_EQ(console::RunInformationCommand(options), CommandOutcome::Ok);
  EXPECT_EQ(console::LastStatus, 0);
  const int y = FindRow("| Archive type ");
  ASSERT_GE(y, 0) << screen.transcript();
  EXPECT_EQ(screen.RowText(y).substr(0, 58), "| Archive type           |               Default archive |");
  EXPECT_EQ(Colours(y).substr(0, 58), std::string(27, 'g') + std::string(29, 'w') + "gg");
  const int border = FindRow("+------");
  ASSERT_GE(border, 0);
  EXPECT_EQ(Colours(border).substr(0, 58), std::string(58, 'g'));
}

// A failed read: the error lines in alert style, the status kept.
TEST_F(ConsoleCommandsTest, FailedViewPrintsAlertAndKeepsStatus) {
  options.SourcePath = "C:\\missing.vyk";
  EXPECT_EQ(console::RunViewCommand(options), CommandOutcome::Failed);
  EXPECT_EQ(console::LastStatus, 1);
  const int y = FindRow("ERROR: Error extracting data from file. (1)");
  ASSERT_GE(y, 0) << screen.transcript();
  EXPECT_EQ(Colours(y).substr(0, 43), std::string(43, 'R'));
  const int message = FindRow("ERROR(1): File not found.");
  ASSERT_GE(message, 0) << screen.transcript();
  EXPECT_EQ(Colours(message).substr(0, 25), std::string(25, 'R'));
}

// Find: the searched name highlighted, the match line in the normal pair.
TEST_F(ConsoleCommandsTest, FindHighlightsTheNameAndPrintsMatchesPlain) {
  MakeArchive({{"Readme.TXT", "text"}});
  options.DestinationPath = "readme.txt";
  EXPECT_EQ(console::RunFindCommand(options), CommandOutcome::Ok);
  const int y = FindRow("Searching for \"readme.txt\"");
  ASSERT_GE(y, 0) << screen.transcript();
  EXPECT_EQ(Colours(y).substr(0, 26), std::string(15, 'n') + std::string(10, 'G') + "n");
  const int match = FindRow("--> \\src\\Readme.TXT, 4/");
  ASSERT_GE(match, 0) << screen.transcript();
  EXPECT_EQ(Colours(match).substr(0, 20), std::string(20, 'n'));
}

// Repair: other keys (a special key's two codes included) are ignored; Esc
// refuses and ends the run; Y tries the utility, which is missing here.
TEST_F(ConsoleCommandsTest, RepairKeys) {
  // A program folder without the utility (the built one lies beside the
  // test program).
  platform::SetProgramFolder("C:\\");
  options.SourcePath = "C:\\a.vyk";
  screen.PushKey(platform::kVkF1, 0);
  screen.PushKey('X', 'x');
  screen.PushKey(platform::kVkEscape, 0x1B);
  EXPECT_EQ(console::RunRepairCommand(options), CommandOutcome::EndRun);
  EXPECT_TRUE(screen.transcript().ends_with("Continue [Yes/No]? --> [N]o\r\n")) << screen.transcript();

  console::LastStatus = 0;
  screen.PushKey('Y', 'Y');
  EXPECT_EQ(console::RunRepairCommand(options), CommandOutcome::Failed);
  EXPECT_EQ(console::LastStatus, 1);
  // The doubled marker opens and closes at once: the error text itself is in
  // the normal colours.
  EXPECT_TRUE(
      screen.transcript().ends_with("--> [Y]es\r\n\r\nERROR: Unable to launch Zorbex Reconstruction Utility. (1)\r\n"))
      << screen.transcript();
  const int y = FindRow("ERROR: Unable to launch");
  platform::SetProgramFolder("");
  ASSERT_GE(y, 0);
  EXPECT_EQ(Colours(y).substr(0, 10), std::string(10, 'n'));
}

// Archive types 5 and 6 become the default type in the options too; a weak
// password then stops the command before anything is split or created.
TEST_F(ConsoleCommandsTest, AddResetsMSDOSTypesAndRefusesWeakPasswords) {
  drive.WriteFile("src/a.txt", "a");
  options.SourcePath = "C:\\src";
  options.DestinationPath = "C:\\weak.vyk";
  options.ArchiveType = 6;
  options.UsePassword = true;
  options.UserPassword = "1234567";
  options.SFXArchiveApplicationsToRunAsString = "C:\\src\\a.txt";
  console::LastStatus = 42;
  EXPECT_EQ(console::RunAddCommand(options), CommandOutcome::Failed);
  EXPECT_EQ(options.ArchiveType, 0);
  EXPECT_EQ(console::LastStatus, 42);
  EXPECT_TRUE(options.SFXArchiveApplicationsToRunAsList.empty());
  EXPECT_FALSE(drive.Exists("weak.vyk"));
}

}  // namespace
