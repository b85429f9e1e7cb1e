// The main window's keyboard: every key press reaches one filter on the
// window before the control that has the focus, is translated into the key
// codes and shift state the table is written in, and runs the first row of
// the table that matches.
#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;

namespace gui {

// What a key (or a command bar item) asks for.
enum class Command {
  None,
  FilePage,
  HomePage,
  OptionsPage,
  HelpPage,
  Exit,
  Protect,
  Create,
  Extract,
  Information,
  Test,
  View,
  Delete,
  Wizard,
  Repair,
  ConvertToSFX,
  ConvertToDefault,
  Settings,
  Help,
  HomePageAddress,
  About,
  KeyTips,
};

// The key code of a key: letters 65-90, keypad digits 96-105 and operators
// 106-111, F1-F12
// 112-123, Escape 27, Delete 46, Home 36, Shift 16, Ctrl 17, Alt 18; 0 for
// keys the table never names.
int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);
// The first row of the table that the key code and shift state match.
// altOnly: the shift state is exactly Alt (no Shift, no Ctrl).
Command MatchKeyTable(int virtualKey, Qt::KeyboardModifiers modifiers);

// The filter on the main window: hands each key press to the handler, which
// answers whether the key was used (it then goes no further).
class KeyPreview : public QObject {
  Q_OBJECT
 public:
  explicit KeyPreview(std::function<bool(QKeyEvent*)> handler) : handler_(std::move(handler)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<bool(QKeyEvent*)> handler_;
};

}  // namespace gui
