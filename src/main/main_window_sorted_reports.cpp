// The sorted reports of the open job, from the Sorting and Estimating menus.
#include "main/main_window.h"
#include "reports/forms/qt_printer_backend.h"
#include "reports/forms/sorted_list_dialogs.h"
#include "reports/raw_label_output.h"
#include "store/job_paths.h"

namespace kv {

void TfrmMain::PrintSortedReportClick(int kind) {
  // The report reads the job's files, so they must hold what the list shows.
  WriteJobFirstIfUnsaved();
  const TFolderAndJobCombo& slot = openJob_.Slot(kOpenJobSlot);
  TSortedReportCommand command;
  command.Context = OpenJobReportContext(openJob_);
  command.Job.DataRoot = openJob_.RootDir;
  command.Job.FolderNumber = slot.Folder.Index;
  command.Job.JobNumber = slot.Job.Index;
  command.Job.HeadingTexts = {slot.Job.Name, openJob_.OruSystemInfo};
  command.NormalPieceMarkScheme = openJob_.Shipping.JobUsesNormalPieceMarkScheme;
  const TSortedReportKind kinds[] = {TSortedReportKind::List, TSortedReportKind::EstimatingList,
                                     TSortedReportKind::Labels};
  TQtPrinterBackend printer;
  TCupsRawSpooler spooler;
  std::unique_ptr<TReportDialog> dialog =
      CreateSortedReportDialog(kinds[kind], command, printer, spooler, {}, this);
  dialog->exec();
}

}  // namespace kv
