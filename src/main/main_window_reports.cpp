// The main window's commands of the shipping reports.
#include "main/main_window.h"
#include "reports/forms/shipping_ticket_form.h"

namespace kv {

void TfrmMain::ShippingReportClick(TShippingReportCommand report) {
  // The reports read the job's files, so they must see the lines in memory.
  WriteJobFirstIfUnsaved();
  RunShippingReportCommand(openJob_, report, this);
}

void TfrmMain::ShippingTicketClick(bool printingLabels) {
  // The builder reads the job's files, so they must hold the lines in memory.
  WriteJobFirstIfUnsaved();
  RunShippingTicketCommand(openJob_, printingLabels, this);
  // A printed ticket may have added to the history, however the dialogs ended.
  ReadShippedMarks();
}

}  // namespace kv
