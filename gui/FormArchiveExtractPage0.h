// The extract dialog's options page: archive, destination and the two
// extraction options.
#pragma once

#include "gui/DialogPage.h"

namespace gui {

class TFormArchiveExtractPage0 : public TDialogPage {
  Q_OBJECT
 public:
  TFormArchiveExtractPage0();
  QLineEdit* Archive() const { return archive_; }
  QLineEdit* Destination() const { return destination_; }
  QCheckBox* CreateFolders() const { return createFolders_; }
  QCheckBox* Overwrite() const { return overwrite_; }
  QLabel* AbsolutePathsNote() const { return note_; }
  QPushButton* Next() const { return next_; }
  QPushButton* BrowseArchive() const { return browseArchive_; }
  QPushButton* BrowseDestination() const { return browseDestination_; }
  // An archive with absolute paths: the destination cleared and disabled and
  // the note shown; otherwise the field enabled and the note hidden.
  void SetAbsolutePaths(bool absolute);

 private:
  QLineEdit* archive_;
  QLineEdit* destination_;
  QPushButton* browseArchive_;
  QPushButton* browseDestination_;
  QCheckBox* createFolders_;
  QCheckBox* overwrite_;
  QLabel* note_;
  QPushButton* next_;
};

}  // namespace gui
