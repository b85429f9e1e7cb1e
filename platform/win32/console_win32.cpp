// Standard streams of the text-mode stub: characters to and from a console
// window, UTF-8 bytes to and from files and pipes.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "platform/win32/host_win32.h"

namespace platform::win32 {

namespace {

void Write(DWORD which, std::string_view text) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD mode;
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring wide = Wide(text);
    DWORD written;
    WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr);
    return;
  }
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, text.data(), DWORD(text.size()), &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

}  // namespace

void WriteOutput(std::string_view text) { Write(STD_OUTPUT_HANDLE, text); }
void WriteError(std::string_view text) { Write(STD_ERROR_HANDLE, text); }

bool ReadInputLine(std::string& line, bool echo) {
  line.clear();
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return false;
  DWORD mode;
  if (GetConsoleMode(input, &mode)) {
    if (!echo) SetConsoleMode(input, mode & ~DWORD(ENABLE_ECHO_INPUT));
    std::wstring wide;
    bool ended = false;
    for (;;) {
      wchar_t c;
      DWORD got = 0;
      if (!ReadConsoleW(input, &c, 1, &got, nullptr) || got == 0) {
        ended = wide.empty();
        break;
      }
      if (c == L'\n') break;
      if (c != L'\r') wide += c;
    }
    if (!echo) {
      SetConsoleMode(input, mode);
      WriteOutput("\r\n");
    }
    line = Narrow(wide);
    return !ended;
  }
  bool any = false;
  for (;;) {
    char c;
    DWORD got = 0;
    if (!ReadFile(input, &c, 1, &got, nullptr) || got == 0) return any;
    any = true;
    if (c == '\n') break;
    if (c != '\r') line += c;
  }
  return true;
}

}  // namespace platform::win32
