// Saves pictures of the graphical program's windows for a person to look at
// (run under a virtual X server by scripts/screenshots.sh; not a test).
//   gui_screenshot OUT.png main FOLDER      the main window on a folder
//   gui_screenshot OUT.png archive ARCHIVE  the archive view of an archive
//   gui_screenshot OUT.png error            a long error message
//   gui_screenshot OUT.png failed FOLDER    the error box of packing FOLDER into a folder that is missing
//   gui_screenshot OUT.png create FOLDER    the create page filled from FOLDER's first subfolder
//   gui_screenshot OUT.png progress FOLDER  the create progress page held at file 3 of FOLDER
//   gui_screenshot OUT.png information      the information dialog of an archive at 75 %
//   gui_screenshot OUT.png tosfx ARCHIVE    the default-to-SFX wizard for ARCHIVE
//   gui_screenshot OUT.png extract ARCHIVE  the extract page for ARCHIVE
//   gui_screenshot OUT.png tips|file|help|settings|about   the Home page with its key
//                                           tips, the File and Help pages, the settings
//                                           dialog, the About dialog
//   gui_screenshot OUT.png cancel FOLDER    packs FOLDER: OUT-1 while it runs, OUT-2 after
//                                           Cancel, OUT-3 with the result (a large folder)
//   gui_screenshot OUT.ico icon             the program's icon for Windows (256, 48, 32, 24
//                                           and 16 pixels; run at QT_SCALE_FACTOR=3)
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QPainter>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include <semaphore>

#include "engine/state.h"
#include "gui/Application.h"
#include "gui/ArchiveOperations.h"
#include "gui/EngineRunner.h"
#include "gui/FormArchiveCreatePage0.h"
#include "gui/FormArchiveCreatePage1.h"
#include "gui/FormArchiveInformationPage0.h"
#include "gui/KeyTable.h"
#include "gui/FormMain.h"
#include "gui/Pictures.h"
#include "gui/UserMessageGeneric.h"
#include "platform/platform.h"

namespace {

// A grid's cell text and row count, as its model gives them.
QString CellText(const QTableView* grid, int row, int column) {
  return grid->model()->index(row, column).data().toString();
}
int RowCount(const QTableView* grid) { return grid->model()->rowCount(); }

// The screen as the windows drew it.  Where the system gives no picture of
// its screen (the Windows build under wine grabs a black desktop), the
// visible windows are drawn where they stand instead, the main window
// first and the dialogs over it.
void Grab(const QString& out) {
  QApplication::processEvents();
  QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0);
  const QImage image = picture.toImage();
  bool blank = true;
  for (int y = 0; y < image.height() && blank; y += 7)
    for (int x = 0; x < image.width() && blank; x += 7) blank = image.pixel(x, y) == image.pixel(0, 0);
  if (blank) {
    QWidgetList windows;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) windows.append(w);
    std::stable_sort(windows.begin(), windows.end(), [](QWidget* a, QWidget* b) {
      return a->inherits("gui::TFormMain") && !b->inherits("gui::TFormMain");
    });
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(0x3A, 0x6E, 0xA5));
    for (QWidget* w : windows) painter.drawPixmap(w->frameGeometry().topLeft(), w->grab());
  }
  if (!picture.save(out)) std::fprintf(stderr, "cannot save %s\n", qPrintable(out));
}

// An icon file holding the application picture at the sizes Windows asks
// for, each image stored as PNG.
int WriteIcon(const QString& out) {
  const QImage source = gui::DrawPicture(gui::Picture::Application).toImage();
  const int sizes[] = {256, 48, 32, 24, 16};
  std::vector<QByteArray> images;
  for (int size : sizes) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    source.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&buffer, "PNG");
    images.push_back(png);
  }
  QByteArray file;
  auto add16 = [&](unsigned v) { file.append(char(v & 0xFF)).append(char(v >> 8)); };
  auto add32 = [&](uint32_t v) { add16(v & 0xFFFF), add16(v >> 16); };
  add16(0), add16(1), add16(unsigned(images.size()));
  uint32_t offset = uint32_t(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    file.append(char(sizes[i] & 0xFF)).append(char(sizes[i] & 0xFF)).append('\0').append('\0');
    add16(1), add16(32), add32(uint32_t(images[i].size())), add32(offset);
    offset += uint32_t(images[i].size());
  }
  for (const QByteArray& image : images) file.append(image);
  QFile target(out);
  return target.open(QIODevice::WriteOnly) && target.write(file) == file.size() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  gui::ChooseToolkitPlatform();
  QApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: gui_screenshot OUT.png main FOLDER | archive ARCHIVE | error\n");
    return 2;
  }
  const QString out = argv[1];
  const QString scenario = argv[2];
  if (scenario == "icon") return WriteIcon(out);
  // The folder as a person types it into the path box.
  const QString typed = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
  std::string target = argc > 3 ? platform::ToDrivePath(argv[3]) : std::string();
  if (scenario == "progress" && !target.empty() && target.back() != '\\') target.push_back('\\');
  platform::SetCommandLineArguments({"/screen-"});
  gui::GuiApplication program;
  if (program.StartUp() >= 0) return 1;
  gui::TFormMain* main = program.FormMain();
  main->move(40, 30);
  main->resize(1000, 640);

  auto grabSoon = [&](int ms) {
    QTimer::singleShot(ms, [&] {
      Grab(out);
      QCoreApplication::exit(0);
    });
  };
  auto selectFirstOfKind = [&](const QString& code) {
    auto* grid = main->findChild<QTableView*>("StringGrid_FilesAndFolderStructure");
    for (int row = 0; row < RowCount(grid); ++row)
      if (CellText(grid, row, 0) == code && CellText(grid, row, 1) != "..") {
        grid->selectRow(row);
        return;
      }
  };
  gui::TArchiveOperations* ops = program.Operations();
  std::binary_semaphore release{0};
  if (scenario == "create") {
    main->findChild<QComboBox*>("ComboBoxEx_CurrentPath")->setEditText(typed);
    selectFirstOfKind("D");
    ops->StartCreateArchive(gui::osSelection);
    grabSoon(300);
  } else if (scenario == "progress") {
    gui::EngineRunner::SetFileGate([&](uint64_t index) {
      if (index == 3) release.acquire();
    });
    ops->StartCreateArchive(gui::osArguments, target, target.substr(0, target.size() - 1) + ".vyk");
    program.CreatePage0()->findChild<QPushButton*>("Button_CreateArchiveDialog_Next")->click();
    QTimer::singleShot(600, [&] {
      Grab(out);
      gui::EngineRunner::SetFileGate(nullptr);
      release.release();
      gui::Runner().AbortAndWait();
      QCoreApplication::exit(0);
    });
  } else if (scenario == "information") {
    gui::ArchiveStructures loaded;
    loaded.header.CipherType = 1;
    loaded.files.resize(2);
    loaded.files[0].SizeOfFileBeforeCompression = 1000;
    loaded.files[0].SizeOfFileAfterCompression = 400;
    loaded.files[1].SizeOfFileBeforeCompression = 3000;
    loaded.files[1].SizeOfFileAfterCompression = 2600;
    program.InformationPage()->Fill("C:\\home\\me\\photos.vyk", loaded);
    program.InformationPage()->Open();
    grabSoon(300);
  } else if (scenario == "tosfx" || scenario == "extract") {
    // The archive chosen in its folder, as a person would.
    const size_t folderEnd = target.rfind('\\');
    main->findChild<QComboBox*>("ComboBoxEx_CurrentPath")
        ->setEditText(QString::fromStdString(platform::DisplayPath(target.substr(0, folderEnd + 1))));
    auto* grid = main->findChild<QTableView*>("StringGrid_FilesAndFolderStructure");
    for (int row = 0; row < RowCount(grid); ++row)
      if (CellText(grid, row, 1).toStdString() == target.substr(folderEnd + 1)) grid->selectRow(row);
    if (scenario == "tosfx")
      ops->StartConvertToSFX(gui::osSelection);
    else
      ops->StartExtractArchive(gui::osSelection);
    grabSoon(300);
  } else if (scenario == "tips" || scenario == "file" || scenario == "help" || scenario == "settings" ||
             scenario == "about") {
    const gui::Command command = scenario == "tips"       ? gui::Command::KeyTips
                                 : scenario == "file"     ? gui::Command::FilePage
                                 : scenario == "help"     ? gui::Command::HelpPage
                                 : scenario == "settings" ? gui::Command::Settings
                                                          : gui::Command::About;
    program.RunCommand(command);
    grabSoon(300);
  } else if (scenario == "cancel") {
    ops->StartCreateArchive(gui::osArguments, target, "C:\\tmp\\cancelled.vyk");
    program.CreatePage0()->findChild<QPushButton*>("Button_CreateArchiveDialog_Next")->click();
    const QString base = out.left(out.size() - 4);
    QTimer::singleShot(1500, [&, base] { Grab(base + "-1.png"); });
    QTimer::singleShot(
        2000, [&] { program.CreatePage1()->findChild<QPushButton*>("Button_CreateArchiveProgress_Cancel")->click(); });
    QTimer::singleShot(2100, [&, base] {
      Grab(base + "-2.png");
      // The result box comes once the engine has stopped.
      QTimer::singleShot(3000, [&, base] {
        Grab(base + "-3.png");
        gui::UserMessageWindow()->hide();
        QCoreApplication::exit(0);
      });
    });
  } else if (scenario == "failed") {
    ops->StartCreateArchive(gui::osArguments, target, target + "\\missing\\data.vyk");
    program.CreatePage0()->findChild<QPushButton*>("Button_CreateArchiveDialog_Next")->click();
    QTimer::singleShot(1000, [&] {
      Grab(out);
      gui::UserMessageWindow()->hide();
      QCoreApplication::exit(0);
    });
  } else if (scenario == "main") {
    main->findChild<QComboBox*>("ComboBoxEx_CurrentPath")->setEditText(typed);
    auto* grid = main->findChild<QTableView*>("StringGrid_FilesAndFolderStructure");
    if (RowCount(grid) > 2) {
      grid->selectRow(2);
      main->Browser()->PredictSelectedPath();
    }
    QTimer::singleShot(300, [&] {
      Grab(out);
      QCoreApplication::exit(0);
    });
  } else if (scenario == "archive") {
    main->Browser()->ShowArchiveContent(gui::osArguments, target);
    QTimer::singleShot(300, [&] {
      Grab(out);
      QCoreApplication::exit(0);
    });
  } else {
    QTimer::singleShot(300, [&] {
      QTimer::singleShot(300, [&] {
        Grab(out);
        if (QWidget* box = gui::UserMessageWindow())
          box->findChild<QWidget*>("Button_UserMessageBox_Close")->setFocus();
        gui::UserMessageWindow()->hide();
        QCoreApplication::exit(0);
      });
      gui::ShowUserMessage(
          "ERROR(41): Unable to open the archive file, because its header checksum does not match the stored "
          "value. The file may be damaged or it may not be an archive of this kind at all. Please check the "
          "file's origin and try again with a good copy of the archive file. (C:\\home\\me\\data.vyk)",
          gui::kCaptionError, gui::umkError, gui::umbClose);
    });
  }
  return application.exec();
}
