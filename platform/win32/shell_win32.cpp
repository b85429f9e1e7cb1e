// Shell actions on Windows: the process priority, the text editor and
// opening documents and addresses.
#include <string>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/win32/internal_win32.h"

namespace platform {

// Levels 0 to 5 as priority classes; the real-time class is never used.
bool SetProcessPriorityLevel(unsigned level) {
  static const DWORD kClasses[] = {IDLE_PRIORITY_CLASS,         BELOW_NORMAL_PRIORITY_CLASS, NORMAL_PRIORITY_CLASS,
                                   ABOVE_NORMAL_PRIORITY_CLASS, HIGH_PRIORITY_CLASS,         HIGH_PRIORITY_CLASS};
  if (level > 5) level = 5;
  // Where a class is refused, the next lower one is taken.
  for (int at = int(level); at >= 0; --at)
    if (SetPriorityClass(GetCurrentProcess(), kClasses[at])) return true;
  return false;
}

// The system's text editor, started with the file as its one argument:
// never the shell's opener, which would run a program instead of showing it.
bool OpenInTextEditor(std::string_view path) {
  detail::FlushStandardOutput();
  std::wstring command = L"notepad.exe \"" + win32::Wide(win32::FullPath(path)) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool OpenDocument(std::string_view path) { return win32::ShellOpen(win32::Wide(win32::FullPath(path))); }

bool OpenAddress(std::string_view address) { return win32::ShellOpen(win32::Wide(address)); }

}  // namespace platform
