/*
 * Shows a path box above two grids that share one place: a disk folder listing (TFolderModel) and
 * an archive's entries (TArchiveModel), with only one visible at a time. Typing in the box,
 * double-click, Enter and Refresh all go through BrowseFolder and ListPath. ListPath lists the
 * folder, marks SFX executables, replaces the model's rows, shows totals and emits a prediction of
 * the selected path. Opening a .vyk file loads its structures under the engine guard and swaps to
 * the archive grid; choosing its ".." row swaps back. settingPathText_ keeps text the code sets
 * from triggering a new listing. Delete and view act only while the folder grid is shown.
 */
#include "gui/FolderBrowser.h"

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

namespace {

// The grids' painting: fill by row, the selection in 0x8AE4FD, text at 4/3
// pixels, and in the first column the row's picture (from the model's kind
// role) over the kind letter.
class GridDelegate : public QStyledItemDelegate {
 public:
  // The pictures are drawn once per delegate, and each grid owns its own delegate.
  explicit GridDelegate(QObject* parent) : QStyledItemDelegate(parent) {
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
    // Selection overrides the stripe colour.
    painter->fillRect(r, selected ? WinColor(0x8AE4FD) : oddRow ? WinColor(0xF6F6F6) : QColor(Qt::white));
    painter->setPen(Qt::black);
    const QString text = index.data().toString();
    if (index.column() == 0) {
      painter->drawText(r.adjusted(10, 3, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
      // A row whose picture role is None gets no picture, only its letter.
      if (const QPixmap* picture = PictureOf(RowPicture(index.data(kRowPictureRole).toInt())))
        painter->drawPixmap(QRect(r.left() + 7, r.top() + 1, 16, 16), *picture);
      return;
    }
    // Elided to the cell width minus 6, which matches the 4 pixels of left and 2 of right padding.
    painter->drawText(r.adjusted(4, 3, -2, 0), Qt::AlignLeft | Qt::AlignTop,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, r.width() - 6));
  }

 private:
  const QPixmap* PictureOf(RowPicture picture) const {
    switch (picture) {
      case RowPicture::SymLink: return &link_;
      case RowPicture::Folder: return &folder_;
      case RowPicture::SFXExecutable: return &sfx_;
      case RowPicture::ArchiveFile: return &archive_;
      case RowPicture::File: return &file_;
      case RowPicture::None: break;
    }
    return nullptr;
  }

  QPixmap folder_, file_, archive_, sfx_, link_;
};

template <size_t N>
QTableView* MakeGrid(QWidget* parent, const char* name, const std::array<TGridColumn, N>& columns,
                     QAbstractItemModel* model, QAbstractItemView::SelectionMode selection) {
  auto* grid = new QTableView(parent);
  grid->setObjectName(name);
  grid->setModel(model);
  // Only the N columns in the array get a width; other columns keep Qt's default.
  for (int i = 0; i < int(N); ++i) grid->setColumnWidth(i, columns[size_t(i)].width);
  grid->verticalHeader()->hide();
  // The minimum is set to the same 19 pixels so rows cannot shrink below it.
  grid->verticalHeader()->setDefaultSectionSize(19);
  grid->verticalHeader()->setMinimumSectionSize(19);
  grid->horizontalHeader()->setHighlightSections(false);
  grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  grid->horizontalHeader()->setStretchLastSection(false);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(selection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid->setShowGrid(true);
  grid->setWordWrap(false);
  // Tab moves focus out of the grid instead of from cell to cell.
  grid->setTabKeyNavigation(false);
  // Parented to the grid, so the delegate is deleted with it.
  grid->setItemDelegate(new GridDelegate(grid));
  QFont font = grid->font();
  font.setPointSize(8);
  grid->setFont(font);
  grid->horizontalHeader()->setFont(font);
  return grid;
}

std::string ParentOf(const std::string& folder) {
  std::string base;
  // When GetBaseFolder fails, the folder itself comes back, and callers compare against it to
  // detect the top.
  if (engine::GetBaseFolder(folder, base) != 0) return folder;
  return base;
}

bool IsArchiveName(const std::string& path) {
  const std::string extension = engine::LowerExtension(path);
  // .exe counts too, so SFX executables are treated as archive names.
  return extension == ".vyk" || extension == ".exe";
}

QVariant Heading(const TGridColumn* columns, int count, int section, Qt::Orientation orientation, int role) {
  // Anything other than a horizontal display heading within range returns an empty QVariant.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= count) return QVariant();
  return QString(columns[section].heading);
}

// The path box sits above the grids: label, box, then the grids.
constexpr int kPathBoxTop = 15;
// The path box starts at 15 and is 22 pixels high, ending at 37, so the grids start 2 pixels below
// it.
constexpr int kGridsTop = 39;

}  // namespace

// ---------------------------------------------------------------- the models

void TFolderModel::SetListing(TFolderListing listing) {
  // The old rows go and the new ones come (a reset would also forget the
  // widths the columns were given).
  if (!listing_.Records.empty()) {
    beginRemoveRows(QModelIndex(), 0, int(listing_.Records.size()) - 1);
    listing_.Records.clear();
    endRemoveRows();
  }
  const int count = int(listing.Records.size());
  // Insertion begins while listing_ is empty, so views see a count of zero before the new rows and
  // the full count after.
  if (count > 0) beginInsertRows(QModelIndex(), 0, count - 1);
  listing_ = std::move(listing);
  if (count > 0) endInsertRows();
}

std::optional<TBrowserEntry> TFolderModel::EntryAt(const QModelIndex& index) const {
  // An index from another model, such as the archive grid's, is rejected.
  if (!index.isValid() || index.model() != this || size_t(index.row()) >= listing_.Records.size()) return std::nullopt;
  const TFSRecord& record = listing_.Records[size_t(index.row())];
  // The path is the listing's folder joined directly to the name; no separator is added here.
  return TBrowserEntry{record, listing_.CurrentPath + record.FSName};
}

int TFolderModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(listing_.Records.size());
}

int TFolderModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : fcFolderColumnCount; }

QVariant TFolderModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || size_t(index.row()) >= listing_.Records.size()) return QVariant();
  const TFSRecord& record = listing_.Records[size_t(index.row())];
  if (role == kRowPictureRole) {
    switch (record.FSType) {
      case fsSymLink: return int(RowPicture::SymLink);
      case fsFolder:
      case fsEntryToUpperFolder: return int(RowPicture::Folder);
      case fsSFXArchive: return int(RowPicture::SFXExecutable);
      case fsFile:
        // Only a plain file named .vyk gets the archive picture; SFX executables have their own
        // type.
        return int(engine::LowerExtension(record.FSName) == ".vyk" ? RowPicture::ArchiveFile : RowPicture::File);
    }
    // A type outside the switch gets no picture.
    return int(RowPicture::None);
  }
  if (role != Qt::DisplayRole) return QVariant();
  switch (TFolderColumn(index.column())) {
    case fcKind: return KindLetter(record.FSType);
    case fcName: return Q(record.FSName);
    // Size is shown only for file kinds; folders and links leave the cell empty.
    case fcSize: return IsFileKind(record.FSType) ? QString::number(record.FSSize) : QString();
    case fcDate: return Q(platform::FormatDateTime(record.FSDate));
    case fcAttributes: return Q(engine::AttributesToText(uint32_t(record.FSAttr)));
    case fcFill:
    case fcEnd:
    case fcFolderColumnCount: break;
  }
  return QString();
}

QVariant TFolderModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return Heading(kFolderColumns.data(), fcFolderColumnCount, section, orientation, role);
}

Qt::ItemFlags TFolderModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TArchiveModel::SetStructures(ArchiveStructures structures) {
  // rowCount is taken while the old structures are still set, so the removal covers the old
  // way-back row as well.
  if (rowCount() > 0) {
    beginRemoveRows(QModelIndex(), 0, rowCount() - 1);
    structures_ = ArchiveStructures();
    endRemoveRows();
  }
  // A failed load is kept without rows, and rowCount stays zero while its code is nonzero.
  if (structures.code != 0) {
    structures_ = std::move(structures);
    return;
  }
  // The way back and one row per file.
  beginInsertRows(QModelIndex(), 0, int(structures.files.size()));
  structures_ = std::move(structures);
  endInsertRows();
}

int TArchiveModel::rowCount(const QModelIndex& parent) const {
  // Nothing loaded: no rows, not even the way back.
  if (parent.isValid() || structures_.code != 0) return 0;
  return int(structures_.files.size()) + 1;
}

int TArchiveModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : acArchiveColumnCount; }

QVariant TArchiveModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return QVariant();
  // The way-back row takes the folder picture and every other row the file picture.
  if (role == kRowPictureRole) return int(IsWayBack(index) ? RowPicture::Folder : RowPicture::File);
  if (role != Qt::DisplayRole) return QVariant();
  if (IsWayBack(index)) return index.column() == acName ? QString("..") : QString();
  // Row 1 shows file 0, because row 0 is the way back.
  const size_t i = size_t(index.row()) - 1;
  const engine::TZorbexFileRecord& file = structures_.files[i];
  switch (TArchiveColumn(index.column())) {
    case acName:
      // The folder path comes from the list parallel to files, and control characters are escaped
      // before display.
      return Q(engine::EscapeControlCharacters(structures_.folderPaths[i] + platform::Utf16ToUtf8(file.FileNameW)));
    case acSize: return QString::number(file.SizeOfFileBeforeCompression);
    case acCompressedSize: return QString::number(file.SizeOfFileAfterCompression);
    case acRatio:
      return QString::number(
                 engine::ComputeCompressionRatio(file.SizeOfFileBeforeCompression, file.SizeOfFileAfterCompression)) +
             " %";
    case acDateTime: return Q(platform::FormatDateTime(file.FileAge));
    case acAttributes: return Q(engine::AttributesToText(file.Attributes));
    case acKind:
    // The kind and extended-attribute columns are always empty.
    case acExtendedAttributes:
    case acArchiveColumnCount: break;
  }
  return QString();
}

QVariant TArchiveModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return Heading(kArchiveColumns.data(), acArchiveColumnCount, section, orientation, role);
}

Qt::ItemFlags TArchiveModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---------------------------------------------------------------- the browser

QString KindLetter(TFSType type) {
  switch (type) {
    // An empty string for an unknown type is what ListPath uses to detect unknown entries.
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
  // Every text change lists the folder again unless settingPathText_ is set.
  connect(pathBox_, &QComboBox::editTextChanged, this, &TFolderBrowser::OnPathTextChanged);

  folderModel_ = new TFolderModel(this);
  archiveModel_ = new TArchiveModel(this);
  // The folder grid selects one range of rows (never rows with gaps, which a
  // delete "from the first to the last" would otherwise include).
  folderGrid_ = MakeGrid(this, "StringGrid_FilesAndFolderStructure", kFolderColumns, folderModel_,
                         QAbstractItemView::ContiguousSelection);
  archiveGrid_ = MakeGrid(this, "StringGrid_ArchiveFileContent", kArchiveColumns, archiveModel_,
                          QAbstractItemView::SingleSelection);
  archiveGrid_->hide();
  // Keys on both grids pass through eventFilter first.
  for (QTableView* grid : {folderGrid_, archiveGrid_}) grid->installEventFilter(this);

  connect(folderGrid_, &QTableView::clicked, this, [this] { PredictSelectedPath(); });
  connect(folderGrid_, &QTableView::doubleClicked, this, [this] {
    BrowseFolder(BrowseRequest::Open);
    emit entryOpened();
  });
  // A double-click leaves the archive view only when the way-back row is selected.
  connect(archiveGrid_, &QTableView::doubleClicked, this, [this] { LeaveArchiveView(); });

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
  // The request position is in viewport coordinates, so it is mapped from the viewport to the
  // screen.
  popup_->popup(folderGrid_->viewport()->mapToGlobal(position));
}

void TFolderBrowser::SetGridWidth(int width) {
  // The grids use this width, while the path box always spans the whole widget.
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
  for (QTableView* grid : {folderGrid_, archiveGrid_})
    grid->setGeometry(0, kGridsTop, gridWidth_, height() - kGridsTop);
  // Repaints the folder grid after its geometry changes.
  folderGrid_->viewport()->update();
}

// ---------------------------------------------------------------- drives

bool TFolderBrowser::ChooseFirstDrive() {
  QStringList roots;
  int fixed = -1, removable = -1, any = -1;
  // All 26 slots of drives_ are filled, including drives that are not offered.
  for (int i = 0; i < 26; ++i) {
    const char letter = char('A' + i);
    drives_[size_t(i)].DriveRootNameStr = std::string(1, letter) + ":\\";
    drives_[size_t(i)].DriveType = int32_t(platform::GetDriveType(letter));
    const int type = drives_[size_t(i)].DriveType;
    // Type 1 drives are neither offered nor chosen.
    if (type == 1) continue;
    // Each drive is offered as the host folder it stands for.
    roots << ShownPath(drives_[size_t(i)].DriveRootNameStr);
    // The first type 3 drive is preferred, then the first type 2, then the first drive offered.
    if (type == 3 && fixed < 0) fixed = i;
    if (type == 2 && removable < 0) removable = i;
    if (any < 0) any = i;
  }
  // Filling the box changes its text, and the flag keeps each change from listing a folder.
  settingPathText_ = true;
  pathBox_->clear();
  pathBox_->addItems(roots);
  settingPathText_ = false;
  // With A as type 2 and C as type 3, C is chosen; with neither type present, the first drive
  // offered is chosen.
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
  // One listing, from the text just set, after the flag is cleared.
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
    // Refresh reads the box, so it lists whatever the user has typed there.
    std::string text = pathBox_->currentText().toStdString();
    // A host path typed or pasted into the box is taken in drive form.
    if (!text.empty() && text.front() == '/') text = platform::ToDrivePath(text);
    // fromTyping keeps ListPath from rewriting the box text while the user types.
    ListPath(text, true);
    return;
  }
  // Open needs exactly one selected row; none or several does nothing.
  const std::optional<TBrowserEntry> entry = SingleSelection();
  if (!entry) return;
  const TFSRecord& record = entry->Record;
  if (IsFileKind(record.FSType)) {
    // Only a .vyk file opens the archive view here; other files, including .exe, do nothing.
    if (engine::LowerExtension(record.FSName) == ".vyk") ShowArchiveContent(osSelection, std::string());
    return;
  }
  if (record.FSType == fsEntryToUpperFolder) {
    const std::string parent = ParentOf(Listing().CurrentPath);
    // When no parent can be found, the listing stays as it is.
    if (parent == Listing().CurrentPath) return;
    ListPath(parent, false);
    return;
  }
  // The trailing backslash makes the folder path the form listed next.
  ListPath(entry->Path + "\\", false);
}

void TFolderBrowser::ListPath(const std::string& path, bool fromTyping) {
  ShowInformation("Loading filesystem structures. Please wait ...");
  // The listing starts as a copy of the current one, so an empty result leaves the model
  // untouched.
  TFolderListing listing = Listing();
  ListFolder(path, listing);
  if (listing.Records.empty()) {
    // The grid keeps its rows and the folder they belong to.
    ShowInformation("Unable to open structure.");
    return;
  }
  // An executable that loads as an SFX archive is marked; while another
  // operation holds the engine it stays a plain file.
  MarkSFXArchives(listing, LoadsAsSFXArchive);
  // Computed before the listing is moved into the model.
  const bool unknownFound = std::any_of(listing.Records.begin(), listing.Records.end(),
                                        [](const TFSRecord& record) { return KindLetter(record.FSType).isEmpty(); });
  folderModel_->SetListing(std::move(listing));
  // Reported once for the listing, never from painting.
  if (unknownFound)
    ShowUserMessage("ERROR: File system unknown member found! Report this please to author of the application.",
                    kCaptionError, umkError, umbClose);
  if (!fromTyping) {
    settingPathText_ = true;
    pathBox_->setEditText(ShownPath(Listing().CurrentPath));
    settingPathText_ = false;
  }
  // The first row is selected so Open, view and the prediction always have a row after a listing.
  if (folderModel_->rowCount() > 0) folderGrid_->selectRow(0);
  ShowListingTotals();
  PredictSelectedPath();
}

void TFolderBrowser::ShowListingTotals() {
  // Only fsFolder rows count as folders, so the ".." entry is left out. One folder and two files
  // of 10 and 20 bytes give "Total 1 folder and 30 bytes in 2 files."
  uint64_t folders = 0, files = 0, bytes = 0;
  for (const TFSRecord& record : Listing().Records) {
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

std::vector<TBrowserEntry> TFolderBrowser::Selection() const {
  const QItemSelection ranges = folderGrid_->selectionModel()->selection();
  if (ranges.isEmpty()) return {};
  // The rows run from the lowest top to the highest bottom over all ranges. Rows that EntryAt
  // rejects are skipped.
  int first = ranges.front().top(), last = ranges.front().bottom();
  for (const QItemSelectionRange& range : ranges) {
    first = std::min(first, range.top());
    last = std::max(last, range.bottom());
  }
  std::vector<TBrowserEntry> entries;
  for (int row = first; row <= last; ++row)
    if (std::optional<TBrowserEntry> entry = EntryAt(folderModel_->index(row, 0))) entries.push_back(std::move(*entry));
  return entries;
}

std::optional<TBrowserEntry> TFolderBrowser::SingleSelection() const {
  std::vector<TBrowserEntry> entries = Selection();
  // None or several rows count as no single selection.
  if (entries.size() != 1) return std::nullopt;
  return std::move(entries.front());
}

std::string TFolderBrowser::SelectedPath() const {
  const std::vector<TBrowserEntry> entries = Selection();
  // With no selection, the listed folder stands for the selection.
  return entries.empty() ? Listing().CurrentPath : entries.front().Path;
}

bool TFolderBrowser::ArchiveViewShown() const { return archiveGrid_->isVisible(); }

void TFolderBrowser::PredictSelectedPath() {
  const std::vector<TBrowserEntry> entries = Selection();
  if (entries.empty()) return;
  std::string path = entries.front().Path;
  // A path that is not an existing file is treated as a folder and gets a trailing backslash.
  if (!platform::FileExists(path)) path += "\\";
  emit predictionRequested(path);
}

// ---------------------------------------------------------------- archive view

void TFolderBrowser::ShowArchiveContent(TOperationSource source, const std::string& givenPath) {
  std::string path = givenPath;
  // Other sources use givenPath unchanged.
  if (source == osSelection) {
    const std::optional<TBrowserEntry> entry = SingleSelection();
    if (!entry || !IsFileKind(entry->Record.FSType)) return;
    path = entry->Path;
  }
  if (!IsArchiveName(path)) return;
  // Checked here so the message shows without the loading text; LoadArchiveStructures would refuse
  // as well.
  if (EngineBusy()) {
    ShowInformation(kOperationRunningMessage);
    return;
  }
  ShowInformation("Loading data from file. Please Wait ...");
  ArchiveStructures structures = LoadArchiveStructures(StructureCheck::Load, path);
  ShowInformation(QString());
  if (structures.code != 0) {
    ShowUserMessage(Q(structures.message), kCaptionError, umkError, umbClose);
    return;
  }
  ShowInformation("Displaying archive file content.");
  // An empty archive is reported and the folder grid stays shown; the archive model keeps its old
  // rows.
  if (structures.files.empty()) {
    ShowUserMessage("INFORMATION: Archive file contains no file(s) to display.", kCaptionInformation, umkInformation,
                    umbClose);
    ShowInformation(QString());
    return;
  }
  archiveModel_->SetStructures(std::move(structures));
  // The design's narrow columns would cut most names, dates and sizes: each
  // column widens to what it holds (and never gets narrower than designed).
  for (int column = acName; column < acExtendedAttributes; ++column) {
    archiveGrid_->resizeColumnToContents(column);
    archiveGrid_->setColumnWidth(
        column, std::max(kArchiveColumns[size_t(column)].width, archiveGrid_->columnWidth(column) + 8));
  }
  folderGrid_->hide();
  archiveGrid_->show();
  // Row 0 is the way-back row.
  archiveGrid_->selectRow(0);
  archiveGrid_->setFocus();
  ShowInformation(QString());
}

void TFolderBrowser::LeaveArchiveView() {
  const QModelIndexList rows = archiveGrid_->selectionModel()->selectedRows();
  // Enter or a double-click on a file row leaves the archive view as it is.
  if (std::none_of(rows.begin(), rows.end(), TArchiveModel::IsWayBack)) return;
  archiveGrid_->hide();
  folderGrid_->show();
  folderGrid_->setFocus();
}

// ---------------------------------------------------------------- delete and view

bool TFolderBrowser::DeleteOneFile(const std::string& path) {
  if (platform::DeleteFile(path)) return true;
  // Each failure shows its own message, so a batch of deletions goes on past it.
  ShowUserMessage("Unable to delete \"" + ShownPath(path) + "\".", kCaptionError, umkError, umbClose);
  return false;
}

bool TFolderBrowser::DeleteOneFolder(const std::string& path) {
  if (engine::DeleteFolderTree(path)) return true;
  ShowUserMessage("Unable to delete folder \"" + ShownPath(path) + "\".", kCaptionError, umkError, umbClose);
  return false;
}

void TFolderBrowser::RefreshListedFolder() {
  // With no folder listed yet, the box text is listed instead.
  if (Listing().CurrentPath.empty())
    BrowseFolder(BrowseRequest::Refresh);
  else
    ListPath(Listing().CurrentPath, true);
}

void TFolderBrowser::DeleteSelection() {
  // The rows' records and paths are taken before anything changes.
  const std::vector<TBrowserEntry> entries = Selection();
  // Nothing is deleted while the archive view is shown.
  if (entries.empty() || archiveGrid_->isVisible()) return;
  if (entries.size() > 1) {
    if (ShowUserMessage(QString("Are you sure want to permanently delete these %1 items?").arg(entries.size()),
                        kCaptionWarning, umkWarning, umbYesNo) == umrYes)
      DeleteEntries(entries);
    // The folder is listed again whether or not the user confirmed.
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
    // Only file kinds and fsFolder rows are deleted; any other kind is passed over.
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
    // A folder kind opens just as Enter or a double-click would.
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
          // Enter does the same as a double-click, and returning true keeps the grid from handling
          // the key itself.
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
      // The prediction follows the arrow keys on release and ignores auto-repeat, so holding a key
      // predicts once, at its end.
      if (!key->isAutoRepeat() && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) PredictSelectedPath();
    }
  } else if (watched == archiveGrid_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Enter in the archive grid follows the same rule as a double-click.
      LeaveArchiveView();
      return true;
    }
  }
  // All other events and keys reach the grids as usual.
  return QWidget::eventFilter(watched, event);
}

}  // namespace gui
