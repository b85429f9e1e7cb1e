// Lower-casing for every script, as the file system folds letters in names:
// the system's simple case mapping of the invariant locale.
#include <string>

#include "platform/platform.h"
#include "platform/win32/internal_win32.h"

namespace platform {

std::string LowerCase(std::string_view text) {
  std::wstring wide = win32::Wide(text);
  if (wide.empty()) return std::string();
  std::wstring lower(wide.size(), L'\0');
  const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.c_str(), int(wide.size()), lower.data(),
                                   int(lower.size()), nullptr, nullptr, 0);
  if (length <= 0) {
    // ASCII letters at least.
    for (wchar_t& c : wide)
      if (c >= L'A' && c <= L'Z') c = wchar_t(c + (L'a' - L'A'));
    return win32::Narrow(wide);
  }
  lower.resize(size_t(length));
  return win32::Narrow(lower);
}

}  // namespace platform
