/*
 * Builds the create-archive page. Choices reads the fields into a TCreateChoices, converting shown
 * paths to typed form, and Show pushes such a set back into the controls. The check boxes and the
 * module list write settings::Options as the user changes them. The buttons other than Back and
 * Cancel only emit signals for the owner to handle. settingModuleType_ is raised around
 * programmatic index changes so they do not run ModuleTypeChanged.
 */
#include "gui/FormArchiveCreatePage0.h"

#include "gui/ShownPaths.h"
#include "gui/UserMessageGeneric.h"
#include "settings/options.h"

namespace gui {

TFormArchiveCreatePage0::TFormArchiveCreatePage0()
    : TDialogPage("FormArchiveCreatePage0", "Create archive file", "Create archive file", QSize(502, 352), true) {
  AddLabel("Source path/file", 12, 38);
  sources_ = AddEdit("Edit_SourcePathOrFile", 12, 56, 290);
  addFolder_ = AddButton("Add folder...", "Button_CreateArchiveDialog_AddFolder", 308, 55, 88, 24);
  addFile_ = AddButton("Add file ...", "Button_CreateArchiveDialog_AddFile", 402, 55, 88, 24);
  AddLabel("Archive name", 12, 84);
  archive_ = AddEdit("Edit_DestinationArchiveFile", 12, 102, 384);
  browse_ = AddButton("Browse ...", "Button_CreateArchiveDialog_Browse", 402, 101, 88, 24);

  AddGroup(" Archiving options ", 12, 132, 236, 74);
  absolute_ = AddCheckBox("Store absolute paths", "CheckBox_CreateArchiveDialog_StoreAbsolutePaths", 22, 152, 220);
  overwrite_ = AddCheckBox("Overwrite dest. archive if exist", "CheckBox_CreateArchiveDialog_Overwrite", 22, 176, 220);
  // Overwrite starts checked; the other boxes start unchecked.
  overwrite_->setChecked(true);
  AddGroup(" Password protection ", 254, 132, 236, 74);
  usePassword_ = AddCheckBox("Use password protection", "CheckBox_CreateArchiveDialog_UsePassword", 264, 152, 220);
  setPassword_ = AddButton("Set password", "Button_CreateArchiveDialog_SetPassword", 264, 175, 100, 24);

  AddGroup(" SFX Options ", 12, 212, 478, 98);
  createSFX_ = AddCheckBox("Create SFX archive", "CheckBox_CreateArchiveDialog_CreateSFX", 22, 232, 200);
  moduleLabel_ = AddLabel("Module type:", 22, 259, -1, 16, "Label_CreateArchiveDialog_ModuleType");
  moduleType_ = new QComboBox(this);
  moduleType_->setObjectName("ComboBox_SFXModuleType");
  moduleType_->addItems(
      {"WIN32SFX (TUI)", "WIN32SFX (GUI)", "WIN64SFX (TUI)", "WIN64SFX (GUI)", "MSDOSSFX (TUI)", "MSDOSSFX (GUI)"});
  moduleType_->setGeometry(150, 255, 160, 22);
  runAfterLabel_ = AddLabel("Run after extraction:", 22, 284, -1, 16, "Label_CreateArchiveDialog_RunAfterExtraction");
  runAfter_ = AddEdit("Edit_SFXFileToRunAfterArchiveExtraction", 150, 281, 240);
  runAfterBrowse_ = AddButton("Browse (N/A)", "Button_CreateArchiveDialog_BrowseRunAfter", 396, 280, 88, 24);
  // The SFX-dependent controls start disabled to match the unchecked "Create SFX archive" box.
  for (QWidget* w :
       std::initializer_list<QWidget*>{moduleLabel_, moduleType_, runAfterLabel_, runAfter_, runAfterBrowse_})
    w->setEnabled(false);

  AddButton("< &Back", "Button_CreateArchiveDialog_Back", 250, 318);
  next_ = AddButton("&Next >", "Button_CreateArchiveDialog_Next", 332, 318);
  next_->setDefault(true);
  QPushButton* cancel = AddButton("&Cancel", "Button_CreateArchiveDialog_Cancel", 414, 318);
  // Back and Cancel both just dismiss the page. Back is found by its object name because its
  // pointer is not kept.
  for (QPushButton* b : {findChild<QPushButton*>("Button_CreateArchiveDialog_Back"), cancel})
    connect(b, &QPushButton::clicked, this, [this] { Dismiss(); });

  // Next does no checking here; the handler of nextRequested reads Choices.
  connect(next_, &QPushButton::clicked, this, &TFormArchiveCreatePage0::nextRequested);
  connect(setPassword_, &QPushButton::clicked, this, &TFormArchiveCreatePage0::setPasswordRequested);
  connect(addFolder_, &QPushButton::clicked, this, &TFormArchiveCreatePage0::addFolderRequested);
  connect(addFile_, &QPushButton::clicked, this, &TFormArchiveCreatePage0::addFileRequested);
  connect(browse_, &QPushButton::clicked, this, &TFormArchiveCreatePage0::browseRequested);
  connect(overwrite_, &QCheckBox::clicked, this, &TFormArchiveCreatePage0::overwriteClicked);
  connect(absolute_, &QCheckBox::clicked, this,
          [this] { settings::Options.StoreAbsolutePaths = absolute_->isChecked(); });
  connect(usePassword_, &QCheckBox::clicked, this, &TFormArchiveCreatePage0::PasswordBoxChanged);
  connect(createSFX_, &QCheckBox::clicked, this, &TFormArchiveCreatePage0::SFXBoxChanged);
  // Without the guard, the index resets made in Show and ModuleTypeChanged would re-enter
  // ModuleTypeChanged.
  connect(moduleType_, &QComboBox::currentIndexChanged, this, [this] {
    if (!settingModuleType_) ModuleTypeChanged();
  });
}

TCreateChoices TFormArchiveCreatePage0::Choices() const {
  TCreateChoices choices;
  choices.sources = TypedPathList(sources_->text());
  choices.archive = TypedPath(archive_->text());
  choices.storeAbsolutePaths = absolute_->isChecked();
  choices.overwrite = overwrite_->isChecked();
  choices.usePassword = usePassword_->isChecked();
  choices.createSFX = createSFX_->isChecked();
  choices.moduleType = moduleType_->currentText();
  // moduleEntry is one-based: "WIN32SFX (TUI)" at index 0 gives 1 and "MSDOSSFX (GUI)" at index 5
  // gives 6.
  choices.moduleEntry = moduleType_->currentIndex() + 1;
  choices.runAfterExtraction = runAfter_->text().toStdString();
  return choices;
}

void TFormArchiveCreatePage0::Propose(const std::string& sources, const std::string& archive) {
  SetSources(sources);
  SetArchive(archive);
}

void TFormArchiveCreatePage0::SetSources(const std::string& sources) { sources_->setText(ShownPathList(sources)); }

void TFormArchiveCreatePage0::Show(const TCreateChoices& choices) {
  // A field is rewritten only when its typed form differs, so text already equal to the choice
  // keeps its exact spelling.
  if (TypedPathList(sources_->text()) != choices.sources) SetSources(choices.sources);
  if (TypedPath(archive_->text()) != choices.archive) SetArchive(choices.archive);
  absolute_->setChecked(choices.storeAbsolutePaths);
  SetOverwrite(choices.overwrite);
  SetPasswordProtection(choices.usePassword);
  // The list moves only for SFX choices whose entry exists. The guard defers the check to the
  // SFXBoxChanged call below, which refuses entries 5 and 6.
  if (choices.createSFX && choices.moduleEntry >= 1 && choices.moduleEntry <= moduleType_->count()) {
    settingModuleType_ = true;
    moduleType_->setCurrentIndex(choices.moduleEntry - 1);
    settingModuleType_ = false;
  }
  // setChecked emits no clicked, so SFXBoxChanged is called directly to set the enabling and
  // Options.ArchiveType.
  createSFX_->setChecked(choices.createSFX);
  SFXBoxChanged();
  runAfter_->setText(QString::fromStdString(choices.runAfterExtraction));
}

void TFormArchiveCreatePage0::SetArchive(const std::string& archive) { archive_->setText(ShownPath(archive)); }

void TFormArchiveCreatePage0::SetOverwrite(bool overwrite) { overwrite_->setChecked(overwrite); }

void TFormArchiveCreatePage0::SetPasswordProtection(bool on) {
  usePassword_->setChecked(on);
  // The Set password button is visible only while protection is on.
  setPassword_->setVisible(on);
}

void TFormArchiveCreatePage0::SFXBoxChanged() {
  // The module type is applied before its controls are enabled. The run-after field and its button
  // are not enabled in either branch.
  if (createSFX_->isChecked()) {
    ModuleTypeChanged();
    moduleLabel_->setEnabled(true);
    moduleType_->setEnabled(true);
  } else {
    // ArchiveType 0 means no SFX module.
    settings::Options.ArchiveType = 0;
    for (QWidget* w :
         std::initializer_list<QWidget*>{moduleLabel_, moduleType_, runAfterLabel_, runAfter_, runAfterBrowse_})
      w->setEnabled(false);
  }
}

void TFormArchiveCreatePage0::ModuleTypeChanged() {
  const int entry = moduleType_->currentIndex() + 1;
  // Entries 5 and 6 are the MS-DOS modules. After the message the list returns to index 0 under
  // the guard, and ArchiveType becomes 1 to match.
  if (entry == 5 || entry == 6) {
    ShowUserMessage(
        "MS-DOS versions of SFX archives are not supported within these version of the program. "
        "Reseting to default value (WIN32SFX (TUI).",
        kCaptionInformation, umkInformation, umbClose);
    settingModuleType_ = true;
    moduleType_->setCurrentIndex(0);
    settingModuleType_ = false;
    settings::Options.ArchiveType = 1;
    return;
  }
  // The Windows entries map straight across, so "WIN64SFX (TUI)" (entry 3) sets ArchiveType 3.
  settings::Options.ArchiveType = uint8_t(entry >= 1 && entry <= 4 ? entry : 0);
}

void TFormArchiveCreatePage0::PasswordBoxChanged() {
  settings::Options.UsePassword = usePassword_->isChecked();
  setPassword_->setVisible(usePassword_->isChecked());
}

void TFormArchiveCreatePage0::AddSource(const std::string& path) {
  const QString item = ShownPath(path);
  // An empty field simply takes the new path without asking.
  if (sources_->text().isEmpty()) {
    sources_->setText(item);
    return;
  }
  const int answer =
      ShowUserMessage("The source path is not empty. Add to existing?", kCaptionInformation, umkInformation, umbYesNo);
  // Yes appends the path and No replaces the field with it. Any other answer leaves the field as
  // it was.
  if (answer == umrYes) {
    QString text = sources_->text();
    // One separator between the items, whether or not the field ends with one.
    if (!text.endsWith(';')) text += ';';
    sources_->setText(text + item);
  } else if (answer == umrNo) {
    sources_->setText(item);
  }
}

}  // namespace gui
