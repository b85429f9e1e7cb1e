/*
 * Builds and lays out the main window. The constructor creates a custom frame with system buttons,
 * a command bar and a status bar, plus the folder browser and the prediction panel. ApplyLayout
 * places everything from the window size and runs on resize, on an opened browser entry and on a
 * prediction panel toggle. Dropped local files are converted to drive form and passed to
 * dropHandler_. Every way out of the window funnels into Desktop().Quit: ExitApplication first
 * stops a running operation and saves the geometry, and closeEvent always ignores the close and
 * hands it to ExitApplication.
 */
#include "gui/FormMain.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QWindow>

#include "gui/DesktopActions.h"
#include "gui/EngineRunner.h"
#include "gui/Pictures.h"
#include "gui/PredictionPanel.h"
#include "gui/ShownPaths.h"
#include "gui/UserMessageGeneric.h"
#include "platform/platform.h"
#include "settings/options.h"

namespace gui {

namespace {

constexpr int kTitleBarHeight = 64;
constexpr int kPathBoxTop = 161;
constexpr int kViewsTop = 200;
constexpr int kStatusBarHeight = 26;
constexpr int kFirstSeparatorLeft = 27;

}  // namespace

// The frame and browser widgets must exist before ApplyLayout positions them. ApplyLayout is
// called directly so that the 932 x 580 size takes effect even before any resize event arrives.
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
  // This hidden list records the local paths of the last drop.
  dropList_ = new QListWidget(this);
  dropList_->setObjectName("ListBox_DragDropFilesExternal");
  dropList_->hide();
  BuildBrowser();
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
  // Mouse presses pass through the mark to whatever lies beneath it.
  resizeMark_->setAttribute(Qt::WA_TransparentForMouseEvents);
  passwordIndicator_ = new QLabel(this);
  passwordIndicator_->setObjectName("Image_PasswordIsActive");
}

void TFormMain::BuildBrowser() {
  browser_ = new TFolderBrowser(this);
  predictionPanel_ = new TPredictionPanel(this);
  // The browser's information text goes to the status bar and its prediction requests go to the
  // panel. An opened entry triggers a re-layout.
  connect(browser_, &TFolderBrowser::informationChanged, this, &TFormMain::ShowInformation);
  connect(browser_, &TFolderBrowser::predictionRequested, predictionPanel_, &TPredictionPanel::Update);
  connect(browser_, &TFolderBrowser::entryOpened, this, &TFormMain::ApplyLayout);
  connect(browser_, &TFolderBrowser::helpRequested, this, &TFormMain::OpenHelpFile);
  connect(browser_, &TFolderBrowser::exitRequested, this, &TFormMain::ExitApplication);
}

void TFormMain::ShowInformation(const QString& text) {
  information_->setText(text);
  information_->adjustSize();
  information_->repaint();
}

void TFormMain::SetPredictionPanelEnabled(bool enabled) {
  // ApplyLayout reads this flag to narrow the browser's grids so the panel fits beside them.
  predictionEnabled_ = enabled;
  predictionPanel_->setVisible(enabled);
  ApplyLayout();
}

// ---------------------------------------------------------------- frame and program

void TFormMain::CentreTitle() {
  TitleLabel()->adjustSize();
  // Example: a window 932 wide with a title 132 wide places the title at x 400 and y 7.
  TitleLabel()->move((width() - TitleLabel()->width()) / 2, 7);
}

void TFormMain::ApplyLayout() {
  const int w = width(), h = height();
  LayoutFrame(kTitleBarHeight);
  const int pen = BorderLine()->PenWidth();
  // The command bar covers y 63 to 158, with the one-pixel separator at 158. stackUnder keeps that
  // line drawn over the bar.
  commandBar_->setGeometry(pen, 63, w - 2 * pen, 95);
  commandBarSeparator_->setGeometry(pen, 158, w - 2 * pen, 1);
  commandBar_->stackUnder(commandBarSeparator_);

  // Example: a height of 580 puts the status bar's top at y 554.
  const int statusTop = h - kStatusBarHeight;
  statusBar_->setGeometry(0, statusTop, w, kStatusBarHeight);
  resizeMark_->setGeometry(w - 15, h - 15, 12, 12);
  information_->move(34, h - 21);
  information_->adjustSize();
  CentreTitle();
  statusSeparator1_->setGeometry(kFirstSeparatorLeft, statusTop + 5, 1, 16);
  // The second separator sits 14 pixels past the information text's width at layout time. Example:
  // text 200 wide puts it at x 241.
  statusSeparator2_->setGeometry(statusSeparator1_->x() + information_->width() + 14, statusTop + 5, 1, 16);
  passwordIndicator_->setGeometry(5, statusTop + 4, 16, 16);

  // The browser from the path box down to above the status bar, the panel
  // beside its grids.
  predictionPanel_->Place(QRect(w - 92, kViewsTop, 80, h - 236));
  // The panel and the browser both end 36 pixels above the bottom. Example: at 932 x 580 the panel
  // is 344 high at x 840 and the browser is 383 high. The grids are 826 wide with the panel and
  // 908 wide without it.
  browser_->setGeometry(12, kPathBoxTop, w - 24, h - 36 - kPathBoxTop);
  browser_->SetGridWidth(predictionEnabled_ ? w - 106 : w - 24);

  // System buttons, right-aligned from the close picture (placed by the
  // frame), each one pixel further right than flush.
  const int right = w - 2 * pen;
  // Example: a width of 932 and a pen of 1 give right = 930. The buttons are then placed at x 842,
  // 798 and 754, each 44 pixels apart.
  maximize_->setGeometry(right - 90 + 2, pen, 45, 29);
  restore_->setGeometry(right - 135 + 3, pen, 45, 29);
  minimize_->setGeometry(right - 180 + 4, pen, 45, 29);
  // Later raises end up on top, so the status bar, the buttons and finally the border line stay
  // above the browser and the panel.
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
  // Only hide() from the program marks the window as hidden. Minimizing is spontaneous and does
  // not count.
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
  // Non-local URLs are accepted here but filtered out by DropUrls.
  event->acceptProposedAction();
  DropUrls(event->mimeData()->urls());
}

void TFormMain::DropUrls(const QList<QUrl>& urls) {
  dropList_->clear();
  std::vector<std::string> paths;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    // A drive root such as "C:\" keeps its backslash, because the trim needs more than three
    // characters.
    std::string path = platform::ToDrivePath(url.toLocalFile().toStdString());
    // A folder dropped as "/data/" is the folder "C:\data".
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    dropList_->addItem(Q(path));
    paths.push_back(path);
  }
  // The list is cleared even when no local path arrives, but the handler runs only with at least
  // one path.
  if (!paths.empty() && dropHandler_) dropHandler_(paths);
}

void TFormMain::SetPasswordIndicator(bool on) {
  passwordIndicator_->setPixmap(DrawPicture(on ? Picture::PasswordIsSet : Picture::PasswordIsNotSet));
  passwordIndicator_->setToolTip(on ? "Archive password protection is set. / Password is set."
                                    : "Archive password protection is disabled. / Password is not set.");
  // The state is also kept as the widget property passwordIsSet.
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
  // The geometry goes into the "Windows" section of arch.ini in the program folder. A failed write
  // only warns, and the exit goes on.
  const std::string file = platform::ProgramFolder() + "arch.ini";
  const QRect g = geometry();
  const bool written = platform::WriteProfileStrings(file, "Windows",
                                                     {{"MainFormHeight", std::to_string(g.height())},
                                                      {"MainFormWidth", std::to_string(g.width())},
                                                      {"MainFormPositionX", std::to_string(g.x())},
                                                      {"MainFormPositionY", std::to_string(g.y())}});
  if (!written) ShowUserMessage("Unable to save current configuration to file.", kCaptionError, umkError, umbClose);
  // The flag is set before quitting, so any close event that follows is ignored rather than
  // running the exit again.
  closingForGood_ = true;
  Desktop().Quit(0);
}

void TFormMain::CloseImageClicked() {
  // The close picture skips saving arch.ini. AbortAndWait is called whether or not the runner is
  // busy.
  Runner().AbortAndWait();
  closingForGood_ = true;
  Desktop().Quit(0);
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // Closed by the desktop (its close button or key): the program's exit,
  // which keeps the window's place.
  event->ignore();
  // The close is always refused, and the window ends only through Desktop().Quit.
  if (!closingForGood_) ExitApplication();
}

void TFormMain::OpenHelpFile() {
  const std::vector<std::string> places = platform::HelpFileCandidates();
  // The first candidate that exists is opened. If none exists, the message names the first
  // candidate.
  for (const std::string& path : places) {
    if (platform::FileExists(path)) {
      Desktop().OpenDocument(path);
      return;
    }
  }
  ShowUserMessage("Unable to find help file. (" + ShownPath(places.front()) + ")", kCaptionError, umkError, umbClose);
}

void TFormMain::OpenHomePage() { Desktop().OpenAddress(kHomePageAddress); }

}  // namespace gui
