#include "gui/DesktopActions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

#include "engine/utilities.h"
#include "platform/platform.h"

namespace gui {

const char kHomePageAddress[] = "https://quillmoor.org/archiver/";

bool DesktopActions::OpenDocument(const std::string& path) { return platform::OpenDocument(path); }

bool DesktopActions::OpenAddress(const std::string& address) { return platform::OpenAddress(address); }

bool DesktopActions::OpenInTextEditor(const std::string& path) { return platform::OpenInTextEditor(path); }

uint8_t DesktopActions::LaunchReconstructionUtility(const std::string& parameters) {
  return engine::LaunchReconstructionUtility(parameters);
}

void DesktopActions::SetPriorityLevel(unsigned level) { platform::SetProcessPriorityLevel(level); }

void DesktopActions::Quit(int exitCode) { QCoreApplication::exit(exitCode); }

std::optional<std::string> DesktopActions::PickFolder(QWidget* parent) {
  const QString folder =
      QFileDialog::getExistingDirectory(parent, QString(), QDir::currentPath(), QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return std::nullopt;
  return platform::ToDrivePath(folder.toStdString());
}

std::optional<std::string> DesktopActions::PickFile(QWidget* parent, const QString& title, const QString& filter,
                                                    bool showHidden, bool mustExist) {
  QFileDialog dialog(parent, title, QDir::currentPath(), filter);
  dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!mustExist) dialog.setDefaultSuffix("vyk");
  if (showHidden) {
    // The system's dialog cannot be asked to show hidden files.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFilter(dialog.filter() | QDir::Hidden);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return platform::ToDrivePath(dialog.selectedFiles().front().toStdString());
}

namespace {
DesktopActions realActions;
DesktopActions* current = nullptr;
}  // namespace

DesktopActions& Desktop() { return current ? *current : realActions; }
void SetDesktop(DesktopActions* actions) { current = actions; }

}  // namespace gui
