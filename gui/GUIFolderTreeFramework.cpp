#include "gui/GUIFolderTreeFramework.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "engine/enumeration.h"
#include "engine/format.h"
#include "engine/utilities.h"
#include "gui/DesktopActions.h"
#include "gui/EngineGuard.h"
#include "gui/Pictures.h"
#include "gui/ShownPaths.h"
#include "gui/UserMessageGeneric.h"
#include "gui/Widgets.h"
#include "platform/platform.h"

namespace gui {

bool IsDriveRoot(const std::string& path) { return path.size() == 3 && path[1] == ':' && path[2] == '\\'; }

bool EndsWithParentFolderMarker(const std::string& path) {
  return path.size() >= 3 && path.compare(path.size() - 3, 3, "..\\") == 0;
}

uint8_t SortFolderListing(TFSRecordArray& listing) {
  if (listing.empty()) return 1;
  std::vector<TFSRecord> folders, files;
  const TFSRecord* upper = nullptr;
  size_t upperCount = 0;
  for (const TFSRecord& record : listing) {
    switch (record.FSType) {
      case fsEntryToUpperFolder:
        upper = &record;
        upperCount = 1;
        break;
      case fsFolder:
      case fsSymLink: folders.push_back(record); break;
      case fsFile:
      case fsSFXArchive: files.push_back(record); break;
    }
  }
  if (upperCount + folders.size() + files.size() != listing.size()) return 2;
  // Names compared lower-cased, by character code; a stable sort gives the
  // order a bubble sort of neighbours would.
  auto byName = [](const TFSRecord& a, const TFSRecord& b) {
    return engine::LowerAscii(platform::Utf8ToUtf16(a.FSName)) < engine::LowerAscii(platform::Utf8ToUtf16(b.FSName));
  };
  std::stable_sort(folders.begin(), folders.end(), byName);
  std::stable_sort(files.begin(), files.end(), byName);
  TFSRecordArray sorted;
  sorted.reserve(listing.size());
  if (upper) sorted.push_back(*upper);
  for (TFSRecord& record : folders) sorted.push_back(std::move(record));
  for (TFSRecord& record : files) sorted.push_back(std::move(record));
  listing = std::move(sorted);
  return 0;
}

uint8_t ListFolder(const std::string& requested, TFolderListing& listing) {
  if (platform::FileExists(requested)) return 1;
  if (requested.empty()) return 2;
  std::string path = requested;
  if (path.back() != '\\') path.push_back('\\');
  listing.CurrentPath.clear();
  listing.Records.clear();
  if (!platform::DirectoryExists(path)) return 2;
  std::vector<platform::DirEntry> entries;
  if (!platform::ListDirectory(path, entries)) return 2;
  listing.CurrentPath = path;

  if (!IsDriveRoot(path)) {
    TFSRecord upper;
    upper.FSType = fsEntryToUpperFolder;
    upper.FSName = "..";
    const std::string withoutSeparator = path.substr(0, path.size() - 1);
    const std::string parent = withoutSeparator.substr(0, engine::FolderPartLength(withoutSeparator));
    const uint32_t attributes = platform::GetFileAttributes(parent);
    upper.FSAttr = attributes == platform::kInvalidAttributes ? int32_t(platform::kAttrDirectory) : int32_t(attributes);
    try {
      upper.FSDate = platform::GetLastWriteTime(parent);
    } catch (const zorbex::Exception&) {}
    listing.Records.push_back(upper);
  }
  for (const platform::DirEntry& entry : entries) {
    if (entry.attributes & platform::kAttrVolume) continue;
    // A backslash is a separator in the paths this program speaks: such a
    // name would address another file ("..\x" the parent's x), so it is
    // not offered at all.
    if (entry.name.find('\\') != std::string::npos) continue;
    TFSRecord record;
    record.FSType = (entry.attributes & platform::kAttrReparsePoint) ? fsSymLink
                    : (entry.attributes & platform::kAttrDirectory)  ? fsFolder
                                                                     : fsFile;
    record.FSName = entry.name;
    record.FSSize = entry.size;
    record.FSDate = entry.lastWriteTime;
    record.FSAttr = int32_t(entry.attributes);
    listing.Records.push_back(std::move(record));
  }
  return SortFolderListing(listing.Records) != 0 ? 3 : 0;
}

}  // namespace gui

// ---------------------------------------------------------------- the browser's widgets

namespace gui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The grids' painting: fill by row, the selection in 0x8AE4FD, text at 4/3
// pixels, and in the first column the row's picture (in the folder grid over
// its kind letter).  The folder grid's rows are the listing's records.
class GridDelegate : public QStyledItemDelegate {
 public:
  GridDelegate(QObject* parent, const TFolderListing* listing) : QStyledItemDelegate(parent), listing_(listing) {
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
      if (listing_) {
        painter->drawText(r.adjusted(10, 3, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
        if (size_t(index.row()) < listing_->Records.size()) picture = PictureOf(listing_->Records[size_t(index.row())]);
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
  const QPixmap* PictureOf(const TFSRecord& record) const {
    switch (record.FSType) {
      case fsSymLink: return &link_;
      case fsFolder:
      case fsEntryToUpperFolder: return &folder_;
      case fsSFXArchive: return &sfx_;
      case fsFile: return QString::fromStdString(record.FSName).toLower().endsWith(".vyk") ? &archive_ : &file_;
    }
    return nullptr;
  }

  const TFolderListing* listing_;
  QPixmap folder_, file_, archive_, sfx_, link_;
};

QTableWidget* MakeGrid(QWidget* parent, const char* name, const QStringList& headings, const std::vector<int>& widths,
                       const TFolderListing* listing) {
  const bool folderGrid = listing != nullptr;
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
  grid->setItemDelegate(new GridDelegate(grid, listing));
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

bool IsArchiveName(const std::string& path) {
  const std::string extension = engine::LowerExtension(path);
  return extension == ".vyk" || extension == ".exe";
}

// The path box sits above the grids: label, box, then the grids.
constexpr int kPathBoxTop = 15;
constexpr int kGridsTop = 39;

}  // namespace

QString KindLetter(TFSType type) {
  switch (type) {
    case fsSymLink: return "H";
    case fsFolder:
    case fsEntryToUpperFolder: return "D";
    case fsFile: return "F";
    case fsSFXArchive: return "X";
  }
  return QString();
}

TFolderBrowser::TFolderBrowser(QWidget* parent) : QWidget(parent) {
  setObjectName("FolderBrowser");
  pathLabel_ = new QLabel("Drive/Path:", this);
  pathLabel_->setObjectName("Label_ZXGUI_DrivePath");
  pathBox_ = new QComboBox(this);
  pathBox_->setObjectName("ComboBoxEx_CurrentPath");
  pathBox_->setEditable(true);
  pathBox_->setInsertPolicy(QComboBox::NoInsert);
  connect(pathBox_, &QComboBox::editTextChanged, this, &TFolderBrowser::OnPathTextChanged);

  folderGrid_ =
      MakeGrid(this, "StringGrid_FilesAndFolderStructure", {"Type", "Name", "Size [B]", "Date", "Attributes", "", ""},
               {32, 250, 80, 130, 64, 7000, 64}, &listing_);
  archiveGrid_ = MakeGrid(this, "StringGrid_ArchiveFileContent",
                          {"Type", "Name", "Size [B]", "Compressed size [B]", "Compression ratio", "Date, Time",
                           "Attributes", "Extended attributes"},
                          {32, 100, 40, 40, 40, 40, 40, 7000}, nullptr);
  archiveGrid_->hide();
  for (QTableWidget* grid : {folderGrid_, archiveGrid_}) grid->installEventFilter(this);

  connect(folderGrid_, &QTableWidget::clicked, this, [this] { PredictSelectedPath(); });
  connect(folderGrid_, &QTableWidget::doubleClicked, this, [this] {
    BrowseFolder(BrowseRequest::Open);
    emit entryOpened();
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
  connect(folderGrid_, &QWidget::customContextMenuRequested, this, &TFolderBrowser::ShowPopupMenu);
}

void TFolderBrowser::ShowPopupMenu(const QPoint& position) {
  popup_->popup(folderGrid_->viewport()->mapToGlobal(position));
}

void TFolderBrowser::SetGridWidth(int width) {
  gridWidth_ = width;
  Layout();
}

void TFolderBrowser::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void TFolderBrowser::Layout() {
  pathLabel_->setGeometry(0, 0, 200, kPathBoxTop);
  pathBox_->setGeometry(0, kPathBoxTop, width(), 22);
  for (QTableWidget* grid : {folderGrid_, archiveGrid_})
    grid->setGeometry(0, kGridsTop, gridWidth_, height() - kGridsTop);
  folderGrid_->viewport()->update();
}

// ---------------------------------------------------------------- drives

bool TFolderBrowser::ChooseFirstDrive() {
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

void TFolderBrowser::OnPathTextChanged(const QString&) {
  if (settingPathText_) return;
  BrowseFolder(BrowseRequest::Refresh);
}

void TFolderBrowser::BrowseFolder(BrowseRequest request) {
  if (request == BrowseRequest::Refresh) {
    std::string text = pathBox_->currentText().toStdString();
    // A host path typed or pasted into the box is taken in drive form.
    if (!text.empty() && text.front() == '/') text = platform::ToDrivePath(text);
    ListPath(text, true);
    return;
  }
  const std::optional<TBrowserEntry> entry = SingleSelection();
  if (!entry) return;
  const TFSRecord& record = entry->Record;
  if (IsFileKind(record.FSType)) {
    if (engine::LowerExtension(record.FSName) == ".vyk") ShowArchiveContent(osSelection, std::string());
    return;
  }
  if (record.FSType == fsEntryToUpperFolder) {
    const std::string parent = ParentOf(listing_.CurrentPath);
    if (parent == listing_.CurrentPath) return;
    ListPath(parent, false);
    return;
  }
  ListPath(entry->Path + "\\", false);
}

void TFolderBrowser::ListPath(const std::string& path, bool fromTyping) {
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
  ShowListingTotals();
  PredictSelectedPath();
}

void TFolderBrowser::ShowListingTotals() {
  uint64_t folders = 0, files = 0, bytes = 0;
  for (const TFSRecord& record : listing_.Records) {
    if (record.FSType == fsFolder) ++folders;
    if (IsFileKind(record.FSType)) {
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
}

void TFolderBrowser::FillFolderGrid() {
  folderGrid_->clearContents();
  folderGrid_->setRowCount(int(listing_.Records.size()));
  int row = 0;
  bool unknownFound = false;
  for (TFSRecord& record : listing_.Records) {
    if (record.FSType == fsSFXArchive) record.FSType = fsFile;
    // An executable that loads as an SFX archive is marked; while another
    // operation holds the engine it stays a plain file.
    if (record.FSType == fsFile && engine::LowerExtension(record.FSName) == ".exe" &&
        LoadsAsSFXArchive(listing_.CurrentPath + record.FSName))
      record.FSType = fsSFXArchive;
    const QString letter = KindLetter(record.FSType);
    if (letter.isEmpty()) unknownFound = true;
    SetCell(folderGrid_, row, fcKind, letter);
    SetCell(folderGrid_, row, fcName, Q(record.FSName));
    SetCell(folderGrid_, row, fcSize, IsFileKind(record.FSType) ? QString::number(record.FSSize) : QString());
    SetCell(folderGrid_, row, fcDate, Q(platform::FormatDateTime(record.FSDate)));
    SetCell(folderGrid_, row, fcAttributes, Q(engine::AttributesToText(uint32_t(record.FSAttr))));
    SetCell(folderGrid_, row, fcFill, QString());
    SetCell(folderGrid_, row, fcEnd, QString());
    ++row;
  }
  // Reported once for the listing, never from painting.
  if (unknownFound)
    ShowUserMessage("ERROR: File system unknown member found! Report this please to author of the application.",
                    kCaptionError, umkError, umbClose);
}

std::vector<TBrowserEntry> TFolderBrowser::Selection() const {
  const QList<QTableWidgetSelectionRange> ranges = folderGrid_->selectedRanges();
  if (ranges.isEmpty()) return {};
  int first = ranges.front().topRow(), last = ranges.front().bottomRow();
  for (const auto& range : ranges) {
    first = std::min(first, range.topRow());
    last = std::max(last, range.bottomRow());
  }
  std::vector<TBrowserEntry> entries;
  for (int row = first; row <= last && size_t(row) < listing_.Records.size(); ++row) {
    const TFSRecord& record = listing_.Records[size_t(row)];
    entries.push_back({record, listing_.CurrentPath + record.FSName});
  }
  return entries;
}

std::optional<TBrowserEntry> TFolderBrowser::SingleSelection() const {
  std::vector<TBrowserEntry> entries = Selection();
  if (entries.size() != 1) return std::nullopt;
  return std::move(entries.front());
}

std::string TFolderBrowser::SelectedPath() const {
  const std::vector<TBrowserEntry> entries = Selection();
  return entries.empty() ? listing_.CurrentPath : entries.front().Path;
}

bool TFolderBrowser::ArchiveViewShown() const { return archiveGrid_->isVisible(); }

void TFolderBrowser::PredictSelectedPath() {
  if (Selection().empty()) return;
  std::string path = SelectedPath();
  if (!platform::FileExists(path)) path += "\\";
  emit predictionRequested(path);
}

// ---------------------------------------------------------------- archive view

void TFolderBrowser::ShowArchiveContent(TOperationSource source, const std::string& givenPath) {
  std::string path = givenPath;
  if (source == osSelection) {
    const std::optional<TBrowserEntry> entry = SingleSelection();
    if (!entry || !IsFileKind(entry->Record.FSType)) return;
    path = entry->Path;
  }
  if (!IsArchiveName(path)) return;
  if (EngineBusy()) {
    ShowInformation(kOperationRunningMessage);
    return;
  }
  ShowInformation("Loading data from file. Please Wait ...");
  const ArchiveStructures structures = LoadArchiveStructures(engine::erLoadStructures, path);
  ShowInformation(QString());
  if (structures.code != 0) {
    ShowUserMessage(Q(structures.message), kCaptionError, umkError, umbClose);
    return;
  }
  ShowInformation("Displaying archive file content.");
  if (structures.files.empty()) {
    ShowUserMessage("INFORMATION: Archive file contains no file(s) to display.", kCaptionInformation, umkInformation,
                    umbClose);
    ShowInformation(QString());
    return;
  }
  FillArchiveGrid(structures);
  folderGrid_->hide();
  archiveGrid_->show();
  archiveGrid_->selectRow(0);
  archiveGrid_->setFocus();
  ShowInformation(QString());
}

void TFolderBrowser::FillArchiveGrid(const ArchiveStructures& structures) {
  archiveGrid_->clearContents();
  archiveGrid_->setRowCount(int(structures.files.size()) + 1);
  SetCell(archiveGrid_, 0, acKind, QString());
  SetCell(archiveGrid_, 0, acName, "..");
  for (size_t i = 0; i < structures.files.size(); ++i) {
    const engine::TZorbexFileRecord& file = structures.files[i];
    const int row = int(i) + 1;
    const std::string name = structures.folderPaths[i] + platform::Utf16ToUtf8(file.FileNameW);
    SetCell(archiveGrid_, row, acKind, QString());
    SetCell(archiveGrid_, row, acName, Q(engine::EscapeControlCharacters(name)));
    SetCell(archiveGrid_, row, acSize, QString::number(file.SizeOfFileBeforeCompression));
    SetCell(archiveGrid_, row, acCompressedSize, QString::number(file.SizeOfFileAfterCompression));
    SetCell(archiveGrid_, row, acRatio,
            QString::number(
                engine::ComputeCompressionRatio(file.SizeOfFileBeforeCompression, file.SizeOfFileAfterCompression)) +
                " %");
    SetCell(archiveGrid_, row, acDateTime, Q(platform::FormatDateTime(file.FileAge)));
    SetCell(archiveGrid_, row, acAttributes, Q(engine::AttributesToText(file.Attributes)));
    SetCell(archiveGrid_, row, acExtendedAttributes, QString());
  }
  // The design's narrow columns would cut most names, dates and sizes: each
  // column widens to what it holds (and never gets narrower than designed).
  static const int kDesignWidths[acExtendedAttributes] = {32, 100, 40, 40, 40, 40, 40};
  for (int column = acName; column < acExtendedAttributes; ++column) {
    archiveGrid_->resizeColumnToContents(column);
    archiveGrid_->setColumnWidth(column, std::max(kDesignWidths[column], archiveGrid_->columnWidth(column) + 8));
  }
}

void TFolderBrowser::LeaveArchiveView() {
  const QList<QTableWidgetSelectionRange> ranges = archiveGrid_->selectedRanges();
  if (ranges.isEmpty()) return;
  auto nameAt = [this](int row) {
    const QTableWidgetItem* item = archiveGrid_->item(row, acName);
    return item ? item->text() : QString();
  };
  const QString first = nameAt(ranges.front().topRow()), last = nameAt(ranges.back().bottomRow());
  auto isWayBack = [](const QString& name) { return name == ".." || name == "<--"; };
  if (!isWayBack(first) && !isWayBack(last)) return;
  archiveGrid_->hide();
  folderGrid_->show();
  folderGrid_->setFocus();
}

// ---------------------------------------------------------------- delete and view

bool TFolderBrowser::DeleteOneFile(const std::string& path) {
  if (platform::DeleteFile(path)) return true;
  ShowUserMessage("Unable to delete \"" + ShownPath(path) + "\".", kCaptionError, umkError, umbClose);
  return false;
}

bool TFolderBrowser::DeleteOneFolder(const std::string& path) {
  if (engine::DeleteFolderTree(path)) return true;
  ShowUserMessage("Unable to delete folder \"" + ShownPath(path) + "\".", kCaptionError, umkError, umbClose);
  return false;
}

void TFolderBrowser::RefreshListedFolder() {
  if (listing_.CurrentPath.empty())
    BrowseFolder(BrowseRequest::Refresh);
  else
    ListPath(listing_.CurrentPath, true);
}

void TFolderBrowser::DeleteSelection() {
  // The rows' records and paths are taken before anything changes.
  const std::vector<TBrowserEntry> entries = Selection();
  if (entries.empty() || archiveGrid_->isVisible()) return;
  if (entries.size() > 1) {
    if (ShowUserMessage(QString("Are you sure want to permanently delete these %1 items?").arg(entries.size()),
                        kCaptionWarning, umkWarning, umbYesNo) == umrYes)
      DeleteEntries(entries);
    RefreshListedFolder();
    return;
  }
  const TBrowserEntry& entry = entries.front();
  if (IsFileKind(entry.Record.FSType)) {
    if (ShowUserMessage("Are you sure want to delete \"" + ShownPath(entry.Path) + "\" ?", kCaptionWarning, umkWarning,
                        umbYesNo) == umrYes)
      DeleteOneFile(entry.Path);
    RefreshListedFolder();
  } else if (entry.Record.FSType == fsFolder && platform::DirectoryExists(entry.Path)) {
    if (ShowUserMessage(
            "Are you sure want to remove the folder \"" + ShownPath(entry.Path) + "\" and all its contents?",
            kCaptionWarning, umkWarning, umbYesNo) == umrYes)
      DeleteOneFolder(entry.Path);
    RefreshListedFolder();
  }
}

void TFolderBrowser::DeleteEntries(const std::vector<TBrowserEntry>& entries) {
  for (const TBrowserEntry& entry : entries) {
    if (IsFileKind(entry.Record.FSType))
      DeleteOneFile(entry.Path);
    else if (entry.Record.FSType == fsFolder)
      DeleteOneFolder(entry.Path);
  }
}

void TFolderBrowser::ViewSelection() {
  const std::optional<TBrowserEntry> entry = SingleSelection();
  if (!entry || archiveGrid_->isVisible()) return;
  if (IsFolderKind(entry->Record.FSType)) {
    BrowseFolder(BrowseRequest::Open);
  } else if (IsFileKind(entry->Record.FSType)) {
    if (engine::LowerExtension(entry->Record.FSName) == ".vyk") {
      ShowArchiveContent(osSelection, std::string());
    } else if (!Desktop().OpenInTextEditor(entry->Path)) {
      ShowUserMessage("Unable to open \"" + ShownPath(entry->Path) + "\" in a text editor: no text editor is set up.",
                      kCaptionError, umkError, umbClose);
    }
  }
}

bool TFolderBrowser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == folderGrid_) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
          BrowseFolder(BrowseRequest::Open);
          emit entryOpened();
          return true;
        case Qt::Key_F1:
        case Qt::Key_Help: emit helpRequested(); return true;
        case Qt::Key_Escape: emit exitRequested(); return true;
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
  return QWidget::eventFilter(watched, event);
}

}  // namespace gui
