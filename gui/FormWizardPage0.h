// The wizard dialog: create a new archive or unpack one, from the
// browser's selection.
#pragma once

#include <QRadioButton>
#include <functional>

#include "gui/DialogPage.h"

namespace gui {

class TFormWizardPage0 : public TDialogPage {
  Q_OBJECT
 public:
  TFormWizardPage0();
  QRadioButton* CreateChoice() const { return create_; }
  QRadioButton* UnpackChoice() const { return unpack_; }
  QPushButton* Next() const { return next_; }
  // What "&Next >" starts (the create or the extract dialog, from the
  // selection); the wizard stays open behind it.
  void SetActions(std::function<void()> create, std::function<void()> unpack) {
    createAction_ = std::move(create);
    unpackAction_ = std::move(unpack);
  }
  void NextClicked();

 private:
  QRadioButton* create_;
  QRadioButton* unpack_;
  QPushButton* next_;
  std::function<void()> createAction_, unpackAction_;
};

}  // namespace gui
