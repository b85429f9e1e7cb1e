// The console text layer and the console reporter on the memory console:
// colours in the right cells, keys, the text window, the abort question and
// the progress lines.
#include "console/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/reporter.h"
#include "platform/console_device.h"

namespace {

using platform::InputEvent;
using platform::MemoryConsole;

class ConsoleTextTest : public ::testing::Test {
 protected:
  // The text layer is initialised after the device is installed, and every test below that swaps
  // consoles repeats the same pair of calls.
  void SetUp() override {
    platform::SetConsole(&screen);
    console::InitializeConsoleText();
  }
  void TearDown() override {
    // Detaching the device afterwards keeps the text layer from touching this fixture's screen
    // once it is destroyed.
    console::SetTextWindow(0, 0, 0, 0);  // invalid: back to the whole buffer, plain writer
    platform::SetConsole(nullptr);
  }
  // Fills the whole screen with '#' so that any cell the code touches shows.
  void FillScreen() { screen.FillOutput('#', 0x1F, 0, 0, screen.columns() * screen.rows()); }
  std::string Row(int y) { return screen.RowText(y); }

  // The invalid bounds 81 and 26 in InvalidWindowBoundsAreRefused are one past this 80 by 25
  // buffer.
  MemoryConsole screen{80, 25};
};

// ---------------------------------------------------------------- marked text

TEST_F(ConsoleTextTest, MarkedTextColoursOnlyTheMarkedCells) {
  // The text holds the '~' markers, and shown is the same text with them removed.
  struct Case {
    std::string text;
    std::string shown;
    std::string attributes;  // 'n' normal (7), 'm' marked (10), one per shown character
  };
  // "~~" opens and closes a mark at once, so nothing is coloured; "x~y" leaves the mark open to
  // the end; the third case proves that the open mark left by the second does not carry over.
  const std::vector<Case> cases = {
      {"Say ~hello~ now", "Say hello now", "nnnnmmmmmnnnn"},
      {"~all marked", "all marked", "mmmmmmmmmm"},
      {"next call", "next call", "nnnnnnnnn"},  // the previous call's open mark does not leak
      {"a~~b", "ab", "nn"},
      {"x~y", "xy", "nm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The start is read before each write because every case continues on the row below the
    // previous one.
    const int y = screen.cursorY();
    const int x0 = screen.cursorX();
    console::WriteMarkedText(console::kInformationStyle, c.text);
    EXPECT_EQ(Row(y).substr(size_t(x0), c.shown.size()), c.shown);
    for (size_t i = 0; i < c.shown.size(); ++i)
      EXPECT_EQ(screen.At(x0 + int(i), y).attribute, c.attributes[i] == 'm' ? 10 : 7) << "cell " << i;
    // The attribute falls back to 7 even when the text ended with a mark still open.
    EXPECT_EQ(screen.attribute(), 7) << "normal colours are left set";
    // CR LF moves the next case to a fresh row at column 0.
    console::WriteText("\r\n");
  }
}

// Parts written as they are (paths, names) keep their '~' and take the
// colours the markers before them set.
TEST_F(ConsoleTextTest, PartsWrittenAsTheyAreKeepTheMarkerCharacter) {
  // AsIs parts skip marker parsing, so "~1" and "~y~" print literally; the '~' before "b" opens a
  // mark that stays open across the AsIs part until the '~' in "~ c" closes it.
  console::WriteMarkedText(console::kInformationStyle,
                           {"a \"", console::AsIs("C:\\PROGRA~1\\x"), "\" ~b ", console::AsIs("~y~"), "~ c"});
  const std::string shown = "a \"C:\\PROGRA~1\\x\" b ~y~ c";
  // There are 3 cells before the path, 13 for the path and 2 for the quote and space, making 18
  // normal cells; "b " and "~y~" make 5 marked cells and " c" 2 normal ones.
  const std::string attributes = std::string(18, 'n') + std::string(5, 'm') + "nn";
  ASSERT_EQ(Row(0).substr(0, shown.size()), shown);
  for (size_t i = 0; i < shown.size(); ++i)
    EXPECT_EQ(screen.At(int(i), 0).attribute, attributes[i] == 'm' ? 10 : 7) << "cell " << i;
  EXPECT_EQ(screen.attribute(), 7);
}

TEST_F(ConsoleTextTest, StylesAndBackgroundGoToTheAttribute) {
  // Table style gives 8 to plain cells and 15 to marked ones.
  console::WriteMarkedText(console::kTableStyle, "a~b~");
  EXPECT_EQ(screen.At(0, 0).attribute, 8);
  EXPECT_EQ(screen.At(1, 0).attribute, 15);
  console::WriteMarkedText(console::kAlertStyle, "~c~");
  EXPECT_EQ(screen.At(2, 0).attribute, 12);
  // The numbers 1 and 4 become 0x41 and 14 and 2 become 0x2E, so each attribute is background
  // times 16 plus foreground; '#' takes the place of '~' as the marker.
  console::WriteMarkedText(1, 4, 14, 2, '#', "d#e");
  EXPECT_EQ(screen.At(3, 0).attribute, 0x41);
  EXPECT_EQ(screen.At(4, 0).attribute, 0x2E);
  // The unmarked pair of this call is left set, not 7.
  EXPECT_EQ(screen.attribute(), 0x41);
}

// ---------------------------------------------------------------- keys

struct KeyCase {
  const char* name;
  std::vector<InputEvent> events;
  std::vector<int> expected;  // successive ReadConsoleKey results
};

// This builds a key-down event without modifiers unless told otherwise.
InputEvent Key(uint16_t vk, char16_t ch, uint32_t modifiers = 0, bool down = true) {
  InputEvent e;
  e.virtualKey = vk;
  e.character = ch;
  e.controlKeyState = modifiers;
  e.keyDown = down;
  return e;
}

// This stands for any input record that is not a key, which the readers must skip.
InputEvent NonKey() {
  InputEvent e;
  e.isKey = false;
  return e;
}

TEST_F(ConsoleTextTest, ReadConsoleKeyFollowsTheKeyTable) {
  using platform::kLeftAltPressed;
  using platform::kLeftCtrlPressed;
  using platform::kRightAltPressed;
  using platform::kShiftPressed;
  // Special keys yield two results, 0 and then a code, so each is read twice; a key with a
  // character returns that character; with an empty queue every read answers 27.
  const std::vector<KeyCase> cases = {
      {"F1", {Key(0x70, 0)}, {0, 59}},
      {"Shift alone is skipped", {Key(0x10, 0, kShiftPressed), Key(0x41, u'a')}, {'a'}},
      {"key-up and other events are skipped", {Key(0x42, u'b', 0, false), NonKey(), Key(0x43, u'c')}, {'c'}},
      {"character wins", {Key(0x0D, 13)}, {13}},
      {"Shift+F1", {Key(0x70, 0, kShiftPressed)}, {0, 0x54}},
      {"Ctrl+Left", {Key(0x25, 0, kLeftCtrlPressed)}, {0, 0x73}},
      {"Alt+X without character", {Key(0x58, 0, kLeftAltPressed)}, {0, 0x2D}},
      {"Alt beats Ctrl", {Key(0x70, 0, kRightAltPressed | kLeftCtrlPressed)}, {0, 0x68}},
      {"Ctrl+2", {Key(0x32, 0, kLeftCtrlPressed)}, {0, 3}},
      {"Shift+Numpad 5", {Key(0x65, 0, kShiftPressed)}, {0, 0x4C}},
      {"Alt+Numpad 1 has no code", {Key(0x61, 0, kLeftAltPressed), Key(0x51, u'q')}, {'q'}},
      {"code below 256 without character is skipped", {Key(0x1B, 0), Key(0x24, 0)}, {0, 0x47}},
      {"unknown key is skipped", {Key(0xFF, 0), Key(0x7B, 0)}, {0, 0x86}},
      {"end of input answers Esc", {}, {27, 27}},
  };
  // Each case gets a fresh console so that events left over from the previous one cannot reach it.
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryConsole keys;
    platform::SetConsole(&keys);
    console::InitializeConsoleText();
    for (const InputEvent& e : c.events) keys.PushEvent(e);
    for (int want : c.expected) EXPECT_EQ(int(console::ReadConsoleKey()), want);
  }
  // The fixture's screen is restored so that TearDown acts on it.
  platform::SetConsole(&screen);
  console::InitializeConsoleText();
}

TEST_F(ConsoleTextTest, IsKeyWaitingSeesOnlyKnownKeyPressesAndConsumesNothing) {
  using platform::kLeftCtrlPressed;
  using platform::kShiftPressed;
  // A true answer needs a key-down that ReadConsoleKey would return: lone modifiers, key-ups,
  // non-key records, unknown keys and Ctrl+0 don't count, but a letter behind Shift does.
  const std::vector<std::pair<std::vector<InputEvent>, bool>> cases = {
      {{}, false},
      {{Key(0x10, 0, kShiftPressed)}, false},
      {{Key(0x11, 0, kLeftCtrlPressed), Key(0x12, 0)}, false},
      {{Key(0x41, u'a', 0, false)}, false},
      {{NonKey()}, false},
      {{Key(0xFF, 0)}, false},
      {{Key(0x30, 0, kLeftCtrlPressed)}, false},  // Ctrl+0 has no code
      {{Key(0x41, u'a')}, true},
      {{Key(0x10, 0, kShiftPressed), Key(0x41, u'A', kShiftPressed)}, true},
      {{Key(0x70, 0)}, true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    MemoryConsole keys;
    platform::SetConsole(&keys);
    console::InitializeConsoleText();
    for (const InputEvent& e : cases[i].first) keys.PushEvent(e);
    EXPECT_EQ(console::IsKeyWaiting(), cases[i].second);
    // The queue size never changes, so the check peeks without removing even the events it skips.
    EXPECT_EQ(keys.PeekInput().size(), cases[i].first.size());
  }
  platform::SetConsole(&screen);
  console::InitializeConsoleText();
}

// ---------------------------------------------------------------- text window

TEST_F(ConsoleTextTest, WindowWrapsAtItsRightEdge) {
  // Cells outside the window keep '#' and 0x1F, which proves that nothing wrote there.
  FillScreen();
  // The bounds are 1-based and inclusive: 3,5,78,10 give columns 2 to 77 and rows 4 to 9, a width
  // of 76.
  console::SetTextWindow(3, 5, 78, 10);
  console::ClearTextWindow();
  // Of the 80 letters, 76 fill row 4 and 4 wrap to column 2 of row 5, leaving the cursor at 2+4 =
  // 6.
  console::WriteText(std::string(80, 'L'));
  EXPECT_EQ(Row(4), "##" + std::string(76, 'L') + "##");
  EXPECT_EQ(Row(5), "##" + std::string(4, 'L') + std::string(72, ' ') + "##");
  EXPECT_EQ(Row(3), std::string(80, '#'));
  EXPECT_EQ(screen.cursorX(), 6);
  EXPECT_EQ(screen.cursorY(), 5);
}

TEST_F(ConsoleTextTest, LineFeedOnTheBottomRowScrollsOnlyTheWindow) {
  FillScreen();
  // The window has three rows, so the fourth line scrolls L1 out.
  console::SetTextWindow(3, 5, 78, 7);  // 0-based rows 4 to 6
  // This foreground is set first so that the cleared and freed cells take 10.
  console::SetTextForeground(10);
  console::ClearTextWindow();
  console::WriteText("L1\r\nL2\r\nL3\r\nL4");
  const std::string blank(74, ' ');
  EXPECT_EQ(Row(4), "##L2" + blank + "##");
  EXPECT_EQ(Row(5), "##L3" + blank + "##");
  EXPECT_EQ(Row(6), "##L4" + blank + "##");
  EXPECT_EQ(Row(3), std::string(80, '#'));
  EXPECT_EQ(Row(7), std::string(80, '#'));
  // Column 0 lies outside the window and keeps the fill attribute.
  EXPECT_EQ(screen.At(0, 5).attribute, 0x1F);
  EXPECT_EQ(screen.At(10, 6).attribute, 10) << "the freed row takes the current attribute";
  // A full line on the bottom row wraps by scrolling as well.
  console::WriteText("\r" + std::string(77, 'W'));
  // "\r" returns to column 2 of row 6; 76 W's fill that row, and the 77th wraps by scrolling,
  // which moves L3 up and drops L2.
  EXPECT_EQ(Row(4), "##L3" + blank + "##");
  EXPECT_EQ(Row(5), "##" + std::string(76, 'W') + "##");
  EXPECT_EQ(Row(6), "##W" + std::string(75, ' ') + "##");
  EXPECT_EQ(Row(7), std::string(80, '#'));
}

TEST_F(ConsoleTextTest, WindowWriterControlBytes) {
  FillScreen();
  console::SetTextWindow(3, 2, 78, 10);  // 0-based columns 2 to 77, rows 1 to 9
  console::ClearTextWindow();
  // Bell sounds and writes nothing; backspace takes back the last byte.
  console::WriteText("ab\acd\b\bX");
  EXPECT_EQ(screen.beeps(), 1);
  // "cd" then two backspaces erase both cells and put the cursor back after "ab", where X is
  // written.
  EXPECT_EQ(Row(1).substr(0, 6), "##abX ");
  // Carriage return goes back to the window's left edge.
  console::WriteText("\rZ");
  // Z lands on column 2, over the 'a'.
  EXPECT_EQ(Row(1).substr(0, 6), "##ZbX ");
  // Tab advances to the next multiple of 8 of the line.
  console::WriteText("\r\nab\tc");
  // Tab stops are counted from the window's left edge: "ab" ends at offset 2, the tab moves to 8,
  // and 'c' lands at 2+8 = 10.
  EXPECT_EQ(Row(2).substr(0, 12), "##ab      c ");
  // Tab never goes past the free columns: the line wraps after it.
  console::WriteText("\r\n" + std::string(74, 'T') + "\tn");
  // After 74 T's only 2 columns are free, so the tab fills them instead of reaching 80, and 'n'
  // wraps.
  EXPECT_EQ(Row(3), "##" + std::string(74, 'T') + "  ##");
  EXPECT_EQ(Row(4).substr(0, 4), "##n ");
}

TEST_F(ConsoleTextTest, WindowReachingTheRightEdgeLeavesWrappingToTheConsole) {
  FillScreen();
  // Right edge 80 equals the buffer width.
  console::SetTextWindow(1, 3, 80, 10);  // full width, fewer rows
  console::ClearTextWindow();
  console::WriteText(std::string(80, 'F') + "g");
  EXPECT_EQ(Row(2), std::string(80, 'F'));
  // The console's own wrap is the only one, so 'g' lands directly on the next row.
  EXPECT_EQ(Row(3).substr(0, 2), "g ") << "no blank row between the wrapped lines";
}

TEST_F(ConsoleTextTest, ClearTextWindowAndMoveCursor) {
  FillScreen();
  console::SetTextWindow(3, 4, 78, 22);
  // Cleared cells take this foreground, as the check at (2, 3) shows.
  console::SetTextForeground(8);
  console::ClearTextWindow();
  // Clearing puts the cursor at the window's top-left cell, column 2 and row 3.
  EXPECT_EQ(screen.cursorX(), 2);
  EXPECT_EQ(screen.cursorY(), 3);
  for (int y = 0; y < 25; ++y) {
    const bool inRows = y >= 3 && y <= 21;
    EXPECT_EQ(Row(y), inRows ? "##" + std::string(76, ' ') + "##" : std::string(80, '#')) << "row " << y;
  }
  EXPECT_EQ(screen.At(2, 3).attribute, 8);
  EXPECT_EQ(screen.At(1, 3).attribute, 0x1F);

  // Window coordinates are 1-based: 76,19 give column 2+75 = 77 and row 3+18 = 21.
  console::MoveCursorInWindow(76, 19);  // bottom-right cell of the window
  EXPECT_EQ(screen.cursorX(), 77);
  EXPECT_EQ(screen.cursorY(), 21);
  // 77 exceeds the width of 76, 20 exceeds the 19 rows, and 0 is below 1.
  console::MoveCursorInWindow(77, 1);  // outside: nothing happens
  console::MoveCursorInWindow(1, 20);
  console::MoveCursorInWindow(0, 1);
  EXPECT_EQ(screen.cursorX(), 77);
  EXPECT_EQ(screen.cursorY(), 21);

  // An invalid window resets to the whole buffer and puts the cursor home;
  // clearing then fills every cell.
  console::SetTextWindow(10, 5, 5, 9);
  EXPECT_EQ(screen.cursorX(), 0);
  EXPECT_EQ(screen.cursorY(), 0);
  console::ClearTextWindow();
  for (int y = 0; y < 25; ++y) EXPECT_EQ(Row(y), std::string(80, ' '));
}

TEST_F(ConsoleTextTest, InvalidWindowBoundsAreRefused) {
  // These bounds have left not below right, top not below bottom, a zero edge, right past 80, or
  // bottom past 25.
  const std::vector<std::vector<int>> invalid = {{5, 5, 5, 10},  {5, 5, 10, 5},  {0, 1, 10, 10},
                                                 {1, 0, 10, 10}, {1, 1, 81, 10}, {1, 1, 10, 26}};
  for (const auto& w : invalid) {
    // A valid window is set first so that the cursor moves to column 2, which shows that the
    // refusal moves it home.
    console::SetTextWindow(3, 3, 20, 20);
    EXPECT_EQ(screen.cursorX(), 2);
    console::SetTextWindow(w[0], w[1], w[2], w[3]);
    EXPECT_EQ(screen.cursorX(), 0) << w[0] << "," << w[1] << "," << w[2] << "," << w[3];
    EXPECT_EQ(screen.cursorY(), 0);
    // The plain writer is back: a long line wraps at the buffer edge.
    console::WriteText(std::string(30, 'p'));
    // With the earlier 18-wide window, 30 letters would have wrapped; column 30 shows the whole
    // buffer is in use.
    EXPECT_EQ(screen.cursorX(), 30);
    console::SetTextWindow(0, 0, 0, 0);
  }
}

TEST_F(ConsoleTextTest, SetConsoleSizeRefusedLeavesTheScreen) {
  MemoryConsole big(100, 30);
  big.SetMaximumSize(90, 40);
  platform::SetConsole(&big);
  console::InitializeConsoleText();
  // 120 columns exceed the maximum of 90, so neither dimension changes.
  console::SetConsoleSize(120, 25);  // refused
  EXPECT_EQ(big.columns(), 100);
  EXPECT_EQ(big.rows(), 30);
  console::SetConsoleSize(80, 25);
  EXPECT_EQ(big.columns(), 80);
  EXPECT_EQ(big.rows(), 25);
  // The new buffer size bounds the windows from now on.
  console::SetTextWindow(3, 4, 78, 22);
  EXPECT_EQ(big.cursorX(), 2);
  // 85 fits the old 100 columns but not the new 80, so it is refused.
  console::SetTextWindow(3, 4, 85, 22);
  EXPECT_EQ(big.cursorX(), 0);
  big.FillOutput('#', 7, 0, 0, 80 * 25);
  console::ClearTextWindow();
  for (int y = 0; y < 25; ++y) EXPECT_EQ(big.RowText(y), std::string(80, ' '));
  platform::SetConsole(&screen);
  console::InitializeConsoleText();
}

// ---------------------------------------------------------------- no screen

// A console whose output is redirected: no screen buffer.
class RedirectedConsole : public MemoryConsole {
 public:
  // A false answer here is what makes HasConsoleScreen report no screen.
  bool GetScreenBufferInfo(platform::ScreenBufferInfo&) override { return false; }
  void SetTextAttribute(uint8_t attribute) override {
    ++attributeCalls;
    MemoryConsole::SetTextAttribute(attribute);
  }
  void SetCursorPosition(int16_t x, int16_t y) override {
    ++cursorCalls;
    MemoryConsole::SetCursorPosition(x, y);
  }
  int attributeCalls = 0;
  int cursorCalls = 0;
};

// Without a screen, window and cursor calls have no effect, markers are stripped and no attribute
// is set, so the transcript is the bare text.
TEST_F(ConsoleTextTest, RedirectedOutputIsPlainText) {
  RedirectedConsole plain;
  platform::SetConsole(&plain);
  console::InitializeConsoleText();
  EXPECT_FALSE(console::HasConsoleScreen());
  console::SetTextWindow(3, 4, 78, 22);
  console::ClearTextWindow();
  console::MoveCursorInWindow(2, 2);
  console::WriteMarkedText(console::kInformationStyle, "one ~two~ three\r\n");
  console::WriteText(std::string(100, 'x'));
  EXPECT_EQ(plain.transcript(), "one two three\r\n" + std::string(100, 'x'));
  EXPECT_EQ(plain.attributeCalls, 0);
  EXPECT_EQ(plain.cursorCalls, 0);
  plain.PushKey(0x1B, 27);
  EXPECT_FALSE(console::IsKeyWaiting());
  // Neither reader touches the queue here, and the Esc stays in it.
  EXPECT_FALSE(console::AskAbortProcess());
  EXPECT_EQ(plain.PeekInput().size(), 1u);
  platform::SetConsole(&screen);
  console::InitializeConsoleText();
}

// ---------------------------------------------------------------- abort question

TEST_F(ConsoleTextTest, AskAbortProcess) {
  const std::string question = "\r\nAbort process [Yes/No]? ";
  struct Case {
    const char* name;
    std::vector<InputEvent> keys;
    bool abort;
    std::string output;
    size_t left;  // events still queued
  };
  // Without a waiting Esc no question is asked and one key is consumed; after Esc, keys other than
  // y, Y, n, N or Esc are skipped; a no answer or end of input closes the line with CR LF, while a
  // yes leaves it open.
  const std::vector<Case> cases = {
      {"nothing waiting", {}, false, "", 0},
      {"a letter is consumed", {Key(0x41, u'a'), Key(0x42, u'b')}, false, "", 1},
      {"Esc then N", {Key(0x1B, 27), Key(0x51, u'q'), Key(0x4E, u'N')}, false, question + "\r\n", 0},
      {"Esc then n", {Key(0x1B, 27), Key(0x4E, u'n')}, false, question + "\r\n", 0},
      {"Esc then Esc", {Key(0x1B, 27), Key(0x1B, 27)}, false, question + "\r\n", 0},
      {"Esc then y", {Key(0x1B, 27), Key(0x70, 0), Key(0x59, u'y')}, true, question, 0},
      {"Esc then Y", {Key(0x1B, 27), Key(0x59, u'Y', platform::kShiftPressed)}, true, question, 0},
      {"Esc then end of input", {Key(0x1B, 27)}, false, question + "\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryConsole keys;
    platform::SetConsole(&keys);
    console::InitializeConsoleText();
    for (const InputEvent& e : c.keys) keys.PushEvent(e);
    EXPECT_EQ(console::AskAbortProcess(), c.abort);
    EXPECT_EQ(keys.transcript(), c.output);
    EXPECT_EQ(keys.PeekInput().size(), c.left);
  }
  platform::SetConsole(&screen);
  console::InitializeConsoleText();
}

// A special key pressed during an operation is consumed whole: its second
// code (Alt+2 gives 0 then 'y') must not answer a later question.
TEST_F(ConsoleTextTest, AskAbortProcessConsumesSpecialKeysWhole) {
  MemoryConsole keys;
  platform::SetConsole(&keys);
  console::InitializeConsoleText();
  // This special key must be read as both of its codes, leaving 'n' as the next key.
  keys.PushEvent(Key(0x32, 0, platform::kLeftAltPressed));
  keys.PushEvent(Key(0x4E, u'n'));
  EXPECT_FALSE(console::AskAbortProcess());
  EXPECT_EQ(console::ReadConsoleKey(), 'n');
  platform::SetConsole(&screen);
  console::InitializeConsoleText();
}

// ---------------------------------------------------------------- reporter

TEST_F(ConsoleTextTest, ReporterLines) {
  using console::ConsoleReporter;
  // Both reporters write to the console installed after their construction.
  ConsoleReporter creation(ConsoleReporter::Operation::Creation);
  ConsoleReporter extraction(ConsoleReporter::Operation::Extraction);
  MemoryConsole out(200, 40);
  platform::SetConsole(&out);
  console::InitializeConsoleText();

  creation.BeginFile("C:\\Data\\a.txt", 0, 3);
  creation.BeginSegment(0, 1);
  // The percentage is 333*100/1000 = 33; a file of size zero shows 100.
  creation.EndFile(1000, 333);
  creation.BeginFile("C:\\Data\\empty", 1, 3);
  creation.EndFile(0, 0);
  creation.BeginFile("C:\\Data\\big", 2, 3);
  creation.EndFile(2147483647, 2147483646);  // truncated, never rounded up
  creation.ReportDebugLine("\r\nDEBUG >>> x");
  // Extraction lines end in "Ok." without sizes.
  extraction.BeginFile("D:\\Out\\a.txt", 0, 1);
  extraction.EndFile(1000, 333);
  EXPECT_EQ(out.transcript(),
            "Compressing: C:\\Data\\a.txt - Ok (1000 B, 333 B, 33 %)\r\n"
            "Compressing: C:\\Data\\empty - Ok (0 B, 0 B, 100 %)\r\n"
            "Compressing: C:\\Data\\big - Ok (2147483647 B, 2147483646 B, 99 %)\r\n"
            "\r\nDEBUG >>> x\r\n"
            "Extracting: D:\\Out\\a.txt - Ok.\r\n");

  out.PushKey(0x1B, 27);
  out.PushKey(0x59, u'y');
  // Esc and y are both consumed here, so the creation reporter finds nothing waiting.
  EXPECT_TRUE(extraction.IsAbortRequested());
  EXPECT_FALSE(creation.IsAbortRequested());
  platform::SetConsole(&screen);
  console::InitializeConsoleText();
}

}  // namespace
