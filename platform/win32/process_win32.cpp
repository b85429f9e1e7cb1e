// The running process on Windows: program folder, command line, environment,
// starting other programs, Ctrl+C, and the standard streams (characters to
// and from a console window, UTF-8 bytes to and from files and pipes).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/win32/internal_win32.h"
// After <windows.h>, which it needs.
#include <shellapi.h>

namespace platform {

namespace win32 {

std::string OwnExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) {
      buffer.resize(length);
      return Narrow(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<std::string> CommandLineArguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!list) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Narrow(list[i]));
  LocalFree(list);
  return arguments;
}

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

void Write(DWORD which, std::string_view text) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
  if (IsConsole(handle)) {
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

// One buffer for every reader of standard input that is not a console.
struct StdinBuffer {
  char data[4096];
  DWORD begin = 0, end = 0;
  bool atEnd = false;
} stdinBuffer;

}  // namespace

void WriteOutput(std::string_view text) { Write(STD_OUTPUT_HANDLE, text); }
void WriteError(std::string_view text) { Write(STD_ERROR_HANDLE, text); }

int StdinReadByte() {
  StdinBuffer& b = stdinBuffer;
  // A question waiting in the output buffer is shown before its answer is read.
  if (b.begin == b.end) detail::FlushStandardOutput();
  if (b.begin == b.end) {
    if (b.atEnd) return -1;
    DWORD got = 0;
    if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), b.data, sizeof b.data, &got, nullptr) || got == 0) {
      b.atEnd = true;
      return -1;
    }
    b.begin = 0;
    b.end = got;
  }
  return static_cast<unsigned char>(b.data[b.begin++]);
}

bool StdinBuffered() { return stdinBuffer.begin < stdinBuffer.end; }

bool ReadConsoleLine(HANDLE input, std::string& line, bool echo) {
  DWORD mode = 0;
  GetConsoleMode(input, &mode);
  DWORD lineMode = mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT;
  lineMode = echo ? lineMode | ENABLE_ECHO_INPUT : lineMode & ~DWORD(ENABLE_ECHO_INPUT);
  SetConsoleMode(input, lineMode);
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
  SetConsoleMode(input, mode);
  if (!echo) WriteOutput("\r\n");
  line = Narrow(wide);
  return !ended;
}

bool ReadInputLine(std::string& line, bool echo) {
  line.clear();
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return false;
  if (IsConsole(input)) return ReadConsoleLine(input, line, echo);
  int c = StdinReadByte();
  if (c < 0) return false;
  while (c >= 0 && c != '\n') {
    line.push_back(char(c));
    c = StdinReadByte();
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace win32

// ---------------------------------------------------------------- standard output

void detail::WriteStandardOutputBytes(std::string_view text) { win32::WriteOutput(text); }

bool ReadStandardInputLine(std::string& line) { return win32::ReadInputLine(line, true); }

// ---------------------------------------------------------------- the process

namespace {
std::vector<std::string> arguments;
std::string programFolderOverride;
}  // namespace

void SetProgramFolder(std::string_view driveFolder) {
  programFolderOverride = std::string(driveFolder);
  if (!programFolderOverride.empty() && programFolderOverride.back() != '\\') programFolderOverride.push_back('\\');
}

std::string ProgramFolder() {
  if (!programFolderOverride.empty()) return programFolderOverride;
  const std::string own = win32::OwnExecutablePath();
  const size_t slash = own.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : own.substr(0, slash + 1);
}

// The arguments are taken from the wide command line, whatever the code
// page the C runtime gave argv in, so that every name arrives whole.
void SetCommandLine(int, char**) { arguments = win32::CommandLineArguments(); }

const std::vector<std::string>& CommandLineArguments() { return arguments; }

void SetCommandLineArguments(std::vector<std::string> given) { arguments = std::move(given); }

std::optional<std::string> EnvironmentValue(std::string_view name) {
  const std::wstring wide = win32::Wide(name);
  const DWORD needed = GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide.c_str(), value.data(), needed);
  value.resize(length);
  return win32::Narrow(value);
}

// The process heap gives large blocks back by itself.
void ReturnLargeBuffersToSystem() {}

bool win32::ShellOpen(const std::wstring& target, const std::wstring& parameters, const std::wstring& folder) {
  detail::FlushStandardOutput();
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = target.c_str();
  info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
  info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) != 0;
}

bool StartProgram(std::string_view path, std::string_view parameters) {
  const std::wstring file = win32::Wide(win32::FullPath(path));
  const size_t slash = file.find_last_of(L'\\');
  return win32::ShellOpen(file, win32::Wide(parameters),
                          slash == std::wstring::npos ? std::wstring() : file.substr(0, slash));
}

void IgnoreInterruptKey() { SetConsoleCtrlHandler(nullptr, TRUE); }

// Windows has no signal for a closed pipe: the write fails.
void IgnoreBrokenPipes() {}

bool DisplayAvailable() { return true; }

// ntdll's RtlGetVersion reports the real version; GetVersionEx answers
// what the manifest declares support for.
std::optional<std::pair<unsigned, unsigned>> WindowsVersion() {
  using GetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto call =
      ntdll ? reinterpret_cast<GetVersionCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
            : nullptr;
  if (call == nullptr || call(&info) != 0) return std::nullopt;
  return std::make_pair(unsigned(info.dwMajorVersion), unsigned(info.dwMinorVersion));
}

}  // namespace platform
