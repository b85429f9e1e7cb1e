// The browser: the folder listing (one folder's entries in the order the
// grid shows them: the upper-folder entry, folders and links, then files,
// each group by name without regard to letter case) and TFolderBrowser, the
// widgets that show it: the path box with the drives, the folder grid, the
// archive view, delete and view.  Paths are in drive form.
#pragma once

#include <QComboBox>
#include <QMenu>
#include <QTableWidget>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/EngineRunner.h"

class QLabel;

namespace gui {

// A row's kind.  The listing gives the first four; the browser marks a file
// that loads as an SFX archive.
enum TFSType : uint8_t { fsEntryToUpperFolder = 0, fsFolder = 1, fsFile = 2, fsSymLink = 3, fsSFXArchive = 4 };

// A file's row: a plain file or an SFX archive.
inline bool IsFileKind(TFSType type) { return type == fsFile || type == fsSFXArchive; }
// A row the folder grid marks as a folder: a folder or the way up.
inline bool IsFolderKind(TFSType type) { return type == fsFolder || type == fsEntryToUpperFolder; }

struct TFSRecord {
  TFSType FSType = fsFile;
  std::string FSName;
  uint64_t FSSize = 0;
  double FSDate = 0;
  int32_t FSAttr = 0;
};
using TFSRecordArray = std::vector<TFSRecord>;

struct TFolderListing {
  std::string CurrentPath;  // ends with a backslash once listed
  TFSRecordArray Records;
};

// Names holding a backslash are left out (a drive-form path cannot name
// them).  0 listed; 1 the path names an existing file (listing unchanged); 2 the path
// is empty or not an existing folder (cleared unless empty); 3 the sort found
// the listing empty or its counts wrong.
uint8_t ListFolder(const std::string& path, TFolderListing& listing);
// 0 ordered; 1 empty listing; 2 the groups do not add up to the listing
// (listing unchanged).
uint8_t SortFolderListing(TFSRecordArray& listing);

// True for a drive root: exactly three characters, ':' second and a
// backslash third.
bool IsDriveRoot(const std::string& path);
// True when the text has at least three characters and ends with two full
// stops and a backslash.
bool EndsWithParentFolderMarker(const std::string& path);

// The folder grid's columns (the last two only fill the width).
enum TFolderColumn : int { fcKind, fcName, fcSize, fcDate, fcAttributes, fcFill, fcEnd, fcFolderColumnCount };
// The archive view's columns.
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

// The letter the kind column shows ("D" for both folder kinds); empty for
// a kind the program does not know.
QString KindLetter(TFSType type);

// One selected row: its record and its path (the listed folder followed by
// the name).
struct TBrowserEntry {
  TFSRecord Record;
  std::string Path;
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

  // The selected rows of the folder grid, first to last; empty when none is.
  std::vector<TBrowserEntry> Selection() const;
  // The one selected row; nothing when none or several are selected.
  std::optional<TBrowserEntry> SingleSelection() const;
  // The first selected row's path; the listed folder when nothing is
  // selected.
  std::string SelectedPath() const;
  const TFolderListing& Listing() const { return listing_; }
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
  void FillFolderGrid();
  void FillArchiveGrid(const ArchiveStructures& structures);
  bool DeleteOneFile(const std::string& path);
  bool DeleteOneFolder(const std::string& path);
  void DeleteEntries(const std::vector<TBrowserEntry>& entries);
  void ShowPopupMenu(const QPoint& position);
  void Layout();

  QLabel* pathLabel_;
  QComboBox* pathBox_;
  QTableWidget* folderGrid_;
  QTableWidget* archiveGrid_;
  QMenu* popup_;
  std::array<__TDriveRecord, 26> drives_;
  TFolderListing listing_;
  bool settingPathText_ = false;
  int gridWidth_ = 0;
};

}  // namespace gui
