/*
 * Edits the one password held in settings::Options through two masked fields. Each non-spontaneous
 * show and each dismissal reloads both fields from the stored password, so unconfirmed typing
 * never survives. Set checks that the fields match, then either clears protection or checks
 * strength and length before storing. It then closes and calls the hook set by SetOnChanged.
 */
#include "gui/FormArchiveSetPasswordPage0.h"

#include <QShowEvent>

#include "engine/utilities.h"
#include "gui/UserMessageGeneric.h"
#include "settings/options.h"

namespace gui {

TFormArchiveSetPasswordPage0::TFormArchiveSetPasswordPage0()
    : TDialogPage("FormArchiveSetPasswordPage0", "Set password", "Set password", QSize(300, 226), true) {
  AddGroup(" Archive password protection ", 12, 38, 276, 144);
  AddLabel("Enter password:", 22, 58);
  password1_ = AddEdit("MaskEdit_Password1", 22, 76, 256);
  AddLabel("Reenter password for verification:", 22, 104);
  password2_ = AddEdit("MaskEdit_Password2", 22, 122, 256);
  QPushButton* clear = AddButton("&Clear password", "Button_SetPasswordDialog_Clear", 22, 150, 116, 24);
  show_ = AddCheckBox("Show password", "CheckBox_SetPasswordDialog_ShowPassword", 152, 152, 130);
  QPushButton* set = AddButton("&Set", "Button_SetPasswordDialog_Set", 132, 192);
  set->setDefault(true);
  QPushButton* cancel = AddButton("&Cancel", "Button_SetPasswordDialog_Cancel", 213, 192);
  // The fields start masked, which matches the unticked Show password box.
  ShowPlainText(false);
  connect(clear, &QPushButton::clicked, this, [this] {
    password1_->clear();
    password2_->clear();
  });
  // toggled fires for clicks and for setChecked alike, so the masking always follows the box.
  connect(show_, &QCheckBox::toggled, this, &TFormArchiveSetPasswordPage0::ShowPlainText);
  connect(set, &QPushButton::clicked, this, &TFormArchiveSetPasswordPage0::SetClicked);
  connect(cancel, &QPushButton::clicked, this, [this] { Dismiss(); });
}

void TFormArchiveSetPasswordPage0::ShowPlainText(bool plain) {
  for (QLineEdit* field : {password1_, password2_}) {
    field->setEchoMode(plain ? QLineEdit::Normal : QLineEdit::Password);
    field->setStyleSheet(plain ? QString()
                               : QString("QLineEdit { lineedit-password-character: 8226; font-weight: bold; }"));
  }
}

void TFormArchiveSetPasswordPage0::LoadConfirmedPassword() {
  const QString password = QString::fromStdString(settings::Options.UserPassword);
  password1_->setText(password);
  password2_->setText(password);
}

void TFormArchiveSetPasswordPage0::showEvent(QShowEvent* event) {
  TDialogPage::showEvent(event);
  // Only a show made by the program reloads the fields. A spontaneous show, such as returning from
  // the task bar, keeps what is typed.
  if (!event->spontaneous()) LoadConfirmedPassword();
}

void TFormArchiveSetPasswordPage0::SetClicked() {
  // The match check comes first. On a mismatch the dialog stays open and the options are not
  // touched.
  if (password1_->text() != password2_->text()) {
    ShowUserMessage("Passwords do not match.", kCaptionWarning, umkWarning, umbClose);
    return;
  }
  // Two empty fields count as a successful Set. Protection is turned off, and the dialog closes
  // and runs the hook like any other Set.
  if (password1_->text().isEmpty()) {
    settings::Options.UsePassword = false;
    settings::Options.UserPassword.clear();
    ShowUserMessage("Current password was cleared. Password protection is disabled.", kCaptionInformation,
                    umkInformation, umbClose);
  } else {
    const std::string password = password1_->text().toStdString();
    // Strength is checked before length. Either failure keeps the dialog open with the old
    // password still stored.
    if (!engine::IsPasswordStrong(password)) {
      ShowUserMessage("User password is too weak. At least 8 chars password is requiered.", kCaptionWarning, umkWarning,
                      umbClose);
      return;
    }
    if (!engine::IsPasswordWithinKeyLimit(password)) {
      ShowUserMessage("User password is too long. At most 256 chars password is allowed.", kCaptionWarning, umkWarning,
                      umbClose);
      return;
    }
    settings::Options.UsePassword = true;
    settings::Options.UserPassword = password;
  }
  // The options are already updated when the hook runs, so it sees the new state.
  Close();
  if (changed_) changed_();
}

void TFormArchiveSetPasswordPage0::Dismiss() {
  // Nothing typed here counts unless it was set.
  LoadConfirmedPassword();
  Close();
}

}  // namespace gui
