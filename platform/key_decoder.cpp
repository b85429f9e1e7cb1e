// Key decoding for the terminal console device.
#include "platform/key_decoder.h"

#include "platform/platform.h"

namespace platform {

namespace {

InputEvent Key(uint16_t virtualKey, char16_t character, uint32_t modifiers) {
  InputEvent event;
  event.virtualKey = virtualKey;
  event.character = character;
  event.controlKeyState = modifiers;
  return event;
}

// Modifier bits of an xterm modifier parameter (1 + shift 1, alt 2, ctrl 4).
uint32_t ModifiersOfParameter(int parameter) {
  if (parameter < 2) return 0;
  const int bits = parameter - 1;
  uint32_t modifiers = 0;
  if (bits & 1) modifiers |= kShiftPressed;
  if (bits & 2) modifiers |= kLeftAltPressed;
  if (bits & 4) modifiers |= kLeftCtrlPressed;
  return modifiers;
}

// Key of a final byte of CSI / SS3 sequences without a number ("ESC [ A",
// "ESC O P"); 0 when it names no key.
uint16_t KeyOfFinal(char final) {
  switch (final) {
    case 'A': return kVkUp;
    case 'B': return kVkDown;
    case 'C': return kVkRight;
    case 'D': return kVkLeft;
    case 'H': return kVkHome;
    case 'F': return kVkEnd;
    case 'P': return kVkF1;
    case 'Q': return kVkF1 + 1;
    case 'R': return kVkF1 + 2;
    case 'S': return kVkF1 + 3;
    default: return 0;
  }
}

// Key of "ESC [ n ~".
uint16_t KeyOfTilde(int number) {
  switch (number) {
    case 1:
    case 7: return kVkHome;
    case 2: return kVkInsert;
    case 3: return kVkDelete;
    case 4:
    case 8: return kVkEnd;
    case 5: return kVkPrior;
    case 6: return kVkNext;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return uint16_t(kVkF1 + number - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return uint16_t(kVkF1 + 5 + number - 17);
    case 23:
    case 24: return uint16_t(kVkF1 + 10 + number - 23);
    default: return 0;
  }
}

size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decodes one key that is not an escape sequence at bytes[pos]; returns the
// bytes used, 0 when the key is incomplete.  An invalid byte is consumed
// without an event.
size_t DecodePlain(std::string_view bytes, size_t pos, bool complete, uint32_t extra, std::vector<InputEvent>& events) {
  const unsigned char b = static_cast<unsigned char>(bytes[pos]);
  auto add = [&](InputEvent event) {
    event.controlKeyState |= extra;
    events.push_back(event);
  };
  if (b == '\r' || b == '\n') {
    add(Key(kVkReturn, u'\r', 0));
    // A CR LF pair (piped text with CR LF line ends) is one Enter.
    if (b == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') return 2;
    return 1;
  }
  if (b == 0x7F || b == 0x08) {
    add(Key(kVkBack, 8, 0));
    return 1;
  }
  if (b < 0x20 || b >= 0x80) {
    if (b >= 0x80) {
      const size_t length = Utf8SequenceLength(b);
      if (length == 0) return 1;  // not a UTF-8 lead byte
      if (pos + length > bytes.size()) return complete ? 1 : 0;
      const std::u16string text = Utf8ToUtf16(bytes.substr(pos, length));
      if (text.size() == 1 && text[0] == 0xFFFD) return 1;  // malformed
      for (char16_t c : text) add(Key(kVkUnknown, c, 0));
      return length;
    }
    add(KeyEventForCharacter(char16_t(b)));
    return 1;
  }
  add(KeyEventForCharacter(char16_t(b)));
  return 1;
}

}  // namespace

InputEvent KeyEventForCharacter(char16_t c) {
  if (c >= 'a' && c <= 'z') return Key(uint16_t(c - 'a' + 'A'), c, 0);
  if (c >= 'A' && c <= 'Z') return Key(c, c, kShiftPressed);
  if (c >= '0' && c <= '9') return Key(c, c, 0);
  switch (c) {
    case u'\r':
    case u'\n': return Key(kVkReturn, u'\r', 0);
    case u'\t': return Key(kVkTab, c, 0);
    case 8:
    case 0x7F: return Key(kVkBack, 8, 0);
    case 27: return Key(kVkEscape, 27, 0);
    case u' ': return Key(kVkSpace, c, 0);
    case 0: return Key(kVkSpace, 0, kLeftCtrlPressed);
    case 0x1C: return Key(0xDC, c, kLeftCtrlPressed);
    case 0x1D: return Key(0xDD, c, kLeftCtrlPressed);
    case 0x1E: return Key(0x36, c, kLeftCtrlPressed | kShiftPressed);
    case 0x1F: return Key(0xBD, c, kLeftCtrlPressed | kShiftPressed);
    default: break;
  }
  if (c >= 1 && c <= 26) return Key(uint16_t('A' + c - 1), c, kLeftCtrlPressed);
  // Shifted digits and the punctuation keys of a US keyboard.
  static const struct {
    char16_t character;
    uint16_t virtualKey;
    bool shift;
  } kKeys[] = {
      {u')', 0x30, true},   {u'!', 0x31, true},  {u'@', 0x32, true},  {u'#', 0x33, true},  {u'$', 0x34, true},
      {u'%', 0x35, true},   {u'^', 0x36, true},  {u'&', 0x37, true},  {u'*', 0x38, true},  {u'(', 0x39, true},
      {u'\\', 0xDC, false}, {u'|', 0xDC, true},  {u'/', 0xBF, false}, {u'?', 0xBF, true},  {u'-', 0xBD, false},
      {u'_', 0xBD, true},   {u'=', 0xBB, false}, {u'+', 0xBB, true},  {u'[', 0xDB, false}, {u'{', 0xDB, true},
      {u']', 0xDD, false},  {u'}', 0xDD, true},  {u';', 0xBA, false}, {u':', 0xBA, true},  {u'\'', 0xDE, false},
      {u'"', 0xDE, true},   {u',', 0xBC, false}, {u'<', 0xBC, true},  {u'.', 0xBE, false}, {u'>', 0xBE, true},
      {u'`', 0xC0, false},  {u'~', 0xC0, true},
  };
  for (const auto& key : kKeys)
    if (key.character == c) return Key(key.virtualKey, c, key.shift ? kShiftPressed : 0);
  return Key(kVkUnknown, c, 0);
}

size_t DecodeKeys(std::string_view bytes, bool complete, std::vector<InputEvent>& events) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    if (bytes[pos] != 0x1B) {
      const size_t used = DecodePlain(bytes, pos, complete, 0, events);
      if (used == 0) break;
      pos += used;
      continue;
    }
    // ESC: the Esc key, an escape sequence, or Alt with the next key.
    if (pos + 1 >= bytes.size()) {
      if (!complete) break;
      events.push_back(Key(kVkEscape, 27, 0));
      ++pos;
      continue;
    }
    const char next = bytes[pos + 1];
    if (next == '[' || next == 'O') {
      // CSI: ESC [ parameters final; SS3: ESC O [modifier] final.  The
      // Linux console sends F1..F5 as ESC [ [ A..E.
      size_t i = pos + 2;
      const bool linuxFunction = next == '[' && i < bytes.size() && bytes[i] == '[';
      if (linuxFunction) ++i;
      const size_t parametersBegin = i;
      while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) ++i;
      if (i >= bytes.size()) {
        if (!complete) break;
        // A truncated sequence: Esc, then the rest as typed keys.
        events.push_back(Key(kVkEscape, 27, 0));
        ++pos;
        continue;
      }
      const char final = bytes[i];
      std::vector<int> parameters;
      {
        int value = -1;
        for (size_t k = parametersBegin; k < i; ++k) {
          if (bytes[k] == ';') {
            parameters.push_back(value < 0 ? 1 : value);
            value = -1;
          } else {
            value = (value < 0 ? 0 : value) * 10 + (bytes[k] - '0');
            if (value > 10000) value = 10000;
          }
        }
        if (value >= 0 || !parameters.empty()) parameters.push_back(value < 0 ? 1 : value);
      }
      pos = i + 1;
      uint16_t key = 0;
      uint32_t modifiers = 0;
      if (linuxFunction) {
        if (final >= 'A' && final <= 'E') key = uint16_t(kVkF1 + (final - 'A'));
      } else if (final == '~' && next == '[') {
        key = parameters.empty() ? 0 : KeyOfTilde(parameters[0]);
        if (parameters.size() >= 2) modifiers = ModifiersOfParameter(parameters[1]);
      } else if (final == 'Z' && next == '[') {
        events.push_back(Key(kVkTab, u'\t', kShiftPressed));  // Shift+Tab
        continue;
      } else {
        key = KeyOfFinal(final);
        // "ESC [ 1 ; 5 A" (CSI) or "ESC O 5 P" (SS3 with a modifier).
        if (parameters.size() >= 2)
          modifiers = ModifiersOfParameter(parameters[1]);
        else if (next == 'O' && parameters.size() == 1)
          modifiers = ModifiersOfParameter(parameters[0]);
      }
      if (key != 0) events.push_back(Key(key, 0, modifiers));
      continue;  // unknown sequences are dropped whole
    }
    if (next == 0x1B) {
      events.push_back(Key(kVkEscape, 27, 0));
      ++pos;
      continue;
    }
    // Alt+key.
    const size_t used = DecodePlain(bytes, pos + 1, complete, kLeftAltPressed, events);
    if (used == 0) break;
    pos += 1 + used;
  }
  return pos;
}

}  // namespace platform
