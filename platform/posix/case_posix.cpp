// Lower-casing for every script, as the design's host folds letters in
// names: each code point is mapped to its lower-case form by the C
// library's Unicode tables (the C.UTF-8 locale, independent of the user's
// locale); where no Unicode locale exists, ASCII letters are folded.
#include <locale.h>
#include <wctype.h>

#include "platform/platform.h"

namespace platform {

namespace {

locale_t UnicodeLocale() {
  static const locale_t locale = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!l) l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(0));
    return l;
  }();
  return locale;
}

char32_t Lower(char32_t c, locale_t locale) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  if (!locale) return c;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale));
}

}  // namespace

std::string LowerCase(std::string_view text) {
  const locale_t locale = UnicodeLocale();
  const std::u16string wide = Utf8ToUtf16(text);
  std::u16string out;
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    }
    const char32_t lower = Lower(c, locale);
    if (lower >= 0x10000) {
      out.push_back(char16_t(0xD800 + ((lower - 0x10000) >> 10)));
      out.push_back(char16_t(0xDC00 + ((lower - 0x10000) & 0x3FF)));
    } else {
      out.push_back(char16_t(lower));
    }
  }
  return Utf16ToUtf8(out);
}

}  // namespace platform
