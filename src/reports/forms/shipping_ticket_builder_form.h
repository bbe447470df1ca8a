#pragma once
// "Build Shipping Ticket": the form in which the user composes a shipping
// ticket from the open job's major marks. Left the marks and what is left
// of each, in the middle the mark and quantity to add (or the whole balance
// of the job), on the right the ticket so far. The work is the builder's
// (shipping_ticket_builder.h), on the open job's shipping workspace; this
// form only shows it and passes the user's choices on.
//
// The job is read from its files on the first showing (a one-shot timer, so
// the please-wait text is seen); while it is read the form cannot be closed.
// When the form is gone the caller reads AbortTicket: false means the ticket
// in the workspace is ready for the ticket print dialog, and the workspace
// says whether it is to be stored in the history (HistoryUpdatePending) and
// with which date. A failure to read the job or its history ends the ticket
// with a message; nothing is written until the ticket is printed.
#include <QDialog>
#include <functional>
#include <vector>

#include "reports/printout_info.h"
#include "reports/shipping_ticket_builder.h"
#include "store/open_job.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace kv {

class TfrmShippingTicketMarksAndQuantities final : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmShippingTicketMarksAndQuantities(OpenJob& openJob, QWidget* parent = nullptr);

  bool AbortTicket() const { return abortTicket_; }
  int AssembliesShipping() const { return builder_.AssembliesShipping(); }
  double TruckWeight() const { return builder_.TruckWeight(); }
  bool Busy() const { return busy_; }

  // The start-up (run by the first showing's timer): read, check, offer the
  // stored tickets, fill the lists. A failed start closes the form aborted.
  void Timer1Timer();
  void btnAddMarkAndQuantityClick();
  void btnShipBalanceOfJobClick();
  void btnMoveSelectionUpClick();
  void btnMoveSelectionDownClick();
  void btnDeleteSelectedMarksClick();
  void btnDoneClick();
  void btnCancelClick();
  void ListViewMarkStatusDblClick();
  void cbHideZeroQuansClick();
  void cbMarksExit();
  void edtQuantityEnter();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadPieceMarkStatusControl();
  void LoadDropDownBoxWithMarksRemainingToShip();
  void LoadTicketList();
  void UpdateAssemblyCountAndTruckWeightLabels();
  void UpdateTicketButtons();
  std::vector<int> SelectedTicketLines() const;
  void SelectTicketLine(int line);
  void ClearEntryBoxes();

  OpenJob& openJob_;
  ShippingTicketBuilder builder_;
  TPrintoutInfo info_;
  bool OnShowEventPreviouslyEncountered = false;
  bool busy_ = false;
  bool abortTicket_ = true;  // until a start-up succeeds, a closed form prints nothing

  QTreeWidget* ListViewMarkStatus_;
  QLabel* lblDirections_;
  QCheckBox* cbHideZeroQuans_;
  QComboBox* cbMarks_;
  QLineEdit* edtQuantity_;
  QLabel* lblMaxQuanAvailToShip_;
  QPushButton* btnAddMarkAndQuantity_;
  QPushButton* btnShipBalanceOfJob_;
  QTreeWidget* ListViewShippingTicket_;
  QPushButton* btnMoveSelectionUp_;
  QPushButton* btnMoveSelectionDown_;
  QPushButton* btnDeleteSelectedMarks_;
  QLabel* lblAssembliesShipping_;
  QLabel* lblTruckWeight_;
  QLabel* lblPleaseWait_;
  QPushButton* btnDone_;
  QPushButton* btnCancel_;
};

}  // namespace kv
