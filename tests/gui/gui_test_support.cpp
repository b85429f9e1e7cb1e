/*
 * Implements the shared test pieces: a registry that GUI_TEST_CLASS fills during static
 * initialisation and the test main walks, a desktop that records each outside action instead of
 * performing it, and a Harness that seeds a temporary drive's prog folder with the built
 * ZORBEX.INI and ZRBXSFXM.DAT, then points the program folder and desktop at them and switches
 * message boxes to queued answers. A test constructs a Harness, may rewrite the configuration,
 * then calls Start. The grid and selection helpers then work on the main form that Start created.
 * The destructor clears the desktop and program folder and resets the message log and engine
 * state.
 */
#include "tests/gui/gui_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <QtTest>
#include <fstream>
#include <map>

#include "engine/creation.h"
#include "engine/sfx_modules.h"
#include "engine/state.h"
#include "gui/EngineRunner.h"
#include "gui/FormMain.h"
#include "platform/platform.h"

namespace guitest {

namespace {
// The vector is a function-local static, so registrations made from other files' static
// initialisers find it constructed whatever order those files initialise in.
std::vector<std::pair<std::string, TestFactory>>& Registry() {
  static std::vector<std::pair<std::string, TestFactory>> registry;
  return registry;
}
}  // namespace

// Appends without checking names, so a name registered twice runs twice when every class runs. The
// returned count only gives GUI_TEST_CLASS a value for its static.
int RegisterTestClass(const char* name, TestFactory factory) {
  Registry().emplace_back(name, std::move(factory));
  return int(Registry().size());
}

const std::vector<std::pair<std::string, TestFactory>>& RegisteredTestClasses() { return Registry(); }

bool RecordingDesktop::OpenDocument(const std::string& path) {
  documents.push_back(path);
  return true;
}
bool RecordingDesktop::OpenAddress(const std::string& address) {
  addresses.push_back(address);
  return true;
}
// Records the path either way and returns editorAvailable, which a test may clear to make this
// call report failure.
bool RecordingDesktop::OpenInTextEditor(const std::string& path) {
  editorFiles.push_back(path);
  return editorAvailable;
}
// Records the parameters and returns 0 without starting anything.
uint8_t RecordingDesktop::LaunchReconstructionUtility(const std::string& parameters) {
  reconstructionParameters.push_back(parameters);
  return 0;
}
void RecordingDesktop::SetPriorityLevel(unsigned level) { priorityLevels.push_back(level); }
void RecordingDesktop::Quit(int exitCode) { quits.push_back(exitCode); }

// The built files are copied byte for byte. A source that cannot be opened yields an empty file,
// because the stream iterator then reads nothing.
Harness::Harness() {
  drive.MakeDir("prog");
  std::ifstream ini(std::string(ZORBEX_BIN_DIR) + "/ZORBEX.INI", std::ios::binary);
  std::ifstream library(std::string(ZORBEX_BIN_DIR) + "/ZRBXSFXM.DAT", std::ios::binary);
  drive.WriteFile("prog/ZORBEX.INI", std::string(std::istreambuf_iterator<char>(ini), {}));
  drive.WriteFile("prog/ZRBXSFXM.DAT", std::string(std::istreambuf_iterator<char>(library), {}));
  platform::SetProgramFolder("C:\\prog\\");
  gui::SetDesktop(&desktop);
  // Queued answers keep message boxes off screen. Reset clears any log or queue left by an earlier
  // test.
  gui::messagetest::UseQueuedAnswers(true);
  gui::messagetest::Reset();
}

// The application is destroyed before the desktop it was given is cleared.
Harness::~Harness() {
  app_.reset();
  gui::SetDesktop(nullptr);
  gui::messagetest::Reset();
  platform::SetProgramFolder("");
  gui::EngineState().Reset();
}

int Harness::Start(const std::vector<std::string>& arguments) {
  // The switch goes last: the first two arguments are the paths.
  std::vector<std::string> all = arguments;
  if (!arguments.empty()) all.push_back("/screen-");
  platform::SetCommandLineArguments(all);
  // Clears engine data left by an earlier start before the new application reads it.
  gui::EngineState().Reset();
  // A second Start replaces app_, and the previous application is destroyed only after the new one
  // is constructed.
  app_ = std::make_unique<gui::GuiApplication>();
  return app_->StartUp();
}

// Null until Start has run.
gui::TFormMain* Harness::Main() { return app_ ? app_->FormMain() : nullptr; }

std::vector<std::string> Harness::MessageTexts() const {
  std::vector<std::string> texts;
  for (const gui::UserMessageRecord& record : gui::messagetest::Log()) texts.push_back(record.text.toStdString());
  return texts;
}

// Replaces the whole file, so no other section of the built configuration survives.
void Harness::WriteConfiguration(const std::string& lines) {
  drive.WriteFile("prog/ZORBEX.INI", "[Windows]\r\n" + lines);
}

QTableView* FolderGrid(gui::TFormMain* main) {
  return main->findChild<QTableView*>("StringGrid_FilesAndFolderStructure");
}

QString CellText(const QTableView* grid, int row, int column) {
  return grid->model()->index(row, column).data().toString();
}
int RowCount(const QTableView* grid) { return grid->model()->rowCount(); }
int ColumnCount(const QTableView* grid) { return grid->model()->columnCount(); }

void TypePath(gui::TFormMain* main, const QString& text) {
  main->findChild<QComboBox*>("ComboBoxEx_CurrentPath")->setEditText(text);
}

// Linear scan over column 1. When names repeat, the topmost row wins.
int RowNamed(gui::TFormMain* main, const QString& name) {
  QTableView* grid = FolderGrid(main);
  for (int row = 0; row < RowCount(grid); ++row)
    if (CellText(grid, row, 1) == name) return row;
  return -1;
}

// Clearing first keeps earlier selections out. The range covers every column of the rows from
// first to last, both included.
void SelectRows(gui::TFormMain* main, int first, int last) {
  QTableView* grid = FolderGrid(main);
  grid->clearSelection();
  const QItemSelection rows(grid->model()->index(first, 0), grid->model()->index(last, ColumnCount(grid) - 1));
  grid->selectionModel()->select(rows, QItemSelectionModel::Select);
}

// QVERIFY2 returns only from this function, so a missing row skips the selection while the calling
// test goes on.
void Select(gui::TFormMain* main, const QString& name) {
  const int row = RowNamed(main, name);
  QVERIFY2(row >= 0, qPrintable("no row " + name));
  SelectRows(main, row, row);
}

QString LastMessage() {
  const auto& log = gui::messagetest::Log();
  return log.empty() ? QString() : log.back().text;
}

bool HostIsWindows() { return platform::WindowsVersion().has_value(); }

// substr(3) drops a three-character drive prefix and the backslashes become slashes; for example
// "C:\a\b" gives "a/b", which is the same file below the temporary drive.
HelpFile ProgramHelpFile() {
  HelpFile help;
  help.path = platform::HelpFileCandidates().front();
  help.relative = help.path.substr(3);
  for (char& c : help.relative)
    if (c == '\\') c = '/';
  help.missingMessage = "Unable to find help file. (" + platform::DisplayPath(help.path) + ")";
  return help;
}

// Creates the folder part, up to and including the last backslash, first; a path with no backslash
// creates no folder. The SFX modules load only for a non-zero archive type, from the harness's
// program folder.
int MakeArchive(const std::string& sourceList, const std::string& archivePath, uint8_t archiveType) {
  engine::EngineReporter quiet;
  const size_t folderEnd = archivePath.rfind('\\');
  if (folderEnd != std::string::npos) platform::CreateDirectories(archivePath.substr(0, folderEnd + 1));
  engine::TEngineState state;  // the program's own stays as it is
  if (archiveType != 0) engine::LoadSFXModules("C:\\prog\\ZRBXSFXM.DAT", state.sfxModules);
  const engine::CreateResult result = engine::CreateArchive(state, sourceList, archivePath, true, false, archiveType,
                                                            false, std::string(), 1, 0, {}, quiet);
  return result.code;
}

}  // namespace guitest
