// The command bar: four pages chosen with tabs in the title bar, each with
// its items (a picture and a caption), region captions and separators, the
// hover markers, and the key tips that show the Alt shortcuts for two
// seconds.  Items run their command through the handler the program sets.
#pragma once

#include <QLabel>
#include <QTimer>
#include <functional>
#include <vector>

#include "gui/KeyTable.h"
#include "gui/Widgets.h"

namespace gui {

enum TCommandPage : int { cpFile = 0, cpHome = 1, cpOptions = 2, cpHelp = 3 };

// A caption's text with its "&" marks as the underlined letter ("&&" is
// one "&"), as rich text.
QString MnemonicHtml(const QString& caption, bool underlineAll = false);

class TCommandBar : public QObject {
  Q_OBJECT
 public:
  // Builds the tabs, items and tips as children of the main window.
  explicit TCommandBar(QWidget* window);
  void SetCommandHandler(std::function<void(Command)> handler) { handler_ = std::move(handler); }

  void ShowCommandPage(TCommandPage page);
  TCommandPage CurrentPage() const { return current_; }
  // Shows the tabs' tips and those of the current page, once until the
  // next tick of the timer.
  void ShowKeyTips();
  // The timer's tick: every tip hidden, tips allowed again.
  void TimerTick();
  bool KeyTipsAllowed() const { return keyTipsAllowed_; }
  QTimer* Timer() { return &timer_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Item {
    TCommandPage page;
    Command command;
    QLabel* image;
    QLabel* caption;
    QString text;
    bool big;
    bool captionClicks;
    QString tip;
  };
  struct Tip {
    QString text;
    TCommandPage page;  // the tabs' tips belong to every page: -1
    bool tabTip;
    Shape* shape;
    QLabel* label;
  };
  void BuildTabs();
  void BuildItems();
  // A region's caption and the separator after it, on the page.
  QLabel* AddRegion(TCommandPage page, const QString& name, int left, int right, int separatorLeft);
  void AddTip(const QString& text, int page, bool tabTip, int shapeLeft, int labelLeft, int top);
  void PlaceTip(const QString& text, int shapeLeft, int labelLeft);
  void HoverItem(Item& item, bool entering);

  QWidget* window_;
  std::function<void(Command)> handler_;
  TCommandPage current_ = cpHome;
  bool keyTipsAllowed_ = true;
  QTimer timer_;
  std::vector<QLabel*> tabs_;
  Shape* activeTab_;
  Shape* hoverTab_;
  Shape* markerNormal_;
  Shape* markerBig_;
  std::vector<Item> items_;
  std::vector<std::pair<TCommandPage, QWidget*>> pageParts_;  // region captions and separators
  std::vector<QWidget*> debugParts_;
  std::vector<Tip> tips_;
};

}  // namespace gui
