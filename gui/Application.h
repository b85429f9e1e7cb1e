// The graphical program as a whole: its windows (each created once at start
// and only shown and hidden afterwards), the start-up sequence and the
// commands given on its command line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <Qt>

namespace gui {

class TFormMain;
class TForm_UserMessageGeneric;
class TForm_Zorbex_DebugWindow;
class TFormZorbexApplicationInitialization;
class TFormArchiveCreatePage0;
class TFormArchiveCreatePage1;
class TFormArchiveExtractPage0;
class TFormArchiveExtractPage1;
class TFormArchiveSetPasswordPage0;
class TFormArchiveInformationPage0;
class TFormWizardConvertDefaultArchiveToSFXArchivePage0;
class TFormWizardConvertSFXArchiveToDefaultArchivePage0;
class TArchiveOperations;
class TFormWizardPage0;
class TFormApplicationSettingsPage0;
class TFormApplicationAbout;
class KeyPreview;
enum class Command;

// True for the Windows versions the program requires (7, i.e. 6.1, or
// later); the start-up sequence applies it where the host is Windows.
bool WindowsVersionSupported(unsigned major, unsigned minor);

// Before the application object exists: the toolkit platform this build
// draws with (on Windows the DirectWrite font engine, since the default one
// leaves the text of some edit fields undrawn on some systems), unless the
// environment names one.
void ChooseToolkitPlatform();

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
  TFormArchiveCreatePage0* CreatePage0() const { return createPage0_.get(); }
  TFormArchiveCreatePage1* CreatePage1() const { return createPage1_.get(); }
  TFormArchiveExtractPage0* ExtractPage0() const { return extractPage0_.get(); }
  TFormArchiveExtractPage1* ExtractPage1() const { return extractPage1_.get(); }
  TFormArchiveSetPasswordPage0* PasswordPage() const { return passwordPage_.get(); }
  TFormArchiveInformationPage0* InformationPage() const { return informationPage_.get(); }
  TFormWizardConvertDefaultArchiveToSFXArchivePage0* ConvertToSFXWizard() const { return toSFX_.get(); }
  TFormWizardConvertSFXArchiveToDefaultArchivePage0* ConvertToDefaultWizard() const { return toDefault_.get(); }
  TArchiveOperations* Operations() const { return operations_.get(); }
  TFormWizardPage0* WizardPage() const { return wizard_.get(); }
  TFormApplicationSettingsPage0* SettingsPage() const { return settingsPage_.get(); }
  TFormApplicationAbout* AboutPage() const { return about_.get(); }

  // Runs what a key or a command bar item asks for.
  void RunCommand(Command command);
  // The main window's key handler; true when the key was used.
  bool HandleKey(int qtKey, Qt::KeyboardModifiers modifiers);
  // Files and folders dropped on the main window (drive-form paths).
  void HandleDrop(const std::vector<std::string>& paths);
  // The settings slider's position (0 "Realtime" to 5 "Low").
  int PrioritySliderPosition() const;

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
  std::unique_ptr<TFormWizardPage0> wizard_;
  std::unique_ptr<TFormArchiveSetPasswordPage0> passwordPage_;
  std::unique_ptr<TFormApplicationSettingsPage0> settingsPage_;
  std::unique_ptr<TFormArchiveCreatePage0> createPage0_;
  std::unique_ptr<TFormArchiveCreatePage1> createPage1_;
  std::unique_ptr<TFormArchiveExtractPage0> extractPage0_;
  std::unique_ptr<TFormArchiveExtractPage1> extractPage1_;
  std::unique_ptr<TFormArchiveInformationPage0> informationPage_;
  std::unique_ptr<TFormApplicationAbout> about_;
  std::unique_ptr<TFormWizardConvertDefaultArchiveToSFXArchivePage0> toSFX_;
  std::unique_ptr<TFormWizardConvertSFXArchiveToDefaultArchivePage0> toDefault_;
  std::unique_ptr<TForm_Zorbex_DebugWindow> debug_;
  std::unique_ptr<TArchiveOperations> operations_;
  std::unique_ptr<KeyPreview> keyPreview_;
};

// The application style and look shared by every window.
void ApplyApplicationStyle();

}  // namespace gui
