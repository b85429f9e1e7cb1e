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
  // What the fields hold; paths in drive form.
  TExtractChoices Choices() const;
  // Fills in the archive and the destination (drive form), shown in the
  // host's form.
  void Propose(const std::string& archive, const std::string& destination);
  // An archive with absolute paths: the destination cleared and disabled and
  // the note shown; otherwise the field enabled and the note hidden.
  void SetAbsolutePaths(bool absolute);
  // The fields show these values (whether or not the dialog is open); a
  // path field that already stands for the given path keeps its text.
  void Show(const TExtractChoices& choices);
  // Results of the requests below: an archive or a destination picked, the
  // overwrite box (kept alike on both dialogs).
  void SetArchive(const std::string& archive);
  void SetDestination(const std::string& destination);
  void SetOverwrite(bool overwrite);

 signals:
  void nextRequested();
  void browseArchiveRequested();
  void browseDestinationRequested();
  // The overwrite box clicked into this state.
  void overwriteClicked(bool checked);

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
