/*
 * Shows two bars for a path: the size before compression and the size predicted after it. The
 * after bar's height is scaled by the average factor the engine returns. The constructor builds
 * the parts and shows the not-calculated state. Update fills the labels and colours from
 * engine::CollectPredictionFileList and engine::PredictCompressedSize. LayoutBars works out the
 * bar height and the label places from the before bar's geometry, which Place sets, so any layout
 * done before Place uses the default geometry.
 */
#include "gui/PredictionPanel.h"

#include <algorithm>

#include "engine/prediction.h"
#include "gui/GUIFolderTreeFramework.h"
#include "platform/platform.h"

namespace gui {

TPredictionPanel::TPredictionPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("PredictionPanel");
  frame_ = new Shape(this, "Shape_CompressionPrediction");
  frame_->SetPen(WinColor(0x999999), 2);
  beforeBar_ = new Shape(this, "Shape_DataSizeBeforeCompression", true);
  beforeBar_->setToolTip("Data size before compression.");
  afterBar100_ = new Shape(this, "Shape_DataSizeAfterCompression100", true);
  afterBar100_->setToolTip("Data size after compression prediction.");
  afterBar_ = new Shape(this, "Shape_DataSizeAfterCompression", true);
  afterBar_->setToolTip("Data size after compression prediction.");
  beforeLabel_ = new VerticalLabel(this, "Label_SubfolderDataSizeBeforeCompression");
  afterLabel_ = new VerticalLabel(this, "Label_SubfolderDataSizeAfterCompression");
  // Clicks and hovers pass through the labels to the bars under them, so the bars' tooltips still
  // show.
  for (VerticalLabel* label : {beforeLabel_, afterLabel_}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
  caption_ = new VerticalLabel(this, "Label_CompressionPredictionCaption");
  caption_->SetText("Folder  compression  prediction  panel  (partia). ");
  caption_->SetColour(QColor(0x70, 0x70, 0x70));
  caption_->FitToText();
  // The average factor is kept for tests and never shown.
  factorLabel_ = new QLabel(this);
  factorLabel_->setObjectName("Label_CompressionFactor");
  factorLabel_->hide();
  // Until the first prediction the panel shows the not-calculated state.
  Update(std::string());
}

void TPredictionPanel::Update(const std::string& path) {
  const bool exists = platform::DirectoryExists(path) || platform::FileExists(path);
  // A path ending in the parent-folder marker is the way up, which has nothing to measure.
  if (path.empty() || EndsWithParentFolderMarker(path) || !exists) {
    ShowNotCalculated();
    return;
  }
  uint32_t count = 0;
  engine::TPredictionFileExtensionListRecordArray list;
  const int64_t total = engine::CollectPredictionFileList(path, 1, 1000, count, list);
  // An empty list predicts 0 and leaves the average factor as it was.
  int64_t totalSize = 0;
  double predictedSize = 0;
  // averageFactor_ goes into the engine call. Its value afterwards sets the after bar's height in
  // LayoutBars and the hidden factor label.
  const int64_t predicted = engine::PredictCompressedSize(list, totalSize, averageFactor_, predictedSize);
  beforeBar_->SetFill(WinColor(0x87E4FF));
  beforeBar_->SetPen(WinColor(0x00D7FF));
  afterBar_->SetFill(WinColor(0xEBC081));
  afterBar_->SetPen(WinColor(0xED9564));
  // The 100 percent bar is only an outline: the full height the after bar would reach at factor 1.
  afterBar100_->SetFill(std::nullopt);
  afterBar100_->SetPen(WinColor(0xED9564));
  beforeLabel_->SetColour(WinColor(0x5287A8));
  afterLabel_->SetColour(WinColor(0x9A572A));
  beforeLabel_->SetText(QString::number(total) + " (B)");
  afterLabel_->SetText(QString::number(predicted) + " (B)");
  beforeLabel_->FitToText();
  afterLabel_->FitToText();
  factorLabel_->setText(QString::number(averageFactor_, 'f', 4));
  LayoutBars();
}

void TPredictionPanel::ShowNotCalculated() {
  for (Shape* bar : {beforeBar_, afterBar_, afterBar100_}) {
    bar->SetFill(WinColor(0xC0C0C0));
    bar->SetPen(WinColor(0xA4A0A0));
  }
  for (VerticalLabel* label : {beforeLabel_, afterLabel_}) {
    label->SetColour(WinColor(0x808080));
    label->SetText("(Not calculated)");
    label->FitToText();
  }
  LayoutBars();
}

void TPredictionPanel::LayoutBars() {
  const QRect before = beforeBar_->geometry();
  for (VerticalLabel* label : {beforeLabel_, afterLabel_}) {
    const QWidget* bar = label == beforeLabel_ ? static_cast<QWidget*>(beforeBar_) : afterBar100_;
    // Each label sits 5 pixels inside its bar's left edge, with its bottom 10 pixels above the
    // before bar's bottom; before.bottom() + 1 is the first row below that bar.
    label->move(bar->x() + 5, before.bottom() + 1 - 10 - label->height());
  }
  // The after bar grows up from the before bar's bottom. At factor 0.35 and a 200-pixel bar it is
  // 70 high; a factor of 1 or more fills the bar, and a factor below 0 gives 0 height.
  if (averageFactor_ >= 1) {
    afterBar_->setGeometry(afterBar_->x(), before.top(), afterBar_->width(), before.height());
  } else {
    const int height = int(std::max(0.0, averageFactor_) * before.height());
    afterBar_->setGeometry(afterBar_->x(), before.bottom() + 1 - height, afterBar_->width(), height);
  }
  // Raised after the bars are placed, so the text stays on top of the bars it overlaps.
  beforeLabel_->raise();
  afterLabel_->raise();
}

void TPredictionPanel::Place(const QRect& area) {
  setGeometry(area);
  frame_->setGeometry(0, 0, area.width(), area.height());
  beforeBar_->setGeometry(22, 10, 22, area.height() - 20);
  afterBar100_->setGeometry(50, beforeBar_->y(), 22, beforeBar_->height());
  afterBar_->setGeometry(50, afterBar_->y(), 22, afterBar_->height());
  // The caption reads upwards from 48 pixels above the frame's bottom.
  caption_->move(3, std::max(4, area.height() - 48 - caption_->height()));
  LayoutBars();
}

}  // namespace gui
