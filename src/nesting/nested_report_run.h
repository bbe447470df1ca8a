#pragma once
// What the two nested reports (the nested list of nested_list_report.h and
// the plate part of plate_nesting_report.h) share: the job and the run they
// print for, their statuses, the items of a material type indexed by the
// item numbers the nesting results use, the weights they print, and a few
// line writers.
//
// The items come from the type's item file (store/item_files.h); a result
// that names an item the file does not hold raises KvError, so a damaged or
// stale result never reads past the table.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dimensions/material_line_rendering.h"
#include "reports/page_headings.h"
#include "reports/print_file.h"
#include "reports/printout_info.h"
#include "store/material_item.h"

namespace kv {

constexpr int kNestedReportCancelled = 9;
constexpr int kNestedReportDone = 10;
constexpr int kNestedReportPlatesFollow = 11;

// The job to print.
struct TNestedReportJob {
  std::string DataRoot;
  int FolderNumber = 0;
  int JobNumber = 0;
  TReportHeadingTexts HeadingTexts;  // the job's name and the shop's, for headings and labels
};

// The run: the print file and its name, the kind of printer (a dot-matrix
// printer gets its own opening codes), and the pump that lets the user's
// Cancel through, called after every rendered item.
struct TNestedReportRun {
  TPrintFile& File;
  std::string PrintFileName;
  bool DotMatrixPrinter = false;
  std::function<void()> ProcessMessages;
  // The heading's row count, shared by the two parts of one report.
  int PageRowNumber = 0;
};

// The job's dimension system as the nested reports use it.
struct TNestedUnits {
  bool Metric = false;      // lengths and widths in millimetres
  bool InchesOnly = false;  // lengths in inches
};

// The items of one material type, numbered from 1 as the nesting results
// number them. NestLengths holds each item's length with the end allowances
// of its remarks added (length nesting), or its plain length (plates).
struct TNestedItemTable {
  int MaterialType = 0;
  std::vector<TMaterialItem> Items;
  std::vector<int> NestLengths;
  // Item `number`; KvError when the result names one the file does not hold.
  const TMaterialItem& Item(int number) const;
  int NestLength(int number) const;
};

// Reads the type's item file. With clearances, every nest length gets the
// end allowances of its remark codes.
TNestedItemTable LoadNestedItems(const TNestedReportJob& job, int materialType, bool addEndAllowances,
                                 int millingClearance, int squaringClearance);

// Feet of a length: sixteenths / 192, or millimetres through whole
// hundred-thousandths of a sixteenth (ties to even) in a metric job.
double NestedFeetOfLength(int length, bool metric);

// Pounds per foot of the item's size and grade.
double NestedWeightPerFoot(const TMaterialItem& item, bool metric);

// The item line of the reports: report columns, the job's units, no price
// units, no prices or hours.
TRenderedItemLine RenderNestedItem(TMaterialItem item, const TNestedUnits& units, int rowNumber, int quantity,
                                   int length);

// Line writers.
void NestedBlanks(TPrintFile& f, int count);
void NestedUnderlined(TPrintFile& f, bool underline, std::string_view text);
// A length in feet and inches (feet width 3), blank-padded to width.
std::string NestedFeetAndInches(int materialType, int sixteenths, std::size_t width);
// A percentage of part in whole; 0 when whole is no weight at all.
double NestedPercentOf(double part, double whole);

// Ends a run: closes the print file (errors ignored), and when printing was
// cancelled deletes it and gives 9; otherwise 10.
int FinishNestedRun(TNestedReportRun& run);

}  // namespace kv
