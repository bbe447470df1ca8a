/*
 * Collects the stock sheets and the pieces not nested of one plate type and prints them as a table
 * with weights and totals. Add works out the drop weight and merges alike entries into one record,
 * so it has to run for every entry before Print. Print sorts the records in place, rebuilds an
 * item from each to render and weigh it, and sums the columns for the last line. Gross weight is
 * computed while printing, whereas drop weight is already rounded and summed in the record.
 */
#include "nesting/plate_stock_summary.h"

#include <algorithm>

#include "nesting/nesting_rounding.h"
#include "reports/print_codes.h"
#include "reports/print_writers.h"
#include "shared/number_text.h"
#include "shared/string_routines.h"
#include "store/material_types.h"

namespace kv {
namespace {

// A foot is 192 sixteenths, and 192 x 192 = 36864.
constexpr double kSquareSixteenthsPerSquareFoot = 36864.0;

// Works on a copy, so the caller's item keeps its own width (Desc2) and length.
TMaterialItem SizedItem(const TMaterialItem& item, int width, int length) {
  TMaterialItem sized = item;
  sized.Desc2 = width;
  sized.ItemLength = length;
  return sized;
}

// Sort order of the summary: the heaviest sizes first, stock before the
// pieces not nested.
bool Before(const TPlateSummaryRecord& a, const TPlateSummaryRecord& b) {
  if (a.Desc1 != b.Desc1) return a.Desc1 > b.Desc1;
  if (a.Desc3 != b.Desc3) return a.Desc3 > b.Desc3;
  if (a.Grade != b.Grade) return a.Grade > b.Grade;
  // Compared as unsigned so that characters above 127 sort after the plain ones whether or not
  // char is signed on the platform.
  if (a.GradePrefix != b.GradePrefix)
    return static_cast<unsigned char>(a.GradePrefix) < static_cast<unsigned char>(b.GradePrefix);
  const int suffix = CompareStringsNaturally(a.GradeSuffix, b.GradeSuffix, false);
  if (suffix != 0) return suffix < 0;
  if (a.Camber != b.Camber) return a.Camber > b.Camber;
  // Stock precedes pieces not nested only within one Desc1, Desc3, grade and camber; the next
  // grade starts again with its stock.
  if (a.NonNestable != b.NonNestable) return !a.NonNestable;
  if (a.Width != b.Width) return a.Width > b.Width;
  if (a.Length != b.Length) return a.Length > b.Length;
  return a.SourceOrReason > b.SourceOrReason;
}

}  // namespace

// The texts end with a parenthesis that Print opens. Reason 3 and every other value share the
// default.
const char* PlateNotNestedReasonText(int reason) {
  switch (reason) {
    case 1:
      return "FITS IN NO STOCKS)";
    case 2:
      return "TOO SMALL TO NEST)";
    default:
      return "NOT ENOUGH STOCK)";
  }
}

double PlateWeightOf(const TMaterialItem& item, int width, int length, bool metric) {
  return NestedWeightPerFoot(SizedItem(item, width, length), metric) * NestedFeetOfLength(length, metric);
}

void TPlateStockSummary::Add(const TMaterialItem& item, int quantity, int width, int length,
                             long long unusedArea, bool nonNestable, int sourceOrReason,
                             const TPrintoutInfo& info) {
  double dropWeight = 0;
  // No unused area means no drop, and the weight lookup is skipped.
  if (unusedArea >= 1) {
    // A foot-wide strip of the item's thickness and grade weighs w1 a foot.
    TMaterialItem strip = SizedItem(item, 192, item.MaterialType == kTypeBarGrating ? 1000 : item.ItemLength);
    const double w1 = NestedWeightPerFoot(strip, false);
    // The strip is 192 sixteenths wide, so its weight a foot is the weight of a square foot. At 10
    // pounds, an unused area of 18432 is half a square foot and gives 5.00. This is rounded for
    // one sheet first, then again after multiplying by the quantity.
    const double one = Round2(w1 * static_cast<double>(unusedArea) / kSquareSixteenthsPerSquareFoot);
    dropWeight = RoundToDecimals(one * quantity, info.DecimalPlaces, info.ForceRoundUp);
  }
  // The unused area is not part of the match: sheets of one size with different drops share a
  // line, and their rounded drop weights add up.
  for (TPlateSummaryRecord& r : records_) {
    if (r.Desc1 == item.Desc1 && r.Width == width && r.Desc3 == item.Desc3 && r.Length == length &&
        r.GradePrefix == item.GradePrefix && r.Grade == item.Grade && r.GradeSuffix == item.GradeSuffix &&
        r.Camber == item.Camber && r.NonNestable == nonNestable && r.SourceOrReason == sourceOrReason) {
      r.Quantity += quantity;
      r.AccumulatedDropWeight += dropWeight;
      return;
    }
  }
  TPlateSummaryRecord r;
  r.Quantity = quantity;
  r.Desc1 = item.Desc1;
  r.Width = width;
  r.Desc3 = item.Desc3;
  r.Length = length;
  r.GradePrefix = item.GradePrefix;
  r.Grade = item.Grade;
  r.GradeSuffix = item.GradeSuffix;
  r.Camber = item.Camber;
  r.NonNestable = nonNestable;
  r.SourceOrReason = sourceOrReason;
  r.AccumulatedDropWeight = dropWeight;
  records_.push_back(std::move(r));
}

void TPlateStockSummary::Print(TNestedListPage& page, int materialType) {
  TPrintFile& f = page.File();
  const TPrintoutInfo& info = page.Info();
  // Sorting changes the stored order, which Add does not depend on since it looks through all
  // records.
  std::sort(records_.begin(), records_.end(), Before);
  const int count = static_cast<int>(records_.size());
  const TPseudoPrinterControlCodes& codes = PrinterControlCodes();

  // Six lines are ended after the page test below; with one line for each record and one for the
  // totals this makes the count + 7 asked for.
  auto heading = [&](bool first) {
    page.KeepTogether(10);
    page.BeginLine(kHeadingTitleOnly);
    // A summary that fits on a page of its own is not split across two.
    if (first && page.KeepTogetherIfPageHolds(count + 7)) page.BeginLine(kHeadingTitleOnly);
    page.EndLine();
    std::string title = "SUMMARY OF ALL STOCK " + MaterialTypeName(materialType, true, true, true) +
                        " REQUIRED, INCLUDING NON-NESTABLE ITEMS";
    if (!first) title += "  (CONTD.)";
    NestedUnderlined(f, true, title + ":");
    page.EndLine();
    page.EndLine();
    WriteToPrintFile(
        f, "STOCK ITEM                                                     CAMBER        WT. ONE  GROSS WT.");
    WriteToPrintFile(f, "            %      NET WT.");
    page.EndLine();
    NestedUnderlined(f, true,
                     "DESCRIPTION                 LENGTH       GRADE                or M.O."
                     "  QTY.  STOCK    WITH DROP  DROP WT.  DROP   W/O DROP  COMMENTS");
    page.EndLine();
    page.EndLine();
  };
  // Used for the weight columns; underlining them on the last record draws the rule above the
  // totals.
  auto underlined = [&](bool underline, double value, int width, int decimals) {
    if (underline) WriteToPrintFile(f, codes.StartUnderline);
    WriteRealToPrintFile(f, value, width, decimals);
    if (underline) WriteToPrintFile(f, codes.StopUnderline);
  };

  if (info.NestedReportStartEachTypeOnNewPage) page.NewPageUnlessAtTop();
  page.BeginLine(kHeadingTitleOnly);
  heading(true);
  double grossTotal = 0, dropTotal = 0, netTotal = 0;
  for (int i = 0; i < count && !f.CancelPrinting(); ++i) {
    const TPlateSummaryRecord& r = records_[static_cast<std::size_t>(i)];
    const bool last = i == count - 1;
    // A true result makes the heading print again, marked as continued, before the record goes
    // out.
    if (page.BeginLine(kHeadingTitleOnly)) heading(false);
    // Only the fields kept in the record are filled in. The length is left out here because
    // RenderNestedItem and PlateWeightOf get it as an argument.
    TMaterialItem item;
    item.MaterialType = materialType;
    item.Desc1 = r.Desc1;
    item.Desc3 = r.Desc3;
    item.GradePrefix = r.GradePrefix;
    item.Grade = r.Grade;
    item.GradeSuffix = r.GradeSuffix;
    item.Camber = r.Camber;
    item.Desc2 = r.Width;
    // Stock sheets are sixteenths in every job; pieces not nested are in the job's units.
    const TNestedUnits units = r.NonNestable ? page.Units : TNestedUnits{};
    const TRenderedItemLine rendered = RenderNestedItem(item, units, 1, r.Quantity, r.Length);
    const double pounds = PlateWeightOf(item, r.Width, r.Length, units.Metric);
    const double one = Round2(pounds);
    // Gross comes from the unrounded weight, so it can differ from the printed weight of one times
    // the quantity: 10.004 pounds shows as 10.00, yet 100 sheets come to 1000.4 before rounding.
    const double gross = RoundToDecimals(pounds * r.Quantity, info.DecimalPlaces, info.ForceRoundUp);
    const double drop = r.AccumulatedDropWeight;
    const double net = gross - drop;
    const RenderedLine& line = rendered.Line;
    WriteToPrintFile(f,
                     line.Columns(31, 69) + "  " + line.Columns(80, 96) + "  " + line.Columns(98, 105) + " ");
    WriteIntegerToPrintFile(f, r.Quantity, 6);
    WriteRealToPrintFile(f, one, 9, 2);
    NestedBlanks(f, 1);
    underlined(last, gross, 10, 2);
    NestedBlanks(f, 1);
    underlined(last, drop, 9, 2);
    NestedBlanks(f, 1);
    underlined(last, NestedPercentOf(drop, gross), 5, 1);
    NestedBlanks(f, 1);
    underlined(last, net, 10, 2);
    NestedBlanks(f, 2);
    if (r.NonNestable)
      WriteToPrintFile(f, std::string("NOT NESTED! (") + PlateNotNestedReasonText(r.SourceOrReason));
    else
      WriteToPrintFile(
          f, std::string("SOURCE: ") + (r.SourceOrReason == 1 ? "SUPPLIER STOCK" : "IN-HOUSE INVENTORY"));
    page.EndLine();
    // The totals add the rounded figures of the lines, not the exact weights.
    grossTotal += gross;
    dropTotal += drop;
    netTotal += net;
  }
  // A cancelled print ends without totals, which would cover only part of the records.
  if (f.CancelPrinting()) return;
  if (page.BeginLine(kHeadingTitleOnly)) heading(false);
  // 65 blanks, a label of 19 and a field of 11 end the gross total at column 95. A record's gross
  // ends there too when its three text parts take 39, 17 and 8 columns, so a width changed in one
  // place must be changed in the other.
  NestedBlanks(f, 65);
  WriteToPrintFile(f, codes.StartUnderline + "TOTALS:            ");
  WriteRealToPrintFile(f, grossTotal, 11, 2);
  NestedBlanks(f, 1);
  WriteRealToPrintFile(f, dropTotal, 9, 2);
  NestedBlanks(f, 1);
  // Taken from the two totals; averaging the percentages of the lines would give small lines too
  // much weight.
  WriteRealToPrintFile(f, NestedPercentOf(dropTotal, grossTotal), 5, 1);
  NestedBlanks(f, 1);
  WriteRealToPrintFile(f, netTotal, 10, 2);
  WriteToPrintFile(f, codes.StopUnderline);
  page.EndLine();
}

}  // namespace kv
