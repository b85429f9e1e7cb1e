// What the graphical program's tests share: a registry of QtTest classes, a
// recording stand-in for the outside actions, and a harness that starts the
// program on a temporary drive with its own program folder.
#pragma once

#include <QObject>
#include <QString>

class QTableView;
namespace gui {
class TFormMain;
}
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/Application.h"
#include "gui/DesktopActions.h"
#include "gui/UserMessageGeneric.h"
#include "tests/support/temp_drive.h"

namespace guitest {

using TestFactory = std::function<QObject*()>;
int RegisterTestClass(const char* name, TestFactory factory);
#define GUI_TEST_CLASS(Class) \
  static const int registered_##Class = guitest::RegisterTestClass(#Class, [] { return new Class; });

struct RecordingDesktop : gui::DesktopActions {
  std::vector<std::string> documents, addresses, editorFiles, reconstructionParameters;
  std::vector<unsigned> priorityLevels;
  std::vector<int> quits;
  bool editorAvailable = true;
  bool OpenDocument(const std::string& path) override;
  bool OpenAddress(const std::string& address) override;
  bool OpenInTextEditor(const std::string& path) override;
  uint8_t LaunchReconstructionUtility(const std::string& parameters) override;
  void SetPriorityLevel(unsigned level) override;
  void Quit(int exitCode) override;
};

// A temporary drive C: holding the program folder C:\prog\ (with the built
// "ZORBEX.INI" and "ZRBXSFXM.DAT"), the outside actions recorded, and
// message boxes answered from a queue.
class Harness {
 public:
  Harness();
  ~Harness();
  // Starts the program with the arguments (and "/screen-" unless there are
  // none, as the first two arguments are always the paths); returns what
  // the start-up sequence returned (-1: the event loop would run).
  int Start(const std::vector<std::string>& arguments);
  gui::GuiApplication& App() { return *app_; }
  gui::TFormMain* Main();
  // Messages shown so far, texts only.
  std::vector<std::string> MessageTexts() const;
  // Replaces C:\prog\ZORBEX.INI's [Windows] section with these lines.
  void WriteConfiguration(const std::string& lines);

  testsupport::TempDrive drive;
  RecordingDesktop desktop;

 private:
  std::unique_ptr<gui::GuiApplication> app_;
};

// The browser as a user drives it: typing into the path box, the folder
// grid, its rows by name, selections.
QTableView* FolderGrid(gui::TFormMain* main);
// A grid's cell text, row and column counts, as its model gives them.
QString CellText(const QTableView* grid, int row, int column);
int RowCount(const QTableView* grid);
int ColumnCount(const QTableView* grid);
void TypePath(gui::TFormMain* main, const QString& text);
// The row showing the name; -1 when none does.
int RowNamed(gui::TFormMain* main, const QString& name);
void SelectRows(gui::TFormMain* main, int first, int last);
// Selects the one row showing the name (a test failure when none does).
void Select(gui::TFormMain* main, const QString& name);
// The text of the last message box shown; empty when none was.
QString LastMessage();

// This host's help file beside the program folder C:\prog\ (the first
// place the Help item looks): its drive-form path, the same below the
// temporary drive ("prog/..."), and the message the Help item shows while
// it is missing.
struct HelpFile {
  std::string path, relative, missingMessage;
};
HelpFile ProgramHelpFile();

// Whether the suites run on Windows (built for it, under wine), where a few
// cases take the host's own form.
bool HostIsWindows();

// Makes an archive with the engine; the result code (0 success).
int MakeArchive(const std::string& sourceList, const std::string& archivePath, uint8_t archiveType = 0);

}  // namespace guitest
