// The graphical self-extractor: one small window with the destination
// folder (and a Browse button), the password field when the archive is
// protected, a progress bar and Extract / Cancel.  The extraction runs on a
// worker thread; Cancel during it stops before the next file.  With /s it
// shows no window at all and answers only through its exit code.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "engine/utilities.h"
#include "platform/platform.h"
#include "platform/win32/host_win32.h"
#include "sfx/stub_core.h"

namespace {

using platform::win32::Narrow;
using platform::win32::Wide;

// Messages the worker posts to the window: kProgressMessage carries the file index in wParam and
// the count in lParam; kDoneMessage makes the window thread join the worker and show the result.
constexpr UINT kProgressMessage = WM_APP + 1;
constexpr UINT kDoneMessage = WM_APP + 2;
// Ids count up from 101, so kBrowseButton is 102 and kCancelButton 105; labels and the progress
// bar use id 0.
enum ControlId { kDestinationEdit = 101, kBrowseButton, kPasswordEdit, kExtractButton, kCancelButton };

const wchar_t kWindowClass[] = L"QuillmoorSelfExtractor";

// owner may be null when no window exists yet; error chooses the error icon over the information
// icon.
void ShowMessage(HWND owner, const std::string& text, bool error) {
  MessageBoxW(owner, Wide(text).c_str(), L"Self-extracting archive",
              MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

// Reports the worker's progress to the window: the current file, shown by
// the window's thread when the message arrives.
class WindowReporter : public engine::EngineReporter {
 public:
  // The cancel flag is a reference into the same Stub that owns this reporter, so it outlives the
  // reporter.
  WindowReporter(HWND window, std::atomic<bool>& cancel) : window_(window), cancel_(cancel) {}
  // The engine polls this; Cancel, Escape or closing the window sets the flag on the window
  // thread.
  bool IsAbortRequested() override { return cancel_.load(); }
  // Runs on the worker. The path goes through the mutex because the window thread reads it later;
  // the index and count travel in the message, and the text shown is whichever path is current
  // when the message is handled.
  void BeginFile(const std::string& displayPath, uint64_t index, uint64_t count) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      current = displayPath;
    }
    PostMessageW(window_, kProgressMessage, WPARAM(index), LPARAM(count));
  }

  // Guard current: the worker writes it and the window procedure reads it.
  std::mutex mutex;
  std::string current;

 private:
  HWND window_;
  std::atomic<bool>& cancel_;
};

// All state of one run, shared by Run, the window procedure and the worker through the global
// pointer. Run keeps it on its stack, and the worker is joined before Run returns.
struct Stub {
  engine::TZorbexSFXStubCommandLineOptions options;
  sfxstub::ArchiveCheck check;
  bool askPassword = false;
  HFONT font = nullptr;
  HWND window = nullptr, destination = nullptr, browse = nullptr, password = nullptr, progress = nullptr,
       status = nullptr, extract = nullptr, cancel = nullptr;
  // Cleared before each attempt on the window thread; read by the worker through the reporter.
  std::atomic<bool> cancelRequested{false};
  std::thread worker;
  // A new reporter for every Extract press; Extract is ignored while running, so it is never
  // replaced under a live worker.
  std::unique_ptr<WindowReporter> reporter;
  std::string destinationPath;
  // Written by the worker; the window thread reads it only after the done message and the join.
  sfxstub::ExtractionResult result;
  // Set from the start of an extraction until Finish; it decides whether Cancel and closing stop
  // the work or close the window.
  bool running = false;
  // Set only when an extraction returned 0; this is what RunWindow returns.
  bool succeeded = false;
};
// Set by Run before any other function here runs.
Stub* stub = nullptr;

// Allocates one extra character for the terminator GetWindowTextW writes, then trims to the
// reported length before converting with Narrow.
std::string TextOf(HWND control) {
  const int length = GetWindowTextLengthW(control);
  std::wstring text(size_t(length) + 1, L'\0');
  GetWindowTextW(control, text.data(), length + 1);
  text.resize(size_t(length));
  return Narrow(text);
}

// Edit fields get the sunken edge. The id goes in as the menu handle so that WM_COMMAND carries
// it, and every control takes stub->font, which must exist before the first call.
HWND Control(HWND parent, const wchar_t* cls, const std::wstring& text, DWORD style, int x, int y, int w, int h,
             int id) {
  HWND control = CreateWindowExW(cls == std::wstring(L"EDIT") ? WS_EX_CLIENTEDGE : 0, cls, text.c_str(),
                                 WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, WPARAM(stub->font), TRUE);
  return control;
}

// Cancel stays enabled so that the work can be stopped; the password field is touched only when it
// exists.
void SetBusy(bool busy) {
  EnableWindow(stub->destination, !busy);
  EnableWindow(stub->browse, !busy);
  if (stub->password) EnableWindow(stub->password, !busy);
  EnableWindow(stub->extract, !busy);
  stub->running = busy;
}

// A cancelled dialog, or a chosen location without a file-system path, leaves the field as it was;
// once a list is returned it is freed in both cases.
void Browse(HWND window) {
  BROWSEINFOW info{};
  info.hwndOwner = window;
  info.lpszTitle = L"Extract the archive into:";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
  if (!list) return;
  wchar_t path[MAX_PATH];
  if (SHGetPathFromIDListW(list, path)) SetWindowTextW(stub->destination, path);
  CoTaskMemFree(list);
}

// Runs on the window thread: it checks the fields, then hands the work to a worker. An empty
// destination or missing password returns early with the window still idle.
void StartExtraction(HWND window) {
  std::string destination = sfxstub::Unquoted(TextOf(stub->destination));
  // FullPath is skipped for empty text; a text it cannot resolve also ends up empty and is
  // refused.
  destination = destination.empty() ? std::string() : platform::win32::FullPath(destination);
  if (destination.empty()) {
    ShowMessage(window, "Please give the folder to extract the archive into.", true);
    return;
  }
  // The field's text replaces any /pwd= value on every attempt, so a corrected password is the one
  // used on a retry.
  if (stub->askPassword) {
    stub->options.SFXUserPassword = TextOf(stub->password);
    stub->options.SFXUsePassword = !stub->options.SFXUserPassword.empty();
    if (!stub->options.SFXUsePassword) {
      ShowMessage(window, "This archive is protected by a password. Please type it.", true);
      SetFocus(stub->password);
      return;
    }
  }
  stub->destinationPath = destination;
  stub->cancelRequested = false;
  SetBusy(true);
  // The range is the file count from the check; an empty archive gets 1 so that the range is never
  // zero.
  SendMessageW(stub->progress, PBM_SETRANGE32, 0, LPARAM(stub->check.fileCount ? stub->check.fileCount : 1));
  SendMessageW(stub->progress, PBM_SETPOS, 0, 0);
  stub->reporter = std::make_unique<WindowReporter>(window, stub->cancelRequested);
  try {
    // The worker reads its inputs through stub; the window thread leaves them alone while running,
    // since the fields are disabled and Extract is ignored.
    stub->worker = std::thread([window] {
      stub->result = sfxstub::ExtractToDestination(stub->options, stub->destinationPath, *stub->reporter);
      // The window must learn that the work is over, or it stays busy.
      while (!PostMessageW(window, kDoneMessage, 0, 0)) Sleep(50);
    });
  } catch (const std::exception& e) {
    // std::thread throws when no thread can be started; the window returns to idle and shows why.
    SetBusy(false);
    ShowMessage(window, std::string("ERROR: ") + e.what(), true);
  }
}

// Joins first so that the result is complete. On success the bar is filled, the message shown and
// the window destroyed, which ends the loop. On failure the window stays open for another try,
// with focus on the password field when a hint came back, otherwise on Extract.
void Finish(HWND window) {
  if (stub->worker.joinable()) stub->worker.join();
  SetBusy(false);
  const sfxstub::ExtractionResult& result = stub->result;
  if (result.code == 0) {
    SendMessageW(stub->progress, PBM_SETPOS, WPARAM(stub->check.fileCount), 0);
    SetWindowTextW(stub->status, Wide(result.message).c_str());
    ShowMessage(window, result.message, false);
    stub->succeeded = true;
    DestroyWindow(window);
    return;
  }
  SetWindowTextW(stub->status, Wide(result.message).c_str());
  ShowMessage(window, result.hint.empty() ? result.message : result.message + "\n\n" + result.hint, true);
  SetFocus(stub->password && !result.hint.empty() ? stub->password : stub->extract);
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case kBrowseButton: Browse(window); return 0;
        case kExtractButton:
        case IDOK:  // Enter in a field
          if (!stub->running) StartExtraction(window);
          return 0;
        case kCancelButton:
        case IDCANCEL:
          // While extracting, Cancel only asks the worker to stop; the window stays until the done
          // message, and a later Cancel closes it.
          if (stub->running)
            stub->cancelRequested = true;
          else
            DestroyWindow(window);
          return 0;
      }
      break;
    // Copies the path under the lock and shows it with control characters escaped; the bar moves
    // to the index of the file being begun.
    case kProgressMessage: {
      std::string current;
      {
        std::lock_guard<std::mutex> lock(stub->reporter->mutex);
        current = stub->reporter->current;
      }
      SendMessageW(stub->progress, PBM_SETPOS, w, 0);
      SetWindowTextW(stub->status, Wide(engine::EscapeControlCharacters(current)).c_str());
      return 0;
    }
    case kDoneMessage: Finish(window); return 0;
    case WM_CLOSE:
      // Same rule as Cancel: closing while busy asks the worker to stop rather than destroying the
      // window under it.
      if (stub->running) {
        stub->cancelRequested = true;
        return 0;
      }
      DestroyWindow(window);
      return 0;
    // Ends the GetMessageW loop in RunWindow.
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

// Builds the window row by row, moving y past each row, then runs the message loop until the
// window is destroyed. A worker that is still joinable is joined before the font is deleted.
bool RunWindow(const std::string& defaultDestination) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  stub->font = CreateFontIndirectW(&metrics.lfMessageFont);

  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = WindowProcedure;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  cls.lpszClassName = kWindowClass;
  RegisterClassExW(&cls);

  // The password row needs extra height, so the window is 250 high instead of 200.
  const int height = stub->askPassword ? 250 : 200;
  const std::string& source = stub->options.SFXSourcePath;
  const size_t slash = source.find_last_of('\\');
  const std::wstring title =
      L"Self-extracting archive - " + Wide(source.substr(slash == std::string::npos ? 0 : slash + 1));
  // No resize border and no maximize box, so the layout stays at its fixed size.
  HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME, kWindowClass, title.c_str(),
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT, CW_USEDEFAULT,
                                500, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window) return false;
  stub->window = window;
  int y = 14;
  Control(window, L"STATIC", L"Extract " + std::to_wstring(stub->check.fileCount) + L" file(s) into this folder:", 0,
          14, y, 460, 20, 0);
  y += 24;
  stub->destination =
      Control(window, L"EDIT", Wide(defaultDestination), ES_AUTOHSCROLL | WS_TABSTOP, 14, y, 360, 24, kDestinationEdit);
  stub->browse = Control(window, L"BUTTON", L"Browse...", BS_PUSHBUTTON | WS_TABSTOP, 382, y, 90, 24, kBrowseButton);
  y += 34;
  if (stub->askPassword) {
    Control(window, L"STATIC", L"Password:", 0, 14, y, 460, 20, 0);
    y += 22;
    stub->password = Control(window, L"EDIT", Wide(stub->options.SFXUserPassword),
                             ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP, 14, y, 360, 24, kPasswordEdit);
    y += 34;
  }
  stub->progress = Control(window, PROGRESS_CLASSW, L"", 0, 14, y, 458, 18, 0);
  y += 24;
  stub->status = Control(window, L"STATIC", L"", SS_PATHELLIPSIS, 14, y, 458, 20, 0);
  y += 28;
  stub->extract = Control(window, L"BUTTON", L"Extract", BS_DEFPUSHBUTTON | WS_TABSTOP, 286, y, 90, 26, kExtractButton);
  stub->cancel = Control(window, L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 382, y, 90, 26, kCancelButton);

  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  // Focus goes to an empty password field when one is needed, otherwise to Extract.
  SetFocus(stub->askPassword && stub->options.SFXUserPassword.empty() ? stub->password : stub->extract);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // IsDialogMessageW moves Tab between the WS_TABSTOP controls and turns Enter into IDOK and
    // Escape into IDCANCEL.
    if (IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (stub->worker.joinable()) stub->worker.join();
  DeleteObject(stub->font);
  return stub->succeeded;
}

// Silent mode: no window and no question; what is missing takes its default.
int RunSilent(const std::string& self) {
  // With nothing to ask, a protected archive without /pwd= fails at once.
  if (stub->check.passwordProtected && !stub->options.SFXUsePassword) return sfxstub::kExitFailed;
  const std::string destination = platform::win32::FullPath(sfxstub::Unquoted(
      stub->options.SFXDestinationPath.empty() ? sfxstub::DefaultDestination(self) : stub->options.SFXDestinationPath));
  if (destination.empty()) return sfxstub::kExitFailed;
  engine::EngineReporter quiet;
  stub->result = sfxstub::ExtractToDestination(stub->options, destination, quiet);
  if (stub->result.code != 0) return sfxstub::kExitFailed;
  // The callback reports nothing; only the exit code tells of a program that would not start.
  return sfxstub::StartPrograms(sfxstub::ProgramsToStart(stub->options, stub->result, destination),
                                [](const std::string&, bool) {});
}

// Same order as the text-mode stub, but errors appear in message boxes unless /s is given; with /s
// the run ends in RunSilent or an early exit code.
int Run() {
  // Libraries come from the system folder only, never from the folder the
  // archive was downloaded to.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  Stub state;
  stub = &state;
  const std::string self = platform::win32::OwnExecutablePath();
  const std::string error = sfxstub::ParseStubCommandLine(platform::win32::CommandLineArguments(), state.options);
  // Parsing stops at the first bad switch, so /s before it hides the error box, while /s after it
  // is never read.
  const bool silent = state.options.SFXSilentMode != 0;
  if (!error.empty()) {
    if (!silent) ShowMessage(nullptr, error, true);
    return sfxstub::kExitUsage;
  }
  if (state.options.SFXCommandDisplayHelp) {
    const size_t slash = self.find_last_of('\\');
    ShowMessage(nullptr, sfxstub::StubHelpText(self.substr(slash == std::string::npos ? 0 : slash + 1), true), false);
    return sfxstub::kExitSuccess;
  }
  state.options.SFXSourcePath =
      platform::win32::FullPath(state.options.SFXSourcePath.empty() ? self : state.options.SFXSourcePath);
  state.check = sfxstub::CheckArchive(state.options.SFXSourcePath);
  if (state.check.code != 0) {
    if (!silent) ShowMessage(nullptr, state.check.message, true);
    return sfxstub::kExitFailed;
  }
  if (silent) return RunSilent(self);

  // A protected archive keeps its password field, so that a wrong password
  // given with /pwd= can be typed again.
  state.askPassword = state.check.passwordProtected;
  // The common controls (the progress bar) come from the system folder:
  // the library is loaded by name at run time, not imported, so that a
  // file of that name beside the program is never loaded.
  if (HMODULE controlsLibrary = LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    using Init = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    if (auto init =
            reinterpret_cast<Init>(reinterpret_cast<void*>(GetProcAddress(controlsLibrary, "InitCommonControlsEx")))) {
      INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
      init(&controls);
    }
  }
  // The new-style folder dialog of Browse needs COM on this thread, in an apartment-threaded
  // model.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // The field starts with /dst= as given, or else the default; it is made absolute only when
  // Extract is pressed.
  const std::string destination =
      state.options.SFXDestinationPath.empty() ? sfxstub::DefaultDestination(self) : state.options.SFXDestinationPath;
  const bool extracted = RunWindow(destination);
  CoUninitialize();
  if (!extracted) return sfxstub::kExitFailed;
  // Programs start only after the window closed on success, from the folder the last extraction
  // used.
  return sfxstub::StartPrograms(sfxstub::ProgramsToStart(state.options, state.result, state.destinationPath),
                                [](const std::string& program, bool failed) {
                                  if (failed) ShowMessage(nullptr, "Unable to start \"" + program + "\".", true);
                                });
}

}  // namespace

// An exception escaping Run is shown in a message box and gives exit code 1.
int main() {
  try {
    return Run();
  } catch (const std::exception& e) {
    ShowMessage(nullptr, std::string("ERROR: ") + e.what(), true);
    return sfxstub::kExitFailed;
  }
}
