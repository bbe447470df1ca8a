#pragma once
// The sorted list, the sorted estimating list and the sorted labels of a
// job: the print file (print_file.h) of its lines in the order of the sorted
// item files that sorting the job writes, one material type at a time
// (types 1..23; main members are never sorted). Lines of one size and grade
// form a group, printed with underlined totals and a group line; the
// summary tables of the job, and of each sequence when asked, follow the
// last type. Labels print one label per piece instead.
//
// The job is read only through its files: the entry-order file (its absence
// means an empty job), the type-presence file, each present type's item file
// and sorted item file, the price units and the extended estimating values.
//
// Failures: an empty job, a type with more lines than a job may hold of one
// type, or a sorted copy that is missing, is reported to the user and the
// run ends cancelled. The file layer's failures (after its retries), and a
// damaged item or sorted item file, raise to the caller. A cancelled run
// deletes its print file.
#include <functional>
#include <string>

#include "reports/page_headings.h"
#include "reports/print_file.h"
#include "reports/printout_info.h"

namespace kv {

// The job to print.
struct TSortedReportJob {
  std::string DataRoot;
  int FolderNumber = 0;
  int JobNumber = 0;
  TReportHeadingTexts HeadingTexts;  // the job's name and the shop's, for the headings and labels
};

// The run: the print file and its name, the kind of printer it is for (a
// dot-matrix printer gets its own opening codes), and what lets the user's
// Cancel through: called after every rendered line.
struct TSortedReportRun {
  TPrintFile& File;
  std::string PrintFileName;
  bool DotMatrixPrinter = false;
  std::function<void()> ProcessMessages;
};

// Run results.
constexpr int kSortedReportCancelled = 9;
constexpr int kSortedReportDone = 10;

// (false, false) the sorted list, (true, false) the sorted estimating list,
// (false, true) the sorted labels. Returns 9 when cancelled, 10 when done.
// info is the run's printout options; "summary only" clears its types to
// print, and more sequences than have room clears the sequence summaries.
int PrintSortedOrderReport(bool isEstimating, bool printingLabels, TPrintoutInfo& info,
                           const TSortedReportJob& job, TSortedReportRun& run);

}  // namespace kv
