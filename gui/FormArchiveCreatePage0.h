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
  QLineEdit* Sources() const { return sources_; }
  QLineEdit* Archive() const { return archive_; }
  QCheckBox* StoreAbsolutePaths() const { return absolute_; }
  QCheckBox* Overwrite() const { return overwrite_; }
  QCheckBox* UsePassword() const { return usePassword_; }
  QPushButton* SetPassword() const { return setPassword_; }
  QCheckBox* CreateSFX() const { return createSFX_; }
  QComboBox* ModuleType() const { return moduleType_; }
  QLineEdit* RunAfterExtraction() const { return runAfter_; }
  QPushButton* Next() const { return next_; }
  QPushButton* AddFolder() const { return addFolder_; }
  QPushButton* AddFile() const { return addFile_; }
  QPushButton* Browse() const { return browse_; }

  TCreateChoices Choices() const;
  // Fills in the sources (a drive-form list) and the archive (drive form),
  // shown in the host's form.
  void Propose(const std::string& sources, const std::string& archive);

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
