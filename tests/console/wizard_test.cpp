// The console wizard on the memory console: scripted keys and lines drive
// the create and unpack paths, and the screen is read at the moments the
// wizard waits for input (the frame, the step texts, colours, warnings).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/commands.h"
#include "console/program.h"
#include "console/text.h"
#include "platform/console_device.h"
#include "platform/key_decoder.h"
#include "settings/options.h"
#include "tests/support/temp_drive.h"

namespace {

using platform::MemoryConsole;

// A memory console that keeps a copy of the screen each time the wizard asks
// for input, so the tests can look at every step as the user saw it.
class RecordingConsole : public MemoryConsole {
 public:
  using MemoryConsole::MemoryConsole;
  bool ReadInput(platform::InputEvent& event) override {
    Snap();
    return MemoryConsole::ReadInput(event);
  }
  bool ReadLine(std::string& line) override {
    Snap();
    return MemoryConsole::ReadLine(line);
  }
  bool IsInteractive() override { return interactive; }

  std::vector<MemoryConsole> shots;
  bool interactive = true;

 private:
  void Snap() { shots.push_back(static_cast<const MemoryConsole&>(*this)); }
};

constexpr uint8_t kFrameColour = 0x08;  // dark grey on black
constexpr uint8_t kNormal = 7, kGreen = 10, kRed = 12;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Columns a UTF-8 text takes: one per character.
size_t Columns(const std::string& text) {
  size_t n = 0;
  for (unsigned char b : text) n += (b & 0xC0) != 0x80;
  return n;
}

// A box row with the given text in the step window (columns 3 to 78).
std::string Boxed(std::string text) {
  text.append(76 - std::min<size_t>(Columns(text), 76), ' ');
  return "│ " + text + " │";
}

// The characters of cells x0 to x1 (0-based, inclusive) of a row.
std::string Cells(const MemoryConsole& screen, int y, int x0, int x1) {
  std::string text;
  for (int x = x0; x <= x1; ++x) {
    const platform::Cell& cell = screen.At(x, y);
    text += cell.sequence.empty() ? std::string(1, cell.character) : cell.sequence;
  }
  return text;
}

const std::string kTitleRow = std::string(29, ' ') + "ZORBEX ARCHIVER WIZARD" + std::string(29, ' ');
const std::string kTopRow = "┌" + Repeat("─", 78) + "┐";
const std::string kBottomRow = "└" + Repeat("─", 78) + "┘";
const std::string kVersionRow = std::string(12, ' ') + "v1.0.0" + std::string(62, ' ');

// Rows 1 to 25 of a screen showing the frame and, from row 4 on, the given
// lines of the step window.
std::vector<std::string> FramedScreen(const std::vector<std::string>& window) {
  std::vector<std::string> rows = {kTitleRow, kTopRow, Boxed("")};
  for (int row = 4; row <= 23; ++row) {
    const size_t i = size_t(row - 4);
    rows.push_back(Boxed(i < window.size() ? window[i] : ""));
  }
  rows.push_back(kBottomRow);
  rows.push_back(kVersionRow);
  return rows;
}

const std::vector<std::string> kMainMenu = {
    "This wizard will guide you through the process of creation/extraction the",
    "archive. Please select the option you want to perform:",
    "",
    "",
    "   [C]reate new archive",
    "",
    "   [U]npack an archive",
    "",
    "   [Q]uit",
    "",
    "",
    "Your choice [Create/Unpack/Quit] >>> ",
};

void ExpectScreen(const MemoryConsole& screen, const std::vector<std::string>& rows) {
  ASSERT_GE(screen.rows(), int(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y) EXPECT_EQ(screen.RowText(int(y)), rows[y]) << "row " << y + 1;
}

// Counts how often the text occurs in the transcript (the frame is written
// as one run of bytes each time the main menu is drawn).
int Occurrences(const std::string& haystack, const std::string& needle) {
  int count = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
  return count;
}

class ConsoleWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen.SetMaximumSize(80, 300);
    platform::SetConsole(&screen);
    console::InitializeConsoleText();
    // The text layer never forgets an end of input once a key read has met
    // it; an earlier test of this process may have done so (ctest runs each
    // test on its own).
    if (console::ConsoleInputEnded()) GTEST_SKIP() << "an earlier test in this process read past the end of input";
  }
  void TearDown() override {
    console::SetTextWindow(0, 0, 0, 0);  // invalid: back to the whole buffer, plain writer
    platform::SetConsole(nullptr);
  }

  console::WizardOutcome Run() { return console::RunConsoleWizard(options); }
  void Keys(std::string_view text) { screen.PushText(text); }
  void SpecialKey(uint16_t virtualKey) { screen.PushKey(virtualKey, 0); }
  const MemoryConsole& Shot(size_t i) {
    EXPECT_LT(i, screen.shots.size());
    return screen.shots.at(i);
  }

  testsupport::TempDrive drive;  // C: for the paths the wizard checks
  RecordingConsole screen{80, 25};
  settings::TZorbexCommandLineOptions options;
};

TEST_F(ConsoleWizardTest, MainMenuFrameTextAndColours) {
  Keys("q");
  EXPECT_EQ(Run(), console::WizardOutcome::Quit);

  const MemoryConsole& menu = Shot(0);
  ExpectScreen(menu, FramedScreen(kMainMenu));
  // The frame in dark grey, the text in light grey, the marked letters green.
  for (const auto& [x, y] :
       std::vector<std::pair<int, int>>{{29, 0}, {0, 1}, {40, 1}, {79, 1}, {0, 12}, {79, 22}, {0, 23}, {12, 24}})
    EXPECT_EQ(menu.At(x, y).attribute, kFrameColour) << x << "," << y;
  EXPECT_EQ(menu.At(2, 3).attribute, kNormal);
  EXPECT_EQ(menu.At(6, 7).attribute, kGreen);     // [C]
  EXPECT_EQ(menu.At(7, 7).attribute, kNormal);    // reate
  EXPECT_EQ(menu.At(6, 9).attribute, kGreen);     // [U]
  EXPECT_EQ(menu.At(6, 11).attribute, kGreen);    // [Q]
  EXPECT_EQ(menu.At(15, 14).attribute, kGreen);   // Create
  EXPECT_EQ(menu.At(14, 14).attribute, kNormal);  // [
  // The cursor waits after the prompt.
  EXPECT_EQ(menu.cursorX(), 2 + 37);
  EXPECT_EQ(menu.cursorY(), 14);

  // "Q" echoes "(Quit)" and leaves the screen and its 80 x 25 size.
  EXPECT_EQ(screen.RowText(14), Boxed("Your choice [Create/Unpack/Quit] >>> (Quit)"));
  EXPECT_EQ(screen.columns(), 80);
  EXPECT_EQ(screen.rows(), 25);
}

TEST_F(ConsoleWizardTest, OtherKeysRedrawTheMenuAndSpecialKeysChooseNothing) {
  // "x" and F1 redraw the menu; Page Down's second code is "Q" and Shift+F4's
  // is "W", F9's is "C": none of them may act as that letter.
  Keys("x");
  SpecialKey(platform::kVkF1);
  SpecialKey(platform::kVkNext);
  SpecialKey(0x78);  // F9
  Keys("Q");
  EXPECT_EQ(Run(), console::WizardOutcome::Quit);
  ASSERT_EQ(screen.shots.size(), 5u);
  for (size_t i = 0; i < screen.shots.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectScreen(Shot(i), FramedScreen(kMainMenu));
  }
  EXPECT_EQ(Occurrences(screen.transcript(), kTopRow), 5);
}

TEST_F(ConsoleWizardTest, CreatePathFromMenuToConfirmation) {
  Keys("c");           // lower case starts the create path
  Keys("9");           // not a choice: ignored, not echoed
  Keys("5");           // 64-bit graphical SFX
  Keys("2");           // absolute paths
  Keys("abcdefg\n");   // 7 characters: warning
  Keys("z");           // the key that acknowledges it
  Keys("abcdefgh\n");  // 8 characters: accepted
  Keys("W\n");         // back to the main menu from the source step
  Keys("C52");         // create again, same type and format
  Keys("abcdefgh\n");
  Keys("Wx\n");  // a source path, not the menu
  Keys("C:\\out.exe\n");
  Keys("x");  // ignored at the review, no redraw
  Keys("c");
  EXPECT_EQ(Run(), console::WizardOutcome::CreateConfirmed);

  // Step 1, waiting for the second key: "9" left no trace.
  ExpectScreen(Shot(2), FramedScreen({
                            "CREATE NEW ARCHIVE (Step 1/5)",
                            "=============================",
                            "",
                            "Please specify the type of an archive you want to create.",
                            "",
                            "   [1] Default archive",
                            "",
                            "   [2] SFX archive (Microsoft Windows, 32 bit, text mode)",
                            "",
                            "   [3] SFX archive (Microsoft Windows, 32 bit, GUI mode)",
                            "",
                            "   [4] SFX archive (Microsoft Windows, 64 bit, text mode)",
                            "",
                            "   [5] SFX archive (Microsoft Windows, 64 bit, GUI mode)",
                            "",
                            "Your choice [1/2/3/4/5/Wizard main menu/Quit] >>> ",
                        }));
  EXPECT_EQ(Shot(2).At(2, 3).attribute, kGreen);    // CREATE NEW ARCHIVE
  EXPECT_EQ(Shot(2).At(21, 3).attribute, kNormal);  // (Step
  EXPECT_EQ(Shot(2).At(27, 3).attribute, kGreen);   // 1
  EXPECT_EQ(Shot(2).At(29, 3).attribute, kGreen);   // 5

  ExpectScreen(Shot(3), FramedScreen({
                            "CREATE NEW ARCHIVE (Step 2/5)",
                            "=============================",
                            "",
                            "",
                            "Please specify the format of paths stored within the archive.",
                            "",
                            "   [1] Store relative paths (Default)",
                            "",
                            "   [2] Store absolute paths",
                            "",
                            "Your choice [1/2/Wizard main menu/Quit] >>> ",
                        }));

  // The password step: its first line fills the window's width exactly, so
  // its line end leaves an empty row.
  const std::vector<std::string> passwordStep = {
      "CREATE NEW ARCHIVE (Step 3/5)",
      "=============================",
      "",
      "",
      "Please write the PASSWORD if you want to create password protected archive.",
      "",
      "In case you do not want to create password protected archive write char",
      "\"[N]\" followed by [ENTER].",
      "",
      "(Note): Password must be at least 8 characters long to successfuly complete",
      "the operation!",
      "",
      "Password ([N]o password/Wizard main menu/Quit]) >>> ",
  };
  ExpectScreen(Shot(4), FramedScreen(passwordStep));

  // The warning: column 1, row 15 of the window from row 4 (screen row 18),
  // in light red, below the echoed short password.
  std::vector<std::string> warned = passwordStep;
  warned[12] += "abcdefg";
  warned.resize(14);
  warned.push_back("WARNING: Password length is less then 8 chars.");
  warned.push_back("         Continue by pressing any key and then type password again.");
  ExpectScreen(Shot(5), FramedScreen(warned));
  EXPECT_EQ(Shot(5).At(2, 17).attribute, kRed);
  EXPECT_EQ(Shot(5).At(20, 18).attribute, kRed);
  // One key later the step is shown again.
  ExpectScreen(Shot(6), FramedScreen(passwordStep));

  ExpectScreen(Shot(7), FramedScreen({
                            "CREATE NEW ARCHIVE (Step 4/5)",
                            "=============================",
                            "",
                            "",
                            "Please specify source folders/files to compress (Use quotes \"\" and semicolon",
                            " \";\" to separate multiple objects if needed), then press [ENTER] key.",
                            "(Note): The path entered will be verified when all parameters are completed.",
                            "",
                            "Source path(s) to compress [Wizard main menu/Quit] >>> ",
                        }));
  // "W" as a whole line: the main menu again.
  ExpectScreen(Shot(8), FramedScreen(kMainMenu));

  ExpectScreen(Shot(13), FramedScreen({
                             "CREATE NEW ARCHIVE (Step 5/5)",
                             "=============================",
                             "",
                             "",
                             "Please specify the full path and name of destination *.VYK/*.EXE archive fil",
                             "e, then press [ENTER] key.",
                             "Destination path to archive file [Wizard main menu/Quit] >>> ",
                         }));

  // The review shows the password as asterisks of its length.
  const std::vector<std::string> review = {
      "CREATE NEW ARCHIVE (Review)",
      "===========================",
      "",
      "Wizard is ready to create new archive file. List of actual parameters:",
      "",
      "Source path: \"Wx\" (not verified yet)",
      "Destination archive path: \"C:\\out.exe\"",
      "Password protection: Yes ; Password = \"********\" ;",
      "Paths format: Absolute paths stored ;",
      "Archive type: SFX archive (Microsoft Windows, 64 bit, GUI mode) ;",
      "",
      "If you wish to continue to create archive file with parameters above",
      "press [C] key.",
      "",
      "Your choice [Continue/Wizard main menu/Quit] >>> ",
  };
  ASSERT_EQ(screen.shots.size(), 16u);
  ExpectScreen(Shot(14), FramedScreen(review));
  ExpectScreen(Shot(15), FramedScreen(review));      // "x" changed nothing
  EXPECT_EQ(Shot(14).At(16, 8).attribute, kGreen);   // Wx
  EXPECT_EQ(Shot(14).At(15, 8).attribute, kNormal);  // "
  EXPECT_EQ(Shot(14).At(41, 10).attribute, kGreen);  // *
  for (int y = 0; y < 25; ++y) EXPECT_EQ(Shot(14).RowText(y).find("abcdefgh"), std::string::npos);

  EXPECT_EQ(options.ArchiveType, 4);
  EXPECT_TRUE(options.StoreAbsolutePaths);
  EXPECT_TRUE(options.UsePassword);
  EXPECT_EQ(options.UserPassword, "abcdefgh");
  EXPECT_EQ(options.SourcePath, "Wx");
  EXPECT_EQ(options.DestinationPath, "C:\\out.exe");

  // Confirmed: an 80 x 300 console whose first 25 rows are the cleared window,
  // and what follows stays and scrolls inside those rows.
  EXPECT_EQ(screen.columns(), 80);
  EXPECT_EQ(screen.rows(), 300);
  for (int y = 0; y < 25; ++y) EXPECT_EQ(screen.RowText(y), std::string(80, ' ')) << y;
  EXPECT_EQ(screen.cursorX(), 0);
  EXPECT_EQ(screen.cursorY(), 0);
  for (int i = 1; i <= 30; ++i) console::WriteText("line " + std::to_string(i) + "\r\n");
  EXPECT_EQ(screen.RowText(0).substr(0, 7), "line 7 ");
  EXPECT_EQ(screen.RowText(23).substr(0, 8), "line 30 ");
  EXPECT_EQ(screen.RowText(25), std::string(80, ' '));
}

// Quitting at each step: single keys are echoed with two line ends (also "Q"
// itself), lines end the wizard at once, nothing more is printed.
TEST_F(ConsoleWizardTest, QuitAtEveryStep) {
  struct Case {
    std::string keys;
    int promptRow;  // 1-based screen row of the prompt
    std::string prompt;
  };
  const std::vector<Case> cases = {
      {"cq", 19, "Your choice [1/2/3/4/5/Wizard main menu/Quit] >>> q"},
      {"c1Q", 14, "Your choice [1/2/Wizard main menu/Quit] >>> Q"},
      {"c11q\n", 16, "Password ([N]o password/Wizard main menu/Quit]) >>> q"},
      {"c11n\nQ\n", 12, "Source path(s) to compress [Wizard main menu/Quit] >>> Q"},
      {"c11n\nC:\\src\nq\n", 10, "Destination path to archive file [Wizard main menu/Quit] >>> q"},
      {"c11n\nC:\\src\nC:\\a.vyk\nq", 18, "Your choice [Continue/Wizard main menu/Quit] >>> "},
      {"uq\n", 12, ">>> q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    screen = RecordingConsole(80, 25);
    screen.SetMaximumSize(80, 300);
    console::InitializeConsoleText();
    Keys(c.keys);
    EXPECT_EQ(Run(), console::WizardOutcome::Quit);
    EXPECT_EQ(screen.RowText(c.promptRow - 1), Boxed(c.prompt));
    // Nothing below the prompt: the rest of the window is empty.
    for (int row = c.promptRow + 1; row <= 23; ++row) EXPECT_EQ(screen.RowText(row - 1), Boxed("")) << row;
    EXPECT_EQ(screen.rows(), 25);
  }
}

TEST_F(ConsoleWizardTest, UnpackPathChecksFileAndFolderAndConfirms) {
  drive.WriteFile("a.vyk", "not checked by the wizard");
  drive.MakeDir("out");
  // Values from the command line (or an earlier create path) show in the review.
  options.ArchiveType = 2;
  options.StoreAbsolutePaths = true;

  Keys("u");
  Keys("C:\\missing.vyk\n");
  Keys("k");
  Keys("C:\\a.vyk\n");
  Keys("C:\\nofolder\n");
  Keys("k");
  Keys("C:\\out\n");
  Keys("short\n");
  Keys("12");  // two key presses after the short-password warning
  Keys("N\n");
  Keys("x");  // redraws the overwrite step
  Keys("y");
  Keys("n");
  Keys("z");  // redraws the review
  Keys("C");
  EXPECT_EQ(Run(), console::WizardOutcome::UnpackConfirmed);
  ASSERT_EQ(screen.shots.size(), 16u);

  const std::vector<std::string> fileStep = {
      "UNPACK ARCHIVE (Step 1/6)",
      "=========================",
      "",
      "",
      "Please specify the path to *.VYK/*.EXE archive you want to uncompresss,",
      "then press [ENTER] key.",
      "",
      "File to unpack [Wizard main menu/Quit]:",
      ">>> ",
  };
  ExpectScreen(Shot(1), FramedScreen(fileStep));
  std::vector<std::string> warned = fileStep;
  warned[8] += "C:\\missing.vyk";
  warned.resize(14);
  warned.push_back("WARNING: File not found.");
  warned.push_back("         Continue by pressing any key and then type path to file again.");
  ExpectScreen(Shot(2), FramedScreen(warned));
  EXPECT_EQ(Shot(2).At(2, 17).attribute, kRed);
  ExpectScreen(Shot(3), FramedScreen(fileStep));

  const std::vector<std::string> folderStep = {
      "UNPACK ARCHIVE (Step 2/6)",
      "=========================",
      "",
      "",
      "Please specify the destination folder where the content of the archive",
      "will be extracted, then press [ENTER] key.",
      "",
      "Destination folder [Wizard main menu/Quit]:",
      ">>> ",
  };
  ExpectScreen(Shot(4), FramedScreen(folderStep));
  EXPECT_EQ(Shot(5).RowText(17), Boxed("WARNING: Folder not found."));
  ExpectScreen(Shot(6), FramedScreen(folderStep));

  const std::vector<std::string> passwordStep = {
      "UNPACK ARCHIVE (Step 3/6)",
      "=========================",
      "",
      "",
      "Please write the PASSWORD you want to use to extract archive in case",
      "it's password protected.",
      "",
      "In case you do not want to specify the password type \"[N]\" char",
      "followed by [ENTER].",
      "",
      "(Note): Password must be at least 8 characters long to successfuly complete",
      "the operation!",
      "",
      "Password ([N]o password/Wizard main menu/Quit]):",
      ">>> ",
  };
  ExpectScreen(Shot(7), FramedScreen(passwordStep));
  // The warning at row 17 of the window (screen row 20); after the first key
  // it is still there, after the second the step is shown again.
  std::vector<std::string> shortWarned = passwordStep;
  shortWarned[14] += "short";
  shortWarned.resize(16);
  shortWarned.push_back("WARNING: Password length is less then 8 chars.");
  shortWarned.push_back("         Continue by pressing any key and then type password again.");
  ExpectScreen(Shot(8), FramedScreen(shortWarned));
  ExpectScreen(Shot(9), FramedScreen(shortWarned));
  ExpectScreen(Shot(10), FramedScreen(passwordStep));

  const std::vector<std::string> overwriteStep = {
      "UNPACK ARCHIVE (Step 4/6)",
      "=========================",
      "",
      "",
      "Do you want to overwrite the content of existing files with those from",
      "archive if this will occur [Y]es/[N]o ?",
      "",
      "",
      "Your choice ([Y]es/[N]o/Wizard main menu/Quit]):",
      ">>> ",
  };
  ExpectScreen(Shot(11), FramedScreen(overwriteStep));
  ExpectScreen(Shot(12), FramedScreen(overwriteStep));
  EXPECT_EQ(Occurrences(screen.transcript(), "Do you want to overwrite"), 2) << "another key redraws the step";

  ExpectScreen(Shot(13), FramedScreen({
                             "UNPACK ARCHIVE (Step 5/6)",
                             "=========================",
                             "",
                             "",
                             "Do you want to create missing directory structures if do",
                             "not exist yet [Y]es/[N]o ?",
                             "",
                             "",
                             "Your choice ([Y]es/[N]o/Wizard main menu/Quit]):",
                             ">>> ",
                         }));

  const std::vector<std::string> review = {
      "UNPACK ARCHIVE (Step 6/6)",
      "=========================",
      "",
      "Wizard is ready to unpack archive file. List of actual parameters:",
      "",
      "Source *.VYK/*.EXE path: \"C:\\a.vyk\"",
      "Destination folder: \"C:\\out\"",
      "Password: No",
      "Paths format: Absolute paths stored ;",
      "Archive type: SFX archive (Microsoft Windows, 32 bit, GUI mode) ;",
      "Force create directory structures if do not exist: No ;",
      "",
      "If you wish to continue to extract archive file with parameters above",
      "press [C] key.",
      "",
      "Your choice [Continue/Wizard main menu/Quit] >>> ",
  };
  ExpectScreen(Shot(14), FramedScreen(review));
  ExpectScreen(Shot(15), FramedScreen(review));
  EXPECT_EQ(Occurrences(screen.transcript(), "Wizard is ready to unpack"), 2) << "another key redraws the review";
  EXPECT_EQ(Shot(14).At(12, 10).attribute, kGreen);  // No

  EXPECT_EQ(options.SourcePath, "C:\\a.vyk");
  EXPECT_EQ(options.DestinationPath, "C:\\out");
  EXPECT_FALSE(options.UsePassword);
  EXPECT_EQ(options.UserPassword, "");
  EXPECT_TRUE(options.CommandForceOverwriteDestinationFileIfExist);
  EXPECT_FALSE(options.CommandForceCreateDirectoryStructuresIfDoesNotExist);

  // Confirmed: 80 x 300, all of it the cleared window, cursor top-left;
  // output runs down the tall buffer without scrolling.
  EXPECT_EQ(screen.rows(), 300);
  for (int y = 0; y < 300; y += 23) EXPECT_EQ(screen.RowText(y), std::string(80, ' ')) << y;
  EXPECT_EQ(screen.cursorX(), 0);
  EXPECT_EQ(screen.cursorY(), 0);
  for (int i = 1; i <= 30; ++i) console::WriteText("line " + std::to_string(i) + "\r\n");
  EXPECT_EQ(screen.RowText(0).substr(0, 7), "line 1 ");
  EXPECT_EQ(screen.RowText(29).substr(0, 8), "line 30 ");
}

TEST_F(ConsoleWizardTest, PasswordIsMaskedAndLongTextScrollsOnlyTheWindow) {
  // A source path long enough to push the review past the window's bottom row.
  const std::string folder = std::string(100, 'd');
  const std::string source = "C:\\" + folder + "\\" + folder + "\\" + folder + "\\a.vyk";
  drive.WriteFile(folder + "/" + folder + "/" + folder + "/a.vyk", "x");
  drive.MakeDir("out");
  Keys("u" + source + "\nC:\\out\nsecret-pass\nyy");
  Keys("q");
  EXPECT_EQ(Run(), console::WizardOutcome::Quit);

  const MemoryConsole& review = Shot(screen.shots.size() - 1);
  // The review's 20 rows do not fit into the window's 19: the heading has
  // scrolled away, the frame around the window is untouched.
  const std::string sourceLine = "Source *.VYK/*.EXE path: \"" + source + "\"";
  std::vector<std::string> window = {"=========================", "",
                                     "Wizard is ready to unpack archive file. List of actual parameters:", ""};
  for (size_t at = 0; at < sourceLine.size(); at += 76) window.push_back(sourceLine.substr(at, 76));
  for (const char* line : {"Destination folder: \"C:\\out\"", "Password: Yes ; Password = \"***********\" ;",
                           "Paths format: Relative paths stored ;", "Archive type: Default ;",
                           "Force create directory structures if do not exist: Yes ;", "",
                           "If you wish to continue to extract archive file with parameters above", "press [C] key.",
                           "", "Your choice [Continue/Wizard main menu/Quit] >>> "})
    window.push_back(line);
  ASSERT_EQ(window.size(), 19u);
  for (int row = 4; row <= 22; ++row)
    EXPECT_EQ(Cells(review, row - 1, 2, 77), Boxed(window[size_t(row - 4)]).substr(4, 76)) << "row " << row;
  // The typed path's echo ran over the box's sides (the console echoes typed
  // lines as it likes); the rows outside the window are the frame's own.
  for (int row : {1, 2, 3, 23, 24, 25})
    EXPECT_EQ(review.RowText(row - 1), FramedScreen({})[size_t(row - 1)]) << "row " << row;
  EXPECT_TRUE(options.UsePassword);
  EXPECT_EQ(options.UserPassword, "secret-pass");
}

TEST_F(ConsoleWizardTest, ReviewWrapsTextByCharactersNotBytes) {
  // Sixty two-byte characters: the window writer must count each as one
  // column, or the line would wrap early and cut characters in half.
  const std::string name = Repeat("é", 60);
  Keys("c11n\n" + name + "\nC:\\a.vyk\nq");
  EXPECT_EQ(Run(), console::WizardOutcome::Quit);
  const MemoryConsole& review = Shot(screen.shots.size() - 1);
  EXPECT_EQ(review.RowText(8), Boxed("Source path: \"" + name + "\" "));
  EXPECT_EQ(review.RowText(9), Boxed("(not verified yet)"));
  EXPECT_EQ(review.RowText(10), Boxed("Destination archive path: \"C:\\a.vyk\""));
  EXPECT_EQ(review.At(16, 8).attribute, kGreen);
}

TEST_F(ConsoleWizardTest, RefusedWithoutAnInteractiveConsole) {
  screen.interactive = false;
  Keys("c");
  EXPECT_EQ(Run(), console::WizardOutcome::Refused);
  EXPECT_EQ(screen.transcript().find("ZORBEX ARCHIVER WIZARD"), std::string::npos);
  EXPECT_NE(screen.transcript().find("ERROR: The wizard needs an interactive console"), std::string::npos);
  EXPECT_EQ(screen.shots.size(), 0u) << "no key was read";
}

// The wizard hands a confirmed new archive to the add command, which writes
// it; without the multiple-task switch the run then ends.
TEST_F(ConsoleWizardTest, ConfirmedCreateRunsTheAddCommand) {
  drive.WriteFile("src/a.txt", "hello wizard");
  Keys("c11n\nC:\\src\nC:\\a.vyk\nc");
  std::vector<std::string> arguments = {"ZRBX64c", "/w", "/ini-", "/x"};
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  EXPECT_EQ(console::RunConsoleProgram(int(argv.size()), argv.data()), 0);
  EXPECT_TRUE(drive.Exists("a.vyk"));
  EXPECT_EQ(screen.rows(), 300);
  EXPECT_NE(screen.transcript().find("INFORMATION: Archive file created."), std::string::npos);
  EXPECT_EQ(screen.transcript().find("Extracting file"), std::string::npos) << "the extract command did not run";
  // The add command's output is inside the first 25 rows.
  for (int y = 25; y < 300; ++y) ASSERT_EQ(screen.RowText(y), std::string(80, ' ')) << y;
}

// An SFX type chosen in the wizard without the add switch still finds the
// module library: the program loads it when the wizard confirms.
TEST_F(ConsoleWizardTest, ConfirmedSFXCreateLoadsTheModuleLibrary) {
  drive.WriteFile("src/a.txt", "hello sfx");
  Keys("c21n\nC:\\src\nC:\\a.exe\nc");
  std::vector<std::string> arguments = {"ZRBX64c", "/w", "/ini-"};
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  EXPECT_EQ(console::RunConsoleProgram(int(argv.size()), argv.data()), 0);
  EXPECT_NE(screen.transcript().find("INFORMATION: Archive file created."), std::string::npos);
  EXPECT_EQ(drive.ReadFile("a.exe").substr(0, 2), "MZ");
}

// Last of the suite: the text layer keeps the end of the input for good, so
// keys pushed later in the same process would not be read.
TEST_F(ConsoleWizardTest, EndOfInputEndsLikeQuit) {
  Keys("c1");
  EXPECT_EQ(Run(), console::WizardOutcome::Quit);
  EXPECT_EQ(screen.rows(), 25);
}

}  // namespace
