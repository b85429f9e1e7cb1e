// The outside actions of the graphical program, in one place: opening the
// help file and the home page, the text editor, the reconstruction utility,
// the process priority and the end of the program.  Tests put a recording
// stand-in here instead of starting programs or renicing the test run.
#pragma once

#include <optional>
#include <string>
#include <vector>

class QWidget;
class QString;

namespace gui {

// The address the home-page action opens.
extern const char kHomePageAddress[];

class DesktopActions {
 public:
  virtual ~DesktopActions() = default;
  // Opens a document (drive-form path) with the desktop's application for it.
  virtual bool OpenDocument(const std::string& path);
  virtual bool OpenAddress(const std::string& address);
  // Opens a file (drive-form path) in the user's text editor, never running it.
  virtual bool OpenInTextEditor(const std::string& path);
  // Starts the reconstruction utility beside the program on the archive
  // (drive-form path) in a terminal window of its own (the desktop's
  // terminal on Linux, a console window on Windows), which stays until its
  // report was read.  Where no terminal can be opened, a message box names
  // the command to run.  0 started (or named), 1 the utility is missing.
  virtual uint8_t LaunchReconstructionUtility(const std::string& parameters);
  // Starts a command (program and arguments) without waiting for it; false
  // when it cannot be started.
  virtual bool StartCommand(const std::vector<std::string>& command);
  // Priority level 0 (lowest) to 5 (highest).
  virtual void SetPriorityLevel(unsigned level);
  // Ends the event loop with the exit code.
  virtual void Quit(int exitCode);
  // The folder picker and the open dialog; the choice in drive form, nullopt
  // when cancelled.
  virtual std::optional<std::string> PickFolder(QWidget* parent);
  // mustExist false: a new name may be typed (".vyk" added when it has no
  // extension).
  virtual std::optional<std::string> PickFile(QWidget* parent, const QString& title, const QString& filter,
                                              bool showHidden, bool mustExist = true);
};

DesktopActions& Desktop();
// Replaces the actions (nullptr: the real ones again); the caller keeps
// ownership.
void SetDesktop(DesktopActions* actions);

}  // namespace gui
