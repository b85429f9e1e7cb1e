// The wizard dialog: create a new archive or unpack one, from the
// browser's selection.
#pragma once

#include <QRadioButton>

#include "gui/DialogPage.h"

namespace gui {

class TFormWizardPage0 : public TDialogPage {
  Q_OBJECT
 public:
  TFormWizardPage0();
  // "&Next >": asks for the chosen operation (the create or the extract
  // dialog, from the selection); the wizard stays open behind it.
  void NextClicked();

 signals:
  void createRequested();
  void unpackRequested();

 private:
  QRadioButton* create_;
  QRadioButton* unpack_;
  QPushButton* next_;
};

}  // namespace gui
