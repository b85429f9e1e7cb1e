// The console in memory: a grid of cells and a queue of scripted key events.
// It behaves like a character-cell console with processed output and
// wrapping at the end of a line.
#include <algorithm>

#include "platform/console_device.h"
#include "platform/key_decoder.h"
#include "platform/platform.h"

namespace platform {

// Both dimensions are raised to at least 1, so the grid is never empty. The window starts as large
// as the buffer, and every cell starts default-constructed.
MemoryConsole::MemoryConsole(int16_t columns, int16_t rows)
    : columns_(std::max<int16_t>(columns, 1)),
      rows_(std::max<int16_t>(rows, 1)),
      windowColumns_(columns_),
      windowRows_(rows_),
      cells_(size_t(columns_) * size_t(rows_)) {}

// Never fails. The window is always anchored at the top-left corner, so only its right and bottom
// edges vary, each being the window size minus one (an 80-column window gives windowRight 79).
bool MemoryConsole::GetScreenBufferInfo(ScreenBufferInfo& info) {
  info.columns = columns_;
  info.rows = rows_;
  info.cursorX = cursorX_;
  info.cursorY = cursorY_;
  info.attribute = attribute_;
  info.windowLeft = 0;
  info.windowTop = 0;
  info.windowRight = int16_t(windowColumns_ - 1);
  info.windowBottom = int16_t(windowRows_ - 1);
  return true;
}

void MemoryConsole::SetTextAttribute(uint8_t attribute) { attribute_ = attribute; }

void MemoryConsole::SetCursorPosition(int16_t x, int16_t y) {
  // A position outside the buffer is refused and changes nothing.
  if (x < 0 || y < 0 || x >= columns_ || y >= rows_) return;
  // Moving the cursor ends any multi-byte character still collecting continuation bytes and drops
  // a pending wrap, so the next byte starts fresh at the new position.
  sequenceRemaining_ = 0;
  wrapAfterSequence_ = false;
  cursorX_ = x;
  cursorY_ = y;
}

// The cursor always returns to column 0; the buffer scrolls only when the cursor is already on the
// last row.
void MemoryConsole::LineFeed() {
  cursorX_ = 0;
  if (cursorY_ + 1 < rows_) {
    ++cursorY_;
    return;
  }
  // The whole buffer moves up one row; the new bottom row is blank.
  std::move(cells_.begin() + columns_, cells_.end(), cells_.begin());
  // The blank bottom row takes the current text attribute, not the attribute of a default cell.
  std::fill(cells_.end() - columns_, cells_.end(), Cell{' ', attribute_, {}});
}

void MemoryConsole::PutChar(char c) {
  // Bytes are classified by unsigned value: continuation bytes have the form 10xxxxxx, and lead
  // bytes of 0xC0 and above open a sequence.
  const unsigned char b = static_cast<unsigned char>(c);
  // A continuation byte with no open sequence falls through and is stored as an ordinary character
  // in a cell of its own.
  if ((b & 0xC0) == 0x80 && sequenceRemaining_ > 0) {
    // A continuation byte belongs to the cell of its lead byte and takes no
    // column of its own.
    cells_[sequenceCell_].sequence.push_back(c);
    // A character that filled the last column wraps only after its final byte; for example, a
    // three-byte character written in column 79 of 80 moves to the next line when its third byte
    // arrives.
    if (--sequenceRemaining_ == 0 && wrapAfterSequence_) {
      wrapAfterSequence_ = false;
      LineFeed();
    }
    return;
  }
  // Anything else ends a character cut short.
  sequenceRemaining_ = 0;
  // A wrap deferred by a sequence that was cut short is still carried out before this byte is
  // placed.
  if (wrapAfterSequence_) {
    wrapAfterSequence_ = false;
    LineFeed();
  }
  switch (c) {
    case '\r': cursorX_ = 0; return;
    case '\n': LineFeed(); return;
    // The bell only counts a beep and puts nothing in the grid.
    case '\a': ++beeps_; return;
    case '\b':
      // Backspace only moves the cursor, erasing nothing, and stops at column 0 rather than going
      // back to the previous row.
      if (cursorX_ > 0) --cursorX_;
      return;
    case '\t':
      // Spaces are written up to the next multiple of 8, and at least one is always written, so
      // from column 8 the cursor goes to 16. They go through PutChar, so they wrap at the end of a
      // line.
      do PutChar(' ');
      while (cursorX_ % 8 != 0);
      return;
    default: break;
  }
  // Cells are stored row by row: row y begins at y * columns_.
  const size_t index = size_t(cursorY_) * columns_ + cursorX_;
  // The current attribute is stored with the byte, and the sequence is cleared, so RowText gives
  // just this byte unless a sequence starts below.
  cells_[index] = Cell{c, attribute_, {}};
  if (b >= 0xC0) {
    sequenceCell_ = index;
    // The lead byte sets the count of continuation bytes to expect: 3 for 0xF0 and up, 2 for 0xE0
    // and up, 1 for 0xC0 and up.
    sequenceRemaining_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    cells_[index].sequence.assign(1, c);
  }
  // In the last column the cursor does not advance: it wraps at once, or after the sequence's last
  // byte when one is open.
  if (cursorX_ + 1 < columns_) {
    ++cursorX_;
  } else if (sequenceRemaining_ > 0) {
    wrapAfterSequence_ = true;  // the wrap follows the character's last byte
  } else {
    LineFeed();
  }
}

void MemoryConsole::Write(std::string_view bytes) {
  // The transcript keeps the raw bytes, control characters included, before they are interpreted.
  transcript_.append(bytes);
  for (char c : bytes) PutChar(c);
}

// Cells are filled from (x, y) in row order, running past the end of the row into the following
// rows but stopping at the end of the buffer. Starting at column 75 of the last row of an
// 80-column buffer, a count of 10 fills 5 cells and returns 5. The cursor is not moved.
int MemoryConsole::FillOutput(char character, uint8_t attribute, int16_t x, int16_t y, int count) {
  if (x < 0 || y < 0 || x >= columns_ || y >= rows_ || count <= 0) return 0;
  const size_t start = size_t(y) * columns_ + x;
  const size_t filled = std::min(size_t(count), cells_.size() - start);
  std::fill_n(cells_.begin() + start, filled, Cell{character, attribute, {}});
  return int(filled);
}

// The edges are clamped to the buffer first. Each row from top to bottom - 1 then takes the row
// below it, only within columns left..right, and the bottom row of the rectangle is blanked with
// the given attribute.
void MemoryConsole::ScrollUp(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t attribute) {
  left = std::max<int16_t>(left, 0);
  top = std::max<int16_t>(top, 0);
  right = std::min<int16_t>(right, int16_t(columns_ - 1));
  bottom = std::min<int16_t>(bottom, int16_t(rows_ - 1));
  // A rectangle that is inverted, or lies wholly outside the buffer after clamping, changes
  // nothing.
  if (left > right || top > bottom) return;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x <= right; ++x) cells_[size_t(y) * columns_ + x] = cells_[size_t(y + 1) * columns_ + x];
  for (int x = left; x <= right; ++x) cells_[size_t(bottom) * columns_ + x] = Cell{' ', attribute, {}};
}

// Frequency and duration are ignored; the beep is only counted.
void MemoryConsole::Beep(int, int) { ++beeps_; }

// Sizes are limited by maxColumns_ and maxRows_. The top-left region that both grids share is
// copied over, and the remaining cells are default cells.
bool MemoryConsole::SetBufferSize(int16_t columns, int16_t rows) {
  if (columns < 1 || rows < 1 || columns > maxColumns_ || rows > maxRows_) return false;
  std::vector<Cell> cells(size_t(columns) * size_t(rows));
  for (int y = 0; y < std::min(rows, rows_); ++y)
    for (int x = 0; x < std::min(columns, columns_); ++x)
      cells[size_t(y) * columns + x] = cells_[size_t(y) * columns_ + x];
  cells_ = std::move(cells);
  sequenceRemaining_ = 0;  // a character cut short stays as it is
  wrapAfterSequence_ = false;
  columns_ = columns;
  rows_ = rows;
  // The window shrinks to fit a smaller buffer but never grows with a larger one; the cursor is
  // clamped into the new grid.
  windowColumns_ = std::min(windowColumns_, columns_);
  windowRows_ = std::min(windowRows_, rows_);
  cursorX_ = std::min<int16_t>(cursorX_, int16_t(columns_ - 1));
  cursorY_ = std::min<int16_t>(cursorY_, int16_t(rows_ - 1));
  return true;
}

bool MemoryConsole::SetWindowSize(int16_t columns, int16_t rows) {
  // The window may not be larger than the buffer.
  if (columns < 1 || rows < 1 || columns > columns_ || rows > rows_) return false;
  windowColumns_ = columns;
  windowRows_ = rows;
  return true;
}

// Events come out in the order they were pushed; the result is false when the queue is empty.
bool MemoryConsole::ReadInput(InputEvent& event) {
  if (input_.empty()) return false;
  event = input_.front();
  input_.pop_front();
  return true;
}

// The result is a copy of the whole queue, which stays untouched.
std::vector<InputEvent> MemoryConsole::PeekInput() { return std::vector<InputEvent>(input_.begin(), input_.end()); }

// Events are consumed until Enter or until the queue runs dry, and key-up and non-key events are
// discarded. The result tells whether any key-down event was taken, so Enter alone gives true with
// an empty line, and an empty queue gives false.
bool MemoryConsole::ReadLine(std::string& line) {
  std::u16string typed;
  bool any = false;
  while (!input_.empty()) {
    const InputEvent event = input_.front();
    input_.pop_front();
    if (!event.isKey || !event.keyDown) continue;
    any = true;
    const char16_t c = event.character;
    // Enter is echoed as a line break and is not part of the line.
    if (c == u'\r') {
      Write("\r\n");
      break;
    }
    if (c == 8) {
      // Backspace takes back the last character typed.
      if (!typed.empty()) {
        typed.pop_back();
        // When the removed unit leaves a high surrogate at the end, that surrogate goes too, so a
        // surrogate pair is taken back as one character.
        if (!typed.empty() && typed.back() >= 0xD800 && typed.back() <= 0xDBFF) typed.pop_back();
        // The echo steps back, blanks the cell with a space and steps back again.
        Write("\b \b");
      }
      continue;
    }
    // Key-down events that carry no character add nothing to the line.
    if (c == 0) continue;
    typed.push_back(c);
    // The high half of a surrogate pair is echoed with its low half.
    if (c >= 0xD800 && c <= 0xDBFF) continue;
    // A low surrogate is echoed together with the unit before it, as one UTF-8 character.
    if (c >= 0xDC00 && c <= 0xDFFF && typed.size() >= 2)
      Write(Utf16ToUtf8(typed.substr(typed.size() - 2)));
    else
      Write(Utf16ToUtf8(std::u16string_view(&c, 1)));
  }
  // The line is the collected UTF-16 units converted to UTF-8, with the Enter excluded.
  line = Utf16ToUtf8(typed);
  return any;
}

// One event is queued with the given key, character and modifier state; its other fields keep the
// defaults of InputEvent.
void MemoryConsole::PushKey(uint16_t virtualKey, char16_t character, uint32_t modifiers) {
  InputEvent event;
  event.virtualKey = virtualKey;
  event.character = character;
  event.controlKeyState = modifiers;
  input_.push_back(event);
}

void MemoryConsole::PushText(std::string_view text) {
  // Each UTF-16 unit of the text, surrogate halves included, becomes its own event made by
  // KeyEventForCharacter.
  for (char16_t c : Utf8ToUtf16(text)) input_.push_back(KeyEventForCharacter(c));
}

// A cell that holds a multi-byte character contributes all of its bytes, and other cells
// contribute one byte each, so the text can be longer than columns_.
std::string MemoryConsole::RowText(int y) const {
  std::string text;
  for (int x = 0; x < columns_; ++x) {
    const Cell& cell = At(x, y);
    if (cell.sequence.empty())
      text.push_back(cell.character);
    else
      text += cell.sequence;
  }
  return text;
}

}  // namespace platform
