#pragma once
// The questions of a composed shipping ticket: at the builder's Done,
// whether to store it in the production-control history, and at Cancel in
// the print dialog, whether to give up a pending update. What they decide is
// carried out by reports/shipping_ticket_history.h.
#include <functional>

#include "reports/shipping_ticket_history.h"

namespace kv {

// The builder's Done. For a retrieved ticket the header goes into info (the
// caller rewrites the job's printout options file when told so) and the
// shipment date becomes the ticket's stored date. Then the user is asked
// whether the ticket is to be stored; Yes opens the history-update dialog
// (askDate: false = Cancel). Returns false when the builder stays open.
struct TicketDoneResult {
  bool Close = false;
  bool PrintoutInfoChanged = false;
};
TicketDoneResult FinishTicket(ShippingWorkspace& shipping, TPrintoutInfo& info,
                              const std::function<bool(ShippingWorkspace&)>& askDate);

// Cancel in the print dialog: true when it may close. With an update
// pending the user is asked first.
bool ConfirmTicketPrintCancel(const ShippingWorkspace& shipping);

}  // namespace kv
