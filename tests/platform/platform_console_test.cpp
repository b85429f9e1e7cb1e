// The console devices: the memory grid, the key decoder and the terminal
// device's plain-text mode.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/console_device.h"
#include "platform/key_decoder.h"

namespace {

using platform::InputEvent;
using platform::MemoryConsole;

// On a 10x3 grid RowText pads every row to the full width with spaces, so "Hello" reads back with
// five trailing blanks; CR LF moves the cursor to column 0 of the next row, leaving it at (5,1)
// after "World".
TEST(PlatformMemoryConsole, WriteWrapsAndScrolls) {
  MemoryConsole console(10, 3);
  console.SetTextAttribute(0x1E);
  console.Write("Hello\r\nWorld");
  EXPECT_EQ(console.RowText(0), "Hello     ");
  EXPECT_EQ(console.RowText(1), "World     ");
  // Only cells actually written take the current attribute; the next check shows an untouched cell
  // still holds 7.
  EXPECT_EQ(console.At(0, 1).attribute, 0x1E);
  EXPECT_EQ(console.At(5, 1).attribute, 7) << "unwritten cells keep their attribute";
  EXPECT_EQ(console.cursorX(), 5);
  EXPECT_EQ(console.cursorY(), 1);

  // A lone LF also returns to column 0; writing the last column wraps.
  console.Write("\n0123456789");
  // The wrap after the last row's last column scrolled the buffer up.
  EXPECT_EQ(console.RowText(0), "World     ");
  EXPECT_EQ(console.RowText(1), "0123456789");
  EXPECT_EQ(console.RowText(2), "          ");
  // After scrolling, the cursor sits at column 0 of the fresh blank bottom row rather than past
  // the digits on row 1.
  EXPECT_EQ(console.cursorX(), 0);
  EXPECT_EQ(console.cursorY(), 2);

  // Trace on row 2: "ab" fills columns 0-1, CR returns to 0, X overwrites a, the first backspace
  // goes back to 0 and the second stays there, Y overwrites X, BEL only counts a beep, and the tab
  // moves from column 1 to column 8 writing spaces, so Z lands at column 8.
  console.Write("ab\rX\b\bY\a\tZ");
  EXPECT_EQ(console.RowText(2), "Y       Z ") << "the tab wrote spaces over the b";
  EXPECT_EQ(console.beeps(), 1);
  // The transcript keeps every byte passed to Write, control characters included, unaffected by
  // wrapping or scrolling.
  EXPECT_EQ(console.transcript(), "Hello\r\nWorld\n0123456789ab\rX\b\bY\a\tZ");

  console.SetCursorPosition(10, 0);  // outside: refused
  // 9 is where the Z left the cursor, so the refused call changed nothing; valid columns are 0..9.
  EXPECT_EQ(console.cursorX(), 9);
}

// Each row gets five letters, leaving column 5 blank in every row.
TEST(PlatformMemoryConsole, FillAndScrollRectangle) {
  MemoryConsole console(6, 4);
  for (int y = 0; y < 4; ++y) {
    console.SetCursorPosition(0, int16_t(y));
    console.Write(std::string(5, char('a' + y)));
  }
  // The arguments read as character, attribute, column, row and count; from (4,1) the fill covers
  // columns 4-5 of row 1 and columns 0-1 of row 2, and the result is the number of cells written.
  EXPECT_EQ(console.FillOutput('#', 0x4F, 4, 1, 4), 4);  // runs over into the next row
  EXPECT_EQ(console.RowText(1), "bbbb##");
  EXPECT_EQ(console.RowText(2), "##ccc ");
  EXPECT_EQ(console.At(0, 2).attribute, 0x4F);
  // From (4,3) only columns 4 and 5 remain, so 2 of the 100 requested are written.
  EXPECT_EQ(console.FillOutput('.', 7, 4, 3, 100), 2) << "stops at the end of the buffer";

  // The rectangle is columns 1..3, rows 0..2, both inclusive: each row in it takes the cells of
  // the row below, and the vacated bottom row of the rectangle is blanked with attribute 0x20.
  console.ScrollUp(1, 0, 3, 2, 0x20);
  EXPECT_EQ(console.RowText(0), "abbba ");
  EXPECT_EQ(console.RowText(1), "b#cc##");
  EXPECT_EQ(console.RowText(2), "#   c ");
  EXPECT_EQ(console.At(2, 2).attribute, 0x20);
  EXPECT_EQ(console.RowText(3), "dddd..") << "rows outside the rectangle stay";
}

TEST(PlatformMemoryConsole, SizesAndInfo) {
  MemoryConsole console(80, 25);
  console.SetMaximumSize(100, 50);
  console.Write("abc");
  // 101 columns exceeds the maximum of 100 set above.
  EXPECT_FALSE(console.SetBufferSize(101, 25));
  EXPECT_FALSE(console.SetBufferSize(80, 0));
  // Refused although within the 100-column maximum, so the window may not be wider than the
  // 80-column buffer.
  EXPECT_FALSE(console.SetWindowSize(81, 25));
  // Shrinking to two columns cuts "abc" to "ab" and pulls the cursor back from column 3 to the
  // last column, 1.
  ASSERT_TRUE(console.SetBufferSize(2, 30));
  EXPECT_EQ(console.RowText(0), "ab");
  platform::ScreenBufferInfo info;
  ASSERT_TRUE(console.GetScreenBufferInfo(info));
  EXPECT_EQ(info.columns, 2);
  EXPECT_EQ(info.rows, 30);
  EXPECT_EQ(info.cursorX, 1);
  EXPECT_TRUE(console.SetWindowSize(2, 20));
  ASSERT_TRUE(console.GetScreenBufferInfo(info));
  // Window edges are inclusive indexes: 2 columns give right edge 1, 20 rows give bottom edge 19.
  EXPECT_EQ(info.windowRight, 1);
  EXPECT_EQ(info.windowBottom, 19);
}

TEST(PlatformMemoryConsole, ScriptedInput) {
  MemoryConsole console;
  // PushText queues one key event per character; upper-case letters carry kShiftPressed and '\n'
  // becomes Return with character '\r'.
  console.PushText("aZ5?\n");
  const std::vector<InputEvent> queued = console.PeekInput();
  ASSERT_EQ(queued.size(), 5u);
  EXPECT_EQ(queued[0].virtualKey, 'A');
  EXPECT_EQ(queued[1].virtualKey, 'Z');
  EXPECT_EQ(queued[1].controlKeyState, platform::kShiftPressed);
  EXPECT_EQ(queued[2].virtualKey, '5');
  EXPECT_EQ(queued[3].virtualKey, 0xBF);
  EXPECT_EQ(queued[4].virtualKey, platform::kVkReturn);
  EXPECT_EQ(queued[4].character, u'\r');

  std::string line;
  // ReadLine consumes events up to Return and echoes the typed characters plus CR LF into the
  // transcript.
  ASSERT_TRUE(console.ReadLine(line));
  EXPECT_EQ(line, "aZ5?");
  EXPECT_EQ(console.transcript(), "aZ5?\r\n");
  // With the queue empty ReadLine returns false instead of waiting.
  EXPECT_FALSE(console.ReadLine(line)) << "end of input";

  // The backspace removes the b from the line being built, giving "ac".
  console.PushText("ab\bc\n");
  ASSERT_TRUE(console.ReadLine(line));
  EXPECT_EQ(line, "ac");

  // PushKey queues a bare key; ReadInput hands it back once and then reports false on the empty
  // queue.
  console.PushKey(platform::kVkF1, 0);
  InputEvent event;
  ASSERT_TRUE(console.ReadInput(event));
  EXPECT_EQ(event.virtualKey, platform::kVkF1);
  EXPECT_FALSE(console.ReadInput(event));
}

// One decoded key: virtual key, character, modifiers.
struct Key {
  uint16_t vk;
  char16_t ch;
  uint32_t mods;
  // The defaulted comparison checks all three fields, so comparing vectors of Key checks every
  // decoded event in order.
  bool operator==(const Key&) const = default;
};

// Converts the decoder's events into Key values; with complete false the decoder may leave a
// trailing partial sequence unconsumed, and used receives how many bytes it took.
std::vector<Key> Decode(std::string_view bytes, bool complete, size_t* used = nullptr) {
  std::vector<InputEvent> events;
  const size_t n = platform::DecodeKeys(bytes, complete, events);
  if (used) *used = n;
  std::vector<Key> keys;
  for (const auto& e : events) keys.push_back({e.virtualKey, e.character, e.controlKeyState});
  return keys;
}

// Lets gtest print Key values in failure messages; the character is printed as a number because
// char16_t has no stream output.
std::ostream& operator<<(std::ostream& out, const Key& k) {
  return out << "{vk " << k.vk << ", ch " << int(k.ch) << ", mods " << k.mods << "}";
}

TEST(PlatformKeyDecoder, ByteSequences) {
  using namespace platform;
  const struct {
    const char* bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"a", {{'A', u'a', 0}}},
      {"A", {{'A', u'A', kShiftPressed}}},
      {"7&", {{'7', u'7', 0}, {'7', u'&', kShiftPressed}}},
      {"\r", {{kVkReturn, u'\r', 0}}},
      {"\n", {{kVkReturn, u'\r', 0}}},
      {"\r\n", {{kVkReturn, u'\r', 0}}},
      {"\x7f", {{kVkBack, 8, 0}}},
      {"\t", {{kVkTab, u'\t', 0}}},
      {" ", {{kVkSpace, u' ', 0}}},
      {"\x03", {{'C', 3, kLeftCtrlPressed}}},
      {"\x1b", {{kVkEscape, 27, 0}}},
      {"\x1b\x1b", {{kVkEscape, 27, 0}, {kVkEscape, 27, 0}}},
      {"\x1b[A", {{kVkUp, 0, 0}}},
      {"\x1bOB", {{kVkDown, 0, 0}}},
      {"\x1b[1;5C", {{kVkRight, 0, kLeftCtrlPressed}}},
      {"\x1b[1;2D", {{kVkLeft, 0, kShiftPressed}}},
      {"\x1b[H\x1b[F", {{kVkHome, 0, 0}, {kVkEnd, 0, 0}}},
      {"\x1b[1~\x1b[4~", {{kVkHome, 0, 0}, {kVkEnd, 0, 0}}},
      {"\x1b[2~\x1b[3;3~", {{kVkInsert, 0, 0}, {kVkDelete, 0, kLeftAltPressed}}},
      {"\x1b[5~\x1b[6~", {{kVkPrior, 0, 0}, {kVkNext, 0, 0}}},
      {"\x1bOP\x1bOS", {{kVkF1, 0, 0}, {kVkF1 + 3, 0, 0}}},
      {"\x1b[1;2P", {{kVkF1, 0, kShiftPressed}}},
      {"\x1b[15~\x1b[17~\x1b[21~\x1b[24~",
       {{kVkF1 + 4, 0, 0}, {kVkF1 + 5, 0, 0}, {kVkF1 + 9, 0, 0}, {kVkF1 + 11, 0, 0}}},
      {"\x1b[[A\x1b[[E", {{kVkF1, 0, 0}, {kVkF1 + 4, 0, 0}}},
      {"\x1b[Z", {{kVkTab, u'\t', kShiftPressed}}},
      {"\x1bx", {{'X', u'x', kLeftAltPressed}}},
      {"\x1b[99~q", {{'Q', u'q', 0}}},  // an unknown sequence is dropped whole
      {"\xC3\xA9", {{kVkUnknown, 0xE9, 0}}},
      {"\xF0\x9F\x98\x80", {{kVkUnknown, 0xD83D, 0}, {kVkUnknown, 0xDE00, 0}}},
      {"\xFF"
       "b",
       {{'B', u'b', 0}}},
      {"\\|", {{0xDC, u'\\', 0}, {0xDC, u'|', kShiftPressed}}},
  };
  // PrintToString escapes the control bytes so a failure names its case readably.
  for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes, true), c.keys) << testing::PrintToString(c.bytes);
}

TEST(PlatformKeyDecoder, IncompleteSequencesWait) {
  for (const char* partial : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\xC3", "\xE2\x82"}) {
    // Preset to 99 so the check below proves Decode overwrote it.
    size_t used = 99;
    // Only the leading a decodes; the partial tail is left for a later call with more bytes.
    EXPECT_TRUE(Decode(std::string("a") + partial, false, &used) == (std::vector<Key>{{'A', u'a', 0}}))
        << testing::PrintToString(partial);
    // One byte consumed means the caller keeps the partial sequence to prepend to the next read.
    EXPECT_EQ(used, 1u) << testing::PrintToString(partial);
  }
  // With no more bytes coming, a truncated sequence is Esc and what follows.
  EXPECT_EQ(Decode("\x1b[", true), (std::vector<Key>{{platform::kVkEscape, 27, 0}, {0xDB, u'[', 0}}));
}

// Runs body in a child whose standard output (and input) are pipes, and
// returns what it wrote.
std::string InChild(void (*body)(), const std::string& input = "") {
  // out carries the child's standard output to the parent; in carries the parent's input to the
  // child's standard input.
  int out[2], in[2];
  if (pipe(out) != 0 || pipe(in) != 0) return "pipe failed";
  const pid_t child = fork();
  // In the child, after redirecting, all four original descriptors are closed so that the only
  // write end of out is the child's standard output and the parent's read sees end of file once
  // the child exits.
  if (child == 0) {
    dup2(out[1], 1);
    dup2(in[0], 0);
    close(out[0]);
    close(out[1]);
    close(in[0]);
    close(in[1]);
    body();
    exit(0);  // runs the device's clean-up
  }
  // The parent closes the ends it doesn't use; without closing out[1] the read loop below would
  // never see end of file.
  close(out[1]);
  close(in[0]);
  if (!input.empty() && write(in[1], input.data(), input.size()) < 0) return "write failed";
  // Closing the write end gives the child end of file after the whole input.
  close(in[1]);
  std::string text;
  char buffer[1024];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  // Reaps the child; its exit status is not examined.
  waitpid(child, &status, 0);
  return text;
}

TEST(PlatformTerminalConsole, PlainTextWhenNotATerminal) {
  const std::string text = InChild([] {
    platform::ConsoleDevice& console = platform::Console();
    platform::ScreenBufferInfo info;
    if (console.GetScreenBufferInfo(info)) console.Write("[has a screen buffer]");
    console.SetTextAttribute(0x0A);   // no colour codes
    console.SetCursorPosition(3, 3);  // no cursor movement
    console.Write("one\r\ntwo\r");
    console.Write("\nthree\rfour\n");
    console.Write("end\r");
  });
  // With output to a pipe, no screen buffer is reported and attributes and cursor moves emit
  // nothing; CR LF collapses to LF even when split across two Write calls, a CR followed by text
  // stays, and the trailing CR reaches the output at exit.
  EXPECT_EQ(text, "one\ntwo\nthree\rfour\nend\r");
}

TEST(PlatformTerminalConsole, KeysFromPipedInput) {
  const std::string text = InChild(
      [] {
        platform::ConsoleDevice& console = platform::Console();
        std::string report = console.PeekInput().empty() ? "nothing waiting;" : "waiting;";
        platform::InputEvent event;
        while (console.ReadInput(event))
          report += std::to_string(event.virtualKey) + "/" + std::to_string(int(event.character)) + ";";
        console.Write(report);
      },
      "y\x1b[A\x1b");
  // The expected text needs PeekInput to report nothing on piped input; then y gives 89/121, ESC [
  // A gives Up as 38/0, and the lone ESC at end of input decodes as Escape.
  EXPECT_EQ(text, "nothing waiting;89/121;38/0;27/27;");
}

TEST(PlatformTerminalConsole, LinesFromPipedInput) {
  const std::string text = InChild(
      [] {
        platform::ConsoleDevice& console = platform::Console();
        std::string line, report;
        while (console.ReadLine(line)) report += "[" + line + "]";
        console.Write(report);
      },
      "first\r\nsecond\nlast");
  // CR LF, a bare LF and a last line with no ending all yield lines, with the endings stripped.
  EXPECT_EQ(text, "[first][second][last]");
}

}  // namespace
