// The create dialog's options page: sources, archive name, archiving,
// password and SFX options.
#pragma once

#include <QComboBox>

#include <string>

#include "gui/DialogPage.h"

namespace gui {

// What the user chose on the create page; paths in drive form.
struct TCreateChoices {
  std::string sources;  // a list separated by semicolons
  std::string archive;
  bool storeAbsolutePaths = false;
  bool overwrite = false;
  bool usePassword = false;
  bool createSFX = false;
  QString moduleType;   // the module list's entry
  int moduleEntry = 1;  // its place in the list, from 1 (the archive type it stands for)
  std::string runAfterExtraction;
};

class TFormArchiveCreatePage0 : public TDialogPage {
  Q_OBJECT
 public:
  TFormArchiveCreatePage0();
  // What the fields hold; paths in drive form.
  TCreateChoices Choices() const;
  // Fills in the sources (a drive-form list) and the archive (drive form),
  // shown in the host's form.
  void Propose(const std::string& sources, const std::string& archive);
  // The fields show these values (whether or not the dialog is open); a
  // path field that already stands for the given path keeps its text.  The
  // SFX controls follow the box as SFXBoxChanged sets them, without asking
  // about the chosen module again.
  void Show(const TCreateChoices& choices);
  // Values from outside and results of the requests below: the sources
  // (a drive-form list), an archive picked, the overwrite box
  // (kept alike on both dialogs), the password protection turned on or off.
  void SetSources(const std::string& sources);
  void SetArchive(const std::string& archive);
  void SetOverwrite(bool overwrite);
  void SetPasswordProtection(bool on);

  // "Create SFX archive" clicked (or set so at start): the module type list
  // applies and is enabled when ticked; unticked, the archive type is 0 and
  // the SFX controls are disabled.
  void SFXBoxChanged();
  // The module type list's entry applies; the MS-DOS entries are refused.
  void ModuleTypeChanged();
  // "Use password protection" clicked.
  void PasswordBoxChanged();
  // Adds a picked folder or file (drive form; shown in the host's form) to
  // the sources, asking whether to add to or replace what is there.
  void AddSource(const std::string& path);

 signals:
  void nextRequested();
  void setPasswordRequested();
  void addFolderRequested();
  void addFileRequested();
  void browseRequested();
  // The overwrite box clicked into this state.
  void overwriteClicked(bool checked);

 private:
  QLineEdit* sources_;
  QLineEdit* archive_;
  QPushButton* addFolder_;
  QPushButton* addFile_;
  QPushButton* browse_;
  QCheckBox* absolute_;
  QCheckBox* overwrite_;
  QCheckBox* usePassword_;
  QPushButton* setPassword_;
  QCheckBox* createSFX_;
  QLabel* moduleLabel_;
  QComboBox* moduleType_;
  QLabel* runAfterLabel_;
  QLineEdit* runAfter_;
  QPushButton* runAfterBrowse_;
  QPushButton* next_;
  bool settingModuleType_ = false;
};

}  // namespace gui
