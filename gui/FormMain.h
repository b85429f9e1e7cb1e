// The main window: its frame (title bar, system buttons, border grips,
// status bar), its layout on resize and the ways the program ends, and the
// browser it shows: the path box with the drives, the folder grid, the
// archive grid and the compression prediction panel.
#pragma once

#include <QComboBox>
#include <QMenu>
#include <QTableWidget>
#include <QUrl>
#include <functional>
#include <array>
#include <string>

#include "gui/CommandBar.h"
#include "gui/Frame.h"
#include "gui/GUIFolderTreeFramework.h"

class QListWidget;

namespace gui {

enum TOperationSource : int { osArguments = 0, osSelection = 1 };
enum class BrowseRequest { Refresh, Open };

// One record per drive letter A to Z.
struct __TDriveRecord {
  std::string DriveRootNameStr;
  int32_t DriveType = 1;
};

class TFormMain : public FramedWindow {
  Q_OBJECT
 public:
  TFormMain();

  // The drive table, the path box's list and the first folder.  False when
  // no drive is usable (the warning was shown and the program is to end).
  bool ChooseFirstDrive();

  // Browser operations.
  void BrowseFolder(BrowseRequest request);
  void ShowArchiveContent(TOperationSource source, const std::string& path);
  void UpdatePredictionPanel(const std::string& path);
  void DeleteSelection();
  // Lists the folder the grid shows again (not what the path box holds).
  void RefreshListedFolder();
  void ViewSelection();
  // Prediction for the selected path (a backslash appended unless it names
  // an existing file).
  void PredictSelectedPath();
  // Back from the archive view to the folder grid, when the selected row is
  // the way back.
  void LeaveArchiveView();

  // Selection of the folder grid: the first and last selected data rows
  // (0-based), or -1 when nothing is selected.
  int FirstSelectedRow() const;
  int LastSelectedRow() const;
  bool IsSingleSelection() const;
  // The listed folder (ending with a backslash) followed by the row's name.
  std::string SelectedPath() const;
  std::string RowCode(int row) const;
  std::string RowName(int row) const;
  const TFolderListing& Listing() const { return listing_; }
  bool ArchiveViewShown() const;

  // Frame and program.
  void ApplyLayout();
  void CentreTitle();
  void ExitApplication();
  void OpenHelpFile();
  void OpenHomePage();
  void SetPasswordIndicator(bool on);
  // Shows or hides the prediction panel and sets the grids' widths for it.
  void SetPredictionPanelEnabled(bool enabled);
  // Shows a text in the information label at once (before synchronous work).
  void ShowInformation(const QString& text);

  TCommandBar* CommandBar() const { return commandBarItems_; }
  // What a drop of local files and folders (drive-form paths) starts.
  void SetDropHandler(std::function<void(const std::vector<std::string>&)> handler) {
    dropHandler_ = std::move(handler);
  }
  // A drop of these URLs, as the window's drop event hands them over.
  void DropUrls(const QList<QUrl>& urls);

 protected:
  void CloseImageClicked() override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildFrame();
  void BuildBrowser();
  void BuildPredictionPanel();
  void FillFolderGrid();
  void LayoutPredictionPanel();
  void LayoutBars();
  void OnPathTextChanged(const QString& text);
  void ListPath(const std::string& path, bool fromTyping);
  bool DeleteOneFile(const std::string& path);
  bool DeleteOneFolder(const std::string& path);
  void ShowPopupMenu(const QPoint& position);

  // Frame.
  ImageButton* minimize_;
  ImageButton* restore_;
  ImageButton* maximize_;
  Shape* commandBar_;
  Shape* commandBarSeparator_;
  Shape* statusBar_;
  Shape* statusSeparator1_;
  Shape* statusSeparator2_;
  QLabel* information_;
  QLabel* resizeMark_;
  QLabel* passwordIndicator_;
  bool closingForGood_ = false;
  TCommandBar* commandBarItems_ = nullptr;
  QListWidget* dropList_ = nullptr;
  std::function<void(const std::vector<std::string>&)> dropHandler_;
  bool wasHidden_ = true;

  // Browser.
  QLabel* pathLabel_;
  QComboBox* pathBox_;
  QTableWidget* folderGrid_;
  QTableWidget* archiveGrid_;
  QMenu* popup_;
  std::array<__TDriveRecord, 26> drives_;
  TFolderListing listing_;
  bool settingPathText_ = false;

  // Prediction panel.
  Shape* predictionFrame_;
  Shape* beforeBar_;
  Shape* afterBar_;
  Shape* afterBar100_;
  VerticalLabel* beforeLabel_;
  VerticalLabel* afterLabel_;
  VerticalLabel* predictionCaption_;
  QLabel* factorLabel_;
  double averageFactor_ = 0;
  bool predictionEnabled_ = true;
};

}  // namespace gui
