// The main screen of the length-nesting values editor.
#include "nesting/forms/length_nesting_values_forms.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "nesting/forms/form_buttons.h"
#include "nesting/forms/nesting_shop_limits_form.h"
#include "nesting/length_values_editing.h"
#include "nesting/plate_values_editing.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/user_messages.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// The trailing blanks widen the columns.
const char* const kColumnCaptions[8] = {"Material Type   ",  "Stock Lengths                                 ",
                                        "Preferred Stock",   "Cut Width",
                                        "Milling Clearance", "Squaring Clearance",
                                        "Safety Buffer",     "Nest Camber"};

}  // namespace

// Builds the grid, the shop limits box and the buttons, and connects them. No file is read here:
// values_ is filled by Read once the window is up, and until then the grid has no rows.
TfrmLengthNestingValuesMainScreen::TfrmLengthNestingValuesMainScreen(const std::string& dataRoot,
                                                                     int folderNumber, int jobNumber,
                                                                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      dataRoot_(dataRoot),
      folderNumber_(folderNumber),
      jobNumber_(jobNumber) {
  setObjectName(QStringLiteral("frmLengthNestingValuesMainScreen"));
  setWindowTitle(QStringLiteral("Length-Nesting Values"));
  ListView1_ = new QTableWidget(0, 8, this);
  ListView1_->setObjectName(QStringLiteral("ListView1"));
  for (int column = 0; column < 8; ++column) {
    ListView1_->setHorizontalHeaderItem(column,
                                        new QTableWidgetItem(QString::fromLatin1(kColumnCaptions[column])));
  }
  ListView1_->verticalHeader()->setVisible(false);
  ListView1_->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1_->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1_->setContextMenuPolicy(Qt::CustomContextMenu);
  for (int column = 0; column < 8; ++column) FitListColumnToCaption(ListView1_, column);
  auto* popup = new QMenu(this);
  QAction* pmnuEditSelectedType = popup->addAction(QStringLiteral("Edit Parameters for Selected Type"));
  pmnuEditSelectedType->setObjectName(QStringLiteral("pmnuEditSelectedType"));

  auto* limits = new QGroupBox(QStringLiteral("Shop Limits"), this);
  lblAbsoluteLongestStockLengthValue_ = new QLabel(limits);
  lblAbsoluteLongestStockLengthValue_->setObjectName(QStringLiteral("lblAbsoluteLongestStockLengthValue"));
  lblPreferredLongestStockLengthValue_ = new QLabel(limits);
  lblPreferredLongestStockLengthValue_->setObjectName(QStringLiteral("lblPreferredLongestStockLengthValue"));
  auto* editLimits = Button("btnEditShopLimits", QStringLiteral("Edit Shop Limits"), limits);
  auto* limitsLayout = new QGridLayout(limits);
  limitsLayout->addWidget(new QLabel(QStringLiteral("Absolute longest stock length:"), limits), 0, 0);
  limitsLayout->addWidget(lblAbsoluteLongestStockLengthValue_, 0, 1);
  limitsLayout->addWidget(new QLabel(QStringLiteral("Preferred longest stock length:"), limits), 1, 0);
  limitsLayout->addWidget(lblPreferredLongestStockLengthValue_, 1, 1);
  limitsLayout->addWidget(editLimits, 2, 0, 1, 2);
  btnEditSelectedType_ =
      Button("btnEditSelectedType", QStringLiteral("Edit Parameters for Selected Type"), this);
  btnOk_ = Button("btnOk", QStringLiteral("Ok"), this);
  btnOk_->setDefault(true);
  auto* loadDefaults = Button("btnLoadDefaults", QStringLiteral("Load Defaults"), this);
  auto* cancel = Button("btnCancel", QStringLiteral("Cancel"), this);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btnEditSelectedType_);
  buttons->addStretch(1);
  buttons->addWidget(btnOk_);
  buttons->addWidget(loadDefaults);
  buttons->addWidget(cancel);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(limits);
  bottom->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ListView1_, 1);
  layout->addLayout(bottom);
  resize(974, 447);

  Timer1_ = new QTimer(this);
  Timer1_->setSingleShot(true);
  // Gives the window time to appear before the reading starts.
  Timer1_->setInterval(300);
  connect(Timer1_, &QTimer::timeout, this, &TfrmLengthNestingValuesMainScreen::Timer1Timer);
  // The button and the menu entry are two ways to the same edit, so both follow the selection
  // together.
  connect(ListView1_, &QTableWidget::itemSelectionChanged, this, [this, pmnuEditSelectedType] {
    const bool selected = !ListView1_->selectedItems().isEmpty();
    btnEditSelectedType_->setEnabled(selected);
    pmnuEditSelectedType->setEnabled(selected);
  });
  connect(ListView1_, &QTableWidget::cellDoubleClicked, this, [this] {
    if (!ListView1_->selectedItems().isEmpty()) btnEditSelectedTypeClick();
  });
  // A table reports the position in its viewport's coordinates, not the widget's own; mapping from
  // the widget would put the menu off by the height of the header.
  connect(ListView1_, &QTableWidget::customContextMenuRequested, this,
          [this, popup](const QPoint& at) { popup->popup(ListView1_->viewport()->mapToGlobal(at)); });
  connect(pmnuEditSelectedType, &QAction::triggered, this,
          &TfrmLengthNestingValuesMainScreen::btnEditSelectedTypeClick);
  connect(btnEditSelectedType_, &QPushButton::clicked, this,
          &TfrmLengthNestingValuesMainScreen::btnEditSelectedTypeClick);
  connect(editLimits, &QPushButton::clicked, this,
          &TfrmLengthNestingValuesMainScreen::btnEditShopLimitsClick);
  connect(loadDefaults, &QPushButton::clicked, this,
          &TfrmLengthNestingValuesMainScreen::btnLoadDefaultsClick);
  connect(btnOk_, &QPushButton::clicked, this, &TfrmLengthNestingValuesMainScreen::btnOkClick);
  connect(cancel, &QPushButton::clicked, this, &TfrmLengthNestingValuesMainScreen::btnCancelClick);
  // Nothing is selected until LoadGrid has put rows in; the selection it makes then enables the
  // button.
  btnEditSelectedType_->setEnabled(false);
}

void TfrmLengthNestingValuesMainScreen::showEvent(QShowEvent* event) {
  // Further show events must not start the timer again, since another Read would replace the
  // user's unsaved values.
  if (!OnShowEventPreviouslyEncountered_) {
    OnShowEventPreviouslyEncountered_ = true;
    Timer1_->start();
  }
  QDialog::showEvent(event);
}

// Pairs with LeaveBusyState: a path that enters has to leave again, also after a caught exception,
// or the form stays locked.
void TfrmLengthNestingValuesMainScreen::EnterBusyState() {
  DisableFormAndMenusForBusyState(this, nullptr, Qt::WaitCursor);
}

void TfrmLengthNestingValuesMainScreen::LeaveBusyState() {
  EnableFormAfterBusyState(this, Qt::ArrowCursor, ListView1_);
  // Comes after the form is enabled again, so that the button ends up matching the selection
  // whatever the enabling did to it.
  btnEditSelectedType_->setEnabled(!ListView1_->selectedItems().isEmpty());
}

// First load, run once by the timer. LoadGrid follows LeaveBusyState, as in the other handlers,
// because it ends by giving the list the focus.
void TfrmLengthNestingValuesMainScreen::Timer1Timer() {
  Timer1_->stop();
  EnterBusyState();
  Read();
  LeaveBusyState();
  LoadGrid();
}

// Fills values_ from the job's values or from the defaults and reports what could not be read. A
// failure does not close the screen: the caller goes on to show values_ as the attempt left it.
// Exceptions end here, since they must not pass into Qt's event loop.
void TfrmLengthNestingValuesMainScreen::Read() {
  try {
    std::string reason;
    switch (ReadLengthNestingValues(dataRoot_, folderNumber_, jobNumber_, values_, &reason)) {
      // Values from the job's own file and values from the defaults are both normal results and
      // need no message.
      case LengthNestingValuesSource::JobFile:
      case LengthNestingValuesSource::DefaultFile:
        break;
      case LengthNestingValuesSource::JobFileUnreadable:
        ShowErrorMessage(LengthNestingJobValuesUnreadableText(dataRoot_, folderNumber_, jobNumber_, reason));
        break;
      case LengthNestingValuesSource::DefaultUnreadable:
        ShowErrorMessage(LengthNestingValuesUnreadableText(dataRoot_, reason));
        break;
    }
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
  }
}

// Redraws the grid and both limit labels from values_, so a handler changes values_ first and
// calls this last. It also brings back the selection, which clearing the rows would lose.
void TfrmLengthNestingValuesMainScreen::LoadGrid() {
  ListView1_->clearContents();
  ListView1_->setRowCount(kLengthNestingGridRows);
  for (int row = 0; row < kLengthNestingGridRows; ++row) {
    // A grid row is not a material type number; LengthNestingGridType translates, and
    // btnEditSelectedTypeClick uses the same translation to find the values to edit.
    const std::array<std::string, 8> texts = LengthNestingGridRowTexts(values_, LengthNestingGridType(row));
    for (int column = 0; column < 8; ++column) {
      ListView1_->setItem(row, column,
                          new QTableWidgetItem(AnsiToQString(texts[static_cast<std::size_t>(column)])));
    }
  }
  ListView1_->selectRow(rememberedRow_);
  // The edit handler reads the current row, not the selection, so both are set to the same row.
  ListView1_->setCurrentCell(rememberedRow_, 0);
  // The limits are held in sixteenths and shown in feet: a value of 40 * kSixteenthsPerFoot
  // appears as 40.
  lblAbsoluteLongestStockLengthValue_->setText(
      QString::number(values_.AbsoluteLongestStock / kSixteenthsPerFoot));
  lblPreferredLongestStockLengthValue_->setText(
      QString::number(values_.PreferredLongestStock / kSixteenthsPerFoot));
  ListView1_->setFocus();
}

// Edits a copy of one type's values. They go into the editing screen's fields, which must be set
// before exec because its first show fills the lists from them, and come back only when the screen
// reports changes.
void TfrmLengthNestingValuesMainScreen::btnEditSelectedTypeClick() {
  const int row = ListView1_->currentRow();
  // currentRow is -1 when there is no current cell, and that must not be used to look up a type.
  if (row < 0) return;
  EnterBusyState();
  rememberedRow_ = row;
  const int type = LengthNestingGridType(row);
  const auto t = static_cast<std::size_t>(type);
  TfrmLengthNestingValuesEditingScreen screen(this);
  screen.MaterialType = type;
  screen.stock_length = values_.StockLengths[t];
  screen.cut_width = values_.CutWidth[t];
  screen.mill = values_.MillingClearance[t];
  screen.square = values_.SquaringClearance[t];
  screen.buffer = values_.SafetyBuffer[t];
  screen.nest_camber = values_.NestCamberedItems[t];
  screen.preferred_stock = values_.PreferredStock[t];
  screen.exec();
  // False after Cancel as well as after Ok without edits, so in both cases values_ and changes_
  // stay untouched.
  if (screen.ChangesMade) {
    // Set but never cleared by this screen; it makes btnOkClick write and makes Cancel and Load
    // Defaults ask first.
    changes_ = true;
    values_.StockLengths[t] = screen.stock_length;
    values_.CutWidth[t] = screen.cut_width;
    values_.MillingClearance[t] = screen.mill;
    values_.SquaringClearance[t] = screen.square;
    values_.SafetyBuffer[t] = screen.buffer;
    values_.NestCamberedItems[t] = screen.nest_camber;
    values_.PreferredStock[t] = screen.preferred_stock;
  }
  LeaveBusyState();
  LoadGrid();
}

// Hands both limits to their own dialog and takes back whatever its fields hold when it closes.
void TfrmLengthNestingValuesMainScreen::btnEditShopLimitsClick() {
  EnterBusyState();
  // LoadGrid reselects rememberedRow_, so the row in use is noted before the redraw.
  if (ListView1_->currentRow() >= 0) rememberedRow_ = ListView1_->currentRow();
  TfrmLengthNestingValuesShopLimits limits(this);
  limits.AbsoluteLongestStock = values_.AbsoluteLongestStock;
  limits.PreferredLongestStock = values_.PreferredLongestStock;
  limits.exec();
  // Compared with the old limits so that opening the dialog and changing nothing does not cause a
  // write on Ok.
  if (limits.AbsoluteLongestStock != values_.AbsoluteLongestStock ||
      limits.PreferredLongestStock != values_.PreferredLongestStock) {
    changes_ = true;
  }
  values_.AbsoluteLongestStock = limits.AbsoluteLongestStock;
  values_.PreferredLongestStock = limits.PreferredLongestStock;
  LeaveBusyState();
  LoadGrid();
}

// Replaces the values on screen with the defaults, after a question if there are unsaved changes.
// Failures are reported, and the earlier values are then shown again.
void TfrmLengthNestingValuesMainScreen::btnLoadDefaultsClick() {
  if (changes_ && !AskYesNo(kDiscardChangesAndLoadDefaultsQuestion, MessageButton::No)) return;
  EnterBusyState();
  if (ListView1_->currentRow() >= 0) rememberedRow_ = ListView1_->currentRow();
  try {
    // Loading goes into a copy, so a load that fails or throws halfway leaves values_ as it was.
    TLengthNestingValues defaults = values_;
    std::string reason;
    // Asked before the load, which may set the job's own file aside; a lost hold has to leave
    // through the catch below before that happens.
    AskJobHold(AskHold, JobWrite::Defaults);
    const LengthNestingValuesSource source =
        LoadLengthNestingDefaults(dataRoot_, folderNumber_, jobNumber_, defaults, &reason);
    // Any other result counts as a failure here, because the button promises the defaults and
    // nothing else.
    if (source == LengthNestingValuesSource::DefaultFile) {
      values_ = defaults;
      // Saved to the job only when the user confirms with Ok.
      changes_ = true;
    } else {
      ShowErrorMessage(LengthNestingValuesUnreadableText(dataRoot_, reason));
    }
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what());
  }
  LeaveBusyState();
  LoadGrid();
}

// Without changes it closes with no question and no write. Otherwise it saves to the job and
// closes only if the write went through.
void TfrmLengthNestingValuesMainScreen::btnOkClick() {
  if (!changes_) {
    accept();
    return;
  }
  EnterBusyState();
  // The answer concerns the defaults alone: with No the job's values are still written.
  const bool makeDefault = AskYesNo(kSaveNestingValuesAsDefaultsQuestion, MessageButton::No);
  try {
    // Comes after the question, which may stand open for a long time, so that the hold is
    // confirmed directly before the write.
    AskJobHold(AskHold, JobWrite::Entries);
    WriteLengthNestingValues(dataRoot_, folderNumber_, jobNumber_, values_, makeDefault);
  } catch (const std::exception& e) {
    // Stays open with the user's values: closing would lose them.
    LeaveBusyState();
    ShowErrorMessage(e.what());
    return;
  }
  LeaveBusyState();
  accept();
}

// Also serves Escape through reject(). Unlike the per-type screen it leaves changes_ and values_
// as they are, so a caller has to go by the dialog's result, not by ChangesMade(), to learn
// whether the values were saved.
void TfrmLengthNestingValuesMainScreen::btnCancelClick() {
  if (changes_ && Messages().Show({MessageKind::Confirmation,
                                   kCancelLengthNestingChangesQuestion,
                                   {MessageButton::Yes, MessageButton::No},
                                   {},
                                   MessageButton::No}) == MessageButton::No) {
    return;
  }
  // Calls the base class directly, as this class's own reject() leads back here.
  QDialog::reject();
}

}  // namespace kv
