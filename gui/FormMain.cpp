#include "gui/FormMain.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QWindow>

#include "engine/enumeration.h"
#include "engine/format.h"
#include "engine/prediction.h"
#include "engine/reader.h"
#include "engine/state.h"
#include "engine/utilities.h"
#include "gui/DesktopActions.h"
#include "gui/EngineGuard.h"
#include "gui/EngineRunner.h"
#include "gui/Pictures.h"
#include "gui/ShownPaths.h"
#include "gui/UserMessageGeneric.h"
#include "platform/platform.h"
#include "settings/options.h"

namespace gui {

namespace {

constexpr int kTitleBarHeight = 64;
constexpr int kViewsTop = 200;
constexpr int kStatusBarHeight = 26;
constexpr int kFirstSeparatorLeft = 27;

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// The grids' painting: fill by row, the selection in 0x8AE4FD, text at 4/3
// pixels, and in the first column the row's picture (in the folder grid over
// its code letter).
class GridDelegate : public QStyledItemDelegate {
 public:
  GridDelegate(QObject* parent, bool folderGrid) : QStyledItemDelegate(parent), folderGrid_(folderGrid) {
    folder_ = DrawPicture(Picture::Folder);
    file_ = DrawPicture(Picture::File);
    archive_ = DrawPicture(Picture::ArchiveFile);
    sfx_ = DrawPicture(Picture::SFXExecutable);
    link_ = DrawPicture(Picture::SymLink);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    // Data rows are numbered from 1 below the heading row: the first is odd.
    const bool oddRow = (index.row() + 1) % 2 == 1;
    painter->fillRect(r, selected ? WinColor(0x8AE4FD) : oddRow ? WinColor(0xF6F6F6) : QColor(Qt::white));
    painter->setPen(Qt::black);
    const QString text = index.data().toString();
    if (index.column() == 0) {
      const QPixmap* picture = nullptr;
      if (folderGrid_) {
        painter->drawText(r.adjusted(10, 3, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
        const QString name = index.sibling(index.row(), 1).data().toString();
        if (text == "H")
          picture = &link_;
        else if (text == "D")
          picture = &folder_;
        else if (text == "X")
          picture = &sfx_;
        else if (text == "F")
          picture = name.toLower().endsWith(".vyk") ? &archive_ : &file_;
      } else {
        picture = index.row() == 0 ? &folder_ : &file_;
      }
      if (picture) painter->drawPixmap(QRect(r.left() + 7, r.top() + 1, 16, 16), *picture);
      return;
    }
    painter->drawText(r.adjusted(4, 3, -2, 0), Qt::AlignLeft | Qt::AlignTop,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, r.width() - 6));
  }

 private:
  bool folderGrid_;
  QPixmap folder_, file_, archive_, sfx_, link_;
};

QTableWidget* MakeGrid(QWidget* parent, const char* name, const QStringList& headings, const std::vector<int>& widths,
                       bool folderGrid) {
  auto* grid = new QTableWidget(parent);
  grid->setObjectName(name);
  grid->setColumnCount(int(headings.size()));
  grid->setHorizontalHeaderLabels(headings);
  for (int i = 0; i < int(widths.size()); ++i) grid->setColumnWidth(i, widths[size_t(i)]);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(19);
  grid->verticalHeader()->setMinimumSectionSize(19);
  grid->horizontalHeader()->setHighlightSections(false);
  grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  grid->horizontalHeader()->setStretchLastSection(false);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The folder grid selects one range of rows (never rows with gaps, which a
  // delete "from the first to the last" would otherwise include).
  grid->setSelectionMode(folderGrid ? QAbstractItemView::ContiguousSelection : QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid->setShowGrid(true);
  grid->setWordWrap(false);
  grid->setTabKeyNavigation(false);
  grid->setItemDelegate(new GridDelegate(grid, folderGrid));
  QFont font = grid->font();
  font.setPointSize(8);
  grid->setFont(font);
  grid->horizontalHeader()->setFont(font);
  return grid;
}

void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  grid->setItem(row, column, item);
}

std::string ParentOf(const std::string& folder) {
  std::string base;
  if (engine::GetBaseFolder(folder, base) != 0) return folder;
  return base;
}

}  // namespace

TFormMain::TFormMain() : FramedWindow("FormMain", "Shape_ApplicationTittleBar0", "Label_ApplicationTittle", true) {
  setWindowTitle("Zorbex archiver for Microsoft Windows");
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, WinColor(0xE6E6E6));
  setPalette(palette);
  setMinimumSize(720, 580);
  setAcceptDrops(true);
  BuildFrame();
  commandBarItems_ = new TCommandBar(this);
  dropList_ = new QListWidget(this);
  dropList_->setObjectName("ListBox_DragDropFilesExternal");
  dropList_->hide();
  BuildBrowser();
  BuildPredictionPanel();
  factorLabel_->hide();
  SetFrameColour(WinColor(0x484A4C));
  SetPasswordIndicator(false);
  resize(932, 580);
  ApplyLayout();
  CentreTitle();
}

void TFormMain::BuildFrame() {
  TitleLabel()->setText("Quillmoor archiver");
  QFont titleFont = TitleLabel()->font();
  titleFont.setPointSize(10);
  TitleLabel()->setFont(titleFont);
  TitleLabel()->adjustSize();

  minimize_ = new ImageButton(this, "Image_SystemApplicationMinimize", DrawPicture(Picture::Minimize),
                              DrawPicture(Picture::MinimizeHighlighted));
  restore_ = new ImageButton(this, "Image_SystemApplicationRestore", DrawPicture(Picture::Restore),
                             DrawPicture(Picture::RestoreHighlighted));
  maximize_ = new ImageButton(this, "Image_SystemApplicationMaximize", DrawPicture(Picture::Maximize),
                              DrawPicture(Picture::MaximizeHighlighted));
  connect(minimize_, &ImageButton::clicked, this, [this] { showMinimized(); });
  connect(restore_, &ImageButton::clicked, this, [this] { showNormal(); });
  connect(maximize_, &ImageButton::clicked, this, [this] { showMaximized(); });
  for (ImageButton* button : {minimize_, restore_, maximize_}) WatchForGrips(button);

  commandBar_ = new Shape(this, "Shape_ZXGUI_CommandBar");
  commandBar_->SetFill(WinColor(0xF3F3F3));
  commandBar_->SetPen(WinColor(0xF3F3F3));
  commandBarSeparator_ = new Shape(this, "Shape_ZXGUI_CommandBarSeparator");
  commandBarSeparator_->SetFill(WinColor(0xD2D2D2));
  commandBarSeparator_->SetPen(WinColor(0xD2D2D2));

  statusBar_ = new Shape(this, "Shape_StatusBar");
  statusBar_->SetFill(WinColor(0xF3F3F3));
  statusBar_->SetPen(WinColor(0xD2D2D2));
  statusSeparator1_ = new Shape(this, "Shape_StatusBarSeparator1");
  statusSeparator2_ = new Shape(this, "Shape_StatusBarSeparator2");
  for (Shape* separator : {statusSeparator1_, statusSeparator2_}) {
    separator->SetFill(WinColor(0xD2D2D2));
    separator->SetPen(WinColor(0xD2D2D2));
  }
  information_ = new QLabel(this);
  information_->setObjectName("Label_Information");
  QPalette grey = information_->palette();
  grey.setColor(QPalette::WindowText, QColor(0x70, 0x70, 0x70));
  information_->setPalette(grey);
  resizeMark_ = new QLabel(this);
  resizeMark_->setObjectName("Image_ResizeMark");
  resizeMark_->setPixmap(DrawPicture(Picture::ResizeMark));
  resizeMark_->setAttribute(Qt::WA_TransparentForMouseEvents);
  passwordIndicator_ = new QLabel(this);
  passwordIndicator_->setObjectName("Image_PasswordIsActive");
}

void TFormMain::BuildBrowser() {
  pathLabel_ = new QLabel("Drive/Path:", this);
  pathLabel_->setObjectName("Label_ZXGUI_DrivePath");
  pathBox_ = new QComboBox(this);
  pathBox_->setObjectName("ComboBoxEx_CurrentPath");
  pathBox_->setEditable(true);
  pathBox_->setInsertPolicy(QComboBox::NoInsert);
  connect(pathBox_, &QComboBox::editTextChanged, this, &TFormMain::OnPathTextChanged);

  folderGrid_ =
      MakeGrid(this, "StringGrid_FilesAndFolderStructure", {"Type", "Name", "Size [B]", "Date", "Attributes", "", ""},
               {32, 250, 80, 130, 64, 7000, 64}, true);
  archiveGrid_ = MakeGrid(this, "StringGrid_ArchiveFileContent",
                          {"Type", "Name", "Size [B]", "Compressed size [B]", "Compression ratio", "Date, Time",
                           "Attributes", "Extended attributes"},
                          {32, 100, 40, 40, 40, 40, 40, 7000}, false);
  archiveGrid_->hide();
  for (QTableWidget* grid : {folderGrid_, archiveGrid_}) grid->installEventFilter(this);

  connect(folderGrid_, &QTableWidget::clicked, this, [this] { PredictSelectedPath(); });
  connect(folderGrid_, &QTableWidget::doubleClicked, this, [this] {
    BrowseFolder(BrowseRequest::Open);
    ApplyLayout();
  });
  connect(archiveGrid_, &QTableWidget::doubleClicked, this, [this] { LeaveArchiveView(); });

  popup_ = new QMenu(this);
  popup_->setObjectName("PopupMenu_FolderView");
  QAction* refresh = popup_->addAction("Refresh");
  refresh->setObjectName("MenuItem_FolderView_Refresh");
  connect(refresh, &QAction::triggered, this, [this] { BrowseFolder(BrowseRequest::Refresh); });
  popup_->addSeparator();
  QAction* close = popup_->addAction("Close");
  close->setObjectName("MenuItem_FolderView_Close");
  folderGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(folderGrid_, &QWidget::customContextMenuRequested, this, &TFormMain::ShowPopupMenu);
}

void TFormMain::ShowPopupMenu(const QPoint& position) { popup_->popup(folderGrid_->viewport()->mapToGlobal(position)); }

void TFormMain::BuildPredictionPanel() {
  predictionFrame_ = new Shape(this, "Shape_CompressionPrediction");
  predictionFrame_->SetPen(WinColor(0x999999), 2);
  beforeBar_ = new Shape(this, "Shape_DataSizeBeforeCompression", true);
  beforeBar_->setToolTip("Data size before compression.");
  afterBar100_ = new Shape(this, "Shape_DataSizeAfterCompression100", true);
  afterBar100_->setToolTip("Data size after compression prediction.");
  afterBar_ = new Shape(this, "Shape_DataSizeAfterCompression", true);
  afterBar_->setToolTip("Data size after compression prediction.");
  beforeLabel_ = new VerticalLabel(this, "Label_SubfolderDataSizeBeforeCompression");
  afterLabel_ = new VerticalLabel(this, "Label_SubfolderDataSizeAfterCompression");
  for (VerticalLabel* label : {beforeLabel_, afterLabel_}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
  predictionCaption_ = new VerticalLabel(this, "Label_CompressionPredictionCaption");
  predictionCaption_->SetText("Folder  compression  prediction  panel  (partia). ");
  predictionCaption_->SetColour(QColor(0x70, 0x70, 0x70));
  predictionCaption_->FitToText();
  factorLabel_ = new QLabel(this);
  factorLabel_->setObjectName("Label_CompressionFactor");
  // Until the first prediction the panel shows the not-calculated state.
  UpdatePredictionPanel(std::string());
}

// ---------------------------------------------------------------- drives

bool TFormMain::ChooseFirstDrive() {
  QStringList roots;
  int fixed = -1, removable = -1, any = -1;
  for (int i = 0; i < 26; ++i) {
    const char letter = char('A' + i);
    drives_[size_t(i)].DriveRootNameStr = std::string(1, letter) + ":\\";
    drives_[size_t(i)].DriveType = int32_t(platform::GetDriveType(letter));
    const int type = drives_[size_t(i)].DriveType;
    if (type == 1) continue;
    // Each drive is offered as the host folder it stands for.
    roots << ShownPath(drives_[size_t(i)].DriveRootNameStr);
    if (type == 3 && fixed < 0) fixed = i;
    if (type == 2 && removable < 0) removable = i;
    if (any < 0) any = i;
  }
  settingPathText_ = true;
  pathBox_->clear();
  pathBox_->addItems(roots);
  settingPathText_ = false;
  const int chosen = fixed >= 0 ? fixed : removable >= 0 ? removable : any;
  if (chosen < 0) {
    ShowUserMessage("No available drive found. The application will be terminated", kCaptionWarning, umkWarning,
                    umbClose);
    return false;
  }
  // Where the host gives the user a folder of their own, the browser starts
  // there; otherwise on the chosen drive.
  const std::string home = platform::HomeFolder();
  settingPathText_ = true;
  pathBox_->setEditText(ShownPath(home.empty() ? drives_[size_t(chosen)].DriveRootNameStr : home));
  settingPathText_ = false;
  BrowseFolder(BrowseRequest::Refresh);
  return true;
}

// ---------------------------------------------------------------- browsing

void TFormMain::OnPathTextChanged(const QString&) {
  if (settingPathText_) return;
  BrowseFolder(BrowseRequest::Refresh);
}

void TFormMain::ShowInformation(const QString& text) {
  information_->setText(text);
  information_->adjustSize();
  information_->repaint();
}

void TFormMain::BrowseFolder(BrowseRequest request) {
  if (request == BrowseRequest::Refresh) {
    std::string text = S(pathBox_->currentText());
    // A host path typed or pasted into the box is taken in drive form.
    if (!text.empty() && text.front() == '/') text = platform::ToDrivePath(text);
    ListPath(text, true);
    return;
  }
  if (!IsSingleSelection()) return;
  const int row = FirstSelectedRow();
  const std::string code = RowCode(row), name = RowName(row);
  if (code == "F" || code == "X") {
    if (engine::LowerExtension(name) == ".vyk") ShowArchiveContent(osSelection, std::string());
    return;
  }
  if (name == "..") {
    const std::string parent = ParentOf(listing_.CurrentPath);
    if (parent == listing_.CurrentPath) return;
    ListPath(parent, false);
    return;
  }
  ListPath(listing_.CurrentPath + name + "\\", false);
}

void TFormMain::ListPath(const std::string& path, bool fromTyping) {
  ShowInformation("Loading filesystem structures. Please wait ...");
  TFolderListing listing = listing_;
  ListFolder(path, listing);
  if (listing.Records.empty()) {
    // The grid keeps its rows and the folder they belong to.
    ShowInformation("Unable to open structure.");
    return;
  }
  listing_ = std::move(listing);
  FillFolderGrid();
  if (!fromTyping) {
    settingPathText_ = true;
    pathBox_->setEditText(ShownPath(listing_.CurrentPath));
    settingPathText_ = false;
  }
  if (folderGrid_->rowCount() > 0) folderGrid_->selectRow(0);

  uint64_t folders = 0, files = 0, bytes = 0;
  for (const TFSRecord& record : listing_.Records) {
    if (record.FSType == fsFolder) ++folders;
    if (record.FSType == fsFile) {
      ++files;
      bytes += record.FSSize;
    }
  }
  ShowInformation(QString("Total %1%2%3 bytes in %4%5")
                      .arg(folders)
                      .arg(folders == 1 ? " folder and " : " folders and ")
                      .arg(bytes)
                      .arg(files)
                      .arg(files == 1 ? " file." : " files."));
  PredictSelectedPath();
}

void TFormMain::FillFolderGrid() {
  folderGrid_->clearContents();
  folderGrid_->setRowCount(int(listing_.Records.size()));
  int row = 0;
  bool unknownFound = false;
  for (const TFSRecord& record : listing_.Records) {
    std::string code;
    switch (record.FSType) {
      default: unknownFound = true; break;
      case fsSymLink: code = "H"; break;
      case fsFolder:
      case fsEntryToUpperFolder: code = "D"; break;
      case fsFile: {
        code = "F";
        // An executable that loads as an SFX archive is marked; while
        // another operation holds the engine it stays a plain file.
        if (engine::LowerExtension(record.FSName) == ".exe") {
          engine::ArchiveLocation location;
          std::string message;
          if (LoadArchiveStructures(engine::erLoadStructures, listing_.CurrentPath + record.FSName, location,
                                    message) == 0 &&
              location.archiveKind == engine::akSFX)
            code = "X";
        }
        break;
      }
    }
    SetCell(folderGrid_, row, 0, Q(code));
    SetCell(folderGrid_, row, 1, Q(record.FSName));
    SetCell(folderGrid_, row, 2, record.FSType == fsFile ? QString::number(record.FSSize) : QString());
    SetCell(folderGrid_, row, 3, Q(platform::FormatDateTime(record.FSDate)));
    SetCell(folderGrid_, row, 4, Q(engine::AttributesToText(uint32_t(record.FSAttr))));
    SetCell(folderGrid_, row, 5, QString());
    SetCell(folderGrid_, row, 6, QString());
    ++row;
  }
  // Reported once for the listing, never from painting.
  if (unknownFound)
    ShowUserMessage("ERROR: File system unknown member found! Report this please to author of the application.",
                    kCaptionError, umkError, umbClose);
}

int TFormMain::FirstSelectedRow() const {
  const QList<QTableWidgetSelectionRange> ranges = folderGrid_->selectedRanges();
  if (ranges.isEmpty()) return -1;
  int first = ranges.front().topRow();
  for (const auto& range : ranges) first = std::min(first, range.topRow());
  return first;
}

int TFormMain::LastSelectedRow() const {
  const QList<QTableWidgetSelectionRange> ranges = folderGrid_->selectedRanges();
  if (ranges.isEmpty()) return -1;
  int last = ranges.front().bottomRow();
  for (const auto& range : ranges) last = std::max(last, range.bottomRow());
  return last;
}

bool TFormMain::IsSingleSelection() const {
  const int first = FirstSelectedRow();
  return first >= 0 && first == LastSelectedRow();
}

std::string TFormMain::RowCode(int row) const {
  const QTableWidgetItem* item = folderGrid_->item(row, 0);
  return item ? S(item->text()) : std::string();
}

std::string TFormMain::RowName(int row) const {
  const QTableWidgetItem* item = folderGrid_->item(row, 1);
  return item ? S(item->text()) : std::string();
}

std::string TFormMain::SelectedPath() const {
  const int row = FirstSelectedRow();
  if (row < 0) return listing_.CurrentPath;
  return listing_.CurrentPath + RowName(row);
}

bool TFormMain::ArchiveViewShown() const { return archiveGrid_->isVisible(); }

void TFormMain::PredictSelectedPath() {
  if (FirstSelectedRow() < 0) return;
  std::string path = SelectedPath();
  if (!platform::FileExists(path)) path += "\\";
  UpdatePredictionPanel(path);
}

// ---------------------------------------------------------------- archive view

void TFormMain::ShowArchiveContent(TOperationSource source, const std::string& givenPath) {
  std::string path = givenPath;
  if (source == osArguments) {
    const std::string extension = engine::LowerExtension(path);
    if (extension != ".vyk" && extension != ".exe") return;
  } else {
    if (!IsSingleSelection()) return;
    const std::string code = RowCode(FirstSelectedRow());
    if (code != "F" && code != "X") return;
    path = SelectedPath();
    const std::string extension = engine::LowerExtension(path);
    if (extension != ".vyk" && extension != ".exe") return;
  }
  if (EngineBusy()) {
    ShowInformation(kOperationRunningMessage);
    return;
  }
  ShowInformation("Loading data from file. Please Wait ...");
  engine::ArchiveLocation location;
  std::string message;
  const uint8_t result = LoadArchiveStructures(engine::erLoadStructures, path, location, message);
  ShowInformation(QString());
  if (result != 0) {
    ShowUserMessage(Q(message), kCaptionError, umkError, umbClose);
    return;
  }
  ShowInformation("Displaying archive file content.");
  const auto& files = engine::LoadedArchive.files;
  if (files.empty()) {
    ShowUserMessage("INFORMATION: Archive file contains no file(s) to display.", kCaptionInformation, umkInformation,
                    umbClose);
    ShowInformation(QString());
    return;
  }
  archiveGrid_->clearContents();
  archiveGrid_->setRowCount(int(files.size()) + 1);
  SetCell(archiveGrid_, 0, 0, QString());
  SetCell(archiveGrid_, 0, 1, "..");
  int row = 1;
  for (const engine::TZorbexFileRecord& file : files) {
    const std::string name =
        platform::Utf16ToUtf8(engine::LoadedFolderPathOf(file)) + platform::Utf16ToUtf8(file.FileNameW);
    SetCell(archiveGrid_, row, 0, QString());
    SetCell(archiveGrid_, row, 1, Q(engine::EscapeControlCharacters(name)));
    SetCell(archiveGrid_, row, 2, QString::number(file.SizeOfFileBeforeCompression));
    SetCell(archiveGrid_, row, 3, QString::number(file.SizeOfFileAfterCompression));
    SetCell(archiveGrid_, row, 4,
            QString::number(
                engine::ComputeCompressionRatio(file.SizeOfFileBeforeCompression, file.SizeOfFileAfterCompression)) +
                " %");
    SetCell(archiveGrid_, row, 5, Q(platform::FormatDateTime(file.FileAge)));
    SetCell(archiveGrid_, row, 6, Q(engine::AttributesToText(file.Attributes)));
    SetCell(archiveGrid_, row, 7, QString());
    ++row;
  }
  // The design's narrow columns would cut most names, dates and sizes: each
  // column widens to what it holds (and never gets narrower than designed).
  static const int kDesignWidths[7] = {32, 100, 40, 40, 40, 40, 40};
  for (int column = 1; column < 7; ++column) {
    archiveGrid_->resizeColumnToContents(column);
    archiveGrid_->setColumnWidth(column, std::max(kDesignWidths[column], archiveGrid_->columnWidth(column) + 8));
  }
  folderGrid_->hide();
  archiveGrid_->show();
  archiveGrid_->selectRow(0);
  archiveGrid_->setFocus();
  ShowInformation(QString());
}

void TFormMain::LeaveArchiveView() {
  const QList<QTableWidgetSelectionRange> ranges = archiveGrid_->selectedRanges();
  if (ranges.isEmpty()) return;
  auto nameAt = [this](int row) {
    const QTableWidgetItem* item = archiveGrid_->item(row, 1);
    return item ? item->text() : QString();
  };
  const QString first = nameAt(ranges.front().topRow()), last = nameAt(ranges.back().bottomRow());
  auto isWayBack = [](const QString& name) { return name == ".." || name == "<--"; };
  if (!isWayBack(first) && !isWayBack(last)) return;
  archiveGrid_->hide();
  folderGrid_->show();
  folderGrid_->setFocus();
}

// ---------------------------------------------------------------- prediction

void TFormMain::UpdatePredictionPanel(const std::string& path) {
  const bool exists = platform::DirectoryExists(path) || platform::FileExists(path);
  if (path.empty() || EndsWithParentFolderMarker(path) || !exists) {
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
    return;
  }
  uint32_t count = 0;
  engine::TPredictionFileExtensionListRecordArray list;
  const int64_t total = engine::CollectPredictionFileList(path, 1, 1000, count, list);
  // An empty list predicts 0 and leaves the average factor as it was.
  int64_t totalSize = 0;
  double predictedSize = 0;
  const int64_t predicted = engine::PredictCompressedSize(list, totalSize, averageFactor_, predictedSize);
  beforeBar_->SetFill(WinColor(0x87E4FF));
  beforeBar_->SetPen(WinColor(0x00D7FF));
  afterBar_->SetFill(WinColor(0xEBC081));
  afterBar_->SetPen(WinColor(0xED9564));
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

void TFormMain::LayoutBars() {
  const QRect before = beforeBar_->geometry();
  for (VerticalLabel* label : {beforeLabel_, afterLabel_}) {
    const QWidget* bar = label == beforeLabel_ ? static_cast<QWidget*>(beforeBar_) : afterBar100_;
    label->move(bar->x() + 5, before.bottom() + 1 - 10 - label->height());
  }
  if (averageFactor_ >= 1) {
    afterBar_->setGeometry(afterBar_->x(), before.top(), afterBar_->width(), before.height());
  } else {
    const int height = int(std::max(0.0, averageFactor_) * before.height());
    afterBar_->setGeometry(afterBar_->x(), before.bottom() + 1 - height, afterBar_->width(), height);
  }
  beforeLabel_->raise();
  afterLabel_->raise();
}

void TFormMain::LayoutPredictionPanel() {
  const int w = width(), h = height();
  predictionFrame_->setGeometry(w - 92, kViewsTop, 80, h - 236);
  const QRect frame = predictionFrame_->geometry();
  beforeBar_->setGeometry(frame.left() + 22, frame.top() + 10, 22, frame.height() - 20);
  afterBar100_->setGeometry(frame.left() + 50, beforeBar_->y(), 22, beforeBar_->height());
  afterBar_->setGeometry(frame.left() + 50, afterBar_->y(), 22, afterBar_->height());
  // The caption reads upwards from 48 pixels above the frame's bottom.
  predictionCaption_->move(frame.left() + 3,
                           std::max(frame.top() + 4, frame.bottom() + 1 - 48 - predictionCaption_->height()));
  LayoutBars();
}

void TFormMain::SetPredictionPanelEnabled(bool enabled) {
  predictionEnabled_ = enabled;
  for (QWidget* part : std::initializer_list<QWidget*>{predictionFrame_, beforeBar_, afterBar_, afterBar100_,
                                                       beforeLabel_, afterLabel_, predictionCaption_})
    part->setVisible(enabled);
  ApplyLayout();
}

// ---------------------------------------------------------------- delete and view

bool TFormMain::DeleteOneFile(const std::string& path) {
  if (platform::DeleteFile(path)) return true;
  ShowUserMessage("Unable to delete \"" + ShownPath(path) + "\".", kCaptionError, umkError, umbClose);
  return false;
}

bool TFormMain::DeleteOneFolder(const std::string& path) {
  if (engine::DeleteFolderTree(path)) return true;
  ShowUserMessage("Unable to delete folder \"" + ShownPath(path) + "\".", kCaptionError, umkError, umbClose);
  return false;
}

void TFormMain::RefreshListedFolder() {
  if (listing_.CurrentPath.empty())
    BrowseFolder(BrowseRequest::Refresh);
  else
    ListPath(listing_.CurrentPath, true);
}

void TFormMain::DeleteSelection() {
  const int first = FirstSelectedRow(), last = LastSelectedRow();
  if (first < 0 || archiveGrid_->isVisible()) return;
  if (first == last) {
    const std::string code = RowCode(first), name = RowName(first), path = SelectedPath();
    if (code == "F" || code == "X") {
      if (ShowUserMessage("Are you sure want to delete \"" + ShownPath(path) + "\" ?", kCaptionWarning, umkWarning,
                          umbYesNo) == umrYes)
        DeleteOneFile(path);
      RefreshListedFolder();
    } else if (code == "D" && name != ".." && platform::DirectoryExists(path)) {
      if (ShowUserMessage("Are you sure want to remove the folder \"" + ShownPath(path) + "\" and all its contents?",
                          kCaptionWarning, umkWarning, umbYesNo) == umrYes)
        DeleteOneFolder(path);
      RefreshListedFolder();
    }
    return;
  }
  // The rows' paths are taken before anything changes.
  std::vector<std::pair<std::string, std::string>> rows;
  for (int row = first; row <= last; ++row) rows.emplace_back(RowCode(row), listing_.CurrentPath + RowName(row));
  if (ShowUserMessage(QString("Are you sure want to permanently delete these %1 items?").arg(last - first + 1),
                      kCaptionWarning, umkWarning, umbYesNo) == umrYes) {
    for (int row = first; row <= last; ++row) {
      const auto& [code, path] = rows[size_t(row - first)];
      if (code == "F" || code == "X")
        DeleteOneFile(path);
      else if (code == "D" && RowName(row) != "..")
        DeleteOneFolder(path);
    }
  }
  RefreshListedFolder();
}

void TFormMain::ViewSelection() {
  if (!IsSingleSelection() || archiveGrid_->isVisible()) return;
  const int row = FirstSelectedRow();
  const std::string code = RowCode(row);
  if (code == "D") {
    BrowseFolder(BrowseRequest::Open);
  } else if (code == "F" || code == "X") {
    if (engine::LowerExtension(RowName(row)) == ".vyk") {
      ShowArchiveContent(osSelection, std::string());
    } else if (!Desktop().OpenInTextEditor(SelectedPath())) {
      ShowUserMessage(
          "Unable to open \"" + ShownPath(SelectedPath()) + "\" in a text editor: no text editor is set up.",
          kCaptionError, umkError, umbClose);
    }
  }
}

// ---------------------------------------------------------------- frame and program

void TFormMain::CentreTitle() {
  TitleLabel()->adjustSize();
  TitleLabel()->move((width() - TitleLabel()->width()) / 2, 7);
}

void TFormMain::ApplyLayout() {
  const int w = width(), h = height();
  LayoutFrame(kTitleBarHeight);
  const int pen = BorderLine()->PenWidth();
  commandBar_->setGeometry(pen, 63, w - 2 * pen, 95);
  commandBarSeparator_->setGeometry(pen, 158, w - 2 * pen, 1);
  commandBar_->stackUnder(commandBarSeparator_);

  const int statusTop = h - kStatusBarHeight;
  statusBar_->setGeometry(0, statusTop, w, kStatusBarHeight);
  resizeMark_->setGeometry(w - 15, h - 15, 12, 12);
  information_->move(34, h - 21);
  information_->adjustSize();
  pathLabel_->setGeometry(12, 161, 200, 15);
  pathBox_->setGeometry(12, 176, w - 24, 22);
  CentreTitle();
  statusSeparator1_->setGeometry(kFirstSeparatorLeft, statusTop + 5, 1, 16);
  statusSeparator2_->setGeometry(statusSeparator1_->x() + information_->width() + 14, statusTop + 5, 1, 16);
  passwordIndicator_->setGeometry(5, statusTop + 4, 16, 16);

  LayoutPredictionPanel();
  const int gridWidth = predictionEnabled_ ? w - 106 : w - 24;
  for (QTableWidget* grid : {folderGrid_, archiveGrid_})
    grid->setGeometry(12, predictionFrame_->y(), gridWidth, predictionFrame_->height());
  folderGrid_->viewport()->update();

  // System buttons, right-aligned from the close picture (placed by the
  // frame), each one pixel further right than flush.
  const int right = w - 2 * pen;
  maximize_->setGeometry(right - 90 + 2, pen, 45, 29);
  restore_->setGeometry(right - 135 + 3, pen, 45, 29);
  minimize_->setGeometry(right - 180 + 4, pen, 45, 29);
  for (QWidget* top : std::initializer_list<QWidget*>{statusBar_, statusSeparator1_, statusSeparator2_, information_,
                                                      passwordIndicator_, resizeMark_, minimize_, restore_, maximize_,
                                                      CloseImage(), BorderLine()})
    top->raise();
}

void TFormMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ApplyLayout();
}

void TFormMain::showEvent(QShowEvent* event) {
  FramedWindow::showEvent(event);
  // Each time the window is shown again (not when it comes back from the
  // task bar): height 509, which the minimum raises to 580.
  if (!event->spontaneous() && wasHidden_) {
    wasHidden_ = false;
    commandBarItems_->ShowCommandPage(cpHome);
    setMinimumWidth(720);
    if (!isMaximized()) resize(width(), 509);
    setAcceptDrops(true);
  }
}

void TFormMain::hideEvent(QHideEvent* event) {
  FramedWindow::hideEvent(event);
  if (!event->spontaneous()) wasHidden_ = true;
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
  // Only files and folders of this computer.
  if (event->mimeData()->hasUrls())
    for (const QUrl& url : event->mimeData()->urls())
      if (url.isLocalFile()) {
        event->acceptProposedAction();
        return;
      }
}

void TFormMain::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  DropUrls(event->mimeData()->urls());
}

void TFormMain::DropUrls(const QList<QUrl>& urls) {
  dropList_->clear();
  std::vector<std::string> paths;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    std::string path = platform::ToDrivePath(url.toLocalFile().toStdString());
    // A folder dropped as "/data/" is the folder "C:\data".
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    dropList_->addItem(Q(path));
    paths.push_back(path);
  }
  if (!paths.empty() && dropHandler_) dropHandler_(paths);
}

void TFormMain::SetPasswordIndicator(bool on) {
  passwordIndicator_->setPixmap(DrawPicture(on ? Picture::PasswordIsSet : Picture::PasswordIsNotSet));
  passwordIndicator_->setToolTip(on ? "Archive password protection is set. / Password is set."
                                    : "Archive password protection is disabled. / Password is not set.");
  passwordIndicator_->setProperty("passwordIsSet", on);
}

void TFormMain::ExitApplication() {
  // A running operation is asked to stop and waited for, so no half-written
  // archive is left behind.
  if (Runner().Busy()) {
    ShowInformation("Waiting for the running operation to stop ...");
    Runner().AbortAndWait();
    ShowInformation(QString());
  }
  const std::string file = platform::ProgramFolder() + "arch.ini";
  const QRect g = geometry();
  const bool written = platform::WriteProfileStrings(file, "Windows",
                                                     {{"MainFormHeight", std::to_string(g.height())},
                                                      {"MainFormWidth", std::to_string(g.width())},
                                                      {"MainFormPositionX", std::to_string(g.x())},
                                                      {"MainFormPositionY", std::to_string(g.y())}});
  if (!written) ShowUserMessage("Unable to save current configuration to file.", kCaptionError, umkError, umbClose);
  closingForGood_ = true;
  Desktop().Quit(0);
}

void TFormMain::CloseImageClicked() {
  Runner().AbortAndWait();
  closingForGood_ = true;
  Desktop().Quit(0);
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // Closed by the desktop (its close button or key): the program's exit,
  // which keeps the window's place.
  event->ignore();
  if (!closingForGood_) ExitApplication();
}

void TFormMain::OpenHelpFile() {
  const std::string folder = platform::ProgramFolder();
  const std::string path = folder + (folder.empty() || folder.back() != '\\' ? "\\" : "") + "en-zrbx.chm";
  if (platform::FileExists(path)) {
    Desktop().OpenDocument(path);
    return;
  }
  ShowUserMessage("Unable to find help file. (" + ShownPath(path) + ")", kCaptionError, umkError, umbClose);
}

void TFormMain::OpenHomePage() { Desktop().OpenAddress(kHomePageAddress); }

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == folderGrid_) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
          BrowseFolder(BrowseRequest::Open);
          ApplyLayout();
          return true;
        case Qt::Key_F1:
        case Qt::Key_Help: OpenHelpFile(); return true;
        case Qt::Key_Escape: ExitApplication(); return true;
        default: break;
      }
    } else if (event->type() == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (!key->isAutoRepeat() && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) PredictSelectedPath();
    }
  } else if (watched == archiveGrid_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      LeaveArchiveView();
      return true;
    }
  }
  return FramedWindow::eventFilter(watched, event);
}

}  // namespace gui
