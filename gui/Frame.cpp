/*
 * Gives every window a frame of its own without the system border: a title bar shape, a border
 * line and a close picture placed by LayoutFrame, plus mouse handling that moves the window from
 * the title bar and resizes it from the grip bands found by EdgesAt. A press first asks the
 * platform for a system move or resize. Only when that is refused does the window track the drag
 * itself through PressAt, DragTo and Release, which share drag_, dragStart_ and startGeometry_.
 * Children passed to WatchForGrips forward grip presses through eventFilter. OpenDialog and
 * CloseDialog disable and re-enable owners, using a registry so that a still-visible dialog keeps
 * the focus.
 */
#include "gui/Frame.h"

#include <QMouseEvent>
#include <QWindow>
#include <vector>

#include "gui/Pictures.h"

namespace gui {

// Distances are measured inward from each edge. Bottom and right use top + height and left +
// width, so the pixel just past the rectangle gives 0 and counts as outside. Example: a rectangle
// at (100,100) sized 400x300 and the point (103,395) give top 295, left 3, bottom 5 and right 397,
// so bottom-left is returned.
Qt::Edges EdgesAt(const QRect& windowRect, const QPoint& globalPos) {
  const int top = globalPos.y() - windowRect.top();
  const int left = globalPos.x() - windowRect.left();
  const int bottom = windowRect.top() + windowRect.height() - globalPos.y();
  const int right = windowRect.left() + windowRect.width() - globalPos.x();
  if (top < 0 || left < 0 || bottom <= 0 || right <= 0) return {};
  if (top < kGripWidth && left < kGripWidth) return Qt::TopEdge | Qt::LeftEdge;
  if (top < kGripWidth && right < kGripWidth) return Qt::TopEdge | Qt::RightEdge;
  if (bottom < kGripWidth && left < kGripWidth) return Qt::BottomEdge | Qt::LeftEdge;
  if (bottom < kGripWidth && right < kGripWidth) return Qt::BottomEdge | Qt::RightEdge;
  if (top < kGripWidth) return Qt::TopEdge;
  if (left < kGripWidth) return Qt::LeftEdge;
  if (bottom < kGripWidth) return Qt::BottomEdge;
  if (right < kGripWidth) return Qt::RightEdge;
  return {};
}

namespace {

Qt::CursorShape CursorFor(Qt::Edges edges) {
  // Corners pick the two diagonal cursors; a single edge picks the vertical or horizontal one.
  if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge)) return Qt::SizeFDiagCursor;
  if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge)) return Qt::SizeBDiagCursor;
  if (edges & (Qt::TopEdge | Qt::BottomEdge)) return Qt::SizeVerCursor;
  if (edges & (Qt::LeftEdge | Qt::RightEdge)) return Qt::SizeHorCursor;
  return Qt::ArrowCursor;
}

}  // namespace

FramedWindow::FramedWindow(const QString& objectName, const QString& titleBarName, const QString& titleLabelName,
                           bool resizable)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint), resizable_(resizable) {
  setObjectName(objectName);
  // Tracking delivers mouse moves with no button held, so mouseMoveEvent can change the cursor
  // over the grips.
  setMouseTracking(true);
  titleBar_ = new Shape(this, titleBarName);
  border_ = new Shape(this, "Shape_ApplicationBorderLine");
  titleLabel_ = new QLabel(this);
  titleLabel_->setObjectName(titleLabelName);
  // Presses on the title text fall through to the window, so they start a move like presses on the
  // bar.
  titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette palette = titleLabel_->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  titleLabel_->setPalette(palette);
  close_ = new ImageButton(this, "Image_SystemApplicationClose", DrawPicture(Picture::Close),
                           DrawPicture(Picture::CloseHighlighted));
  // Goes through the virtual CloseImageClicked, so each window decides what the close picture
  // does.
  connect(close_, &ImageButton::clicked, this, [this] { CloseImageClicked(); });
  // The close picture sits in the top-right grip band, so presses there must still be able to
  // start a resize.
  WatchForGrips(close_);
  SetFrameColour(WinColor(0x484A4C));
}

void FramedWindow::SetFrameColour(QColor colour) {
  titleBar_->SetFill(colour);
  titleBar_->SetPen(colour);
  border_->SetPen(colour);
}

// The title bar is inset by the border's pen width, and the close picture is 45x29 at the right: a
// width of 800 with pen 1 puts it at x 754. Stacking order, bottom to top: title bar, border,
// close picture.
void FramedWindow::LayoutFrame(int titleBarHeight) {
  titleBarHeight_ = titleBarHeight;
  border_->setGeometry(0, 0, width(), height());
  const int pen = border_->PenWidth();
  titleBar_->setGeometry(pen, pen, width() - 2 * pen, titleBarHeight);
  close_->setGeometry(width() - pen - 45, pen, 45, 29);
  titleBar_->lower();
  border_->raise();
  close_->raise();
}

void FramedWindow::CloseImageClicked() { hide(); }

void FramedWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Reuses the height last given to LayoutFrame, which is 29 until a window sets another.
  LayoutFrame(titleBarHeight_);
}

void FramedWindow::PressAt(const QPoint& globalPos) {
  // Grips count only for a resizable window that is not maximised; otherwise a press can only move
  // the window from the title bar.
  const Qt::Edges edges = resizable_ && !isMaximized() ? EdgesAt(frameGeometry(), globalPos) : Qt::Edges();
  QWindow* handle = windowHandle();
  if (edges) {
    // When the platform accepts a system resize or move, it runs the drag and no state is kept
    // here; otherwise the start point and geometry are stored for DragTo.
    if (handle && handle->startSystemResize(edges)) return;
    drag_ = Drag::Resize;
    dragEdges_ = edges;
  } else if (titleBar_->geometry().contains(mapFromGlobal(globalPos))) {
    if (handle && handle->startSystemMove()) return;
    drag_ = Drag::Move;
  } else {
    // A press outside both the grips and the title bar leaves drag_ unchanged.
    return;
  }
  dragStart_ = globalPos;
  startGeometry_ = geometry();
}

void FramedWindow::DragTo(const QPoint& globalPos) {
  const QPoint delta = globalPos - dragStart_;
  if (drag_ == Drag::Move) {
    move(startGeometry_.topLeft() + delta);
  } else if (drag_ == Drag::Resize) {
    QRect r = startGeometry_;
    const QSize minimum = minimumSize();
    // The left and top edges are clamped so width and height stay at least the minimum size.
    // Example: left 100, right 499, minimum width 200: dragging left by 250 would give 350,
    // limited to 300, a width of 200.
    if (dragEdges_ & Qt::LeftEdge) r.setLeft(std::min(r.left() + delta.x(), r.right() + 1 - minimum.width()));
    if (dragEdges_ & Qt::RightEdge) r.setRight(r.right() + delta.x());
    if (dragEdges_ & Qt::TopEdge) r.setTop(std::min(r.top() + delta.y(), r.bottom() + 1 - minimum.height()));
    if (dragEdges_ & Qt::BottomEdge) r.setBottom(r.bottom() + delta.y());
    setGeometry(r);
  }
}

void FramedWindow::Release() { drag_ = Drag::None; }

void FramedWindow::WatchForGrips(QWidget* child) {
  child->installEventFilter(this);
  child->setMouseTracking(true);
}

bool FramedWindow::eventFilter(QObject* watched, QEvent* event) {
  auto* child = qobject_cast<QWidget*>(watched);
  // Only mouse events on watched children of a resizable, unmaximised window are handled. Each
  // handled event returns true, so the child, for example the close picture, never receives the
  // press, moves or release of a grip drag.
  if (child && resizable_ && !isMaximized() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
       event->type() == QEvent::MouseButtonRelease)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton &&
        EdgesAt(frameGeometry(), global)) {
      PressAt(global);
      return true;
    }
    if (event->type() == QEvent::MouseMove && drag_ != Drag::None) {
      DragTo(global);
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && drag_ != Drag::None) {
      Release();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void FramedWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) PressAt(event->globalPosition().toPoint());
  QWidget::mousePressEvent(event);
}

void FramedWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint global = event->globalPosition().toPoint();
  // A drag goes on only while the left button is held; otherwise the cursor follows the grip under
  // the pointer.
  if (drag_ != Drag::None && (event->buttons() & Qt::LeftButton)) {
    DragTo(global);
    return;
  }
  const Qt::Edges edges = resizable_ && !isMaximized() ? EdgesAt(frameGeometry(), global) : Qt::Edges();
  if (edges)
    setCursor(CursorFor(edges));
  else
    unsetCursor();
}

void FramedWindow::mouseReleaseEvent(QMouseEvent* event) {
  // A release of any button ends a drag.
  Release();
  QWidget::mouseReleaseEvent(event);
}

void OpenDialog(QWidget* owner, QWidget* dialog) {
  // The owner stays disabled, taking no input, until CloseDialog enables it again.
  if (owner) owner->setEnabled(false);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

namespace {
std::vector<QWidget*>& OpenableDialogs() {
  // A function-local static, created on first use, that keeps dialogs in registration order.
  static std::vector<QWidget*> dialogs;
  return dialogs;
}
}  // namespace

void RegisterDialog(QWidget* dialog) { OpenableDialogs().push_back(dialog); }

// std::erase removes every occurrence, so a dialog registered twice is removed completely.
void UnregisterDialog(QWidget* dialog) { std::erase(OpenableDialogs(), dialog); }

void CloseDialog(QWidget* owner, QWidget* dialog) {
  dialog->hide();
  // The first visible registered dialog, in registration order, gets the focus and the owner stays
  // disabled. Only when no other registered dialog is visible is the owner enabled and brought
  // forward.
  for (QWidget* other : OpenableDialogs())
    if (other != dialog && other->isVisible()) {
      other->raise();
      other->activateWindow();
      return;
    }
  if (owner) {
    owner->setEnabled(true);
    owner->show();
    owner->raise();
    owner->activateWindow();
  }
}

}  // namespace gui
