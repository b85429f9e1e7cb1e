// The browser: the folder listing and its order, navigation, the totals
// line, the SFX probe, the archive view and the way back, the prediction
// panel, delete and view.
#include <QComboBox>
#include <QTableView>
#include <QtTest>

#include "engine/conversion.h"
#include "engine/sfx_modules.h"
#include "engine/state.h"
#include "gui/EngineRunner.h"
#include "gui/FormMain.h"
#include "gui/GUIFolderTreeFramework.h"
#include "gui/PredictionPanel.h"
#include "gui/Widgets.h"
#include "platform/platform.h"
#include "tests/gui/gui_test_support.h"

using namespace gui;
using namespace guitest;

namespace {

QStringList Names(const TFolderListing& listing) {
  QStringList names;
  for (const TFSRecord& record : listing.Records) names << QString::fromStdString(record.FSName);
  return names;
}

// Both helpers find their widget by object name each time they are called, so a test reads the
// label or grid as it is at that moment.
QTableView* ArchiveGrid(TFormMain* main) { return main->findChild<QTableView*>("StringGrid_ArchiveFileContent"); }
QString Information(TFormMain* main) { return main->findChild<QLabel*>("Label_Information")->text(); }

}  // namespace

// Each private slot is one Qt Test case, run in declaration order. Every case builds its own drive
// or harness, so no case depends on files or state left by another.
class BrowserTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test runs cleanup after every test function. A nonzero messagetest::UnexpectedCount fails
  // the case that just ran, so each message box a case triggers needs its answer queued before the
  // call that shows it.
  void cleanup() { QCOMPARE(messagetest::UnexpectedCount(), 0); }

  void listingOrder() {
    // Files written as "d/..." are listed below as "C:\\d", so the temporary drive's root is what
    // the engine sees as C:.
    testsupport::TempDrive drive;
    drive.WriteFile("d/B.txt", "b");
    drive.WriteFile("d/a.txt", "a");
    drive.WriteFile("d/c", "c");
    drive.MakeDir("d/Zeta");
    drive.MakeDir("d/alpha");
    drive.MakeDir("target");
    // The skip comes before any listing, so a host without symbolic links runs none of this case.
    if (!drive.MakeFolderLink("target", "d/link")) QSKIP("this host gives this user no symbolic links");
    TFolderListing listing;
    // The path goes in without a trailing separator and CurrentPath comes back with one added. A
    // return of 0 marks a folder that was listed.
    QCOMPARE(int(ListFolder("C:\\d", listing)), 0);
    QCOMPARE(listing.CurrentPath, std::string("C:\\d\\"));
    // The expected order puts ".." first, then folders and the link together without regard to
    // case (alpha, link, Zeta), then files the same way (a.txt, B.txt, c).
    QCOMPARE(Names(listing), (QStringList{"..", "alpha", "link", "Zeta", "a.txt", "B.txt", "c"}));
    // Index 0 is the "..", and index 2 is "link", which keeps its own type even though it sorts
    // among the folders.
    QCOMPARE(int(listing.Records[0].FSType), int(fsEntryToUpperFolder));
    QCOMPARE(int(listing.Records[2].FSType), int(fsSymLink));

    // A root has no way up; a file keeps the listing; a missing folder clears it.
    QCOMPARE(int(ListFolder("C:\\", listing)), 0);
    QVERIFY(!Names(listing).contains(".."));
    // A path naming a file returns 1. CurrentPath is still "C:\\" from the previous call, which
    // shows the listing was left as it was.
    QCOMPARE(int(ListFolder("C:\\d\\a.txt", listing)), 1);
    QCOMPARE(listing.CurrentPath, std::string("C:\\"));
    // A folder that does not exist returns 2 and empties both CurrentPath and Records. An empty
    // path gives the same code.
    QCOMPARE(int(ListFolder("C:\\nothere", listing)), 2);
    QVERIFY(listing.CurrentPath.empty() && listing.Records.empty());
    QCOMPARE(int(ListFolder("", listing)), 2);

    // SortFolderListing returns 1 on an empty array and 2 when two records are both "..". In the
    // second case it leaves the array at its two entries rather than dropping one.
    TFSRecordArray none;
    QCOMPARE(int(SortFolderListing(none)), 1);
    TFSRecordArray twoWaysUp(2);
    twoWaysUp[0].FSType = twoWaysUp[1].FSType = fsEntryToUpperFolder;
    QCOMPARE(int(SortFolderListing(twoWaysUp)), 2);
    QCOMPARE(int(twoWaysUp.size()), 2);
  }

  // Only ".exe" files are probed, with their full path; a file marked by an
  // earlier listing goes back to a plain file when the probe says no.
  void markSFXArchivesProbesExecutablesOnly() {
    TFolderListing listing;
    listing.CurrentPath = "C:\\box\\";
    // Each row gives a record's type before marking and the type it must have afterwards.
    const struct {
      const char* name;
      TFSType type;
      TFSType marked;
    } rows[] = {{"..", fsEntryToUpperFolder, fsEntryToUpperFolder},
                {"dir.exe", fsFolder, fsFolder},
                {"a.exe", fsFile, fsSFXArchive},
                {"B.EXE", fsFile, fsSFXArchive},
                {"plain.exe", fsSFXArchive, fsFile},
                {"a.vyk", fsFile, fsFile}};
    // The three trailing fields are zero; only the type and name take part in the marking.
    for (const auto& row : rows) listing.Records.push_back({row.type, row.name, 0, 0, 0});
    std::vector<std::string> probed;
    // The probe records every path it is asked about and answers yes for all of them except
    // plain.exe.
    MarkSFXArchives(listing, [&probed](const std::string& path) {
      probed.push_back(path);
      return path != "C:\\box\\plain.exe";
    });
    // Probing follows record order. "..", the folder dir.exe and a.vyk are never probed, and B.EXE
    // is probed, so the extension test ignores case.
    QCOMPARE(probed, (std::vector<std::string>{"C:\\box\\a.exe", "C:\\box\\B.EXE", "C:\\box\\plain.exe"}));
    // plain.exe entered as fsSFXArchive and must leave as fsFile, because the probe answered no.
    for (size_t i = 0; i < std::size(rows); ++i) QCOMPARE(int(listing.Records[i].FSType), int(rows[i].marked));
  }

  void totalsLineAndNavigation() {
    Harness h;
    h.drive.WriteFile("one/sub/x", "");
    h.drive.WriteFile("one/ten.bin", "0123456789");
    h.drive.MakeDir("empty");
    // Start with no arguments returns -1 here, as it does in every case that brings the main
    // window up.
    QCOMPARE(h.Start({}), -1);
    TFormMain* main = h.Main();
    // "sub" is the one folder and ten.bin, at 10 bytes, the one file. The file x inside sub is not
    // counted, so the totals cover direct children only.
    TypePath(main, "C:\\one");
    QCOMPARE(Information(main), QString("Total 1 folder and 10 bytes in 1 file."));
    // For an empty folder every count is 0 and the plural wording is used.
    TypePath(main, "C:\\empty\\");
    QCOMPARE(Information(main), QString("Total 0 folders and 0 bytes in 0 files."));

    // A typed file path leaves the listing; ".." and Enter list the parent,
    // and the path box then shows the listed folder.
    TypePath(main, "C:\\one\\ten.bin");
    QCOMPARE(main->Browser()->Listing().CurrentPath, std::string("C:\\empty\\"));
    Select(main, "..");
    QTest::keyClick(FolderGrid(main), Qt::Key_Return);
    QCOMPARE(main->Browser()->Listing().CurrentPath, std::string("C:\\"));
    // The path box shows the host form of the root, h.drive.Shown("/"), and not the drive form
    // held in CurrentPath.
    QCOMPARE(main->findChild<QComboBox*>("ComboBoxEx_CurrentPath")->currentText(),
             QString::fromStdString(h.drive.Shown("/")));
    // RowNamed gives -1 for a missing row, so this check proves the root has no "..".
    QCOMPARE(RowNamed(main, ".."), -1);
    Select(main, "one");
    QTest::keyClick(FolderGrid(main), Qt::Key_Return);
    QCOMPARE(main->Browser()->Listing().CurrentPath, std::string("C:\\one\\"));
    // The rows here are "..", sub and ten.bin. Column 0 holds the type letter ("D" for sub),
    // column 1 the name, and column 2 the size ("10" for ten.bin).
    QCOMPARE(CellText(FolderGrid(main), 0, 1), QString(".."));
    QCOMPARE(CellText(FolderGrid(main), 1, 0), QString("D"));
    QCOMPARE(CellText(FolderGrid(main), 2, 2), QString("10"));

    // A folder that cannot be listed keeps the rows.
    TypePath(main, "C:\\nothere\\");
    QCOMPARE(Information(main), QString("Unable to open structure."));
    QCOMPARE(RowCount(FolderGrid(main)), 3);
    // Only the first seven characters are compared, which is exactly the length of "C:\\one\\", so
    // the selection still lies under that folder.
    QCOMPARE(main->Browser()->SelectedPath().substr(0, 7), std::string("C:\\one\\"));
  }

  // The path box and its drive list speak the host's form, and the browser
  // starts in the user's home; a drive-form path typed into the box still
  // opens its folder.
  void pathBoxShowsHostPaths() {
    Harness h;
    h.drive.MakeDir("home/me/docs");
    h.drive.MakeDir("data/photos");
    // HOME is saved here and put back right after Start, so only start-up sees the temporary home
    // inside the drive.
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(h.drive.host() + "/home/me"));
    QCOMPARE(h.Start({}), -1);
    qputenv("HOME", previousHome);
    TFormMain* main = h.Main();
    auto* box = main->findChild<QComboBox*>("ComboBoxEx_CurrentPath");
    if (guitest::HostIsWindows()) {
      // Windows has no home folder to start in: the first fixed drive.
      char first = 'C';
      while (first < 'Z' && platform::GetDriveType(first) != 3) ++first;
      // The scan starts at 'C' and stops at the first drive whose type is 3, or at 'Z' whichever
      // comes first. The listing must open at that drive's root.
      QCOMPARE(main->Browser()->Listing().CurrentPath, std::string(1, first) + ":\\");
      QCOMPARE(box->currentText(), QString(first) + ":\\");
      return;
    }
    const QString host = QString::fromStdString(h.drive.host());
    // The listing holds the home folder in drive form, while the box below shows it in host form
    // with forward slashes and a trailing slash.
    QCOMPARE(main->Browser()->Listing().CurrentPath, std::string("C:\\home\\me\\"));
    QCOMPARE(box->currentText(), host + "/home/me/");
    // The drive list has a single entry, the host form of the root.
    QCOMPARE(box->count(), 1);
    QCOMPARE(box->itemText(0), host + "/");

    TypePath(main, "C:\\data\\");
    QCOMPARE(main->Browser()->Listing().CurrentPath, std::string("C:\\data\\"));
    Select(main, "photos");
    QTest::keyClick(FolderGrid(main), Qt::Key_Return);
    QCOMPARE(main->Browser()->Listing().CurrentPath, std::string("C:\\data\\photos\\"));
    QCOMPARE(box->currentText(), host + "/data/photos/");
    // The drive as the list offers it lists the drive's root.
    TypePath(main, box->itemText(0));
    // Typing the list's only entry, the host root, lists the drive-form root "C:\\".
    QCOMPARE(main->Browser()->Listing().CurrentPath, std::string("C:\\"));
  }

  void sfxExecutablesAreMarkedAndArchivesOpen() {
    Harness h;
    h.drive.WriteFile("src/docs/a.txt", "alpha alpha alpha");
    h.drive.WriteFile("src/empty.dat", "");
    h.drive.MakeDir("box");
    // two.vyk is packed from C:\\src\\, which holds docs/a.txt and the empty empty.dat.
    QCOMPARE(guitest::MakeArchive("C:\\src\\", "C:\\box\\two.vyk"), 0);
    // The conversion on the next line takes its modules from the engine state, so they are loaded
    // into that state first.
    QCOMPARE(engine::LoadSFXModules("C:\\prog\\ZRBXSFXM.DAT", gui::EngineState().sfxModules), 0);
    QCOMPARE(int(engine::ConvertDefaultArchiveToSFXArchive("C:\\box\\two.vyk", "C:\\box\\two.exe",
                                                           gui::EngineState().sfxModules, 0)),
             0);
    // plain.exe begins with "MZ" but holds no archive, so probing it must answer no.
    h.drive.WriteFile("box/plain.exe", "MZ not an archive");
    QCOMPARE(h.Start({}), -1);
    TFormMain* main = h.Main();
    TypePath(main, "C:\\box\\");
    QTableView* grid = FolderGrid(main);
    // Column 0 shows "X" for the executable that holds an archive and "F" for the plain one.
    QCOMPARE(CellText(grid, RowNamed(main, "two.exe"), 0), QString("X"));
    QCOMPARE(CellText(grid, RowNamed(main, "plain.exe"), 0), QString("F"));

    // Opening an SFX executable does nothing; View sends any non-archive to
    // the text editor, never to an opener that would run it.
    Select(main, "two.exe");
    main->Browser()->BrowseFolder(BrowseRequest::Open);
    QVERIFY(!main->Browser()->ArchiveViewShown());
    main->Browser()->ViewSelection();
    // editorFiles lists each path the desktop stub was asked to open in the editor. Exactly one
    // entry is expected.
    QCOMPARE(h.desktop.editorFiles, std::vector<std::string>{"C:\\box\\two.exe"});

    Select(main, "two.vyk");
    // Enter on a .vyk row opens it in the archive view, in place of the folder grid.
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(main->Browser()->ArchiveViewShown());
    QTableView* archive = ArchiveGrid(main);
    // The three rows are ".." and the two stored files. The docs folder gets no row of its own,
    // and names keep their stored path with a leading backslash.
    QCOMPARE(RowCount(archive), 3);
    QCOMPARE(CellText(archive, 0, 1), QString(".."));
    QStringList names{CellText(archive, 1, 1), CellText(archive, 2, 1)};
    QCOMPARE(names, (QStringList{"\\src\\docs\\a.txt", "\\src\\empty.dat"}));
    // empty.dat shows "100 %" in column 4. a.txt shows 17 in column 2, which is the length of
    // "alpha alpha alpha": three words of 5 letters plus 2 spaces.
    QCOMPARE(CellText(archive, 2, 4), QString("100 %"));
    QCOMPARE(CellText(archive, 1, 2), QString("17"));

    // Enter on a file row stays; on ".." goes back without listing again.
    archive->selectRow(1);
    QTest::keyClick(archive, Qt::Key_Return);
    QVERIFY(main->Browser()->ArchiveViewShown());
    archive->selectRow(0);
    QTest::keyClick(archive, Qt::Key_Return);
    // Leaving through ".." hides the archive view and shows the folder grid again.
    QVERIFY(!main->Browser()->ArchiveViewShown());
    QVERIFY(FolderGrid(main)->isVisible());

    // A damaged archive: the engine's message in an error box, the folders stay.
    h.drive.WriteFile("box/bad.vyk", "VYK!garbage");
    // The refresh lists bad.vyk, which was written after the folder was shown, so the Select call
    // can find its row.
    main->Browser()->BrowseFolder(BrowseRequest::Refresh);
    Select(main, "bad.vyk");
    // This queued answer closes the error box that opening the damaged archive brings up.
    messagetest::QueueAnswer(umrClosed);
    main->Browser()->ViewSelection();
    QVERIFY(!main->Browser()->ArchiveViewShown());
    // The last logged message must be an error whose text begins with the engine's "ERROR(" form.
    QCOMPARE(messagetest::Log().back().kind, int(umkError));
    QVERIFY(messagetest::Log().back().text.startsWith("ERROR("));
  }

  void predictionPanel() {
    Harness h;
    h.drive.WriteFile("p/texts/a.txt", std::string(1000, 'a'));
    h.drive.MakeDir("p/nothing");
    QCOMPARE(h.Start({}), -1);
    TFormMain* main = h.Main();
    // Looks up one of the panel's rotated labels by object name.
    auto label = [main](const char* name) { return main->findChild<VerticalLabel*>(name); };
    auto* before = main->findChild<Shape*>("Shape_DataSizeBeforeCompression");
    auto* after = main->findChild<Shape*>("Shape_DataSizeAfterCompression");
    TypePath(main, "C:\\p\\");

    Select(main, "texts");
    // For 1000 bytes the panel predicts 550, and the factor 0.5500 is 550/1000.
    main->Browser()->PredictSelectedPath();
    QCOMPARE(label("Label_SubfolderDataSizeBeforeCompression")->Text(), QString("1000 (B)"));
    QCOMPARE(label("Label_SubfolderDataSizeAfterCompression")->Text(), QString("550 (B)"));
    QCOMPARE(main->findChild<QLabel*>("Label_CompressionFactor")->text(), QString("0.5500"));
    // The after-shape is 0.55 of the before-shape's height, truncated to int, and the two share a
    // bottom edge.
    QCOMPARE(after->height(), int(0.55 * before->height()));
    QCOMPARE(after->geometry().bottom(), before->geometry().bottom());

    // An empty folder shows nothing to pack and keeps the last proportion.
    Select(main, "nothing");
    main->Browser()->PredictSelectedPath();
    QCOMPARE(label("Label_SubfolderDataSizeBeforeCompression")->Text(), QString("0 (B)"));
    QCOMPARE(label("Label_SubfolderDataSizeAfterCompression")->Text(), QString("0 (B)"));
    // The empty folder leaves the shape heights as texts left them.
    QCOMPARE(after->height(), int(0.55 * before->height()));

    for (const char* row : {".."}) {
      Select(main, row);
      // For ".", nothing is calculated, and the before-shape's fill is reset to the colour
      // compared below.
      main->Browser()->PredictSelectedPath();
      QCOMPARE(label("Label_SubfolderDataSizeBeforeCompression")->Text(), QString("(Not calculated)"));
      QCOMPARE(*before->Fill(), WinColor(0xC0C0C0));
    }
    // Calling Update directly with a folder that does not exist also gives "(Not calculated)".
    main->PredictionPanel()->Update("C:\\p\\gone\\");
    QCOMPARE(label("Label_SubfolderDataSizeAfterCompression")->Text(), QString("(Not calculated)"));

    // Without the panel the grids take the width it leaves.
    main->SetPredictionPanelEnabled(false);
    // With the panel off the grid is main width minus 24; with it on, minus 106. The panel
    // therefore takes 82 pixels of grid width.
    QCOMPARE(FolderGrid(main)->width(), main->width() - 24);
    QVERIFY(!before->isVisible());
    main->SetPredictionPanelEnabled(true);
    QCOMPARE(FolderGrid(main)->width(), main->width() - 106);
  }

  void deleteAsksAndDeletesOnlyWhatWasSelected() {
    Harness h;
    for (const char* name : {"del/a.txt", "del/b.txt", "del/c.txt"}) h.drive.WriteFile(name, "x");
    h.drive.MakeDir("del/folder");
    h.drive.WriteFile("trash-home/.keep", "");
    // Pointing XDG_DATA_HOME into the drive makes removed folders land under trash-home/Trash on
    // non-Windows hosts. The .keep file makes sure trash-home exists.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(h.drive.host() + "/trash-home"));
    QCOMPARE(h.Start({}), -1);
    TFormMain* main = h.Main();
    TypePath(main, "C:\\del\\");

    // "..", "folder" ... rows: the range from ".." to the second file.
    SelectRows(main, RowNamed(main, ".."), RowNamed(main, "b.txt"));
    // Answering No leaves every file and folder in place.
    messagetest::QueueAnswer(umrNo);
    main->Browser()->DeleteSelection();
    // The question counts all four selected rows, ".." included, even though ".." is not removed:
    // del still exists afterwards.
    QCOMPARE(messagetest::Log().back().text, QString("Are you sure want to permanently delete these 4 items?"));
    QVERIFY(h.drive.Exists("del/a.txt") && h.drive.Exists("del/folder"));

    // The range is selected again, so the Yes answer acts on the same four rows.
    SelectRows(main, RowNamed(main, ".."), RowNamed(main, "b.txt"));
    messagetest::QueueAnswer(umrYes);
    main->Browser()->DeleteSelection();
    QVERIFY(!h.drive.Exists("del/a.txt"));
    QVERIFY(!h.drive.Exists("del/b.txt"));
    QVERIFY(!h.drive.Exists("del/folder"));
    // c.txt lies outside the selected range and must survive.
    QVERIFY(h.drive.Exists("del/c.txt"));
    QVERIFY(h.drive.Exists("del"));
    // The folder went to the trash, not away for good (on Windows to the
    // system's Recycle Bin, which this test does not look into).
    if (!guitest::HostIsWindows()) QVERIFY(h.drive.Exists("trash-home/Trash/files/folder"));

    Select(main, "c.txt");
    messagetest::QueueAnswer(umrNo);
    main->Browser()->DeleteSelection();
    QCOMPARE(messagetest::Log().back().text,
             QString::fromStdString("Are you sure want to delete \"" + h.drive.Shown("/del/c.txt") + "\" ?"));
    // A single file gets its own wording, with the quoted host path and Yes and No buttons.
    QCOMPARE(messagetest::Log().back().buttons, int(umbYesNo));
    QVERIFY(h.drive.Exists("del/c.txt"));

    // ".." alone is never deleted and asks nothing.
    const size_t asked = messagetest::Log().size();
    Select(main, "..");
    main->Browser()->DeleteSelection();
    // The log is the same size as before, so no question was shown.
    QCOMPARE(messagetest::Log().size(), asked);
    qunsetenv("XDG_DATA_HOME");
  }

  void selectedPathKeepsItsSeparatorWhateverWasTyped() {
    Harness h;
    h.drive.WriteFile("data/photos/p.jpg", "p");
    h.drive.WriteFile("dataphotos/keep.txt", "k");
    h.drive.WriteFile("trash-home/.keep", "");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(h.drive.host() + "/trash-home"));
    QCOMPARE(h.Start({}), -1);
    TFormMain* main = h.Main();
    // The box keeps the path exactly as typed, without the trailing separator that the listing
    // adds.
    TypePath(main, "C:\\data");
    QCOMPARE(main->findChild<QComboBox*>("ComboBoxEx_CurrentPath")->currentText(), QString("C:\\data"));
    Select(main, "photos");
    messagetest::QueueAnswer(umrYes);
    // Removing photos must address data\\photos. Joining "C:\\data" and "photos" without a
    // separator would name dataphotos, which the check below proves was not touched.
    main->Browser()->DeleteSelection();
    QCOMPARE(messagetest::Log().back().text,
             QString::fromStdString("Are you sure want to remove the folder \"" + h.drive.Shown("/data/photos") +
                                    "\" and all its contents?"));
    QVERIFY(!h.drive.Exists("data/photos"));
    QVERIFY(h.drive.Exists("dataphotos/keep.txt"));

    // A host path typed into the box lists the same folder.
    TypePath(main, QString::fromStdString(h.drive.Shown("/data/")));
    // A host-form path lists the same folder, reported in drive form.
    QCOMPARE(main->Browser()->Listing().CurrentPath, std::string("C:\\data\\"));
    qunsetenv("XDG_DATA_HOME");
  }

  void namesThatWouldAddressAnotherPathAreNotOffered() {
    Harness h;
    h.drive.WriteFile("a/victim.txt", "keep me");
    // Where a backslash is not a separator this writes a file whose name is "..\\victim.txt"
    // inside share. Where it is one, the write lands on a/victim.txt and the case is skipped.
    h.drive.WriteFile("a/share/..\\victim.txt", "planted");
    if (h.drive.ReadFile("a/victim.txt") == "planted") QSKIP("a backslash separates names on this host");
    // Creates a folder whose single name is made of ".." parts joined by backslashes.
    h.drive.MakeDir("a/share/..\\..\\..\\..\\..\\..\\..\\..");
    h.drive.WriteFile("a/share/ok.txt", "ok");
    QCOMPARE(h.Start({}), -1);
    TFormMain* main = h.Main();
    TypePath(main, "C:\\a\\share\\");
    // Both backslash names are left out of the listing, so only two rows remain.
    QCOMPARE(RowCount(FolderGrid(main)), 2);  // ".." and ok.txt
    QCOMPARE(RowNamed(main, "..\\victim.txt"), -1);
    // Rows 0 and 1 are ".." and ok.txt, the whole listing.
    SelectRows(main, 0, 1);
    messagetest::QueueAnswer(umrYes);
    main->Browser()->DeleteSelection();
    QVERIFY(!h.drive.Exists("a/share/ok.txt"));
    // victim.txt keeps its content after the delete.
    QCOMPARE(h.drive.ReadFile("a/victim.txt"), std::string("keep me"));

    // A file that cannot be deleted says so; the others still go.
    h.drive.WriteFile("b/locked.txt", "l");
    h.drive.WriteFile("b/free.txt", "f");
    // The read-only attribute is what makes locked.txt fail to delete below.
    platform::SetFileAttributes("C:\\b\\locked.txt", platform::kAttrReadOnly);
    TypePath(main, "C:\\b\\");
    SelectRows(main, RowNamed(main, "free.txt"), RowNamed(main, "locked.txt"));
    messagetest::QueueAnswer(umrYes);
    // Two answers are queued: Yes for the question and Closed for the error box about locked.txt.
    messagetest::QueueAnswer(umrClosed);
    main->Browser()->DeleteSelection();
    QCOMPARE(messagetest::Log().back().text,
             QString::fromStdString("Unable to delete \"" + h.drive.Shown("/b/locked.txt") + "\"."));
    QCOMPARE(messagetest::Log().back().kind, int(umkError));
    QVERIFY(!h.drive.Exists("b/free.txt"));
    QVERIFY(h.drive.Exists("b/locked.txt"));
    // free.txt is gone from the grid as well as from the drive.
    QCOMPARE(RowNamed(main, "free.txt"), -1);
  }
};

GUI_TEST_CLASS(BrowserTest)
#include "browser_test.moc"
