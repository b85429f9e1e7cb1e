/*
 * Offers a choice between creating and unpacking an archive through two radio buttons, with create
 * checked at the start. Back and Cancel dismiss the page, and Next hands the choice on as one of
 * two signals.
 */
#include "gui/FormWizardPage0.h"

#include "gui/UserMessageGeneric.h"

namespace gui {

TFormWizardPage0::TFormWizardPage0()
    : TDialogPage("FormWizardPage0", "Wizard: Choose the operation", "Wizard: Choose the operation", QSize(370, 280),
                  true) {
  QLabel* text = AddLabel("Please choose what you wish to do and press \"Next\" button.", 16, 44, 338, 36);
  text->setWordWrap(true);
  create_ = new QRadioButton("Create a new archive", this);
  create_->setObjectName("RadioButton_WizardDialog_Create");
  create_->setGeometry(32, 100, 300, 22);
  create_->setChecked(true);
  unpack_ = new QRadioButton("Unpack an archive", this);
  unpack_->setObjectName("RadioButton_WizardDialog_Unpack");
  unpack_->setGeometry(32, 132, 300, 22);
  QPushButton* back = AddButton("< &Back", "Button_WizardDialog_Back", 121, 242);
  next_ = AddButton("&Next >", "Button_WizardDialog_Next", 203, 242);
  next_->setDefault(true);
  QPushButton* cancel = AddButton("&Cancel", "Button_WizardDialog_Cancel", 285, 242);
  for (QPushButton* b : {back, cancel}) connect(b, &QPushButton::clicked, this, [this] { Dismiss(); });
  connect(next_, &QPushButton::clicked, this, &TFormWizardPage0::NextClicked);
}

// Checks create first, then unpack. When neither is checked, no signal is emitted and a warning
// with only a Close button is shown instead.
void TFormWizardPage0::NextClicked() {
  if (create_->isChecked()) {
    emit createRequested();
  } else if (unpack_->isChecked()) {
    emit unpackRequested();
  } else {
    ShowUserMessage("Please select option 1.) \"Create a new archive\" or 2.) \"Unpack an archive\", then continue.",
                    kCaptionWarning, umkWarning, umbClose);
  }
}

}  // namespace gui
