// The About dialog.
#pragma once

#include "gui/DialogPage.h"

namespace gui {

class TFormApplicationAbout : public TDialogPage {
  Q_OBJECT
 public:
  TFormApplicationAbout();
};

}  // namespace gui
