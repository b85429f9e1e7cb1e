/*
 * Builds the start-up window as a frameless, always-on-top 480 by 340 splash. It has a white
 * background, a border line drawn over the whole window, the application picture and its name
 * below it. The constructor centres it on the primary screen, and Centre can be called again
 * later.
 */
#include "gui/FormApplicationInitialization.h"

#include <QGuiApplication>
#include <QScreen>

#include "gui/Pictures.h"

namespace gui {

TFormZorbexApplicationInitialization::TFormZorbexApplicationInitialization()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("TFormZorbexApplicationInitialization");
  setFixedSize(480, 340);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  // The border shape spans the full window, so its 2-pixel pen traces the window's edge.
  auto* border = new Shape(this, "Shape_ApplicationBorderLine");
  border->SetPen(WinColor(0x484A4C), 2);
  border->setGeometry(0, 0, 480, 340);
  auto* picture = new QLabel(this);
  picture->setObjectName("Image_ApplicationInitialization");
  picture->setPixmap(DrawPicture(Picture::Application));
  // The x of 192 is (480 - 96) / 2, which centres the picture horizontally.
  picture->setGeometry(192, 90, 96, 96);
  auto* name = new QLabel(" Zorbex ", this);
  name->setObjectName("Label_ApplicationName");
  QFont f = name->font();
  f.setPointSize(20);
  f.setBold(true);
  name->setFont(f);
  name->setAlignment(Qt::AlignCenter);
  name->setGeometry(0, 200, 480, 44);
  QPalette np = name->palette();
  np.setColor(QPalette::WindowText, WinColor(0x484A4C));
  name->setPalette(np);
  Centre();
}

void TFormZorbexApplicationInitialization::Centre() {
  // Without a primary screen the window stays where it is; otherwise its centre is placed on the
  // centre of the screen's available area.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

}  // namespace gui
