// The nested report and the nested labels of the open job, from the Nesting
// menu. A job that is not nested is offered the nest instead.
#include "main/main_window.h"
#include "nesting/forms/nested_report_dialogs.h"
#include "reports/forms/qt_printer_backend.h"
#include "reports/raw_label_output.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/job_files.h"
#include "store/job_paths.h"

namespace kv {

void TfrmMain::PrintNestedReportClick(bool labels) {
  // The report reads the job's files, so they must hold what the list shows.
  WriteJobFirstIfUnsaved();
  const TFolderAndJobCombo& slot = openJob_.Slot(kOpenJobSlot);
  if (GetJobProcessingState(openJob_.RootDir, slot.Folder.Index, slot.Job.Index) != kJobNested) {
    const std::string first = labels ? "This job is not currently nested, so labels are not available."
                                     : "This job is not currently nested, so this report is not available.";
    if (AskYesNo(first + DoubleLineBreak + "Would you like to nest it now?")) NestMaterialClick();
    return;
  }
  TNestedReportCommand command;
  command.Context = OpenJobReportContext(openJob_);
  command.Job.DataRoot = openJob_.RootDir;
  command.Job.FolderNumber = slot.Folder.Index;
  command.Job.JobNumber = slot.Job.Index;
  command.Job.HeadingTexts = {slot.Job.Name, openJob_.OruSystemInfo};
  TQtPrinterBackend printer;
  TCupsRawSpooler spooler;
  std::unique_ptr<TReportDialog> dialog = CreateNestedReportDialog(labels, command, printer, spooler, this);
  dialog->exec();
}

}  // namespace kv
