/*
 * Edits a job's list of stock plates, its two shop limits and the grades given to new plates. The
 * first show starts a timer whose handler loads grades, key texts and plates, and only then is the
 * window enabled. Plates live in editing_, and model_ shows that same vector, so changes to it are
 * wrapped in the model's Begin and End calls. Commands turn back while busy; adding and editing
 * meet in InsertNewOrEditExistingStockPlate. Changes are written when an automatic save is due,
 * after sorting and on closing, which runs through done().
 */
#include "nesting/forms/plate_nesting_values_form.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "nesting/forms/form_buttons.h"
#include "nesting/forms/nesting_shop_limits_form.h"
#include "nesting/forms/plate_default_grades_form.h"
#include "nesting/forms/plate_stock_list_model.h"
#include "nesting/forms/plate_values_operation_p.h"
#include "nesting/forms/stock_plate_entry_form.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/user_messages.h"
#include "start/app_state.h"
#include "start/forms/form_state.h"
#include "store/default_grades.h"
#include "store/material_item.h"

namespace kv {

namespace {

// The menu owns the action it creates; the object name lets the action be found with findChild().
QAction* Action(QMenu* menu, const char* name, const QString& caption) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

}  // namespace

// Builds the window in dependency order: the model before the list's selection is connected, and
// the buttons before filters are put on them. Nothing is read from the job here, and the window is
// left disabled until the load is through.
TfrmPlateNestingValues::TfrmPlateNestingValues(const std::string& dataRoot, int folderNumber, int jobNumber,
                                               QWidget* parent, TListColorStyleCheck listColorStyle)
    : QDialog(parent),
      dataRoot_(dataRoot),
      folderNumber_(folderNumber),
      jobNumber_(jobNumber),
      listColorStyle_(std::move(listColorStyle)),
      listColors_{QColor(Qt::black), QColor(235, 255, 255)} {
  setObjectName(QStringLiteral("frmPlateNestingValues"));
  setWindowTitle(QStringLiteral("Edit Plate-Nesting Values"));
  // Gives the automatic save a starting time; each load and each successful write sets it anew.
  lastWrite_ = Now();

  // The model keeps the address of this vector, so later code must assign into editing_.Values and
  // not put another object in its place.
  model_ = new PlateStockListModel(&editing_.Values.Plates, this);
  ListView1_ = new QTableView(this);
  ListView1_->setObjectName(QStringLiteral("ListView1"));
  ListView1_->setModel(model_);
  ListView1_->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Cells are not edited in place: a plate changes through the entry dialog, which a double-click
  // opens.
  ListView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1_->setShowGrid(true);
  ListView1_->verticalHeader()->setVisible(false);
  ListView1_->setToolTip(QStringLiteral("Multiple selections can be made with Shift-Click and Ctrl-Click."));
  ListView1_->setContextMenuPolicy(Qt::CustomContextMenu);
  QFont listFont(QStringLiteral("Courier New"), 10);
  listFont.setStyleHint(QFont::TypeWriter);
  ListView1_->setFont(listFont);
  // A starting width for each column; the first show then restores the stored widths over it.
  for (int column = 0; column < PlateStockListModel::kColumns; ++column)
    FitListColumnToCaption(ListView1_, column);
  ListView1_->installEventFilter(this);

  // Commands.
  auto* insertGroup = new QGroupBox(QStringLiteral("Stock Type to Insert"), this);
  btnInsertPlate_ = Button("btnInsertPlate", QStringLiteral("&Plate"), insertGroup);
  btnInsertCheckeredPlate_ =
      Button("btnInsertCheckeredPlate", QStringLiteral("Checkered Plate"), insertGroup);
  btnInsertBarGrating_ = Button("btnInsertBarGrating", QStringLiteral("Bar &Grating"), insertGroup);
  auto* insertLayout = new QVBoxLayout(insertGroup);
  insertLayout->addWidget(btnInsertPlate_);
  insertLayout->addWidget(btnInsertCheckeredPlate_);
  insertLayout->addWidget(btnInsertBarGrating_);
  btnRepeatPreviousEntry_ =
      Button("btnRepeatPreviousEntry", QStringLiteral("Repeat Previous Entry (F5)"), this);
  btnEditSelectedItem_ = Button("btnEditSelectedItem", QStringLiteral("Edit Selected Item"), this);
  btnDeleteSelectedItems_ = Button("btnDeleteSelectedItems", QStringLiteral("Delete Selected Item(s)"), this);
  auto* clipboardGroup = new QGroupBox(QStringLiteral("Clipboard Operations"), this);
  btnCutSelectedItemsToClipboard_ = Button(
      "btnCutSelectedItemsToClipboard", QStringLiteral("Cut Selected Item(s) to Clipboard"), clipboardGroup);
  btnCopySelectedItemsToClipboard_ =
      Button("btnCopySelectedItemsToClipboard", QStringLiteral("Copy Selected Item(s) to Clipboard"),
             clipboardGroup);
  btnPasteAtInsertionPoint_ =
      Button("btnPasteAtInsertionPoint", QStringLiteral("Paste at Insertion Point"), clipboardGroup);
  auto* clipboardLayout = new QVBoxLayout(clipboardGroup);
  clipboardLayout->addWidget(btnCutSelectedItemsToClipboard_);
  clipboardLayout->addWidget(btnCopySelectedItemsToClipboard_);
  clipboardLayout->addWidget(btnPasteAtInsertionPoint_);
  auto* limitsGroup = new QGroupBox(QStringLiteral("Shop Limits"), this);
  lblAbsoluteLongestValue_ = new QLabel(limitsGroup);
  lblAbsoluteLongestValue_->setObjectName(QStringLiteral("lblAbsoluteLongestStockSheetValue"));
  lblPreferredLongestValue_ = new QLabel(limitsGroup);
  lblPreferredLongestValue_->setObjectName(QStringLiteral("lblPreferredLongestStockSheetValue"));
  btnEditShopLimits_ = Button("btnEditShopLimits", QStringLiteral("Edit Shop Limits"), limitsGroup);
  auto* limitsLayout = new QGridLayout(limitsGroup);
  limitsLayout->addWidget(new QLabel(QStringLiteral("Absolute longest stock sheet:"), limitsGroup), 0, 0);
  limitsLayout->addWidget(lblAbsoluteLongestValue_, 0, 1);
  limitsLayout->addWidget(new QLabel(QStringLiteral("Preferred longest stock sheet:"), limitsGroup), 1, 0);
  limitsLayout->addWidget(lblPreferredLongestValue_, 1, 1);
  limitsLayout->addWidget(btnEditShopLimits_, 2, 0, 1, 2);
  btnSetDefaultGrades_ = Button("btnSetDefaultGrades", QStringLiteral("Set Default Grades"), this);
  btnLoadDefaults_ = Button("btnLoadDefaults", QStringLiteral("Load Defaults"), this);
  btnSortStocks_ = Button("btnSortStocks", QStringLiteral("Sort Stocks"), this);
  btnSelectAllItems_ = Button("btnSelectAllItems", QStringLiteral("Select All Items"), this);
  btbtnDone_ = Button("btbtnDone", QStringLiteral("Done"), this);
  btbtnDone_->setDefault(true);
  btbtnDone_->setToolTip(
      QStringLiteral("Clicking \"Done\" closes this dialog after you are finished making changes."));

  auto* positionGroup = new QGroupBox(QStringLiteral("Insert Position"), this);
  rbInsertAbove_ = new QRadioButton(QStringLiteral("Insert above currently-selected item(s)"), positionGroup);
  rbInsertAbove_->setObjectName(QStringLiteral("rbInsertAbove"));
  rbInsertBelow_ = new QRadioButton(QStringLiteral("Insert below currently-selected item(s)"), positionGroup);
  rbInsertBelow_->setObjectName(QStringLiteral("rbInsertBelow"));
  rbAddToEnd_ = new QRadioButton(QStringLiteral("Add to end of list"), positionGroup);
  rbAddToEnd_->setObjectName(QStringLiteral("rbAddToEnd"));
  // Checked before toggled is connected further down, because that signal calls
  // UpdateStatusLabels, whose labels do not exist yet at this point.
  rbAddToEnd_->setChecked(true);
  auto* positionLayout = new QVBoxLayout(positionGroup);
  positionLayout->addWidget(rbInsertAbove_);
  positionLayout->addWidget(rbInsertBelow_);
  positionLayout->addWidget(rbAddToEnd_);

  auto* infoGroup = new QGroupBox(QStringLiteral("Material List Info"), this);
  lblLineCount_ = new QLabel(infoGroup);
  lblLineCount_->setObjectName(QStringLiteral("lblNumberOfLines"));
  lblLineRange_ = new QLabel(infoGroup);
  lblLineRange_->setObjectName(QStringLiteral("lblLineRange"));
  lblInsertionLine_ = new QLabel(infoGroup);
  lblInsertionLine_->setObjectName(QStringLiteral("lblInsertionLine"));
  auto* infoLayout = new QGridLayout(infoGroup);
  infoLayout->addWidget(new QLabel(QStringLiteral("Number of material lines:"), infoGroup), 0, 0);
  infoLayout->addWidget(lblLineCount_, 0, 1);
  infoLayout->addWidget(new QLabel(QStringLiteral("Line range in currrent view:"), infoGroup), 1, 0);
  infoLayout->addWidget(lblLineRange_, 1, 1);
  infoLayout->addWidget(new QLabel(QStringLiteral("Line at which next item will be inserted:"), infoGroup), 2,
                        0);
  infoLayout->addWidget(lblInsertionLine_, 2, 1);

  lblTask_ = new QLabel(this);
  lblTask_->setObjectName(QStringLiteral("lblTask"));
  progressBar_ = new QProgressBar(this);
  progressBar_->setObjectName(QStringLiteral("ProgressBar1"));
  lblTask_->hide();
  progressBar_->hide();

  // Menus.
  auto* menuBar = new QMenuBar(this);
  QMenu* fileMenu = menuBar->addMenu(QStringLiteral("File"));
  QAction* loadDefaults = Action(fileMenu, "mnuLoadDefaults", QStringLiteral("Load Defaults"));
  QAction* exitAction = Action(fileMenu, "mnuExit", QStringLiteral("&Exit"));
  QMenu* sortMenu = menuBar->addMenu(QStringLiteral("Sorting"));
  QAction* sortAction =
      Action(sortMenu, "mnuSortPlateNestingValues", QStringLiteral("Sort Plate Nesting Values"));
  QMenu* listMenu = menuBar->addMenu(QStringLiteral("List"));
  mnuChangeListForegroundColor_ =
      Action(listMenu, "mnuChangeListForegroundColor", QStringLiteral("Change list's foreground color"));
  mnuChangeListBackgroundColor_ =
      Action(listMenu, "mnuChangeListBackgroundColor", QStringLiteral("Change list's background color"));
  popup_ = new QMenu(this);
  pmnuSelectAll_ = Action(popup_, "pmnuSelectAllItems", QStringLiteral("Select All Items"));
  popup_->addSeparator();
  pmnuEdit_ = Action(popup_, "pmnuEditSelectedItem", QStringLiteral("Edit Selected Item"));
  pmnuDelete_ = Action(popup_, "pmnuDeleteSelectedItems", QStringLiteral("Delete Selected Item(s)"));
  popup_->addSeparator();
  pmnuCut_ = Action(popup_, "pmnuCut", QStringLiteral("Cut Selected Item(s) to Clipboard"));
  pmnuCopy_ = Action(popup_, "pmnuCopy", QStringLiteral("Copy Selected Item(s) to Clipboard"));
  pmnuPaste_ = Action(popup_, "pmnuPaste", QStringLiteral("Paste at Insertion Point"));
  popup_->addSeparator();
  pmnuRepeat_ = Action(popup_, "pmnuRepeatPreviousEntry", QStringLiteral("Repeat Previous Entry"));
  popup_->addSeparator();
  pmnuChangeListForegroundColor_ =
      Action(popup_, "pmnuChangeListForegroundColor", QStringLiteral("Change list's foreground color"));
  pmnuChangeListBackgroundColor_ =
      Action(popup_, "pmnuChangeListBackgroundColor", QStringLiteral("Change list's background color"));

  auto* side = new QVBoxLayout;
  side->addWidget(insertGroup);
  side->addWidget(btnRepeatPreviousEntry_);
  side->addWidget(btnEditSelectedItem_);
  side->addWidget(btnDeleteSelectedItems_);
  side->addWidget(clipboardGroup);
  side->addWidget(btnSelectAllItems_);
  side->addWidget(btnSortStocks_);
  side->addStretch(1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(positionGroup);
  bottom->addWidget(infoGroup);
  bottom->addWidget(limitsGroup);
  auto* bottomButtons = new QVBoxLayout;
  bottomButtons->addWidget(btnSetDefaultGrades_);
  bottomButtons->addWidget(btnLoadDefaults_);
  bottomButtons->addStretch(1);
  bottomButtons->addWidget(btbtnDone_);
  bottom->addLayout(bottomButtons);
  auto* top = new QHBoxLayout;
  top->addWidget(ListView1_, 1);
  top->addLayout(side);
  auto* progress = new QHBoxLayout;
  progress->addWidget(lblTask_);
  progress->addWidget(progressBar_, 1);
  auto* layout = new QVBoxLayout(this);
  // A QDialog has no menu bar of its own, so the layout places this one above the rest.
  layout->setMenuBar(menuBar);
  layout->addLayout(top, 1);
  layout->addLayout(progress);
  layout->addLayout(bottom);
  resize(1000, 640);

  // Remembers the button so that EnableMainFormGUI can return the focus to it. Button and type are
  // captured by value because the inner lambda outlives this call.
  const auto insert = [this](QPushButton* button, int type) {
    connect(button, &QPushButton::clicked, this, [this, button, type] {
      ButtonToFocusWhenEnablingForm_ = button;
      InsertNewBlankStockPlate(type);
    });
  };
  insert(btnInsertPlate_, kTypePlate);
  insert(btnInsertCheckeredPlate_, kTypeCheckeredPlate);
  insert(btnInsertBarGrating_, kTypeBarGrating);
  connect(btnRepeatPreviousEntry_, &QPushButton::clicked, this, &TfrmPlateNestingValues::RepeatPreviousEntry);
  connect(pmnuRepeat_, &QAction::triggered, this, &TfrmPlateNestingValues::RepeatPreviousEntry);
  connect(btnEditSelectedItem_, &QPushButton::clicked, this, &TfrmPlateNestingValues::EditExistingStockPlate);
  connect(pmnuEdit_, &QAction::triggered, this, &TfrmPlateNestingValues::EditExistingStockPlate);
  // Needs a selected row; EditExistingStockPlate then takes the topmost one.
  connect(ListView1_, &QTableView::doubleClicked, this, [this] {
    if (!SelectedRows().empty()) EditExistingStockPlate();
  });
  connect(btnDeleteSelectedItems_, &QPushButton::clicked, this,
          &TfrmPlateNestingValues::btnDeleteSelectedItemsClick);
  connect(pmnuDelete_, &QAction::triggered, this, &TfrmPlateNestingValues::btnDeleteSelectedItemsClick);
  connect(btnCutSelectedItemsToClipboard_, &QPushButton::clicked, this,
          &TfrmPlateNestingValues::btnCutSelectedItemsToClipboardClick);
  connect(pmnuCut_, &QAction::triggered, this, &TfrmPlateNestingValues::btnCutSelectedItemsToClipboardClick);
  connect(btnCopySelectedItemsToClipboard_, &QPushButton::clicked, this,
          &TfrmPlateNestingValues::btnCopySelectedItemsToClipboardClick);
  connect(pmnuCopy_, &QAction::triggered, this,
          &TfrmPlateNestingValues::btnCopySelectedItemsToClipboardClick);
  connect(btnPasteAtInsertionPoint_, &QPushButton::clicked, this,
          &TfrmPlateNestingValues::btnPasteAtInsertionPointClick);
  connect(pmnuPaste_, &QAction::triggered, this, &TfrmPlateNestingValues::btnPasteAtInsertionPointClick);
  const auto selectAll = [this] {
    if (!IsBusy()) SelectAllListItems(ListView1_);
  };
  connect(btnSelectAllItems_, &QPushButton::clicked, this, selectAll);
  connect(pmnuSelectAll_, &QAction::triggered, this, selectAll);
  connect(btnSortStocks_, &QPushButton::clicked, this, &TfrmPlateNestingValues::btnSortStocksClick);
  connect(sortAction, &QAction::triggered, this, &TfrmPlateNestingValues::btnSortStocksClick);
  connect(btnLoadDefaults_, &QPushButton::clicked, this, &TfrmPlateNestingValues::btnLoadDefaultsClick);
  connect(loadDefaults, &QAction::triggered, this, &TfrmPlateNestingValues::btnLoadDefaultsClick);
  connect(btnEditShopLimits_, &QPushButton::clicked, this, &TfrmPlateNestingValues::btnEditShopLimitsClick);
  connect(btnSetDefaultGrades_, &QPushButton::clicked, this,
          &TfrmPlateNestingValues::btnSetDefaultGradesClick);
  connect(btbtnDone_, &QPushButton::clicked, this, &TfrmPlateNestingValues::btbtnDoneClick);
  connect(exitAction, &QAction::triggered, this, &TfrmPlateNestingValues::btbtnDoneClick);
  // A switch fires this twice, once for the button going off and once for the one going on; the
  // second call leaves the final insertion line in the label.
  for (QRadioButton* rb : {rbInsertAbove_, rbInsertBelow_, rbAddToEnd_}) {
    connect(rb, &QRadioButton::toggled, this, [this] { UpdateStatusLabels(); });
  }
  // Must come after setModel(), which gives the list a new selection model. While the window is
  // busy or an operation runs, passing selection changes are ignored, so such code has to update
  // the buttons itself at its end.
  connect(ListView1_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!MainFormGUIDisabled_ && !operationRunning_) UpdateGUIBasedOnListViewSelection();
  });
  connect(ListView1_, &QTableView::customContextMenuRequested, this,
          [this](const QPoint& at) { popup_->popup(ListView1_->viewport()->mapToGlobal(at)); });
  for (auto [action, foreground] :
       {std::pair{mnuChangeListForegroundColor_, true}, std::pair{pmnuChangeListForegroundColor_, true},
        std::pair{mnuChangeListBackgroundColor_, false}, std::pair{pmnuChangeListBackgroundColor_, false}}) {
    // The binding is copied into a named capture because C++17 does not allow capturing a
    // structured binding directly.
    connect(action, &QAction::triggered, this,
            [this, foreground = foreground] { ChangeListColor(foreground); });
  }
  // Up and Down on a button go to the list, as they do from anywhere else.
  for (QPushButton* button : findChildren<QPushButton*>()) button->installEventFilter(this);
  // Applies the built-in colours; showEvent does it again once the stored ones are restored.
  ApplyListColors();

  // A single shot started by showEvent. The delay lets the window appear before the load occupies
  // the same thread.
  tmrLoad_ = new QTimer(this);
  tmrLoad_->setSingleShot(true);
  tmrLoad_->setInterval(325);
  connect(tmrLoad_, &QTimer::timeout, this,
          &TfrmPlateNestingValues::tmrLoadPlateNestingValuesAtFormStartupTimer);

  ButtonToFocusWhenEnablingForm_ = btnInsertPlate_;
  // Nothing has been entered yet, so there is no previous entry to repeat.
  SetEnabledPair(btnRepeatPreviousEntry_, pmnuRepeat_, false);
  EnableOrDisableControlsBasedOnItemCount();
  // The window stays disabled until LoadOrReloadMainDisplay ends with EnableMainFormGUI, so no
  // command can work on a list that has not been read.
  DisableFormAndMenusForBusyState(this, ListView1_, Qt::WaitCursor);
}

TfrmPlateNestingValues::~TfrmPlateNestingValues() = default;

// Placement, widths and colours are restored once, and the load is started once. A later show
// keeps the list and its unsaved changes.
void TfrmPlateNestingValues::showEvent(QShowEvent* event) {
  if (!OnShowEventPreviouslyEncountered_) {
    OnShowEventPreviouslyEncountered_ = true;
    RestoreFormPlacement(this, AppStateList, true, false, true, false);
    RestoreListViewColumnWidths(this, ListView1_, AppStateList);
    RestoreListViewColors(this, ListView1_, AppStateList, listColors_);
    ApplyListColors();
    tmrLoad_->start();
  }
  QDialog::showEvent(event);
}

// Keeps a button and its menu entry in step. Either may be null for a command that has only one of
// the two.
void TfrmPlateNestingValues::SetEnabledPair(QPushButton* button, QAction* action, bool enabled) {
  if (button) button->setEnabled(enabled);
  if (action) action->setEnabled(enabled);
}

// Loads what entering plates needs, then the plates. A failure in either of the first two steps
// falls back to defaults and does not stop the list from loading; only the grades failure is
// reported.
void TfrmPlateNestingValues::tmrLoadPlateNestingValuesAtFormStartupTimer() {
  tmrLoad_->stop();
  try {
    LoadDefaultGrades(dataRoot_, folderNumber_, jobNumber_, grades_.Prefixes, grades_.Grades,
                      grades_.Suffixes);
  } catch (const std::exception& e) {
    // Replaces all three arrays together, so grades from an interrupted read do not stay mixed
    // with built-in ones.
    SetBuiltInDefaultGrades(grades_.Prefixes, grades_.Grades, grades_.Suffixes);
    ShowErrorMessage(e.what());
  }
  try {
    // Set first so that texts the job does not supply keep a default, and set again on failure
    // because the read may already have changed some.
    SetDefaultFunctionKeyTexts(altTexts_);
    ReadAltFunctionKeyTexts(dataRoot_, folderNumber_, jobNumber_, altTexts_);
  } catch (const std::exception&) {
    // The function-key texts only help typing; their defaults serve.
    SetDefaultFunctionKeyTexts(altTexts_);
  }
  LoadOrReloadMainDisplay();
}

// Must be paired with EnableMainFormGUI on each way out, including failures. Progress updates
// process events in the middle of the work, and the disabled window keeps clicks from starting
// another command then.
void TfrmPlateNestingValues::EnterBusyState() {
  MainFormGUIDisabled_ = true;
  DisableFormAndMenusForBusyState(this, nullptr, Qt::WaitCursor);
}

// Replaces the whole list with what the job holds, dropping the counted changes. Used at startup,
// after sorting and after loading defaults. It enters the busy state itself and ends it, so
// callers need not do so.
void TfrmPlateNestingValues::LoadOrReloadMainDisplay() {
  EnterBusyState();
  editing_.MarkWritten();
  lastWrite_ = Now();
  // Read into a local because progress updates process events, and a repaint must not find the
  // model's vector half filled. If the read throws, the local keeps its initial content and is
  // shown as such.
  TPlateNestingValues values;
  std::string failure;
  try {
    PrepareTaskLabelAndGauge(QStringLiteral("Reading Plate-Nesting Parameters.  Progress:"));
    values = ReadPlateNestingValues(dataRoot_, folderNumber_, jobNumber_, TaskProgress());
  } catch (const std::exception& e) {
    // The editor stays usable with an empty list; nothing is written
    // unless the user changes something.
    failure = e.what();
  }
  const int count = static_cast<int>(values.Plates.size());
  PrepareTaskLabelAndGauge(QStringLiteral("%1 stocks are being loaded into display.  Progress:").arg(count));
  const TPlateValuesProgress loading = TaskProgress();
  loading(0, count);
  // All rows change at once, so the model is reset around the move instead of hearing of single
  // rows.
  model_->BeginReset();
  editing_.Values = std::move(values);
  model_->EndReset();
  loading(count, count);
  HideTaskLabelAndGauge();
  // The last plate becomes the selected one: with 40 plates, row 39.
  if (count > 0) SelectRow(count - 1);
  UpdateShopLimitLabels();
  EnableMainFormGUI();
  // Reported last, when the gauge is gone and the window usable again.
  if (!failure.empty()) ShowErrorMessage(failure);
}

// Lengths are in sixteenths of an inch, 192 to the foot: 11520 shows as 60. The integer division
// drops a part of a foot, so 2000 shows as 10.
void TfrmPlateNestingValues::UpdateShopLimitLabels() {
  lblAbsoluteLongestValue_->setText(QString::number(editing_.Values.AbsoluteLongestStock / 192));
  lblPreferredLongestValue_->setText(QString::number(editing_.Values.PreferredLongestStock / 192));
}

// Ends the busy state. The window as a whole is enabled first and the single controls after it, so
// that commands without a selection, clipboard or previous entry end up disabled.
void TfrmPlateNestingValues::EnableMainFormGUI() {
  EnableFormAfterBusyState(this, Qt::ArrowCursor, ButtonToFocusWhenEnablingForm_);
  MainFormGUIDisabled_ = false;
  const std::vector<int> selected = SelectedRows();
  for (auto [button, action] :
       {std::pair{btnEditSelectedItem_, pmnuEdit_}, std::pair{btnDeleteSelectedItems_, pmnuDelete_},
        std::pair{btnCutSelectedItemsToClipboard_, pmnuCut_},
        std::pair{btnCopySelectedItemsToClipboard_, pmnuCopy_}}) {
    // Not yet the final state for Edit: with three rows selected it is enabled here, then disabled
    // below, where exactly one row is required.
    SetEnabledPair(button, action, !selected.empty());
  }
  EnableOrDisableControlsBasedOnItemCount();
  SetEnabledPair(btnPasteAtInsertionPoint_, pmnuPaste_, !editing_.Clipboard.empty());
  SetEnabledPair(btnRepeatPreviousEntry_, pmnuRepeat_, editing_.PreviousEntry.has_value());
  UpdateGUIBasedOnListViewSelection();
}

// Selecting needs at least one plate and sorting at least two. Call this after a change in the
// number of plates; selection changes do not affect it.
void TfrmPlateNestingValues::EnableOrDisableControlsBasedOnItemCount() {
  SetEnabledPair(btnSelectAllItems_, pmnuSelectAll_, editing_.Count() > 0);
  btnSortStocks_->setEnabled(editing_.Count() >= 2);
}

// Edit works on exactly one plate, while delete, cut and copy take one or more. The insertion line
// is refreshed too, since it depends on the selection.
void TfrmPlateNestingValues::UpdateGUIBasedOnListViewSelection() {
  const std::size_t n = SelectedRows().size();
  SetEnabledPair(btnEditSelectedItem_, pmnuEdit_, n == 1);
  for (auto [button, action] :
       {std::pair{btnDeleteSelectedItems_, pmnuDelete_}, std::pair{btnCutSelectedItemsToClipboard_, pmnuCut_},
        std::pair{btnCopySelectedItemsToClipboard_, pmnuCopy_}}) {
    SetEnabledPair(button, action, n > 0);
  }
  UpdateStatusLabels();
}

void TfrmPlateNestingValues::UpdateStatusLabels() {
  const int count = editing_.Count();
  lblLineCount_->setText(QString::number(count));
  if (count == 0) {
    lblLineRange_->setText(QStringLiteral("N/A"));
  } else {
    // rowAt() gives -1 where there is no row. At the bottom that means the list ends above the
    // edge, so the last plate is used. Rows count from 0 and the label from 1: rows 4 to 23 read
    // "5..24".
    int first = ListView1_->rowAt(0);
    if (first < 0) first = 0;
    int last = ListView1_->rowAt(ListView1_->viewport()->height() - 1);
    if (last < 0) last = count - 1;
    lblLineRange_->setText(QStringLiteral("%1..%2").arg(first + 1).arg(last + 1));
  }
  lblInsertionLine_->setText(QString::number(DeterminePlateInsertionPoint() + 1));
}

std::vector<int> TfrmPlateNestingValues::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : ListView1_->selectionModel()->selectedRows()) rows.push_back(index.row());
  // Qt does not promise rows in list order. Sorting them makes front() the topmost row, which the
  // edit code relies on.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Turns the radio buttons, the selection and the current row into a row index counted from 0; a
// missing current row is passed as -1. The kv:: is needed because this method hides the free
// function of the same name.
int TfrmPlateNestingValues::DeterminePlateInsertionPoint() const {
  const TPlateInsertPosition position = rbInsertAbove_->isChecked()   ? TPlateInsertPosition::AboveSelection
                                        : rbInsertBelow_->isChecked() ? TPlateInsertPosition::BelowSelection
                                                                      : TPlateInsertPosition::EndOfList;
  const QModelIndex current = ListView1_->selectionModel()->currentIndex();
  return kv::DeterminePlateInsertionPoint(editing_.Count(), SelectedRows(),
                                          current.isValid() ? current.row() : -1, position);
}

// Ignores a row outside the list, so callers can pass a computed row unchecked, even for an empty
// list. Current row and selection move together, which keeps the insertion point in line with what
// is highlighted.
void TfrmPlateNestingValues::SelectRow(int row) {
  if (row < 0 || row >= editing_.Count()) return;
  const QModelIndex index = model_->index(row, 0);
  ListView1_->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ScrollListItemIntoView(ListView1_, row);
}

void TfrmPlateNestingValues::InsertStockPlate(const StockPlateRecord& plate) {
  // Taken before the selection is cleared, because the point depends on it. The new plate ends up
  // selected, so another insertion below the selection lands right after it.
  const int p = DeterminePlateInsertionPoint();
  ListView1_->selectionModel()->clearSelection();
  model_->BeginInsert(p);
  editing_.InsertStockPlate(p, plate);
  model_->EndInsert(p);
  SelectRow(p);
  UpdateStatusLabels();
}

// Asked only for additions; editing replaces a plate and leaves the number of plates as it was.
bool TfrmPlateNestingValues::CheckLimitsBeforeAddingNewStockPlate() {
  if (editing_.CheckLimitsBeforeAddingNewStockPlate() == TPlateLimitsError::NoLimitsError) return true;
  ShowErrorMessage(TooManyStockPlatesText());
  return false;
}

// The type goes into the record before the default grades are applied. The user then completes the
// plate in the entry dialog, and a cancel there leaves the list unchanged.
void TfrmPlateNestingValues::InsertNewBlankStockPlate(int materialType) {
  if (IsBusy()) return;
  StockPlateRecord plate;
  plate.mattype = materialType;
  NewStockPlateWithDefaultGrades(plate, grades_.Prefixes, grades_.Grades, grades_.Suffixes);
  PlateValuesOperation operation(this);
  InsertNewPreInitializedStockPlate(plate, false);
}

void TfrmPlateNestingValues::RepeatPreviousEntry() {
  if (IsBusy()) return;
  // F5 gets here whatever the state of the Repeat button, so a missing entry is answered with a
  // message.
  if (!editing_.PreviousEntry) {
    ShowErrorMessage(kNoPreviousEntryText);
    return;
  }
  PlateValuesOperation operation(this);
  InsertNewPreInitializedStockPlate(*editing_.PreviousEntry, false);
}

void TfrmPlateNestingValues::EditExistingStockPlate() {
  if (IsBusy()) return;
  const std::vector<int> selected = SelectedRows();
  if (selected.empty()) return;
  PlateValuesOperation operation(this);
  bool canceled = false;
  InsertNewOrEditExistingStockPlate(TEnterEditImportMode::EditExistingItem,
                                    editing_.Values.Plates[static_cast<std::size_t>(selected.front())], false,
                                    canceled);
}

// True only if the plate was neither cancelled nor returned with an error code. The order of the
// two tests matters: canceled has its value only after the call on the left.
bool TfrmPlateNestingValues::InsertNewPreInitializedStockPlate(const StockPlateRecord& plate,
                                                               bool UseAutomaticEntryForm) {
  if (!CheckLimitsBeforeAddingNewStockPlate()) return false;
  bool canceled = false;
  return InsertNewOrEditExistingStockPlate(TEnterEditImportMode::AddNewItem, plate, UseAutomaticEntryForm,
                                           canceled) == 0 &&
         !canceled;
}

// The one path for new, repeated, pasted and edited plates. It settles the final record, with or
// without a window, then stores it and refreshes the controls. A cancel is reported through
// UserCanceled with a return value of 0, so the caller must look at both.
int TfrmPlateNestingValues::InsertNewOrEditExistingStockPlate(TEnterEditImportMode mode,
                                                              const StockPlateRecord& plate,
                                                              bool UseAutomaticEntryForm,
                                                              bool& UserCanceled) {
  UserCanceled = false;
  // A copy, since plate may refer to editing_.PreviousEntry or to a row of the list, and both can
  // change below.
  StockPlateRecord accepted = plate;
  int errorCode = 0;
  bool checkedUnseen = false;
  if (UseAutomaticEntryForm) {
    // A paste without review: a plate that passes the dialog's checks goes
    // in without a window; one that fails is shown for correction.
    const TStockPlateEntryResult result = ValidateStockPlateEntry(
        StockPlateEntryTexts(plate, StockPlateIsPrefilled(plate, false)), plate.mattype, grades_);
    // The checked result is used, not the plate passed in. On an error the flag stays false and
    // the dialog below opens, even in a paste without review.
    if (result.ErrorCode == 0) {
      accepted = result.Plate;
      checkedUnseen = true;
    }
  }
  if (!checkedUnseen) {
    // The explicit return type hands out altTexts_ by reference; a deduced one would return a
    // copy.
    TfrmEnterEditPlateNestingStock dialog([this]() -> const TAltFunctionKeyTexts& { return altTexts_; },
                                          this);
    dialog.DefaultGrades = grades_;
    dialog.UsageMode = mode;
    dialog.StockPlate = plate;
    dialog.AutomaticEntryMode = UseAutomaticEntryForm;
    dialog.exec();
    UserCanceled = dialog.UserCanceled;
    accepted = dialog.StockPlate;
    errorCode = dialog.ItemErrorCode;
  }
  if (!UserCanceled) {
    if (mode == TEnterEditImportMode::AddNewItem) {
      InsertStockPlate(accepted);
    } else {
      // The selected row is read again after the dialog. The view is told to redraw it only if
      // StoreEditedStockPlate reports success.
      const std::vector<int> selected = SelectedRows();
      if (!selected.empty() && editing_.StoreEditedStockPlate(selected.front(), accepted)) {
        model_->RowChanged(selected.front());
      }
    }
    // Edited plates count as well, so F5 repeats the plate accepted last, whether it was added or
    // changed.
    editing_.PreviousEntry = accepted;
  }
  // Skipped in a paste without review, so no automatic save starts between its plates;
  // PasteClipboardItemsOneAtATime sets the buttons when it ends.
  if (!UseAutomaticEntryForm) {
    if (editing_.PreviousEntry) SetEnabledPair(btnRepeatPreviousEntry_, pmnuRepeat_, true);
    WriteAfterChangesIfDue();
    // Adding a plate changes Select All only when the count reaches 1 and Sort only when it
    // reaches 2; beyond that there is nothing to update.
    if (editing_.Count() <= 2) EnableOrDisableControlsBasedOnItemCount();
  }
  UpdateGUIBasedOnListViewSelection();
  return UserCanceled ? 0 : errorCode;
}

// Called after each entry that is not part of a paste without review. Whether a write is due
// depends on editing_ and on the seconds since the last load or write.
void TfrmPlateNestingValues::WriteAfterChangesIfDue() {
  if (editing_.AutoSaveDue(ElapsedSecondsSince(lastWrite_))) WritePlateNestingValuesToFile(false);
}

// Returns whether the write succeeded and reports a failure itself, so callers need no message of
// their own. MakeDefault is passed on to the writer; only closing the editor can set it.
bool TfrmPlateNestingValues::WritePlateNestingValuesToFile(bool MakeDefault) {
  // A caller that was already busy, such as sorting, stays busy afterwards and ends that state
  // itself.
  const bool wasBusy = MainFormGUIDisabled_;
  EnterBusyState();
  bool written = false;
  std::string failure;
  try {
    // Inside the try block, so an exception from the hold is reported like a failed write and the
    // write is not begun.
    AskJobHold(AskHold, JobWrite::Entries);
    PrepareTaskLabelAndGauge(QStringLiteral("Writing Plate-Nesting Parameters.  Progress:"));
    WritePlateNestingValues(dataRoot_, folderNumber_, jobNumber_, editing_.Values, MakeDefault,
                            TaskProgress());
    // Reached only when the write returned without an exception. After a failure the changes still
    // count as unsaved, and closing tries again.
    editing_.MarkWritten();
    lastWrite_ = Now();
    written = true;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  HideTaskLabelAndGauge();
  if (!failure.empty()) ShowErrorMessage(failure);
  if (!wasBusy) EnableMainFormGUI();
  return written;
}

void TfrmPlateNestingValues::btnSortStocksClick() {
  if (IsBusy()) return;
  PlateValuesOperation operation(this);
  EnterBusyState();
  model_->BeginReset();
  SortStockPlates(editing_.Values.Plates);
  MergeEqualStockPlates(editing_.Values.Plates);
  model_->EndReset();
  // Sorting and merging work on the vector directly and not through editing_, so the change is
  // noted by hand.
  editing_.Changed = true;
  WritePlateNestingValuesToFile(false);
  // Reads the list anew and also ends the busy state entered above, which the write leaves in
  // place.
  LoadOrReloadMainDisplay();
}

void TfrmPlateNestingValues::btnLoadDefaultsClick() {
  if (IsBusy()) return;
  PlateValuesOperation operation(this);
  EnterBusyState();
  try {
    AskJobHold(AskHold, JobWrite::Defaults);
    LoadPlateNestingDefaultsIntoJob(dataRoot_, folderNumber_, jobNumber_);
  } catch (const std::exception& e) {
    // This way out skips the reload that would otherwise end the busy state, so it is ended here,
    // before the message.
    EnableMainFormGUI();
    ShowErrorMessage(e.what());
    return;
  }
  // The job now holds the defaults and the list is about to be replaced, so edits made before need
  // no saving.
  editing_.Changed = false;
  LoadOrReloadMainDisplay();
}

void TfrmPlateNestingValues::btnEditShopLimitsClick() {
  if (IsBusy()) return;
  PlateValuesOperation operation(this);
  TfrmPlateNestingValuesShopLimits dialog(this);
  dialog.AbsoluteLongestStock = editing_.Values.AbsoluteLongestStock;
  dialog.PreferredLongestStock = editing_.Values.PreferredLongestStock;
  dialog.exec();
  for (auto [from, to] : {std::pair{dialog.AbsoluteLongestStock, &editing_.Values.AbsoluteLongestStock},
                          std::pair{dialog.PreferredLongestStock, &editing_.Values.PreferredLongestStock}}) {
    // A cancelled dialog returns the values it was given, so nothing counts as a change. Going
    // from 60 to 40 feet (11520 to 7680) in one list counts as one. No write starts here; the
    // change waits for the next save.
    if (from != *to) {
      *to = from;
      ++editing_.ChangeCounter;
      editing_.Changed = true;
    }
  }
  UpdateShopLimitLabels();
}

// The dialog works on copies of the grades, and only the three plate types are taken back, leaving
// the other entries alone. They are kept in grades_ for later entries; the list is not marked as
// changed.
void TfrmPlateNestingValues::btnSetDefaultGradesClick() {
  if (IsBusy()) return;
  PlateValuesOperation operation(this);
  TfrmSetDefaultGradesForPlateNestingStocks dialog(this);
  dialog.default_grade_prefix = grades_.Prefixes;
  dialog.default_grade = grades_.Grades;
  dialog.default_grade_suffix = grades_.Suffixes;
  dialog.exec();
  for (const int type : {kTypePlate, kTypeCheckeredPlate, kTypeBarGrating}) {
    const auto t = static_cast<std::size_t>(type);
    grades_.Prefixes[t] = dialog.default_grade_prefix[t];
    grades_.Grades[t] = dialog.default_grade[t];
    grades_.Suffixes[t] = dialog.default_grade_suffix[t];
  }
}

// Goes through done(), as Escape does, so the closing questions and the save are not bypassed.
void TfrmPlateNestingValues::btbtnDoneClick() { done(QDialog::Accepted); }

// Decides whether closing may begin, without changing anything. Cut plates are held only in this
// editor's clipboard and would be lost with it, so leaving them needs a clear Yes.
bool TfrmPlateNestingValues::CloseQuery() {
  if (IsBusy()) return false;
  if (editing_.CutItems) {
    MessageButton answer;
    do {
      answer = Messages().Show({MessageKind::Confirmation,
                                kCutPlatesOnClipboardExitQuestion,
                                {MessageButton::Yes, MessageButton::No},
                                {},
                                MessageButton::No});
    } while (answer != MessageButton::Yes && answer != MessageButton::No);
    if (answer != MessageButton::Yes) return false;
  }
  return true;
}

// Saves pending changes and stores the window's layout; false means the editor must stay open.
// Without changes no file of plates is written and no question is asked.
bool TfrmPlateNestingValues::FormClose() {
  if (editing_.Changed) {
    const bool makeDefault = AskYesNo(kSaveNestingValuesAsDefaultsQuestion, MessageButton::No);
    // One plate or none has nothing to sort or merge. The model is reset around both steps because
    // rows may move and disappear.
    if (editing_.Count() > 1) {
      PlateValuesOperation operation(this);
      model_->BeginReset();
      SortStockPlates(editing_.Values.Plates);
      MergeEqualStockPlates(editing_.Values.Plates);
      model_->EndReset();
    }
    // A failed write keeps the editor open: closing would lose the changes.
    if (!WritePlateNestingValuesToFile(makeDefault)) return false;
  }
  // Reached only when the changes are written or there were none, so a refused close does not
  // store the layout.
  StoreFormPlacement(this, AppStateList);
  StoreListViewColumnWidths(this, ListView1_, AppStateList);
  StoreListViewColors(this, ListView1_, listColors_, AppStateList);
  return true;
}

// Accepting and rejecting both arrive here, so each way of closing is checked and saved alike. The
// base done() runs only after FormClose agrees.
void TfrmPlateNestingValues::done(int result) {
  if (closing_ || !CloseQuery()) return;
  // Saving shows questions and processes events, during which another request to close can arrive;
  // the flag turns it away. It is cleared afterwards so that closing can be tried again after a
  // failed write.
  closing_ = true;
  const bool closed = FormClose();
  closing_ = false;
  if (closed) QDialog::done(result);
}

}  // namespace kv
