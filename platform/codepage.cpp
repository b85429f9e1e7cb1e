// UTF-8 is this platform's ANSI code page.  Conversions to and from UTF-16
// are lossless for well-formed text.  A byte that does not start or continue
// a well-formed UTF-8 sequence becomes U+FFFD (one per byte); an unpaired
// UTF-16 surrogate becomes '?'.
#include <cstdint>

#include "platform/platform.h"

namespace platform {

namespace {

// Decodes one code point at text[pos]; advances pos.  Returns 0xFFFD for a
// malformed sequence (consuming one byte).
char32_t DecodeUtf8(std::string_view text, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int length;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    ++pos;
    return 0xFFFD;
  }
  if (pos + length > text.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i < length; ++i) {
    const uint8_t b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, encoded surrogates and values beyond U+10FFFF are not
  // well-formed.
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    ++pos;
    return 0xFFFD;
  }
  pos += length;
  return cp;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string result;
  result.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = DecodeUtf8(text, pos);
    if (cp >= 0x10000) {
      const char32_t v = cp - 0x10000;
      result.push_back(char16_t(0xD800 + (v >> 10)));
      result.push_back(char16_t(0xDC00 + (v & 0x3FF)));
    } else {
      result.push_back(char16_t(cp));
    }
  }
  return result;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      result.push_back('?');
      continue;
    }
    if (cp < 0x80) {
      result.push_back(char(cp));
    } else if (cp < 0x800) {
      result.push_back(char(0xC0 | (cp >> 6)));
      result.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      result.push_back(char(0xE0 | (cp >> 12)));
      result.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      result.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      result.push_back(char(0xF0 | (cp >> 18)));
      result.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      result.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      result.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return result;
}

size_t Utf16Length(std::string_view text) {
  size_t units = 0;
  size_t pos = 0;
  while (pos < text.size()) units += DecodeUtf8(text, pos) >= 0x10000 ? 2 : 1;
  return units;
}

}  // namespace platform
