// The console program's text screen: colours, the text window and its
// writer, clearing, single-key input with the two-code convention for special
// keys, the marked-text printer, the console size and the abort question.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace console {

// Colour numbers of the console's 16 standard colours.
enum : uint8_t { clBlack = 0, clLightGrey = 7, clDarkGrey = 8, clLightGreen = 10, clLightRed = 12, clWhite = 15 };

struct TextStyle {
  uint8_t normalForeground, normalBackground, markedForeground, markedBackground;
};
constexpr TextStyle kInformationStyle{7, 0, 10, 0};
constexpr TextStyle kAlertStyle{7, 0, 12, 0};
constexpr TextStyle kTableStyle{8, 0, 15, 0};
constexpr char kMarker = '~';

// Reads the console's state from the device (called once at start, and by
// tests after installing a memory device).
void InitializeConsoleText();
// True when output goes to a console screen (not redirected).
bool HasConsoleScreen();

void SetTextForeground(uint8_t colour);
void SetTextBackground(uint8_t colour);
// 1-based, inclusive screen columns and rows.
void SetTextWindow(int left, int top, int right, int bottom);
void ClearTextWindow();
// 1-based inside the window.
void MoveCursorInWindow(int column, int row);
// Waits for a key; 0 announces a special key whose code the next call returns.
uint8_t ReadConsoleKey();
// A whole key press: a special key gives 0 and its second code is consumed,
// so it can never pass for the answer to a later question.
uint8_t ReadWholeKey();
bool IsKeyWaiting();
// True once a key read has found the input at its end (ReadConsoleKey then
// answers Esc), so interactive loops can stop instead of spinning.
bool ConsoleInputEnded();
void WriteMarkedText(uint8_t normalForeground, uint8_t normalBackground, uint8_t markedForeground,
                     uint8_t markedBackground, char marker, std::string_view text);
inline void WriteMarkedText(const TextStyle& s, std::string_view text) {
  WriteMarkedText(s.normalForeground, s.normalBackground, s.markedForeground, s.markedBackground, kMarker, text);
}
// One part of a marked text put together from pieces: a text whose markers
// toggle the colours, or, made with AsIs, one written as it is: a path, a
// stored name or a message that holds one, where '~' is a character of the
// name and never a marker.
struct TextPart {
  TextPart(const char* part) : text(part) {}
  TextPart(std::string_view part) : text(part) {}
  TextPart(const std::string& part) : text(part) {}
  std::string_view text;
  bool asIs = false;
};
inline TextPart AsIs(std::string_view text) {
  TextPart part(text);
  part.asIs = true;
  return part;
}
// Writes the parts in order as one marked text: a part written as it is
// takes the colours the markers before it have set.
void WriteMarkedText(const TextStyle& style, std::initializer_list<TextPart> parts);
// Plain output in the current colours (through the window writer when a
// window is set).
void WriteText(std::string_view text);
void FlushText();
// A typed line (echoed); false at the end of input.
bool ReadTextLine(std::string& line);
void SetConsoleSize(int columns, int rows);
// True when Esc was waiting and the user answered Y.
bool AskAbortProcess();

}  // namespace console
