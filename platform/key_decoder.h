// Turns the bytes a terminal sends for key presses into key events of the
// console device: characters (UTF-8), control keys, Alt+key (ESC and the
// key) and the CSI / SS3 escape sequences of cursor, editing and function
// keys with their xterm modifier parameters.
#pragma once

#include <string_view>
#include <vector>

#include "platform/console_device.h"

namespace platform {

// Virtual-key codes of the keys the decoder produces besides letters and
// digits (which use their upper-case ASCII code).
constexpr uint16_t kVkBack = 0x08;
constexpr uint16_t kVkTab = 0x09;
constexpr uint16_t kVkSpace = 0x20;
constexpr uint16_t kVkPrior = 0x21;  // Page Up
constexpr uint16_t kVkNext = 0x22;   // Page Down
constexpr uint16_t kVkEnd = 0x23;
constexpr uint16_t kVkHome = 0x24;
constexpr uint16_t kVkLeft = 0x25;
constexpr uint16_t kVkUp = 0x26;
constexpr uint16_t kVkRight = 0x27;
constexpr uint16_t kVkDown = 0x28;
constexpr uint16_t kVkInsert = 0x2D;
constexpr uint16_t kVkDelete = 0x2E;
constexpr uint16_t kVkUnknown = 0xFF;  // a character with no key of its own

// The key press that types the character on a US keyboard: virtual-key code
// and Shift / Ctrl state (Enter for '\r' and '\n', which both give '\r').
InputEvent KeyEventForCharacter(char16_t character);

// Decodes the bytes into key-press events appended to events and returns the
// number of bytes consumed.  An incomplete sequence at the end (a lone ESC,
// part of an escape sequence or of a UTF-8 character) is left unconsumed
// unless complete is true, which says no further byte is coming soon: a lone
// ESC is then the Esc key.
size_t DecodeKeys(std::string_view bytes, bool complete, std::vector<InputEvent>& events);

}  // namespace platform
