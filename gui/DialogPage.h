// What every dialog window of the program shares: the frame with its title,
// a main window that is disabled while the dialog is open, and one way of
// closing for the close picture, the window's own close request and the
// dialog's Cancel-like buttons.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/Frame.h"

namespace gui {

class TDialogPage : public FramedWindow {
  Q_OBJECT
 public:
  TDialogPage(const QString& objectName, const QString& windowCaption, const QString& title, QSize size,
              bool fixedSize);
  ~TDialogPage() override;
  void SetOwner(QWidget* owner) { owner_ = owner; }
  QWidget* Owner() const { return owner_; }
  // Disables the owner and shows the dialog.
  void Open();
  // Hides the dialog and gives the owner back.
  void Close();

 protected:
  // The close picture and the window's own close request.
  void CloseImageClicked() override { Dismiss(); }
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // What closing the dialog means; Close unless a dialog says otherwise.
  virtual void Dismiss() { Close(); }

  // Building blocks placed at design coordinates.
  QLabel* AddLabel(const QString& text, int x, int y, int w = -1, int h = 16, const QString& name = QString());
  QPushButton* AddButton(const QString& text, const QString& name, int x, int y, int w = 75, int h = 25);
  QLineEdit* AddEdit(const QString& name, int x, int y, int w, int h = 22);
  QCheckBox* AddCheckBox(const QString& text, const QString& name, int x, int y, int w);
  QGroupBox* AddGroup(const QString& title, int x, int y, int w, int h);

 private:
  QWidget* owner_ = nullptr;
};

}  // namespace gui
