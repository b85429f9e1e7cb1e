// The console device: the few screen and keyboard operations the text layer
// of the console program needs, modelled on a character-cell console.
//
// Two implementations: the terminal device (ANSI escape sequences, termios raw
// mode for key input, escape sequences decoded into key events; plain text
// when standard output is not a terminal) and the memory device (a grid of
// cells and a queue of scripted key events, used by the tests).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Modifier bits of a key event (the values of the console this models).
constexpr uint32_t kRightAltPressed = 0x0001;
constexpr uint32_t kLeftAltPressed = 0x0002;
constexpr uint32_t kRightCtrlPressed = 0x0004;
constexpr uint32_t kLeftCtrlPressed = 0x0008;
constexpr uint32_t kShiftPressed = 0x0010;

// Virtual-key codes used by the key decoder and the tests.
constexpr uint16_t kVkShift = 0x10;
constexpr uint16_t kVkControl = 0x11;
constexpr uint16_t kVkMenu = 0x12;  // Alt
constexpr uint16_t kVkEscape = 0x1B;
constexpr uint16_t kVkReturn = 0x0D;
constexpr uint16_t kVkF1 = 0x70;

struct InputEvent {
  // Only key events exist on this platform; isKey false stands for any other
  // kind of console event (mouse, focus, size), which readers skip.
  bool isKey = true;
  bool keyDown = true;
  uint16_t virtualKey = 0;
  char16_t character = 0;  // 0 for keys without a character
  uint32_t controlKeyState = 0;
};

struct ScreenBufferInfo {
  int16_t columns = 0, rows = 0;          // screen buffer size
  int16_t cursorX = 0, cursorY = 0;       // 0-based
  uint8_t attribute = 7;                  // low nibble fg, high nibble bg
  int16_t windowLeft = 0, windowTop = 0;  // visible window, inclusive
  int16_t windowRight = 0, windowBottom = 0;
};

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  // False when there is no screen buffer (output redirected): the text layer
  // then writes plain text and never sees a waiting key.
  virtual bool GetScreenBufferInfo(ScreenBufferInfo& info) = 0;
  virtual void SetTextAttribute(uint8_t attribute) = 0;
  virtual void SetCursorPosition(int16_t x, int16_t y) = 0;
  // Writes bytes at the cursor in the current attribute and advances the
  // cursor (wrapping at the buffer's right edge, scrolling at its bottom).
  // CR LF pairs become the host's line end on the terminal.
  virtual void Write(std::string_view bytes) = 0;
  virtual void Flush() = 0;
  // Fills count cells from (x, y) onward, row after row, with the character
  // and attribute; returns the number of cells filled.
  virtual int FillOutput(char character, uint8_t attribute, int16_t x, int16_t y, int count) = 0;
  // Moves the rectangle's content up by one row; the freed bottom row is
  // filled with spaces in the attribute.
  virtual void ScrollUp(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t attribute) = 0;
  virtual void Beep(int frequency, int milliseconds) = 0;
  // False when the size is refused (the screen is then left as it was).
  virtual bool SetBufferSize(int16_t columns, int16_t rows) = 0;
  virtual bool SetWindowSize(int16_t columns, int16_t rows) = 0;

  // Input.  ReadInput blocks for the next event; false at the end of input.
  virtual bool ReadInput(InputEvent& event) = 0;
  // The queued events without removing them.
  virtual std::vector<InputEvent> PeekInput() = 0;
  // Line input as the console gives it: echoed, ended by Enter; the line
  // without its end.  False at the end of input.
  virtual bool ReadLine(std::string& line) = 0;
  // Raw key mode on or off (no line input, no echo).
  virtual void SetRawInput(bool raw) = 0;
  // True when a person can answer at this console: both standard input and
  // standard output are the terminal (always true for the memory device).
  virtual bool IsInteractive() { return true; }
};

// The device the program uses: the host's own on standard input and output
// (a terminal on Linux, the Win32 console on Windows); console.cpp.
ConsoleDevice& Console();
// Replaces the device (tests install a memory device); nullptr restores the
// host's own device.
void SetConsole(ConsoleDevice* device);

struct Cell {
  char character = ' ';  // the byte, or the lead byte of a multi-byte character
  uint8_t attribute = 7;
  std::string sequence{};  // the whole UTF-8 sequence of a multi-byte character, else empty
};

// A console in memory: a grid of cells and a queue of scripted events.
class MemoryConsole : public ConsoleDevice {
 public:
  MemoryConsole(int16_t columns = 80, int16_t rows = 25);

  bool GetScreenBufferInfo(ScreenBufferInfo& info) override;
  void SetTextAttribute(uint8_t attribute) override;
  void SetCursorPosition(int16_t x, int16_t y) override;
  void Write(std::string_view bytes) override;
  void Flush() override {}
  int FillOutput(char character, uint8_t attribute, int16_t x, int16_t y, int count) override;
  void ScrollUp(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t attribute) override;
  void Beep(int frequency, int milliseconds) override;
  bool SetBufferSize(int16_t columns, int16_t rows) override;
  bool SetWindowSize(int16_t columns, int16_t rows) override;
  bool ReadInput(InputEvent& event) override;
  std::vector<InputEvent> PeekInput() override;
  bool ReadLine(std::string& line) override;
  void SetRawInput(bool raw) override { raw_ = raw; }

  // Scripting: a key press (and nothing else) per call.
  void PushKey(uint16_t virtualKey, char16_t character, uint32_t modifiers = 0);
  // Pushes the characters of the text as key presses (Enter for '\n').
  void PushText(std::string_view text);
  void PushEvent(const InputEvent& event) { input_.push_back(event); }

  // Inspection.
  const Cell& At(int x, int y) const { return cells_[size_t(y) * columns_ + x]; }
  std::string RowText(int y) const;  // the row's characters, trailing spaces kept
  int16_t columns() const { return columns_; }
  int16_t rows() const { return rows_; }
  int16_t cursorX() const { return cursorX_; }
  int16_t cursorY() const { return cursorY_; }
  uint8_t attribute() const { return attribute_; }
  int beeps() const { return beeps_; }
  // Everything ever written, in order (for tests that read the output as text).
  const std::string& transcript() const { return transcript_; }
  void SetMaximumSize(int16_t columns, int16_t rows) {
    maxColumns_ = columns;
    maxRows_ = rows;
  }

 private:
  void PutChar(char c);
  void LineFeed();
  // A multi-byte UTF-8 character takes one cell: its continuation bytes join
  // the cell of its lead byte and the wrap at the right edge waits for them.
  size_t sequenceCell_ = 0;
  int sequenceRemaining_ = 0;
  bool wrapAfterSequence_ = false;
  int16_t columns_, rows_;
  int16_t maxColumns_ = 200, maxRows_ = 9999;
  int16_t windowColumns_, windowRows_;
  std::vector<Cell> cells_;
  int16_t cursorX_ = 0, cursorY_ = 0;
  uint8_t attribute_ = 7;
  std::deque<InputEvent> input_;
  bool raw_ = false;
  int beeps_ = 0;
  std::string transcript_;
};

}  // namespace platform
