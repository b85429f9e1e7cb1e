// The debug window: a resizable text area.  Built at start and kept hidden;
// nothing in this version opens it or writes into it.
#pragma once

#include <QPlainTextEdit>
#include <QPushButton>

#include "gui/Frame.h"

namespace gui {

class TForm_Zorbex_DebugWindow : public FramedWindow {
  Q_OBJECT
 public:
  explicit TForm_Zorbex_DebugWindow(QWidget* owner);
  // Shows the window centred on its owner, the owner disabled.
  void Open();

 protected:
  void CloseImageClicked() override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* owner_;
  QPlainTextEdit* text_;
  QPushButton* cancel_;
};

}  // namespace gui
