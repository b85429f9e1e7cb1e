// The terminal device on a pseudo-terminal: escape sequences for colour and
// cursor, the shadow grid behind ScrollUp, raw key input.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/console_device.h"

namespace {

// Runs body in a child on a fresh 40 x 10 pseudo-terminal; feeds input once
// the child has written "<ready>" and returns everything the child wrote.
std::string OnTerminal(void (*body)(), const std::string& input = "") {
  // The terminal's 40 x 10 size is set when the pair is opened, so the child's console sees those
  // dimensions.
  int master = -1, slave = -1;
  winsize size{};
  size.ws_col = 40;
  size.ws_row = 10;
  // On failure the returned text contains none of the expected sequences, so the callers' checks
  // fail.
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return "openpty failed";
  const pid_t child = fork();
  if (child == 0) {
    close(master);
    // setsid gives the child a new session without a controlling terminal. Only then can TIOCSCTTY
    // make the pseudo-terminal its controlling terminal.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    // The slave is closed unless it already is one of descriptors 0, 1 and 2, so no extra copy
    // stays open.
    if (slave > 2) close(slave);
    body();
    exit(0);
  }
  // Once the parent closes its copy, the child holds the only slave descriptors. Reading the
  // master then fails when the child exits, which ends the loop.
  close(slave);
  std::string text;
  // With no input to send, feeding counts as done from the start.
  bool fed = input.empty();
  char buffer[1024];
  while (true) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has gone
    text.append(buffer, size_t(n));
    // Input is sent only after "<ready>", which the child writes after switching to raw input.
    // Feeding earlier could reach the terminal before that switch.
    if (!fed && text.find("<ready>") != std::string::npos) {
      fed = true;
      if (write(master, input.data(), input.size()) < 0) break;
    }
  }
  close(master);
  int status = 0;
  // Reaps the child; its exit status is not used.
  waitpid(child, &status, 0);
  return text;
}

TEST(PlatformTerminalPty, ColourCursorAndLineEnds) {
  const std::string text = OnTerminal([] {
    platform::ConsoleDevice& console = platform::Console();
    platform::ScreenBufferInfo info;
    if (!console.GetScreenBufferInfo(info) || info.columns != 40 || info.rows != 10) console.Write("<no info>");
    // Column 2 and row 3 count from zero, while the terminal counts from one, giving "\x1b[4;3H".
    console.SetCursorPosition(2, 3);
    // 0x1A appears as "\x1b[0;92;44m" and 0x07 as "\x1b[0;37;40m", each starting with a reset.
    console.SetTextAttribute(0x1A);  // light green on blue
    console.Write("ab\r\n");
    console.SetTextAttribute(0x07);
    // After "ab\r\n" written from row 3, the cursor is at column 0 of row 4.
    if (!console.GetScreenBufferInfo(info) || info.cursorX != 0 || info.cursorY != 4) console.Write("<cursor>");
    // 41 columns is wider than the 40-column terminal and must be refused. 30 x 8 fits, and its 8
    // rows appear as the scroll region "\x1b[1;8r".
    if (console.SetBufferSize(41, 10)) console.Write("<too big accepted>");
    if (!console.SetBufferSize(30, 8)) console.Write("<refused>");
    if (!console.GetScreenBufferInfo(info) || info.columns != 30 || info.rows != 8) console.Write("<size>");
  });
  // The terminal turns the LF into CR LF.
  EXPECT_NE(text.find("\x1b[4;3H\x1b[0;92;44mab\r\n\x1b[0;37;40m"), std::string::npos) << testing::PrintToString(text);
  EXPECT_EQ(text.find('<'), std::string::npos) << testing::PrintToString(text);
  EXPECT_NE(text.find("\x1b[1;8r"), std::string::npos) << "a scroll region keeps line feeds in the buffer";
  EXPECT_NE(text.find("\x1b[r"), std::string::npos) << "and is reset at the end";
}

// ScrollUp does not rely on the terminal's own scrolling. It redraws the rectangle from the shadow
// grid of what was written and then puts the cursor back.
TEST(PlatformTerminalPty, ScrollUpRedrawsTheRectangle) {
  const std::string text = OnTerminal([] {
    platform::ConsoleDevice& console = platform::Console();
    console.SetCursorPosition(0, 0);
    console.Write("abcd\r\nefgh\r\n");
    console.Write("<mark>");
    // The first four arguments pick columns 1..2 of rows 0..1, as the comment below reads them;
    // 0x07 is the attribute for the freed row.
    console.ScrollUp(1, 0, 2, 1, 0x07);
  });
  const size_t mark = text.find("<mark>");
  ASSERT_NE(mark, std::string::npos) << testing::PrintToString(text);
  // Skipping the six characters of "<mark>" leaves only what ScrollUp wrote.
  std::string redraw = text.substr(mark + 6);
  // Rows 0 and 1, columns 1..2: "fg" moved up, the freed row blank.
  EXPECT_NE(redraw.find("\x1b[1;2H\x1b[0;37;40mfg\x1b[2;2H  "), std::string::npos) << testing::PrintToString(redraw);
  // After "abcd\r\nefgh\r\n" and "<mark>", the cursor is at column 6 of row 2, which the terminal
  // writes as "\x1b[3;7H".
  EXPECT_NE(redraw.find("\x1b[3;7H"), std::string::npos) << "the cursor goes back where it was";
}

// The input holds "q", an escape sequence for a modified up arrow, Ctrl+C's byte 3, and a lone ESC
// at the end. Each must come back as one event.
TEST(PlatformTerminalPty, RawKeysAreDecoded) {
  const std::string text = OnTerminal(
      [] {
        platform::ConsoleDevice& console = platform::Console();
        // In raw mode the bytes arrive at once, without line buffering, and Ctrl+C's byte reaches
        // ReadInput as a key.
        console.SetRawInput(true);
        console.Write("<ready>");
        std::string report = "|";
        platform::InputEvent event;
        // Reads at most four events and stops early if ReadInput fails.
        for (int i = 0; i < 4 && console.ReadInput(event); ++i)
          report += std::to_string(event.virtualKey) + "/" + std::to_string(int(event.character)) + "/" +
                    std::to_string(event.controlKeyState) + ";";
        // Normal input mode is restored before the report is written.
        console.SetRawInput(false);
        console.Write(report + "|");
      },
      "q\x1b[1;5A\x03\x1b");
  // 113 is 'q' and 81 is 'Q'. The modified arrow and Ctrl+C carry control state 8, while plain "q"
  // and the lone ESC carry 0. The lone ESC is reported as key 27 although no more bytes follow it.
  EXPECT_NE(text.find("<ready>|81/113/0;38/0/8;67/3/8;27/27/0;|"), std::string::npos) << testing::PrintToString(text);
}

}  // namespace
