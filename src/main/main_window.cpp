/*
 * Builds the main window's fixed layout and wires its controls: buttons and progress gauge on top,
 * the material list in the middle, the insert, modify, clipboard and info boxes below. Buttons
 * made by AddButton are registered by name in a map, through which Command finds them later. The
 * list reads its rows from a model laid over the open job's lines, and changes of the lines, the
 * selection, the visible rows or the insert position lead to updates of the status labels or of
 * the controls.
 */
#include "main/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "files/retry_policy.h"
#include "hold/program_mutex.h"
#include "hold/system_in_use.h"
#include "main/command_availability.h"
#include "main/form_timing.h"
#include "main/main_window_names.h"
#include "main/material_list_model.h"
#include "main/material_list_view.h"
#include "main/open_job_required_form.h"
#include "main/style_chooser_form.h"
#include "main/title_screen.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "start/app_state.h"
#include "start/forms/display_styles.h"
#include "store/forms/list_colors_message.h"
#include "store/open_job.h"

namespace kv {
namespace {

constexpr char kListViewName[] = "ListView1";

// The name serves both as the button's object name and as its key in the command map, so a changed
// name breaks lookups by the old one. An ampersand in the caption marks the Alt key: "&Plate"
// answers to Alt+P.
struct InsertButtonEntry {
  const char* name;
  const char* caption;
};
// Material types 1..24 in order.
const InsertButtonEntry kInsertButtons[] = {
    {"btnInsertWShape", "&W Shape"},
    {"btnInsertSShape", "&S Shape"},
    {"btnInsertMShape", "&M Shape"},
    {"btnInsertHPShape", "HP Shape"},
    {"btnInsertWTShape", "WT Shape"},
    {"btnInsertSTShape", "ST Shape"},
    {"btnInsertMTShape", "MT Shape"},
    {"btnInsertCShape", "&C Shape"},
    {"btnInsertMCShape", "MC Shape"},
    {"btnInsertPlate", "&Plate"},
    {"btnInsertCheckeredPlate", "Checkered Plate"},
    {"btnInsertBarGrating", "Bar &Grating"},
    {"btnInsertBar", "&Bar"},
    {"btnInsertAngle", "&Ang&le"},
    {"btnInsertSquareRectTubes", "Sq./Rect. &Tube"},
    {"btnInsertSquareRectHSS", "Sq./Rect. &HSS"},
    {"btnInsertRoundTube", "Round Tube"},
    {"btnInsertRoundHSS", "Round HSS"},
    {"btnInsertPipe", "P&ipe"},
    {"btnInsertRod", "&Rod"},
    {"btnInsertRebar", "Rebar"},
    {"btnInsertShopBolt", "Shop Bolt"},
    {"btnInsertMiscItem", "Misc. Item"},
    {"btnInsertMainMember", "Main Member"},
};

}  // namespace

// The order matters. BuildControls creates the list and registers the buttons, so the steps that
// connect commands come after it, and FormCreate runs last, on a window whose controls exist. The
// environment is stored before all of them, so each step can consult it.
TfrmMain::TfrmMain(Environment environment) : environment_(std::move(environment)) {
  setObjectName(QString::fromLatin1(kMainFormName));
  BuildControls();
  BuildMenus();
  BuildPopupMenu();
  ConnectCommandTable();
  ConnectListEditingCommands();
  FormCreate();
}

// The filter is taken off the application first, so no event is routed through this window while
// FormClose runs. Qt ignores the removal of a filter that was not installed.
TfrmMain::~TfrmMain() {
  qApp->removeEventFilter(this);
  FormClose();
}

QTableView* TfrmMain::ListView() const { return ListView1_; }

QString TfrmMain::PendingResolutionWarning() const {
  return ResolutionWarningPending_ ? ResolutionWarningText_ : QString();
}

// Gives null for a name under which nothing was registered, for example after a misspelling, so a
// caller has to allow for that.
QObject* TfrmMain::Command(const char* name) const {
  const auto found = commands_.find(name);
  return found == commands_.end() ? nullptr : found->second;
}

// Registers the button in commands_ as well as creating it. Names have to be unique: a second
// button of the same name would take the first one's place in the map, and the first could no
// longer be found by name. The parent owns the button; the map merely points to it.
QPushButton* TfrmMain::AddButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  commands_[name] = button;
  return button;
}

// Runs once, from the constructor. Widgets are given parents as they are created, so Qt deletes
// them with the window and the member pointers own nothing.
void TfrmMain::BuildControls() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(central);

  // Top panel.
  auto* topPanel = new QWidget(central);
  topPanel->setObjectName(QStringLiteral("pnlTop"));
  btnDefineGrades_ = AddButton(topPanel, "btnDefineGrades", QStringLiteral("Set Default Grades"));
  btnSetSequence_ = AddButton(topPanel, "btnSetSequence", QStringLiteral("Set Default Sequence"));
  btnSelectAllItems_ = AddButton(topPanel, "btnSelectAllItems", QStringLiteral("Select All Items"));
  lblProgressHeader_ = new QLabel(topPanel);
  lblProgressHeader_->setObjectName(QStringLiteral("lblProgressHeader"));
  // The label and the gauge stay hidden while no task is running.
  lblProgressHeader_->setVisible(false);
  ProgressBar1_ = new QProgressBar(topPanel);
  ProgressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1_->setTextVisible(false);
  ProgressBar1_->setVisible(false);
  auto* topLayout = new QHBoxLayout(topPanel);
  topLayout->setContentsMargins(6, 4, 6, 2);
  topLayout->addWidget(btnDefineGrades_);
  topLayout->addWidget(btnSetSequence_);
  topLayout->addWidget(btnSelectAllItems_);
  topLayout->addSpacing(12);
  topLayout->addWidget(lblProgressHeader_);
  // The stretch of 1 hands the panel's spare width to the gauge whenever it is visible.
  topLayout->addWidget(ProgressBar1_, 1);
  topLayout->addStretch(0);

  // The list.
  ListView1_ = new MaterialListView(central);
  ListView1_->setObjectName(QString::fromLatin1(kListViewName));
  listModel_ = new MaterialListModel(this);
  // Has to come before the selectionChanged connection below: setModel gives the view a new
  // selection model, and a connection made to the earlier one would no longer report the user's
  // selections.
  ListView1_->setModel(listModel_);
  // The list shows the open job's lines and follows every change of them;
  // each job read sets how its rows are rendered.
  listModel_->SetLines(&openJob_.MaterialList(), {});
  FollowLinesOf(openJob_, *listModel_);
  // The status labels follow the lines too, once the list shows them.
  openJob_.ObserveLines([this] { UpdateStatusLabels(); });
  // Selecting a cell selects its whole line, since the commands work on lines and not on single
  // columns.
  ListView1_->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Cells cannot be edited in place; a changed line goes through the entry form instead.
  ListView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1_->setShowGrid(true);
  ListView1_->setWordWrap(false);
  ListView1_->setTextElideMode(Qt::ElideNone);
  ListView1_->verticalHeader()->setVisible(false);
  // Row heights change by program code alone, not by dragging or by the contents of a row.
  ListView1_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  ListView1_->horizontalHeader()->setHighlightSections(false);
  ListView1_->horizontalHeader()->setStretchLastSection(false);
  // Moves sideways by pixels instead of whole columns, so a column wider than the view can still
  // be read to its end.
  ListView1_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  ListView1_->setToolTip(QStringLiteral("Multiple selections can be made with Shift-Click and Ctrl-Click."));
  ListView1_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListView1_, &QWidget::customContextMenuRequested, this, &TfrmMain::ShowListContextMenu);
  // Scrolling or resizing alters which lines are in view without changing any line, so the
  // observer of the lines above would not notice it.
  connect(ListView1_, &MaterialListView::VisibleRowsChanged, this, &TfrmMain::UpdateStatusLabels);
  connect(ListView1_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TfrmMain::UpdateGUIBasedOnListViewSelection);

  // Bottom panel.
  auto* bottomPanel = new QWidget(central);
  bottomPanel->setObjectName(QStringLiteral("pnlBottom"));

  grpbxInsertPosition_ = new QGroupBox(QStringLiteral("Insert Position"), bottomPanel);
  grpbxInsertPosition_->setObjectName(QStringLiteral("grpbxInsertPosition"));
  rbInsertAboveCurrentSelection_ =
      new QRadioButton(QStringLiteral("Insert above currently-selected item(s)"), grpbxInsertPosition_);
  rbInsertAboveCurrentSelection_->setObjectName(QStringLiteral("rbInsertAboveCurrentSelection"));
  rbInsertBelowCurrentSelection_ =
      new QRadioButton(QStringLiteral("Insert below currently-selected item(s)"), grpbxInsertPosition_);
  rbInsertBelowCurrentSelection_->setObjectName(QStringLiteral("rbInsertBelowCurrentSelection"));
  rbAddToEndOfList_ = new QRadioButton(QStringLiteral("Add to end of list"), grpbxInsertPosition_);
  rbAddToEndOfList_->setObjectName(QStringLiteral("rbAddToEndOfList"));
  // The starting choice is the one that needs no selected line, so it also fits an empty list.
  rbAddToEndOfList_->setChecked(true);
  auto* insertPositionLayout = new QVBoxLayout(grpbxInsertPosition_);
  for (QRadioButton* radio :
       {rbInsertAboveCurrentSelection_, rbInsertBelowCurrentSelection_, rbAddToEndOfList_}) {
    insertPositionLayout->addWidget(radio);
    // clicked fires once for a user's choice, whereas toggled would fire for the button switched
    // off as well. It does not fire for setChecked, so code that changes the position that way has
    // to refresh the labels itself.
    connect(radio, &QRadioButton::clicked, this, &TfrmMain::UpdateStatusLabels);
  }
  insertPositionLayout->addStretch(1);

  grpbxMaterialTypeToInsert_ = new QGroupBox(QStringLiteral("Material Type to Insert"), bottomPanel);
  grpbxMaterialTypeToInsert_->setObjectName(QStringLiteral("grpbxMaterialTypeToInsert"));
  auto* insertGrid = new QGridLayout(grpbxMaterialTypeToInsert_);
  insertGrid->setHorizontalSpacing(4);
  insertGrid->setVerticalSpacing(3);
  constexpr int kInsertColumns = 6;
  int index = 0;
  for (const InsertButtonEntry& entry : kInsertButtons) {
    QPushButton* button =
        AddButton(grpbxMaterialTypeToInsert_, entry.name, QString::fromLatin1(entry.caption));
    // The position in this vector is the material type minus 1: "btnInsertPlate" stands at index 9
    // and is type 10. Reordering the table would therefore pair buttons with the wrong types.
    insertButtons_.push_back(button);
    // Fills the grid row by row. The Angle button has index 13, so it lands in row 13 / 6 = 2 and
    // column 13 % 6 = 1.
    insertGrid->addWidget(button, index / kInsertColumns, index % kInsertColumns);
    ++index;
  }
  btnRepeatPreviousEntry_ = AddButton(grpbxMaterialTypeToInsert_, "btnRepeatPreviousEntry",
                                      QStringLiteral("Repeat Previous Entry (F5)"));
  // After the loop index is 24, so the button goes to row 24 / 6 + 1 = 5 and spans all six
  // columns. The buttons above end in row 3; row 4 stays empty. The extra 1 keeps the row free
  // when the last row is partly filled: 25 buttons would end in row 4 and still give row 5.
  insertGrid->addWidget(btnRepeatPreviousEntry_, index / kInsertColumns + 1, 0, 1, kInsertColumns);
  // Gives the focus a valid target before any insert button has been used; front() relies on the
  // table having at least one entry.
  ButtonToFocusWhenEnablingForm_ = insertButtons_.front();

  grpbxModifyExistingItems_ = new QGroupBox(QStringLiteral("Modify Existing Items"), bottomPanel);
  grpbxModifyExistingItems_->setObjectName(QStringLiteral("grpbxModifyExistingItems"));
  btnEditSelectedItem_ =
      AddButton(grpbxModifyExistingItems_, "btnEditSelectedItem", QStringLiteral("Edit Selected Item"));
  btnDeleteSelectedItems_ = AddButton(grpbxModifyExistingItems_, "btnDeleteSelectedItems",
                                      QStringLiteral("Delete Selected Item(s)"));
  btnUndoLastOp_ = AddButton(grpbxModifyExistingItems_, "btnUndoLastOp", QStringLiteral("Undo"));
  btnRedoLastOp_ = AddButton(grpbxModifyExistingItems_, "btnRedoLastOp", QStringLiteral("Redo"));
  auto* modifyLayout = new QVBoxLayout(grpbxModifyExistingItems_);
  // The order in this list is the order from top to bottom in the box.
  for (QPushButton* b : {btnEditSelectedItem_, btnDeleteSelectedItems_, btnUndoLastOp_, btnRedoLastOp_}) {
    modifyLayout->addWidget(b);
  }
  modifyLayout->addStretch(1);

  grpbxClipboardOperations_ = new QGroupBox(QStringLiteral("Clipboard Operations"), bottomPanel);
  grpbxClipboardOperations_->setObjectName(QStringLiteral("grpbxClipboardOperations"));
  btnCutSelectedItemsToClipboard_ = AddButton(grpbxClipboardOperations_, "btnCutSelectedItemsToClipboard",
                                              QStringLiteral("Cut Selected Item(s) to Clipboard"));
  btnCopySelectedItemsToClipboard_ = AddButton(grpbxClipboardOperations_, "btnCopySelectedItemsToClipboard",
                                               QStringLiteral("Copy Selected Item(s) to Clipboard"));
  btnCopyByPieceMarkToClipboard_ = AddButton(grpbxClipboardOperations_, "btnCopyByPieceMarkToClipboard",
                                             QStringLiteral("Copy by Piece Mark to Clipboard (F6)"));
  btnPasteAtInsertionPoint_ = AddButton(grpbxClipboardOperations_, "btnPasteAtInsertionPoint",
                                        QStringLiteral("Paste at Insertion Point"));
  auto* clipboardLayout = new QGridLayout(grpbxClipboardOperations_);
  clipboardLayout->setVerticalSpacing(3);
  clipboardLayout->addWidget(btnCutSelectedItemsToClipboard_, 0, 0);
  clipboardLayout->addWidget(btnCopySelectedItemsToClipboard_, 1, 0);
  clipboardLayout->addWidget(btnCopyByPieceMarkToClipboard_, 0, 1);
  clipboardLayout->addWidget(btnPasteAtInsertionPoint_, 1, 1);
  // Row 2 holds nothing and takes the surplus height, which keeps the two button rows together at
  // the top.
  clipboardLayout->setRowStretch(2, 1);

  grpbxMaterialListInfo_ = new QGroupBox(QStringLiteral("Material List Info"), bottomPanel);
  grpbxMaterialListInfo_->setObjectName(QStringLiteral("grpbxMaterialListInfo"));
  auto* infoLayout = new QGridLayout(grpbxMaterialListInfo_);
  infoLayout->setVerticalSpacing(2);
  // This array and the two after it run in parallel: one index picks the caption, object name and
  // starting text of a row. A new row needs an entry in each, a larger values array and a higher
  // loop limit.
  const QString infoCaptions[] = {QStringLiteral("Number of material lines:"),
                                  QStringLiteral("Line range in currrent view:"),
                                  QStringLiteral("Line at which next item will be inserted:")};
  const char* const valueNames[] = {"lblLineCount", "lblLineRangeInView",
                                    "lblLineAtWhichNextItemWillBeInserted"};
  const QString valueTexts[] = {QStringLiteral("0"), QStringLiteral("N/A"), QStringLiteral("1")};
  QLabel* values[3] = {};
  for (int row = 0; row < 3; ++row) {
    auto* caption = new QLabel(infoCaptions[row], grpbxMaterialListInfo_);
    values[row] = new QLabel(valueTexts[row], grpbxMaterialListInfo_);
    values[row]->setObjectName(QString::fromLatin1(valueNames[row]));
    infoLayout->addWidget(caption, row, 0);
    // Each value starts 5 pixels right of its caption.
    infoLayout->addWidget(values[row], row, 1);
  }
  infoLayout->setHorizontalSpacing(5);
  // Column 2 is empty and absorbs the spare width, so the values stay next to their captions when
  // the box grows.
  infoLayout->setColumnStretch(2, 1);
  infoLayout->setRowStretch(3, 1);
  // The indices follow the order of valueNames above; swapping entries there without swapping them
  // here would put numbers beside the wrong captions.
  lblLineCount_ = values[0];
  lblLineRangeInView_ = values[1];
  lblLineAtWhichNextItemWillBeInserted_ = values[2];

  // The modify box is as wide as its widest button; clipboard and info
  // boxes follow 10 pixels apart, and the info box ends where the
  // material-type box ends.
  auto* upperRow = new QHBoxLayout;
  upperRow->setSpacing(10);
  upperRow->addWidget(grpbxInsertPosition_);
  // With the stretch of 1, this box takes the width that the insert-position box leaves over.
  upperRow->addWidget(grpbxMaterialTypeToInsert_, 1);
  auto* lowerRow = new QHBoxLayout;
  lowerRow->setSpacing(10);
  lowerRow->addWidget(grpbxModifyExistingItems_);
  lowerRow->addWidget(grpbxClipboardOperations_);
  lowerRow->addWidget(grpbxMaterialListInfo_, 1);
  auto* bottomLayout = new QVBoxLayout(bottomPanel);
  bottomLayout->setContentsMargins(6, 2, 6, 6);
  bottomLayout->setSpacing(4);
  bottomLayout->addLayout(upperRow);
  bottomLayout->addLayout(lowerRow);

  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(topPanel);
  // The list alone has a stretch, so a taller window shows more lines while the panels keep their
  // height.
  layout->addWidget(ListView1_, 1);
  layout->addWidget(bottomPanel);

  // The timer is created and connected here but not started. Being single-shot, it fires once for
  // each start, so the start-up work does not repeat by itself.
  tmrOpenJobAtProgramStartup_ = new QTimer(this);
  tmrOpenJobAtProgramStartup_->setObjectName(QStringLiteral("tmrOpenJobAtProgramStartup"));
  tmrOpenJobAtProgramStartup_->setSingleShot(true);
  connect(tmrOpenJobAtProgramStartup_, &QTimer::timeout, this, &TfrmMain::tmrOpenJobAtProgramStartupTimer);
}

// A size supplied by the environment wins. Otherwise the window's own screen is used, then the
// primary one, and 1024 x 768 when there is no screen at all. The local variable hides the method
// of the same name, which is why the calls are written with this->.
QSize TfrmMain::ScreenSize() const {
  if (environment_.screenSize) return environment_.screenSize();
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize(1024, 768);
}

void TfrmMain::ShowListContextMenu(const QPoint& position) {
  // The list reports the position in coordinates of its viewport, so it is mapped from there;
  // mapping from the list itself would shift the menu by the height of the column header. The menu
  // is built after this slot is connected, hence the null check. popup returns at once and does
  // not wait for a choice.
  if (PopupMenu1_) PopupMenu1_->popup(ListView1_->viewport()->mapToGlobal(position));
}

}  // namespace kv
