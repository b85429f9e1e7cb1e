// The extract dialog's progress page.
#pragma once

#include "gui/ProgressPage.h"

namespace gui {

class TFormArchiveExtractPage1 : public TProgressPage {
 public:
  TFormArchiveExtractPage1()
      : TProgressPage("FormArchiveExtractPage1", "Extracting files", "*.VYK archive extract",
                      "Extracting:", "Extracting file: ") {}
};

}  // namespace gui
