// The main window's commands of the shipping reports.
#include "main/main_window.h"

namespace kv {

void TfrmMain::ShippingReportClick(TShippingReportCommand report) {
  // The reports read the job's files, so they must see the lines in memory.
  if (openJob_.UnsavedChangeCount > 0) WriteJob(TTypesToWrite::AllTypes);
  RunShippingReportCommand(openJob_, report, this);
}

}  // namespace kv
