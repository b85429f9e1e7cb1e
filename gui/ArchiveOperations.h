// The archive operations of the graphical program and the dialogs they
// lead through: create and extract (options page, then the engine on the
// worker with the progress page), the password, test, information, repair
// and the two conversions.  Every path that calls the engine goes through
// the one engine guard; while an operation runs, or winds down after
// Cancel, a second one is refused with a message.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "gui/EngineRunner.h"
#include "gui/FormMain.h"

namespace gui {

// The note that follows each warning about the SFX modules.
inline constexpr char kSFXConversionWillFailNote[] =
    "(Note): Operations such as converting *.VYK file to *.VYK SFX will fail.";

class TFormArchiveCreatePage0;
class TFormArchiveCreatePage1;
class TFormArchiveExtractPage0;
class TFormArchiveExtractPage1;
class TFormArchiveSetPasswordPage0;
class TFormArchiveInformationPage0;
class TFormWizardConvertDefaultArchiveToSFXArchivePage0;
class TFormWizardConvertSFXArchiveToDefaultArchivePage0;
class TWizardConvertPage;
class TDialogPage;
class TProgressPage;

struct OperationWindows {
  TFormMain* main = nullptr;
  TFormArchiveCreatePage0* createOptions = nullptr;
  TFormArchiveCreatePage1* createProgress = nullptr;
  TFormArchiveExtractPage0* extractOptions = nullptr;
  TFormArchiveExtractPage1* extractProgress = nullptr;
  TFormArchiveSetPasswordPage0* password = nullptr;
  TFormArchiveInformationPage0* information = nullptr;
  TFormWizardConvertDefaultArchiveToSFXArchivePage0* toSFX = nullptr;
  TFormWizardConvertSFXArchiveToDefaultArchivePage0* toDefault = nullptr;
};

class TArchiveOperations : public QObject {
  Q_OBJECT
 public:
  explicit TArchiveOperations(const OperationWindows& windows);

  void StartCreateArchive(TOperationSource source, const std::string& sources = std::string(),
                          const std::string& destination = std::string());
  void StartExtractArchive(TOperationSource source, const std::string& archive = std::string(),
                           const std::string& destination = std::string());
  void TestArchive(TOperationSource source, const std::string& path = std::string());
  void ShowArchiveInformation();
  void RepairArchive(TOperationSource source, const std::string& path = std::string());
  void StartConvertToSFX(TOperationSource source, const std::string& path = std::string());
  void StartConvertToDefault(TOperationSource source, const std::string& path = std::string());
  // Opens the set-password dialog (from the create page or the command bar).
  void OpenSetPassword();
  // The options the dialogs show at start.
  void CopyOptionsIntoDialogs();

  // The dialogs' "&Next >" actions.
  void CreateNext();
  void ExtractNext();
  void ConvertToSFXNext();
  void ConvertToDefaultNext();

 private:
  void Wire();
  // Hides the options page and runs the job on the worker with the progress
  // page shown; its result in a box, then the progress page closes.
  void RunWithProgress(TDialogPage* options, TProgressPage* progress,
                       std::function<OperationResult(engine::EngineReporter&)> job, GuiReporter::Operation operation);
  // Shows the refusal when another operation holds the engine.
  bool RefusedWhileBusy();
  // Runs a conversion on the worker with the wizard's bar busy, then shows
  // its failure (with the number) or its success.
  void RunConversion(TWizardConvertPage* wizard, std::function<uint8_t()> convert, const QString& failure,
                     const QString& success);
  // The one selected row's path when its extension is the one given; else
  // the single-file warning or the given one, and nothing.
  std::optional<TBrowserEntry> SingleSelectedFile(const char* extension, const char* otherExtension);
  void OverwriteClicked(bool checked);
  void PasswordChanged();
  TFolderBrowser& Browser() const { return *windows_.main->Browser(); }

  OperationWindows windows_;
};

}  // namespace gui
