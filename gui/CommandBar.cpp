/*
 * Builds the command bar as loose widgets on the main window: four tab labels, then a picture and
 * a caption for each entry of kItems, region captions with separators, two hover markers and the
 * key-tip shapes. All of them are parented to the window, and this object keeps raw pointers to
 * them. eventFilter receives the hover and click events of tabs and items. A tab click calls
 * ShowCommandPage, which shows only that page's parts; an item click passes the item's command to
 * the handler. ShowKeyTips shows the tips once, and the two-second timer's tick hides them and
 * allows them again.
 */
#include "gui/CommandBar.h"

#include <QEvent>
#include <QMouseEvent>

#include "gui/Pictures.h"

namespace gui {

namespace {

// Vertical pixel positions shared by every page: pictures, captions, region captions, hover
// markers and key tips.
constexpr int kImageTop = 70, kCaptionTop = 104, kRegionTop = 138, kMarkerTop = 66, kTipTop = 92;
constexpr int kSeparatorTop = 68, kSeparatorHeight = 84;
const QColor kTabText = Qt::white;

// The label is parented to the given widget, so Qt deletes it with that widget; callers only keep
// the pointer.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& html, int x, int y, int w, int h,
                  Qt::Alignment align = Qt::AlignHCenter | Qt::AlignTop) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::RichText);
  label->setText(html);
  label->setAlignment(align);
  label->setGeometry(x, y, w, h);
  return label;
}

void SetTextColour(QLabel* label, QColor colour) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, colour);
  label->setPalette(p);
}

}  // namespace

// Walks the caption once, and an "&" with a following character consumes both: "&&" gives an
// escaped ampersand, and any other pair underlines that character. A lone "&" at the end is
// escaped as plain text. For example, "E&xtract to" gives "E<u>x</u>tract to", and underlineAll
// (used while hovering) wraps all of that in one more <u>.
QString MnemonicHtml(const QString& caption, bool underlineAll) {
  QString html;
  for (int i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) {
      ++i;
      if (caption[i] == '&')
        html += "&amp;";
      else
        html += "<u>" + QString(caption[i]).toHtmlEscaped() + "</u>";
      continue;
    }
    html += QString(caption[i]).toHtmlEscaped();
  }
  return underlineAll ? "<u>" + html + "</u>" : html;
}

TCommandBar::TCommandBar(QWidget* window) : QObject(window), window_(window) {
  // The two markers are 46 and 63 pixels wide, the same as the small and big item slots in
  // BuildItems; HoverItem picks one by item.big.
  markerNormal_ = new Shape(window, "Shape_CurrentSelectionNormalSize");
  markerBig_ = new Shape(window, "Shape_CurrentSelectionBigSize");
  for (Shape* marker : {markerNormal_, markerBig_}) {
    marker->SetFill(WinColor(0x88E3FB));
    marker->SetPen(WinColor(0x05CBFF));
    marker->hide();
  }
  markerNormal_->resize(46, 65);
  markerBig_->resize(63, 65);
  // ShowCommandPage below reads tabs_, activeTab_, items_ and pageParts_, so both builders must
  // run before it.
  BuildTabs();
  BuildItems();
  timer_.setObjectName("Timer1");
  timer_.setInterval(2000);
  connect(&timer_, &QTimer::timeout, this, &TCommandBar::TimerTick);
  // Tips shown by ShowKeyTips vanish at the next tick, which can come anywhere from at once to two
  // seconds later.
  timer_.start();
  ShowCommandPage(cpHome);
}

void TCommandBar::BuildTabs() {
  activeTab_ = new Shape(window_, "Shape_ZXGUI_MainMenu_ActiveCommandsGroup");
  activeTab_->SetFill(WinColor(0xF3F3F3));
  activeTab_->SetPen(WinColor(0xF3F3F3));
  hoverTab_ = new Shape(window_, "Shape_ZXGUI_MainMenu_SpeculativeSelectedCommandsGroup");
  hoverTab_->SetFill(WinColor(0xD8D8D8));
  hoverTab_->SetPen(WinColor(0xD8D8D8));
  hoverTab_->hide();
  const char* names[4] = {"Label_ZXGUI_MainMenu_File", "Label_ZXGUI_MainMenu_Home", "Label_ZXGUI_MainMenu_Options",
                          "Label_ZXGUI_MainMenu_Help"};
  const char* captions[4] = {"&File", "Ho&me", "&Options", "&Help"};
  const char* tips[4] = {" F ", " M ", " O ", " H "};
  // Tab i starts at x = 1 + 62*i (Options, i = 2, at 125), and the names follow TCommandPage's
  // values, so tabs_[page] is that page's tab.
  for (int i = 0; i < 4; ++i) {
    QLabel* tab = MakeLabel(window_, names[i], MnemonicHtml(captions[i]), 1 + 62 * i, 35, 62, 30, Qt::AlignCenter);
    tab->setCursor(Qt::PointingHandCursor);
    tab->setAttribute(Qt::WA_Hover);
    tab->installEventFilter(this);
    tabs_.push_back(tab);
    // Tab tips get page -1 and tabTip true; ShowKeyTips shows them whatever page is current.
    AddTip(tips[i], -1, true, 1 + 62 * i + 23, 1 + 62 * i + 26, 59);
  }
}

// Builds a hidden tip: a shape and a bold 7-point label. Their object names use the trimmed text,
// so " Home " becomes "Shape_ZXGUI_KeyTip_Home".
void TCommandBar::AddTip(const QString& text, int page, bool tabTip, int shapeLeft, int labelLeft, int top) {
  Tip tip{text, TCommandPage(page), tabTip, nullptr, nullptr};
  QString key = text.trimmed();
  tip.shape = new Shape(window_, "Shape_ZXGUI_KeyTip_" + key);
  tip.shape->SetFill(WinColor(0x08FFF7));
  tip.shape->SetPen(WinColor(0x08FFF7));
  tip.label = new QLabel(text, window_);
  tip.label->setObjectName("Label_ZXGUI_KeyTip_" + key);
  QFont small = tip.label->font();
  small.setPointSize(7);
  small.setBold(true);
  tip.label->setFont(small);
  tip.label->adjustSize();
  SetTextColour(tip.label, Qt::black);
  // Pads the label on both sides by its inset: an inset of 3 and a 10-pixel label give 16. The
  // width is never less than the label's width plus 4, which matters for insets under 2.
  const int width = tip.label->width() + (labelLeft - shapeLeft) * 2;
  tip.shape->setGeometry(shapeLeft, top, std::max(width, tip.label->width() + 4), tip.label->height() + 2);
  tip.label->move(labelLeft, top + 1);
  tip.shape->hide();
  tip.label->hide();
  tips_.push_back(tip);
}

namespace {

// The command bar's items in the order they are laid out.
struct ItemDesign {
  TCommandPage page;
  const char* region;
  const char* caption;
  const char* name;
  Command command;
  // Selects the 63-pixel slot, with the picture inset 15 instead of 7.
  bool big;
  // False for the two conversions: clicking their caption only hovers, and only the picture runs
  // the command.
  bool captionClicks;
  const char* tip;
};
// Order matters: consecutive Home entries with the same region form one region, and a change of
// region closes the one before. Command::None entries (Find, Debug) are drawn, but a click does
// nothing. Help may hold at most three entries, the size of its position tables.
static const ItemDesign kItems[] = {
    {cpHome, "Archive", "Cre&ate", "Create", Command::Create, false, true, " A "},
    {cpHome, "Archive", "E&xtract to", "Extract", Command::Extract, true, true, " X "},
    {cpHome, "Archive", "&Protect", "Protect", Command::Protect, false, true, " P "},
    {cpHome, "Archive", "&Info", "Info", Command::Information, false, true, " I "},
    {cpHome, "Archive", "Fi&nd", "Find", Command::None, false, true, " N "},
    {cpHome, "Archive", "&Test", "Test", Command::Test, false, true, " T "},
    {cpHome, "Edit", "&View", "View", Command::View, false, true, " V "},
    {cpHome, "Edit", "Delete", "Delete", Command::Delete, false, true, "DEL"},
    {cpHome, "Tools", "&Wizard", "Wizard", Command::Wizard, false, true, " W "},
    {cpHome, "Tools", "&Repair", "Repair", Command::Repair, false, true, " R "},
    {cpHome, "Convert", "-> &SFX", "ConvertToSFX", Command::ConvertToSFX, false, false, " S "},
    {cpHome, "Convert", "-> VY&K", "ConvertToDefault", Command::ConvertToDefault, false, false, " K "},
    {cpHome, "Debug", "&Debug", "Debug", Command::None, false, true, " D "},
    {cpFile, "Application", "&Exit", "Exit", Command::Exit, false, true, " E "},
    {cpOptions, "Options", "Settin&gs", "Settings", Command::Settings, false, true, " G "},
    {cpHelp, "Help", "He&lp", "Help", Command::Help, false, true, " L "},
    {cpHelp, "Help", "Home", "Home", Command::HomePageAddress, false, true, " Home "},
    {cpHelp, "Help", "A&bout", "About", Command::About, false, true, " B "},
};

}  // namespace

// Records the caption and the separator in pageParts_, so ShowCommandPage shows them only on their
// page. Debug's pair also goes to debugParts_, which keeps it hidden.
QLabel* TCommandBar::AddRegion(TCommandPage page, const QString& name, int left, int right, int separatorLeft) {
  // Home's captions are centred under their regions; the other pages'
  // stand at their given left.
  QLabel* caption =
      MakeLabel(window_, "Label_ZXGUI_Region_" + name, name.toHtmlEscaped(), left, kRegionTop, right - left, 16,
                page == cpHome ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
  // Region captions are small print, as the design's 8 points.
  QFont small = caption->font();
  small.setPointSize(8);
  caption->setFont(small);
  // Only Home's captions keep the width right - left; the others shrink to their text.
  if (page != cpHome) caption->adjustSize();
  SetTextColour(caption, QColor(0x70, 0x70, 0x70));
  auto* separator = new Shape(window_, "Shape_ZXGUI_Separator_" + name);
  separator->SetFill(WinColor(0xD2D2D2));
  separator->SetPen(WinColor(0xD2D2D2));
  separator->setGeometry(separatorLeft, kSeparatorTop, 1, kSeparatorHeight);
  pageParts_.push_back({page, caption});
  pageParts_.push_back({page, separator});
  if (name == "Debug") debugParts_.insert(debugParts_.end(), {caption, separator});
  return caption;
}

void TCommandBar::BuildItems() {
  static const char* kPageNames[4] = {"File", "Home", "Options", "Help"};
  // Home: items side by side, regions split by separators.  The other
  // pages sit at the left edge.
  int x = 6, regionStart = 6;
  // Empty until the first Home item, so no region is closed before it.
  QString region;
  int helpIndex = 0;
  for (const ItemDesign& item : kItems) {
    int imageLeft, captionLeft, slotWidth = item.big ? 63 : 46;
    if (item.page == cpHome) {
      if (region != item.region) {
        if (!region.isEmpty()) {
          // Trace: Archive runs Create 6..52, Extract (big) 52..115 and then four small items to
          // 299. Edit's arrival closes Archive as (6, 299) with its separator at 302, and View's
          // slot then starts at 306.
          AddRegion(cpHome, region, regionStart, x, x + 3);
          x += 7;
        }
        region = item.region;
        regionStart = x;
      }
      // Centres the 32-pixel picture: (46 - 32) / 2 = 7 and (63 - 32) / 2 = 15.
      imageLeft = x + (item.big ? 15 : 7);
      captionLeft = x;
      x += slotWidth;
    } else if (item.page == cpHelp) {
      // Help items take fixed columns in table order, counted by helpIndex.
      static const int kImages[3] = {13, 59, 105}, kCaptions[3] = {6, 52, 99};
      imageLeft = kImages[helpIndex];
      captionLeft = kCaptions[helpIndex];
      ++helpIndex;
    } else {
      imageLeft = 13;
      captionLeft = 6;
    }
    // kPageNames is indexed by the enum value, so Home's Create becomes "ZXGUI_Home_Create".
    const QString base = QString("ZXGUI_%1_%2").arg(kPageNames[item.page], item.name);
    auto* image = new QLabel(window_);
    image->setObjectName("Image_" + base);
    image->setPixmap(DrawCommandPicture(item.name));
    image->setGeometry(imageLeft, kImageTop, 32, 32);
    if (QString(item.name) == "Repair") image->setToolTip("Repair damaged archive.");
    // The caption is one slot wide on every page, and word wrap lets a longer caption such as
    // "E&xtract to" break onto a second line.
    QLabel* caption =
        MakeLabel(window_, "Label_" + base, MnemonicHtml(item.caption), captionLeft, kCaptionTop, slotWidth, 30);
    caption->setWordWrap(true);
    for (QLabel* part : {image, caption}) {
      part->setAttribute(Qt::WA_Hover);
      part->installEventFilter(this);
    }
    // The raw caption is kept so that HoverItem can render it again with or without the full
    // underline.
    items_.push_back({item.page, item.command, image, caption, item.caption, item.big, item.captionClicks, item.tip});
    if (item.page == cpHome) {
      // Only Home items get their tips here; the other pages' tips are placed one by one below.
      AddTip(item.tip, cpHome, false, imageLeft + 2, imageLeft + 2 + 3, kTipTop);
      if (QString(item.name) == "Debug") debugParts_.insert(debugParts_.end(), {image, caption});
    }
  }
  // The loop closes a region only when the next one begins, so the last Home region (Debug) is
  // closed here with the final x.
  AddRegion(cpHome, region, regionStart, x, x + 3);
  AddRegion(cpFile, "Application", 3, 57, 57);
  AddRegion(cpOptions, "Options", 11, 57, 57);
  AddRegion(cpHelp, "Help", 65, 149, 149);
  // The other pages' tips, at their places.
  AddTip(" E ", cpFile, false, 15, 24, kTipTop);
  AddTip(" G ", cpOptions, false, 15, 24, kTipTop);
  AddTip(" L ", cpHelp, false, 15, 25, kTipTop);
  AddTip(" Home ", cpHelp, false, 53, 60, kTipTop);
  AddTip(" B ", cpHelp, false, 108, 118, kTipTop);
}

void TCommandBar::ShowCommandPage(TCommandPage page) {
  current_ = page;
  hoverTab_->hide();
  // size_t(page) indexes tabs_ directly, which relies on tabs_ being in enum order.
  QLabel* tab = tabs_[size_t(page)];
  activeTab_->setGeometry(tab->geometry());
  activeTab_->show();
  activeTab_->stackUnder(tab);
  // The chosen tab gets the darker text, and every other tab goes back to kTabText.
  for (size_t i = 0; i < tabs_.size(); ++i) SetTextColour(tabs_[i], int(i) == page ? WinColor(0x484A4C) : kTabText);
  for (Item& item : items_) {
    item.image->setVisible(item.page == page);
    item.caption->setVisible(item.page == page);
  }
  for (auto& [partPage, part] : pageParts_) part->setVisible(partPage == page);
  // This runs after the loop that showed all Home parts; the reverse order would show the Debug
  // region.
  if (page == cpHome)
    for (QWidget* part : debugParts_) part->hide();
  // Both markers are hidden because the hovered item may just have been hidden.
  markerNormal_->hide();
  markerBig_->hide();
}

void TCommandBar::ShowKeyTips() {
  if (!keyTipsAllowed_) return;
  for (Tip& tip : tips_) {
    // The " D " tip belongs to the Debug item, which stays hidden, so its tip is skipped.
    if (tip.tabTip || (tip.page == current_ && tip.text != " D ")) {
      tip.shape->show();
      tip.label->show();
      tip.shape->raise();
      tip.label->raise();
    }
  }
  // Further calls do nothing until TimerTick allows tips again.
  keyTipsAllowed_ = false;
}

void TCommandBar::TimerTick() {
  for (Tip& tip : tips_) {
    tip.shape->hide();
    tip.label->hide();
  }
  keyTipsAllowed_ = true;
}

void TCommandBar::HoverItem(Item& item, bool entering) {
  item.caption->setText(MnemonicHtml(item.text, entering));
  Shape* marker = item.big ? markerBig_ : markerNormal_;
  if (entering) {
    window_->setCursor(Qt::PointingHandCursor);
    // Moves the marker to the slot's left edge (the picture's x less the same inset as in
    // BuildItems), and stackUnder keeps the marker behind the picture.
    marker->move(item.image->x() - (item.big ? 15 : 7), kMarkerTop);
    marker->show();
    marker->stackUnder(item.image);
  } else {
    window_->unsetCursor();
    marker->hide();
  }
}

bool TCommandBar::eventFilter(QObject* watched, QEvent* event) {
  for (size_t i = 0; i < tabs_.size(); ++i) {
    if (watched != tabs_[i]) continue;
    const bool current = int(i) == current_;
    // Hovering the current tab changes nothing; only the other tabs light up.
    if (event->type() == QEvent::Enter && !current) {
      hoverTab_->setGeometry(tabs_[i]->geometry());
      hoverTab_->show();
      hoverTab_->stackUnder(tabs_[i]);
      SetTextColour(tabs_[i], WinColor(0x484A4C));
    } else if (event->type() == QEvent::Leave && !current) {
      hoverTab_->hide();
      SetTextColour(tabs_[i], kTabText);
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      // ShowCommandPage also hides hoverTab_, so no hover shape is left on the tab that is now
      // current.
      ShowCommandPage(TCommandPage(i));
    }
    // Returns false so the labels still get their own events.
    return false;
  }
  for (Item& item : items_) {
    if (watched != item.image && watched != item.caption) continue;
    if (event->type() == QEvent::Enter)
      HoverItem(item, true);
    else if (event->type() == QEvent::Leave)
      HoverItem(item, false);
    else if (event->type() == QEvent::MouseButtonRelease &&
             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      // A click on the picture always counts; a click on the caption counts only when
      // captionClicks is set. A missing handler or Command::None ignores the click.
      const bool clicks = watched == item.image || item.captionClicks;
      if (clicks && item.command != Command::None && handler_) handler_(item.command);
    }
    return false;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace gui
