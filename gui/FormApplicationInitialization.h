// The start-up screen: a borderless picture with the application's name,
// shown while the program loads (unless switched off).
#pragma once

#include <QLabel>
#include <QWidget>

#include "gui/Widgets.h"

namespace gui {

class TFormZorbexApplicationInitialization : public QWidget {
  Q_OBJECT
 public:
  TFormZorbexApplicationInitialization();
  // Centres the screen on the desktop.
  void Centre();
};

}  // namespace gui
