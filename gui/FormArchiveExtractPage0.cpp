/*
 * Lays out the extraction options page and converts paths between the host's shown form and drive
 * form. Paths go into the fields through ShownPath and come back out through TypedPath. Propose
 * and Show fill the page from outside. The buttons only emit signals, and the host answers those
 * signals with SetArchive, SetDestination or SetOverwrite. SetAbsolutePaths switches the
 * destination off for archives that store absolute paths.
 */
#include "gui/FormArchiveExtractPage0.h"

#include "gui/ShownPaths.h"

namespace gui {

TFormArchiveExtractPage0::TFormArchiveExtractPage0()
    : TDialogPage("FormArchiveExtractPage0", "*.VYK archive extract", "*.VYK archive extract", QSize(399, 274), true) {
  AddLabel("Archive file path:", 12, 38);
  archive_ = AddEdit("Edit_SourceArchiveFilePath", 12, 56, 290);
  browseArchive_ = AddButton("B&rowse", "Button_ExtractArchiveDialog_BrowseArchive", 308, 55, 80, 24);
  AddLabel("Destination path", 12, 86);
  destination_ = AddEdit("Edit_DestinationPath", 12, 104, 290);
  browseDestination_ = AddButton("Br&owse", "Button_ExtractArchiveDialog_BrowseDestination", 308, 103, 80, 24);
  AddGroup(" Extract options ", 12, 136, 376, 96);
  createFolders_ =
      AddCheckBox("Force create destination paths ", "CheckBox_ExtractArchiveDialog_CreateFolders", 22, 156, 350);
  overwrite_ = AddCheckBox("Force overwrite destination file if already exist",
                           "CheckBox_ExtractArchiveDialog_Overwrite", 22, 180, 350);
  // Both options start ticked. Show later overwrites both with the given choices.
  createFolders_->setChecked(true);
  overwrite_->setChecked(true);
  note_ = AddLabel("Note: Archive file was created using absolute paths format.", 22, 206, 350, 16,
                   "Label_ExtractArchiveDialog_AbsolutePathsNote");
  note_->hide();
  QPushButton* back = AddButton("< &Back", "Button_ExtractArchiveDialog_Back", 147, 240);
  next_ = AddButton("&Next >", "Button_ExtractArchiveDialog_Next", 229, 240);
  next_->setDefault(true);
  QPushButton* cancel = AddButton("&Cancel", "Button_ExtractArchiveDialog_Cancel", 311, 240);
  // Back and Cancel do the same thing. The page has no back step of its own and simply closes
  // through Dismiss.
  for (QPushButton* b : {back, cancel}) connect(b, &QPushButton::clicked, this, [this] { Dismiss(); });
  connect(next_, &QPushButton::clicked, this, &TFormArchiveExtractPage0::nextRequested);
  connect(browseArchive_, &QPushButton::clicked, this, &TFormArchiveExtractPage0::browseArchiveRequested);
  connect(browseDestination_, &QPushButton::clicked, this, &TFormArchiveExtractPage0::browseDestinationRequested);
  connect(overwrite_, &QCheckBox::clicked, this, &TFormArchiveExtractPage0::overwriteClicked);
}

TExtractChoices TFormArchiveExtractPage0::Choices() const {
  // TypedPath turns the shown text back into drive form, so a path set by SetArchive comes back
  // from Choices the way it went in.
  return {TypedPath(archive_->text()), TypedPath(destination_->text()), createFolders_->isChecked(),
          overwrite_->isChecked()};
}

void TFormArchiveExtractPage0::Propose(const std::string& archive, const std::string& destination) {
  SetArchive(archive);
  SetDestination(destination);
}

void TFormArchiveExtractPage0::Show(const TExtractChoices& choices) {
  // The comparison is made in drive form. A field whose text already names the same path, written
  // another way, keeps that text and is not rewritten.
  if (TypedPath(archive_->text()) != choices.archive) SetArchive(choices.archive);
  if (TypedPath(destination_->text()) != choices.destination) SetDestination(choices.destination);
  createFolders_->setChecked(choices.createFolders);
  SetOverwrite(choices.overwrite);
}

void TFormArchiveExtractPage0::SetArchive(const std::string& archive) { archive_->setText(ShownPath(archive)); }

void TFormArchiveExtractPage0::SetDestination(const std::string& destination) {
  destination_->setText(ShownPath(destination));
}

void TFormArchiveExtractPage0::SetOverwrite(bool overwrite) { overwrite_->setChecked(overwrite); }

void TFormArchiveExtractPage0::SetAbsolutePaths(bool absolute) {
  // The field is cleared before it is disabled, so Choices then gives an empty destination.
  // Turning absolute paths off re-enables the field but does not bring back the old text.
  if (absolute) destination_->clear();
  destination_->setEnabled(!absolute);
  browseDestination_->setEnabled(!absolute);
  note_->setVisible(absolute);
}

}  // namespace gui
