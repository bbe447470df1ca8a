#pragma once
// The shipping-ticket builder without its form: reading the open job into
// its table of major marks, the checks that refuse a job, taking a stored
// ticket back out of the history so that it can be revised, and the ticket
// being composed (adding marks, shipping the balance of the job, moving and
// deleting lines). Everything lives in the open job's shipping workspace, so
// the ticket print dialog and the printing engine read the same ticket.
//
// Refusals are told to the user through user_messages.h, with the texts the
// form has always shown; a refused command leaves the ticket as it was.
// Failures to read the job's files or its history are the file layer's
// (KvError); the callers end the ticket on them.
#include <functional>
#include <string>
#include <vector>

#include "store/open_job.h"
#include "store/shipping_workspace.h"

namespace kv {

// What reading the job found.
struct TicketJobScan {
  bool Empty = false;
  bool TooManyMajorMarks = false;
  bool FirstLineNotMajor = false;
  bool BadDetailQuantities = false;
};

// Reads the open job's lines in entry order into Shipping's major-mark
// records (weights rounded to decimalPlaces as the printout options say),
// clearing each mark's shipment slots. A major line of quantity 0 accepts
// only details of quantity 0.
TicketJobScan ReadTicketJob(OpenJob& openJob, int decimalPlaces, bool forceRoundUp);

// The marks (19 characters as stored) of records with bad detail
// quantities, and of records whose mark another record repeats exactly;
// each listed once, in record order.
std::vector<std::string> MarksWithBadDetailQuantities(const ShippingWorkspace& shipping);
std::vector<std::string> DuplicatedMajorMarks(const ShippingWorkspace& shipping);

// Takes quantity back out of record mark's shipment slots, newest slot
// first, so that it counts as not yet shipped. What the slots do not hold
// (a history that does not match the job) is ignored: nothing is taken from
// before slot 1.
void ReturnQuantityToSlots(ShippingWorkspace& shipping, int mark, int quantity);

// Shipped of record mark: slot 1 and the slots after it up to the first one
// that is not above 0. Remaining = its quantity less shipped less what the
// ticket's lines already hold of it.
int ShippedOfMark(const ShippingWorkspace& shipping, int mark);
int RemainingToShip(const ShippingWorkspace& shipping, int mark);

// "1,234.50": two decimals with thousands separators.
std::string TwoDecimalsWithSeparators(double value);

// The hint shown beside the quantity box for a selected mark with
// available pieces left.
std::string RemainToShipHint(int available);

// What the start-up hands to the side dialogs. Each may be left empty in
// tests that do not reach it.
struct TicketBuilderDialogs {
  std::function<void(const std::vector<std::string>& marks)> ShowBadDetailQuantities;
  std::function<void(const std::vector<std::string>& marks)> ShowDuplicateMarks;
  // Stored tickets exist: the ticket number (from 1) to retrieve, or 0 for
  // a new ticket.
  std::function<int(int ticketCount, const TTicketDateList& dates)> ChooseTicket;
};

// One row of the piece-mark status list.
struct TicketStatusRow {
  int Mark = 0;      // record number from 1
  std::string Text;  // mark without trailing blanks
  int Available = 0;
  double LbsEach = 0;
};

class ShippingTicketBuilder {
 public:
  explicit ShippingTicketBuilder(OpenJob& openJob) : job_(openJob), s_(openJob.Shipping) {}

  // Reads the job, runs the checks, offers the stored tickets and fills the
  // lists. False: the ticket ends (its message has been shown).
  bool Start(int decimalPlaces, bool forceRoundUp, const TicketBuilderDialogs& dialogs);

  const std::vector<TicketStatusRow>& StatusRows() const { return status_; }
  const std::vector<std::string>& DropDown() const { return dropDown_; }
  bool ShipBalanceEnabled() const { return !dropDown_.empty() && shipBalanceAllowed_; }
  int AssembliesShipping() const { return assemblies_; }
  double TruckWeight() const { return truckWeight_; }
  bool DoneEnabled() const { return assemblies_ > 0; }

  // Rebuilds the status list (every mark, or those with pieces left when
  // hiding) in natural order of marks.
  void SetHideFullyShipped(bool hide);

  // The drop-down entry that the typed text names, case ignored; -1 if none.
  int FindDropDownEntry(const std::string& typed) const;
  // The quantity box receives the focus: the hint, noting the bound of the
  // quantity for the next Add.
  std::string EnterQuantity(const std::string& typedMark);

  // Add a mark and quantity; false when refused (message shown).
  // LastAddOutcome says which check refused it, so the form can put the
  // user back in the box to retype.
  bool Add(const std::string& typedMark, const std::string& quantityText);
  enum class TAddOutcome { Added, MarkRefused, QuantityRefused, TicketFull, MarkShippedTooOften };
  TAddOutcome LastAddOutcome() const { return lastAdd_; }
  // Every mark with pieces left, whole; the user confirms first when 6
  // marks or more would be added. False when refused or declined; the
  // command stays off until a line is deleted.
  bool ShipBalance();
  // Lines from 1. False when refused.
  bool MoveUp(const std::vector<int>& selectedLines);
  bool MoveDown(const std::vector<int>& selectedLines);
  // Asks first; false when declined.
  bool DeleteLines(const std::vector<int>& selectedLines);

 private:
  bool ReadAndCheck(int decimalPlaces, bool forceRoundUp, const TicketBuilderDialogs& dialogs);
  bool RetrieveStoredTicket(const TicketBuilderDialogs& dialogs);
  void AppendLine(int mark, int quantity);
  TicketStatusRow* RowOf(int mark);
  void InsertIntoDropDown(const std::string& text);
  void RemoveFromDropDown(const std::string& text);
  void FillDropDown();
  int FindRecordByText(const std::string& text) const;

  OpenJob& job_;
  ShippingWorkspace& s_;
  std::vector<TicketStatusRow> status_;
  std::vector<std::string> dropDown_;
  bool hide_ = false;
  bool shipBalanceAllowed_ = true;
  int assemblies_ = 0;
  double truckWeight_ = 0;
  int quantityBound_ = 0;
  TAddOutcome lastAdd_ = TAddOutcome::Added;
};

}  // namespace kv
