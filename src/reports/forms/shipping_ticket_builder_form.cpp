/*
 * Shows the window in which a shipping ticket is put together from the marks of the open job. The
 * builder decides what may be added, moved or deleted; the form passes it the user's input and
 * then reloads the lists, labels and buttons from the builder and the job's shipping workspace.
 * Construction only lays out the controls: the first showing starts a timer, and Timer1Timer loads
 * the data and starts the builder. Line numbers passed to and from the builder count from 1, list
 * rows from 0. While busy_ is set, adding, shipping the balance, finishing and cancelling are
 * ignored.
 */
#include "reports/forms/shipping_ticket_builder_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "reports/forms/buttons_only_window.h"
#include "reports/forms/shipping_ticket_history_dialogs.h"
#include "reports/forms/shipping_ticket_side_dialogs.h"
#include "reports/shipping_ticket_history.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// The two texts belong to the two states of cbHideZeroQuans_; cbHideZeroQuansClick swaps them, and
// the label starts with this one because the box starts clear.
const char* const kDirectionsShowingAll =
    "You may not want fully-shipped marks to be listed above.  Check the box below to hide marks that have "
    "no items "
    "remaining to ship.";
const char* const kDirectionsHiding =
    "The list above excludes fully-shipped marks.  Clear the check from the box below to reveal marks that "
    "have no "
    "items remaining to ship.";

// A tree widget used as a flat table: without root decoration no space is kept for expand arrows,
// and the focus mark spans the whole row. Uniform heights let Qt measure one row for all, so every
// row must keep the same height.
QTreeWidget* ReportView(QWidget* parent, const char* name, const QStringList& columns) {
  auto* view = new QTreeWidget(parent);
  view->setObjectName(QString::fromLatin1(name));
  view->setColumnCount(static_cast<int>(columns.size()));
  view->setHeaderLabels(columns);
  view->setRootIsDecorated(false);
  view->setUniformRowHeights(true);
  view->setAllColumnsShowFocus(true);
  view->header()->setSectionsMovable(false);
  return view;
}

QPushButton* Button(const QString& text, QWidget* parent, const char* name) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press one of
  // them. Here Enter is handled by the quantity box and the event filter instead.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// Builds the window without reading the ticket data. The builder works on the same OpenJob that
// the form refers to, so the job must outlive the form.
TfrmShippingTicketMarksAndQuantities::TfrmShippingTicketMarksAndQuantities(OpenJob& openJob, QWidget* parent)
    : QDialog(parent, kButtonsOnly), openJob_(openJob), builder_(openJob) {
  setObjectName(QStringLiteral("frmShippingTicketMarksAndQuantities"));
  setWindowTitle(QStringLiteral("Build Shipping Ticket"));

  // Piece Mark Status
  auto* statusGroup = new QGroupBox(QStringLiteral("Piece Mark Status"), this);
  ListViewMarkStatus_ =
      ReportView(statusGroup, "ListViewMarkStatus",
                 {QStringLiteral("Piece Mark"), QStringLiteral("Available"), QStringLiteral("Lbs. Each")});
  ListViewMarkStatus_->setSelectionMode(QAbstractItemView::SingleSelection);
  ListViewMarkStatus_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListViewMarkStatus_->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  lblDirections_ = new QLabel(QString::fromLatin1(kDirectionsShowingAll), statusGroup);
  lblDirections_->setObjectName(QStringLiteral("lblDirections"));
  lblDirections_->setWordWrap(true);
  cbHideZeroQuans_ = new QCheckBox(QStringLiteral("Hide fully-shipped marks above"), statusGroup);
  cbHideZeroQuans_->setObjectName(QStringLiteral("cbHideZeroQuans"));
  auto* statusLayout = new QVBoxLayout(statusGroup);
  statusLayout->addWidget(ListViewMarkStatus_, 1);
  statusLayout->addWidget(lblDirections_);
  statusLayout->addWidget(cbHideZeroQuans_);

  // Specify Piece Marks and Quantities
  auto* specifyGroup = new QGroupBox(QStringLiteral("Specify Piece Marks and Quantities"), this);
  auto* marksCaption = new QLabel(QStringLiteral("Piece Mark to Ship:"), specifyGroup);
  marksCaption->setObjectName(QStringLiteral("lblMarks"));
  cbMarks_ = new QComboBox(specifyGroup);
  cbMarks_->setObjectName(QStringLiteral("cbMarks"));
  cbMarks_->setEditable(true);
  // Typed text must not become an entry of the box. cbMarksExit uses the builder's entry number as
  // the box's index, which works only while both lists hold the same entries in the same order.
  cbMarks_->setInsertPolicy(QComboBox::NoInsert);
  cbMarks_->setMaxVisibleItems(20);
  // Completion fills the box in place: a completion popup would swallow
  // the next click, and the quantity clicked in for would land here.
  cbMarks_->completer()->setCompletionMode(QCompleter::InlineCompletion);
  cbMarks_->completer()->setCaseSensitivity(Qt::CaseInsensitive);
  auto* quantityCaption = new QLabel(QStringLiteral("Quantity to Ship:"), specifyGroup);
  quantityCaption->setObjectName(QStringLiteral("lblQuantity"));
  edtQuantity_ = new QLineEdit(specifyGroup);
  edtQuantity_->setObjectName(QStringLiteral("edtQuantity"));
  lblMaxQuanAvailToShip_ = new QLabel(specifyGroup);
  lblMaxQuanAvailToShip_->setObjectName(QStringLiteral("lblMaxQuanAvailToShip"));
  lblMaxQuanAvailToShip_->setMinimumWidth(
      lblMaxQuanAvailToShip_->fontMetrics().horizontalAdvance(QStringLiteral("(0 available to ship)  ")));
  lblMaxQuanAvailToShip_->hide();
  btnAddMarkAndQuantity_ =
      Button(QStringLiteral("Add Mark and Quantity to Ticket"), specifyGroup, "btnAddMarkAndQuantity");
  auto* balanceGroup = new QGroupBox(QStringLiteral("Ship Balance of Job"), specifyGroup);
  auto* balanceText = new QLabel(
      QStringLiteral(
          "Click the button below to add every mark and quantity that has not yet been shipped to this "
          "ticket."),
      balanceGroup);
  balanceText->setObjectName(QStringLiteral("lblShipBalance"));
  balanceText->setWordWrap(true);
  btnShipBalanceOfJob_ = Button(QStringLiteral("Ship Balance of Job"), balanceGroup, "btnShipBalanceOfJob");
  auto* balanceLayout = new QVBoxLayout(balanceGroup);
  balanceLayout->addWidget(balanceText);
  balanceLayout->addWidget(btnShipBalanceOfJob_);
  auto* quantityRow = new QHBoxLayout;
  quantityRow->addWidget(edtQuantity_);
  quantityRow->addWidget(lblMaxQuanAvailToShip_);
  auto* specifyLayout = new QVBoxLayout(specifyGroup);
  specifyLayout->addWidget(marksCaption);
  specifyLayout->addWidget(cbMarks_);
  specifyLayout->addWidget(quantityCaption);
  specifyLayout->addLayout(quantityRow);
  specifyLayout->addWidget(btnAddMarkAndQuantity_);
  specifyLayout->addStretch();
  specifyLayout->addWidget(balanceGroup);

  // Ticket in Progress
  auto* ticketGroup = new QGroupBox(QStringLiteral("Ticket in Progress"), this);
  ListViewShippingTicket_ = ReportView(ticketGroup, "ListViewShippingTicket",
                                       {QStringLiteral("Piece Mark"), QStringLiteral("Qty. to Ship")});
  ListViewShippingTicket_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListViewShippingTicket_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListViewShippingTicket_->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  btnMoveSelectionUp_ = Button(QStringLiteral("One Up"), ticketGroup, "btnMoveSelectionUp");
  btnMoveSelectionDown_ = Button(QStringLiteral("One Down"), ticketGroup, "btnMoveSelectionDown");
  btnDeleteSelectedMarks_ =
      Button(QStringLiteral("Delete Selected Mark(s)"), ticketGroup, "btnDeleteSelectedMarks");
  auto* assembliesCaption = new QLabel(QStringLiteral("Assemblies Shipping:"), ticketGroup);
  assembliesCaption->setObjectName(QStringLiteral("lblAssembliesShippingCaption"));
  lblAssembliesShipping_ = new QLabel(QStringLiteral("0"), ticketGroup);
  lblAssembliesShipping_->setObjectName(QStringLiteral("lblAssembliesShipping"));
  auto* truckCaption = new QLabel(QStringLiteral("Truck Lbs.:"), ticketGroup);
  truckCaption->setObjectName(QStringLiteral("lblTruckWeightCaption"));
  lblTruckWeight_ = new QLabel(QStringLiteral("0.00"), ticketGroup);
  lblTruckWeight_->setObjectName(QStringLiteral("lblTruckWeight"));
  auto* moveRow = new QHBoxLayout;
  moveRow->addWidget(btnMoveSelectionUp_);
  moveRow->addWidget(btnMoveSelectionDown_);
  auto* totals = new QGridLayout;
  totals->addWidget(assembliesCaption, 0, 0);
  totals->addWidget(lblAssembliesShipping_, 0, 1, Qt::AlignRight);
  totals->addWidget(truckCaption, 1, 0);
  totals->addWidget(lblTruckWeight_, 1, 1, Qt::AlignRight);
  auto* ticketLayout = new QVBoxLayout(ticketGroup);
  ticketLayout->addWidget(ListViewShippingTicket_, 1);
  ticketLayout->addLayout(moveRow);
  ticketLayout->addWidget(btnDeleteSelectedMarks_);
  ticketLayout->addLayout(totals);

  lblPleaseWait_ = new QLabel(QStringLiteral("Please wait while job info is loaded..."), this);
  lblPleaseWait_->setObjectName(QStringLiteral("lblPleaseWait"));
  btnDone_ = Button(QStringLiteral("Done"), this, "btnDone");
  btnDone_->setToolTip(QStringLiteral("Click this button when ready to print the Shipping Ticket"));
  btnCancel_ = Button(QStringLiteral("Cancel"), this, "btnCancel");
  // Both stay hidden until Timer1Timer has loaded the ticket, when they take over from the waiting
  // text.
  btnDone_->hide();
  btnCancel_->hide();

  auto* areas = new QHBoxLayout;
  areas->addWidget(statusGroup, 1);
  areas->addWidget(specifyGroup, 1);
  areas->addWidget(ticketGroup, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblPleaseWait_);
  bottom->addStretch();
  bottom->addWidget(btnDone_);
  bottom->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(areas, 1);
  layout->addLayout(bottom);

  // FormCreate
  const QScreen* screen = this->screen();
  const int screenHeight = screen ? screen->availableGeometry().height() : 0;
  // With 1040 usable pixels the window is 965 high. Below 480, or with no screen, where the height
  // counts as 0, it is 560.
  resize(900, screenHeight >= 480 ? screenHeight - 75 : 560);
  const int ticketWidth = ListViewShippingTicket_->viewport()->width();
  // The shares are worked out from the inner width of the lists. At 300 pixels the ticket's mark
  // column gets 300 * 2 / 3 - 25 = 175, the status list's mark column 139 and its quantity column
  // 70. The lower limits keep a narrow list from giving tiny or negative widths.
  ListViewShippingTicket_->setColumnWidth(0, std::max(60, ticketWidth * 2 / 3 - 25));
  const int statusWidth = ListViewMarkStatus_->viewport()->width();
  ListViewMarkStatus_->setColumnWidth(0, std::max(60, statusWidth / 3 + 39));
  ListViewMarkStatus_->setColumnWidth(1, std::max(40, statusWidth / 3 - 30));
  // The widths above follow the list's share of the window; a caption shows
  // whole however narrow that is.
  for (QTreeWidget* view : {ListViewShippingTicket_, ListViewMarkStatus_})
    for (int column = 0; column < view->columnCount(); ++column) {
      // The share is saved first because fitting the column to its caption changes the width; the
      // larger of the two is then set. A share of 70 with a caption needing 85 gives 85.
      const int share = view->columnWidth(column);
      FitListColumnToCaption(view, column);
      view->setColumnWidth(column, std::max(share, view->columnWidth(column)));
    }
  // The workspace belongs to the open job and outlives the form, so values left by an earlier
  // ticket are replaced here, before the builder starts.
  ShippingWorkspace& s = openJob_.Shipping;
  s.ShipmentDate = DateRecordToDateTime(TodayAsDateRecord());
  s.OfferTicketDateOnPrint = true;
  s.StoreTicketInHistoryOnPrint = false;

  // The box and its inner line edit are both watched, so that Enter is caught whichever of them
  // receives the key. The focus events of the marks are taken from the box alone.
  cbMarks_->installEventFilter(this);
  cbMarks_->lineEdit()->installEventFilter(this);
  edtQuantity_->installEventFilter(this);
  ListViewShippingTicket_->installEventFilter(this);
  connect(btnAddMarkAndQuantity_, &QPushButton::clicked, this,
          &TfrmShippingTicketMarksAndQuantities::btnAddMarkAndQuantityClick);
  connect(edtQuantity_, &QLineEdit::returnPressed, this,
          &TfrmShippingTicketMarksAndQuantities::btnAddMarkAndQuantityClick);
  connect(btnShipBalanceOfJob_, &QPushButton::clicked, this,
          &TfrmShippingTicketMarksAndQuantities::btnShipBalanceOfJobClick);
  connect(btnMoveSelectionUp_, &QPushButton::clicked, this,
          &TfrmShippingTicketMarksAndQuantities::btnMoveSelectionUpClick);
  connect(btnMoveSelectionDown_, &QPushButton::clicked, this,
          &TfrmShippingTicketMarksAndQuantities::btnMoveSelectionDownClick);
  connect(btnDeleteSelectedMarks_, &QPushButton::clicked, this,
          &TfrmShippingTicketMarksAndQuantities::btnDeleteSelectedMarksClick);
  connect(btnDone_, &QPushButton::clicked, this, &TfrmShippingTicketMarksAndQuantities::btnDoneClick);
  connect(btnCancel_, &QPushButton::clicked, this, &TfrmShippingTicketMarksAndQuantities::btnCancelClick);
  connect(ListViewMarkStatus_, &QTreeWidget::itemDoubleClicked, this,
          &TfrmShippingTicketMarksAndQuantities::ListViewMarkStatusDblClick);
  // clicked, unlike toggled, is not sent for setChecked, so the reset in Timer1Timer does not run
  // this handler before the lists are loaded.
  connect(cbHideZeroQuans_, &QCheckBox::clicked, this,
          &TfrmShippingTicketMarksAndQuantities::cbHideZeroQuansClick);
  connect(ListViewShippingTicket_, &QTreeWidget::itemSelectionChanged, this,
          &TfrmShippingTicketMarksAndQuantities::UpdateTicketButtons);
}

void TfrmShippingTicketMarksAndQuantities::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (OnShowEventPreviouslyEncountered) return;
  OnShowEventPreviouslyEncountered = true;
  // The short delay lets the window appear with its waiting text before the load blocks the event
  // loop. The flag above keeps a later show event from loading a second time, and with this as the
  // context the timer does nothing once the form is gone.
  QTimer::singleShot(300, this, [this] { Timer1Timer(); });
}

// Loads the ticket: sets the busy state, reads the printout options, starts the builder, and then
// either fills the controls or rejects the form. Every way through reaches the code that ends the
// busy state, as long as what is thrown derives from std::exception.
void TfrmShippingTicketMarksAndQuantities::Timer1Timer() {
  busy_ = true;
  DisableFormAndMenusForBusyState(this, nullptr, Qt::WaitCursor);
  abortTicket_ = false;
  bool started = false;
  try {
    // The weights are rounded as the job's printout options say.
    LoadPrintoutInfo(openJob_, info_, false);
    // The builder asks its questions through these callbacks while Start runs. Each one hides the
    // waiting text before its window opens, or, for the choice of ticket, returns the number
    // picked there.
    TicketBuilderDialogs dialogs;
    dialogs.ShowBadDetailQuantities = [this](const std::vector<std::string>& marks) {
      lblPleaseWait_->hide();
      TfrmShowMarksWithBadDetailItemQuantities dialog(marks, this);
      dialog.exec();
    };
    dialogs.ShowDuplicateMarks = [this](const std::vector<std::string>& marks) {
      lblPleaseWait_->hide();
      TfrmShowDuplicateMajorMarks dialog(marks, this);
      dialog.exec();
    };
    dialogs.ChooseTicket = [this](int ticketCount, const TTicketDateList& dates) {
      TfrmChooseExistingTicketOrCreateNewOne dialog(dates, ticketCount, this);
      dialog.exec();
      // The number is read whatever way the dialog was closed, so the dialog itself must hold a
      // meaningful number after a cancel too.
      return dialog.TicketNumberToRetrieve();
    };
    // Decimals and rounding are handed over once, at the start, so LoadPrintoutInfo has to come
    // first.
    started = builder_.Start(info_.DecimalPlaces, info_.ForceRoundUp, dialogs);
  } catch (const std::exception& e) {
    // The job's files could not be read: the form must not stay busy.
    lblPleaseWait_->hide();
    ShowErrorMessage(e.what());
  }
  lblPleaseWait_->hide();
  EnableFormAfterBusyState(this, Qt::ArrowCursor, cbMarks_);
  busy_ = false;
  // started is false when Start returned false and also when something was thrown, so both end in
  // a rejected form. The busy state is already over by then.
  if (!started) {
    abortTicket_ = true;
    reject();
    return;
  }
  cbHideZeroQuans_->setChecked(false);
  LoadPieceMarkStatusControl();
  LoadDropDownBoxWithMarksRemainingToShip();
  LoadTicketList();
  UpdateTicketButtons();
  UpdateAssemblyCountAndTruckWeightLabels();
  btnDone_->show();
  btnCancel_->show();
  cbMarks_->setFocus();
}

// Rebuilds the whole list from the builder's rows, which also drops the selection. Updates are off
// meanwhile, so the list does not flicker through the half-filled states.
void TfrmShippingTicketMarksAndQuantities::LoadPieceMarkStatusControl() {
  ListViewMarkStatus_->setUpdatesEnabled(false);
  ListViewMarkStatus_->clear();
  QList<QTreeWidgetItem*> rows;
  for (const TicketStatusRow& row : builder_.StatusRows()) {
    // The quantity is written as a plain number, without separators. ListViewMarkStatusDblClick
    // compares this text with "0" to recognise a mark with nothing left.
    auto* item = new QTreeWidgetItem({AnsiToQString(row.Text), QString::number(row.Available),
                                      QString::fromStdString(TwoDecimalsWithSeparators(row.LbsEach))});
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    rows.append(item);
  }
  ListViewMarkStatus_->addTopLevelItems(rows);
  ListViewMarkStatus_->setUpdatesEnabled(true);
}

void TfrmShippingTicketMarksAndQuantities::LoadDropDownBoxWithMarksRemainingToShip() {
  const QString typed = cbMarks_->currentText();
  QStringList entries;
  for (const std::string& mark : builder_.DropDown()) entries << AnsiToQString(mark);
  // Clearing the box also empties its text, and each step would send change signals. They are
  // blocked, and the text typed so far is put back with no entry selected, so a reload does not
  // lose the user's input.
  cbMarks_->blockSignals(true);
  cbMarks_->clear();
  cbMarks_->addItems(entries);
  cbMarks_->setCurrentIndex(-1);
  cbMarks_->setEditText(typed);
  cbMarks_->blockSignals(false);
  btnShipBalanceOfJob_->setEnabled(builder_.ShipBalanceEnabled());
}

void TfrmShippingTicketMarksAndQuantities::LoadTicketList() {
  const ShippingWorkspace& s = openJob_.Shipping;
  ListViewShippingTicket_->setUpdatesEnabled(false);
  ListViewShippingTicket_->clear();
  QList<QTreeWidgetItem*> rows;
  for (int line = 1; line <= s.num_marks_to_print; ++line) {
    const auto at = static_cast<std::size_t>(line - 1);
    const shipping_ticket_record& r =
        s.shipping_ticket_info[static_cast<std::size_t>(s.TicketMarkIndexes[at] - 1)];
    auto* item = new QTreeWidgetItem({AnsiToQString(TrimTrailingSpaces(FixedCharsToString(r.major_mark))),
                                      QString::number(s.TicketQuantities[at])});
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    rows.append(item);
  }
  ListViewShippingTicket_->addTopLevelItems(rows);
  ListViewShippingTicket_->setUpdatesEnabled(true);
}

// Must follow each change of the ticket's contents, as it also decides whether Done can be
// pressed.
void TfrmShippingTicketMarksAndQuantities::UpdateAssemblyCountAndTruckWeightLabels() {
  lblAssembliesShipping_->setText(QString::number(builder_.AssembliesShipping()));
  lblTruckWeight_->setText(QString::fromStdString(TwoDecimalsWithSeparators(builder_.TruckWeight())));
  btnDone_->setEnabled(builder_.DoneEnabled());
}

// Looks at the selection alone. Whether a move is possible, for example from the first line
// upwards, is left to the builder's answer.
void TfrmShippingTicketMarksAndQuantities::UpdateTicketButtons() {
  const bool any = !ListViewShippingTicket_->selectedItems().isEmpty();
  btnMoveSelectionUp_->setEnabled(any);
  btnMoveSelectionDown_->setEnabled(any);
  btnDeleteSelectedMarks_->setEnabled(any);
}

std::vector<int> TfrmShippingTicketMarksAndQuantities::SelectedTicketLines() const {
  std::vector<int> lines;
  // The result is in ascending order and counts from 1: with rows 0 and 2 selected it is 1, 3. An
  // empty selection gives an empty list.
  for (int row = 0; row < ListViewShippingTicket_->topLevelItemCount(); ++row)
    if (ListViewShippingTicket_->topLevelItem(row)->isSelected()) lines.push_back(row + 1);
  return lines;
}

void TfrmShippingTicketMarksAndQuantities::SelectTicketLine(int line) {
  QTreeWidgetItem* item = ListViewShippingTicket_->topLevelItem(line - 1);
  // A line outside the list gives a null item, and the selection is then left as it is.
  if (!item) return;
  ListViewShippingTicket_->clearSelection();
  ListViewShippingTicket_->setCurrentItem(item);
  item->setSelected(true);
  ListViewShippingTicket_->scrollToItem(item);
  ListViewShippingTicket_->setFocus();
}

void TfrmShippingTicketMarksAndQuantities::ClearEntryBoxes() {
  cbMarks_->setCurrentIndex(-1);
  cbMarks_->setEditText(QString());
  edtQuantity_->clear();
  cbMarks_->setFocus();
}

// Matches the typed text to an entry of the drop-down list. On a match the box takes the entry's
// own spelling. Without one, an entry still selected from before is dropped but the typed text
// stays, so the index never points to a mark other than the one shown.
void TfrmShippingTicketMarksAndQuantities::cbMarksExit() {
  const QString typed = cbMarks_->currentText();
  const int entry = builder_.FindDropDownEntry(QStringToAnsi(typed));
  if (entry >= 0) {
    cbMarks_->setCurrentIndex(entry);
    cbMarks_->setEditText(cbMarks_->itemText(entry));
  } else if (cbMarks_->currentIndex() >= 0) {
    cbMarks_->setCurrentIndex(-1);
    // Setting the index to -1 empties the edit text, so the saved text has to be put back.
    cbMarks_->setEditText(typed);
  }
}

// Shows how much of the mark can be shipped. The same builder call also sets the limit for the
// quantity, which is why the Add handler repeats it.
void TfrmShippingTicketMarksAndQuantities::edtQuantityEnter() {
  lblMaxQuanAvailToShip_->setText(
      AnsiToQString(builder_.EnterQuantity(QStringToAnsi(cbMarks_->currentText()))));
  lblMaxQuanAvailToShip_->show();
}

void TfrmShippingTicketMarksAndQuantities::btnAddMarkAndQuantityClick() {
  if (busy_) return;
  // The mark is resolved again here, so the Add does not depend on the marks box having lost the
  // focus first.
  cbMarksExit();
  const std::string mark = QStringToAnsi(cbMarks_->currentText());
  // The bound of the quantity is what the mark has left as the Add runs.
  builder_.EnterQuantity(mark);
  const bool added = builder_.Add(mark, QStringToAnsi(edtQuantity_->text()));
  // A refused quantity keeps both boxes filled and selects the number for retyping; a full ticket
  // sends the user to Done. Any other outcome goes on to clear the boxes, even if nothing was
  // added.
  switch (builder_.LastAddOutcome()) {
    case ShippingTicketBuilder::TAddOutcome::QuantityRefused:
      edtQuantity_->setFocus();
      edtQuantity_->selectAll();
      return;
    case ShippingTicketBuilder::TAddOutcome::TicketFull:
      btnDone_->setFocus();
      return;
    default:
      break;
  }
  if (added) {
    LoadPieceMarkStatusControl();
    LoadDropDownBoxWithMarksRemainingToShip();
    LoadTicketList();
    // On an empty list the row asked for is -1, which gives null, and the scrolling is skipped.
    if (QTreeWidgetItem* last =
            ListViewShippingTicket_->topLevelItem(ListViewShippingTicket_->topLevelItemCount() - 1))
      ListViewShippingTicket_->scrollToItem(last);
    UpdateAssemblyCountAndTruckWeightLabels();
  }
  ClearEntryBoxes();
}

void TfrmShippingTicketMarksAndQuantities::btnShipBalanceOfJobClick() {
  if (busy_) return;
  // Disabled before the work starts, so that a second click cannot add the balance again. After a
  // success the reload of the drop-down list sets the button as the builder says.
  btnShipBalanceOfJob_->setEnabled(false);
  if (!builder_.ShipBalance()) return;
  LoadPieceMarkStatusControl();
  LoadDropDownBoxWithMarksRemainingToShip();
  LoadTicketList();
  UpdateAssemblyCountAndTruckWeightLabels();
  btnDone_->setFocus();
}

void TfrmShippingTicketMarksAndQuantities::btnMoveSelectionUpClick() {
  btnMoveSelectionUp_->setEnabled(false);
  const std::vector<int> lines = SelectedTicketLines();
  if (builder_.MoveUp(lines)) {
    LoadTicketList();
    SelectTicketLine(lines[0] - 1);
  }
  UpdateTicketButtons();
}

void TfrmShippingTicketMarksAndQuantities::btnMoveSelectionDownClick() {
  btnMoveSelectionDown_->setEnabled(false);
  const std::vector<int> lines = SelectedTicketLines();
  if (builder_.MoveDown(lines)) {
    LoadTicketList();
    SelectTicketLine(lines[0] + 1);
  }
  UpdateTicketButtons();
}

void TfrmShippingTicketMarksAndQuantities::btnDeleteSelectedMarksClick() {
  btnDeleteSelectedMarks_->setEnabled(false);
  // When nothing was deleted, the lists are still right and the selection still stands, so it is
  // enough to set the buttons again. Otherwise everything is reloaded, since the quantities left
  // to ship and the totals depend on the ticket's lines.
  if (!builder_.DeleteLines(SelectedTicketLines())) {
    UpdateTicketButtons();
    return;
  }
  LoadPieceMarkStatusControl();
  LoadDropDownBoxWithMarksRemainingToShip();
  LoadTicketList();
  UpdateAssemblyCountAndTruckWeightLabels();
  UpdateTicketButtons();
  cbMarks_->setFocus();
}

void TfrmShippingTicketMarksAndQuantities::ListViewMarkStatusDblClick() {
  const QList<QTreeWidgetItem*> selected = ListViewMarkStatus_->selectedItems();
  if (selected.size() != 1) return;
  if (selected[0]->text(1) == QStringLiteral("0")) {
    ShowInformationMessage(
        "All items for the mark you selected have already been shipped.  Select another mark that has at "
        "least (1) "
        "item remaining to ship.");
    return;
  }
  cbMarks_->setEditText(selected[0]->text(0));
  cbMarksExit();
  ListViewMarkStatus_->clearSelection();
  edtQuantity_->setFocus();
  // Called directly because setFocus sends no focus event when the quantity box already has the
  // focus, and the limit would then still be that of the previous mark.
  edtQuantityEnter();
}

void TfrmShippingTicketMarksAndQuantities::cbHideZeroQuansClick() {
  const bool hide = cbHideZeroQuans_->isChecked();
  lblDirections_->setText(QString::fromLatin1(hide ? kDirectionsHiding : kDirectionsShowingAll));
  // The choice affects the status rows only, so the drop-down list and the ticket are not
  // reloaded.
  builder_.SetHideFullyShipped(hide);
  LoadPieceMarkStatusControl();
}

void TfrmShippingTicketMarksAndQuantities::btnDoneClick() {
  if (busy_ || !builder_.DoneEnabled()) return;
  // The callback is how FinishTicket asks for the history details; it returns true when that
  // dialog was accepted. The printout info is passed along because finishing may change it.
  const TicketDoneResult result = FinishTicket(openJob_.Shipping, info_, [this](ShippingWorkspace& shipping) {
    TfrmShippingHistoryUpdate dialog(shipping, this);
    return dialog.exec() == QDialog::Accepted;
  });
  if (result.PrintoutInfoChanged) {
    // The retrieved ticket's header is what the print dialog shows next.
    try {
      // The hold is checked before the file is written and raises a KvError if it no longer
      // stands. Such an error is shown, but the form still closes if the result says so.
      openJob_.RaiseUnlessHoldStands(JobWrite::PrintoutOptions);
      WritePrintoutInfoFile(info_, PrintoutInfoFileName(openJob_.Slot(kOpenJobSlot)));
    } catch (const KvError& e) {
      ShowErrorMessage(e.what());
    }
  }
  // Close can be false after the printout info was written; the form then stays open with the
  // ticket as it is.
  if (!result.Close) return;
  abortTicket_ = false;
  accept();
}

void TfrmShippingTicketMarksAndQuantities::btnCancelClick() {
  if (busy_) return;
  abortTicket_ = true;
  // An empty ticket is dropped without a question. Answering No takes back the abort flag, so
  // closeEvent goes on refusing to close the form while it is busy.
  if (openJob_.Shipping.num_marks_to_print > 0 &&
      !AskYesNo("Are you sure you want to cancel this Shipping Ticket?")) {
    abortTicket_ = false;
    return;
  }
  reject();
}

void TfrmShippingTicketMarksAndQuantities::closeEvent(QCloseEvent* event) {
  // A close request is refused during loading, when the builder is still at work, unless the
  // ticket is already being given up.
  if (busy_ && !abortTicket_)
    event->ignore();
  else
    QDialog::closeEvent(event);
}

void TfrmShippingTicketMarksAndQuantities::keyPressEvent(QKeyEvent* event) {
  // Esc would end the form without a decision; Ctrl+Home and Ctrl+End are
  // swallowed as the form always has.
  if (event->key() == Qt::Key_Escape) return;
  if ((event->key() == Qt::Key_Home || event->key() == Qt::Key_End) &&
      event->modifiers() == Qt::ControlModifier)
    return;
  QDialog::keyPressEvent(event);
}

// Handles the keys and focus changes of the entry boxes and the ticket list. Returning true
// swallows a key; the focus events are acted on and then passed on, as the widgets need them for
// their own work.
bool TfrmShippingTicketMarksAndQuantities::eventFilter(QObject* watched, QEvent* event) {
  const bool marksBox = watched == cbMarks_ || watched == cbMarks_->lineEdit();
  if (marksBox && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Moving on also makes the marks box lose the focus, so the typed mark is resolved before
      // the quantity's limit is looked up.
      edtQuantity_->setFocus();
      return true;
    }
  }
  if (watched == cbMarks_ && event->type() == QEvent::FocusOut) cbMarksExit();
  if (watched == edtQuantity_ && event->type() == QEvent::FocusIn) edtQuantityEnter();
  // The amount shown applies to the mark as it was when the quantity box was entered, so it is
  // hidden as soon as the user leaves.
  if (watched == edtQuantity_ && event->type() == QEvent::FocusOut) lblMaxQuanAvailToShip_->hide();
  if (watched == ListViewShippingTicket_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
      SelectAllListItems(ListViewShippingTicket_);
      return true;
    }
    // With nothing selected the key is not swallowed but goes on to the list.
    if (key->key() == Qt::Key_Delete && !ListViewShippingTicket_->selectedItems().isEmpty()) {
      btnDeleteSelectedMarksClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kv
