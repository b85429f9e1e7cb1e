// The extract dialog's options page: archive, destination and the two
// extraction options.
#pragma once

#include <string>

#include "gui/DialogPage.h"

namespace gui {

// What the user chose on the extract page; paths in drive form.
struct TExtractChoices {
  std::string archive;
  std::string destination;
  bool createFolders = false;
  bool overwrite = false;
};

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
  TExtractChoices Choices() const;
  // Fills in the archive and the destination (drive form), shown in the
  // host's form.
  void Propose(const std::string& archive, const std::string& destination);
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
