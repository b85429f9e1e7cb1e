// The program's pictures, drawn at start in the screen's pixel density so
// they stay sharp at any scale.
#pragma once

#include <QPixmap>

namespace gui {

enum class Picture {
  Folder,
  File,
  ArchiveFile,
  SFXExecutable,
  SymLink,
  MessageInformation,
  MessageWarning,
  MessageError,
  Close,
  CloseHighlighted,
  Minimize,
  MinimizeHighlighted,
  Maximize,
  MaximizeHighlighted,
  Restore,
  RestoreHighlighted,
  ResizeMark,
  PasswordIsSet,
  PasswordIsNotSet,
  Application,
};

// A command bar item's picture (32 x 32), by the item's command name
// ("Create", "Extract", "Protect", ...).
QPixmap DrawCommandPicture(const QString& name);

// The picture at its natural size (16 x 16 for list icons, 45 x 29 for the
// system buttons, 32 x 32 for message icons, 96 x 96 for the application).
QPixmap DrawPicture(Picture picture);
QSize PictureSize(Picture picture);

}  // namespace gui
