#pragma once
// The small dialogs the shipping-ticket builder opens:
//
//   choose ticket     "Choose Existing Ticket or Create New One": the
//                     tickets stored in the job's history, by number and
//                     date, the newest selected; a ticket to revise, or a
//                     new one
//   bad quantities    "Error: Bad Detail Item Quantities": the major marks
//                     whose details are not multiples of their assembly
//   duplicate marks   "Error: Duplicate Major Marks": the major marks that
//                     stand more than once in the job
//   history update    "Update Production-Control History": the date the
//                     ticket is stored and printed with
//
// Each closes only through its own buttons (no title-bar buttons, Esc does
// nothing; the choose-ticket dialog not at all while it fills its list).
// They show and collect; the builder (shipping_ticket_builder.h) decides.
#include <QDialog>
#include <string>
#include <vector>

#include "store/shipping_workspace.h"

class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;

namespace kv {

class TfrmChooseExistingTicketOrCreateNewOne final : public QDialog {
  Q_OBJECT
 public:
  // dates: "mm/dd/yyyy" of stored tickets 1..ticketCount.
  TfrmChooseExistingTicketOrCreateNewOne(const TTicketDateList& dates, int ticketCount,
                                         QWidget* parent = nullptr);

  // The list filled (the first showing's timer runs it).
  void Timer1Timer();
  void btnRetrieveSelectedExistingTicketClick();
  void btnCreateNewTicketClick();

  bool RetrieveExistingTicket() const { return ticketNumberToRetrieve_ > 0; }
  int TicketNumberToRetrieve() const { return ticketNumberToRetrieve_; }
  QListWidget* Tickets() const { return lstbxTickets_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TTicketDateList dates_;
  int ticketCount_;
  int ticketNumberToRetrieve_ = 0;
  bool OnShowEventPreviouslyEncountered = false;
  bool busy_ = false;
  QListWidget* lstbxTickets_;
  QPushButton* btnRetrieveSelectedExistingTicket_;
  QPushButton* btnCreateNewTicket_;
};

// The two lists of marks that keep a ticket from being built; each mark as
// stored (19 characters), once.
class TTicketMarkListDialog : public QDialog {
  Q_OBJECT

 protected:
  TTicketMarkListDialog(const QString& caption, const QString& explanation, const QString& listCaption,
                        const QString& advice, std::vector<std::string> marks, QWidget* parent);
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::vector<std::string> marks_;
  bool OnShowEventPreviouslyEncountered = false;
  QListWidget* lbMarkList_;
  QPushButton* btbtnOk_;
};

class TfrmShowMarksWithBadDetailItemQuantities final : public TTicketMarkListDialog {
  Q_OBJECT
 public:
  explicit TfrmShowMarksWithBadDetailItemQuantities(std::vector<std::string> marks,
                                                    QWidget* parent = nullptr);
};

class TfrmShowDuplicateMajorMarks final : public TTicketMarkListDialog {
  Q_OBJECT
 public:
  explicit TfrmShowDuplicateMajorMarks(std::vector<std::string> marks, QWidget* parent = nullptr);
};

// Accepted: the ticket is to be stored with shipping.ShipmentDate, whose
// text is then in shipping.ShipmentDateText. Every change of the date is
// kept in ShipmentDate at once, also when the dialog is then cancelled.
class TfrmShippingHistoryUpdate final : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmShippingHistoryUpdate(ShippingWorkspace& shipping, QWidget* parent = nullptr);

  void btnUpdateClick();
  void btnCancelClick();
  QDateEdit* DateTimePicker1() const { return DateTimePicker1_; }
  QLabel* Instructions() const { return lblInstructions_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ShippingWorkspace& shipping_;
  bool updating_ = false;
  QLabel* lblInstructions_;
  QDateEdit* DateTimePicker1_;
};

// QDate and the system's date value, both days.
QDate TicketDateToQDate(TDateTime date);
TDateTime QDateToTicketDate(const QDate& date);

}  // namespace kv
