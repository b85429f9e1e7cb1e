// The archive information dialog: version, counts, sizes, ratio, type,
// protection, method and paths format of one archive, with two bars that
// compare the sizes before and after compression.
#pragma once

#include "gui/DialogPage.h"
#include "gui/ArchiveValues.h"

namespace gui {

class TFormArchiveInformationPage0 : public TDialogPage {
  Q_OBJECT
 public:
  TFormArchiveInformationPage0();
  // Fills the labels from the archive's structures; path as shown.
  void Fill(const std::string& path, const ArchiveStructures& structures);
  // Bar heights for a ratio (percent of the compressed size to the normal
  // size): below 100 the after bar is 3 x ratio high, from 100 the before
  // bar is 300 / (ratio / 100) high; heights stay within 0 to 300.
  void LayoutBars(int64_t ratio);

 private:
  QLabel* Label(const char* name) const { return findChild<QLabel*>(name); }
  Shape* before_;
  Shape* after_;
};

}  // namespace gui
