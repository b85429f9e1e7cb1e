// The archive operations through their dialogs: proposals, options, the
// password, creation and extraction on the worker with Cancel, test,
// information, repair and both conversions.  Archives the dialogs make are
// checked by the tests' own format parser; extractions are compared with
// their sources.
#include <QComboBox>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <semaphore>
#include <thread>

#include "engine/conversion.h"
#include "engine/creation.h"
#include "engine/format.h"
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
#include "gui/FormMain.h"
#include "gui/FormWizardConvert.h"
#include "platform/platform.h"
#include "settings/options.h"
#include "tests/gui/gui_test_support.h"
#include "tests/support/archive_parser.h"
#include "tests/support/commands_e2e.h"

using namespace gui;
using namespace guitest;

namespace {

// Waits until the running operation has ended and its result was shown.
bool WaitForOperation() {
  // When nothing is running, returns at once. Otherwise it waits up to 60000 ms for finished, and
  // false means that time passed without the signal.
  if (!Runner().Busy()) return true;
  QSignalSpy spy(&Runner(), &EngineRunner::finished);
  return spy.wait(60000);
}

// Holds the worker at the start of file `index` until released.
struct FileGate {
  // The callback runs on the worker at the start of every file, and only the chosen index blocks.
  // reached is set before the acquire so the test thread can poll it. The semaphore starts at 0,
  // so the worker stays held until the test calls release.release().
  explicit FileGate(uint64_t index) {
    EngineRunner::SetFileGate([this, index](uint64_t at) {
      if (at != index) return;
      reached.store(true);
      release.acquire();
    });
  }
  // Only clears the callback and does not release the semaphore, so a held worker must be released
  // before the gate goes out of scope.
  ~FileGate() { EngineRunner::SetFileGate(nullptr); }
  std::atomic<bool> reached{false};
  std::binary_semaphore release{0};
};

}  // namespace

class OperationsTest : public QObject {
  Q_OBJECT
 private slots:
  // After every case, no operation may still be running and every message box must have found a
  // queued answer.
  void cleanup() {
    QVERIFY(WaitForOperation());
    QCOMPARE(messagetest::UnexpectedCount(), 0);
  }

  void createProposals() {
    Harness h;
    h.drive.MakeDir("data/photos");
    h.drive.MakeDir("data/set.old");
    h.drive.WriteFile("data/a.txt", "a");
    h.drive.WriteFile("data/README", "r");
    QCOMPARE(h.Start({}), -1);
    TFormMain* main = h.Main();
    TArchiveOperations* ops = h.App().Operations();
    TFormArchiveCreatePage0* page = h.App().CreatePage0();
    // The grid follows the path typed into the box, so the rows below are those of C:\data\.
    TypePath(main, "C:\\data\\");
    // The proposals are shown as this host names the places.
    struct Case {
      const char* row;
      const char* sources;  // below the drive's host folder
      const char* archive;
    } cases[] = {{"photos", "/data/photos;", "/data/photos.vyk"},
                 {"set.old", "/data/set.old;", "/data/set.vyk"},
                 {"a.txt", "/data/a.txt;", "/data/a.txt.vyk"},
                 {"README", "/data/README;", "/data/README.vyk"}};
    for (const Case& c : cases) {
      Select(main, c.row);
      // osSelection takes the sources from the grid. Each proposal opens the create page over a
      // disabled main form, and Cancel gives the form back.
      ops->StartCreateArchive(osSelection);
      QVERIFY(page->isVisible());
      QVERIFY(!main->isEnabled());
      QCOMPARE(page->findChild<QLineEdit*>("Edit_SourcePathOrFile")->text(),
               QString::fromStdString(h.drive.Shown(c.sources)));
      QCOMPARE(page->findChild<QLineEdit*>("Edit_DestinationArchiveFile")->text(),
               QString::fromStdString(h.drive.Shown(c.archive)));
      QTest::mouseClick(page->findChild<QPushButton*>("Button_CreateArchiveDialog_Cancel"), Qt::LeftButton);
      QVERIFY(!page->isVisible());
      QVERIFY(main->isEnabled());
    }
    // Several rows: every one but "..", and the name for several objects.
    SelectRows(main, RowNamed(main, ".."), RowNamed(main, "set.old"));
    ops->StartCreateArchive(osSelection);
    QCOMPARE(page->findChild<QLineEdit*>("Edit_SourcePathOrFile")->text(),
             QString::fromStdString(h.drive.Shown("/data/photos;") + h.drive.Shown("/data/set.old;")));
    QCOMPARE(page->findChild<QLineEdit*>("Edit_DestinationArchiveFile")->text(),
             QString::fromStdString(h.drive.Shown("/data/multipleobjects.vyk")));
    page->Close();
    // ".." alone opens nothing.
    Select(main, "..");
    // ".." alone is refused through the status label, and no page opens.
    ops->StartCreateArchive(osSelection);
    QVERIFY(!page->isVisible());
    QCOMPARE(main->findChild<QLabel*>("Label_Information")->text(),
             QString("Unable to compress entry to upper folder!"));

    // The proposal as it stands makes the archive.
    h.drive.WriteFile("data/photos/p.jpg", testsupport::PseudoRandom(5000, 7));
    Select(main, "photos");
    ops->StartCreateArchive(osSelection);
    // One queued Closed answers the result box that creation shows when it ends.
    messagetest::QueueAnswer(umrClosed);
    page->findChild<QPushButton*>("Button_CreateArchiveDialog_Next")->click();
    QVERIFY(WaitForOperation());
    QCOMPARE(LastMessage(), QString("INFORMATION: Archive file created."));
    // The parser must find exactly the one file that was put into photos.
    const testsupport::ParsedArchive parsed = testsupport::ParseArchiveFile(h.drive.Shown("/data/photos.vyk"));
    QVERIFY2(parsed.ok(), parsed.Report().c_str());
    QCOMPARE(int(parsed.files.size()), 1);
  }

  void createOptionsAndPassword() {
    Harness h;
    h.drive.WriteFile("src/a.txt", std::string(5000, 'a'));
    h.drive.WriteFile("src/sub/b.bin", testsupport::PseudoRandom(70000, 3));
    QCOMPARE(h.Start({}), -1);
    TArchiveOperations* ops = h.App().Operations();
    TFormArchiveCreatePage0* page = h.App().CreatePage0();
    TFormArchiveExtractPage0* extract = h.App().ExtractPage0();
    TFormArchiveSetPasswordPage0* password = h.App().PasswordPage();
    auto* indicator = h.Main()->findChild<QLabel*>("Image_PasswordIsActive");
    // osArguments takes the source and archive from the two strings instead of the grid.
    ops->StartCreateArchive(osArguments, "C:\\src\\", "C:\\x.vyk");
    QVERIFY(page->isVisible());

    // The MS-DOS module types are put back to the first entry.
    page->findChild<QCheckBox*>("CheckBox_CreateArchiveDialog_CreateSFX")->click();
    QVERIFY(page->findChild<QComboBox*>("ComboBox_SFXModuleType")->isEnabled());
    messagetest::QueueAnswer(umrClosed);
    // Index 4 is an MS-DOS entry, so a box is answered and the combo returns to WIN32SFX (TUI)
    // with ArchiveType 1. Index 3 then gives ArchiveType 4, so the combo index and the archive
    // type are different numbers.
    page->findChild<QComboBox*>("ComboBox_SFXModuleType")->setCurrentIndex(4);
    QCOMPARE(LastMessage(), QString("MS-DOS versions of SFX archives are not supported within these version of the "
                                    "program. Reseting to default value (WIN32SFX (TUI)."));
    QCOMPARE(page->findChild<QComboBox*>("ComboBox_SFXModuleType")->currentText(), QString("WIN32SFX (TUI)"));
    QCOMPARE(int(settings::Options.ArchiveType), 1);
    page->findChild<QComboBox*>("ComboBox_SFXModuleType")->setCurrentIndex(3);
    QCOMPARE(int(settings::Options.ArchiveType), 4);

    // The two overwrite boxes are one setting.
    page->findChild<QCheckBox*>("CheckBox_CreateArchiveDialog_Overwrite")->click();
    QVERIFY(!extract->findChild<QCheckBox*>("CheckBox_ExtractArchiveDialog_Overwrite")->isChecked());
    extract->findChild<QCheckBox*>("CheckBox_ExtractArchiveDialog_Overwrite")->click();
    QVERIFY(page->findChild<QCheckBox*>("CheckBox_CreateArchiveDialog_Overwrite")->isChecked());
    QVERIFY(settings::Options.CommandForceOverwriteDestinationFileIfExist);

    // A 7-character password is refused by the dialog and by creation.
    page->findChild<QCheckBox*>("CheckBox_CreateArchiveDialog_UsePassword")->click();
    QVERIFY(page->findChild<QPushButton*>("Button_CreateArchiveDialog_SetPassword")->isVisible());
    page->findChild<QPushButton*>("Button_CreateArchiveDialog_SetPassword")->click();
    QVERIFY(password->isVisible());
    // "seven77" is 7 characters, one short of the 8 the warning asks for, and the page stays open
    // after the warning.
    password->findChild<QLineEdit*>("MaskEdit_Password1")->setText("seven77");
    password->findChild<QLineEdit*>("MaskEdit_Password2")->setText("seven77");
    messagetest::QueueAnswer(umrClosed);
    password->SetClicked();
    QCOMPARE(LastMessage(), QString("User password is too weak. At least 8 chars password is requiered."));
    QVERIFY(password->isVisible());
    // Typed, not confirmed, then cancelled: the confirmed (empty) password stays.
    password->findChild<QLineEdit*>("MaskEdit_Password2")->setText("different");
    messagetest::QueueAnswer(umrClosed);
    password->SetClicked();
    QCOMPARE(LastMessage(), QString("Passwords do not match."));
    QTest::mouseClick(password->findChild<QPushButton*>("Button_SetPasswordDialog_Cancel"), Qt::LeftButton);
    QVERIFY(!password->isVisible());
    QCOMPARE(password->findChild<QLineEdit*>("MaskEdit_Password1")->text(), QString());
    QVERIFY(!h.Main()->isEnabled());  // the create page is still open
    // UsePassword is ticked but no password is confirmed, so Next warns, keeps the page open and
    // writes no weak.vyk.
    page->findChild<QLineEdit*>("Edit_SourcePathOrFile")->setText("C:\\src\\");
    page->findChild<QLineEdit*>("Edit_DestinationArchiveFile")->setText("C:\\weak.vyk");
    messagetest::QueueAnswer(umrClosed);
    page->findChild<QPushButton*>("Button_CreateArchiveDialog_Next")->click();
    QCOMPARE(LastMessage(),
             QString("WARNING: Entered password is weak. Use stronger password with length at least 8 chars."));
    QVERIFY(page->isVisible());
    QVERIFY(!h.drive.Exists("weak.vyk"));

    // A confirmed password: the archive is protected with it, and made as a
    // default archive although "Create SFX archive" is ticked.
    page->findChild<QPushButton*>("Button_CreateArchiveDialog_SetPassword")->click();
    password->findChild<QLineEdit*>("MaskEdit_Password1")->setText("longenough");
    password->findChild<QLineEdit*>("MaskEdit_Password2")->setText("longenough");
    password->SetClicked();
    QVERIFY(!password->isVisible());
    QVERIFY(indicator->property("passwordIsSet").toBool());
    QVERIFY(page->isVisible());
    // A host path is typed as the destination. The result must carry a cipher and archive type 0
    // although the SFX box is still ticked.
    page->findChild<QLineEdit*>("Edit_DestinationArchiveFile")
        ->setText(QString::fromStdString(h.drive.Shown("/strong.vyk")));  // a host path is fine
    messagetest::QueueAnswer(umrClosed);
    page->findChild<QPushButton*>("Button_CreateArchiveDialog_Next")->click();
    QVERIFY(WaitForOperation());
    QCOMPARE(LastMessage(), QString("INFORMATION: Archive file created."));
    QCOMPARE(messagetest::Log().back().kind, int(umkInformation));
    QVERIFY(h.Main()->isEnabled());
    QVERIFY(!page->isVisible());
    const testsupport::ParsedArchive parsed =
        testsupport::ParseArchiveFile(h.drive.Shown("/strong.vyk"), 0, "longenough");
    QVERIFY2(parsed.ok(), parsed.Report().c_str());
    QCOMPARE(int(parsed.header.archiveType), 0);
    QVERIFY(parsed.header.cipherType != 0);
    // The archive file starts with the four signature bytes "VYK!".
    QCOMPARE(h.drive.ReadFile("strong.vyk").substr(0, 4), std::string("VYK!"));

    // Clearing the password turns the indicator off.
    ops->OpenSetPassword();
    password->findChild<QPushButton*>("Button_SetPasswordDialog_Clear")->click();
    messagetest::QueueAnswer(umrClosed);
    password->SetClicked();
    QCOMPARE(LastMessage(), QString("Current password was cleared. Password protection is disabled."));
    QVERIFY(!indicator->property("passwordIsSet").toBool());
    QVERIFY(!settings::Options.UsePassword);
    QVERIFY(h.Main()->isEnabled());
  }

  void extractWithOverwriteAndAbsolutePaths() {
    Harness h;
    h.drive.WriteFile("src/a.txt", "alpha");
    h.drive.WriteFile("src/deep/b.txt", std::string(40000, 'b'));
    QCOMPARE(guitest::MakeArchive("C:\\src\\", "C:\\arc\\rel.vyk"), 0);
    QCOMPARE(h.Start({}), -1);
    TFormMain* main = h.Main();
    TArchiveOperations* ops = h.App().Operations();
    TFormArchiveExtractPage0* page = h.App().ExtractPage0();
    TypePath(main, "C:\\arc\\");
    Select(main, "rel.vyk");
    ops->StartExtractArchive(osSelection);
    QVERIFY(page->isVisible());
    // The proposed destination is the archive's own folder, and the field is editable for an
    // archive of relative paths.
    QCOMPARE(page->findChild<QLineEdit*>("Edit_SourceArchiveFilePath")->text(),
             QString::fromStdString(h.drive.Shown("/arc/rel.vyk")));
    QCOMPARE(page->findChild<QLineEdit*>("Edit_DestinationPath")->text(),
             QString::fromStdString(h.drive.Shown("/arc/")));
    QVERIFY(page->findChild<QLineEdit*>("Edit_DestinationPath")->isEnabled());
    QVERIFY(!page->findChild<QLabel*>("Label_ExtractArchiveDialog_AbsolutePathsNote")->isVisible());
    page->findChild<QLineEdit*>("Edit_DestinationPath")->setText("C:\\out\\");
    messagetest::QueueAnswer(umrClosed);
    page->findChild<QPushButton*>("Button_ExtractArchiveDialog_Next")->click();
    QVERIFY(WaitForOperation());
    QCOMPARE(messagetest::Log().back().kind, int(umkInformation));
    QCOMPARE(testsupport::SnapshotTree(h.drive.Shown("/out/src")), testsupport::SnapshotTree(h.drive.Shown("/src")));

    // Without overwrite the next extraction refuses the existing files.
    ops->StartExtractArchive(osSelection);
    page->findChild<QLineEdit*>("Edit_DestinationPath")->setText("C:\\out\\");
    // This click clears overwrite, and the create page's box reads unticked too. The changed a.txt
    // then makes extraction fail with an "ERROR(" message and keeps the file as written.
    page->findChild<QCheckBox*>("CheckBox_ExtractArchiveDialog_Overwrite")->click();
    QVERIFY(!h.App().CreatePage0()->findChild<QCheckBox*>("CheckBox_CreateArchiveDialog_Overwrite")->isChecked());
    h.drive.WriteFile("out/src/a.txt", "mine");
    messagetest::QueueAnswer(umrClosed);
    page->findChild<QPushButton*>("Button_ExtractArchiveDialog_Next")->click();
    QVERIFY(WaitForOperation());
    QCOMPARE(messagetest::Log().back().kind, int(umkError));
    QVERIFY(LastMessage().startsWith("ERROR("));
    QCOMPARE(h.drive.ReadFile("out/src/a.txt"), std::string("mine"));

    // A folder or a non-archive is refused before anything is loaded.
    TypePath(main, "C:\\");
    Select(main, "src");
    ops->StartExtractArchive(osSelection);
    QVERIFY(!page->isVisible());
    QCOMPARE(main->findChild<QLabel*>("Label_Information")->text(),
             QString("Unable to extract object of selected type."));

    // An archive of absolute paths: no destination, and the note.
    engine::EngineReporter quiet;
    engine::TEngineState state;
    // This differs from MakeArchive's call only in the fifth argument, and the result is an
    // archive the page treats as holding absolute paths.
    const engine::CreateResult absolute = engine::CreateArchive(state, "C:\\src\\", "C:\\arc\\abs.vyk", true, true, 0,
                                                                false, std::string(), 1, 0, {}, quiet);
    QCOMPARE(int(absolute.code), 0);
    // The destination passed in is dropped: the field stays empty and disabled and the note is
    // shown.
    ops->StartExtractArchive(osArguments, "C:\\arc\\abs.vyk", "C:\\out2\\");
    QVERIFY(page->isVisible());
    QCOMPARE(page->findChild<QLineEdit*>("Edit_DestinationPath")->text(), QString());
    QVERIFY(!page->findChild<QLineEdit*>("Edit_DestinationPath")->isEnabled());
    QVERIFY(page->findChild<QLabel*>("Label_ExtractArchiveDialog_AbsolutePathsNote")->isVisible());
    page->Close();

    // A damaged archive opens no dialog.
    h.drive.WriteFile("arc/bad.vyk", "VYK!nothing");
    messagetest::QueueAnswer(umrClosed);
    ops->StartExtractArchive(osArguments, "C:\\arc\\bad.vyk", "C:\\out3\\");
    QCOMPARE(LastMessage(), QString("Archive contains error(s) and can't be extracted using this mode."));
    QVERIFY(!page->isVisible());
  }

  void cancelStopsAtTheNextFileAndRefusesASecondOperation() {
    Harness h;
    // Ten files of 1000 to 1009 bytes, f0 to f9.
    for (int i = 0; i < 10; ++i) h.drive.WriteFile("ten/f" + std::to_string(i) + ".txt", std::string(1000 + i, 'x'));
    QCOMPARE(guitest::MakeArchive("C:\\ten\\", "C:\\ten.vyk"), 0);
    QCOMPARE(h.Start({}), -1);
    TFormMain* main = h.Main();
    TFormArchiveExtractPage0* page = h.App().ExtractPage0();
    TFormArchiveExtractPage1* progress = h.App().ExtractPage1();
    h.App().Operations()->StartExtractArchive(osArguments, "C:\\ten.vyk", "C:\\out\\");
    // The gate is set after the dialog opens but before Next starts the worker, so the worker
    // stops at index 3, which is the fourth file.
    FileGate gate(3);
    page->findChild<QPushButton*>("Button_ExtractArchiveDialog_Next")->click();
    QVERIFY(progress->isVisible());
    QVERIFY(!main->isEnabled());
    QTRY_VERIFY(gate.reached.load());
    // Refresh reads the progress state at once instead of on its timer. Held at index 3 of a 0..9
    // bar, the value is 4, unlike creation's bar further on, which shows the index itself.
    progress->Refresh();
    // Extraction's overall bar stands at the index + 1.
    QCOMPARE(progress->findChild<QProgressBar*>("ProgressBar_TotalProcess")->maximum(), 9);
    QCOMPARE(progress->findChild<QProgressBar*>("ProgressBar_TotalProcess")->value(), 4);
    // The caption names the file being written where this host has it.
    QCOMPARE(progress->findChild<QLabel*>("Label_CurrentFileName")->text(),
             MinimizeName(QString::fromStdString("Extracting file: " + h.drive.Shown("/out/ten/f3.txt")),
                          progress->findChild<QLabel*>("Label_CurrentFileName")->fontMetrics(),
                          progress->findChild<QLabel*>("Label_CurrentFileName")->width()));

    // Cancel closes the page and gives back the main form at once, while the worker is still held
    // at the gate.
    QTest::mouseClick(progress->findChild<QPushButton*>("Button_ExtractArchiveProgress_Cancel"), Qt::LeftButton);
    QVERIFY(main->isEnabled());
    QVERIFY(!progress->isVisible());
    // While the first operation winds down, another one is refused.
    messagetest::QueueAnswer(umrClosed);
    TypePath(main, "C:\\");
    Select(main, "ten.vyk");
    // TestArchive is refused with the running-operation message because the cancelled worker has
    // not yet ended.
    h.App().Operations()->TestArchive(osSelection);
    QCOMPARE(LastMessage(), QString(kOperationRunningMessage));
    // The result follows once the engine has stopped.
    messagetest::QueueAnswer(umrClosed);
    gate.release.release();
    QVERIFY(WaitForOperation());
    QCOMPARE(messagetest::Log().back().kind, int(umkError));
    int extracted = 0;
    // Counts which of f0 to f9 exist. Files 0 to 3 give 4.
    for (int i = 0; i < 10; ++i) extracted += h.drive.Exists("out/ten/f" + std::to_string(i) + ".txt");
    // The engine asks before each file: the file it was held at is finished,
    // the next is not begun.
    QCOMPARE(extracted, 4);
    // The cancelled extraction leaves no temporary file on the drive.
    QVERIFY(!testsupport::HasTemporaryFile(h.drive.host()));
  }

  void creationProgressAndCancel() {
    Harness h;
    // Ten files of 2000 bytes each, filled with the letters 'a' to 'j' in turn.
    for (int i = 0; i < 10; ++i)
      h.drive.WriteFile("ten/f" + std::to_string(i) + ".txt", std::string(2000, char('a' + i)));
    QCOMPARE(h.Start({}), -1);
    TFormArchiveCreatePage0* page = h.App().CreatePage0();
    TFormArchiveCreatePage1* progress = h.App().CreatePage1();
    h.App().Operations()->StartCreateArchive(osArguments, "C:\\ten\\", "C:\\ten.vyk");
    // As in the extraction case, the gate is set between opening the page and pressing Next.
    FileGate gate(3);
    page->findChild<QPushButton*>("Button_CreateArchiveDialog_Next")->click();
    QTRY_VERIFY(gate.reached.load());
    // Held at file 3 of 10: overall 0..9 at 3, the per-file bar as file 2
    // left it (one segment of one).
    QTRY_COMPARE(progress->findChild<QProgressBar*>("ProgressBar_TotalProcess")->value(), 3);
    QCOMPARE(progress->findChild<QProgressBar*>("ProgressBar_TotalProcess")->maximum(), 9);
    QCOMPARE(progress->findChild<QProgressBar*>("ProgressBar_CurrentFileProcess")->value(), 1);
    // Cancel while the worker is held. After release the creation ends with an error result.
    progress->findChild<QPushButton*>("Button_CreateArchiveProgress_Cancel")->click();
    QVERIFY(h.Main()->isEnabled());
    messagetest::QueueAnswer(umrClosed);
    gate.release.release();
    QVERIFY(WaitForOperation());
    QCOMPARE(messagetest::Log().back().kind, int(umkError));
    // An aborted creation leaves no archive.
    QVERIFY(!h.drive.Exists("ten.vyk"));
  }

  // The progress page closes as the operation ends, whatever its result:
  // the message that tells the result never has it behind it.
  void progressPageClosesBeforeTheResultIsTold() {
    Harness h;
    h.drive.WriteFile("src/a.txt", "alpha");
    QCOMPARE(h.Start({}), -1);
    TFormArchiveCreatePage1* progress = h.App().CreatePage1();
    // The first archive goes into a missing folder and fails. The second succeeds. WhenShown
    // records, as each result box appears, whether the progress page was still visible.
    for (const char* archive : {"C:\\missing\\a.vyk", "C:\\a.vyk"}) {
      std::vector<bool> progressShown;
      messagetest::WhenShown([&] { progressShown.push_back(progress->isVisible()); });
      h.App().Operations()->StartCreateArchive(osArguments, "C:\\src\\", archive);
      messagetest::QueueAnswer(umrClosed);
      h.App().CreatePage0()->findChild<QPushButton*>("Button_CreateArchiveDialog_Next")->click();
      QVERIFY(WaitForOperation());
      // Each run shows exactly one box, and the progress page was already hidden when it appeared.
      QCOMPARE(progressShown, std::vector<bool>{false});
      QVERIFY(!progress->isVisible());
      QVERIFY(h.Main()->isEnabled());
      messagetest::WhenShown(nullptr);
    }
    // Across both runs, the log starts with the failure's error and ends with the success's
    // information.
    QCOMPARE(messagetest::Log().front().kind, int(umkError));
    QCOMPARE(messagetest::Log().back().kind, int(umkInformation));
  }

  void endingTheProgramStopsTheOperationFirst() {
    Harness h;
    // Ten files of 3000 bytes give the worker enough to be held at index 3.
    for (int i = 0; i < 10; ++i) h.drive.WriteFile("ten/f" + std::to_string(i) + ".txt", std::string(3000, 'z'));
    QCOMPARE(h.Start({}), -1);
    h.App().Operations()->StartCreateArchive(osArguments, "C:\\ten\\", "C:\\ten.vyk");
    FileGate gate(3);
    h.App().CreatePage0()->findChild<QPushButton*>("Button_CreateArchiveDialog_Next")->click();
    QTRY_VERIFY(gate.reached.load());
    // While the engine holds the archive open, the probes see plain files
    // and the archive view refuses.
    QVERIFY(Runner().Busy());
    // Busy is checked as false right after ExitApplication returns, so the test expects the exit
    // to wait for the worker. The gate is therefore released from another thread after 200 ms.
    std::thread releaser([&gate] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      gate.release.release();
    });
    h.Main()->ExitApplication();
    releaser.join();
    QVERIFY(!Runner().Busy());
    // The recording desktop receives Quit(0) instead of the test process ending.
    QCOMPARE(h.desktop.quits, std::vector<int>{0});
    // The creation was aborted and removed its unfinished archive.
    QVERIFY(!h.drive.Exists("ten.vyk"));
    QVERIFY(!testsupport::HasTemporaryFile(h.drive.host()));
  }

  void browserStaysOutOfTheEngineWhileItIsBusy() {
    Harness h;
    h.drive.WriteFile("src/a.txt", "a");
    QCOMPARE(guitest::MakeArchive("C:\\src\\", "C:\\b\\a.vyk"), 0);
    // An SFX copy a.exe is made from a.vyk before Start, so the folder holds one SFX archive for
    // the grid to classify.
    QCOMPARE(engine::LoadSFXModules("C:\\prog\\ZRBXSFXM.DAT", gui::EngineState().sfxModules), 0);
    QCOMPARE(int(engine::ConvertDefaultArchiveToSFXArchive("C:\\b\\a.vyk", "C:\\b\\a.exe",
                                                           gui::EngineState().sfxModules, 0)),
             0);
    for (int i = 0; i < 5; ++i) h.drive.WriteFile("five/f" + std::to_string(i), "x");
    QCOMPARE(h.Start({}), -1);
    TFormMain* main = h.Main();
    h.App().Operations()->StartCreateArchive(osArguments, "C:\\five\\", "C:\\five.vyk");
    // Five files, held at index 2.
    FileGate gate(2);
    h.App().CreatePage0()->findChild<QPushButton*>("Button_CreateArchiveDialog_Next")->click();
    QTRY_VERIFY(gate.reached.load());
    TypePath(main, "C:\\b\\");
    QTableView* grid = FolderGrid(main);
    // While the worker is busy, column 0 marks a.exe "F", and the archive view of a.vyk is refused
    // with the running-operation message.
    QCOMPARE(CellText(grid, RowNamed(main, "a.exe"), 0), QString("F"));
    main->Browser()->ShowArchiveContent(osArguments, "C:\\b\\a.vyk");
    QVERIFY(!main->Browser()->ArchiveViewShown());
    QCOMPARE(main->findChild<QLabel*>("Label_Information")->text(), QString(kOperationRunningMessage));
    messagetest::QueueAnswer(umrClosed);
    gate.release.release();
    QVERIFY(WaitForOperation());
    // The grid is refreshed by hand after the worker ends. Only then is a.exe marked "X", the same
    // mark the converted SFX file gets further on.
    main->Browser()->BrowseFolder(BrowseRequest::Refresh);
    QCOMPARE(CellText(grid, RowNamed(main, "a.exe"), 0), QString("X"));
  }

  void protectedArchiveWithoutPassword() {
    Harness h;
    h.drive.WriteFile("src/a.txt", "secret text");
    engine::EngineReporter quiet;
    engine::TEngineState state;
    // The seventh argument and "password1" make a protected archive. The harness sets no password,
    // so extraction fails with an "(ECipher)" error, shows no progress page and writes no file.
    QCOMPARE(
        int(engine::CreateArchive(state, "C:\\src\\", "C:\\p.vyk", true, false, 0, true, "password1", 1, 0, {}, quiet)
                .code),
        0);
    QCOMPARE(h.Start({}), -1);
    h.App().Operations()->StartExtractArchive(osArguments, "C:\\p.vyk", "C:\\out\\");
    QVERIFY(h.App().ExtractPage0()->isVisible());
    messagetest::QueueAnswer(umrClosed);
    h.App().ExtractPage0()->findChild<QPushButton*>("Button_ExtractArchiveDialog_Next")->click();
    QVERIFY(WaitForOperation());
    QCOMPARE(messagetest::Log().back().kind, int(umkError));
    QVERIFY2(LastMessage().contains("(ECipher)"), qPrintable(LastMessage()));
    QVERIFY(h.Main()->isEnabled());
    QVERIFY(!h.App().ExtractPage1()->isVisible());
    QVERIFY(!h.drive.Exists("out/src/a.txt"));
  }

  // The real Repair launch with only the start of the command recorded: the
  // utility beside the program runs in the desktop's terminal on the
  // archive's host path (one argument, spaces and all) and waits for Enter;
  // without a terminal a message names the command.
  void testRepairStartsTheUtilityInATerminal() {
    if (guitest::HostIsWindows()) QSKIP("on Windows the utility opens a console window of its own through the shell");
    Harness h;
    // Overrides only StartCommand, so LaunchReconstructionUtility builds its command as it would
    // for real and the command is captured instead of run.
    struct CommandDesktop : gui::DesktopActions {
      std::vector<std::vector<std::string>> started;
      bool StartCommand(const std::vector<std::string>& command) override {
        started.push_back(command);
        return true;
      }
    } desktop;
    gui::SetDesktop(&desktop);
    // TERMINAL and PATH are changed below and restored at the end when they were set.
    const std::optional<std::string> savedTerminal = platform::EnvironmentValue("TERMINAL");
    const std::optional<std::string> savedPath = platform::EnvironmentValue("PATH");
    const std::string archive = "C:\\t\\my archive.vyk";

    // Before ZRBXRU32 exists in the program folder, the launch returns 1 and starts nothing.
    QCOMPARE(int(desktop.LaunchReconstructionUtility(archive)), 1);  // no utility yet
    QVERIFY(desktop.started.empty());

    h.drive.WriteFile("prog/ZRBXRU32", "#!/bin/sh\n");
    h.drive.WriteFile("bin/my-terminal", "#!/bin/sh\n");
    h.drive.MakeDir("nothing");
    // owner_all gives the owner read, write and execute on both scripts.
    std::filesystem::permissions(h.drive.Host("C:\\prog\\ZRBXRU32"), std::filesystem::perms::owner_all);
    std::filesystem::permissions(h.drive.Host("C:\\bin\\my-terminal"), std::filesystem::perms::owner_all);
    // With TERMINAL set, the command is the terminal, "-e", the utility, "/wait" and the archive's
    // host path as one argument in spite of its space.
    qputenv("TERMINAL", QByteArray::fromStdString(h.drive.Host("C:\\bin\\my-terminal")));
    QCOMPARE(int(desktop.LaunchReconstructionUtility(archive)), 0);
    const std::vector<std::vector<std::string>> expected = {{h.drive.Host("C:\\bin\\my-terminal"), "-e",
                                                             h.drive.Host("C:\\prog\\ZRBXRU32"), "/wait",
                                                             h.drive.Host(archive)}};
    QCOMPARE(desktop.started, expected);

    // With TERMINAL unset and PATH holding only an empty folder, no terminal is found. The launch
    // still returns 0 but starts nothing and shows a warning that quotes each word of the command
    // in single quotes.
    qunsetenv("TERMINAL");
    qputenv("PATH", QByteArray::fromStdString(h.drive.Host("C:\\nothing")));
    messagetest::QueueAnswer(umrClosed);
    QCOMPARE(int(desktop.LaunchReconstructionUtility(archive)), 0);
    QCOMPARE(desktop.started.size(), size_t(1));
    QCOMPARE(LastMessage(),
             QString::fromStdString("No terminal window could be opened for the reconstruction "
                                    "utility. Run it in a terminal:\n\n'" +
                                    h.drive.Host("C:\\prog\\ZRBXRU32") + "' '/wait' '" + h.drive.Host(archive) + "'"));
    QCOMPARE(messagetest::Log().back().kind, int(umkWarning));

    if (savedTerminal) qputenv("TERMINAL", QByteArray::fromStdString(*savedTerminal));
    if (savedPath) qputenv("PATH", QByteArray::fromStdString(*savedPath));
    // Gives the harness its recording desktop back before the harness is destroyed.
    gui::SetDesktop(&h.desktop);
  }

  void testRepairAndInformation() {
    Harness h;
    h.drive.WriteFile("src/a.txt", std::string(30000, 'q'));
    h.drive.WriteFile("src/b.txt", "");
    QCOMPARE(guitest::MakeArchive("C:\\src\\", "C:\\t\\good.vyk"), 0);
    // Damage the file data, not the structures.
    const testsupport::ParsedArchive parsed = testsupport::ParseArchiveFile(h.drive.Shown("/t/good.vyk"));
    QVERIFY(parsed.ok());
    std::string bytes = h.drive.ReadFile("t/good.vyk");
    // Flips one byte with 0x5A, 8 bytes into the data of the first file that has segments, at
    // archiveStart plus dataOffset. The headers stay intact, so the structure test still reports
    // the damaged copy as correct.
    for (const testsupport::ParsedFile& file : parsed.files)
      if (!file.segments.empty()) {
        bytes[size_t(parsed.archiveStart + file.dataOffset) + 8] ^= 0x5A;
        break;
      }
    h.drive.WriteFile("t/damaged.vyk", bytes);
    // A folder with an archive's name tests as having errors and gets a warning instead of an
    // information box.
    h.drive.MakeDir("t/folder.vyk");
    QCOMPARE(h.Start({}), -1);
    TFormMain* main = h.Main();
    TArchiveOperations* ops = h.App().Operations();
    TypePath(main, "C:\\t\\");

    struct Case {
      const char* row;
      const char* message;
      int kind;
    } cases[] = {{"damaged.vyk", "Archive file structures seems to be correct.", umkInformation},
                 {"good.vyk", "Archive file structures seems to be correct.", umkInformation}};
    for (const Case& c : cases) {
      Select(main, c.row);
      messagetest::QueueAnswer(umrClosed);
      ops->TestArchive(osSelection);
      QCOMPARE(LastMessage(), QString(c.message));
      QCOMPARE(messagetest::Log().back().kind, c.kind);
    }
    Select(main, "folder.vyk");
    messagetest::QueueAnswer(umrClosed);
    ops->TestArchive(osSelection);
    QVERIFY(LastMessage().startsWith("Error(s) found in archive file. ("));
    QCOMPARE(messagetest::Log().back().kind, int(umkWarning));
    // Two selected rows are refused before any test runs.
    SelectRows(main, RowNamed(main, "damaged.vyk"), RowNamed(main, "good.vyk"));
    messagetest::QueueAnswer(umrClosed);
    ops->TestArchive(osSelection);
    QCOMPARE(LastMessage(), QString("Please select just one file for this operation."));
    messagetest::QueueAnswer(umrClosed);
    // A path not ending in .vyk, given as an argument, is refused too.
    ops->TestArchive(osArguments, "C:\\t\\good.exe");
    QCOMPARE(LastMessage(), QString("Please select *.VYK archive file for this operation."));

    // Repair hands the path to the utility.
    Select(main, "good.vyk");
    // The recording desktop receives the program-form path C:\t\good.vyk, not the host path.
    ops->RepairArchive(osSelection);
    QCOMPARE(h.desktop.reconstructionParameters, std::vector<std::string>{"C:\\t\\good.vyk"});
    // A folder counts as no file selected for Repair.
    Select(main, "folder.vyk");
    messagetest::QueueAnswer(umrClosed);
    ops->RepairArchive(osSelection);
    QCOMPARE(LastMessage(), QString("No file selected. You need to select file for this operation."));

    // Information of a real archive: one empty file among them.
    Select(main, "good.vyk");
    ops->ShowArchiveInformation();
    TFormArchiveInformationPage0* info = h.App().InformationPage();
    QVERIFY(info->isVisible());
    QVERIFY(!main->isEnabled());
    QCOMPARE(info->findChild<QLabel*>("Label_TotalFiles")->text(), QString("Total files in archive: 2"));
    QCOMPARE(info->findChild<QLabel*>("Label_TotalSize")->text(), QString("Data size (normal): 30000 [B]"));
    QCOMPARE(info->findChild<QLabel*>("Label_ArchiveType")->text(), QString("Archive type: Default archive"));
    QCOMPARE(info->findChild<QLabel*>("Label_PasswordProtectionState")->text(), QString("Password protection: No"));
    QCOMPARE(info->findChild<QLabel*>("Label_PathsFormat")->text(), QString("Paths format: Relative paths stored"));
    QCOMPARE(info->findChild<QLabel*>("Label_CompressionMethod")->text(), QString("Compression method: LZ77"));
    QCOMPARE(info->findChild<QLabel*>("Label_FilePath")->text(),
             QString::fromStdString("Path: " + h.drive.Shown("/t/good.vyk")));
    info->findChild<QPushButton*>("Button_ArchiveInformationDialog_Close")->click();
    QVERIFY(main->isEnabled());
  }

  void informationFiguresAndBars() {
    Harness h;
    h.drive.WriteFile("src/a.txt", "x");
    QCOMPARE(h.Start({}), -1);
    TFormArchiveInformationPage0* info = h.App().InformationPage();
    ArchiveStructures loaded;
    // Builds the file records from (before, after) size pairs, replacing the previous list.
    auto files = [&loaded](std::vector<std::pair<uint64_t, uint64_t>> sizes) {
      loaded.files.clear();
      for (auto [before, after] : sizes) {
        engine::TZorbexFileRecord record;
        record.SizeOfFileBeforeCompression = before;
        record.SizeOfFileAfterCompression = after;
        loaded.files.push_back(record);
      }
    };
    loaded.header.CipherType = 1;
    loaded.header.ArchiveTypeCode = 3;
    // The totals are 4000 before and 3000 after, so the ratio is 3000/4000 = 75 %. The bars end at
    // y 350 with 300 as full height: the larger total gets 300 (top 50) and the smaller gets
    // 300*3000/4000 = 225 (top 125).
    files({{1000, 400}, {3000, 2600}});
    info->Fill("C:\\x.vyk", loaded);
    QCOMPARE(info->findChild<QLabel*>("Label_CompressionRatio")->text(), QString("Compression ratio: 75 %"));
    QCOMPARE(info->findChild<QLabel*>("Label_PasswordProtectionState")->text(),
             QString("Password protection: Yes (RC4)"));
    QCOMPARE(info->findChild<QLabel*>("Label_ArchiveType")->text(),
             QString("Archive type: SFX archive (Win64 TUI subsystem)"));
    QCOMPARE(info->findChild<Shape*>("Shape_DataSizeBeforeCompression")->geometry(), QRect(14, 50, 25, 300));
    QCOMPARE(info->findChild<Shape*>("Shape_DataSizeAfterCompression")->geometry(), QRect(45, 350 - 225, 25, 225));
    // With 1000 before and 1200 after, the ratio is 120 % and the after bar is the full 300. The
    // before bar gets 300*1000/1200 = 250, with top 100.
    files({{1000, 1200}});
    info->Fill("C:\\x.vyk", loaded);
    QCOMPARE(info->findChild<QLabel*>("Label_CompressionRatio")->text(), QString("Compression ratio: 120 %"));
    QCOMPARE(info->findChild<Shape*>("Shape_DataSizeBeforeCompression")->geometry(), QRect(14, 100, 25, 250));
    QCOMPARE(info->findChild<Shape*>("Shape_DataSizeAfterCompression")->geometry(), QRect(45, 50, 25, 300));
    // Only empty files: 100 % and both bars full.
    files({{0, 8}, {0, 8}});
    info->Fill("C:\\x.vyk", loaded);
    QCOMPARE(info->findChild<QLabel*>("Label_CompressionRatio")->text(), QString("Compression ratio: 100 %"));
    QCOMPARE(info->findChild<Shape*>("Shape_DataSizeBeforeCompression")->height(), 300);
    QCOMPARE(info->findChild<Shape*>("Shape_DataSizeAfterCompression")->height(), 300);
  }

  void conversionsBothWays() {
    Harness h;
    h.drive.WriteFile("src/a.txt", std::string(3000, 'c'));
    h.drive.WriteFile("src/plain.exe", "MZ nothing");
    QCOMPARE(guitest::MakeArchive("C:\\src\\", "C:\\c\\a.vyk"), 0);
    // A plain program in the same folder serves the refusal case further on.
    h.drive.WriteFile("c/plain.exe", "MZ nothing");
    QCOMPARE(h.Start({}), -1);
    TFormMain* main = h.Main();
    TArchiveOperations* ops = h.App().Operations();
    auto* toSFX = h.App().ConvertToSFXWizard();
    auto* toDefault = h.App().ConvertToDefaultWizard();
    TypePath(main, "C:\\c\\");

    Select(main, "a.vyk");
    ops->StartConvertToSFX(osSelection);
    QVERIFY(toSFX->isVisible());
    QCOMPARE(toSFX->findChild<QLabel*>("Label_FormWizardConvertDefaultArchiveToSFXArchivePage0_SrcPath")->text(),
             QString::fromStdString(h.drive.Shown("/c/a.vyk")));
    QCOMPARE(toSFX->findChild<QLineEdit*>("Edit_WizardConvertDefaultArchiveToSFXArchive_DestinationPath")->text(),
             QString::fromStdString(h.drive.Shown("/c/a.vyk.exe")));
    // The grid lists the 4 loaded modules numbered "1." to "4.", each size ends in " B", and its
    // height stays 84.
    auto* modules = toSFX->findChild<QTableView*>("StringGrid_ConvertDefaultArchiveToSFXArchive_SFXModules");
    QCOMPARE(RowCount(modules), 4);
    QCOMPARE(CellText(modules, 0, 0), QString("1."));
    QCOMPARE(CellText(modules, 3, 0), QString("4."));
    QCOMPARE(CellText(modules, 2, 1), QString("Microsoft Windows executable, 64-bit, console version"));
    QVERIFY(CellText(modules, 0, 2).endsWith(" B"));
    QCOMPARE(modules->height(), 84);
    // Row 2 is the third module, the one the byte check below compares with sfxModules[2].
    modules->selectRow(2);
    messagetest::QueueAnswer(umrClosed);
    toSFX->findChild<QPushButton*>("Button_WizardConvertDefaultToSFX_Next")->click();
    QVERIFY(WaitForOperation());
    QCOMPARE(LastMessage(), QString("*.VYK archive file was converted successfuly to SFX archive."));
    QVERIFY(toSFX->isVisible());  // the wizard stays open
    // The chosen module (the third) stands in front of the unchanged archive.
    {
      const std::string exe = h.drive.ReadFile("c/a.vyk.exe");
      const auto& module = gui::EngineState().sfxModules[2];
      // The executable must be the module's normal data (stub bytes), then 12 more bytes, then the
      // archive unchanged. The parser is told the archive starts at stub + 12.
      const size_t stub = module.ZorbexSFXModuleNormalDataSize;
      QVERIFY(exe.size() > stub + 12);
      QVERIFY(std::equal(module.ZorbexSFXModuleDataNormalState.begin(),
                         module.ZorbexSFXModuleDataNormalState.begin() + stub, exe.begin(),
                         [](uint8_t a, char b) { return a == uint8_t(b); }));
      const testsupport::ParsedArchive sfx = testsupport::ParseArchiveFile(h.drive.Shown("/c/a.vyk.exe"), stub + 12);
      QVERIFY2(sfx.ok(), sfx.Report().c_str());
      QCOMPARE(exe.substr(stub + 12), h.drive.ReadFile("c/a.vyk"));
    }
    toSFX->Close();

    // The new executable appears only after a refresh, marked "X".
    main->Browser()->BrowseFolder(BrowseRequest::Refresh);
    Select(main, "a.vyk.exe");
    QCOMPARE(CellText(FolderGrid(main), RowNamed(main, "a.vyk.exe"), 0), QString("X"));
    ops->StartConvertToDefault(osSelection);
    QVERIFY(toDefault->isVisible());
    // The proposed name appends .vyk to the whole file name.
    QCOMPARE(toDefault->findChild<QLineEdit*>("Edit_WizardConvertSFXArchiveToDefaultArchive_DestinationPath")->text(),
             QString::fromStdString(h.drive.Shown("/c/a.vyk.exe.vyk")));
    messagetest::QueueAnswer(umrClosed);
    toDefault->findChild<QPushButton*>("Button_WizardConvertSFXToDefault_Next")->click();
    QVERIFY(WaitForOperation());
    QCOMPARE(LastMessage(), QString("INFORMATION: *.VYK SFX archive file was converted successfuly to *.VYK archive."));
    toDefault->Close();
    // Converting back gives a file identical to the original archive.
    QCOMPARE(h.drive.ReadFile("c/a.vyk.exe.vyk"), h.drive.ReadFile("c/a.vyk"));

    // A plain program is not an SFX archive; nothing is loaded.
    Select(main, "plain.exe");
    messagetest::QueueAnswer(umrClosed);
    ops->StartConvertToDefault(osSelection);
    QCOMPARE(LastMessage(), QString("Selected file was not recognized as valid *.EXE SFX archive."));
    QVERIFY(!toDefault->isVisible());

    // Without modules the wizard does not open.
    gui::EngineState().sfxModules.clear();
    Select(main, "a.vyk");
    messagetest::QueueAnswer(umrClosed);
    ops->StartConvertToSFX(osSelection);
    QCOMPARE(LastMessage(), QString("WARNING: SFX modules are not loaded.\r\n(Note): Operations such as converting "
                                    "*.VYK file to *.VYK SFX will fail."));
    QVERIFY(!toSFX->isVisible());
  }

  // Paths typed in the host's form are taken, and a failure names the place
  // as this host does.
  void hostPathsTypedAndNamedInMessages() {
    Harness h;
    h.drive.WriteFile("src/a.txt", "alpha");
    QCOMPARE(h.Start({}), -1);
    TArchiveOperations* ops = h.App().Operations();
    TFormArchiveCreatePage0* page = h.App().CreatePage0();
    const std::string host = h.drive.host();
    ops->StartCreateArchive(osArguments, "C:\\src\\", "C:\\x.vyk");
    // A host path into a missing folder fails with error 5, and the message names the place in the
    // host's own form.
    page->findChild<QLineEdit*>("Edit_DestinationArchiveFile")->setText(QString::fromStdString(host + "/nodir/x.vyk"));
    messagetest::QueueAnswer(umrClosed);
    page->findChild<QPushButton*>("Button_CreateArchiveDialog_Next")->click();
    QVERIFY(WaitForOperation());
    QCOMPARE(messagetest::Log().back().kind, int(umkError));
    QCOMPARE(LastMessage(),
             QString::fromStdString("ERROR(5): Unable to create file. (\"" + h.drive.Shown("/nodir/x.vyk") + "\")"));

    ops->StartCreateArchive(osArguments, "C:\\src\\", "C:\\x.vyk");
    // Source and destination both given as host paths are accepted, and a valid archive is
    // written.
    page->findChild<QLineEdit*>("Edit_SourcePathOrFile")->setText(QString::fromStdString(host + "/src/"));
    page->findChild<QLineEdit*>("Edit_DestinationArchiveFile")->setText(QString::fromStdString(host + "/y.vyk"));
    messagetest::QueueAnswer(umrClosed);
    page->findChild<QPushButton*>("Button_CreateArchiveDialog_Next")->click();
    QVERIFY(WaitForOperation());
    QCOMPARE(LastMessage(), QString("INFORMATION: Archive file created."));
    QVERIFY(testsupport::ParseArchiveFile(host + "/y.vyk").ok());
  }

  void commandLineRowsRunTheirOperations() {
    Harness h;
    h.drive.WriteFile("src/a.txt", "a");
    QCOMPARE(guitest::MakeArchive("C:\\src\\", "C:\\a.vyk"), 0);
    // The answer is queued before Start because a path followed by /t runs the test during
    // start-up. Start still returns -1.
    messagetest::QueueAnswer(umrClosed);
    QCOMPARE(h.Start({"C:\\a.vyk", "/t"}), -1);
    QCOMPARE(LastMessage(), QString("Archive file structures seems to be correct."));
    Harness again;
    again.drive.WriteFile("src/a.txt", "a");
    // A source, an archive and /a open the create page filled with both paths, shown in the host's
    // form.
    QCOMPARE(again.Start({"C:\\src", "C:\\b.vyk", "/a"}), -1);
    QVERIFY(again.App().CreatePage0()->isVisible());
    QCOMPARE(again.App().CreatePage0()->findChild<QLineEdit*>("Edit_SourcePathOrFile")->text(),
             QString::fromStdString(again.drive.Shown("/src")));
    QCOMPARE(again.App().CreatePage0()->findChild<QLineEdit*>("Edit_DestinationArchiveFile")->text(),
             QString::fromStdString(again.drive.Shown("/b.vyk")));
  }

  // What creation had to leave out comes in one warning box after its
  // result: here a folder chain deeper than a host path may be.
  void createNamesFoldersLeftOut() {
    if (guitest::HostIsWindows()) QSKIP("Windows reaches paths of any length through its extended form");
    Harness h;
    h.drive.WriteFile("src/a.txt", "kept");
    const testsupport::TooDeepChain chain = testsupport::MakeTooDeepChain(h.drive.Shown("/src/deep"));
    QCOMPARE(h.Start({}), -1);
    h.App().Operations()->StartCreateArchive(osArguments, "C:\\src\\", "C:\\x.vyk");
    // Two answers are queued: one for the result box and one for the warning that follows it.
    messagetest::QueueAnswer(umrClosed);
    messagetest::QueueAnswer(umrClosed);
    h.App().CreatePage0()->findChild<QPushButton*>("Button_CreateArchiveDialog_Next")->click();
    QVERIFY(WaitForOperation());
    const auto& log = messagetest::Log();
    // The result is the second-to-last box, and the warning naming the left-out folder comes last.
    QVERIFY(log.size() >= 2);
    QCOMPARE(log[log.size() - 2].text, QString("INFORMATION: Archive file created."));
    QCOMPARE(log.back().kind, int(umkWarning));
    QCOMPARE(log.back().caption, QString(kCaptionWarning));
    const QString warning = log.back().text;
    QVERIFY2(warning.startsWith("WARNING: Folder could not be read, left out: \"" +
                                QString::fromStdString(h.drive.host()) + "/src/deep/ddd"),
             qPrintable(warning));
    QVERIFY2(warning.endsWith("\" (path too long)."), qPrintable(warning));
    QCOMPARE(messagetest::UnexpectedCount(), 0);
  }
};

GUI_TEST_CLASS(OperationsTest)
#include "operations_test.moc"
