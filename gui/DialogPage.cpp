/*
 * Provides the shared behaviour of dialog windows. The constructor captions, sizes and registers
 * the dialog, and the destructor unregisters it. Open places the dialog over its owner and passes
 * both to OpenDialog. The close picture, the window's close request and Escape all go through
 * Dismiss. The Add helpers place child widgets at fixed coordinates.
 */
#include "gui/DialogPage.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace gui {

// A fixed size makes the frame non-resizable: the last FramedWindow argument is the negation of
// fixedSize.
TDialogPage::TDialogPage(const QString& objectName, const QString& windowCaption, const QString& title, QSize size,
                         bool fixedSize)
    : FramedWindow(objectName, "Shape_ApplicationTittleBar", "Label_" + objectName + "_Tittle", !fixedSize) {
  setWindowTitle(windowCaption);
  TitleLabel()->setText(title);
  // The title label spans the given width minus 70 pixels, starting 10 pixels in.
  TitleLabel()->setGeometry(10, 7, size.width() - 70, 16);
  setAutoFillBackground(true);
  if (fixedSize)
    setFixedSize(size);
  else
    resize(size);
  LayoutFrame(29);
  // Paired with UnregisterDialog in the destructor, so the dialog is registered for its whole
  // lifetime.
  RegisterDialog(this);
}

TDialogPage::~TDialogPage() { UnregisterDialog(this); }

void TDialogPage::Open() {
  // Centering happens only while the dialog is hidden, so a dialog already showing keeps its
  // place. For an owner centred at (400,300), a 200x100 dialog moves to (300,250).
  if (owner_ && !isVisible()) move(owner_->geometry().center() - QPoint(width() / 2, height() / 2));
  OpenDialog(owner_, this);
}

void TDialogPage::Close() { CloseDialog(owner_, this); }

void TDialogPage::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps Qt from hiding the window itself, so Dismiss alone decides what
  // closing means.
  event->ignore();
  Dismiss();
}

void TDialogPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    Dismiss();
    return;
  }
  FramedWindow::keyPressEvent(event);
}

QLabel* TDialogPage::AddLabel(const QString& text, int x, int y, int w, int h, const QString& name) {
  auto* label = new QLabel(text, this);
  if (!name.isEmpty()) label->setObjectName(name);
  // A negative width sizes the label to its text, and h is then unused.
  if (w < 0) {
    label->adjustSize();
    label->move(x, y);
  } else {
    label->setGeometry(x, y, w, h);
  }
  return label;
}

QPushButton* TDialogPage::AddButton(const QString& text, const QString& name, int x, int y, int w, int h) {
  auto* button = new QPushButton(text, this);
  button->setObjectName(name);
  button->setGeometry(x, y, w, h);
  return button;
}

QLineEdit* TDialogPage::AddEdit(const QString& name, int x, int y, int w, int h) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(name);
  edit->setGeometry(x, y, w, h);
  return edit;
}

QCheckBox* TDialogPage::AddCheckBox(const QString& text, const QString& name, int x, int y, int w) {
  auto* box = new QCheckBox(text, this);
  box->setObjectName(name);
  box->setGeometry(x, y, w, 20);
  return box;
}

QGroupBox* TDialogPage::AddGroup(const QString& title, int x, int y, int w, int h) {
  auto* group = new QGroupBox(title, this);
  group->setGeometry(x, y, w, h);
  // Lowered below the widgets already placed, so controls added over the group stay visible and
  // clickable.
  group->lower();
  return group;
}

}  // namespace gui
