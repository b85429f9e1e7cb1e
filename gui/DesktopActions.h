// The outside actions of the graphical program, in one place: opening the
// help file and the home page, the text editor, the reconstruction utility,
// the process priority and the end of the program.  Tests put a recording
// stand-in here instead of starting programs or renicing the test run.
#pragma once

#include <optional>
#include <string>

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
  // 0 started, 1 the utility is missing.
  virtual uint8_t LaunchReconstructionUtility(const std::string& parameters);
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
