/*
 * Shows a framed, resizable, read-only text area with a Cancel button. The Cancel button, the
 * close picture and a desktop close all go through CloseDialog, the counterpart of the OpenDialog
 * call in Open. resizeEvent lays out the contents from the current size.
 */
#include "gui/FormDebugWindowPage0.h"

#include <QCloseEvent>

namespace gui {

TForm_Zorbex_DebugWindow::TForm_Zorbex_DebugWindow(QWidget* owner)
    : FramedWindow("TForm_Zorbex_DebugWindow", "Shape_ApplicationTittleBar", "Label_DebugWindowTittle", true),
      owner_(owner) {
  setWindowTitle("Debug window");
  TitleLabel()->setText("Debug window");
  TitleLabel()->setGeometry(10, 7, 200, 16);
  setAutoFillBackground(true);
  setMinimumSize(300, 200);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName("RichEdit_DebugWindow");
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  cancel_ = new QPushButton("&Cancel", this);
  cancel_->setObjectName("Button_DebugWindowDialog_ButtonClose");
  connect(cancel_, &QPushButton::clicked, this, [this] { CloseImageClicked(); });
  resize(460, 400);
}

void TForm_Zorbex_DebugWindow::Open() {
  // Moves the window so its centre falls on the owner's centre.
  if (owner_) move(owner_->geometry().center() - QPoint(width() / 2, height() / 2));
  OpenDialog(owner_, this);
}

void TForm_Zorbex_DebugWindow::CloseImageClicked() { CloseDialog(owner_, this); }

void TForm_Zorbex_DebugWindow::closeEvent(QCloseEvent* event) {
  // The close is accepted here, but the dialog is still closed through CloseDialog, just as Cancel
  // does it.
  event->accept();
  CloseDialog(owner_, this);
}

void TForm_Zorbex_DebugWindow::resizeEvent(QResizeEvent* event) {
  FramedWindow::resizeEvent(event);
  // The text area keeps margins of 13 pixels on the left, 14 on the right and 68 below. Cancel
  // stays 14 pixels from the right edge and 50 from the bottom.
  LayoutFrame(29);
  text_->setGeometry(13, 40, width() - 27, height() - 108);
  cancel_->setGeometry(width() - 14 - 75, height() - 50, 75, 25);
}

}  // namespace gui
