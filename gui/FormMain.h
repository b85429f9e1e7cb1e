// The main window: its frame (title bar, system buttons, border grips,
// status bar), its layout on resize and the ways the program ends.  It
// composes the command bar, the browser (TFolderBrowser) and the compression
// prediction panel (TPredictionPanel), and shows the browser's texts in its
// status line.
#pragma once

#include <QUrl>
#include <functional>
#include <string>
#include <vector>

#include "gui/CommandBar.h"
#include "gui/Frame.h"
#include "gui/FolderBrowser.h"

class QListWidget;

namespace gui {

class TPredictionPanel;

class TFormMain : public FramedWindow {
  Q_OBJECT
 public:
  TFormMain();

  TFolderBrowser* Browser() const { return browser_; }
  TPredictionPanel* PredictionPanel() const { return predictionPanel_; }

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
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildFrame();
  void BuildBrowser();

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

  // Composed parts.
  TFolderBrowser* browser_ = nullptr;
  TPredictionPanel* predictionPanel_ = nullptr;
  bool predictionEnabled_ = true;
};

}  // namespace gui
