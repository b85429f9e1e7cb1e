// The graphical program as a whole: its windows (each created once at start
// and only shown and hidden afterwards), the start-up sequence and the
// commands given on its command line.
#pragma once

#include <memory>
#include <string>

namespace gui {

class TFormMain;
class TForm_UserMessageGeneric;
class TForm_Zorbex_DebugWindow;
class TFormZorbexApplicationInitialization;

// True for the Windows versions the design requires (7, i.e. 6.1, or later);
// kept as the rule a Windows build would apply.
bool WindowsVersionSupported(unsigned major, unsigned minor);

class GuiApplication {
 public:
  GuiApplication();
  ~GuiApplication();
  GuiApplication(const GuiApplication&) = delete;
  GuiApplication& operator=(const GuiApplication&) = delete;

  // Runs the start-up sequence: options, start-up screen, style, windows,
  // priority, geometry, the main window shown, the module library, the
  // command-line commands and the options copied into the dialogs.  Returns
  // -1 when the event loop is to run, else the exit code of an early stop.
  int StartUp();

  TFormMain* FormMain() const { return main_.get(); }
  TForm_UserMessageGeneric* MessageWindow() const { return message_.get(); }
  TForm_Zorbex_DebugWindow* DebugWindow() const { return debug_.get(); }
  TFormZorbexApplicationInitialization* StartUpScreen() const { return startUpScreen_.get(); }
  // The settings slider's position as start-up set it (0 "Realtime" to 5
  // "Low"); -1 when the configured level changed nothing.
  int PrioritySliderPosition() const { return prioritySlider_; }

  // Each command flag that is set runs its command, in the table's order;
  // a command that fails shows its message and the next still runs.
  void RunCommandLineCommands();

 private:
  void CreateWindows();
  void ApplyPriority();
  void ApplyGeometry();
  bool LoadModuleLibrary();
  void CopyOptionsIntoDialogs();

  std::unique_ptr<TFormZorbexApplicationInitialization> startUpScreen_;
  std::unique_ptr<TFormMain> main_;
  std::unique_ptr<TForm_UserMessageGeneric> message_;
  std::unique_ptr<TForm_Zorbex_DebugWindow> debug_;
  int prioritySlider_ = 5;
};

// The application style and look shared by every window.
void ApplyApplicationStyle();

}  // namespace gui
