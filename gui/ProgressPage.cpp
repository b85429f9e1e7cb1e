/*
 * Shows a running job's progress. After Begin, TProgressPage polls the runner's state every 50 ms
 * and redraws only when the state's serial changes. It shortens the current path with MinimizeName
 * to fit the caption. On Cancel it asks the runner to abort and closes.
 */
#include "gui/ProgressPage.h"

namespace gui {

// Drops leading folders one at a time until the text fits: C:\a\b\f.txt becomes C:\...\b\f.txt,
// then C:\...\f.txt, then ...\f.txt, then f.txt, and last the name elided at its right.
QString MinimizeName(const QString& path, const QFontMetrics& metrics, int width) {
  auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) <= width; };
  if (fits(path)) return path;
  // Drive form separates with '\\'; a host path with '/', and what stands
  // before its root (the caption's words) is kept as the drive is.
  const QChar separator = path.contains(":\\") ? QChar('\\') : QChar('/');
  const int lastSeparator = path.lastIndexOf(separator);
  const QString name = lastSeparator >= 0 ? path.mid(lastSeparator + 1) : path;
  QStringList folders = lastSeparator >= 0 ? path.left(lastSeparator).split(separator) : QStringList();
  QString drive;
  // For a host path the first part is whatever stands before the root, which is empty for
  // /home/u/x and gives /.../u/x.
  if (!folders.isEmpty() && (separator == '/' || folders.front().endsWith(':'))) drive = folders.takeFirst();
  const QString ellipsis = QString(separator) + "..." + separator;
  // Drop leading folders one by one behind the drive.
  while (!folders.isEmpty()) {
    folders.removeFirst();
    QString candidate = drive + ellipsis + (folders.isEmpty() ? QString() : folders.join(separator) + separator) + name;
    if (fits(candidate)) return candidate;
  }
  if (fits(ellipsis.mid(1) + name)) return ellipsis.mid(1) + name;
  if (fits(name)) return name;
  return metrics.elidedText(name, Qt::ElideRight, width);
}

TProgressPage::TProgressPage(const QString& objectName, const QString& windowCaption, const QString& title,
                             const QString& heading, const QString& captionPrefix)
    : TDialogPage(objectName, windowCaption, title, QSize(360, 260), true), captionPrefix_(captionPrefix) {
  AddLabel(heading, 16, 44);
  caption_ = AddLabel("Current file:", 16, 66, 328, 16, "Label_CurrentFileName");
  fileBar_ = new QProgressBar(this);
  fileBar_->setObjectName("ProgressBar_CurrentFileProcess");
  fileBar_->setGeometry(16, 88, 328, 18);
  AddLabel("Total:", 16, 124);
  totalBar_ = new QProgressBar(this);
  totalBar_->setObjectName("ProgressBar_TotalProcess");
  totalBar_->setGeometry(16, 144, 328, 18);
  for (QProgressBar* bar : {fileBar_, totalBar_}) bar->setTextVisible(false);
  QPushButton* cancel = AddButton("&Cancel",
                                  objectName == "FormArchiveCreatePage1" ? "Button_CreateArchiveProgress_Cancel"
                                                                         : "Button_ExtractArchiveProgress_Cancel",
                                  269, 218);
  connect(cancel, &QPushButton::clicked, this, [this] { Dismiss(); });
  timer_.setInterval(50);
  connect(&timer_, &QTimer::timeout, this, &TProgressPage::Refresh);
}

void TProgressPage::Begin() {
  for (QProgressBar* bar : {fileBar_, totalBar_}) {
    bar->setRange(0, 1);
    bar->setValue(0);
  }
  caption_->clear();
  shownSerial_ = 0;
  Open();
  timer_.start();
}

void TProgressPage::Refresh() {
  // Checked before reading the state, so the tick that finds the job finished still shows its last
  // state.
  if (!Runner().Busy()) timer_.stop();
  const ProgressState p = Runner().Progress();
  // An unchanged serial means nothing to draw. Begin resets the serial to 0, so a state whose
  // serial is 0 is never shown.
  if (p.serial == shownSerial_) return;
  shownSerial_ = p.serial;
  caption_->setText(
      MinimizeName(captionPrefix_ + QString::fromStdString(p.path), caption_->fontMetrics(), caption_->width()));
  // An empty range would make the bar show a busy animation.
  auto set = [](QProgressBar* bar, int64_t maximum, int64_t position) {
    // The maximum is kept between 1 and INT32_MAX and the position is clamped into that range; a
    // maximum of 0 gives a range of 0 to 1 at value 0.
    const int top = int(std::min<int64_t>(std::max<int64_t>(maximum, 1), INT32_MAX));
    bar->setRange(0, top);
    bar->setValue(int(std::clamp<int64_t>(position, 0, top)));
  };
  set(fileBar_, p.fileMaximum, p.filePosition);
  set(totalBar_, p.overallMaximum, p.overallPosition);
}

void TProgressPage::Dismiss() {
  // Closes at once, without waiting for the job to stop.
  Runner().RequestAbort();
  timer_.stop();
  Close();
}

}  // namespace gui
