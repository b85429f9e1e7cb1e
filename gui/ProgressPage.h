// The progress page the create and extract dialogs share: a caption with
// the current file's path, shortened to fit, the per-file and the overall
// bar, and Cancel.  It reads the runner's progress on a timer while the
// operation runs on the worker.
#pragma once

#include <QFontMetrics>
#include <QProgressBar>
#include <QTimer>

#include "gui/DialogPage.h"
#include "gui/EngineRunner.h"

namespace gui {

// A path shortened to the width the way a path ellipsis does it: leading
// folders give way to "...", then the drive, and the file name is cut last.
QString MinimizeName(const QString& path, const QFontMetrics& metrics, int width);

class TProgressPage : public TDialogPage {
  Q_OBJECT
 public:
  // captionPrefix: "Current file: " or "Extracting file: ".
  TProgressPage(const QString& objectName, const QString& windowCaption, const QString& title, const QString& heading,
                const QString& captionPrefix);
  // Both bars to 0, the caption cleared, then shown (the owner disabled).
  void Begin();
  // Reads the runner's progress into the caption and bars.
  void Refresh();

 protected:
  // Cancel, the close picture and closing: ask the engine to stop before its
  // next file and give the main window back at once.
  void Dismiss() override;

 private:
  QString captionPrefix_;
  QLabel* caption_;
  QProgressBar* fileBar_;
  QProgressBar* totalBar_;
  QTimer timer_;
  uint64_t shownSerial_ = 0;
};

}  // namespace gui
