/*
 * Shows facts about one archive, read from its header and file list. The constructor creates nine
 * value labels by object name, two full-height bars and a colour legend. Fill sums the file sizes,
 * works out the ratio and finds each label again through Label(), so the names in kLabels and in
 * Fill must match. LayoutBars runs last and sizes the bars from the ratio.
 */
#include "gui/FormArchiveInformationPage0.h"

#include "engine/format.h"
#include "engine/utilities.h"
#include "gui/ShownPaths.h"

namespace gui {

namespace {
// Their order is the labels' top-to-bottom order on the page. Fill finds each one by this name.
constexpr const char* kLabels[] = {"Label_VersionToExtract",
                                   "Label_TotalFiles",
                                   "Label_TotalSize",
                                   "Label_PackedSize",
                                   "Label_CompressionRatio",
                                   "Label_ArchiveType",
                                   "Label_PasswordProtectionState",
                                   "Label_CompressionMethod",
                                   "Label_PathsFormat"};
// The bars span y 50 to 350 and grow upward from the bottom edge.
constexpr int kBarTop = 50, kBarHeight = 300;
}  // namespace

TFormArchiveInformationPage0::TFormArchiveInformationPage0()
    : TDialogPage("FormArchiveInformationPage0", "*.VYK archive information", "*.VYK archive information",
                  QSize(333, 453), true) {
  // The nine labels start at y 53 and sit 20 pixels apart, so the last one is at y 213.
  int y = 53;
  for (const char* name : kLabels) {
    QLabel* label = AddLabel(QString(), 110, y, 215, 16, name);
    if (QString(name) == "Label_PasswordProtectionState") {
      QFont bold = label->font();
      bold.setBold(true);
      label->setFont(bold);
    }
    y += 20;
  }
  QLabel* path = AddLabel(QString(), 14, 388, 305, 28, "Label_FilePath");
  path->setWordWrap(true);
  path->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Both bars start at full height, so the dialog looks sensible before the first Fill.
  before_ = new Shape(this, "Shape_DataSizeBeforeCompression");
  before_->SetFill(WinColor(0x87E4FF));
  before_->SetPen(WinColor(0x00D7FF));
  after_ = new Shape(this, "Shape_DataSizeAfterCompression");
  after_->SetFill(WinColor(0xEBC081));
  after_->SetPen(WinColor(0xED9564));
  before_->setGeometry(14, kBarTop, 25, kBarHeight);
  after_->setGeometry(45, kBarTop, 25, kBarHeight);
  // Each legend dot is 10 x 10 pixels, set 3 pixels below its label's top, with the same fill and
  // outline colour as its bar.
  auto legend = [this](const char* name, uint32_t colour, const char* text, int top) {
    auto* circle = new Shape(this, name);
    circle->SetFill(WinColor(colour));
    circle->SetPen(WinColor(colour));
    circle->setGeometry(14, top + 3, 10, 10);
    circle->SetRound(true);
    AddLabel(text, 26, top);
  };
  legend("Shape_ArchiveInformationDialog_LegendBefore", 0x87E4FF, " - Data size before compression", 356);
  legend("Shape_ArchiveInformationDialog_LegendAfter", 0xEBC081, " - Data size after compression", 372);
  QPushButton* close = AddButton("&Close", "Button_ArchiveInformationDialog_Close", 244, 420);
  connect(close, &QPushButton::clicked, this, [this] { Dismiss(); });
}

void TFormArchiveInformationPage0::Fill(const std::string& path, const ArchiveStructures& structures) {
  const auto& files = structures.files;
  // The sizes are summed as 64-bit values. Example: normal 1000 and compressed 400 give a ratio of
  // 40. Compressed 1500 gives 150. Compressed 999 gives 99, because the integer division
  // truncates.
  uint64_t normal = 0, compressed = 0;
  for (const auto& file : files) {
    normal += file.SizeOfFileBeforeCompression;
    compressed += file.SizeOfFileAfterCompression;
  }
  // Only empty files: nothing was packed, shown as 100 %.
  const int64_t ratio = normal == 0 ? 100 : int64_t(compressed * 100 / normal);
  const engine::TArchiveHeader& header = structures.header;
  Label("Label_VersionToExtract")
      ->setText(QString("Archive version: %1.%2.%3")
                    .arg(header.VersionMajor)
                    .arg(header.VersionMinor)
                    .arg(header.VersionRelease));
  // This is the count of entries in the file list, whatever their sizes.
  Label("Label_TotalFiles")->setText(QString("Total files in archive: %1").arg(files.size()));
  Label("Label_TotalSize")->setText(QString("Data size (normal): %1 [B]").arg(normal));
  Label("Label_PackedSize")->setText(QString("Data size (compressed): %1 [B]").arg(compressed));
  Label("Label_CompressionRatio")->setText(QString("Compression ratio: %1 %").arg(ratio));
  static const char* const kTypes[] = {
      "Archive type: Default archive", "Archive type: SFX archive (Win32 TUI subsystem)",
      "Archive type: SFX archive (Win32 GUI subsystem)", "Archive type: SFX archive (Win64 TUI subsystem)",
      "Archive type: SFX archive (Win64 GUI subsystem)"};
  // Codes 0 to 4 index kTypes. A larger code leaves the label's earlier text in place, which is
  // empty on the first Fill.
  if (header.ArchiveTypeCode <= 4) Label("Label_ArchiveType")->setText(kTypes[header.ArchiveTypeCode]);
  // An empty name from CipherMethodName is shown as no protection, and the name "Unknown" as
  // protected by an unknown method. Any other name is shown as given.
  const std::string cipher = engine::CipherMethodName(header.CipherType);
  Label("Label_PasswordProtectionState")
      ->setText(cipher.empty()        ? QString("Password protection: No")
                : cipher == "Unknown" ? QString("Password protection: Yes (Unknown method)")
                                      : QString("Password protection: Yes (%1)").arg(QString::fromStdString(cipher)));
  // Only codes 0 and 1 are named. Every other value reads as unknown.
  Label("Label_CompressionMethod")
      ->setText(header.CompressionMethod == 0   ? "Compression method: LZ77"
                : header.CompressionMethod == 1 ? "Compression method: LZ4"
                                                : "Compression method: Unknown");
  Label("Label_PathsFormat")
      ->setText(header.PathsFormat == 0   ? "Paths format: Relative paths stored"
                : header.PathsFormat == 1 ? "Paths format: Absolute paths stored"
                                          : "Paths format: Unknown");
  Label("Label_FilePath")->setText("Path: " + ShownPath(path));
  // LayoutBars runs after the labels, using the same ratio shown as text.
  LayoutBars(ratio);
}

// Both bars are reset to full height first, so a shrink from an earlier Fill does not carry over.
void TFormArchiveInformationPage0::LayoutBars(int64_t ratio) {
  before_->setGeometry(14, kBarTop, 25, kBarHeight);
  after_->setGeometry(45, kBarTop, 25, kBarHeight);
  // Example: ratio 40 gives an after bar 120 high, starting at y 230. Ratio 0 gives a height of 0.
  if (ratio < 100) {
    const int h = int(std::clamp<int64_t>(3 * ratio, 0, kBarHeight));
    after_->setGeometry(45, kBarTop + kBarHeight - h, 25, h);
  } else {
    // Example: ratio 150 gives a before bar int(300 / 1.5) = 200 high, starting at y 150. Ratio
    // 100 keeps both bars full.
    const int h = int(std::clamp<int64_t>(int64_t(kBarHeight / (double(ratio) / 100.0)), 0, kBarHeight));
    before_->setGeometry(14, kBarTop + kBarHeight - h, 25, h);
  }
}

}  // namespace gui
