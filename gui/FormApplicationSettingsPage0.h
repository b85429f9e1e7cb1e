// The settings dialog: process priority (applied at once), maximised start,
// the prediction panel and its file count; Save writes them, with the
// create and extract dialogs' options and the window's place, into the
// configuration file the programs read at start.
#pragma once

#include <QSlider>
#include <functional>

#include "gui/DialogPage.h"

namespace gui {

struct TCreateChoices;
struct TExtractChoices;

class TFormApplicationSettingsPage0 : public TDialogPage {
  Q_OBJECT
 public:
  TFormApplicationSettingsPage0();
  // Where Save takes what the create and extract dialogs show and the main
  // window's place and size from.
  void SetSaveSources(std::function<TCreateChoices()> create, std::function<TExtractChoices()> extract,
                      std::function<QRect()> mainWindow);
  // The slider at a position without applying it (start-up).
  void SetSliderPosition(int position);
  // The slider's position (0 "Realtime" to 5 "Low").
  int SliderPosition() const;
  void SetRunMaximized(bool maximized);
  // The count field's check before Save and Close; false when refused.
  bool ValidateCount();
  void SaveClicked();
  void CloseClicked();
  // The file the settings go to: the configuration file the programs read.
  static std::string ConfigurationFilePath();

 signals:
  // The prediction panel box clicked into this state.
  void predictionPanelToggled(bool enabled);

 private:
  bool WriteSettings();
  QSlider* priority_;
  QCheckBox* maximized_;
  QCheckBox* panel_;
  QLineEdit* count_;
  std::function<TCreateChoices()> create_;
  std::function<TExtractChoices()> extract_;
  std::function<QRect()> mainWindow_;
};

}  // namespace gui
