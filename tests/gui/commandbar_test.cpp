// The command bar, the key table (keys sent through the main window as a
// user's would come), drops, the settings dialog and its writer, the wizard
// and the start-up screen switch.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QSlider>
#include <QTableWidget>
#include <QtTest>

#include "gui/ArchiveOperations.h"
#include "gui/CommandBar.h"
#include "gui/FormApplicationAbout.h"
#include "gui/FormApplicationInitialization.h"
#include "gui/FormApplicationSettingsPage0.h"
#include "gui/FormArchiveCreatePage0.h"
#include "gui/FormArchiveExtractPage0.h"
#include "gui/FormArchiveSetPasswordPage0.h"
#include "gui/FormMain.h"
#include "gui/FormWizardPage0.h"
#include "platform/platform.h"
#include "settings/options.h"
#include "tests/gui/gui_test_support.h"

using namespace gui;
using namespace guitest;

namespace {

// The tip widget's name is built from the key label: "DEL", for example, gives
// "Shape_ZXGUI_KeyTip_DEL".
bool TipVisible(TFormMain* main, const QString& key) {
  return main->findChild<QWidget*>("Shape_ZXGUI_KeyTip_" + key)->isVisible();
}

// A key as the user's keyboard sends it: through the main window.
void Press(TFormMain* main, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // The key goes to the window handle, so Qt delivers it to whichever widget holds focus at that
  // moment: the grid in keyTable, the path box in the Delete case.
  QTest::keyClick(main->windowHandle(), key, modifiers);
}

}  // namespace

class CommandBarTest : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { QCOMPARE(messagetest::UnexpectedCount(), 0); }

  // Each row gives a key, its modifiers as an int and an outcome word that keyTable checks. Rows
  // named as picking no page, such as Alt+Shift+F and Home alone, expect page 1.
  void keyTable_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expect");
    const int alt = Qt::AltModifier;
    QTest::newRow("Alt+F") << int(Qt::Key_F) << alt << QString("page 0");
    // The keypad modifier is ORed into Alt, so Alt+Numpad 6 reaches the same page as Alt+F.
    QTest::newRow("Alt+Numpad 6") << int(Qt::Key_6) << int(alt | Qt::KeypadModifier) << QString("page 0");
    QTest::newRow("Alt+O") << int(Qt::Key_O) << alt << QString("page 2");
    QTest::newRow("Alt+H") << int(Qt::Key_H) << alt << QString("page 3");
    QTest::newRow("Alt+Shift+F is no page key") << int(Qt::Key_F) << int(alt | Qt::ShiftModifier) << QString("page 1");
    QTest::newRow("Alt+F1 sets the password") << int(Qt::Key_F1) << alt << QString("password");
    QTest::newRow("Alt+P") << int(Qt::Key_P) << alt << QString("password");
    QTest::newRow("Alt+F4 exits") << int(Qt::Key_F4) << alt << QString("exit");
    QTest::newRow("Alt+E exits") << int(Qt::Key_E) << alt << QString("exit");
    QTest::newRow("Shift+Escape exits") << int(Qt::Key_Escape) << int(Qt::ShiftModifier) << QString("exit");
    QTest::newRow("Alt+F9 extracts") << int(Qt::Key_F9) << alt << QString("extract");
    QTest::newRow("Ctrl+Delete deletes") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << QString("delete");
    QTest::newRow("Alt+Home") << int(Qt::Key_Home) << alt << QString("home page");
    QTest::newRow("Home alone") << int(Qt::Key_Home) << 0 << QString("page 1");
    QTest::newRow("Alt+W") << int(Qt::Key_W) << alt << QString("wizard");
    QTest::newRow("Alt+G") << int(Qt::Key_G) << alt << QString("settings");
    QTest::newRow("Alt+B") << int(Qt::Key_B) << alt << QString("about");
    QTest::newRow("Alt+L") << int(Qt::Key_L) << alt << QString("help");
    QTest::newRow("Alt+R") << int(Qt::Key_R) << alt << QString("repair");
    QTest::newRow("Alt+keypad / is Alt+O") << int(Qt::Key_Slash) << int(alt | Qt::KeypadModifier) << QString("page 2");
    QTest::newRow("Alt+keypad * shows tips")
        << int(Qt::Key_Asterisk) << int(alt | Qt::KeypadModifier) << QString("page 1");
    QTest::newRow("Alt+T tests") << int(Qt::Key_T) << alt << QString("test");
    QTest::newRow("Escape exits") << int(Qt::Key_Escape) << 0 << QString("exit");
  }
  // Every row starts a fresh harness, so an exit or an open dialog from one row cannot affect the
  // next.
  void keyTable() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expect);
    Harness h;
    h.drive.WriteFile("d/a.vyk.txt", "x");
    h.drive.WriteFile("d/a.txt", "x");
    QCOMPARE(h.Start({}), -1);
    TFormMain* main = h.Main();
    // Waits for the window to become active, so the keys sent below reach it.
    QVERIFY(QTest::qWaitForWindowActive(main));
    TypePath(main, "C:\\d\\");
    Select(main, "a.txt");
    // Focus goes to the grid so Delete and the other commands act on the selected a.txt.
    FolderGrid(main)->setFocus();
    // Outcomes that show a message box get their answer queued before the key is sent. For delete,
    // No keeps a.txt.
    if (expect == "delete") messagetest::QueueAnswer(umrNo);
    if (expect == "repair") messagetest::QueueAnswer(umrClosed);
    if (expect == "help") messagetest::QueueAnswer(umrClosed);
    if (expect == "test") messagetest::QueueAnswer(umrClosed);
    Press(main, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (expect.startsWith("page")) {
      // mid(5) drops the five characters of "page ", so "page 2" gives 2 to compare with the
      // current page.
      QCOMPARE(int(main->CommandBar()->CurrentPage()), expect.mid(5).toInt());
    } else if (expect == "password") {
      QVERIFY(h.App().PasswordPage()->isVisible());
      // The password page disables the main window while it is shown.
      QVERIFY(!main->isEnabled());
    } else if (expect == "exit") {
      // Exit is recorded as one quit with code 0 and leaves prog/arch.ini on the drive.
      QCOMPARE(h.desktop.quits, std::vector<int>{0});
      QVERIFY(h.drive.Exists("prog/arch.ini"));
    } else if (expect == "extract") {
      QCOMPARE(main->findChild<QLabel*>("Label_Information")->text(),
               QString("Unable to extract object of selected type."));
    } else if (expect == "delete") {
      QCOMPARE(LastMessage(),
               QString::fromStdString("Are you sure want to delete \"" + h.drive.Shown("/d/a.txt") + "\" ?"));
    } else if (expect == "home page") {
      // The home page is requested through the desktop stub, which records exactly one address.
      QCOMPARE(h.desktop.addresses.size(), size_t(1));
    } else if (expect == "wizard") {
      QVERIFY(h.App().WizardPage()->isVisible());
    } else if (expect == "settings") {
      QVERIFY(h.App().SettingsPage()->isVisible());
    } else if (expect == "about") {
      QVERIFY(h.App().AboutPage()->isVisible());
    } else if (expect == "help") {
      // The expected text comes from ProgramHelpFile().missingMessage.
      QCOMPARE(LastMessage(), QString::fromStdString(guitest::ProgramHelpFile().missingMessage));
    } else if (expect == "test") {
      // The test command needs a .vyk selection, and a.txt is selected.
      QCOMPARE(LastMessage(), QString("Please select *.VYK archive file for this operation."));
    } else if (expect == "repair") {
      QCOMPARE(LastMessage(), QString("File format not supported."));
    }
    // Every outcome except page changes and exit must leave the quit list empty.
    if (!expect.startsWith("page") && expect != "exit") QVERIFY(h.desktop.quits.empty());
  }

  void keysDoNothingWhileADialogIsOpen() {
    Harness h;
    h.drive.WriteFile("d/a.txt", "x");
    QCOMPARE(h.Start({}), -1);
    TFormMain* main = h.Main();
    QVERIFY(QTest::qWaitForWindowActive(main));
    TypePath(main, "C:\\d\\");
    Select(main, "a.txt");
    // The settings dialog disables the main window, and the keys below must then have no effect.
    h.App().RunCommand(Command::Settings);
    QVERIFY(!main->isEnabled());
    for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Escape}) Press(main, key);
    Press(main, Qt::Key_F, Qt::AltModifier);
    QVERIFY(messagetest::Log().empty());
    QVERIFY(h.desktop.quits.empty());
    // Alt+F would pick page 0, so the page staying cpHome shows the key was blocked.
    QCOMPARE(int(main->CommandBar()->CurrentPage()), int(cpHome));
    QVERIFY(h.drive.Exists("d/a.txt"));
  }

  void keyTipsAndPages() {
    Harness h;
    QCOMPARE(h.Start({}), -1);
    TFormMain* main = h.Main();
    TCommandBar* bar = main->CommandBar();
    QVERIFY(QTest::qWaitForWindowActive(main));
    QCOMPARE(int(bar->CurrentPage()), int(cpHome));
    // The Debug item is hidden on Home.
    QVERIFY(!main->findChild<QWidget*>("Image_ZXGUI_Home_Debug")->isVisible());
    QVERIFY(main->findChild<QWidget*>("Image_ZXGUI_Home_Create")->isVisible());

    // Alt alone: the tabs' tips and the page's; not " D ", not the other pages'.
    QTest::keyPress(main->windowHandle(), Qt::Key_Alt, Qt::AltModifier);
    for (const char* key : {"F", "M", "O", "H", "A", "X", "P", "I", "N", "T", "V", "DEL", "W", "R", "S", "K"})
      QVERIFY2(TipVisible(main, key), key);
    for (const char* key : {"D", "E", "G", "L", "Home", "B"}) QVERIFY2(!TipVisible(main, key), key);
    // After the first Alt, tips are not allowed again until the timer ticks.
    QVERIFY(!bar->KeyTipsAllowed());
    // A second Alt before the tick adds nothing, even on another page.
    bar->ShowCommandPage(cpHelp);
    QTest::keyPress(main->windowHandle(), Qt::Key_Alt, Qt::AltModifier);
    QVERIFY(!TipVisible(main, "L"));
    // The tick hides every tip and allows tips again. The timer stays active with a 2000 ms
    // interval.
    bar->TimerTick();
    for (const char* key : {"F", "A", "DEL", "D"}) QVERIFY2(!TipVisible(main, key), key);
    QVERIFY(bar->KeyTipsAllowed());
    QCOMPARE(bar->Timer()->interval(), 2000);
    QVERIFY(bar->Timer()->isActive());

    // The Help page's items stand at the left edge.
    QTest::keyPress(main->windowHandle(), Qt::Key_Alt, Qt::AltModifier);
    for (const char* key : {"L", "Home", "B"}) QVERIFY2(TipVisible(main, key), key);
    // The Help page's three items stand 46 pixels apart: 13, 59 and 105.
    QCOMPARE(main->findChild<QWidget*>("Image_ZXGUI_Help_Help")->x(), 13);
    QCOMPARE(main->findChild<QWidget*>("Image_ZXGUI_Help_Home")->x(), 59);
    QCOMPARE(main->findChild<QWidget*>("Image_ZXGUI_Help_About")->x(), 105);
    QVERIFY(!main->findChild<QWidget*>("Image_ZXGUI_Home_Create")->isVisible());
    // The active-group shape moves to the Help tab label's x.
    QCOMPARE(main->findChild<QWidget*>("Shape_ZXGUI_MainMenu_ActiveCommandsGroup")->x(),
             main->findChild<QWidget*>("Label_ZXGUI_MainMenu_Help")->x());

    // Hovering the current tab shows no marker; another tab shows it.
    auto* hover = main->findChild<QWidget*>("Shape_ZXGUI_MainMenu_SpeculativeSelectedCommandsGroup");
    // Enter and Leave are sent straight to the labels rather than moving the mouse.
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(main->findChild<QWidget*>("Label_ZXGUI_MainMenu_Help"), &enter);
    QVERIFY(!hover->isVisible());
    QApplication::sendEvent(main->findChild<QWidget*>("Label_ZXGUI_MainMenu_File"), &enter);
    QVERIFY(hover->isVisible());
    QApplication::sendEvent(main->findChild<QWidget*>("Label_ZXGUI_MainMenu_File"), &leave);
    QVERIFY(!hover->isVisible());

    // Items run their command on a click; the conversion captions do not.
    bar->ShowCommandPage(cpOptions);
    // A click on an item's label runs its command: here it opens settings.
    QTest::mouseClick(main->findChild<QWidget*>("Label_ZXGUI_Options_Settings"), Qt::LeftButton);
    QVERIFY(h.App().SettingsPage()->isVisible());
    // Settings is closed so the main window takes clicks again.
    h.App().SettingsPage()->Close();
    bar->ShowCommandPage(cpHome);
    // Only one answer is queued, for the image click; the caption click must log nothing.
    messagetest::QueueAnswer(umrClosed);
    QTest::mouseClick(main->findChild<QWidget*>("Label_ZXGUI_Home_ConvertToSFX"), Qt::LeftButton);
    QVERIFY(messagetest::Log().empty());
    QTest::mouseClick(main->findChild<QWidget*>("Image_ZXGUI_Home_ConvertToSFX"), Qt::LeftButton);
    // The one logged message comes from the conversion's check.
    QCOMPARE(int(messagetest::Log().size()), 1);  // the conversion's own check answered
  }

  void deleteTypedInThePathBoxEditsTheText() {
    Harness h;
    h.drive.WriteFile("d/a.txt", "x");
    QCOMPARE(h.Start({}), -1);
    TFormMain* main = h.Main();
    QVERIFY(QTest::qWaitForWindowActive(main));
    TypePath(main, "C:\\d\\");
    Select(main, "a.txt");
    auto* box = main->findChild<QComboBox*>("ComboBoxEx_CurrentPath");
    box->setFocus();
    // With the cursor at 0, Delete removes the leading 'C', which leaves ":\\d\\" and deletes no
    // file.
    box->lineEdit()->setCursorPosition(0);
    Press(main, Qt::Key_Delete);
    QVERIFY(messagetest::Log().empty());
    QVERIFY(h.drive.Exists("d/a.txt"));
    QCOMPARE(box->currentText(), QString(":\\d\\"));
  }

  void drops() {
    Harness h;
    h.drive.WriteFile("data/report.txt", "r");
    h.drive.WriteFile("data/README", "r");
    h.drive.WriteFile("data/b.txt", "b");
    h.drive.WriteFile("x/a.vyk", "not really");
    h.drive.MakeDir("e");
    // Maps drive C to the host root and E to its e folder. ReloadDriveMap makes the platform read
    // the new map.
    qputenv("ZORBEX_DRIVES", QByteArray::fromStdString("C=" + h.drive.host() + ";E=" + h.drive.host() + "/e"));
    platform::ReloadDriveMap();
    // The skip happens when E does not come back with drive type 3.
    if (platform::GetDriveType('E') != 3) QSKIP("this host has no drive map to give the drive E:");
    QCOMPARE(h.Start({}), -1);
    TFormMain* main = h.Main();
    TFormArchiveCreatePage0* create = h.App().CreatePage0();
    // Converts host paths to local-file URLs and drops them on the main window.
    auto drop = [&](std::initializer_list<std::string> hostPaths) {
      QList<QUrl> urls;
      for (const std::string& p : hostPaths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
      main->DropUrls(urls);
    };
    const std::string root = h.drive.host();
    // Each case gives the dropped host paths, the expected source text with a ';' after every
    // path, and the proposed archive path.
    struct Case {
      std::vector<std::string> paths;
      std::string sources;
      std::string archive;
    } cases[] = {{{root + "/data/report.txt"}, root + "/data/report.txt;", root + "/data/report.vyk"},
                 {{root + "/data/README"}, root + "/data/README;", root + "/data/README.vyk"},
                 {{root + "/data"}, root + "/data;", root + "/data.vyk"},
                 {{root + "/e/"}, root + "/e/;", root + "/e/E_drive.vyk"},
                 {{root + "/data/report.txt", root + "/data/b.txt"},
                  root + "/data/report.txt;" + root + "/data/b.txt;",
                  "multipleobjects.vyk"}};
    // Every case opens the create page, checks both fields, then closes it before the next drop.
    for (const Case& c : cases) {
      QList<QUrl> urls;
      for (const std::string& p : c.paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
      main->DropUrls(urls);
      QVERIFY(create->isVisible());
      QCOMPARE(create->findChild<QLineEdit*>("Edit_SourcePathOrFile")->text(), QString::fromStdString(c.sources));
      QCOMPARE(create->findChild<QLineEdit*>("Edit_DestinationArchiveFile")->text(), QString::fromStdString(c.archive));
      create->Close();
    }
    // The external list holds two entries after the last case, which dropped two paths.
    QCOMPARE(main->findChild<QListWidget*>("ListBox_DragDropFilesExternal")->count(), 2);
    // An archive with another file: the message, nothing started.
    messagetest::QueueAnswer(umrClosed);
    // An archive dropped together with another file shows the message and opens no create page.
    drop({root + "/data/b.txt", root + "/x/a.vyk"});
    QCOMPARE(LastMessage(), QString("To extract more *.VYK files selected from outside this application please drag "
                                    "& drop them separately."));
    QVERIFY(!create->isVisible());
    // An archive alone goes to extraction (this one does not load).
    messagetest::QueueAnswer(umrClosed);
    // A .vyk dropped alone goes to extraction. Its content "not really" fails to load, and that
    // shows this message.
    drop({root + "/x/a.vyk"});
    QCOMPARE(LastMessage(), QString("Archive contains error(s) and can't be extracted using this mode."));
    // Nothing that is not a local file.
    main->DropUrls({QUrl("sftp://host/data/file.txt")});
    QVERIFY(!create->isVisible());
    QVERIFY(main->isEnabled());
    // Sets the drive map back to C only, so drive E does not carry into later cases.
    qputenv("ZORBEX_DRIVES", QByteArray::fromStdString("C=" + h.drive.host()));
    platform::ReloadDriveMap();
  }

  void archiveDropProposesItsFolder() {
    Harness h;
    h.drive.WriteFile("src/a.txt", "a");
    QCOMPARE(guitest::MakeArchive("C:\\src\\", "C:\\x\\a.vyk"), 0);
    QCOMPARE(h.Start({}), -1);
    h.Main()->DropUrls({QUrl::fromLocalFile(QString::fromStdString(h.drive.Shown("/x/a.vyk")))});
    TFormArchiveExtractPage0* extract = h.App().ExtractPage0();
    QVERIFY(extract->isVisible());
    QCOMPARE(extract->findChild<QLineEdit*>("Edit_SourceArchiveFilePath")->text(),
             QString::fromStdString(h.drive.Shown("/x/a.vyk")));
    // The proposed destination is the archive path without ".vyk": /x/a.vyk gives /x/a.
    QCOMPARE(extract->findChild<QLineEdit*>("Edit_DestinationPath")->text(),
             QString::fromStdString(h.drive.Shown("/x/a")));
  }

  void settingsDialog() {
    Harness h;
    // The form position and width given here are checked later, read back from the saved INI.
    QCOMPARE(h.Start({"/formposx=20", "/formposy=10", "/formwidth=800"}), -1);
    TFormApplicationSettingsPage0* page = h.App().SettingsPage();
    h.App().RunCommand(Command::Settings);
    QVERIFY(page->isVisible());
    struct Case {
      const char* text;
      const char* message;
      const char* after;
    } cases[] = {{"100",
                  "WARNING: Entered value for compression prediction maximal files count violates the range. "
                  "Reseting to value 1024.",
                  "1024"},
                 {"70000",
                  "WARNING: Entered value for compression prediction maximal files count violates the range. "
                  "Reseting to value 1024.",
                  "1024"},
                 {"abc",
                  "WARNING: Entered invalid value for compression prediction maximal files count.\r\n\r\n"
                  "Please enter correct value.",
                  "abc"}};
    for (const Case& c : cases) {
      page->findChild<QLineEdit*>("Edit_SettingsCompressionPredictionMaxFilesLookupCount")->setText(c.text);
      messagetest::QueueAnswer(umrClosed);
      // CloseClicked checks the field first, and a bad value keeps the dialog open.
      page->CloseClicked();
      QCOMPARE(LastMessage(), QString(c.message));
      QCOMPARE(page->findChild<QLineEdit*>("Edit_SettingsCompressionPredictionMaxFilesLookupCount")->text(),
               QString(c.after));
      QVERIFY(page->isVisible());
    }
    // 4096 is accepted and is the value that the save below must write.
    page->findChild<QLineEdit*>("Edit_SettingsCompressionPredictionMaxFilesLookupCount")->setText("4096");

    // The slider, top is "Realtime": applied at once, saved as level 5.
    h.desktop.priorityLevels.clear();
    page->findChild<QSlider*>("TrackBar_ApplicationPriorityLevel")->setValue(0);
    QCOMPARE(h.desktop.priorityLevels, std::vector<unsigned>{5});
    // Unchecking the box applies at once, giving the same grid width as with the panel off.
    page->findChild<QCheckBox*>("CheckBox_SettingsDialog_EnablePredictionPanel")->click();
    QVERIFY(!settings::Options.EnableCompressionPredictionPanel);
    QCOMPARE(FolderGrid(h.Main())->width(), h.Main()->width() - 24);
    messagetest::QueueAnswer(umrClosed);
    // Saving shows its message and keeps the dialog open.
    page->SaveClicked();
    QCOMPARE(LastMessage(), QString("Configuration saved to file."));
    QVERIFY(page->isVisible());

    // The programs read exactly this file at their next start.
    settings::TZorbexCommandLineOptions next;
    // Parsing with no arguments reads only the INI. The values come back as the slider, the
    // checkbox, the field and the start options set them.
    QCOMPARE(int(settings::ParseCommandLineOptions({}, "C:\\prog\\ZORBEX.INI", true, next)), 0);
    QCOMPARE(int(next.ApplicationPriorityLevel), 5);
    QVERIFY(!next.EnableCompressionPredictionPanel);
    QCOMPARE(int(next.CompressionPredictionMaxFilesLookupCount), 4096);
    QCOMPARE(int(next.MainFormWidth), 800);
    QCOMPARE(int(next.MainFormPositionX), 20);
    QCOMPARE(int(next.MainFormPositionY), 10);
    // Keys it does not own are kept.
    QVERIFY(h.drive.ReadFile("prog/ZORBEX.INI").find("ArchiveExtractForceCreateDestinationPaths=Yes") !=
            std::string::npos);

    // The archive type the create dialog shows is what is saved, for every
    // entry of its module list, and what the create dialog shows at the next
    // start; the MS-DOS entries never stay chosen.
    TFormArchiveCreatePage0* create = h.App().CreatePage0();
    const struct {
      bool sfx;
      int entry;
      const char* saved;
    } types[] = {{true, 0, "1"}, {true, 1, "2"}, {true, 2, "3"}, {true, 3, "4"}, {true, 4, "1"}, {false, 2, "0"}};
    for (const auto& t : types) {
      create->findChild<QCheckBox*>("CheckBox_CreateArchiveDialog_CreateSFX")->setChecked(t.sfx);
      create->SFXBoxChanged();
      if (t.entry == 4) messagetest::QueueAnswer(umrClosed);  // MS-DOS: told, and back to the first entry
      create->findChild<QComboBox*>("ComboBox_SFXModuleType")->setCurrentIndex(t.entry);
      messagetest::QueueAnswer(umrClosed);
      page->SaveClicked();
      QCOMPARE(LastMessage(), QString("Configuration saved to file."));
      const std::string saved = h.drive.ReadFile("prog/ZORBEX.INI");
      // A newline on each side makes the search match a whole line, not the tail of a longer key.
      QVERIFY2(saved.find(std::string("\nCompressionArchiveType=") + t.saved + "\n") != std::string::npos,
               saved.c_str());
    }
    create->findChild<QCheckBox*>("CheckBox_CreateArchiveDialog_CreateSFX")->setChecked(true);
    create->SFXBoxChanged();
    // Entry 2 is saved, then the dialog is changed without saving, so the reload below must bring
    // back the saved choice.
    create->findChild<QComboBox*>("ComboBox_SFXModuleType")->setCurrentIndex(2);
    messagetest::QueueAnswer(umrClosed);
    page->SaveClicked();
    create->findChild<QCheckBox*>("CheckBox_CreateArchiveDialog_CreateSFX")->setChecked(false);
    create->SFXBoxChanged();
    create->findChild<QComboBox*>("ComboBox_SFXModuleType")->setCurrentIndex(0);
    // The next start: the options read again, then shown in the dialogs.
    QCOMPARE(int(settings::ParseCommandLineOptions({}, "C:\\prog\\ZORBEX.INI", true, settings::Options)), 0);
    // Copying the reloaded options into the dialogs shows SFX checked and entry 2, which is
    // ArchiveType 3.
    h.App().Operations()->CopyOptionsIntoDialogs();
    QVERIFY(create->findChild<QCheckBox*>("CheckBox_CreateArchiveDialog_CreateSFX")->isChecked());
    QCOMPARE(create->findChild<QComboBox*>("ComboBox_SFXModuleType")->currentText(), QString("WIN64SFX (TUI)"));
    QCOMPARE(int(settings::Options.ArchiveType), 3);

    // A folder that cannot take the file: the error, the dialog stays.
    platform::SetProgramFolder("C:\\missing\\");
    messagetest::QueueAnswer(umrClosed);
    page->SaveClicked();
    QCOMPARE(LastMessage(), QString("Unable to save configuration to file."));
    QCOMPARE(messagetest::Log().back().kind, int(umkError));
    page->CloseClicked();
    // Closing after the failed save hides the page and enables the main window again.
    QVERIFY(!page->isVisible());
    QVERIFY(h.Main()->isEnabled());
  }

  void wizardUnpack() {
    Harness h;
    h.drive.WriteFile("src/a.txt", "a");
    QCOMPARE(guitest::MakeArchive("C:\\src\\", "C:\\w\\a.vyk"), 0);
    h.drive.MakeDir("w/folder");
    QCOMPARE(h.Start({}), -1);
    TFormMain* main = h.Main();
    TypePath(main, "C:\\w\\");
    TFormWizardPage0* wizard = h.App().WizardPage();
    h.App().RunCommand(Command::Wizard);
    // Unpack is chosen, and the selection in the main grid decides what Next does.
    wizard->findChild<QRadioButton*>("RadioButton_WizardDialog_Unpack")->setChecked(true);
    Select(main, "folder");
    // With a folder selected, Next reports the error on the information label and the wizard
    // stays.
    wizard->findChild<QPushButton*>("Button_WizardDialog_Next")->click();
    QCOMPARE(main->findChild<QLabel*>("Label_Information")->text(),
             QString("Unable to extract object of selected type."));
    QVERIFY(wizard->isVisible());
    Select(main, "a.vyk");
    wizard->findChild<QPushButton*>("Button_WizardDialog_Next")->click();
    QVERIFY(h.App().ExtractPage0()->isVisible());
    QVERIFY(wizard->isVisible());  // it stays behind
    h.App().ExtractPage0()->Close();
    // Closing the extract page leaves the main window disabled while the wizard is still shown.
    QVERIFY(!main->isEnabled());  // the wizard is still open
    wizard->findChild<QPushButton*>("Button_WizardDialog_Cancel")->click();
    QVERIFY(main->isEnabled());
  }

  void startUpScreenOnlyWhenAsked() {
    {
      // The inner scope destroys this harness before the second one starts.
      Harness h;
      QCOMPARE(h.Start({"/mt"}), -1);  // with "/screen-"
      // With "/mt" the start-up screen never gets a window handle.
      QVERIFY(h.App().StartUpScreen()->windowHandle() == nullptr);
    }
    Harness h;
    QCOMPARE(h.Start({}), -1);
    QVERIFY(h.App().StartUpScreen()->windowHandle() != nullptr);
    // Without it, the screen has a window but is hidden again by the time Start returns.
    QVERIFY(!h.App().StartUpScreen()->isVisible());
  }
};

GUI_TEST_CLASS(CommandBarTest)
#include "commandbar_test.moc"
