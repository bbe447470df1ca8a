#pragma once
// The generator of every report that follows the job's entry order (the
// order its lines stand in the main window): the unsorted list and its
// estimating form, the shipping list and its estimating form, the master
// shipper (in job order, in mark order, or as labels) and its estimating
// form, the shipping ticket (report or labels), the shipping status report
// and the shortage report.
//
// The job is read from its files (the entry-order file and the item files),
// never from the main window's memory, so a report shows what was saved.
// The shipping kinds rebuild the job's table of major marks in the open
// job's shipping workspace on every run; the ticket, the master shipper in
// mark order, the status and the shortage report print from that table in a
// second pass (shipping_pass_pages.h, shipping_status_pages.h).
//
// Result: 9 when printing was cancelled (by the user, by a failed write, or
// by the limits below) and the print file is gone; 10 when the report is
// complete. A job without an entry-order file, more than 7,500 major marks,
// or a shipping report whose first line has no major mark are told to the
// user (user_messages.h) and end with 9. Failures to read the job's files
// are the file layer's, raised to the caller.
#include <functional>
#include <string>

#include "reports/page_headings.h"
#include "reports/print_file.h"
#include "reports/printout_info.h"
#include "store/open_job.h"

namespace kv {

constexpr int kUnsortedReportCancelled = 9;
constexpr int kUnsortedReportDone = 10;

// The reports, by the selector their dialogs hand in.
enum TUnsortedReportSelector : int {
  usUnsortedList = 0,
  usUnsortedEstimatingList = 1,
  usShippingEstimating = 2,
  usMasterShipperEstimating = 3,
  usShippingList = 4,
  usMasterShipper = 5,
  usShippingTicket = 6,
  usShippingStatus = 7,
  usShortageReport = 8,
};

// What a selector asks of the run.
struct TUnsortedReportKind {
  bool Estimating = false;
  bool Shipping = false;
  bool MajorMarksOnly = false;
  bool Ticket = false;
  bool Status = false;
  bool Shortage = false;
};
TUnsortedReportKind UnsortedReportKindOf(int reportSelector);

struct TUnsortedReportRequest {
  int ReportSelector = usUnsortedList;
  // Shipping and master shipper estimating: a detail line without a price
  // is costed at its major line's price and price unit.
  bool UnitPricing = false;
  // Master shipper and ticket: one label per piece, in mark order.
  bool PrintingLabels = false;
  // Status and shortage reports: no grey band behind every second mark.
  bool NoLineHighlighting = false;
  // The print file's opening codes differ on a dot-matrix printer.
  bool DotMatrixPrinter = false;
};

// Where the run writes: the print file (opened here under printFileName),
// the options of the run, and a pump for the application's messages, called
// after every printed line so that a Cancel button can be pressed.
struct TUnsortedReportOutput {
  TPrintFile& File;
  std::string PrintFileName;
  // AlphaSortPieceMarks becomes true for labels, which always come in mark
  // order; nothing else is changed.
  TPrintoutInfo& Info;
  TReportHeadingTexts HeadingTexts;
  std::function<void()> ProcessMessages;
};

// The report of the open job (slot 1 under its data root), its piece-mark
// scheme as openJob.Shipping knows it. The caller has begun the print job:
// the options hold the page metrics.
int PrintUnsortedOrderReport(OpenJob& openJob, const TUnsortedReportRequest& request,
                             TUnsortedReportOutput& out);

}  // namespace kv
