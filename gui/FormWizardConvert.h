// The two conversion wizards: a default archive to an SFX archive (with the
// module to put in front of it) and an SFX archive back to a default one.
// The conversion runs on the worker; the bar shows that it is busy.
#pragma once

#include <QProgressBar>
#include <QTableView>

#include <string>

#include "gui/DialogPage.h"

namespace gui {

class TModuleModel;

// What the user chose in a conversion wizard; paths in drive form.
struct TConvertChoices {
  std::string source;
  std::string destination;
};

class TWizardConvertPage : public TDialogPage {
  Q_OBJECT
 public:
  TConvertChoices Choices() const;
  // Shows the source and the destination (drive form) in the host's form.
  void Show(const TConvertChoices& choices);
  // The bar shows a running operation, or rests at 0.
  void SetRunning(bool running);

 signals:
  void nextRequested();

 protected:
  TWizardConvertPage(const QString& objectName, const QString& title, QSize size, const QString& text,
                     const QString& group, const QString& sourceName, const QString& destinationName,
                     const QString& buttonInfix, int optionsTop);

  QLabel* source_;

 private:
  QLineEdit* destination_;
  QProgressBar* progress_;
  QPushButton* next_;
};

class TFormWizardConvertDefaultArchiveToSFXArchivePage0 : public TWizardConvertPage {
  Q_OBJECT
 public:
  TFormWizardConvertDefaultArchiveToSFXArchivePage0();
  // 0-based position of the chosen module in the collection.
  int ModulePosition() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FillModules();
  TModuleModel* moduleModel_;
  QTableView* modules_;
  Shape* background_;
};

class TFormWizardConvertSFXArchiveToDefaultArchivePage0 : public TWizardConvertPage {
  Q_OBJECT
 public:
  TFormWizardConvertSFXArchiveToDefaultArchivePage0();
};

}  // namespace gui
