#pragma once
// "Shipping Ticket" (or "Shipping Ticket Labels"): the option dialog that
// prints the ticket the builder has just composed in the open job's
// shipping workspace, as a report (ShipTick.Rec, 90 characters a line on 10
// inches whatever the saved options say) or as one label per assembly
// (Labels.Rec, never to PDF). It is the common report dialog
// (report_dialog.h) with the ticket's header fields: where the ticket goes,
// who pays, the carrier, complete or partial shipment.
//
// When the builder left an update of the job's history pending, Print stores
// the ticket with its header and date before any file or printer is chosen,
// once: a later Print (after a cancelled printer dialog, say) does not store
// it again. A failed write is told, leaves the old history and keeps the
// dialog open with the update still pending. While it is pending, Cancel
// asks first. When the date was fixed as the ticket was stored, the date
// row is hidden and the ticket prints with the stored date.
#include <memory>

#include "reports/forms/report_dialog.h"
#include "reports/forms/shipping_report_dialogs.h"

namespace kv {

std::unique_ptr<TReportDialog> CreateShippingTicketForm(TShippingReportEnvironment& env, bool printingLabels,
                                                        QWidget* parent = nullptr);

// The main window's two ticket commands, on the open job as saved: the
// builder, then (unless the ticket was aborted) the print dialog.
void RunShippingTicketCommand(OpenJob& openJob, bool printingLabels, QWidget* parent);

}  // namespace kv
