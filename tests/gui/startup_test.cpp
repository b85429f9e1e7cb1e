// The start-up sequence: the module library's stops, the command-line
// commands and their checks, priority, geometry, the ways the program ends
// and the help file.
#include <QtTest>
#include <filesystem>

#include "gui/Application.h"
#include "gui/FormMain.h"
#include "gui/KeyTable.h"
#include "platform/platform.h"
#include "tests/gui/gui_test_support.h"

using namespace gui;
using guitest::Harness;

namespace {

// Gathers the text of each message messagetest has logged so far, in logged order, as std::string
// so the tests can compare it with std::vector literals.
std::vector<std::string> Texts() {
  std::vector<std::string> texts;
  for (const UserMessageRecord& record : messagetest::Log()) texts.push_back(record.text.toStdString());
  return texts;
}

const char kCreateExtension[] =
    "ERROR: File extension of the created archive file must be \".vyk\" (default) or \".exe\" (SFX) archive.";
// The matching text for commands that check a source archive, used by the "test x.txt" row.
const char kSourceExtension[] =
    "ERROR: File extension of the source archive file must be \".vyk\" (default) or \".exe\" (SFX) archive.";

}  // namespace

// Qt Test runs each private slot as a test function, and each test builds its own Harness, so no
// drive, configuration or desktop record carries over from one test to the next.
class StartUpTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls cleanup after every test function and after every data row, so a nonzero count
  // left by any single row fails that row.
  void cleanup() { QCOMPARE(messagetest::UnexpectedCount(), 0); }

  // Two ways the module library can stop start-up: the file is deleted, or it is 1083 zero bytes.
  // The expected warnings differ only in the number in parentheses.
  void moduleLibraryStopsEndTheProgramBeforeAnyCommand_data() {
    QTest::addColumn<QByteArray>("library");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QByteArray()
                             << "WARNING: Program was unable to find ZRBXSFXM.DAT file or other error occured while "
                                "loading the file. (1) This file contains SFX modules that can' be used.\r\n(Note): "
                                "Operations such as converting *.VYK file to *.VYK SFX will fail.";
    QByteArray empty(1083, '\0');  // a header that counts no module: the loader's result 2
    QTest::newRow("no modules") << empty
                                << "WARNING: Program was unable to find ZRBXSFXM.DAT file or other error occured while "
                                   "loading the file. (2) This file contains SFX modules that can' be used.\r\n(Note): "
                                   "Operations such as converting *.VYK file to *.VYK SFX will fail.";
  }
  // Start returns 1 here, where runs that carry on return -1. Exactly one logged message means the
  // /t command on the same line never ran.
  void moduleLibraryStopsEndTheProgramBeforeAnyCommand() {
    QFETCH(QByteArray, library);
    QFETCH(QString, message);
    Harness h;
    // An empty QByteArray marks the "missing" row. The drive's prog/ folder is the folder the
    // program reaches as C:\prog\, as the exit test below also relies on.
    if (library.isEmpty())
      platform::DeleteFile("C:\\prog\\ZRBXSFXM.DAT");
    else
      h.drive.WriteFile("prog/ZRBXSFXM.DAT", library.toStdString());
    // The warning waits for an answer, so one umrClosed is queued for it.
    messagetest::QueueAnswer(umrClosed);
    // The test command on the same line would show a message of its own.
    QCOMPARE(h.Start({"missing.vyk", "/t"}), 1);
    QCOMPARE(int(messagetest::Log().size()), 1);
    QCOMPARE(messagetest::Log()[0].text, message);
    QCOMPARE(messagetest::Log()[0].caption, QString(kCaptionWarning));
    QCOMPARE(messagetest::Log()[0].kind, int(umkWarning));
  }

  void commandLineChecksShowTheirMessagesAndTheProgramGoesOn_data() {
    // The first two arguments are always the paths (switches too), so the
    // empty-path rows take their command from the configuration file.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("configuration");
    QTest::addColumn<QStringList>("messages");
    // The add check compares extensions without regard to case: a.zip gets kCreateExtension, while
    // a.VYK in the next row shows no message at all.
    QTest::newRow("add a.zip") << QStringList{"C:\\data", "C:\\a.zip", "/a"} << QString()
                               << QStringList{kCreateExtension};
    QTest::newRow("add a.VYK") << QStringList{"C:\\data", "C:\\a.VYK", "/a"} << QString() << QStringList{};
    // Rows with no arguments take the command and the paths from the configuration file. Each
    // empty parameter has a message of its own, and the source is checked before the destination.
    QTest::newRow("add without source")
        << QStringList{} << QString("ApplicationCommand=add\r\n")
        << QStringList{"ERROR: Unable to create archive, because source path parameter is empty string."};
    QTest::newRow("add without destination")
        << QStringList{} << QString("ApplicationCommand=add\r\nApplicationSourcePath=C:\\data\r\n")
        << QStringList{"ERROR: Unable to create archive, because destination path parameter is empty string."};
    // The extension passes; the missing archive then cannot be loaded.
    QTest::newRow("extract checks the archive, not the folder")
        << QStringList{"x.vyk", "C:\\out", "/x"} << QString()
        << QStringList{"Archive contains error(s) and can't be extracted using this mode."};
    // The rejected name is the source x.rar, even though the destination ends in .vyk.
    QTest::newRow("extract x.rar")
        << QStringList{"x.rar", "C:\\out.vyk", "/x"} << QString()
        << QStringList{
               "ERROR: File extension of the extracted archive file must be \".vyk\" (default) or \".exe\" "
               "(SFX) archive."};
    QTest::newRow("extract without destination")
        << QStringList{} << QString("ApplicationCommand=extract\r\nApplicationSourcePath=x.vyk\r\n")
        << QStringList{"ERROR: Unable to extract archive, because destination path parameter is empty string."};
    // The missing-file message quotes the path exactly as it was typed, forward slash included.
    QTest::newRow("test a missing file, path as typed")
        << QStringList{"sub/x.vyk", "/t"} << QString() << QStringList{"ERROR: File does not exists. (\"sub/x.vyk\")"};
    QTest::newRow("test x.txt") << QStringList{"x.txt", "/t"} << QString() << QStringList{kSourceExtension};
    QTest::newRow("test without source")
        << QStringList{} << QString("ApplicationCommand=test\r\n")
        << QStringList{"ERROR: Unable to test archive file for errors. Source path parameter is empty string."};
    QTest::newRow("repair without source")
        << QStringList{} << QString("ApplicationCommand=repair\r\n")
        << QStringList{"ERROR: Unable to repair archive file. Source path parameter is empty string."};
    QTest::newRow("repair a missing file") << QStringList{"C:\\nothere.exe", "/r"} << QString()
                                           << QStringList{"ERROR: File does not exists. (\"C:\\nothere.exe\")"};
    QTest::newRow("view without source")
        << QStringList{} << QString("ApplicationCommand=view\r\n")
        << QStringList{"ERROR: Unable to view content of archive file. Source path parameter is empty string."};
    // Two commands fail on the same missing file, so the same text appears twice. The list
    // comparison at the end of the test also checks the order of the two messages.
    QTest::newRow("view, then test, both failing in order")
        << QStringList{"C:\\none.vyk", "/t", "/l", "/mt"} << QString()
        << QStringList{"ERROR: File does not exists. (\"C:\\none.vyk\")",
                       "ERROR: File does not exists. (\"C:\\none.vyk\")"};
  }
  // One umrClosed is queued for each expected message, so each expected message has its answer. A
  // return of -1 shows the program went on after the failed checks.
  void commandLineChecksShowTheirMessagesAndTheProgramGoesOn() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, configuration);
    QFETCH(QStringList, messages);
    Harness h;
    if (!configuration.isEmpty()) h.WriteConfiguration(configuration.toStdString());
    std::vector<std::string> args;
    for (const QString& a : arguments) args.push_back(a.toStdString());
    for (int i = 0; i < messages.size(); ++i) messagetest::QueueAnswer(umrClosed);
    QCOMPARE(h.Start(args), -1);
    QStringList shown;
    // Every logged message must be an error with only a Close button, whatever row produced it.
    for (const UserMessageRecord& record : messagetest::Log()) {
      shown << record.text;
      QCOMPARE(record.caption, QString(kCaptionError));
      QCOMPARE(record.buttons, int(umbClose));
    }
    QCOMPARE(shown, messages);
  }

  // Builds a real archive from C:\data\, which holds one file, then starts with the view command.
  // The archive view must be showing, and its content grid must hold 2 rows.
  void viewCommandShowsTheArchive() {
    Harness h;
    h.drive.WriteFile("data/a.txt", "alpha");
    QCOMPARE(guitest::MakeArchive("C:\\data\\", "C:\\a.vyk"), 0);
    QCOMPARE(h.Start({h.drive.Shown("/a.vyk"), "/l"}), -1);
    QVERIFY(h.Main()->Browser()->ArchiveViewShown());
    QCOMPARE(guitest::RowCount(h.Main()->findChild<QTableView*>("StringGrid_ArchiveFileContent")), 2);
  }

  // The rows show the slider at 5 minus the level for levels 0 to 5. For example, level 3 gives 5
  // - 3 = 2. Level 7 is outside that range: no level is applied, and the slider sits at 5, the
  // same as for level 0.
  void priorityLevelAndSlider_data() {
    QTest::addColumn<QString>("configuration");
    QTest::addColumn<QList<unsigned>>("recorded");
    QTest::addColumn<int>("slider");
    QTest::newRow("level 5") << QString("ApplicationPriorityLevel=5\r\n") << QList<unsigned>{5} << 0;
    QTest::newRow("level 0") << QString("ApplicationPriorityLevel=0\r\n") << QList<unsigned>{0} << 5;
    QTest::newRow("level 3") << QString("ApplicationPriorityLevel=3\r\n") << QList<unsigned>{3} << 2;
    QTest::newRow("level 7") << QString("ApplicationPriorityLevel=7\r\n") << QList<unsigned>{} << 5;
  }
  void priorityLevelAndSlider() {
    QFETCH(QString, configuration);
    QFETCH(QList<unsigned>, recorded);
    QFETCH(int, slider);
    Harness h;
    h.WriteConfiguration(configuration.toStdString());
    QCOMPARE(h.Start({}), -1);
    // The fake desktop records each priority level the program applied, so an empty list means
    // none was set.
    QCOMPARE(QList<unsigned>(h.desktop.priorityLevels.begin(), h.desktop.priorityLevels.end()), recorded);
    QCOMPARE(h.App().PrioritySliderPosition(), slider);
  }

  // With only a width stored, the window is centred horizontally. With a width of 760, x = centre
  // - 760 / 2 = centre - 380.
  void geometryRules() {
    {
      // No stored position: centred on the desktop.
      Harness h;
      QCOMPARE(h.Start({"/formwidth=760"}), -1);
      const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
      QCOMPARE(h.Main()->width(), 760);
      QCOMPARE(h.Main()->x(), desktop.center().x() - 760 / 2);
    }
    {
      Harness h;
      // The stored height of 900 is not kept. Hiding the window, resizing it to 700 and showing it
      // again brings back 580, so the height is reset on each show and not only at start.
      QCOMPARE(h.Start({"/formposx=100", "/formposy=0", "/formheight=900", "/formwidth=800"}), -1);
      QCOMPARE(h.Main()->pos(), QPoint(100, 0));
      // Shown, the window takes the minimum height whatever was stored.
      QCOMPARE(h.Main()->height(), 580);
      QCOMPARE(h.Main()->width(), 800);
      h.Main()->hide();
      h.Main()->resize(800, 700);
      h.Main()->show();
      QCOMPARE(h.Main()->height(), 580);
    }
    {
      // Stored 16-bit places are signed: a little left of the screen stays
      // there; far outside every screen the window is centred instead.
      Harness h;
      // A small negative x stays as stored. An x of 30000 lies outside the screen, so the window
      // is centred using its own width.
      QCOMPARE(h.Start({"/formposx=-30", "/formposy=5"}), -1);
      QCOMPARE(h.Main()->pos(), QPoint(-30, 5));
      Harness far;
      QCOMPARE(far.Start({"/formposx=30000", "/formposy=5"}), -1);
      const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
      QCOMPARE(far.Main()->x(), desktop.center().x() - far.Main()->width() / 2);
    }
  }

  // The close picture asks for a quit with code 0 but writes no arch.ini. ExitApplication asks for
  // a second quit and writes the window place to the Windows section.
  void exitWritesTheWindowPlaceAndTheClosePictureDoesNot() {
    Harness h;
    QCOMPARE(h.Start({"/formposx=30", "/formposy=20", "/formwidth=800"}), -1);
    QTest::mouseClick(h.Main()->CloseImage(), Qt::LeftButton);
    QCOMPARE(h.desktop.quits, std::vector<int>{0});
    QVERIFY(!h.drive.Exists("prog/arch.ini"));

    h.Main()->ExitApplication();
    QCOMPARE(h.desktop.quits.size(), size_t(2));
    // The fallback values of 0 and -1 are not the expected values, so a missing key fails the
    // comparison instead of passing by default.
    const std::optional<platform::ProfileFile> file = platform::ProfileFile::Load("C:\\prog\\arch.ini");
    QVERIFY(file.has_value());
    // No height was given at start, yet the value saved is the 580 the shown window took.
    QCOMPARE(file->ReadInteger("Windows", "MainFormHeight", 0), 580);
    QCOMPARE(file->ReadInteger("Windows", "MainFormWidth", 0), 800);
    QCOMPARE(file->ReadInteger("Windows", "MainFormPositionX", -1), 30);
    QCOMPARE(file->ReadInteger("Windows", "MainFormPositionY", -1), 20);

    // A folder that cannot take the file: the message, and the end all the same.
    platform::SetProgramFolder("C:\\missing\\");
    messagetest::QueueAnswer(umrClosed);
    h.Main()->ExitApplication();
    QCOMPARE(Texts().back(), std::string("Unable to save current configuration to file."));
    QCOMPARE(h.desktop.quits.size(), size_t(3));
  }

  // Without the help file, OpenHelpFile shows the host's missing-file message and opens nothing.
  // Once the file is written, the same call opens its path. The home page goes to the desktop as
  // an address, not as a document.
  void helpFileAndHomePage() {
    Harness h;
    QCOMPARE(h.Start({}), -1);
    messagetest::QueueAnswer(umrClosed);
    h.Main()->OpenHelpFile();
    const guitest::HelpFile help = guitest::ProgramHelpFile();
    QCOMPARE(Texts(), std::vector<std::string>{help.missingMessage});
    QVERIFY(h.desktop.documents.empty());
    h.drive.WriteFile(help.relative, "help");
    h.Main()->OpenHelpFile();
    QCOMPARE(h.desktop.documents, std::vector<std::string>{help.path});
    h.Main()->OpenHomePage();
    QCOMPARE(h.desktop.addresses, std::vector<std::string>{kHomePageAddress});

    // The help command of the command line opens it at start.
    Harness again;
    again.drive.WriteFile(help.relative, "help");
    QCOMPARE(again.Start({"/?"}), -1);
    QCOMPARE(again.desktop.documents.size(), size_t(1));
  }

  // The Help item finds the manual beside the program (as the build puts
  // it) and in the share folder of an installed layout (programs in
  // <prefix>/lib/zorbex/, the manual in <prefix>/share/zorbex/manual/),
  // preferring the one beside the program.
  void helpFindsTheManualWhereItIsKept() {
    // On hosts whose help file is not under a manual/ folder, the layouts below do not apply.
    if (guitest::ProgramHelpFile().relative.find("manual/") == std::string::npos)
      QSKIP("this host's help is one compiled file beside the program");
    // Each entry gives the program folder, the manual files to create on the drive, and the one
    // path that must be opened.
    struct Layout {
      const char* programFolder;
      std::vector<std::string> manuals;
      const char* opened;
    };
    // The third layout has a manual in both places, and the one beside the program must win. Files
    // written for earlier layouts stay on the drive, because one Harness serves all three layouts.
    const Layout layouts[] = {
        {"C:\\build\\bin\\", {"build/bin/manual/index.html"}, "C:\\build\\bin\\manual\\index.html"},
        {"C:\\usr\\lib\\zorbex\\",
         {"usr/share/zorbex/manual/index.html"},
         "C:\\usr\\share\\zorbex\\manual\\index.html"},
        {"C:\\opt\\lib\\zorbex\\",
         {"opt/share/zorbex/manual/index.html", "opt/lib/zorbex/manual/index.html"},
         "C:\\opt\\lib\\zorbex\\manual\\index.html"},
    };
    Harness h;
    QCOMPARE(h.Start({}), -1);
    for (const Layout& layout : layouts) {
      for (const std::string& manual : layout.manuals) h.drive.WriteFile(manual, "<html></html>");
      platform::SetProgramFolder(layout.programFolder);
      // The record is cleared so that each comparison sees only what this RunCommand opened.
      h.desktop.documents.clear();
      h.App().RunCommand(Command::Help);
      QCOMPARE(h.desktop.documents, std::vector<std::string>{layout.opened});
    }
    // No layout may produce a message, so each lookup succeeded without reporting anything.
    QVERIFY(Texts().empty());

    // A program folder at the top of a drive has no installed layout: the
    // message names the place beside the program.
    platform::SetProgramFolder("C:\\");
    messagetest::QueueAnswer(umrClosed);
    h.App().RunCommand(Command::Help);
    QCOMPARE(Texts(), std::vector<std::string>{"Unable to find help file. (" + h.drive.host() + "/manual/index.html)"});

    // The build puts the manual where the lookup expects it beside the
    // program: the copy of the built folder is found.
    std::filesystem::copy(std::string(ZORBEX_BIN_DIR) + "/manual", h.drive.host() + "/prog/manual",
                          std::filesystem::copy_options::recursive);
    platform::SetProgramFolder("C:\\prog\\");
    h.desktop.documents.clear();
    h.App().RunCommand(Command::Help);
    QCOMPARE(h.desktop.documents, std::vector<std::string>{"C:\\prog\\manual\\index.html"});
  }

  // 5.2 and 6.0 are rejected, while 6.1 and 10.0 are accepted, so among the cases checked the
  // lowest version accepted is 6.1.
  void versionRule() {
    QVERIFY(!WindowsVersionSupported(6, 0));
    QVERIFY(WindowsVersionSupported(6, 1));
    QVERIFY(WindowsVersionSupported(10, 0));
    QVERIFY(!WindowsVersionSupported(5, 2));
  }
};

GUI_TEST_CLASS(StartUpTest)
#include "startup_test.moc"
