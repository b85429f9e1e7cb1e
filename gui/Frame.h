// The frame every window of the program shares: no system border, a title
// bar of its own that moves the window, a close picture with its hover form,
// a border line, 7-pixel grips on every edge that resize a resizable
// window, and a minimise box for the task bar.
#pragma once

#include <QLabel>
#include <QWidget>

#include "gui/Widgets.h"

namespace gui {

// The width of the band along each edge that resizes the window.
constexpr int kGripWidth = 7;

// Which edges a press at the screen position grips: the first of these that
// holds, with distances measured from the window rectangle's edges: top-left,
// top-right, bottom-left, bottom-right corner, then top, left, bottom, right
// edge; none when the point is at least 7 pixels inside every edge (or
// outside the window).
Qt::Edges EdgesAt(const QRect& windowRect, const QPoint& globalPos);

class FramedWindow : public QWidget {
  Q_OBJECT
 public:
  // titleBarName and titleLabelName: the object names of the title bar shape
  // and the title text, which differ between windows.
  FramedWindow(const QString& objectName, const QString& titleBarName, const QString& titleLabelName, bool resizable);

  Shape* BorderLine() const { return border_; }
  Shape* TitleBar() const { return titleBar_; }
  QLabel* TitleLabel() const { return titleLabel_; }
  ImageButton* CloseImage() const { return close_; }
  // Title bar fill and pen, and the border's pen.
  void SetFrameColour(QColor colour);
  // Places border, title bar (of the given height) and the close picture for
  // the current size; windows with a layout of their own call it from theirs.
  void LayoutFrame(int titleBarHeight);

  // Moving and resizing as a press at the position would start them (tests
  // drive these directly, as offscreen windows have no system move).
  void PressAt(const QPoint& globalPos);
  void DragTo(const QPoint& globalPos);
  void Release();
  // A press on this child within the grips resizes the window (the system
  // buttons sit in the top band).
  void WatchForGrips(QWidget* child);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The close picture was clicked: hides the window unless a window says
  // otherwise.
  virtual void CloseImageClicked();
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  Shape* border_;
  Shape* titleBar_;
  QLabel* titleLabel_;
  ImageButton* close_;
  bool resizable_;
  int titleBarHeight_ = 29;

  enum class Drag { None, Move, Resize };
  Drag drag_ = Drag::None;
  Qt::Edges dragEdges_;
  QPoint dragStart_;
  QRect startGeometry_;
};

// Shows a dialog the way every dialog of the program opens: its owner is
// disabled, the dialog shown, raised and activated.
void OpenDialog(QWidget* owner, QWidget* dialog);
// Hides the dialog; enables the owner again and brings it to the front,
// unless another dialog is still open (the set-password dialog over the
// create page leaves the main window disabled).
void CloseDialog(QWidget* owner, QWidget* dialog);
// The dialogs CloseDialog looks at.
void RegisterDialog(QWidget* dialog);
void UnregisterDialog(QWidget* dialog);

}  // namespace gui
