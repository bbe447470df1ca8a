#pragma once
// What happens to a composed shipping ticket between the builder and the
// printout: the builder's Done (store the ticket in the production-control
// history or not, and for which date), and the history write at Print, made
// once per ticket however often Print is pressed. The ticket header is the
// printout options' own part (store/ticket_header.h): it is copied whole.
//
// The history file itself is shipping_history.h's; its write replaces the
// file whole, so a failure leaves the old history. A failed write keeps the
// update pending, so a later Print may try again; a write that succeeded is
// never repeated.
#include <functional>
#include <string>

#include "store/open_job.h"
#include "store/printout_info_record.h"
#include "store/shipping_workspace.h"

namespace kv {

// Date conversions of the ticket's shipment date.
TDateTime DateRecordToDateTime(const TDateRecord& date);
TDateRecord DateTimeToDateRecord(TDateTime t);
// The date in the process's short-date format.
std::string ShortDateText(TDateTime t);

// The builder's Done, without its questions (the forms' part:
// reports/forms/shipping_ticket_history_dialogs.h). For a retrieved ticket
// the header goes into info (the caller rewrites the job's printout options
// file) and the shipment date becomes the ticket's stored date; false for a
// ticket composed anew.
bool TakeRetrievedTicketHeader(ShippingWorkspace& shipping, TPrintoutInfo& info);
// The user chose to store the ticket: it is written to the history at Print,
// and Print no longer offers the date.
void ChooseToStoreTicketOnPrint(ShippingWorkspace& shipping);
// True when t falls on today's date.
bool IsToday(TDateTime t);

// Print was pressed: the header fields in info become the ticket's header
// and, while an update is pending, the ticket is stored in the open job's
// history. After a successful write nothing is pending any more.
void StoreTicketOnPrint(OpenJob& openJob, ShippingWorkspace& shipping, const TPrintoutInfo& info);

}  // namespace kv
