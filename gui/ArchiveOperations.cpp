/*
 * Connects the archive dialogs (create and extract options and progress pages, set-password,
 * information, and the two conversion wizards) to the engine calls. The Start methods check a
 * browser selection or command-line paths, fill an options page and open it. The page's Next
 * signal reaches the matching Next method, which copies the choices into the shared
 * settings::Options and captures copies of the values in a job. That job goes to the single shared
 * runner together with a progress page or wizard, and the runner's callback closes that page and
 * shows the result. CopyOptionsIntoDialogs fills the create and extract pages from the options at
 * start-up.
 */
#include "gui/ArchiveOperations.h"

#include "engine/conversion.h"
#include "engine/creation.h"
#include "engine/enumeration.h"
#include "engine/reader.h"
#include "engine/format.h"
#include "engine/sfx_modules.h"
#include "engine/state.h"
#include "engine/utilities.h"
#include "gui/DesktopActions.h"
#include "gui/EngineRunner.h"
#include "gui/FormApplicationSettingsPage0.h"
#include "gui/FormArchiveCreatePage0.h"
#include "gui/FormArchiveCreatePage1.h"
#include "gui/FormArchiveExtractPage0.h"
#include "gui/FormArchiveExtractPage1.h"
#include "gui/FormArchiveInformationPage0.h"
#include "gui/FormArchiveSetPasswordPage0.h"
#include "gui/FormWizardConvert.h"
#include "gui/FolderBrowser.h"
#include "gui/ShownPaths.h"
#include "gui/UserMessageGeneric.h"
#include "platform/platform.h"
#include "settings/options.h"

namespace gui {

namespace {

// Each helper shows a message box with only a Close button, of the kind its name says.
void Warning(const QString& text) { ShowUserMessage(text, kCaptionWarning, umkWarning, umbClose); }
void Error(const QString& text) { ShowUserMessage(text, kCaptionError, umkError, umbClose); }
void Information(const QString& text) { ShowUserMessage(text, kCaptionInformation, umkInformation, umbClose); }

// The refusal when the command needs one ".vyk" archive.
const char kSelectArchiveFile[] = "Please select *.VYK archive file for this operation.";
// The Test command's finding, with the reader's result.
const char kErrorsFoundInArchive[] = "Error(s) found in archive file. (%1)";

// Paths typed or picked may be host paths; the engine takes drive form.
std::string Drive(const QString& text) { return TypedPath(text); }

// The engine's result message in the box its result calls for.
void ShowResult(const OperationResult& result) {
  // A nonzero engine code is a failure, shown as an error; zero is shown as information. Warnings
  // follow in one extra box, one per line, and only when there are any.
  if (result.code != 0)
    Error(Q(result.message));
  else
    Information(Q(result.message));
  if (result.warnings.empty()) return;
  QStringList lines;
  for (const std::string& warning : result.warnings) lines << Q(warning);
  Warning(lines.join("\n"));
}

// A folder's archive name: its final extension replaced by ".vyk".
std::string FolderArchiveName(const std::string& folder) {
  // A dot at or after the name start counts as an extension; an earlier one lies in the parent
  // path and is ignored. E.g. with a name start of 7 for "C:\a.b\docs", the dot at 3 is ignored
  // and the result is "C:\a.b\docs.vyk", while "C:\x\data.old" gives "C:\x\data.vyk".
  const size_t nameStart = engine::FolderPartLength(folder);
  const size_t dot = folder.rfind('.');
  if (dot != std::string::npos && dot >= nameStart) return folder.substr(0, dot) + ".vyk";
  return folder + ".vyk";
}

}  // namespace

// The pages are owned by the application object, not by this one; Wire runs once here, so each
// signal is connected exactly once.
TArchiveOperations::TArchiveOperations(const OperationWindows& windows) : windows_(windows) { Wire(); }

// Only one engine job may run at a time. Callers check this before reading an archive or starting
// a job, and stop after the message box.
bool TArchiveOperations::RefusedWhileBusy() {
  if (!Runner().Busy()) return false;
  Information(kOperationRunningMessage);
  return true;
}

void TArchiveOperations::Wire() {
  TFormArchiveCreatePage0* create = windows_.createOptions;
  TFormArchiveExtractPage0* extract = windows_.extractOptions;
  // Every listed page gets the main window as owner; each pointer in windows_ is dereferenced
  // here, so none may be null.
  for (TDialogPage* page : std::initializer_list<TDialogPage*>{
           windows_.createOptions, windows_.createProgress, windows_.extractOptions, windows_.extractProgress,
           windows_.password, windows_.information, windows_.toSFX, windows_.toDefault})
    page->SetOwner(windows_.main);

  // Next on each options page or wizard leads to the method that starts its engine job.
  connect(create, &TFormArchiveCreatePage0::nextRequested, this, &TArchiveOperations::CreateNext);
  connect(extract, &TFormArchiveExtractPage0::nextRequested, this, &TArchiveOperations::ExtractNext);
  connect(windows_.toSFX, &TWizardConvertPage::nextRequested, this, &TArchiveOperations::ConvertToSFXNext);
  connect(windows_.toDefault, &TWizardConvertPage::nextRequested, this, &TArchiveOperations::ConvertToDefaultNext);
  connect(create, &TFormArchiveCreatePage0::setPasswordRequested, this, &TArchiveOperations::OpenSetPassword);
  // Both Overwrite boxes call one handler, which keeps the two pages and the option in step.
  connect(create, &TFormArchiveCreatePage0::overwriteClicked, this, &TArchiveOperations::OverwriteClicked);
  connect(extract, &TFormArchiveExtractPage0::overwriteClicked, this, &TArchiveOperations::OverwriteClicked);
  // The password dialog reports changes through a callback rather than a Qt signal.
  windows_.password->SetOnChanged([this] { PasswordChanged(); });

  // A cancelled folder picker adds nothing and says nothing, while a cancelled file picker below
  // shows a warning.
  connect(create, &TFormArchiveCreatePage0::addFolderRequested, this, [create] {
    if (const std::optional<std::string> folder = Desktop().PickFolder(create)) create->AddSource(*folder);
  });
  connect(create, &TFormArchiveCreatePage0::addFileRequested, this, [create] {
    const std::optional<std::string> file = Desktop().PickFile(create, "Add files", "All files (*)", true);
    if (!file)
      Warning("No entries were added to the existing list of files.");
    else
      create->AddSource(*file);
  });
  connect(create, &TFormArchiveCreatePage0::browseRequested, this, [create] {
    const std::optional<std::string> file =
        Desktop().PickFile(create, QString(), "Archive file (*.vyk *.exe *.VYK *.EXE)", false, false);
    if (!file)
      Warning("No destination file was selected. Leaving original entry.");
    else
      create->SetArchive(*file);
  });
  connect(extract, &TFormArchiveExtractPage0::browseArchiveRequested, this, [extract] {
    const std::optional<std::string> file =
        Desktop().PickFile(extract, QString(), "Archive file (*.vyk *.exe *.VYK *.EXE)", false);
    if (!file)
      Warning("No source file was selected. Leaving original entry.");
    else
      extract->SetArchive(*file);
    // The options page is brought back to the front after the picker, whether or not anything was
    // chosen.
    extract->raise();
    extract->activateWindow();
  });
  connect(extract, &TFormArchiveExtractPage0::browseDestinationRequested, this, [extract] {
    const std::optional<std::string> folder = Desktop().PickFolder(extract);
    if (!folder)
      Warning("Destination folder not selected. Leaving original entry.");
    else
      extract->SetDestination(*folder);
    extract->raise();
    extract->activateWindow();
  });
}

// The overwrite choice is one shared option: ticking it in either dialog sets it and mirrors it
// into both pages.
void TArchiveOperations::OverwriteClicked(bool checked) {
  settings::Options.CommandForceOverwriteDestinationFileIfExist = checked;
  windows_.createOptions->SetOverwrite(checked);
  windows_.extractOptions->SetOverwrite(checked);
}

void TArchiveOperations::PasswordChanged() {
  // Reads the option rather than the dialog, so the create page's protection state and the main
  // window's indicator follow whatever the password dialog saved.
  const bool on = settings::Options.UsePassword;
  windows_.createOptions->SetPasswordProtection(on);
  windows_.main->SetPasswordIndicator(on);
}

void TArchiveOperations::OpenSetPassword() { windows_.password->Open(); }

// ---------------------------------------------------------------- create

void TArchiveOperations::StartCreateArchive(TOperationSource source, const std::string& sources,
                                            const std::string& destination) {
  TFormArchiveCreatePage0* page = windows_.createOptions;
  TFormMain* main = windows_.main;
  // From the command line, the given lists are proposed as they are; from the browser, the
  // selection decides the sources and the archive name.
  if (source == osArguments) {
    page->Propose(sources, destination);
  } else {
    const std::vector<TBrowserEntry> selection = Browser().Selection();
    // An empty selection opens nothing.
    if (selection.empty()) return;
    if (selection.size() == 1) {
      page->SetSources(std::string());
      const TBrowserEntry& entry = selection.front();
      // The up-folder entry cannot be compressed on its own.
      if (entry.Record.FSType == fsEntryToUpperFolder) {
        main->ShowInformation("Unable to compress entry to upper folder!");
        return;
      }
      // Sources are each ended with ';'. A folder "D:\Photos" proposes "D:\Photos.vyk"; a file
      // "D:\a.txt" proposes "D:\a.txt.vyk".
      page->Propose(entry.Path + ";",
                    IsFolderKind(entry.Record.FSType) ? FolderArchiveName(entry.Path) : entry.Path + ".vyk");
    } else {
      std::string list;
      // With several entries, the up-folder entry is skipped silently. The archive gets a fixed
      // name joined to the listed folder's path with no separator added.
      for (const TBrowserEntry& entry : selection)
        if (entry.Record.FSType != fsEntryToUpperFolder) list += entry.Path + ";";
      page->Propose(list, Browser().Listing().CurrentPath + "multipleobjects.vyk");
    }
  }
  page->Open();
}

void TArchiveOperations::CreateNext() {
  TFormArchiveCreatePage0* page = windows_.createOptions;
  settings::TZorbexCommandLineOptions& o = settings::Options;
  // The busy check comes before any option is changed, so a refused Next leaves the options as
  // they were.
  if (RefusedWhileBusy()) return;
  const TCreateChoices choices = page->Choices();
  o.CommandForceOverwriteDestinationFileIfExist = choices.overwrite;
  const bool absolute = choices.storeAbsolutePaths;
  // The dialog always makes a default archive; an SFX archive is made from
  // it with the conversion.
  o.ArchiveType = 0;
  // Only the confirmed password counts (the set-password dialog's first
  // field holds it unless that dialog is open with unconfirmed text).
  const std::string password = o.UserPassword;
  // These checks run only with a password in use. A weak or too-long password stops Next with the
  // page still open; a cipher outside 1..20 is reset to 1 and creation goes on.
  if (o.UsePassword) {
    if (!engine::IsPasswordStrong(password)) {
      Warning("WARNING: Entered password is weak. Use stronger password with length at least 8 chars.");
      return;
    }
    if (!engine::IsPasswordWithinKeyLimit(password)) {
      Warning("WARNING: Entered password is too long. Use password with length at most 256 chars.");
      return;
    }
    if (o.CipherAlgorithmUsed < 1 || o.CipherAlgorithmUsed > 20) {
      Warning("WARNING: Unknown cipher algorithm request. Reseting to default.");
      o.CipherAlgorithmUsed = 1;
    }
  }
  // Everything the job needs is captured by value, so the worker does not read the options or
  // pages, which may change while it runs.
  const std::string sources = choices.sources;
  const std::string archive = choices.archive;
  const bool overwrite = o.CommandForceOverwriteDestinationFileIfExist;
  const bool usePassword = o.UsePassword;
  const uint8_t cipher = o.CipherAlgorithmUsed;
  const int level = o.CompressionLevel;
  const std::vector<std::string> runList = o.SFXArchiveApplicationsToRunAsList;
  auto job = [=](engine::EngineReporter& reporter) {
    const engine::CreateResult r = engine::CreateArchive(EngineState(), sources, archive, overwrite, absolute, 0,
                                                         usePassword, password, cipher, level, runList, reporter);
    return OperationResult{r.code, r.message, r.warnings};
  };
  RunWithProgress(page, windows_.createProgress, job, GuiReporter::Operation::Creation);
}

void TArchiveOperations::RunWithProgress(TDialogPage* options, TProgressPage* progress,
                                         std::function<OperationResult(engine::EngineReporter&)> job,
                                         GuiReporter::Operation operation) {
  // The progress page starts and the options page hides before Start. If Start refuses, the
  // progress page is closed again and the options page stays hidden.
  progress->Begin();
  options->hide();
  const bool started = Runner().Start(std::move(job), operation, [progress](const OperationResult& r) {
    // The options page was hidden at Next (and may have been opened again
    // since, for the next archive): only the progress page closes, as soon
    // as the operation has ended, whatever its result; the result is told
    // over the window below it.
    progress->Close();
    ShowResult(r);
  });
  if (!started) {
    progress->Close();
    Information(kOperationRunningMessage);
  }
}

// ---------------------------------------------------------------- extract

void TArchiveOperations::StartExtractArchive(TOperationSource source, const std::string& archiveIn,
                                             const std::string& destinationIn) {
  TFormMain* main = windows_.main;
  std::string archive = archiveIn, destination = destinationIn;
  // From the browser, the first selected entry is the archive and the listed folder is the
  // destination; it must be a ".vyk" file and not a folder kind.
  if (source == osSelection) {
    const std::vector<TBrowserEntry> selection = Browser().Selection();
    archive = selection.empty() ? std::string() : selection.front().Path;
    destination = Browser().Listing().CurrentPath;
    if (selection.empty() || engine::LowerExtension(archive) != ".vyk" ||
        IsFolderKind(selection.front().Record.FSType)) {
      main->ShowInformation("Unable to extract object of selected type.");
      return;
    }
  }
  if (RefusedWhileBusy()) return;
  TFormArchiveExtractPage0* page = windows_.extractOptions;
  // The paths are proposed before the structure check, so the page holds them even when loading
  // fails and the page is not opened.
  page->Propose(archive, destination);
  // The archive path is turned into drive form here before loading; Test and information load the
  // path as given.
  const ArchiveStructures structures = LoadArchiveStructures(StructureCheck::Load, Drive(Q(archive)));
  if (structures.code != 0) {
    Error("Archive contains error(s) and can't be extracted using this mode.");
    return;
  }
  // A PathsFormat of 1 ticks the absolute-paths box; any other value clears it.
  page->SetAbsolutePaths(structures.header.PathsFormat == 1);
  page->Open();
}

void TArchiveOperations::ExtractNext() {
  TFormArchiveExtractPage0* page = windows_.extractOptions;
  settings::TZorbexCommandLineOptions& o = settings::Options;
  if (RefusedWhileBusy()) return;
  TFormArchiveExtractPage1* progress = windows_.extractProgress;
  const TExtractChoices choices = page->Choices();
  // The choices are stored in the options first, then read back into locals for the job's capture.
  o.CommandForceCreateDirectoryStructuresIfDoesNotExist = choices.createFolders;
  o.CommandForceOverwriteDestinationFileIfExist = choices.overwrite;
  const std::string archive = choices.archive;
  const std::string destination = choices.destination;
  const bool overwrite = o.CommandForceOverwriteDestinationFileIfExist;
  const bool createFolders = o.CommandForceCreateDirectoryStructuresIfDoesNotExist;
  const std::string password = o.UserPassword;
  // The location filled by the engine is not used; the code and message go into the result.
  auto job = [=](engine::EngineReporter& reporter) {
    engine::ArchiveLocation location;
    OperationResult result;
    result.code = engine::ExtractArchive(EngineState(), engine::erExtract, archive, destination, overwrite,
                                         createFolders, password, location, result.message, reporter);
    return result;
  };
  RunWithProgress(page, progress, job, GuiReporter::Operation::Extraction);
}

// ---------------------------------------------------------------- test, information, repair

void TArchiveOperations::TestArchive(TOperationSource source, const std::string& pathIn) {
  std::string path = pathIn;
  // From the browser, only a single selection is accepted; command-line paths go straight to the
  // extension test.
  if (source == osSelection) {
    const std::optional<TBrowserEntry> entry = Browser().SingleSelection();
    if (!entry) {
      Warning("Please select just one file for this operation.");
      return;
    }
    path = entry->Path;
  }
  // The lowered extension is compared, so ".VYK" passes.
  if (engine::LowerExtension(path) != ".vyk") {
    Warning(kSelectArchiveFile);
    return;
  }
  if (RefusedWhileBusy()) return;
  // A Test-mode load; any nonzero code is shown with its number.
  const uint8_t result = LoadArchiveStructures(StructureCheck::Test, path).code;
  if (result != 0)
    Warning(QString(kErrorsFoundInArchive).arg(result));
  else
    Information("Archive file structures seems to be correct.");
}

void TArchiveOperations::ShowArchiveInformation() {
  TFormMain* main = windows_.main;
  const std::vector<TBrowserEntry> selection = Browser().Selection();
  if (selection.empty()) return;
  const std::string path = selection.front().Path;
  // A first entry that is not a ".vyk" file returns quietly. The selection count is checked only
  // after the type, so a multiple selection gets its message only when its first entry is an
  // archive.
  if (engine::LowerExtension(path) != ".vyk" || IsFolderKind(selection.front().Record.FSType)) return;
  if (selection.size() != 1) {
    main->ShowInformation("Select only one file of *.vyk type to view detailed information.");
    return;
  }
  if (RefusedWhileBusy()) return;
  const ArchiveStructures structures = LoadArchiveStructures(StructureCheck::Load, path);
  if (structures.code != 0) {
    Error("Archive contains error(s) and can't be extracted using this mode.");
    return;
  }
  // An archive with no file records gets a message instead of an empty window.
  if (structures.files.empty()) {
    Information("Archive file contains 0 file records, no data to display.");
    return;
  }
  windows_.information->Fill(path, structures);
  windows_.information->Open();
}

void TArchiveOperations::RepairArchive(TOperationSource source, const std::string& pathIn) {
  std::string path = pathIn;
  // From arguments, only the extension is checked. From the browser, the first entry's kind and
  // extension are checked before the count, so which message appears depends on that first entry.
  if (source == osArguments) {
    if (engine::LowerExtension(path) != ".vyk") {
      Warning(kSelectArchiveFile);
      return;
    }
  } else {
    const std::vector<TBrowserEntry> selection = Browser().Selection();
    if (selection.empty()) return;
    if (IsFolderKind(selection.front().Record.FSType)) {
      Warning("No file selected. You need to select file for this operation.");
      return;
    }
    if (engine::LowerExtension(selection.front().Path) != ".vyk") {
      Warning("File format not supported.");
      return;
    }
    if (selection.size() != 1) {
      Error("You need to select just one file for this operation.");
      return;
    }
    path = selection.front().Path;
  }
  // A missing utility starts nothing and shows nothing.
  Desktop().LaunchReconstructionUtility(path);
}

// ---------------------------------------------------------------- conversions

std::optional<TBrowserEntry> TArchiveOperations::SingleSelectedFile(const char* extension, const char* otherExtension) {
  // Without a single selection, or when its lowered extension differs from the given one, a
  // warning is shown and nothing is returned. The second argument is the text of that warning.
  std::optional<TBrowserEntry> entry = Browser().SingleSelection();
  if (!entry) {
    Warning("Please select just one file for this operation.");
    return std::nullopt;
  }
  if (engine::LowerExtension(entry->Path) != extension) {
    Warning(otherExtension);
    return std::nullopt;
  }
  return entry;
}

// The arguments are ignored: this conversion always starts from the browser selection.
void TArchiveOperations::StartConvertToSFX(TOperationSource, const std::string&) {
  const std::optional<TBrowserEntry> selected = SingleSelectedFile(".vyk", kSelectArchiveFile);
  if (!selected) return;
  const std::string& path = selected->Path;
  if (RefusedWhileBusy()) return;
  const uint8_t result = LoadArchiveStructures(StructureCheck::Test, path).code;
  if (result != 0) {
    Warning(QString(kErrorsFoundInArchive).arg(result));
    return;
  }
  // The wizard is filled before the module check, so it holds the paths even when it is not
  // opened; "D:\a.vyk" proposes "D:\a.vyk.exe".
  windows_.toSFX->Show({path, path + ".exe"});
  if (!SFXModulesReady()) {
    Warning(QString("WARNING: SFX modules are not loaded.\r\n") + kSFXConversionWillFailNote);
    return;
  }
  windows_.toSFX->Open();
}

void TArchiveOperations::ConvertToSFXNext() {
  if (RefusedWhileBusy()) return;
  TFormWizardConvertDefaultArchiveToSFXArchivePage0* wizard = windows_.toSFX;
  const TConvertChoices choices = wizard->Choices();
  const std::string source = choices.source, destination = choices.destination;
  const int position = wizard->ModulePosition();
  // A negative position, or one above 254, becomes 255; others are passed as they are, so the
  // value always fits uint8_t.
  const uint8_t module = position < 0 || position > 254 ? 255 : uint8_t(position);
  RunConversion(
      wizard, [=] { return engine::ConvertDefaultArchiveToSFXArchive(EngineState(), source, destination, module); },
      "Error occured while converting *.VYK archive file to SFX archive. (%1)",
      "*.VYK archive file was converted successfuly to SFX archive.");
}

void TArchiveOperations::StartConvertToDefault(TOperationSource, const std::string&) {
  const std::optional<TBrowserEntry> selected =
      SingleSelectedFile(".exe", "Please select *.EXE SFX archive file for this operation.");
  if (!selected) return;
  const std::string& path = selected->Path;
  // Two checks are made: the browser's file-system type first, then the sfx flag from the
  // structure load.
  if (selected->Record.FSType != fsSFXArchive) {
    Warning("Selected file was not recognized as valid *.EXE SFX archive.");
    return;
  }
  if (RefusedWhileBusy()) return;
  const ArchiveStructures structures = LoadArchiveStructures(StructureCheck::Test, path);
  if (structures.code != 0) {
    Error(QString(kErrorsFoundInArchive).arg(structures.code));
    return;
  }
  if (!structures.sfx) {
    Error("Selected file was not recognized as valid *.EXE SFX archive.");
    return;
  }
  // "D:\a.exe" proposes "D:\a.exe.vyk".
  windows_.toDefault->Show({path, path + ".vyk"});
  windows_.toDefault->Open();
}

void TArchiveOperations::ConvertToDefaultNext() {
  if (RefusedWhileBusy()) return;
  TFormWizardConvertSFXArchiveToDefaultArchivePage0* wizard = windows_.toDefault;
  const TConvertChoices choices = wizard->Choices();
  const std::string source = choices.source, destination = choices.destination;
  RunConversion(
      wizard, [=] { return engine::ConvertSFXArchiveToDefaultArchive(source, destination); },
      "ERROR: Error occured while converting *.VYK SFX file to *.VYK archive. (%1)",
      "INFORMATION: *.VYK SFX archive file was converted successfuly to *.VYK archive.");
}

void TArchiveOperations::RunConversion(TWizardConvertPage* wizard, std::function<uint8_t()> convert,
                                       const QString& failure, const QString& success) {
  // Conversions report no progress: the bar shows that the worker is busy.
  wizard->SetRunning(true);
  // The conversion's code becomes the result code, and the message starts empty.
  auto job = [convert](engine::EngineReporter&) { return OperationResult{convert(), std::string(), {}}; };
  // Creation is given as the operation kind for both conversions. The failure text's %1 is filled
  // with the engine code.
  const bool started =
      Runner().Start(job, GuiReporter::Operation::Creation, [wizard, failure, success](const OperationResult& r) {
        wizard->SetRunning(false);
        if (!r.message.empty())
          Error(Q(r.message));  // an exception left the engine
        else if (r.code != 0)
          Error(failure.arg(r.code));
        else
          Information(success);
      });
  if (!started) {
    wizard->SetRunning(false);
    Information(kOperationRunningMessage);
  }
}

// ---------------------------------------------------------------- start-up

void TArchiveOperations::CopyOptionsIntoDialogs() {
  settings::TZorbexCommandLineOptions& o = settings::Options;
  // The create dialog shows again the archive type the settings dialog
  // saved, unless the command line chose one.
  uint8_t shownType = o.ArchiveType;
  // The saved type is read from the profile only when no type is set in the options and external
  // configuration is enabled; saved values outside 1..4 are ignored.
  if (shownType == 0 && o.CommandUseExternalINIFileConfiguration) {
    if (const auto saved = platform::ProfileFile::Load(TFormApplicationSettingsPage0::ConfigurationFilePath())) {
      const int64_t type = saved->ReadInteger("Windows", "CompressionArchiveType", 0);
      if (type >= 1 && type <= 4) shownType = uint8_t(type);
    }
  }
  // The page's current choices are read first, so fields not set here keep their values.
  TCreateChoices create = windows_.createOptions->Choices();
  // Types 1..6 tick SFX and become the module entry; 0 leaves it unticked. E.g. a saved 3 gives
  // createSFX true and moduleEntry 3.
  create.createSFX = shownType >= 1 && shownType <= 6;
  if (create.createSFX) create.moduleEntry = shownType;
  create.usePassword = o.UsePassword;
  // The run list is rebuilt from the string each time it is non-empty, and its items are appended
  // in order to the page's field.
  if (!o.SFXArchiveApplicationsToRunAsString.empty()) {
    o.SFXArchiveApplicationsToRunAsList.clear();
    engine::SplitSourceList(o.SFXArchiveApplicationsToRunAsString, o.SFXArchiveApplicationsToRunAsList);
    for (const std::string& item : o.SFXArchiveApplicationsToRunAsList) create.runAfterExtraction += item;
  }
  create.storeAbsolutePaths = o.StoreAbsolutePaths;
  create.overwrite = o.CommandForceOverwriteDestinationFileIfExist;
  windows_.createOptions->Show(create);
  windows_.main->SetPasswordIndicator(o.UsePassword);
  // The password dialog loads the password as confirmed only when the options hold one.
  if (!o.UserPassword.empty()) windows_.password->LoadConfirmedPassword();
  TExtractChoices extract = windows_.extractOptions->Choices();
  extract.overwrite = o.CommandForceOverwriteDestinationFileIfExist;
  extract.createFolders = o.CommandForceCreateDirectoryStructuresIfDoesNotExist;
  windows_.extractOptions->Show(extract);
}

}  // namespace gui
