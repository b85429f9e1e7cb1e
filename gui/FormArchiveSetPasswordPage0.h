// The set-password dialog: the one password creation and extraction use.
// Only a password confirmed here (both fields alike, strong enough) is ever
// taken; Cancel puts the fields back to the confirmed password.
#pragma once

#include <functional>

#include "gui/DialogPage.h"

namespace gui {

class TFormArchiveSetPasswordPage0 : public TDialogPage {
  Q_OBJECT
 public:
  TFormArchiveSetPasswordPage0();
  // Runs after "&Set" changed the password state (to update the create
  // page's box and the status-bar indicator).
  void SetOnChanged(std::function<void()> changed) { changed_ = std::move(changed); }
  void SetClicked();
  // Both fields take the confirmed password.
  void LoadConfirmedPassword();

 protected:
  void showEvent(QShowEvent* event) override;
  void Dismiss() override;

 private:
  void ShowPlainText(bool plain);
  QLineEdit* password1_;
  QLineEdit* password2_;
  QCheckBox* show_;
  std::function<void()> changed_;
};

}  // namespace gui
