// The program's own message box: one borderless window, created once and
// reused by every call, whose title bar takes the colour of the message's
// kind.  Every question, warning, error and result of the graphical program
// goes through ShowUserMessage.
#pragma once

#include <QEventLoop>
#include <QPushButton>
#include <deque>
#include <functional>
#include <vector>

#include "gui/Frame.h"

namespace gui {

enum TUserMessageKind : int { umkInformation = 0, umkWarning = 1, umkError = 2 };
enum TUserMessageButtons : int { umbYesNo = 1, umbClose = 2 };
enum TUserMessageResult : int { umrClosed = 1, umrYes = 2, umrNo = 3, umrOther = 4 };

// The captions the program's callers use with the matching kind.
extern const char kCaptionInformation[];
extern const char kCaptionWarning[];
extern const char kCaptionError[];

class TForm_UserMessageGeneric : public FramedWindow {
  Q_OBJECT
 public:
  TForm_UserMessageGeneric();
  // Sets the window up for the message (size, colour, title, icon, buttons,
  // text) without showing it.  Kinds and button codes outside their ranges
  // leave what the previous call set.
  void Prepare(const QString& text, const QString& caption, int kind, int buttons);
  // Shows the prepared window modally and returns the answer.
  int Run();
  bool IsRunning() const { return loop_ != nullptr; }

 protected:
  void CloseImageClicked() override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Finish(int result);
  QLabel* icon_;
  QLabel* text_;
  QLabel* iconInformation_;
  QLabel* iconWarning_;
  QLabel* iconError_;
  QPushButton* yes_;
  QPushButton* no_;
  QPushButton* close_;
  QEventLoop* loop_ = nullptr;
  int result_ = umrOther;
};

// Shows the message box modally; returns 1 closed (Close or the close
// picture), 2 Yes, 3 No, 4 closed another way.  An empty caption gives
// "Information", "Warning" or "Error" by kind.
int ShowUserMessage(const QString& text, const QString& caption, int kind, int buttons);

// The message box of the run; created on first use when the program has not
// made it yet.
TForm_UserMessageGeneric* UserMessageWindow();
void SetUserMessageWindow(TForm_UserMessageGeneric* window);
// Forgets the window if it is the one in use (its owner is going away).
void ForgetUserMessageWindow(TForm_UserMessageGeneric* window);

// Test support: with answers switched on, calls are recorded and answered
// from a queue instead of showing the window; a call with the queue empty is
// answered 4 and counted as unexpected, so a test fails instead of hanging.
struct UserMessageRecord {
  QString text;
  QString caption;
  int kind;
  int buttons;
  int result;
};
namespace messagetest {
void UseQueuedAnswers(bool on);
// Records calls that show the real window too.
void Record(bool on);
void QueueAnswer(int result);
const std::vector<UserMessageRecord>& Log();
// Called as each message is shown, before it is answered (what else is on
// the screen then); Reset removes it.
void WhenShown(std::function<void()> hook);
int UnexpectedCount();
void Reset();
}  // namespace messagetest

}  // namespace gui
