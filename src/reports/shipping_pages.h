#pragma once
// The second pass of the entry-order reports: pages printed from the table
// of major marks that the first pass left in the open job's shipping
// workspace, not from the job's lines.
//
//  - PrintShippingPassPages: the ticket's lines (a ticket composed by the
//    ticket builder, or for the master shipper in mark order every major
//    mark with its whole quantity) as report lines with their weights, the
//    ticket's closing block or the master shipper's totals line; or one
//    label per piece shipped.
//  - PrintShippingStatusPages: per major mark its quantity, each dated
//    shipment of the production-control history and what is left to ship,
//    then a summary page; the shortage report lists only the marks with
//    pieces left to ship, while its summary counts the whole job.
//
// Both stop after the current line, label or mark once printing is
// cancelled; the engine then deletes the print file. A mark of quantity 0
// weighs nothing per piece, and percentages with nothing to divide by
// print "N / A".
#include <functional>

#include "reports/report_page.h"
#include "store/open_job.h"
#include "store/price_units.h"

namespace kv {

// What the second pass shares with the engine's run: its page, whose
// heading's report type is 7 ticket, 10 master shipper in mark order, 11
// status or 12 shortage.
struct TShippingPagesOutput {
  TReportPage Page;
  char DimensionSystem = 'E';
  TPriceUnitArray PriceUnits{};
  std::function<void()> ProcessMessages;
};

// Orders ticket lines 1..TicketLineCount by the natural order of their
// marks, case ignored (a Shell sort with halving gaps; equal marks keep no
// particular order).
void SortTicketLinesByMark(ShippingWorkspace& shipping);

// alphabetic: the ticket lines are sorted by mark first.
void PrintShippingPassPages(TShippingPagesOutput& out, ShippingWorkspace& shipping, bool printingLabels,
                            bool alphabetic);

// The status (shortage false) or shortage report of the open job's marks.
// alphabetic: the marks, with their history, are sorted by mark first.
void PrintShippingStatusPages(TShippingPagesOutput& out, OpenJob& openJob, bool alphabetic, bool shortage,
                              bool noLineHighlighting);

// The shipment date of a history slot as the status lines show it: the
// short-date format with a two-digit year ("3/7/26").
std::string ShipmentSlotDateText(int year, int month, int day);

}  // namespace kv
