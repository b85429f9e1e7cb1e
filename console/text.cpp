// The console text layer: colours, the text window and its writer, clearing,
// key input with the two-code convention for special keys, the marked-text
// printer, the console size and the abort question.  Everything goes through
// the console device (terminal or memory).  When the device has no screen
// buffer (output redirected to a file or a pipe) the layer writes plain text:
// no colours, no cursor movement, and no key is ever reported as waiting.
#include "console/text.h"

#include <cstddef>

#include "platform/console_device.h"

namespace console {

namespace {

constexpr uint16_t kNone = 0xFFFF;

// One key: virtual-key code, then the codes for normal, Shift, Ctrl and Alt.
// 256 + n stands for the special-key pair 0, n.
struct KeyEntry {
  uint16_t virtualKey, normal, shift, ctrl, alt;
};

// The lookup searches in this order.
constexpr KeyEntry kKeyTable[] = {
    {0x08, 0x0008, 0x0008, 0x007F, 0x010E},  // Backspace
    {0x09, 0x0009, 0x010F, 0x0194, 0x01A5},  // Tab
    {0x0D, 0x000D, 0x000D, 0x000A, 0x01A6},  // Enter
    {0x1B, 0x001B, 0x001B, 0x001B, 0x0101},  // Esc
    {0x20, 0x0020, 0x0020, 0x0103, 0x0020},  // Space
    {0x30, 0x0030, 0x0029, kNone, 0x0181},   // 0
    {0x31, 0x0031, 0x0021, kNone, 0x0178},   // 1
    {0x32, 0x0032, 0x0040, 0x0103, 0x0179},  // 2
    {0x33, 0x0033, 0x0023, kNone, 0x017A},   // 3
    {0x34, 0x0034, 0x0024, kNone, 0x017B},   // 4
    {0x35, 0x0035, 0x0025, kNone, 0x017C},   // 5
    {0x36, 0x0036, 0x005E, 0x001E, 0x017D},  // 6
    {0x37, 0x0037, 0x0026, kNone, 0x017E},   // 7
    {0x38, 0x0038, 0x002A, kNone, 0x017F},   // 8
    {0x39, 0x0039, 0x0028, kNone, 0x0180},   // 9
    {0x41, 0x0061, 0x0041, 0x0001, 0x011E},  // A
    {0x42, 0x0062, 0x0042, 0x0002, 0x0130},  // B
    {0x43, 0x0063, 0x0043, 0x0003, 0x012E},  // C
    {0x44, 0x0064, 0x0044, 0x0004, 0x0120},  // D
    {0x45, 0x0065, 0x0045, 0x0005, 0x0112},  // E
    {0x46, 0x0066, 0x0046, 0x0006, 0x0121},  // F
    {0x47, 0x0067, 0x0047, 0x0007, 0x0122},  // G
    {0x48, 0x0068, 0x0048, 0x0008, 0x0123},  // H
    {0x49, 0x0069, 0x0049, 0x0009, 0x0117},  // I
    {0x4A, 0x006A, 0x004A, 0x000A, 0x0124},  // J
    {0x4B, 0x006B, 0x004B, 0x000B, 0x0125},  // K
    {0x4C, 0x006C, 0x004C, 0x000C, 0x0126},  // L
    {0x4D, 0x006D, 0x004D, 0x000D, 0x0132},  // M
    {0x4E, 0x006E, 0x004E, 0x000E, 0x0131},  // N
    {0x4F, 0x006F, 0x004F, 0x000F, 0x0118},  // O
    {0x50, 0x0070, 0x0050, 0x0010, 0x0119},  // P
    {0x51, 0x0071, 0x0051, 0x0011, 0x0110},  // Q
    {0x52, 0x0072, 0x0052, 0x0012, 0x0113},  // R
    {0x53, 0x0073, 0x0053, 0x0013, 0x011F},  // S
    {0x54, 0x0074, 0x0054, 0x0014, 0x0114},  // T
    {0x55, 0x0075, 0x0055, 0x0015, 0x0116},  // U
    {0x56, 0x0076, 0x0056, 0x0016, 0x012F},  // V
    {0x57, 0x0077, 0x0057, 0x0017, 0x0111},  // W
    {0x58, 0x0078, 0x0058, 0x0018, 0x012D},  // X
    {0x59, 0x0079, 0x0059, 0x0019, 0x0115},  // Y
    {0x5A, 0x007A, 0x005A, 0x001A, 0x012C},  // Z
    {0x21, 0x0149, 0x0149, 0x0184, 0x0199},  // Page Up
    {0x22, 0x0151, 0x0151, 0x0176, 0x01A1},  // Page Down
    {0x23, 0x014F, 0x014F, 0x0175, 0x019F},  // End
    {0x24, 0x0147, 0x0147, 0x0177, 0x0197},  // Home
    {0x25, 0x014B, 0x014B, 0x0173, 0x019B},  // Left
    {0x26, 0x0148, 0x0148, 0x018D, 0x0198},  // Up
    {0x27, 0x014D, 0x014D, 0x0174, 0x019D},  // Right
    {0x28, 0x0150, 0x0150, 0x0191, 0x01A0},  // Down
    {0x2D, 0x0152, 0x0152, 0x0192, 0x01A2},  // Insert
    {0x2E, 0x0153, 0x0153, 0x0193, 0x01A3},  // Delete
    {0x60, 0x0030, 0x0152, 0x0192, kNone},   // Numpad 0
    {0x61, 0x0031, 0x014F, 0x0175, kNone},   // Numpad 1
    {0x62, 0x0032, 0x0150, 0x0191, kNone},   // Numpad 2
    {0x63, 0x0033, 0x0151, 0x0176, kNone},   // Numpad 3
    {0x64, 0x0034, 0x014B, 0x0173, kNone},   // Numpad 4
    {0x65, 0x0035, 0x014C, 0x018F, kNone},   // Numpad 5
    {0x66, 0x0036, 0x014D, 0x0174, kNone},   // Numpad 6
    {0x67, 0x0037, 0x0147, 0x0177, kNone},   // Numpad 7
    {0x68, 0x0038, 0x0148, 0x018D, kNone},   // Numpad 8
    {0x69, 0x0039, 0x0149, 0x0184, kNone},   // Numpad 9
    {0x6A, 0x002A, 0x002A, 0x0196, 0x0137},  // Numpad *
    {0x6B, 0x002B, 0x002B, 0x0190, 0x014E},  // Numpad +
    {0x6D, 0x002D, 0x002D, 0x018E, 0x014A},  // Numpad -
    {0x6E, 0x002E, 0x002E, 0x0153, 0x0193},  // Numpad .
    {0x6F, 0x002F, 0x002F, 0x0195, 0x01A4},  // Numpad /
    {0x70, 0x013B, 0x0154, 0x015E, 0x0168},  // F1
    {0x71, 0x013C, 0x0155, 0x015F, 0x0169},  // F2
    {0x72, 0x013D, 0x0156, 0x0160, 0x016A},  // F3
    {0x73, 0x013E, 0x0157, 0x0161, 0x016B},  // F4
    {0x74, 0x013F, 0x0158, 0x0162, 0x016C},  // F5
    {0x75, 0x0140, 0x0159, 0x0163, 0x016D},  // F6
    {0x76, 0x0141, 0x015A, 0x0164, 0x016E},  // F7
    {0x77, 0x0142, 0x015B, 0x0165, 0x016F},  // F8
    {0x78, 0x0143, 0x015C, 0x0166, 0x0170},  // F9
    {0x79, 0x0144, 0x015D, 0x0167, 0x0171},  // F10
    {0x7A, 0x0185, 0x0187, 0x0189, 0x018B},  // F11
    {0x7B, 0x0186, 0x0188, 0x018A, 0x018C},  // F12
    {0xDC, 0x005C, 0x007C, 0x001C, 0x012B},  // \ |
    {0xBF, 0x002F, 0x003F, kNone, 0x0135},   // / ?
    {0xBD, 0x002D, 0x005F, 0x001F, 0x0182},  // - _
    {0xBB, 0x003D, 0x002B, kNone, 0x0183},   // = +
    {0xDB, 0x005B, 0x007B, 0x001B, 0x011A},  // [ {
    {0xDD, 0x005D, 0x007D, 0x001D, 0x011B},  // ] }
    {0xBA, 0x003B, 0x003A, kNone, 0x0127},   // ; :
    {0xDE, 0x0027, 0x0022, kNone, 0x0128},   // ' "
    {0xBC, 0x002C, 0x003C, kNone, 0x0133},   // , <
    {0xBE, 0x002E, 0x003E, kNone, 0x0134},   // . >
    {0xC0, 0x0060, 0x007E, kNone, 0x0129},   // ` ~
};
static_assert(sizeof(kKeyTable) / sizeof(kKeyTable[0]) == 89, "the key table has 89 entries");

// The console state of the process.
struct ConsoleState {
  bool hasScreen = false;         // output is a console screen buffer
  uint8_t attribute = 0;          // low nibble foreground, high nibble background
  uint8_t previousAttribute = 0;  // before the last colour change
  uint8_t startAttribute = 0;     // as the console had it at start
  int16_t windowLeft = 0, windowTop = 0, windowRight = 0, windowBottom = 0;  // 0-based, inclusive
  int16_t bufferColumns = 0, bufferRows = 0;
  int16_t screenColumns = 0, screenRows = 0;
  uint16_t pendingKey = 0;  // second code of a special key, 0 when none
  bool windowWriterInstalled = false;
};

ConsoleState state;

platform::ConsoleDevice& Device() { return platform::Console(); }

bool WindowIsWholeBuffer() {
  return state.windowLeft == 0 && state.windowTop == 0 && state.windowRight == state.bufferColumns - 1 &&
         state.windowBottom == state.bufferRows - 1;
}

void ApplyAttribute() {
  if (state.hasScreen) Device().SetTextAttribute(state.attribute);
}

void CursorPosition(int16_t& x, int16_t& y) {
  platform::ScreenBufferInfo info;
  if (Device().GetScreenBufferInfo(info)) {
    x = info.cursorX;
    y = info.cursorY;
  } else {
    x = state.windowLeft;
    y = state.windowTop;
  }
}

// The code the key table gives for a key press, kNone when the key is not in
// the table or has no code in the modifier column.
uint16_t LookUpKey(const platform::InputEvent& event) {
  for (const KeyEntry& entry : kKeyTable) {
    if (entry.virtualKey != event.virtualKey) continue;
    const uint32_t modifiers = event.controlKeyState;
    if (modifiers & (platform::kLeftAltPressed | platform::kRightAltPressed)) return entry.alt;
    if (modifiers & (platform::kLeftCtrlPressed | platform::kRightCtrlPressed)) return entry.ctrl;
    if (modifiers & platform::kShiftPressed) return entry.shift;
    // Letters follow the event's own character, so Caps Lock is honoured.
    if (entry.virtualKey >= 0x41 && entry.virtualKey <= 0x5A) return uint16_t(event.character & 0xFF);
    return entry.normal;
  }
  return kNone;
}

// ---------------------------------------------------------------- window writer

// Moves the cursor one row down inside the window, scrolling the window's
// rows up when it stands on the bottom row.  The cursor ends at the left edge.
void WindowLineFeed() {
  int16_t x = 0, y = 0;
  CursorPosition(x, y);
  Device().SetCursorPosition(state.windowLeft, y);
  if (y >= state.windowBottom) {
    Device().ScrollUp(state.windowLeft, state.windowTop, state.windowRight, state.windowBottom, state.attribute);
    Device().SetCursorPosition(state.windowLeft, state.windowBottom);
  } else {
    Device().SetCursorPosition(state.windowLeft, int16_t(y + 1));
  }
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Columns the bytes take: a UTF-8 character is one column however many bytes
// it has.
int ColumnsOf(std::string_view bytes) {
  int columns = 0;
  for (char c : bytes) columns += !IsContinuationByte(c);
  return columns;
}

// Writes bytes inside the text window: wrapping at its right edge, line feeds
// and scrolling within its rows only.  Columns are counted per character: the
// continuation bytes of a UTF-8 character use no column of their own, and a
// wrap waits until the character is complete.
void WindowWrite(std::string_view bytes) {
  platform::ConsoleDevice& device = Device();
  std::string line;
  line.reserve(size_t(state.bufferColumns > 0 ? state.bufferColumns : 80));
  int16_t cursorX = 0, cursorY = 0;
  CursorPosition(cursorX, cursorY);
  const int windowWidth = state.windowRight - state.windowLeft + 1;
  int freeColumns = state.windowRight - cursorX + 1;

  auto writeLine = [&] {
    if (line.empty()) return;
    device.SetTextAttribute(state.attribute);
    device.Write(line);
    line.clear();
  };

  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    switch (static_cast<unsigned char>(c)) {
      case 7: device.Beep(800, 200); continue;
      case 8:
        if (!line.empty()) {
          while (line.size() > 1 && IsContinuationByte(line.back())) line.pop_back();
          line.pop_back();
          ++freeColumns;
        }
        continue;
      case 9: {
        int spaces = 8 - ColumnsOf(line) % 8;
        if (spaces > freeColumns) spaces = freeColumns;
        if (spaces > 0) {
          line.append(size_t(spaces), ' ');
          freeColumns -= spaces;
        }
        break;
      }
      case 10:
        writeLine();
        WindowLineFeed();
        freeColumns = windowWidth;
        continue;
      case 13: {
        writeLine();
        CursorPosition(cursorX, cursorY);
        device.SetCursorPosition(state.windowLeft, cursorY);
        freeColumns = windowWidth;
        continue;
      }
      default:
        line.push_back(c);
        if (!IsContinuationByte(c)) --freeColumns;
        break;
    }
    if (freeColumns <= 0 && !(i + 1 < bytes.size() && IsContinuationByte(bytes[i + 1]))) {
      writeLine();
      // A window that reaches the screen's right edge has been wrapped by the
      // console itself.
      if (state.windowRight < state.bufferColumns - 1) WindowLineFeed();
      freeColumns = windowWidth;
    }
  }
  writeLine();
}

void WriteBytes(std::string_view bytes) {
  if (bytes.empty()) return;
  if (state.hasScreen && state.windowWriterInstalled)
    WindowWrite(bytes);
  else
    Device().Write(bytes);
}

// Both colours at once: one attribute change on the device.
void SetColours(uint8_t foreground, uint8_t background) {
  state.previousAttribute = state.attribute;
  state.attribute = uint8_t(((background & 0x0F) << 4) | (foreground & 0x0F));
  ApplyAttribute();
}

}  // namespace

// ---------------------------------------------------------------- set-up

void InitializeConsoleText() {
  state = ConsoleState{};
  platform::ScreenBufferInfo info;
  if (!Device().GetScreenBufferInfo(info)) return;  // redirected: plain text
  state.hasScreen = true;
  state.attribute = state.previousAttribute = state.startAttribute = info.attribute;
  state.bufferColumns = info.columns;
  state.bufferRows = info.rows;
  state.windowLeft = 0;
  state.windowTop = 0;
  state.windowRight = int16_t(info.columns - 1);
  state.windowBottom = int16_t(info.rows - 1);
  state.screenColumns = int16_t(info.windowRight - info.windowLeft + 1);
  state.screenRows = int16_t(info.windowBottom - info.windowTop + 1);
}

bool HasConsoleScreen() { return state.hasScreen; }

// ---------------------------------------------------------------- colours

void SetTextForeground(uint8_t colour) {
  state.previousAttribute = state.attribute;
  state.attribute = uint8_t((state.attribute & 0xF0) | (colour & 0x0F));
  ApplyAttribute();
}

void SetTextBackground(uint8_t colour) {
  state.previousAttribute = state.attribute;
  state.attribute = uint8_t((state.attribute & 0x0F) | ((colour & 0x0F) << 4));
  ApplyAttribute();
}

// ---------------------------------------------------------------- window

void SetTextWindow(int left, int top, int right, int bottom) {
  --left;
  --top;
  --right;
  --bottom;
  const bool invalid = left >= right || top >= bottom || left < 0 || top < 0 || right > state.bufferColumns - 1 ||
                       bottom > state.bufferRows - 1;
  if (invalid) {
    state.windowLeft = 0;
    state.windowTop = 0;
    state.windowRight = int16_t(state.bufferColumns - 1);
    state.windowBottom = int16_t(state.bufferRows - 1);
    if (state.hasScreen) Device().SetCursorPosition(0, 0);
    state.windowWriterInstalled = false;
    return;
  }
  state.windowLeft = int16_t(left);
  state.windowTop = int16_t(top);
  state.windowRight = int16_t(right);
  state.windowBottom = int16_t(bottom);
  if (!WindowIsWholeBuffer()) {
    state.windowWriterInstalled = true;
    Device().SetCursorPosition(state.windowLeft, state.windowTop);
  }
}

void ClearTextWindow() {
  if (!state.hasScreen) return;
  platform::ConsoleDevice& device = Device();
  if (WindowIsWholeBuffer()) {
    const int requested = int(state.bufferColumns) * int(state.bufferRows);
    const int filled = device.FillOutput(' ', state.attribute, 0, 0, requested);
    if (filled < requested) {
      platform::ScreenBufferInfo info;
      if (device.GetScreenBufferInfo(info)) {
        state.screenColumns = int16_t(info.windowRight - info.windowLeft + 1);
        state.screenRows = int16_t(info.windowBottom - info.windowTop + 1);
      }
    }
  } else {
    const int width = state.windowRight - state.windowLeft + 1;
    for (int16_t y = state.windowTop; y <= state.windowBottom; ++y)
      device.FillOutput(' ', state.attribute, state.windowLeft, y, width);
  }
  device.SetCursorPosition(state.windowLeft, state.windowTop);
}

void MoveCursorInWindow(int column, int row) {
  if (!state.hasScreen) return;
  const int x = state.windowLeft + column - 1;
  const int y = state.windowTop + row - 1;
  if (x < state.windowLeft || x > state.windowRight || y < state.windowTop || y > state.windowBottom) return;
  Device().SetCursorPosition(int16_t(x), int16_t(y));
}

void SetConsoleSize(int columns, int rows) {
  if (!state.hasScreen) return;
  if (columns <= 0 || rows <= 0 || columns > 0x7FFF || rows > 0x7FFF) return;
  platform::ConsoleDevice& device = Device();
  if (!device.SetBufferSize(int16_t(columns), int16_t(rows))) return;
  device.SetWindowSize(int16_t(columns), int16_t(rows));
  const bool wholeBuffer = WindowIsWholeBuffer();
  platform::ScreenBufferInfo info;
  if (!device.GetScreenBufferInfo(info)) return;
  state.bufferColumns = info.columns;
  state.bufferRows = info.rows;
  state.screenColumns = int16_t(info.windowRight - info.windowLeft + 1);
  state.screenRows = int16_t(info.windowBottom - info.windowTop + 1);
  // A window that was the whole buffer follows the new buffer; a smaller one
  // that no longer fits is reset to it.
  if (wholeBuffer || state.windowRight > state.bufferColumns - 1 || state.windowBottom > state.bufferRows - 1) {
    state.windowLeft = 0;
    state.windowTop = 0;
    state.windowRight = int16_t(state.bufferColumns - 1);
    state.windowBottom = int16_t(state.bufferRows - 1);
    if (!wholeBuffer) state.windowWriterInstalled = false;
  }
}

// ---------------------------------------------------------------- keys

namespace {
// Set once a key read has met the end of the input (a pipe or a script).
bool inputEnded = false;
}  // namespace

uint8_t ReadConsoleKey() {
  if (state.pendingKey != 0) {
    const uint8_t key = uint8_t(state.pendingKey);
    state.pendingKey = 0;
    return key;
  }
  platform::ConsoleDevice& device = Device();
  device.SetRawInput(true);
  uint8_t result = 27;  // the end of input answers Esc, so a piped run cannot wait forever
  platform::InputEvent event;
  bool gotKey = false;
  while (device.ReadInput(event)) {
    if (!event.isKey || !event.keyDown) continue;
    if (event.character != 0) {
      result = uint8_t(event.character & 0xFF);
      gotKey = true;
      break;
    }
    const uint16_t code = LookUpKey(event);
    if (code == kNone || code < 256) continue;
    state.pendingKey = uint16_t(code & 0xFF);
    result = 0;
    gotKey = true;
    break;
  }
  inputEnded = !gotKey;
  device.SetRawInput(false);
  return result;
}

bool ConsoleInputEnded() { return inputEnded; }

bool IsKeyWaiting() {
  if (!state.hasScreen) return false;
  for (const platform::InputEvent& event : Device().PeekInput()) {
    if (!event.isKey || !event.keyDown) continue;
    if (event.virtualKey == platform::kVkShift || event.virtualKey == platform::kVkControl ||
        event.virtualKey == platform::kVkMenu)
      continue;
    if (LookUpKey(event) != kNone) return true;
  }
  return false;
}

// ---------------------------------------------------------------- output

namespace {

// Writes marked text from the given state on (marked: the highlight is on);
// returns the state it ends in.
bool WriteMarkedRun(const TextStyle& style, char marker, std::string_view text, bool marked) {
  // Runs of bytes between markers go out in one write; markers are never
  // written and each toggles the colours.
  size_t runStart = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != marker) continue;
    WriteBytes(text.substr(runStart, i - runStart));
    Device().Flush();
    runStart = i + 1;
    if (i == text.size()) break;
    marked = !marked;
    if (marked)
      SetColours(style.markedForeground, style.markedBackground);
    else
      SetColours(style.normalForeground, style.normalBackground);
  }
  return marked;
}

}  // namespace

void WriteMarkedText(uint8_t normalForeground, uint8_t normalBackground, uint8_t markedForeground,
                     uint8_t markedBackground, char marker, std::string_view text) {
  const TextStyle style{normalForeground, normalBackground, markedForeground, markedBackground};
  SetColours(normalForeground, normalBackground);
  WriteMarkedRun(style, marker, text, false);
  SetColours(normalForeground, normalBackground);
}

void WriteMarkedText(const TextStyle& style, std::initializer_list<TextPart> parts) {
  SetColours(style.normalForeground, style.normalBackground);
  bool marked = false;
  for (const TextPart& part : parts) {
    if (part.asIs) {
      WriteBytes(part.text);
      Device().Flush();
    } else {
      marked = WriteMarkedRun(style, kMarker, part.text, marked);
    }
  }
  SetColours(style.normalForeground, style.normalBackground);
}

void WriteText(std::string_view text) { WriteBytes(text); }

void FlushText() { Device().Flush(); }

bool ReadTextLine(std::string& line) { return Device().ReadLine(line); }

// ---------------------------------------------------------------- abort question

uint8_t ReadWholeKey() {
  const uint8_t key = ReadConsoleKey();
  if (key == 0) ReadConsoleKey();
  return key;
}

bool AskAbortProcess() {
  if (!IsKeyWaiting()) return false;
  if (ReadWholeKey() != 27) return false;
  WriteText("\r\nAbort process [Yes/No]? ");
  FlushText();
  for (;;) {
    const uint8_t key = ReadWholeKey();
    if (key == 'Y' || key == 'y') return true;
    if (key == 27 || key == 'N' || key == 'n') {
      WriteText("\r\n");
      FlushText();
      return false;
    }
  }
}

}  // namespace console
