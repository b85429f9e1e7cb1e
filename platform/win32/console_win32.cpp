// The console device on the Win32 console API, call for call: screen-buffer
// information, attributes, cursor, fill and scroll, input events.  When
// standard output is not a console it writes plain text (the texts' CR LF
// line ends kept, which are this host's) and has no screen buffer; when
// standard input is not a console its bytes are decoded into key events as
// a terminal's would be.
#include <algorithm>
#include <deque>
#include <string>

#include "platform/console_device.h"
#include "platform/internal.h"
#include "platform/key_decoder.h"
#include "platform/platform.h"
#include "platform/win32/internal_win32.h"

namespace platform {

namespace {

constexpr uint32_t kModifierBits =
    kRightAltPressed | kLeftAltPressed | kRightCtrlPressed | kLeftCtrlPressed | kShiftPressed;

InputEvent EventOf(const INPUT_RECORD& record) {
  InputEvent event;
  if (record.EventType != KEY_EVENT) {
    event.isKey = false;
    return event;
  }
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  event.keyDown = key.bKeyDown != 0;
  event.virtualKey = key.wVirtualKeyCode;
  event.character = char16_t(key.uChar.UnicodeChar);
  event.controlKeyState = key.dwControlKeyState & kModifierBits;
  // Esc types the escape character; some consoles report it without one.
  if (event.virtualKey == kVkEscape && event.character == 0) event.character = 0x1B;
  return event;
}

class Win32Console : public ConsoleDevice {
 public:
  Win32Console() {
    output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    CONSOLE_SCREEN_BUFFER_INFO info;
    outputIsConsole_ = output_ != INVALID_HANDLE_VALUE && output_ != nullptr && GetConsoleMode(output_, &mode) &&
                       GetConsoleScreenBufferInfo(output_, &info);
    if (outputIsConsole_) startAttribute_ = uint8_t(info.wAttributes);
    inputIsConsole_ = input_ != INVALID_HANDLE_VALUE && input_ != nullptr && GetConsoleMode(input_, &inputMode_);
  }

  ~Win32Console() override {
    if (outputIsConsole_ && coloured_) SetConsoleTextAttribute(output_, startAttribute_);
    if (inputIsConsole_) SetConsoleMode(input_, inputMode_);
    detail::FlushStandardOutput();
  }

  bool IsInteractive() override { return inputIsConsole_ && outputIsConsole_; }

  bool GetScreenBufferInfo(ScreenBufferInfo& info) override {
    CONSOLE_SCREEN_BUFFER_INFO native;
    if (!outputIsConsole_ || !GetConsoleScreenBufferInfo(output_, &native)) return false;
    info.columns = native.dwSize.X;
    info.rows = native.dwSize.Y;
    info.cursorX = native.dwCursorPosition.X;
    info.cursorY = native.dwCursorPosition.Y;
    info.attribute = uint8_t(native.wAttributes);
    info.windowLeft = native.srWindow.Left;
    info.windowTop = native.srWindow.Top;
    info.windowRight = native.srWindow.Right;
    info.windowBottom = native.srWindow.Bottom;
    return true;
  }

  void SetTextAttribute(uint8_t attribute) override {
    if (!outputIsConsole_) return;
    coloured_ = true;
    SetConsoleTextAttribute(output_, attribute);
  }

  void SetCursorPosition(int16_t x, int16_t y) override {
    if (outputIsConsole_) SetConsoleCursorPosition(output_, COORD{x, y});
  }

  void Write(std::string_view bytes) override {
    if (!outputIsConsole_) {
      detail::BufferStandardOutput(bytes);
      return;
    }
    // A UTF-8 character cut between two writes waits for its rest.
    std::string text = std::move(partial_);
    partial_.clear();
    text.append(bytes);
    size_t complete = text.size();
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
      const unsigned char b = static_cast<unsigned char>(text[text.size() - back]);
      if ((b & 0xC0) == 0x80) continue;
      const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      if (length > back) complete = text.size() - back;
      break;
    }
    partial_ = text.substr(complete);
    text.resize(complete);
    const std::wstring wide = win32::Wide(text);
    DWORD written = 0;
    if (!wide.empty()) WriteConsoleW(output_, wide.data(), DWORD(wide.size()), &written, nullptr);
  }

  void Flush() override {
    if (!outputIsConsole_) detail::FlushStandardOutput();
  }

  int FillOutput(char character, uint8_t attribute, int16_t x, int16_t y, int count) override {
    if (!outputIsConsole_ || count <= 0) return 0;
    DWORD characters = 0, attributes = 0;
    const wchar_t wide = wchar_t(static_cast<unsigned char>(character));
    FillConsoleOutputCharacterW(output_, wide, DWORD(count), COORD{x, y}, &characters);
    FillConsoleOutputAttribute(output_, attribute, DWORD(count), COORD{x, y}, &attributes);
    return int(std::min(characters, attributes));
  }

  void ScrollUp(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t attribute) override {
    if (!outputIsConsole_ || left > right || top > bottom) return;
    const SMALL_RECT region{left, top, right, bottom};
    const SMALL_RECT source{left, int16_t(top + 1), right, bottom};
    CHAR_INFO fill;
    fill.Char.UnicodeChar = L' ';
    fill.Attributes = attribute;
    if (top == bottom) {
      DWORD done;
      FillConsoleOutputCharacterW(output_, L' ', DWORD(right - left + 1), COORD{left, top}, &done);
      FillConsoleOutputAttribute(output_, attribute, DWORD(right - left + 1), COORD{left, top}, &done);
      return;
    }
    ScrollConsoleScreenBufferW(output_, &source, &region, COORD{left, top}, &fill);
  }

  void Beep(int frequency, int milliseconds) override {
    if (outputIsConsole_) ::Beep(DWORD(frequency), DWORD(milliseconds));
  }

  bool SetBufferSize(int16_t columns, int16_t rows) override {
    return outputIsConsole_ && columns > 0 && rows > 0 &&
           SetConsoleScreenBufferSize(output_, COORD{columns, rows}) != 0;
  }

  bool SetWindowSize(int16_t columns, int16_t rows) override {
    if (!outputIsConsole_ || columns < 1 || rows < 1) return false;
    const SMALL_RECT window{0, 0, int16_t(columns - 1), int16_t(rows - 1)};
    return SetConsoleWindowInfo(output_, TRUE, &window) != 0;
  }

  bool ReadInput(InputEvent& event) override {
    if (!events_.empty()) {
      event = events_.front();
      events_.pop_front();
      return true;
    }
    if (inputIsConsole_) {
      INPUT_RECORD record;
      DWORD got = 0;
      // Waits by looking at the queue: some consoles (wine's on a terminal)
      // move typed keys into it only when it is looked at.
      while (PeekConsoleInputW(input_, &record, 1, &got) && got == 0) WaitForSingleObject(input_, 50);
      if (!ReadConsoleInputW(input_, &record, 1, &got) || got == 0) return false;
      event = EventOf(record);
      return true;
    }
    detail::FlushStandardOutput();
    DecodePiped();
    if (events_.empty()) return false;
    event = events_.front();
    events_.pop_front();
    return true;
  }

  std::vector<InputEvent> PeekInput() override {
    // Piped input never has a key waiting.
    if (!inputIsConsole_) return std::vector<InputEvent>(events_.begin(), events_.end());
    // Keys typed at the console reach the queue only when it is looked at.
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &count) || count == 0) return {};
    std::vector<INPUT_RECORD> records(count);
    DWORD got = 0;
    if (!PeekConsoleInputW(input_, records.data(), count, &got)) return {};
    std::vector<InputEvent> events;
    for (DWORD i = 0; i < got; ++i) events.push_back(EventOf(records[i]));
    return events;
  }

  bool ReadLine(std::string& line) override {
    line.clear();
    if (inputIsConsole_) return win32::ReadConsoleLine(input_, line, true);
    detail::FlushStandardOutput();
    // Bytes read ahead for key decoding come first.
    std::string pending;
    pending.swap(bytes_);
    size_t next = 0;
    bool any = false;
    for (;;) {
      const int b = next < pending.size() ? static_cast<unsigned char>(pending[next++]) : win32::StdinReadByte();
      if (b < 0) break;
      any = true;
      if (b == '\n') break;
      line.push_back(char(b));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
  }

  void SetRawInput(bool raw) override {
    if (!inputIsConsole_) return;
    DWORD mode = inputMode_;
    if (raw) mode &= ~DWORD(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    SetConsoleMode(input_, mode);
  }

 private:
  // Reads piped bytes until at least one key event is decoded or the input
  // ends.
  void DecodePiped() {
    while (events_.empty()) {
      const int b = win32::StdinReadByte();
      if (b < 0) {
        Decode(true);
        return;
      }
      bytes_.push_back(char(b));
      while (win32::StdinBuffered()) bytes_.push_back(char(win32::StdinReadByte()));
      Decode(false);
      // Nothing more has come: an unfinished sequence is what it is.
      if (events_.empty() && !win32::StdinBuffered()) Decode(true);
    }
  }

  void Decode(bool complete) {
    std::vector<InputEvent> events;
    const size_t used = DecodeKeys(bytes_, complete, events);
    bytes_.erase(0, used);
    events_.insert(events_.end(), events.begin(), events.end());
  }

  HANDLE output_ = INVALID_HANDLE_VALUE, input_ = INVALID_HANDLE_VALUE;
  bool outputIsConsole_ = false, inputIsConsole_ = false;
  DWORD inputMode_ = 0;
  uint8_t startAttribute_ = 7;
  bool coloured_ = false;
  std::string partial_;  // the start of a UTF-8 character not yet written
  std::string bytes_;    // piped input bytes not yet decoded
  std::deque<InputEvent> events_;
};

}  // namespace

ConsoleDevice& detail::HostConsole() {
  static Win32Console console;
  return console;
}

}  // namespace platform
