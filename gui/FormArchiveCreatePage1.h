// The create dialog's progress page.
#pragma once

#include "gui/ProgressPage.h"

namespace gui {

class TFormArchiveCreatePage1 : public TProgressPage {
 public:
  TFormArchiveCreatePage1()
      : TProgressPage("FormArchiveCreatePage1", "Creating archive", "Create archive file",
                      "Compressing:", "Current file: ") {}
};

}  // namespace gui
