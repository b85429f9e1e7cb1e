/*
 * Turns a Qt key event into the key codes the command table is written in, then picks the command.
 * VirtualKeyOf maps a Qt key and the keypad flag to a code. MatchKeyTable tests that code, with
 * only the Shift, Ctrl and Alt state, row by row in a fixed order. KeyPreview passes each key
 * press to a handler, which decides whether the key goes any further.
 */
#include "gui/KeyTable.h"

#include <QKeyEvent>

namespace gui {

int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers) {
  // Digits split on the keypad flag: Key_5 gives 53, or 101 when pressed on the keypad.
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
    return (modifiers & Qt::KeypadModifier) ? 96 + (qtKey - Qt::Key_0) : 48 + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 65 + (qtKey - Qt::Key_A);
  // The keypad's operators have codes of their own (the lower-case letters'
  // character codes the table also names).
  if (modifiers & Qt::KeypadModifier) {
    switch (qtKey) {
      case Qt::Key_Asterisk: return 106;
      case Qt::Key_Plus: return 107;
      case Qt::Key_Comma: return 108;
      case Qt::Key_Minus: return 109;
      case Qt::Key_Period: return 110;
      case Qt::Key_Slash: return 111;
      default: break;
    }
  }
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return 112 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Home: return 36;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Space: return 32;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    default: return 0;
  }
}

Command MatchKeyTable(int key, Qt::KeyboardModifiers modifiers) {
  // Only Shift, Ctrl and Alt count, so the keypad flag never stops an Alt row. Alt held with Shift
  // or Ctrl matches no Alt row.
  const Qt::KeyboardModifiers state = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool alt = state == Qt::AltModifier;
  // Each letter row takes its VirtualKeyOf code (70 for F) or the lower-case character code (102).
  auto either = [key](int capital, int lower) { return key == capital || key == lower; };
  if (alt && either(70, 102)) return Command::FilePage;
  if (alt && either(77, 109)) return Command::HomePage;
  if (alt && either(79, 111)) return Command::OptionsPage;
  if (alt && either(72, 104)) return Command::HelpPage;
  // Escape exits with any shift state; 115 is F4's code from VirtualKeyOf.
  if ((alt && (either(69, 101) || key == 115)) || key == 27) return Command::Exit;
  if (alt && either(80, 112)) return Command::Protect;
  if (alt && either(65, 97)) return Command::Create;
  if (alt && either(88, 120)) return Command::Extract;
  if (alt && either(73, 105)) return Command::Information;
  if (alt && either(84, 116)) return Command::Test;
  if (alt && either(86, 118)) return Command::View;
  if (key == 46) return Command::Delete;
  if (alt && either(87, 119)) return Command::Wizard;
  if (alt && either(82, 114)) return Command::Repair;
  if (alt && either(83, 115)) return Command::ConvertToSFX;
  if (alt && either(75, 107)) return Command::ConvertToDefault;
  if (alt && either(71, 103)) return Command::Settings;
  if (alt && either(76, 108)) return Command::Help;
  if (alt && key == 36) return Command::HomePageAddress;
  if (alt && either(66, 98)) return Command::About;
  // Any other key pressed with Alt shows the key tips, and so does Alt itself (code 18).
  if (alt) return Command::KeyTips;
  return Command::None;
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
  // Returning true stops the press before the focused control sees it.
  if (event->type() == QEvent::KeyPress && handler_(static_cast<QKeyEvent*>(event))) return true;
  return QObject::eventFilter(watched, event);
}

}  // namespace gui
