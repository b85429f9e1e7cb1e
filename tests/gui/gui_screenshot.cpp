// Saves pictures of the graphical program's windows for a person to look at
// (run under a virtual X server by scripts/screenshots.sh; not a test).
//   gui_screenshot OUT.png main FOLDER      the main window on a folder
//   gui_screenshot OUT.png archive ARCHIVE  the archive view of an archive
//   gui_screenshot OUT.png error            a long error message
#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>

#include "gui/Application.h"
#include "gui/FormMain.h"
#include "gui/UserMessageGeneric.h"
#include "platform/platform.h"

namespace {

void Grab(const QString& out) {
  QApplication::processEvents();
  const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0);
  if (!picture.save(out)) std::fprintf(stderr, "cannot save %s\n", qPrintable(out));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: gui_screenshot OUT.png main FOLDER | archive ARCHIVE | error\n");
    return 2;
  }
  const QString out = argv[1];
  const QString scenario = argv[2];
  const std::string target = argc > 3 ? platform::ToDrivePath(argv[3]) : std::string();
  char* programArguments[] = {argv[0], const_cast<char*>("/screen-"), nullptr};
  platform::SetCommandLine(2, programArguments);
  gui::GuiApplication program;
  if (program.StartUp() >= 0) return 1;
  gui::TFormMain* main = program.FormMain();
  main->move(40, 30);
  main->resize(1000, 640);

  if (scenario == "main") {
    main->findChild<QComboBox*>("ComboBoxEx_CurrentPath")->setEditText(QString::fromStdString(target));
    auto* grid = main->findChild<QTableWidget*>("StringGrid_FilesAndFolderStructure");
    if (grid->rowCount() > 2) {
      grid->selectRow(2);
      main->PredictSelectedPath();
    }
    QTimer::singleShot(300, [&] {
      Grab(out);
      QCoreApplication::exit(0);
    });
  } else if (scenario == "archive") {
    main->ShowArchiveContent(gui::osArguments, target);
    QTimer::singleShot(300, [&] {
      Grab(out);
      QCoreApplication::exit(0);
    });
  } else {
    QTimer::singleShot(300, [&] {
      QTimer::singleShot(300, [&] {
        Grab(out);
        if (QWidget* box = gui::UserMessageWindow()) box->findChild<QWidget*>("Button_UserMessageBox_Close")->setFocus();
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
