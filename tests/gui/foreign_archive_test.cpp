// Archives crossing hosts through the program's command line: an archive
// made by the other host's console program is shown by "/l", and one made
// here by "/a" (through the create page) is left for the other host's
// console program to extract and compare.  The runner of the Windows suites
// under wine (tests/gui/wine/round_trip.sh) names the files; elsewhere the
// cases are skipped.
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include "gui/EngineRunner.h"
#include "gui/FormArchiveCreatePage0.h"
#include "gui/FormMain.h"
#include "platform/platform.h"
#include "tests/gui/gui_test_support.h"

using namespace gui;
using guitest::Harness;

namespace {

QString Given(const char* name) { return QString::fromStdString(platform::EnvironmentValue(name).value_or("")); }

}  // namespace

class ForeignArchiveTest : public QObject {
  Q_OBJECT
 private slots:
  void cleanup() { QCOMPARE(messagetest::UnexpectedCount(), 0); }

  // ZORBEX_FOREIGN_ARCHIVE: the archive; ZORBEX_FOREIGN_NAMES: the stored
  // names its view must show, ';' between them.
  void viewCommandShowsAnArchiveOfTheOtherHost() {
    const QString archive = Given("ZORBEX_FOREIGN_ARCHIVE");
    if (archive.isEmpty()) QSKIP("no archive of the other host given");
    Harness h;
    QCOMPARE(h.Start({archive.toStdString(), "/l"}), -1);
    QVERIFY(h.Main()->Browser()->ArchiveViewShown());
    auto* grid = h.Main()->findChild<QTableView*>("StringGrid_ArchiveFileContent");
    QStringList shown;
    for (int row = 0; row < guitest::RowCount(grid); ++row)
      for (int column = 0; column < guitest::ColumnCount(grid); ++column) shown << guitest::CellText(grid, row, column);
    for (const QString& name : Given("ZORBEX_FOREIGN_NAMES").split(';', Qt::SkipEmptyParts))
      QVERIFY2(shown.contains(name), qPrintable(name + " not shown in " + shown.join(" | ")));
  }

  // ZORBEX_FOREIGN_SOURCE: the folder to pack; ZORBEX_FOREIGN_OUT: the new
  // archive.
  void addCommandMakesAnArchiveForTheOtherHost() {
    const QString source = Given("ZORBEX_FOREIGN_SOURCE"), out = Given("ZORBEX_FOREIGN_OUT");
    if (source.isEmpty() || out.isEmpty()) QSKIP("no folder and archive given");
    Harness h;
    QCOMPARE(h.Start({source.toStdString(), out.toStdString(), "/a"}), -1);
    TFormArchiveCreatePage0* page = h.App().CreatePage0();
    QVERIFY(page->isVisible());
    messagetest::QueueAnswer(umrClosed);
    page->findChild<QPushButton*>("Button_CreateArchiveDialog_Next")->click();
    if (Runner().Busy()) {
      QSignalSpy spy(&Runner(), &EngineRunner::finished);
      QVERIFY(spy.wait(120000));
    }
    QCOMPARE(guitest::LastMessage(), QString("INFORMATION: Archive file created."));
    QVERIFY(platform::FileExists(platform::ToDrivePath(out.toStdString())));
  }
};

GUI_TEST_CLASS(ForeignArchiveTest)
#include "foreign_archive_test.moc"
