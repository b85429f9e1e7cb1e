// The settings dialog: process priority (applied at once), maximised start,
// the prediction panel and its file count; Save writes them, with the
// create and extract dialogs' options and the window's place, into the
// configuration file the programs read at start.
#pragma once

#include <QSlider>
#include <functional>

#include "gui/DialogPage.h"

namespace gui {

class TFormMain;
class TFormArchiveCreatePage0;
class TFormArchiveExtractPage0;

class TFormApplicationSettingsPage0 : public TDialogPage {
  Q_OBJECT
 public:
  TFormApplicationSettingsPage0();
  void SetSources(TFormMain* main, TFormArchiveCreatePage0* create, TFormArchiveExtractPage0* extract);
  QSlider* Priority() const { return priority_; }
  QCheckBox* RunMaximized() const { return maximized_; }
  QCheckBox* PredictionPanel() const { return panel_; }
  QLineEdit* Count() const { return count_; }
  // The slider at a position without applying it (start-up).
  void SetSliderPosition(int position);
  // The count field's check before Save and Close; false when refused.
  bool ValidateCount();
  void SaveClicked();
  void CloseClicked();
  // The file the settings go to: the configuration file the programs read.
  static std::string ConfigurationFilePath();

 private:
  bool WriteSettings();
  QSlider* priority_;
  QCheckBox* maximized_;
  QCheckBox* panel_;
  QLineEdit* count_;
  TFormMain* main_ = nullptr;
  TFormArchiveCreatePage0* create_ = nullptr;
  TFormArchiveExtractPage0* extract_ = nullptr;
};

}  // namespace gui
