/*
 * Builds the message window, fills it for each message and runs it in a nested event loop until a
 * button, the close picture, Escape or the window manager ends it. ShowUserMessage picks the
 * shared window, or a fresh one stacked above when the shared one is already running, and in test
 * mode answers from a queue without running any window. Prepare must come before Run; Finish
 * stores the answer and quits the loop Run waits on.
 */
#include "gui/UserMessageGeneric.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <memory>

#include "gui/Pictures.h"

namespace gui {

const char kCaptionInformation[] = "Quillmoor archiver - Information";
const char kCaptionWarning[] = "Quillmoor archiver - Warning";
const char kCaptionError[] = "Quillmoor archiver - Error";

namespace {

// The window ShowUserMessage uses: set by the program, cleared when its owner goes away, and
// otherwise filled by UserMessageWindow.
TForm_UserMessageGeneric* messageWindow = nullptr;

struct TestAnswers {
  bool on = false;
  bool record = false;
  std::deque<int> answers;
  std::vector<UserMessageRecord> log;
  int unexpected = 0;
  std::function<void()> whenShown;
};
// A function-local static, so the test state exists on first use whatever the order in which
// statics are set up.
TestAnswers& Answers() {
  static TestAnswers answers;
  return answers;
}

// Two layouts: a long text gets a window and button row 45 pixels lower (155 to 200, 114 to 159)
// and a text area 50 pixels taller (58 to 108).
constexpr int kWidth = 440;
constexpr int kSmallHeight = 155, kLargeHeight = 200;
constexpr int kSmallButtonTop = 114, kLargeButtonTop = 159;
constexpr int kSmallTextHeight = 58, kLargeTextHeight = 108;
constexpr int kTextLeft = 64, kTextTop = 44;

QLabel* MakePicture(QWidget* parent, const char* name, Picture picture, bool visible) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setPixmap(DrawPicture(picture));
  label->setGeometry(16, 44, 32, 32);
  label->setVisible(visible);
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, int left) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  // Enter presses the button that has the focus.
  button->setAutoDefault(true);
  // Every button starts in the small layout; Prepare moves all three for a long text.
  button->setGeometry(left, kSmallButtonTop, 75, 25);
  return button;
}

}  // namespace

TForm_UserMessageGeneric::TForm_UserMessageGeneric()
    : FramedWindow("TForm_UserMessageGeneric", "Shape_ApplicationTittleBar", "Label_MessageDialogWindowTittle", false) {
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowModality(Qt::ApplicationModal);
  setAutoFillBackground(true);
  setFixedSize(kWidth, kSmallHeight);
  TitleLabel()->setGeometry(10, 7, kWidth - 70, 16);
  // The three hidden labels only keep each kind's picture; Prepare copies the matching one into
  // the visible icon_.
  iconInformation_ = MakePicture(this, "Image_MessageTypeInformation", Picture::MessageInformation, false);
  iconWarning_ = MakePicture(this, "Image_MessageTypeWarning", Picture::MessageWarning, false);
  iconError_ = MakePicture(this, "Image_MessageTypeError", Picture::MessageError, false);
  icon_ = MakePicture(this, "Image_MessageType", Picture::MessageInformation, true);
  text_ = new QLabel(this);
  text_->setObjectName("Label_MessageDialogUserMessage");
  text_->setWordWrap(true);
  text_->setTextFormat(Qt::PlainText);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text_->setGeometry(kTextLeft, kTextTop, kWidth - kTextLeft - 16, kSmallTextHeight);
  yes_ = MakeButton(this, "Button_UserMessageBox_Yes", "&Yes", 146);
  no_ = MakeButton(this, "Button_UserMessageBox_No", "&No", 226);
  close_ = MakeButton(this, "Button_UserMessageBox_Close", "&Close", 339);
  connect(yes_, &QPushButton::clicked, this, [this] { Finish(umrYes); });
  connect(no_, &QPushButton::clicked, this, [this] { Finish(umrNo); });
  connect(close_, &QPushButton::clicked, this, [this] { Finish(umrClosed); });
  LayoutFrame(29);
}

void TForm_UserMessageGeneric::Prepare(const QString& text, const QString& caption, int kind, int buttons) {
  // The length counts UTF-16 units, not wrapped lines: a text of 201 units takes the 200-pixel
  // layout.
  const bool large = text.size() > 200;
  const int height = large ? kLargeHeight : kSmallHeight;
  setFixedSize(kWidth, height);
  for (QPushButton* button : {yes_, no_, close_}) button->move(button->x(), large ? kLargeButtonTop : kSmallButtonTop);
  text_->resize(text_->width(), large ? kLargeTextHeight : kSmallTextHeight);
  LayoutFrame(29);

  // The colours are in the 0xBBGGRR form that WinColor reads; both tables are indexed by kind 0 to
  // 2.
  static const uint32_t kColours[3] = {0xCB723F, 0x46BBE8, 0x4868EA};
  static const char* const kTitles[3] = {"Information", "Warning", "Error"};
  if (kind >= 0 && kind <= 2) {
    SetFrameColour(WinColor(kColours[kind]));
    QLabel* source = kind == 0 ? iconInformation_ : kind == 1 ? iconWarning_ : iconError_;
    icon_->setPixmap(source->pixmap());
  }
  // A caption that is given wins; an empty one with a kind outside 0 to 2 keeps the title of the
  // previous message.
  if (!caption.isEmpty())
    TitleLabel()->setText(caption);
  else if (kind >= 0 && kind <= 2)
    TitleLabel()->setText(kTitles[kind]);
  if (buttons == umbYesNo) {
    yes_->show();
    no_->show();
    close_->hide();
  } else if (buttons == umbClose) {
    yes_->hide();
    no_->hide();
    close_->show();
  }
  text_->setText(text);
  // The window title copies the title bar's text, so the window manager shows the same caption.
  setWindowTitle(TitleLabel()->text());
}

int TForm_UserMessageGeneric::Run() {
  // Preset to umrOther, so a run ended by closeEvent, which does not call Finish, returns 4.
  result_ = umrOther;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desktop = screen->availableGeometry();
    // Centred on the primary screen's available area; with no screen the window keeps its last
    // position.
    move(desktop.center() - QPoint(width() / 2, height() / 2));
  }
  QEventLoop loop;
  loop_ = &loop;
  show();
  raise();
  activateWindow();
  (close_->isVisible() ? close_ : yes_)->setFocus();
  // Runs until Finish or closeEvent quits it; loop_ is non-null only for this time, and IsRunning
  // reports that to ShowUserMessage.
  loop.exec();
  loop_ = nullptr;
  hide();
  return result_;
}

void TForm_UserMessageGeneric::Finish(int result) {
  result_ = result;
  hide();
  if (loop_) loop_->quit();
}

void TForm_UserMessageGeneric::CloseImageClicked() { Finish(umrClosed); }

void TForm_UserMessageGeneric::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Escape answers 4, as a close by the window manager does.
    Finish(umrOther);
    return;
  }
  FramedWindow::keyPressEvent(event);
}

void TForm_UserMessageGeneric::closeEvent(QCloseEvent* event) {
  // Closed by the window manager: the preset answer 4 stands.
  event->accept();
  if (loop_) loop_->quit();
}

TForm_UserMessageGeneric* UserMessageWindow() {
  // Without the program's own window (before it exists, or in a test), one
  // made here serves, made once and kept for the run.
  static TForm_UserMessageGeneric* ownWindow = nullptr;
  if (!messageWindow) {
    if (!ownWindow) ownWindow = new TForm_UserMessageGeneric;
    messageWindow = ownWindow;
  }
  return messageWindow;
}

void SetUserMessageWindow(TForm_UserMessageGeneric* window) { messageWindow = window; }

void ForgetUserMessageWindow(TForm_UserMessageGeneric* window) {
  if (messageWindow == window) messageWindow = nullptr;
}

int ShowUserMessage(const QString& text, const QString& caption, int kind, int buttons) {
  TForm_UserMessageGeneric* window = UserMessageWindow();
  // A message that comes while another is open (an operation that ended
  // meanwhile, say) gets a box of its own above the first.
  std::unique_ptr<TForm_UserMessageGeneric> nested;
  // Only while Run's loop is active is the shared box in use, so a message from inside that loop
  // gets a box of its own, deleted when this call returns.
  if (window->IsRunning()) {
    nested = std::make_unique<TForm_UserMessageGeneric>();
    window = nested.get();
  }
  window->Prepare(text, caption, kind, buttons);
  TestAnswers& answers = Answers();
  // The hook runs after Prepare and before either way of answering, so it sees the prepared
  // window.
  if (answers.whenShown) answers.whenShown();
  int result;
  // With queued answers the window is never run; an empty queue answers 4 and counts the call, so
  // the test goes on.
  if (answers.on) {
    if (answers.answers.empty()) {
      ++answers.unexpected;
      result = umrOther;
    } else {
      result = answers.answers.front();
      answers.answers.pop_front();
    }
  } else {
    result = window->Run();
  }
  // Calls answered from the queue are always logged; calls answered by the real window only with
  // Record on.
  if (answers.on || answers.record) answers.log.push_back({text, caption, kind, buttons, result});
  return result;
}

namespace messagetest {
void UseQueuedAnswers(bool on) { Answers().on = on; }
void Record(bool on) { Answers().record = on; }
void QueueAnswer(int result) { Answers().answers.push_back(result); }
void WhenShown(std::function<void()> hook) { Answers().whenShown = std::move(hook); }
const std::vector<UserMessageRecord>& Log() { return Answers().log; }
int UnexpectedCount() { return Answers().unexpected; }
// Reset leaves the queued-answer and record switches as they are.
void Reset() {
  TestAnswers& answers = Answers();
  answers.answers.clear();
  answers.log.clear();
  answers.unexpected = 0;
  answers.whenShown = nullptr;
}
}  // namespace messagetest

}  // namespace gui
