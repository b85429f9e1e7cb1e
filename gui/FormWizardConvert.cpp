/*
 * Builds the two conversion wizard pages on a shared base page. The base lays out the source
 * label, the destination edit, a disabled browse button and delete option, the progress bar and
 * the Back/Next/Cancel row, and turns Next into the nextRequested signal. Show fills the fields
 * from drive-form paths, Choices reads them back, and SetRunning switches the bar between busy and
 * resting while locking Next during work. The default-to-SFX page adds a read-only grid fed by
 * TModuleModel from LoadedSFXModules each time the program shows the page, sized to its rows, and
 * ModulePosition reports the chosen row.
 */
#include "gui/FormWizardConvert.h"

#include <QHeaderView>
#include <QPainter>
#include <QShowEvent>
#include <QStyledItemDelegate>

#include "gui/ArchiveValues.h"
#include "gui/ShownPaths.h"

namespace gui {

namespace {

// The module grid's painting: the selection in green with white text, other
// rows white and light grey by turns, text at 2/1 pixels.
class ModuleDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Row parity counts from 1, so rows at index 0, 2, 4 get the grey fill and the others white, and
  // a selected row overrides both. Text is inset 2 pixels left and right and 1 pixel from the top.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const bool oddRow = (index.row() + 1) % 2 == 1;
    painter->fillRect(option.rect, selected ? WinColor(0x3BB84B) : oddRow ? WinColor(0xF6F6F6) : QColor(Qt::white));
    painter->setPen(selected ? Qt::white : Qt::black);
    painter->drawText(option.rect.adjusted(2, 1, -2, 0), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
  }
};

// Maps a module's type byte to the text of the Module column; any type outside 0 to 4 shows an
// empty name.
const char* ModuleName(uint8_t type) {
  switch (type) {
    case 0: return "Default";
    case 1: return "Microsoft Windows executable, 32-bit, console version";
    case 2: return "Microsoft Windows executable, 32-bit, graphical version";
    case 3: return "Microsoft Windows executable, 64-bit, console version";
    case 4: return "Microsoft Windows executable, 64-bit, graphical version";
    default: return "";
  }
}

}  // namespace

// The module grid's rows: number, name and size of each loaded module.
class TModuleModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  // Replaces the whole list inside a model reset, so attached views rebuild every row; FillModules
  // sets row heights and the selection after calling it.
  void SetModules(std::vector<SFXModuleSummary> modules) {
    beginResetModel();
    modules_ = std::move(modules);
    endResetModel();
  }
  // A flat table: the child of any valid index has no rows and no columns.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : int(modules_.size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 3; }
  QVariant data(const QModelIndex& index, int role) const override {
    // Only display text is served; other roles and rows past the end give an empty QVariant.
    // Column 0 numbers from 1, so row 2 shows "3.", and column 2 shows the size followed by " B".
    if (!index.isValid() || role != Qt::DisplayRole || size_t(index.row()) >= modules_.size()) return QVariant();
    const SFXModuleSummary& module = modules_[size_t(index.row())];
    switch (index.column()) {
      case 0: return QString("%1.").arg(index.row() + 1);
      case 1: return QString(ModuleName(module.type));
      default: return QString("%1 B").arg(module.size);
    }
  }
  // Only the three horizontal headings have text; vertical sections and section numbers outside 0
  // to 2 get nothing.
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    static const char* const kHeadings[3] = {"#", "Module", "Size [B]"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 2) return QVariant();
    return QString(kHeadings[section]);
  }
  // Valid cells can be selected but never edited; edit triggers are also switched off on the grid.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

 private:
  std::vector<SFXModuleSummary> modules_;
};

// Everything below the description group is placed relative to optionsTop: the check box at +18,
// the progress caption at +54 and the bar at +72. The button row sits 34 pixels above the bottom
// edge, so a height of 420 puts it at 386.
TWizardConvertPage::TWizardConvertPage(const QString& objectName, const QString& title, QSize size, const QString& text,
                                       const QString& group, const QString& sourceName, const QString& destinationName,
                                       const QString& buttonInfix, int optionsTop)
    : TDialogPage(objectName, title, title, size, true) {
  AddLabel(text, 12, 38);
  AddGroup(group, 12, 60, 476, 84);
  AddLabel("Source:", 22, 80);
  source_ = AddLabel(QString(), 100, 80, 380, 16, sourceName);
  AddLabel("Destination:", 22, 110);
  destination_ = AddEdit(destinationName, 100, 107, 290);
  // The wizards offer no picker of their own: the button is shown disabled.
  AddButton("Browse ...", "Button_" + buttonInfix + "_Browse", 396, 106, 80, 24)->setEnabled(false);
  AddGroup(" Other options ", 12, optionsTop, 476, 46);
  AddCheckBox("Delete source archive file when finished", "CheckBox_" + buttonInfix + "_DeleteSource", 22,
              optionsTop + 18, 300)
      ->setEnabled(false);
  AddLabel("Operation progress:", 12, optionsTop + 54);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("ProgressBar_TotalProcess");
  progress_->setGeometry(12, optionsTop + 72, 476, 18);
  progress_->setTextVisible(false);
  const int buttonsTop = size.height() - 34;
  QPushButton* back = AddButton("< &Back", "Button_" + buttonInfix + "_Back", 251, buttonsTop);
  next_ = AddButton("&Next >", "Button_" + buttonInfix + "_Next", 333, buttonsTop);
  next_->setDefault(true);
  QPushButton* cancel = AddButton("&Cancel", "Button_" + buttonInfix + "_Cancel", 415, buttonsTop);
  // Back and Cancel both just dismiss the page; only Next leads on, through the signal the host
  // connects to.
  for (QPushButton* b : {back, cancel}) connect(b, &QPushButton::clicked, this, [this] { Dismiss(); });
  connect(next_, &QPushButton::clicked, this, &TWizardConvertPage::nextRequested);
  // Starts with the bar resting at 0 and Next enabled.
  SetRunning(false);
}

// Both fields go through TypedPath, so the caller gets drive-form paths even though Show wrote
// them through ShownPath.
TConvertChoices TWizardConvertPage::Choices() const {
  return {TypedPath(source_->text()), TypedPath(destination_->text())};
}

void TWizardConvertPage::Show(const TConvertChoices& choices) {
  source_->setText(ShownPath(choices.source));
  destination_->setText(ShownPath(choices.destination));
}

void TWizardConvertPage::SetRunning(bool running) {
  // In a QProgressBar, a range of 0 to 0 shows a busy indicator with no percentage, while 0 to 1
  // at value 0 shows an empty bar. Next stays disabled for the whole run.
  progress_->setRange(0, running ? 0 : 1);
  progress_->setValue(0);
  next_->setEnabled(!running);
}

TFormWizardConvertDefaultArchiveToSFXArchivePage0::TFormWizardConvertDefaultArchiveToSFXArchivePage0()
    : TWizardConvertPage(
          "FormWizardConvertDefaultArchiveToSFXArchivePage0", "Wizard: Convert Default archive to SFX archive",
          QSize(500, 420), "Default archive will be converted to SFX archive.",
          " Default archive filepath / Newly created SFX archive ",
          "Label_FormWizardConvertDefaultArchiveToSFXArchivePage0_SrcPath",
          "Edit_WizardConvertDefaultArchiveToSFXArchive_DestinationPath", "WizardConvertDefaultToSFX", 272) {
  // Only this page shows the source path in bold.
  QFont bold = source_->font();
  bold.setBold(true);
  source_->setFont(bold);
  AddLabel("Choose SFX module:", 12, 152);
  // A one-pixel outline behind the grid; FillModules sizes it one pixel larger than the grid on
  // every side.
  background_ = new Shape(this, "Shape_WizardConvertDefaultToSFX_ModulesBackground");
  background_->SetPen(WinColor(0xA0A0A0));
  moduleModel_ = new TModuleModel(this);
  modules_ = new QTableView(this);
  modules_->setObjectName("StringGrid_ConvertDefaultArchiveToSFXArchive_SFXModules");
  modules_->setModel(moduleModel_);
  modules_->setColumnWidth(0, 20);
  modules_->setColumnWidth(1, 300);
  // The last column is far wider than the grid and horizontal scrolling is off, so it runs to the
  // grid's right edge whatever the module names' widths.
  modules_->setColumnWidth(2, 1000);
  modules_->verticalHeader()->hide();
  modules_->verticalHeader()->setDefaultSectionSize(17);
  modules_->verticalHeader()->setMinimumSectionSize(16);
  modules_->horizontalHeader()->setFixedHeight(16);
  modules_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  modules_->setStyleSheet(
      "QHeaderView::section { background: #C0C0C0; color: black; border: none; padding: 0 2px; }"
      "QTableView { border: none; }");
  modules_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  modules_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  modules_->setSelectionBehavior(QAbstractItemView::SelectRows);
  modules_->setSelectionMode(QAbstractItemView::SingleSelection);
  modules_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  modules_->setShowGrid(false);
  modules_->setItemDelegate(new ModuleDelegate(modules_));
  QFont small = modules_->font();
  small.setPointSize(8);
  modules_->setFont(small);
  modules_->horizontalHeader()->setFont(small);
  // Starts as the 16-pixel heading alone; FillModules grows it to fit the rows.
  modules_->setGeometry(13, 171, 474, 16);
}

void TFormWizardConvertDefaultArchiveToSFXArchivePage0::showEvent(QShowEvent* event) {
  TWizardConvertPage::showEvent(event);
  // Spontaneous show events come from the window system, for example a restore from the task bar,
  // and keep the list and selection as they were. A show() from the program reloads the modules
  // and selects the first again.
  if (!event->spontaneous()) FillModules();
}

void TFormWizardConvertDefaultArchiveToSFXArchivePage0::FillModules() {
  const std::vector<SFXModuleSummary> collection = LoadedSFXModules();
  moduleModel_->SetModules(collection);
  for (int row = 0; row < int(collection.size()); ++row) modules_->setRowHeight(row, 17);
  // The module names are wider than the designed column.
  modules_->resizeColumnToContents(1);
  // The column fits its contents plus 6 pixels, but never less than 300: contents needing 280
  // pixels keep 300, and 350 becomes 356.
  modules_->setColumnWidth(1, std::max(300, modules_->columnWidth(1) + 6));
  // Rows of 17 pixels below a 16-pixel heading, the frame one pixel around.
  modules_->resize(modules_->width(), int(collection.size()) * 17 + 16);
  // With the grid at x 13 and 474 wide, the outline spans x 12 to 488, for example at y 170 and 69
  // high for three modules.
  background_->setGeometry(modules_->x() - 1, modules_->y() - 1, modules_->width() + 2, modules_->height() + 2);
  // The first module is chosen whenever the wizard opens.
  if (!collection.empty()) modules_->selectRow(0);
}

// Single-selection mode allows at most one selected row; the result is -1 when nothing is
// selected, as with an empty module list.
int TFormWizardConvertDefaultArchiveToSFXArchivePage0::ModulePosition() const {
  const QModelIndexList rows = modules_->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

// The same base layout on a shorter page, with the options group higher at 158 and no module grid.
TFormWizardConvertSFXArchiveToDefaultArchivePage0::TFormWizardConvertSFXArchiveToDefaultArchivePage0()
    : TWizardConvertPage(
          "FormWizardConvertSFXArchiveToDefaultArchivePage0", "Wizard: Convert SFX archive to default archive",
          QSize(500, 331), "SFX archive will be converted to default archive.",
          " SFX archive filepath / Newly created default archive path ",
          "Label_FormWizardConvertSFXArchiveToDefaultArchivePage0_SrcPath",
          "Edit_WizardConvertSFXArchiveToDefaultArchive_DestinationPath", "WizardConvertSFXToDefault", 158) {}

}  // namespace gui
