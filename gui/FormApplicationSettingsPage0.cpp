/*
 * Builds the settings page and keeps settings::Options in step as each control is clicked. The
 * priority slider applies its level through Desktop at once. Save and Close both run ValidateCount
 * first, so an unreadable or out-of-range count stops them. Save then gathers this page's
 * controls, plus what the sources given to SetSaveSources return, into key/value pairs. It writes
 * them to the configuration file in one call.
 */
#include "gui/FormApplicationSettingsPage0.h"

#include <QComboBox>
#include <optional>

#include "gui/DesktopActions.h"
#include "gui/FormArchiveCreatePage0.h"
#include "gui/FormArchiveExtractPage0.h"
#include "gui/UserMessageGeneric.h"
#include "platform/platform.h"
#include "settings/options.h"

namespace gui {

namespace {
const char kCountHint[] =
    "(Note): This value should be set between 256 - 32768. Otherwise it will negaively affect application "
    "performance.";
// The profile stores every boolean option as the text "Yes" or "No".
std::string YesNo(bool value) { return value ? "Yes" : "No"; }
}  // namespace

TFormApplicationSettingsPage0::TFormApplicationSettingsPage0()
    : TDialogPage("FormApplicationSettingsPage0", "Application settings", "Settings", QSize(458, 335), false) {
  setMinimumSize(458, 335);
  setMaximumSize(485, 335);
  AddGroup(" General ", 10, 38, 440, 252);
  AddGroup(" System priority ", 22, 60, 150, 220);
  priority_ = new QSlider(Qt::Vertical, this);
  priority_->setObjectName("TrackBar_ApplicationPriorityLevel");
  // Six positions, one per caption below; position 0 is "Realtime" and 5 is "Low".
  priority_->setRange(0, 5);
  // Position 0 ("Realtime") at the top.
  priority_->setInvertedAppearance(true);
  priority_->setInvertedControls(true);
  priority_->setTickPosition(QSlider::TicksLeft);
  priority_->setPageStep(1);
  priority_->setGeometry(34, 86, 30, 176);
  priority_->setValue(5);
  const char* captions[6] = {"Realtime", "High", "Above normal", "Normal", "Below normal", "Low"};
  // Captions step 32 pixels down from y 86, so caption i sits beside slider position i; "Normal"
  // (i = 3) lands at y 182.
  for (int i = 0; i < 6; ++i) AddLabel(captions[i], 72, 86 + i * 32);
  AddGroup(" Miscellaneous ", 182, 60, 262, 56);
  maximized_ = AddCheckBox("Run application as maximized", "CheckBox_SettingsDialog_RunMaximized", 192, 82, 250);
  maximized_->setChecked(true);
  AddGroup(" Compression prediction panel ", 182, 124, 262, 120);
  panel_ = AddCheckBox(" Enable compression prediction panel", "CheckBox_SettingsDialog_EnablePredictionPanel", 190,
                       146, 252);
  panel_->setChecked(true);
  QLabel* countLabel = AddLabel("Max. files lookup count", 192, 176);
  count_ = AddEdit("Edit_SettingsCompressionPredictionMaxFilesLookupCount", 192, 194, 100);
  count_->setText("1024");
  countLabel->setToolTip(kCountHint);
  count_->setToolTip(kCountHint);
  QPushButton* save = AddButton("&Save", "Button_SettingsDialog_Save", 290, 300);
  QPushButton* close = AddButton("&Close", "Button_SettingsDialog_Close", 371, 300);
  connect(save, &QPushButton::clicked, this, &TFormApplicationSettingsPage0::SaveClicked);
  connect(close, &QPushButton::clicked, this, &TFormApplicationSettingsPage0::CloseClicked);
  // The level is 5 minus the position: "Realtime" (0) gives level 5 and "Low" (5) gives level 0.
  connect(priority_, &QSlider::valueChanged, this,
          [](int position) { Desktop().SetPriorityLevel(unsigned(5 - position)); });
  // clicked fires only on user clicks, not on setChecked, so SetRunMaximized leaves Options
  // untouched.
  connect(maximized_, &QCheckBox::clicked, this,
          [this] { settings::Options.RunApplicationAsMaximized = maximized_->isChecked(); });
  connect(panel_, &QCheckBox::clicked, this, [this] {
    settings::Options.EnableCompressionPredictionPanel = panel_->isChecked();
    emit predictionPanelToggled(panel_->isChecked());
  });
}

// Any of the three may be empty; WriteSettings then leaves out the keys that source would supply.
void TFormApplicationSettingsPage0::SetSaveSources(std::function<TCreateChoices()> create,
                                                   std::function<TExtractChoices()> extract,
                                                   std::function<QRect()> mainWindow) {
  create_ = std::move(create);
  extract_ = std::move(extract);
  mainWindow_ = std::move(mainWindow);
}

int TFormApplicationSettingsPage0::SliderPosition() const { return priority_->value(); }

void TFormApplicationSettingsPage0::SetRunMaximized(bool maximized) { maximized_->setChecked(maximized); }

void TFormApplicationSettingsPage0::SetSliderPosition(int position) {
  // Blocking the slider's signals keeps the priority lambda from running, so the level is not
  // reapplied; signals resume when the blocker leaves scope.
  const QSignalBlocker quiet(priority_);
  priority_->setValue(position);
}

bool TFormApplicationSettingsPage0::ValidateCount() {
  bool number = false;
  // Empty or non-numeric text, after trimming, leaves number false.
  const long long value = count_->text().trimmed().toLongLong(&number);
  if (!number) {
    ShowUserMessage(
        "WARNING: Entered invalid value for compression prediction maximal files count.\r\n\r\n"
        "Please enter correct value.",
        kCaptionWarning, umkWarning, umbClose);
    return false;
  }
  // A value such as 100 resets both the field and the option to 1024. The call still returns
  // false, so the Save or Close that asked must be pressed again.
  if (value < 256 || value > 32768) {
    ShowUserMessage(
        "WARNING: Entered value for compression prediction maximal files count violates the range. "
        "Reseting to value 1024.",
        kCaptionWarning, umkWarning, umbClose);
    count_->setText("1024");
    settings::Options.CompressionPredictionMaxFilesLookupCount = 1024;
    return false;
  }
  // The accepted range 256 to 32768 fits in uint16_t.
  settings::Options.CompressionPredictionMaxFilesLookupCount = uint16_t(value);
  return true;
}

std::string TFormApplicationSettingsPage0::ConfigurationFilePath() {
  std::string folder = platform::ProgramFolder();
  // A trailing backslash is added when missing; an empty folder yields "\" followed by the file
  // name.
  if (folder.empty() || folder.back() != '\\') folder.push_back('\\');
  // The reader opens exactly this name; on a case-sensitive file system any
  // other spelling would be a file nothing reads.
  return folder + "ZORBEX.INI";
}

bool TFormApplicationSettingsPage0::WriteSettings() {
  // The three path keys are always written with the "<Empty>" value.
  std::vector<std::pair<std::string, std::string>> keys = {
      {"SourcePath", "<Empty>"}, {"DestinationPath", "<Empty>"}, {"Command", "<Empty>"}};
  // The sources are called at write time, so the create and extract dialogs' current state is
  // saved.
  const std::optional<TCreateChoices> create = create_ ? std::optional(create_()) : std::nullopt;
  const std::optional<TExtractChoices> extract = extract_ ? std::optional(extract_()) : std::nullopt;
  if (create) {
    keys.push_back({"CompressionForceOverwriteDestinationArchiveFileIfExist", YesNo(create->overwrite)});
    keys.push_back({"CompressionUsePasswordProtection", YesNo(create->usePassword)});
  }
  keys.push_back({"CompressionPredictionPanelEnabled", YesNo(panel_->isChecked())});
  keys.push_back({"CompressionPredictionPanelEnabled", YesNo(panel_->isChecked())});
  // The count is written as the field's text; ValidateCount has already accepted it in
  // SaveClicked.
  keys.push_back({"CompressionPredictionMaxFilesLookupCount", count_->text().toStdString()});
  if (create) {
    // The archive type the create dialog shows: 0 without SFX, else the
    // module list's entry (1 to 4; the MS-DOS entries never stay chosen).
    const int type =
        create->createSFX && create->moduleEntry >= 1 && create->moduleEntry <= 4 ? create->moduleEntry : 0;
    keys.push_back({"CompressionArchiveType", std::to_string(type)});
    keys.push_back({"CompressionSFXFileToRun", create->runAfterExtraction});
  }
  if (extract) {
    keys.push_back({"DecompressionForceCreateDestinationPaths", YesNo(extract->createFolders)});
    keys.push_back({"DecompressionForceOverwriteFileIfExist", YesNo(extract->overwrite)});
  }
  // The same 5-minus-position mapping the slider applies, so the saved level matches the one in
  // effect.
  keys.push_back({"ApplicationPriorityLevel", std::to_string(5 - priority_->value())});
  keys.push_back({"RunApplicationAsMaximized", YesNo(maximized_->isChecked())});
  keys.push_back({"AcceptMainFormShapeSettings", "Yes"});
  if (mainWindow_) {
    const QRect g = mainWindow_();
    keys.push_back({"MainFormHeight", std::to_string(g.height())});
    keys.push_back({"MainFormWidth", std::to_string(g.width())});
    keys.push_back({"MainFormPositionX", std::to_string(g.x())});
    keys.push_back({"MainFormPositionY", std::to_string(g.y())});
  }
  // Every key goes into the "Windows" section; the result reports whether the platform write
  // succeeded.
  return platform::WriteProfileStrings(ConfigurationFilePath(), "Windows", keys);
}

void TFormApplicationSettingsPage0::SaveClicked() {
  // A refused count ends Save after its warning, and nothing is written.
  if (!ValidateCount()) return;
  if (WriteSettings())
    ShowUserMessage("Configuration saved to file.", kCaptionInformation, umkInformation, umbClose);
  else
    ShowUserMessage("Unable to save configuration to file.", kCaptionError, umkError, umbClose);
}

void TFormApplicationSettingsPage0::CloseClicked() {
  // After an out-of-range reset the field holds 1024, so a second Close goes through.
  if (!ValidateCount()) return;
  Close();
}

}  // namespace gui
