/*
 * Implements the outside actions mostly by forwarding to the platform layer. Three do more: the
 * reconstruction launcher builds a terminal command and falls back to a message, and the two
 * pickers use Qt file dialogs. Desktop() returns the object given to SetDesktop, or a file-level
 * real instance when none is set, so each later call goes to the replacement.
 */
#include "gui/DesktopActions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QStringList>

#include "engine/utilities.h"
#include "gui/UserMessageGeneric.h"
#include "platform/platform.h"

namespace gui {

const char kHomePageAddress[] = "https://quillmoor.org/archiver/";

bool DesktopActions::OpenDocument(const std::string& path) { return platform::OpenDocument(path); }

bool DesktopActions::OpenAddress(const std::string& address) { return platform::OpenAddress(address); }

bool DesktopActions::OpenInTextEditor(const std::string& path) { return platform::OpenInTextEditor(path); }

namespace {

// A word as a POSIX shell reads it back as one (for a person to copy).
std::string ShellWord(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

uint8_t DesktopActions::LaunchReconstructionUtility(const std::string& parameters) {
  const std::string utility = engine::ReconstructionUtilityPath();
  // Opens nothing and returns luMissing when the utility file is absent.
  if (!platform::FileExists(utility)) return engine::luMissing;
  // The utility takes the archive as this host names it; the window waits
  // for Enter before it closes, so the report can be read.
  const std::vector<std::string> command = {platform::ToHostPath(utility).value_or(utility), "/wait",
                                            platform::ToHostPath(parameters).value_or(parameters)};
  const std::vector<std::string> terminal = platform::TerminalWindowCommand(command);
  // No known terminal (an empty command) and a failed start both lead to the message, which quotes
  // each word for a POSIX shell. The function still returns 0.
  if (terminal.empty() || !StartCommand(terminal)) {
    QStringList words;
    for (const std::string& word : command) words << QString::fromStdString(ShellWord(word));
    ShowUserMessage("No terminal window could be opened for the reconstruction utility. Run it in a terminal:\n\n" +
                        words.join(' '),
                    kCaptionWarning, umkWarning, umbClose);
  }
  return 0;
}

bool DesktopActions::StartCommand(const std::vector<std::string>& command) { return platform::StartCommand(command); }

void DesktopActions::SetPriorityLevel(unsigned level) { platform::SetProcessPriorityLevel(level); }

void DesktopActions::Quit(int exitCode) { QCoreApplication::exit(exitCode); }

std::optional<std::string> DesktopActions::PickFolder(QWidget* parent) {
  const QString folder =
      QFileDialog::getExistingDirectory(parent, QString(), QDir::currentPath(), QFileDialog::ShowDirsOnly);
  // A cancelled picker gives an empty string, which becomes nullopt.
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
  // A rejected dialog or an empty selection gives nullopt; otherwise the first selected file is
  // returned in drive form.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return platform::ToDrivePath(dialog.selectedFiles().front().toStdString());
}

namespace {
// Used whenever current is null: before any SetDesktop call and after SetDesktop(nullptr). A
// replacement is never owned here.
DesktopActions realActions;
DesktopActions* current = nullptr;
}  // namespace

DesktopActions& Desktop() { return current ? *current : realActions; }
void SetDesktop(DesktopActions* actions) { current = actions; }

}  // namespace gui
