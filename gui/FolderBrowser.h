// The browser: the path box with the drives, the folder grid over the
// folder listing, the archive view over a loaded archive's structures, and
// delete and view.  Each grid is a view of a model that holds its rows once;
// a delegate paints them from the model's kind role.  Paths are in drive
// form.
#pragma once

#include <QAbstractTableModel>
#include <QComboBox>
#include <QMenu>
#include <QTableView>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/ArchiveValues.h"
#include "gui/GUIFolderTreeFramework.h"

class QLabel;

namespace gui {

// A grid column: its heading and its width as designed.
struct TGridColumn {
  const char* heading;
  int width;
};

// The folder grid's columns (the last two only fill the width).
enum TFolderColumn : int { fcKind, fcName, fcSize, fcDate, fcAttributes, fcFill, fcEnd, fcFolderColumnCount };
inline constexpr std::array<TGridColumn, fcFolderColumnCount> kFolderColumns{{
    {"Type", 32},
    {"Name", 250},
    {"Size [B]", 80},
    {"Date", 130},
    {"Attributes", 64},
    {"", 7000},
    {"", 64},
}};

// The archive view's columns.  Its row 0 is the way back to the folder
// grid; each file follows in its own row.
enum TArchiveColumn : int {
  acKind,
  acName,
  acSize,
  acCompressedSize,
  acRatio,
  acDateTime,
  acAttributes,
  acExtendedAttributes,
  acArchiveColumnCount
};
inline constexpr std::array<TGridColumn, acArchiveColumnCount> kArchiveColumns{{
    {"Type", 32},
    {"Name", 100},
    {"Size [B]", 40},
    {"Compressed size [B]", 40},
    {"Compression ratio", 40},
    {"Date, Time", 40},
    {"Attributes", 40},
    {"Extended attributes", 7000},
}};

// The picture a row shows in its first column, as the kind role gives it.
enum class RowPicture : int { None, Folder, File, ArchiveFile, SFXExecutable, SymLink };
// The role under which the models give a row's RowPicture.
inline constexpr int kRowPictureRole = Qt::UserRole + 1;

// The letter the kind column shows ("D" for both folder kinds); empty for
// a kind the program does not know.
QString KindLetter(TFSType type);

// The folder grid's rows: the records of one folder listing.
class TFolderModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void SetListing(TFolderListing listing);
  const TFolderListing& Listing() const { return listing_; }
  // The row's record and path; nothing for an index outside the rows.
  std::optional<TBrowserEntry> EntryAt(const QModelIndex& index) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  TFolderListing listing_;
};

// The archive view's rows: the way back, then the loaded archive's files.
class TArchiveModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void SetStructures(ArchiveStructures structures);
  // Row 0 leads back to the folder grid.
  static bool IsWayBack(const QModelIndex& index) { return index.isValid() && index.row() == 0; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  ArchiveStructures structures_;
};

enum TOperationSource : int { osArguments = 0, osSelection = 1 };
enum class BrowseRequest { Refresh, Open };

// One record per drive letter A to Z.
struct __TDriveRecord {
  std::string DriveRootNameStr;
  int32_t DriveType = 1;
};

class TFolderBrowser : public QWidget {
  Q_OBJECT
 public:
  explicit TFolderBrowser(QWidget* parent);

  // The drive table, the path box's list and the first folder.  False when
  // no drive is usable (the warning was shown and the program is to end).
  bool ChooseFirstDrive();

  void BrowseFolder(BrowseRequest request);
  void ShowArchiveContent(TOperationSource source, const std::string& path);
  void DeleteSelection();
  // Lists the folder the grid shows again (not what the path box holds).
  void RefreshListedFolder();
  void ViewSelection();
  // Asks for the prediction of the selected path (a backslash appended
  // unless it names an existing file).
  void PredictSelectedPath();
  // Back from the archive view to the folder grid, when the selected row is
  // the way back.
  void LeaveArchiveView();

  // The folder grid's row at the index: its record and path.
  std::optional<TBrowserEntry> EntryAt(const QModelIndex& index) const { return folderModel_->EntryAt(index); }
  // The selected rows of the folder grid, first to last; empty when none is.
  std::vector<TBrowserEntry> Selection() const;
  // The one selected row; nothing when none or several are selected.
  std::optional<TBrowserEntry> SingleSelection() const;
  // The first selected row's path; the listed folder when nothing is
  // selected.
  std::string SelectedPath() const;
  const TFolderListing& Listing() const { return folderModel_->Listing(); }
  bool ArchiveViewShown() const;

  // Places the path box across the width and the grids below it, as wide
  // as given.
  void SetGridWidth(int width);

 signals:
  // A text for the status line, to be shown at once.
  void informationChanged(const QString& text);
  // The path the prediction panel is to show.
  void predictionRequested(const std::string& path);
  // Keys of the folder grid that belong to the program.
  void helpRequested();
  void exitRequested();
  // A folder or archive was opened from the grid (the status line changed).
  void entryOpened();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowInformation(const QString& text) { emit informationChanged(text); }
  void OnPathTextChanged(const QString& text);
  void ListPath(const std::string& path, bool fromTyping);
  void ShowListingTotals();
  bool DeleteOneFile(const std::string& path);
  bool DeleteOneFolder(const std::string& path);
  void DeleteEntries(const std::vector<TBrowserEntry>& entries);
  void ShowPopupMenu(const QPoint& position);
  void Layout();

  QLabel* pathLabel_;
  QComboBox* pathBox_;
  TFolderModel* folderModel_;
  TArchiveModel* archiveModel_;
  QTableView* folderGrid_;
  QTableView* archiveGrid_;
  QMenu* popup_;
  std::array<__TDriveRecord, 26> drives_;
  bool settingPathText_ = false;
  int gridWidth_ = 0;
};

}  // namespace gui
