// The message box: its two layouts, its colours by kind, its buttons and the
// answers each way of closing it gives, shown for real and answered by a
// queued click.
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "gui/Pictures.h"
#include "gui/UserMessageGeneric.h"
#include "gui/Widgets.h"
#include "tests/gui/gui_test_support.h"

using namespace gui;

namespace {

// Shows the box for real; `answer` runs once it is on screen.
int ShowAndAnswer(const QString& text, const QString& caption, int kind, int buttons,
                  std::function<void(TForm_UserMessageGeneric*)> answer) {
  // The zero-delay timer fires only once control reaches an event loop, which here happens while
  // ShowUserMessage waits for its answer. A failing QVERIFY returns only from this lambda and
  // leaves the box open.
  QTimer::singleShot(0, [answer] {
    TForm_UserMessageGeneric* box = UserMessageWindow();
    QVERIFY(box->isVisible());
    answer(box);
  });
  return ShowUserMessage(text, caption, kind, buttons);
}

// Returns null when the box has no button of that name.
QPushButton* Button(TForm_UserMessageGeneric* box, const char* name) { return box->findChild<QPushButton*>(name); }

}  // namespace

class MessageBoxTest : public QObject {
  Q_OBJECT
 private slots:
  // Each case shows the real window, so queued answers are turned off and any log or queue from an
  // earlier case is cleared.
  void init() {
    messagetest::UseQueuedAnswers(false);
    messagetest::Reset();
  }

  // The lengths straddle the 200-character limit. Going from 200 to 201 characters grows the box
  // and moves the buttons by 45 (155 to 200, 114 to 159) and grows the text by 50 (58 to 108). The
  // last row shows that a short text returns to the small layout after a long one.
  void layoutChangesAfter200Characters_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("buttonTop");
    QTest::addColumn<int>("textHeight");
    QTest::newRow("200") << 200 << 155 << 114 << 58;
    QTest::newRow("201") << 201 << 200 << 159 << 108;
    QTest::newRow("short again") << 5 << 155 << 114 << 58;
  }
  // Geometry is read inside the callback while the box is on screen, then Close answers it. The
  // border line is expected to be as tall as the box.
  void layoutChangesAfter200Characters() {
    QFETCH(int, length);
    QFETCH(int, height);
    QFETCH(int, buttonTop);
    QFETCH(int, textHeight);
    int seenHeight = 0, seenTop = 0, seenText = 0, seenBorder = 0;
    const int result = ShowAndAnswer(QString(length, 'x'), kCaptionInformation, umkInformation, umbClose,
                                     [&](TForm_UserMessageGeneric* box) {
                                       seenHeight = box->height();
                                       seenBorder = box->BorderLine()->height();
                                       seenTop = Button(box, "Button_UserMessageBox_Close")->y();
                                       seenText = box->findChild<QLabel*>("Label_MessageDialogUserMessage")->height();
                                       Button(box, "Button_UserMessageBox_Close")->click();
                                     });
    QCOMPARE(result, int(umrClosed));
    QCOMPARE(seenHeight, height);
    QCOMPARE(seenBorder, height);
    QCOMPARE(seenTop, buttonTop);
    QCOMPARE(seenText, textHeight);
    // Yes and No are checked after the box has closed, on the same window object, and must share
    // Close's top.
    for (const char* name : {"Button_UserMessageBox_Yes", "Button_UserMessageBox_No"})
      QCOMPARE(Button(UserMessageWindow(), name)->y(), buttonTop);
  }

  // buttons and expected are raw codes. Close and the close picture both give 1, Yes gives 2, and
  // No gives 3, as does Alt+N. Escape and closing the window both give 4.
  void eachWayOfClosingGivesItsAnswer_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("expected");
    QTest::newRow("yes") << 1 << "Button_UserMessageBox_Yes" << 2;
    QTest::newRow("no") << 1 << "Button_UserMessageBox_No" << 3;
    QTest::newRow("close") << 2 << "Button_UserMessageBox_Close" << 1;
    QTest::newRow("close picture") << 1 << "Image_SystemApplicationClose" << 1;
    QTest::newRow("escape") << 1 << "escape" << 4;
    QTest::newRow("window closed") << 2 << "window" << 4;
    QTest::newRow("mnemonic N") << 1 << "alt+n" << 3;
  }
  void eachWayOfClosingGivesItsAnswer() {
    QFETCH(int, buttons);
    QFETCH(QString, how);
    QFETCH(int, expected);
    // how names either a way of closing or a child object whose name findChild is given in
    // Latin-1.
    const int result =
        ShowAndAnswer("Are you sure?", kCaptionWarning, umkWarning, buttons, [how](TForm_UserMessageGeneric* box) {
          if (how == "escape") {
            QTest::keyClick(box, Qt::Key_Escape);
          } else if (how == "window") {
            box->close();
          } else if (how == "alt+n") {
            QTest::keyClick(box, Qt::Key_N, Qt::AltModifier);
          } else if (how == "Image_SystemApplicationClose") {
            QWidget* picture = box->findChild<QWidget*>(how);
            QTest::mouseClick(picture, Qt::LeftButton);
          } else {
            Button(box, how.toLatin1().constData())->click();
          }
        });
    QCOMPARE(result, expected);
    QVERIFY(!UserMessageWindow()->isVisible());
  }

  // Prepare fills the box without showing it, so button visibility is judged with isVisibleTo,
  // relative to the box.
  void kindSetsColourIconTitleAndButtons() {
    TForm_UserMessageGeneric* box = UserMessageWindow();
    box->Prepare("Failed.", kCaptionError, umkError, umbClose);
    QCOMPARE(*box->TitleBar()->Fill(), WinColor(0x4868EA));
    QCOMPARE(box->BorderLine()->Pen(), WinColor(0x4868EA));
    QCOMPARE(box->TitleLabel()->text(), QString(kCaptionError));
    QCOMPARE(box->findChild<QLabel*>("Image_MessageType")->pixmap().toImage(),
             box->findChild<QLabel*>("Image_MessageTypeError")->pixmap().toImage());
    QVERIFY(!Button(box, "Button_UserMessageBox_Yes")->isVisibleTo(box));
    QVERIFY(!Button(box, "Button_UserMessageBox_No")->isVisibleTo(box));
    QVERIFY(Button(box, "Button_UserMessageBox_Close")->isVisibleTo(box));

    // Without a caption the kind names the title; an unknown kind and button
    // code leave what the previous call set.
    box->Prepare("Careful.", QString(), umkWarning, umbYesNo);
    QCOMPARE(box->TitleLabel()->text(), QString("Warning"));
    QCOMPARE(*box->TitleBar()->Fill(), WinColor(0x46BBE8));
    // 7 and 9 match no kind or button set, so the title, colour and Yes button stay as the warning
    // call left them.
    box->Prepare("Odd.", QString(), 7, 9);
    QCOMPARE(box->TitleLabel()->text(), QString("Warning"));
    QCOMPARE(*box->TitleBar()->Fill(), WinColor(0x46BBE8));
    QVERIFY(Button(box, "Button_UserMessageBox_Yes")->isVisibleTo(box));
    box->Prepare("Note.", QString(), umkInformation, umbClose);
    QCOMPARE(*box->TitleBar()->Fill(), WinColor(0xCB723F));
    QCOMPARE(box->TitleLabel()->text(), QString("Information"));
  }

  // The first call takes the queued No. The second finds the queue empty, gets umrOther and is
  // counted as unexpected. Both calls are logged. The mode is turned off at the end so later
  // classes do not inherit it.
  void queuedAnswersNeverShowTheWindowAndUnexpectedOnesAreCounted() {
    messagetest::UseQueuedAnswers(true);
    messagetest::QueueAnswer(umrNo);
    QCOMPARE(ShowUserMessage("Delete?", kCaptionWarning, umkWarning, umbYesNo), int(umrNo));
    QCOMPARE(ShowUserMessage("Again?", kCaptionWarning, umkWarning, umbYesNo), int(umrOther));
    QCOMPARE(messagetest::UnexpectedCount(), 1);
    QCOMPARE(int(messagetest::Log().size()), 2);
    QCOMPARE(messagetest::Log()[0].text, QString("Delete?"));
    messagetest::UseQueuedAnswers(false);
    messagetest::Reset();
  }
};

// Registers the class under its own name, which "-suite" selects.
GUI_TEST_CLASS(MessageBoxTest)
#include "message_box_test.moc"
