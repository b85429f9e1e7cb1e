/*
 * Starts the archiver's window program, then routes user actions to archive operations. StartUp
 * reads the options and refuses Windows versions before 7. It then shows the splash, styles the
 * program, and builds every window in CreateWindows, where the pages are wired to one
 * TArchiveOperations. Next it applies the stored priority and window place, shows the main window,
 * and loads the SFX module library. Last it runs the commands given on the command line. Key
 * presses in the main window pass through HandleKey and the key table to RunCommand, which the
 * command bar also calls. Dropped paths go to HandleDrop, which starts an extraction or a
 * creation.
 */
#include "engine/utilities.h"
#include "gui/Application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStyleFactory>
#include <QThread>
#include <cstdlib>

#include "engine/sfx_modules.h"
#include "engine/state.h"
#include "gui/ArchiveOperations.h"
#include "gui/DesktopActions.h"
#include "gui/EngineRunner.h"
#include "gui/FormArchiveCreatePage0.h"
#include "gui/FormArchiveCreatePage1.h"
#include "gui/FormArchiveExtractPage0.h"
#include "gui/FormArchiveExtractPage1.h"
#include "gui/FormArchiveInformationPage0.h"
#include "gui/FormArchiveSetPasswordPage0.h"
#include "gui/FormApplicationAbout.h"
#include "gui/FormApplicationSettingsPage0.h"
#include "gui/FormWizardConvert.h"
#include "gui/FormWizardPage0.h"
#include "gui/KeyTable.h"
#include "gui/ShownPaths.h"
#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>
#include "gui/FormApplicationInitialization.h"
#include "gui/FormDebugWindowPage0.h"
#include "gui/FormMain.h"
#include "gui/FolderBrowser.h"
#include "gui/UserMessageGeneric.h"
#include "platform/platform.h"
#include "settings/options.h"

namespace gui {

namespace {

// Every error goes out with the error caption and only a Close button.
void ShowError(const QString& text) { ShowUserMessage(text, kCaptionError, umkError, umbClose); }

// The lower-cased extension of a path given on the command line, taken on
// its drive form.
std::string ExtensionOf(const std::string& userPath) { return engine::LowerExtension(platform::ToDrivePath(userPath)); }

// Only two extensions are accepted. The caller lower-cases them first, so "A.VYK" passes.
bool IsArchiveExtension(const std::string& extension) { return extension == ".vyk" || extension == ".exe"; }

// The checks that the test, repair and view rows share after their own
// empty-path check: the extension, then the file's existence.
bool SourceArchiveUsable(const std::string& userPath) {
  // The extension is tested before the file's existence, so a missing file with a wrong extension
  // gets the extension message.
  if (!IsArchiveExtension(ExtensionOf(userPath))) {
    ShowError("ERROR: File extension of the source archive file must be \".vyk\" (default) or \".exe\" (SFX) archive.");
    return false;
  }
  if (!platform::FileExists(platform::ToDrivePath(userPath))) {
    ShowError("ERROR: File does not exists. (\"" + Q(userPath) + "\")");
    return false;
  }
  return true;
}

}  // namespace

// Example: 6.1 passes, 6.0 fails on the minor number, and 10.0 passes on the major number alone.
bool WindowsVersionSupported(unsigned major, unsigned minor) { return major > 6 || (major == 6 && minor >= 1); }

void ChooseToolkitPlatform() {
  const char* named = std::getenv("QT_QPA_PLATFORM");
  // The built-in default applies only when it is non-empty and the user has not set a non-empty
  // QT_QPA_PLATFORM. Qt reads the variable when the QApplication is built, so this must run before
  // that.
  if (const char* choice = ZORBEX_DEFAULT_QPA; *choice && !(named && *named)) qputenv("QT_QPA_PLATFORM", choice);
}

void ApplyApplicationStyle() {
  // QStyleFactory::create returns null for an unknown style; the current style is then kept, and
  // the style sheet still applies.
  if (QStyle* style = QStyleFactory::create("Fusion")) QApplication::setStyle(style);
  qApp->setStyleSheet(
      "QPushButton { background: #FDFDFD; border: 1px solid #ADADAD; border-radius: 2px; padding: 2px 4px; }"
      "QPushButton:hover { background: #E5F1FB; border-color: #0078D7; }"
      "QPushButton:pressed { background: #CCE4F7; border-color: #005499; }"
      "QPushButton:focus { border-color: #0078D7; }"
      "QPushButton:disabled { color: #A0A0A0; background: #F4F4F4; border-color: #D0D0D0; }"
      "QComboBox, QLineEdit { background: white; border: 1px solid #B9B9B9; padding: 1px 4px; }"
      "QComboBox:focus, QLineEdit:focus { border-color: #0078D7; }"
      "QTableView { background: white; border: 1px solid #C8C8C8; gridline-color: #E4E4E4; }"
      "QHeaderView::section { background: #F0F0F0; color: black; border: none;"
      "  border-right: 1px solid #D8D8D8; border-bottom: 1px solid #D8D8D8; padding: 2px 3px; }");
}

GuiApplication::GuiApplication() = default;

GuiApplication::~GuiApplication() {
  // An operation still running is stopped before its windows go.
  Runner().AbortAndWait();
  // The message window is forgotten only after the runner has stopped, so no operation still
  // running can show a message through it.
  ForgetUserMessageWindow(message_.get());
}

void GuiApplication::CreateWindows() {
  main_ = std::make_unique<TFormMain>();
  message_ = std::make_unique<TForm_UserMessageGeneric>();
  // The message window is registered right after it is built, so later ShowUserMessage calls use
  // it; the destructor unregisters it.
  SetUserMessageWindow(message_.get());
  wizard_ = std::make_unique<TFormWizardPage0>();
  passwordPage_ = std::make_unique<TFormArchiveSetPasswordPage0>();
  settingsPage_ = std::make_unique<TFormApplicationSettingsPage0>();
  createPage0_ = std::make_unique<TFormArchiveCreatePage0>();
  createPage1_ = std::make_unique<TFormArchiveCreatePage1>();
  extractPage0_ = std::make_unique<TFormArchiveExtractPage0>();
  extractPage1_ = std::make_unique<TFormArchiveExtractPage1>();
  informationPage_ = std::make_unique<TFormArchiveInformationPage0>();
  about_ = std::make_unique<TFormApplicationAbout>();
  toSFX_ = std::make_unique<TFormWizardConvertDefaultArchiveToSFXArchivePage0>();
  toDefault_ = std::make_unique<TFormWizardConvertSFXArchiveToDefaultArchivePage0>();
  debug_ = std::make_unique<TForm_Zorbex_DebugWindow>(main_.get());
  OperationWindows windows;
  windows.main = main_.get();
  windows.createOptions = createPage0_.get();
  windows.createProgress = createPage1_.get();
  windows.extractOptions = extractPage0_.get();
  windows.extractProgress = extractPage1_.get();
  windows.password = passwordPage_.get();
  windows.information = informationPage_.get();
  windows.toSFX = toSFX_.get();
  windows.toDefault = toDefault_.get();
  // The operations object gets plain pointers to pages that this object's members own.
  operations_ = std::make_unique<TArchiveOperations>(windows);
  for (TDialogPage* page : std::initializer_list<TDialogPage*>{wizard_.get(), settingsPage_.get(), about_.get()})
    page->SetOwner(main_.get());
  // The lambdas read the pages when a save happens, so the settings store the choices and the
  // window place of that moment, not those of start-up.
  settingsPage_->SetSaveSources([this] { return createPage0_->Choices(); }, [this] { return extractPage0_->Choices(); },
                                [this] { return main_->geometry(); });
  QObject::connect(settingsPage_.get(), &TFormApplicationSettingsPage0::predictionPanelToggled, main_.get(),
                   &TFormMain::SetPredictionPanelEnabled);
  QObject::connect(wizard_.get(), &TFormWizardPage0::createRequested, operations_.get(),
                   [this] { operations_->StartCreateArchive(osSelection); });
  QObject::connect(wizard_.get(), &TFormWizardPage0::unpackRequested, operations_.get(),
                   [this] { operations_->StartExtractArchive(osSelection); });
  main_->CommandBar()->SetCommandHandler([this](Command command) { RunCommand(command); });
  main_->SetDropHandler([this](const std::vector<std::string>& paths) { HandleDrop(paths); });
  // Every key press of the main window comes here first, once.
  main_->winId();
  keyPreview_ =
      std::make_unique<KeyPreview>([this](QKeyEvent* key) { return HandleKey(key->key(), key->modifiers()); });
  main_->windowHandle()->installEventFilter(keyPreview_.get());
  QCoreApplication::processEvents();
}

int GuiApplication::PrioritySliderPosition() const { return settingsPage_->SliderPosition(); }

void GuiApplication::RunCommand(Command command) {
  TArchiveOperations& ops = *operations_;
  switch (command) {
    case Command::FilePage: main_->CommandBar()->ShowCommandPage(cpFile); break;
    case Command::HomePage: main_->CommandBar()->ShowCommandPage(cpHome); break;
    case Command::OptionsPage: main_->CommandBar()->ShowCommandPage(cpOptions); break;
    case Command::HelpPage: main_->CommandBar()->ShowCommandPage(cpHelp); break;
    case Command::Exit: main_->ExitApplication(); break;
    case Command::Protect: ops.OpenSetPassword(); break;
    case Command::Create: ops.StartCreateArchive(osSelection); break;
    case Command::Extract: ops.StartExtractArchive(osSelection); break;
    case Command::Information: ops.ShowArchiveInformation(); break;
    case Command::Test: ops.TestArchive(osSelection); break;
    case Command::View: main_->Browser()->ViewSelection(); break;
    case Command::Delete: main_->Browser()->DeleteSelection(); break;
    case Command::Wizard: wizard_->Open(); break;
    case Command::Repair: ops.RepairArchive(osSelection); break;
    case Command::ConvertToSFX: ops.StartConvertToSFX(osSelection); break;
    case Command::ConvertToDefault: ops.StartConvertToDefault(osSelection); break;
    case Command::Settings: settingsPage_->Open(); break;
    case Command::Help: main_->OpenHelpFile(); break;
    case Command::HomePageAddress: main_->OpenHomePage(); break;
    case Command::About: about_->Open(); break;
    case Command::KeyTips: main_->CommandBar()->ShowKeyTips(); break;
    case Command::None: break;
  }
}

namespace {

// Keys typed into a text field belong to it.
bool FocusInEditableText() {
  QWidget* focus = QApplication::focusWidget();
  if (const auto* edit = qobject_cast<QLineEdit*>(focus)) return !edit->isReadOnly();
  if (const auto* box = qobject_cast<QComboBox*>(focus)) return box->isEditable();
  if (const auto* text = qobject_cast<QTextEdit*>(focus)) return !text->isReadOnly();
  if (const auto* plain = qobject_cast<QPlainTextEdit*>(focus)) return !plain->isReadOnly();
  return false;
}

}  // namespace

// A true result consumes the key. False lets it go on to the focused widget.
bool GuiApplication::HandleKey(int qtKey, Qt::KeyboardModifiers modifiers) {
  // While a dialog has the main window disabled, its keys do nothing (not
  // even Delete or Escape reaching it through the window).
  if (!main_->isEnabled()) return true;
  // The Qt key is turned into the key table's virtual key, and the table is searched with the same
  // modifiers.
  const Command command = MatchKeyTable(VirtualKeyOf(qtKey, modifiers), modifiers);
  if (command == Command::None) return false;
  // Delete in the path box edits the text; it never deletes files.
  if (command == Command::Delete && FocusInEditableText()) return false;
  RunCommand(command);
  // KeyTips runs its command but does not consume the key.
  return command != Command::KeyTips;
}

void GuiApplication::HandleDrop(const std::vector<std::string>& paths) {
  // The paths are joined with a ';' after each one, e.g. "D:\a;D:\b;".
  std::string joined;
  for (const std::string& path : paths) joined += path + ";";
  if (paths.size() == 1) {
    const std::string& path = paths.front();
    const std::string extension = engine::LowerExtension(path);
    if (platform::FileExists(path)) {
      if (extension == ".vyk") {
        // A dropped .vyk file is extracted beside itself into a folder named after it, e.g.
        // "D:\x\a.vyk" into "D:\x\a".
        operations_->StartExtractArchive(osArguments, path, path.substr(0, path.size() - extension.size()));
      } else {
        // Any other file becomes an archive of the same stem: "D:\x\doc.txt" gives "D:\x\doc.vyk",
        // and "D:\x\README" gives "D:\x\README.vyk".
        const std::string stem = extension.empty() ? path : path.substr(0, path.size() - extension.size());
        operations_->StartCreateArchive(osArguments, joined, stem + ".vyk");
      }
    } else if (platform::DirectoryExists(path)) {
      // A three-character path is taken as a drive root: "D:\" becomes "D:\D_drive.vyk". Any other
      // folder gets ".vyk" added to its name. A path that is neither a file nor a folder does
      // nothing.
      if (path.size() == 3)
        operations_->StartCreateArchive(osArguments, joined, path + path.substr(0, 1) + "_drive.vyk");
      else
        operations_->StartCreateArchive(osArguments, joined, path + ".vyk");
    }
    return;
  }
  // Several paths that include any .vyk start nothing. Otherwise all of them go into one archive
  // named "multipleobjects.vyk".
  for (const std::string& path : paths)
    if (engine::LowerExtension(path) == ".vyk") {
      ShowUserMessage(
          "To extract more *.VYK files selected from outside this application please drag & drop them "
          "separately.",
          kCaptionInformation, umkInformation, umbClose);
      return;
    }
  operations_->StartCreateArchive(osArguments, joined, "multipleobjects.vyk");
}

void GuiApplication::ApplyPriority() {
  const unsigned level = settings::Options.ApplicationPriorityLevel;
  // Levels above 5 change neither the priority nor the slider.
  if (level > 5) return;
  Desktop().SetPriorityLevel(level);
  // The settings slider shows it (0 "Realtime" at the top).
  settingsPage_->SetSliderPosition(int(5 - level));
}

void GuiApplication::ApplyGeometry() {
  const settings::TZorbexCommandLineOptions& o = settings::Options;
  main_->resize(o.MainFormWidth, o.MainFormHeight);
  // The stored place is 16 bits: a window left of or above the primary
  // screen was stored wrapped, and is read back signed.
  const QPoint stored(int16_t(o.MainFormPositionX), int16_t(o.MainFormPositionY));
  bool onScreen = false;
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen->availableGeometry().intersects(QRect(stored + QPoint(40, 10), QSize(120, 20)))) onScreen = true;
  // A stored place of (0, 0) is taken as no stored place, and the window is centred.
  if ((o.MainFormPositionX != 0 || o.MainFormPositionY != 0) && onScreen) {
    main_->move(stored);
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Centred, also when the stored place would put the title bar where no
    // screen shows it.
    const QRect desktop = screen->availableGeometry();
    // Example: for a centre of (960, 520) and an 800×600 window, the corner goes to (560, 220).
    main_->move(desktop.center() - QPoint(main_->width() / 2, main_->height() / 2));
  }
}

bool GuiApplication::LoadModuleLibrary() {
  std::string path = platform::ProgramFolder();
  // A separator is added unless the folder already ends in one; an empty folder gives just "\"
  // before the name.
  if (path.empty() || path.back() != '\\') path.push_back('\\');
  path += engine::kSFXModuleLibraryName;
  const uint8_t result = engine::LoadSFXModules(path, EngineState().sfxModules);
  // Each of the three failures returns false, which ends StartUp with 1.
  if (result != 0) {
    ShowUserMessage(QString("WARNING: Program was unable to find ZRBXSFXM.DAT file or other error occured while "
                            "loading the file. (%1) This file contains SFX modules that can' be used.\r\n")
                            .arg(result) +
                        kSFXConversionWillFailNote,
                    kCaptionWarning, umkWarning, umbClose);
    return false;
  }
  if (EngineState().sfxModules.empty()) {
    ShowUserMessage(QString("WARNING: Count of SFX modules is zero.\r\n") + kSFXConversionWillFailNote, kCaptionWarning,
                    umkWarning, umbClose);
    return false;
  }
  if (!engine::SFXModulesLoaded(EngineState().sfxModules)) {
    ShowError("ERROR: SFX modules are not loaded.");
    return false;
  }
  return true;
}

void GuiApplication::RunCommandLineCommands() {
  const settings::TZorbexCommandLineOptions& o = settings::Options;
  // Each command flag is checked on its own, so one start can run several commands. Within each
  // command the checks run in order: source empty, destination empty, then the extension.
  if (o.CommandCreateArchive) {
    if (o.SourcePath.empty())
      ShowError("ERROR: Unable to create archive, because source path parameter is empty string.");
    else if (o.DestinationPath.empty())
      ShowError("ERROR: Unable to create archive, because destination path parameter is empty string.");
    else if (!IsArchiveExtension(ExtensionOf(o.DestinationPath)))
      ShowError(
          "ERROR: File extension of the created archive file must be \".vyk\" (default) or \".exe\" (SFX) archive.");
    else
      operations_->StartCreateArchive(osArguments, platform::ToDrivePathList(o.SourcePath),
                                      platform::ToDrivePath(o.DestinationPath));
  }
  // Extraction checks the source's extension but not whether the file exists, unlike test, repair
  // and view.
  if (o.CommandExtractArchive) {
    if (o.SourcePath.empty())
      ShowError("ERROR: Unable to extract archive, because source path parameter is empty string.");
    else if (o.DestinationPath.empty())
      ShowError("ERROR: Unable to extract archive, because destination path parameter is empty string.");
    else if (!IsArchiveExtension(ExtensionOf(o.SourcePath)))
      ShowError(
          "ERROR: File extension of the extracted archive file must be \".vyk\" (default) or \".exe\" (SFX) archive.");
    else
      operations_->StartExtractArchive(osArguments, platform::ToDrivePath(o.SourcePath),
                                       platform::ToDrivePath(o.DestinationPath));
  }
  if (o.CommandTestArchive) {
    if (o.SourcePath.empty())
      ShowError("ERROR: Unable to test archive file for errors. Source path parameter is empty string.");
    else if (SourceArchiveUsable(o.SourcePath))
      operations_->TestArchive(osArguments, platform::ToDrivePath(o.SourcePath));
  }
  if (o.CommandRepairArchive) {
    if (o.SourcePath.empty())
      ShowError("ERROR: Unable to repair archive file. Source path parameter is empty string.");
    else if (SourceArchiveUsable(o.SourcePath))
      operations_->RepairArchive(osArguments, platform::ToDrivePath(o.SourcePath));
  }
  if (o.CommandViewArchiveContent) {
    if (o.SourcePath.empty())
      ShowError("ERROR: Unable to view content of archive file. Source path parameter is empty string.");
    else if (SourceArchiveUsable(o.SourcePath))
      main_->Browser()->ShowArchiveContent(osArguments, platform::ToDrivePath(o.SourcePath));
  }
  if (o.CommandDisplayHelp) main_->OpenHelpFile();
}

void GuiApplication::CopyOptionsIntoDialogs() { operations_->CopyOptionsIntoDialogs(); }

int GuiApplication::StartUp() {
  // The options are parsed first because everything after this reads settings::Options.
  settings::ParseCommandLineOptions(true);
  // The splash window is always built and repainted, but it is shown only when the option asks for
  // it.
  startUpScreen_ = std::make_unique<TFormZorbexApplicationInitialization>();
  // Windows before 7 lacks what the program needs; other hosts have no such
  // version.
  if (const auto version = platform::WindowsVersion();
      version && !WindowsVersionSupported(version->first, version->second)) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quillmoor archiver"),
                    "WARNING: This program must be run under Microsoft Windows 7 or higher version of operating "
                    "system.\nApplication will be terminated.",
                    QMessageBox::Close);
    box.exec();
    // A result of 1 ends the program; -1 at the end means start-up finished.
    return 1;
  }
  if (settings::Options.ShowSplashScreen) {
    startUpScreen_->show();
    startUpScreen_->raise();
  }
  startUpScreen_->repaint();
  ApplyApplicationStyle();
  CreateWindows();
  main_->SetPredictionPanelEnabled(settings::Options.EnableCompressionPredictionPanel);
  // With no drive to show, the splash is hidden and start-up ends with 1.
  if (!main_->Browser()->ChooseFirstDrive()) {
    startUpScreen_->hide();
    return 1;
  }
  ApplyPriority();
  settingsPage_->SetRunMaximized(settings::Options.RunApplicationAsMaximized);
  ApplyGeometry();
  QThread::yieldCurrentThread();
  startUpScreen_->hide();
  if (settings::Options.RunApplicationAsMaximized)
    main_->showMaximized();
  else
    main_->show();
  QCoreApplication::processEvents();
  // The title is centred only after the window is shown and the pending events are handled.
  main_->CentreTitle();
  // A module library that fails to load ends start-up before any command-line command runs.
  if (!LoadModuleLibrary()) return 1;
  RunCommandLineCommands();
  // The dialogs take the options only after the command-line commands have started.
  CopyOptionsIntoDialogs();
  return -1;
}

}  // namespace gui
