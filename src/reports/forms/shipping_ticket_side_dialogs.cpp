/*
 * Shows the questions and notices around a shipping ticket and keeps the answers for the caller to
 * read. The two kinds of list window open empty and fill themselves once, after their first
 * showing, behind a busy state. The ticket chooser answers with a number in which zero stands for
 * a new ticket, while the mark lists only inform. The date dialog writes straight into the
 * caller's workspace, which therefore has to outlive it.
 */
#include "reports/forms/shipping_ticket_side_dialogs.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "reports/forms/buttons_only_window.h"
#include "reports/shipping_ticket_history.h"
#include "shared/forms/busy_state.h"
#include "shared/forms/qt_text.h"
#include "shared/forms/wrapped_text_room.h"

namespace kv {
namespace {

// No title-bar buttons: these dialogs end through their own buttons.

QLabel* WrappedLabel(const QString& text, QWidget* parent, const char* name) {
  // The parent owns the label, so callers need not delete it. With word wrap on, the height
  // depends on the width, so a dialog has to leave room for the text.
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  return label;
}

// QDialog turns Escape into reject(), so the key handlers here test for it first and return
// without calling the base class.
bool IsEscape(QKeyEvent* event) { return event->key() == Qt::Key_Escape; }

}  // namespace

// Goes through the calendar fields, so a time of day is dropped and two values from the same day
// compare equal. The history-update dialog relies on this.
QDate TicketDateToQDate(TDateTime date) {
  const TDateRecord r = DateTimeToDateRecord(date);
  return QDate(r.Year, r.Month, r.Day);
}

// Expects a valid date: an invalid QDate reads as 0 for year, month and day. The casts only narrow
// Qt's int values to the record's 16-bit fields.
TDateTime QDateToTicketDate(const QDate& date) {
  return DateRecordToDateTime(TDateRecord{static_cast<std::uint16_t>(date.year()),
                                          static_cast<std::uint16_t>(date.month()),
                                          static_cast<std::uint16_t>(date.day())});
}

// ---- choose an existing ticket or create a new one ----

TfrmChooseExistingTicketOrCreateNewOne::TfrmChooseExistingTicketOrCreateNewOne(const TTicketDateList& dates,
                                                                               int ticketCount,
                                                                               QWidget* parent)
    : QDialog(parent, kButtonsOnly), dates_(dates), ticketCount_(ticketCount) {
  // Only the widgets are built here. The list stays empty until Timer1Timer runs, so a count of 0
  // right after construction is normal.
  setObjectName(QStringLiteral("frmChooseExistingTicketOrCreateNewOne"));
  setWindowTitle(QStringLiteral("Choose Existing Ticket or Create New One"));
  auto* header = new QLabel(QStringLiteral("Existing Ticket(s):"), this);
  header->setObjectName(QStringLiteral("lblHeader"));
  lstbxTickets_ = new QListWidget(this);
  lstbxTickets_->setObjectName(QStringLiteral("lstbxTickets"));
  lstbxTickets_->setSelectionMode(QAbstractItemView::SingleSelection);
  auto* instructions = WrappedLabel(
      QStringLiteral(
          "Shipping Tickets created on the dates listed at the left can be retrieved so that they can be "
          "re-printed with or without changes.  To do so, select a ticket to retrieve, and click "
          "\"Retrieve Selected Existing Ticket.\"  You can also just double-click an existing ticket to "
          "retrieve it.  To start with a fresh ticket instead, click \"Create New Ticket.\""),
      this, "lblInstructions");
  btnRetrieveSelectedExistingTicket_ =
      new QPushButton(QStringLiteral("Retrieve Selected Existing Ticket"), this);
  btnRetrieveSelectedExistingTicket_->setObjectName(QStringLiteral("btnRetrieveSelectedExistingTicket"));
  btnCreateNewTicket_ = new QPushButton(QStringLiteral("Create New Ticket"), this);
  btnCreateNewTicket_->setObjectName(QStringLiteral("btnCreateNewTicket"));

  auto* left = new QVBoxLayout;
  left->addWidget(header);
  left->addWidget(lstbxTickets_, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(instructions);
  right->addStretch();
  right->addWidget(btnRetrieveSelectedExistingTicket_);
  right->addWidget(btnCreateNewTicket_);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addLayout(right, 1);
  ReserveRoomForWrappedText(this, 48);
  // Takes the larger of the size reached so far and 560 by 300, so the room reserved above is not
  // lost: 480 by 340 becomes 560 by 340.
  resize(std::max(width(), 560), std::max(height(), 300));

  connect(btnRetrieveSelectedExistingTicket_, &QPushButton::clicked, this,
          &TfrmChooseExistingTicketOrCreateNewOne::btnRetrieveSelectedExistingTicketClick);
  // The signal passes the clicked item, but the slot takes no argument and reads the current row,
  // which the double-click has already set to that item.
  connect(lstbxTickets_, &QListWidget::itemDoubleClicked, this,
          &TfrmChooseExistingTicketOrCreateNewOne::btnRetrieveSelectedExistingTicketClick);
  connect(btnCreateNewTicket_, &QPushButton::clicked, this,
          &TfrmChooseExistingTicketOrCreateNewOne::btnCreateNewTicketClick);
}

void TfrmChooseExistingTicketOrCreateNewOne::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog gets a show event each time it is shown again after being hidden. The flag lets only
  // the first one start the timer.
  if (OnShowEventPreviouslyEncountered) return;
  OnShowEventPreviouslyEncountered = true;
  // The delay leaves time for the window to appear before it goes busy. Passing this as the
  // context cancels the call if the dialog is destroyed within the 300 ms.
  QTimer::singleShot(300, this, [this] { Timer1Timer(); });
}

void TfrmChooseExistingTicketOrCreateNewOne::Timer1Timer() {
  // The method is public and may be called before the timer fires. The later call then finds rows
  // in the list and leaves, so no ticket is listed twice.
  if (busy_ || lstbxTickets_->count() > 0) return;
  busy_ = true;
  DisableFormAndMenusForBusyState(this, nullptr, Qt::WaitCursor);
  // The smaller of the two limits keeps the index inside dates_: a ticketCount of 5 with 3 dates
  // gives three rows, and a count of 0 gives none.
  const int count = std::min(ticketCount_, static_cast<int>(dates_.size()));
  for (int i = 1; i <= count; ++i) {
    TDateRecord date{};
    bool invalid = false;
    // Tickets are numbered from 1 and dates_ from 0, hence i - 1 for ticket i. The record and the
    // flag are fresh in each pass, so a bad date does not affect the next one.
    ParseDateText(dates_[static_cast<std::size_t>(i - 1)], date, invalid);
    // A date the history cannot give is shown as stored rather than hidden.
    const std::string text =
        invalid ? dates_[static_cast<std::size_t>(i - 1)] : ShortDateText(DateRecordToDateTime(date));
    // The number in front is the row plus one, and the retrieve handler works it out again from
    // the row alone. The rows must therefore stay in this order, without sorting or gaps.
    lstbxTickets_->addItem(QString::number(i) + QStringLiteral(")  ") + AnsiToQString(text));
  }
  // The last row becomes current, so the retrieve button works without a click in the list first.
  // An empty list has no row to select.
  if (lstbxTickets_->count() > 0) lstbxTickets_->setCurrentRow(lstbxTickets_->count() - 1);
  EnableFormAfterBusyState(this, Qt::ArrowCursor, lstbxTickets_);
  busy_ = false;
}

void TfrmChooseExistingTicketOrCreateNewOne::btnRetrieveSelectedExistingTicketClick() {
  if (busy_) return;
  // currentRow() is -1 when nothing is current, as in an empty list. The dialog then stays open
  // and the user can still ask for a new ticket.
  const int row = lstbxTickets_->currentRow();
  if (row < 0) return;
  // The first row is ticket 1, so a stored choice is above 0, and RetrieveExistingTicket can use
  // that as its test. It is set before accept() so that the caller finds it when the dialog ends.
  ticketNumberToRetrieve_ = row + 1;
  accept();
}

void TfrmChooseExistingTicketOrCreateNewOne::btnCreateNewTicketClick() {
  if (busy_) return;
  // Zero marks a new ticket. The dialog ends as rejected, so this is an ordinary answer and not a
  // failure.
  ticketNumberToRetrieve_ = 0;
  reject();
}

void TfrmChooseExistingTicketOrCreateNewOne::closeEvent(QCloseEvent* event) {
  // Catches a close request that comes from the window system while the list is being filled. At
  // other times the base class treats the close as a rejection, which leaves the number at 0, a
  // new ticket.
  if (busy_)
    event->ignore();
  else
    QDialog::closeEvent(event);
}

void TfrmChooseExistingTicketOrCreateNewOne::keyPressEvent(QKeyEvent* event) {
  if (IsEscape(event)) return;
  QDialog::keyPressEvent(event);
}

// ---- the lists of marks that keep a ticket from being built ----

TTicketMarkListDialog::TTicketMarkListDialog(const QString& caption, const QString& explanation,
                                             const QString& listCaption, const QString& advice,
                                             std::vector<std::string> marks, QWidget* parent)
    : QDialog(parent, kButtonsOnly), marks_(std::move(marks)) {
  // Shared by both error lists, which differ only in their texts and object names. The marks were
  // moved into marks_ and reach the list widget at the first showing.
  setWindowTitle(caption);
  lbMarkList_ = new QListWidget(this);
  lbMarkList_->setObjectName(QStringLiteral("lbMarkList"));
  // Marks are shown as stored, blanks included.
  lbMarkList_->setFont(QFont(QStringLiteral("Monospace")));
  btbtnOk_ = new QPushButton(QStringLiteral("Ok"), this);
  btbtnOk_->setObjectName(QStringLiteral("btbtnOk"));
  // As the default button, Ok also answers the Enter key. It is the one button here, and its click
  // accepts the dialog.
  btbtnOk_->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(WrappedLabel(explanation, this, "Label1"));
  layout->addWidget(WrappedLabel(listCaption, this, "Label2"));
  layout->addWidget(lbMarkList_, 1);
  layout->addWidget(WrappedLabel(advice, this, "Label3"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btbtnOk_);
  layout->addLayout(buttons);
  resize(460, 420);
  connect(btbtnOk_, &QPushButton::clicked, this, &QDialog::accept);
}

void TTicketMarkListDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The list is filled at the first showing only. Unlike the ticket chooser, this dialog does the
  // work inside the show event itself, without a timer.
  if (OnShowEventPreviouslyEncountered) return;
  OnShowEventPreviouslyEncountered = true;
  DisableFormAndMenusForBusyState(this, nullptr, Qt::WaitCursor);
  lbMarkList_->clear();
  for (const std::string& mark : marks_) {
    const QString text = AnsiToQString(mark);
    // Keeps the first of several equal marks, in the order given: A1, B2, A1 becomes two rows, A1
    // and B2. The whole text is compared, so marks that differ only in case or in blanks stay
    // separate.
    if (lbMarkList_->findItems(text, Qt::MatchExactly).isEmpty()) lbMarkList_->addItem(text);
  }
  EnableFormAfterBusyState(this, Qt::ArrowCursor, btbtnOk_);
}

void TTicketMarkListDialog::keyPressEvent(QKeyEvent* event) {
  if (IsEscape(event)) return;
  QDialog::keyPressEvent(event);
}

TfrmShowMarksWithBadDetailItemQuantities::TfrmShowMarksWithBadDetailItemQuantities(
    std::vector<std::string> marks, QWidget* parent)
    : TTicketMarkListDialog(
          QStringLiteral("Error: Bad Detail Item Quantities"),
          QStringLiteral(
              "One or more detail items was found to have an invalid quantity, and this prevents the "
              "Shipping Ticket from being able to be printed.  All detail item quantities must be "
              "multiples of their respective main member's quantity."),
          QStringLiteral("Here are the major marks that have invalid detail item quantities:"),
          QStringLiteral(
              "Fix these errors at the Material Entry Screen, and try the Shipping Ticket again.  If you "
              "need more information on detail item quantities, refer to the User's Guide in the Help "
              "menu."),
          std::move(marks), parent) {
  // The base constructor sets no object name, so each derived dialog gives its own.
  setObjectName(QStringLiteral("frmShowMarksWithBadDetailItemQuantities"));
}

TfrmShowDuplicateMajorMarks::TfrmShowDuplicateMajorMarks(std::vector<std::string> marks, QWidget* parent)
    : TTicketMarkListDialog(
          QStringLiteral("Error: Duplicate Major Marks"),
          QStringLiteral(
              "One or more major marks is duplicated in this job, and this prevents the Shipping Ticket "
              "from being printed.  All major marks must be unique within a job."),
          QStringLiteral("Here are the major marks that are duplicated:"),
          QStringLiteral(
              "Fix these errors at the Material Entry Screen, and try the Shipping Ticket again.  If you "
              "need more information on the duplicate piece mark restriction, refer to the User's Guide "
              "in the Help menu (see the Production-Control and Job Sequencing chapters)."),
          std::move(marks), parent) {
  setObjectName(QStringLiteral("frmShowDuplicateMajorMarks"));
}

// ---- the date a ticket is stored with ----

TfrmShippingHistoryUpdate::TfrmShippingHistoryUpdate(ShippingWorkspace& shipping, QWidget* parent)
    : QDialog(parent, kButtonsOnly), shipping_(shipping) {
  setObjectName(QStringLiteral("frmShippingHistoryUpdate"));
  setWindowTitle(QStringLiteral("Update Production-Control History"));
  lblInstructions_ = WrappedLabel(QString(), this, "lblInstructions");
  auto* label1 = new QLabel(QStringLiteral("Date to Record in Production-Control History:"), this);
  label1->setObjectName(QStringLiteral("Label1"));
  // The picker starts with the workspace's date, and its change signal is connected only further
  // down, so this starting value is not written back.
  DateTimePicker1_ = new QDateEdit(TicketDateToQDate(shipping_.ShipmentDate), this);
  DateTimePicker1_->setObjectName(QStringLiteral("DateTimePicker1"));
  DateTimePicker1_->setCalendarPopup(true);
  auto* update = new QPushButton(QStringLiteral("Update Production-Control History"), this);
  update->setObjectName(QStringLiteral("btnUpdate"));
  // Enter therefore stores the date. Leaving without it takes a click on Cancel, since Escape is
  // ignored.
  update->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblInstructions_, 1);
  auto* dateRow = new QHBoxLayout;
  dateRow->addWidget(label1);
  dateRow->addWidget(DateTimePicker1_);
  dateRow->addStretch();
  layout->addLayout(dateRow);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(update);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // The instructions depend only on the date the dialog starts with, so they
  // are written before the dialog is sized for them.
  QString text = QStringLiteral(
      "Specifying the correct shipment date is critical when updating the production-control history file.");
  // The dialog is not told whether the ticket was retrieved; a shipment date other than today
  // stands for that. Both sides become QDate first, so that a time of day cannot make two values
  // of the same day differ.
  if (TicketDateToQDate(shipping_.ShipmentDate) !=
      TicketDateToQDate(DateRecordToDateTime(TodayAsDateRecord())))
    text += QStringLiteral(
        "\n\nThis shipping ticket was one you retrieved from the job's Production-Control history.  Note "
        "that the "
        "original date on which the ticket was printed - not today's date - has been loaded into the "
        "date-picker "
        "below.  You can change it if you so wish.");
  text += QStringLiteral(
      "\n\nSelect the date that is to appear on the printed shipping ticket and to be stored in the job's "
      "production-control history.  When finished, click the \"Update Production-Control History\" button.");
  lblInstructions_->setText(text);
  ReserveRoomForWrappedText(this);

  // Runs at each change the picker reports and not just at the end, so the workspace follows the
  // picker while the dialog is open.
  connect(DateTimePicker1_, &QDateEdit::dateChanged, this,
          [this](const QDate& date) { shipping_.ShipmentDate = QDateToTicketDate(date); });
  connect(update, &QPushButton::clicked, this, &TfrmShippingHistoryUpdate::btnUpdateClick);
  connect(cancel, &QPushButton::clicked, this, &TfrmShippingHistoryUpdate::btnCancelClick);
}

void TfrmShippingHistoryUpdate::btnUpdateClick() {
  // Ignores a second click that arrives while the first is still being handled.
  if (updating_) return;
  updating_ = true;
  // The text is made here and not at each change, so it is brought up to date only on acceptance.
  // It has to be set before accept(), because the caller may read it as soon as the dialog ends.
  shipping_.ShipmentDateText = ShortDateText(shipping_.ShipmentDate);
  accept();
  updating_ = false;
}

void TfrmShippingHistoryUpdate::btnCancelClick() { reject(); }

void TfrmShippingHistoryUpdate::keyPressEvent(QKeyEvent* event) {
  if (IsEscape(event)) return;
  QDialog::keyPressEvent(event);
}

}  // namespace kv
