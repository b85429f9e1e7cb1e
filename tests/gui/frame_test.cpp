// The frame every window shares: the 7-pixel grips, moving by the title bar,
// resizing from a grip, and the close picture's hover form.
#include <QEnterEvent>
#include <QtTest>

#include "gui/Frame.h"
#include "gui/ProgressPage.h"
#include "tests/gui/gui_test_support.h"

using namespace gui;

// Each private slot is one test case, and a slot ending in _data feeds rows to the slot of the
// same name; every case builds its own rectangle or window, so no state passes between them.
class FrameTest : public QObject {
  Q_OBJECT
 private slots:
  // The rows fix the grip band at a distance under 7, counted from x on the left and from x plus
  // width (500) on the right: 106−100 = 6 is inside, 107−100 = 7 is not, 500−494 = 6 is inside,
  // 500−493 = 7 is not.
  void gripsAreSevenPixelsWide_data() {
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("edges");
    const QRect r(100, 200, 400, 300);  // right edge x 499, bottom y 499
    const int tl = Qt::TopEdge | Qt::LeftEdge, tr = Qt::TopEdge | Qt::RightEdge;
    const int bl = Qt::BottomEdge | Qt::LeftEdge, br = Qt::BottomEdge | Qt::RightEdge;
    QTest::newRow("top-left corner") << QPoint(100, 200) << tl;
    QTest::newRow("top-right corner") << QPoint(499, 206) << tr;
    QTest::newRow("bottom-left corner") << QPoint(106, 499) << bl;
    QTest::newRow("6 px from bottom-right") << QPoint(494, 494) << br;
    QTest::newRow("7 px from bottom-right") << QPoint(493, 493) << 0;
    QTest::newRow("top edge") << QPoint(300, 206) << int(Qt::TopEdge);
    QTest::newRow("left edge") << QPoint(106, 300) << int(Qt::LeftEdge);
    QTest::newRow("bottom edge") << QPoint(300, 494) << int(Qt::BottomEdge);
    QTest::newRow("right edge") << QPoint(494, 300) << int(Qt::RightEdge);
    QTest::newRow("7 px inside every edge") << QPoint(107, 207) << 0;
    // One pixel left of the rectangle gives no edge, so the grip lies only inside the rectangle.
    QTest::newRow("outside") << QPoint(99, 300) << 0;
  }
  void gripsAreSevenPixelsWide() {
    QFETCH(QPoint, point);
    QFETCH(int, edges);
    // QCOMPARE needs both sides to have one type, so the returned edges are cast to int to match
    // the column.
    QCOMPARE(int(EdgesAt(QRect(100, 200, 400, 300), point)), edges);
  }

  void pathsShortenLikeAPathEllipsis() {
    // Widths are measured in the application's own font, so each expected string holds whatever
    // font the host supplies.
    const QFontMetrics metrics(QApplication::font());
    const QString path = "Current file: C:\\data\\photos\\2024\\summer\\beach.jpg";
    auto width = [&](const QString& text) { return metrics.horizontalAdvance(text); };
    // Fits: unchanged.
    QCOMPARE(MinimizeName(path, metrics, width(path)), path);
    // Leading folders give way first, behind the drive.
    const QString one = "Current file: C:\\...\\photos\\2024\\summer\\beach.jpg";
    // Falling one pixel short removes just the first folder after the drive ("data") and puts the
    // ellipsis in its place.
    QCOMPARE(MinimizeName(path, metrics, width(path) - 1), one);
    const QString most = "Current file: C:\\...\\summer\\beach.jpg";
    // Giving exactly the width of the wanted text checks the boundary: a text that fits exactly
    // must be kept as it is.
    QCOMPARE(MinimizeName(path, metrics, width(most)), most);
    // Then the drive; the file name is cut last.
    QCOMPARE(MinimizeName(path, metrics, width("...\\beach.jpg")), QString("...\\beach.jpg"));
    QCOMPARE(MinimizeName(path, metrics, width("beach.jpg")), QString("beach.jpg"));
    // Below the width of the bare file name only the bound is checked, not which characters are
    // left.
    QVERIFY(width(MinimizeName(path, metrics, width("bea"))) <= width("bea"));

    // A host path gives way the same, with its own separator, behind the
    // caption's words.
    const QString host = "Current file: /home/me/photos/2024/summer/beach.jpg";
    // Here "/" plays the part of the drive, and "home" is the first folder to give way.
    QCOMPARE(MinimizeName(host, metrics, width(host) - 1),
             QString("Current file: /.../me/photos/2024/summer/beach.jpg"));
    const QString hostMost = "Current file: /.../summer/beach.jpg";
    QCOMPARE(MinimizeName(host, metrics, width(hostMost)), hostMost);
    QCOMPARE(MinimizeName(host, metrics, width(".../beach.jpg")), QString(".../beach.jpg"));
  }

  void titleBarMovesAndGripsResize() {
    FramedWindow window("TestWindow", "Shape_ApplicationTittleBar", "Label_Title", true);
    window.setMinimumSize(200, 150);
    window.setGeometry(50, 60, 400, 300);
    window.LayoutFrame(29);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect start = window.geometry();

    // Offscreen there is no system move, so the program's own takes over.
    window.PressAt(window.mapToGlobal(QPoint(100, 10)));
    // The drag offset (30, 40) must move the top-left corner by exactly the same amount.
    window.DragTo(window.mapToGlobal(QPoint(100, 10)) + QPoint(30, 40));
    window.Release();
    QCOMPARE(window.geometry().topLeft(), start.topLeft() + QPoint(30, 40));

    // Two pixels in from the bottom-right corner lies inside both grips, so the drag resizes the
    // window: 400+50 = 450 wide, 300+20 = 320 high.
    const QPoint corner = window.frameGeometry().bottomRight() - QPoint(2, 2);
    window.PressAt(corner);
    window.DragTo(corner + QPoint(50, 20));
    window.Release();
    QCOMPARE(window.size(), QSize(450, 320));

    // Never smaller than the minimum, from the top-left grip either.
    const QPoint topLeft = window.frameGeometry().topLeft() + QPoint(1, 1);
    window.PressAt(topLeft);
    // Dragging the top-left grip 1000 pixels down and right would leave a negative size, so the
    // window stops at its 200×150 minimum.
    window.DragTo(topLeft + QPoint(1000, 1000));
    window.Release();
    QCOMPARE(window.size(), QSize(200, 150));

    // A press inside the window away from the title bar and the edges does nothing.
    const QRect before = window.geometry();
    window.PressAt(window.mapToGlobal(QPoint(100, 100)));
    window.DragTo(window.mapToGlobal(QPoint(100, 100)) + QPoint(10, 10));
    window.Release();
    QCOMPARE(window.geometry(), before);
  }

  void closePictureHighlightsUnderTheMouseAndHides() {
    FramedWindow window("TestWindow", "Shape_ApplicationTittleBar", "Label_Title", false);
    window.resize(300, 200);
    window.LayoutFrame(29);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ImageButton* close = window.CloseImage();
    QCOMPARE(close->objectName(), QString("Image_SystemApplicationClose"));
    // The close picture is anchored 46 pixels in from the right edge of the 300-pixel window, at x
    // 254.
    QCOMPARE(close->x(), 300 - 46);
    const QImage normal = close->pixmap().toImage();
    // The local, window and screen positions all sit at (5, 5), inside the picture.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(close, &enter);
    QVERIFY(close->IsHighlighted());
    QVERIFY(close->pixmap().toImage() != normal);
    QCOMPARE(close->cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(close, &leave);
    QVERIFY(!close->IsHighlighted());
    QCOMPARE(close->pixmap().toImage(), normal);
    // The click must hide the whole window, not only the picture.
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!window.isVisible());
  }
};

GUI_TEST_CLASS(FrameTest)
#include "frame_test.moc"
