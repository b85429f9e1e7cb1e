// The terminal console device: ANSI escape sequences for colour and cursor
// on a terminal, termios raw mode for key input, escape sequences decoded
// into key events.  When standard output is not a terminal it writes plain
// text (CR LF pairs as LF) and has no screen buffer.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>

#include "platform/console_device.h"
#include "platform/internal.h"
#include "platform/key_decoder.h"
#include "platform/platform.h"
#include "platform/posix/internal_posix.h"

namespace platform {

namespace {

// Text written through the C library goes first, so output keeps its order.
void WriteOut(std::string_view bytes) { WriteStandardOutput(bytes); }

// The terminal mode found at start, put back when a signal ends the program
// while the terminal does not echo (tcsetattr may be called in a handler).
termios startMode;
void RestoreTerminalAndDie(int signalNumber) {
  tcsetattr(0, TCSANOW, &startMode);
  ::write(1, "\x1b[0m", 4);
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// ANSI colour number of a console colour (bit 0 blue, bit 1 green, bit 2 red).
int AnsiColour(int colour) { return ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2); }

std::string Sgr(uint8_t attribute) {
  const int fg = attribute & 15, bg = attribute >> 4;
  return "\x1b[0;" + std::to_string((fg & 8 ? 90 : 30) + AnsiColour(fg)) + ";" +
         std::to_string((bg & 8 ? 100 : 40) + AnsiColour(bg)) + "m";
}

struct ShadowCell {
  std::string bytes = " ";  // one character, UTF-8
  uint8_t attribute = 7;
};

class TerminalConsole : public ConsoleDevice {
 public:
  TerminalConsole() {
    outputIsTerminal_ = isatty(1) == 1;
    inputIsTerminal_ = isatty(0) == 1;
    if (inputIsTerminal_) haveSaved_ = tcgetattr(0, &saved_) == 0;
    // Keys typed while the program works (Esc for the abort question) must
    // not be echoed into its output: outside line input the terminal does
    // not echo.  The saved mode comes back at exit.
    quiet_ = haveSaved_ && outputIsTerminal_;
    if (quiet_) {
      startMode = saved_;
      for (int signalNumber : {SIGTERM, SIGHUP, SIGQUIT}) signal(signalNumber, RestoreTerminalAndDie);
      ApplyMode(false);
    }
    if (outputIsTerminal_) {
      TerminalSize(columns_, rows_);
      windowColumns_ = columns_;
      windowRows_ = rows_;
      shadow_.assign(size_t(columns_) * rows_, ShadowCell{});
    }
  }

  ~TerminalConsole() override {
    if (pendingCr_) Emit("\r");
    pendingCr_ = false;
    if (outputIsTerminal_) {
      std::string reset;
      if (scrollRegion_) reset += "\x1b[r";
      if (coloured_) reset += "\x1b[0m";
      if (!reset.empty()) WriteOut(reset);
    }
    detail::FlushStandardOutput();
    if (haveSaved_) tcsetattr(0, TCSANOW, &saved_);
  }

  bool IsInteractive() override { return inputIsTerminal_ && outputIsTerminal_; }

  bool GetScreenBufferInfo(ScreenBufferInfo& info) override {
    if (!outputIsTerminal_) return false;
    FlushCr();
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

  void SetTextAttribute(uint8_t attribute) override {
    if (!outputIsTerminal_) return;
    FlushCr();
    attribute_ = attribute;
    EmitAttribute(attribute);
  }

  void SetCursorPosition(int16_t x, int16_t y) override {
    if (!outputIsTerminal_) return;
    if (x < 0 || y < 0 || x >= columns_ || y >= rows_) return;
    FlushCr();
    cursorX_ = x;
    cursorY_ = y;
    Emit(MoveTo(x, y));
  }

  void Write(std::string_view bytes) override {
    std::string out;
    out.reserve(bytes.size() + 8);
    for (char c : bytes) {
      if (pendingCr_) {
        pendingCr_ = false;
        if (c == '\n') {
          // CR LF is the host's line end, LF (a terminal shows it as CR LF).
          out.push_back('\n');
          if (outputIsTerminal_) LineFeed();
          continue;
        }
        out.push_back('\r');
      }
      if (c == '\r') {
        // Held back until the next byte shows whether a LF follows.
        pendingCr_ = true;
        if (outputIsTerminal_) {
          cursorX_ = 0;
          wrapAfterSequence_ = false;
        }
        continue;
      }
      if (!outputIsTerminal_) {
        out.push_back(c);
        continue;
      }
      PutChar(c, out);
    }
    Emit(out);
  }

  // A terminal gets every write at once; a file or a pipe gets the buffer
  // when it is full, before a read of standard input, and at the end.
  void Flush() override { std::fflush(stdout); }

  int FillOutput(char character, uint8_t attribute, int16_t x, int16_t y, int count) override {
    if (!outputIsTerminal_ || x < 0 || y < 0 || x >= columns_ || y >= rows_ || count <= 0) return 0;
    FlushCr();
    const size_t start = size_t(y) * columns_ + x;
    const size_t filled = std::min(size_t(count), shadow_.size() - start);
    std::string out = Sgr(attribute);
    size_t index = start;
    while (index < start + filled) {
      const int row = int(index / columns_), column = int(index % columns_);
      const size_t run = std::min(start + filled - index, size_t(columns_ - column));
      out += MoveTo(column, row);
      out.append(run, character);
      for (size_t k = 0; k < run; ++k) Shadow(column + int(k), row) = ShadowCell{std::string(1, character), attribute};
      index += run;
    }
    out += Sgr(attribute_);
    out += MoveTo(cursorX_, cursorY_);
    coloured_ = true;
    Emit(out);
    return int(filled);
  }

  void ScrollUp(int16_t left, int16_t top, int16_t right, int16_t bottom, uint8_t attribute) override {
    if (!outputIsTerminal_) return;
    left = std::max<int16_t>(left, 0);
    top = std::max<int16_t>(top, 0);
    right = std::min<int16_t>(right, int16_t(columns_ - 1));
    bottom = std::min<int16_t>(bottom, int16_t(rows_ - 1));
    if (left > right || top > bottom) return;
    FlushCr();
    for (int row = top; row < bottom; ++row)
      for (int column = left; column <= right; ++column) Shadow(column, row) = Shadow(column, row + 1);
    for (int column = left; column <= right; ++column) Shadow(column, bottom) = ShadowCell{" ", attribute};
    // The terminal cannot move a rectangle: redraw it from the shadow grid.
    std::string out;
    int current = -1;
    for (int row = top; row <= bottom; ++row) {
      out += MoveTo(left, row);
      for (int column = left; column <= right; ++column) {
        const ShadowCell& cell = Shadow(column, row);
        if (cell.attribute != current) {
          current = cell.attribute;
          out += Sgr(cell.attribute);
        }
        out += cell.bytes;
      }
    }
    out += Sgr(attribute_);
    out += MoveTo(cursorX_, cursorY_);
    coloured_ = true;
    Emit(out);
  }

  void Beep(int, int) override {
    if (outputIsTerminal_) Emit("\a");
  }

  // The terminal cannot be resized: a size that fits the terminal is taken
  // as the buffer (the program uses the top-left region), a larger one is
  // refused.
  bool SetBufferSize(int16_t columns, int16_t rows) override {
    if (!outputIsTerminal_ || columns < 1 || rows < 1) return false;
    int16_t terminalColumns, terminalRows;
    TerminalSize(terminalColumns, terminalRows);
    if (columns > terminalColumns || rows > terminalRows) return false;
    FlushCr();
    std::vector<ShadowCell> shadow(size_t(columns) * rows);
    for (int y = 0; y < std::min(rows, rows_); ++y)
      for (int x = 0; x < std::min(columns, columns_); ++x) shadow[size_t(y) * columns + x] = Shadow(x, y);
    shadow_ = std::move(shadow);
    topRow_ = 0;
    columns_ = columns;
    rows_ = rows;
    windowColumns_ = std::min(windowColumns_, columns_);
    windowRows_ = std::min(windowRows_, rows_);
    cursorX_ = std::min<int16_t>(cursorX_, int16_t(columns_ - 1));
    cursorY_ = std::min<int16_t>(cursorY_, int16_t(rows_ - 1));
    // Line feeds on the buffer's last row scroll only the buffer's rows.
    std::string out = rows < terminalRows ? "\x1b[1;" + std::to_string(rows) + "r" : std::string("\x1b[r");
    scrollRegion_ = rows < terminalRows;
    out += MoveTo(cursorX_, cursorY_);
    Emit(out);
    return true;
  }

  bool SetWindowSize(int16_t columns, int16_t rows) override {
    if (!outputIsTerminal_ || columns < 1 || rows < 1 || columns > columns_ || rows > rows_) return false;
    windowColumns_ = columns;
    windowRows_ = rows;
    return true;
  }

  bool ReadInput(InputEvent& event) override {
    if (events_.empty()) {
      FlushCr();
      const bool wasRaw = raw_;
      if (inputIsTerminal_ && !wasRaw) SetRaw(true);
      ReadEvents();
      if (inputIsTerminal_ && !wasRaw) SetRaw(false);
    }
    if (events_.empty()) return false;
    event = events_.front();
    events_.pop_front();
    return true;
  }

  std::vector<InputEvent> PeekInput() override {
    // Piped input never has a key waiting.
    if (!inputIsTerminal_) return {};
    const bool wasRaw = raw_;
    if (!wasRaw) SetRaw(true);
    while (detail::StdinByteReady(0)) {
      const int b = detail::StdinReadByte();
      if (b < 0) break;
      bytes_.push_back(char(b));
    }
    Decode(false);
    // An escape sequence split across reads: give its rest a moment.
    if (!bytes_.empty() && bytes_[0] == 0x1B) {
      while (detail::StdinByteReady(30)) {
        const int b = detail::StdinReadByte();
        if (b < 0) break;
        bytes_.push_back(char(b));
        if (Decode(false), bytes_.empty()) break;
      }
      Decode(true);
    }
    if (!wasRaw) SetRaw(false);
    return std::vector<InputEvent>(events_.begin(), events_.end());
  }

  bool ReadLine(std::string& line) override {
    FlushCr();
    // Canonical mode with echo: the terminal edits and echoes the line.
    if (inputIsTerminal_ && haveSaved_) ApplyMode(true);
    line.clear();
    bool any = false;
    // Bytes read ahead for key decoding come first.
    std::string pending;
    pending.swap(bytes_);
    size_t next = 0;
    while (true) {
      int b;
      if (next < pending.size())
        b = static_cast<unsigned char>(pending[next++]);
      else
        b = detail::StdinReadByte();
      if (b < 0) break;
      any = true;
      if (b == '\n') break;
      line.push_back(char(b));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (inputIsTerminal_ && haveSaved_) ApplyMode(false);
    if (outputIsTerminal_ && inputIsTerminal_ && any) {
      // The terminal echoed the line and its end.
      std::string ignored;
      for (char c : line) PutChar(c, ignored);
      LineFeed();
    }
    return any;
  }

  void SetRawInput(bool raw) override {
    if (inputIsTerminal_) SetRaw(raw);
  }

 private:
  static void TerminalSize(int16_t& columns, int16_t& rows) {
    winsize size{};
    if (ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      columns = int16_t(std::min<int>(size.ws_col, 32767));
      rows = int16_t(std::min<int>(size.ws_row, 32767));
    } else {
      columns = 80;
      rows = 25;
    }
  }

  static std::string MoveTo(int x, int y) {
    return "\x1b[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "H";
  }

  void Emit(std::string_view bytes) {
    if (bytes.empty()) return;
    if (outputIsTerminal_)
      WriteOut(bytes);
    else
      detail::BufferStandardOutput(bytes);
  }

  void EmitAttribute(uint8_t attribute) {
    coloured_ = true;
    Emit(Sgr(attribute));
  }

  void FlushCr() {
    if (pendingCr_) {
      pendingCr_ = false;
      Emit("\r");
    }
  }

  void LineFeed() {
    cursorX_ = 0;
    if (cursorY_ + 1 < rows_) {
      ++cursorY_;
      return;
    }
    // The grid is a ring of rows: scrolling moves its first row, not its cells.
    topRow_ = (topRow_ + 1) % rows_;
    for (int column = 0; column < columns_; ++column) Shadow(column, rows_ - 1) = ShadowCell{" ", attribute_};
  }

  // One byte on the terminal: the model of the cursor and the shadow grid
  // follow what the terminal does with it.
  void PutChar(char c, std::string& out) {
    const unsigned char b = static_cast<unsigned char>(c);
    switch (c) {
      case '\n':
        wrapAfterSequence_ = false;
        out.push_back('\n');
        LineFeed();
        return;
      case '\a': out.push_back('\a'); return;
      case '\b':
        if (cursorX_ > 0) {
          --cursorX_;
          out.push_back('\b');
        }
        return;
      case '\t':
        do PutChar(' ', out);
        while (cursorX_ % 8 != 0);
        return;
      default: break;
    }
    if (b < 0x20 || b == 0x7F) return;  // other control bytes would upset the terminal
    const size_t index = size_t(cursorY_) * columns_ + cursorX_;
    if ((b & 0xC0) == 0x80) {
      // A continuation byte belongs to the character of the previous cell
      // (or of the last cell, when that character waits to wrap).
      if (wrapAfterSequence_)
        Shadow(cursorX_, cursorY_).bytes.push_back(c);
      else if (index > 0)
        Shadow(int((index - 1) % columns_), int((index - 1) / columns_)).bytes.push_back(c);
      out.push_back(c);
      if (utf8Remaining_ > 0 && --utf8Remaining_ == 0 && wrapAfterSequence_) Wrap(out);
      return;
    }
    if (wrapAfterSequence_) Wrap(out);  // a character cut short
    utf8Remaining_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    ShadowCell& cell = Shadow(cursorX_, cursorY_);
    cell.bytes.assign(1, c);
    cell.attribute = attribute_;
    out.push_back(c);
    if (cursorX_ + 1 >= columns_) {
      // The console wraps at once; the terminal would wait for the next
      // character, so the line is ended here (after the whole character).
      if (utf8Remaining_ > 0)
        wrapAfterSequence_ = true;
      else
        Wrap(out);
    } else {
      ++cursorX_;
    }
  }

  void Wrap(std::string& out) {
    wrapAfterSequence_ = false;
    utf8Remaining_ = 0;
    out += "\r\n";
    LineFeed();
  }

  void SetRaw(bool raw) {
    if (!inputIsTerminal_ || !haveSaved_ || raw == raw_) return;
    raw_ = raw;
    ApplyMode(false);
  }

  // Sets the terminal's input mode: the saved (echoing, canonical) mode for
  // line input, else raw keys while raw_ is set, else the saved mode without
  // echo (or the saved mode itself when output is not the terminal).
  void ApplyMode(bool lineInput) {
    termios mode = saved_;
    if (!lineInput && raw_) {
      mode.c_lflag &= ~tcflag_t(ICANON | ECHO | ISIG | IEXTEN);
      mode.c_iflag &= ~tcflag_t(ICRNL | INLCR | IXON);
      mode.c_cc[VMIN] = 1;
      mode.c_cc[VTIME] = 0;
    } else if (!lineInput && quiet_) {
      mode.c_lflag &= ~tcflag_t(ECHO);
    }
    tcsetattr(0, TCSANOW, &mode);
  }

  void Decode(bool complete) {
    std::vector<InputEvent> events;
    const size_t used = DecodeKeys(bytes_, complete, events);
    bytes_.erase(0, used);
    events_.insert(events_.end(), events.begin(), events.end());
  }

  // Reads until at least one event is decoded or the input ends.
  void ReadEvents() {
    while (events_.empty()) {
      // A lone ESC (or an unfinished sequence) with nothing following within
      // a moment is the Esc key.
      if (!bytes_.empty() && !detail::StdinByteReady(30)) {
        Decode(true);
        continue;
      }
      const int b = detail::StdinReadByte();
      if (b < 0) {
        Decode(true);
        return;
      }
      bytes_.push_back(char(b));
      while (detail::StdinByteReady(0)) {
        const int more = detail::StdinReadByte();
        if (more < 0) break;
        bytes_.push_back(char(more));
      }
      Decode(false);
    }
  }

  bool outputIsTerminal_ = false, inputIsTerminal_ = false;
  bool haveSaved_ = false, raw_ = false;
  bool quiet_ = false;  // no echo outside line input
  termios saved_{};
  int16_t columns_ = 80, rows_ = 25, windowColumns_ = 80, windowRows_ = 25;
  int16_t cursorX_ = 0, cursorY_ = 0;
  uint8_t attribute_ = 7;
  bool coloured_ = false, scrollRegion_ = false;
  bool pendingCr_ = false;
  // A multi-byte character written in the last column: the wrap waits for
  // its last byte.
  bool wrapAfterSequence_ = false;
  int utf8Remaining_ = 0;
  // What we wrote on the screen, row by row; row y of the screen is row
  // (y + topRow_) % rows_ of the grid.
  std::vector<ShadowCell> shadow_;
  int topRow_ = 0;
  ShadowCell& Shadow(int x, int y) { return shadow_[size_t((y + topRow_) % rows_) * columns_ + x]; }
  std::string bytes_;  // input bytes not yet decoded
  std::deque<InputEvent> events_;
};

}  // namespace

ConsoleDevice& detail::HostConsole() {
  static TerminalConsole terminal;
  return terminal;
}

}  // namespace platform
