/*
 * Gives the nested reports their items, weights and small line writers. A type's item file is
 * loaded into a table that keeps a nest length beside each item, and the reports then look up both
 * by the item numbers of the nesting result. Rendering works on a copy of an item, so the table
 * stays as loaded for the whole run. The writers hold no state of their own and only add to the
 * print file they are given.
 */
#include "nesting/nested_report_run.h"

#include <cmath>

#include "dimensions/line_writers.h"
#include "dimensions/weight_dispatch.h"
#include "files/file_folder_ops.h"
#include "nesting/end_allowances.h"
#include "reports/print_codes.h"
#include "reports/print_writers.h"
#include "shared/kv_error.h"
#include "store/item_files.h"
#include "store/job_paths.h"
#include "store/material_types.h"

namespace kv {

// Numbers start at 1: with three items, 1 to 3 are accepted and 3 reads element 2, while 0 and 4
// raise the error.
const TMaterialItem& TNestedItemTable::Item(int number) const {
  if (number < 1 || number > static_cast<int>(Items.size()))
    throw KvError("The nesting result of this job names item " + std::to_string(number) + " of the " +
                  MaterialTypeName(MaterialType, true, true, false) + ", but the job holds " +
                  std::to_string(Items.size()) + " of them.  Nest the job again, then print the report.");
  return Items[static_cast<std::size_t>(number - 1)];
}

int TNestedItemTable::NestLength(int number) const {
  // Called only for its range check; the lookup below relies on NestLengths having one entry per
  // item.
  Item(number);
  return NestLengths[static_cast<std::size_t>(number - 1)];
}

TNestedItemTable LoadNestedItems(const TNestedReportJob& job, int materialType, bool addEndAllowances,
                                 int millingClearance, int squaringClearance) {
  TNestedItemTable table;
  table.MaterialType = materialType;
  const std::string path = GetMaterialFilePath(materialType, job.DataRoot, job.FolderNumber, job.JobNumber);
  // A type the result names but the job no longer has: every item it names
  // is then reported as missing.
  if (FileExists(path).Absent()) return table;
  table.Items = ReadMaterialItemFile(path, materialType, true).Items;
  // Cut before the nest lengths are built, so both lists keep the same size; items past the limit
  // then count as not held.
  if (table.Items.size() > static_cast<std::size_t>(kMaxMaterialLinesOfOneType))
    table.Items.resize(static_cast<std::size_t>(kMaxMaterialLinesOfOneType));
  table.NestLengths.reserve(table.Items.size());
  for (const TMaterialItem& item : table.Items) {
    // A copy, so the allowances go into the nest length and the item keeps its own length.
    int length = item.ItemLength;
    if (addEndAllowances) {
      bool changed = false;
      AddEndAllowancesFromRemarks(item.Remarks, changed, length, millingClearance, squaringClearance);
    }
    table.NestLengths.push_back(length);
  }
  return table;
}

// In a metric job 3048 millimetres become 1200000 units, and divided by 120000 that is 10 feet.
double NestedFeetOfLength(int length, bool metric) {
  if (!metric) return length / 192.0;
  // nearbyint rounds ties to even in the default rounding mode.
  return std::nearbyint(static_cast<double>(length) * 100000000.0 / 254000.0) / 120000.0;
}

double NestedWeightPerFoot(const TMaterialItem& item, bool metric) {
  return MaterialItemWeightPerFoot(item, metric);
}

// The item is taken by value because its quantity, length, prices and hours are overwritten before
// rendering.
TRenderedItemLine RenderNestedItem(TMaterialItem item, const TNestedUnits& units, int rowNumber, int quantity,
                                   int length) {
  item.Quantity = quantity;
  item.ItemLength = length;
  item.WholePrice = item.DecimalPrice = 0;
  item.WholeShop = item.DecimalShop = 0;
  item.WholeField = item.DecimalField = 0;
  item.WholeEquipment = item.DecimalEquipment = 0;
  item.WholeCrane = item.DecimalCrane = 0;
  TLineLayout layout;
  layout.Report = true;
  layout.InchesOnly = units.InchesOnly;
  layout.Metric = units.Metric;
  layout.RowNumber = rowNumber;
  return RenderMaterialItemLine(item, layout);
}

void NestedBlanks(TPrintFile& f, int count) {
  // The guard keeps a negative count from turning into a huge size in the cast.
  if (count > 0) WriteToPrintFile(f, std::string(static_cast<std::size_t>(count), ' '));
}

void NestedUnderlined(TPrintFile& f, bool underline, std::string_view text) {
  const TPseudoPrinterControlCodes& codes = PrinterControlCodes();
  if (underline) WriteToPrintFile(f, codes.StartUnderline);
  WriteToPrintFile(f, text);
  if (underline) WriteToPrintFile(f, codes.StopUnderline);
}

// The width is a minimum: a longer text is returned whole.
std::string NestedFeetAndInches(int materialType, int sixteenths, std::size_t width) {
  RenderedLine line;
  int pos = 1;
  FormatLengthInLine(line, pos, materialType == kTypeBolt ? kTypePlate : materialType, sixteenths, false,
                     false, 3, 4, 5);
  std::string text = line.Columns(1, pos - 1);
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// Part 25 in whole 200 gives 12.5; the small threshold avoids dividing by zero or by rounding
// residue.
double NestedPercentOf(double part, double whole) {
  if (std::fabs(whole) <= 0.00001) return 0.0;
  return part / whole * 100.0;
}

int FinishNestedRun(TNestedReportRun& run) {
  return FinishPrintFile(run.File, run.PrintFileName) ? kNestedReportCancelled : kNestedReportDone;
}

}  // namespace kv
