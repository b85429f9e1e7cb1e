// Running this package's console tools on Windows: a console window of the
// tool's own, through the shell; and the console's own services (asking
// without echo, whether the window closes with the program).

#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/win32/internal_win32.h"

namespace platform {

namespace {

// One argument of a command line as the C runtime splits it: quoted when it
// holds a space or a quote, inner quotes and the backslashes before them
// escaped.
std::wstring QuotedArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

std::string ExecutableFileName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return lower + ".exe";
}

bool RunConsoleProgram(std::string_view path, std::string_view parameter) {
  // The parameter is one argument, whatever spaces it holds.
  const std::wstring arguments = parameter.empty() ? std::wstring() : QuotedArgument(win32::Wide(parameter));
  return win32::ShellOpen(win32::Wide(win32::FullPath(path)), arguments);
}

std::vector<std::string> TerminalWindowCommand(const std::vector<std::string>& command) { return command; }

bool StartCommand(const std::vector<std::string>& command) {
  if (command.empty()) return false;
  detail::FlushStandardOutput();
  std::wstring line;
  for (const std::string& word : command) line += (line.empty() ? L"" : L" ") + QuotedArgument(win32::Wide(word));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr, &startup,
                      &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

std::string_view LineEnd() { return "\r\n"; }

bool IsInteractiveTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0 &&
         GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool ReadLineWithoutEcho(std::string& line) { return win32::ReadInputLine(line, false); }

bool OwnsConsoleWindow() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

}  // namespace platform
