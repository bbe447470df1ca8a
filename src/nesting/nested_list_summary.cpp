/*
 * Turns the stocks cut for one lineal type into printed lines of weights, or prints a label for
 * each piece left out of the nest. PrintLengthStockSummary counts the lines to come before it
 * prints, because both the page breaks and the underline on the last line depend on that count. It
 * then walks the groups in order, the stocks of a group before its non-nested pieces, and passes
 * each finished line to LengthSummary. That class owns the layout and the running totals, so its
 * heading comes first and its totals only after the last line.
 */
#include "nesting/nested_list_summary.h"

#include "dimensions/line_writers.h"
#include "nesting/nesting_rounding.h"
#include "reports/label_item_line.h"
#include "reports/piece_label.h"
#include "reports/print_codes.h"
#include "reports/print_writers.h"
#include "shared/number_text.h"
#include "shared/string_routines.h"
#include "store/material_types.h"
#include "store/metric_values.h"

namespace kv {
namespace {

// One line of the summary as it is printed.
struct TSummaryLine {
  // Borrowed: the rendered item is a local of the caller and must outlive the call to Line.
  const TRenderedItemLine* Rendered = nullptr;
  std::string Length;  // padded to 13
  int Quantity = 0;
  // Drop stays 0 for pieces that were not nested, so their net weight equals their gross weight.
  double One = 0, Gross = 0, Drop = 0;
  std::string Comment;
};

// Keeps the three totals across page breaks; a continued heading does not reset them.
class LengthSummary {
 public:
  LengthSummary(TNestedListPage& page, const TNestedItemTable& items)
      : page_(page), f_(page.File()), items_(items) {}

  void Heading(bool first, int lineCount) {
    page_.KeepTogether(7);
    page_.BeginLine(kHeadingTitleOnly);
    // A summary that fits on a page of its own is not split across two.
    if (first && page_.KeepTogetherIfPageHolds(lineCount + 7)) page_.BeginLine(kHeadingTitleOnly);
    page_.EndLine();
    std::string title = "SUMMARY OF ALL STOCK " + MaterialTypeName(items_.MaterialType, true, true, true) +
                        " REQUIRED, INCLUDING NON-NESTABLE ITEMS";
    if (!first) title += "  (CONTD.)";
    NestedUnderlined(f_, true, title + ":");
    page_.EndLine();
    page_.EndLine();
    WriteToPrintFile(f_, "STOCK ITEM                                                    Camber");
    WriteToPrintFile(f_, "         WT. ONE  GROSS WT.            %      NET WT.");
    page_.EndLine();
    NestedUnderlined(f_, true,
                     "DESCRIPTION                 LENGTH       GRADE             "
                     "  or M.O.   QTY.  STOCK    WITH DROP  DROP WT.  DROP   W/O DROP  COMMENTS");
    page_.EndLine();
    page_.EndLine();
  }

  // A true result from BeginLine brings the heading again, marked as continued, before the line is
  // written.
  void Line(const TSummaryLine& line, bool last, int lineCount) {
    if (page_.BeginLine(kHeadingTitleAndColumns)) Heading(false, lineCount);
    const RenderedLine& r = line.Rendered->Line;
    // Net is taken from the already rounded gross and drop, so the printed row adds up: 100.25
    // less 10.10 gives 90.15.
    const double net = line.Gross - line.Drop;
    // The texts are cut from the rendered report line by fixed columns, so a change to that line's
    // layout changes what appears here.
    WriteToPrintFile(f_, r.Columns(31, 55));
    WriteToPrintFile(f_, " " + line.Length);
    WriteToPrintFile(f_, "  " + r.Columns(80, 96));
    WriteToPrintFile(f_, "  " + r.Columns(98, 105));
    NestedBlanks(f_, 3);
    WriteIntegerToPrintFile(f_, line.Quantity, 4);
    NestedBlanks(f_, 1);
    WriteRealToPrintFile(f_, line.One, 8, 2);
    NestedBlanks(f_, 1);
    // On the last line only the four summed columns are underlined, which draws the rule above the
    // totals.
    Underlined(last, [&] { WriteRealToPrintFile(f_, line.Gross, 10, 2); });
    NestedBlanks(f_, 1);
    Underlined(last, [&] { WriteRealToPrintFile(f_, line.Drop, 9, 2); });
    NestedBlanks(f_, 1);
    Underlined(last, [&] { WriteRealToPrintFile(f_, NestedPercentOf(line.Drop, line.Gross), 5, 1); });
    NestedBlanks(f_, 2);
    Underlined(last, [&] { WriteRealToPrintFile(f_, net, 9, 2); });
    WriteToPrintFile(f_, "  " + line.Comment);
    page_.EndLine();
    // The callers pass figures rounded to two decimals, so the totals are sums of what was
    // printed, not of the exact weights.
    grossTotal_ += line.Gross;
    dropTotal_ += line.Drop;
    netTotal_ += net;
  }

  // The widths must stay in step with Line. There the gross weight ends at column 95 (85 columns
  // before it, then 10); here 65 blanks, 19 characters of text and a width of 11 also end at 95.
  void Totals() {
    NestedBlanks(f_, 65);
    WriteToPrintFile(f_, PrinterControlCodes().StartUnderline);
    WriteToPrintFile(f_, "TOTALS:            ");
    WriteRealToPrintFile(f_, grossTotal_, 11, 2);
    NestedBlanks(f_, 1);
    WriteRealToPrintFile(f_, dropTotal_, 9, 2);
    NestedBlanks(f_, 1);
    // The percentage is worked out from the totals, not averaged over the rows: drops of 10 in 100
    // and 0 in 300 give 2.5, not 5.
    WriteRealToPrintFile(f_, NestedPercentOf(dropTotal_, grossTotal_), 5, 1);
    NestedBlanks(f_, 1);
    WriteRealToPrintFile(f_, netTotal_, 10, 2);
    WriteToPrintFile(f_, PrinterControlCodes().StopUnderline);
    page_.EndLine();
  }

 private:
  template <typename Write>
  void Underlined(bool underline, Write write) {
    if (underline) WriteToPrintFile(f_, PrinterControlCodes().StartUnderline);
    write();
    if (underline) WriteToPrintFile(f_, PrinterControlCodes().StopUnderline);
  }

  TNestedListPage& page_;
  TPrintFile& f_;
  const TNestedItemTable& items_;
  double grossTotal_ = 0, dropTotal_ = 0, netTotal_ = 0;
};

// The entries of a group up to the first empty one.
std::size_t NonNestableCount(const TNestedGroupStocks& group) {
  // Both the line count and the printing loop stop here, so they agree on how many lines a group
  // has.
  std::size_t n = 0;
  while (n < group.NonNestable.size() && group.NonNestable[n].ItemNumber != 0) ++n;
  return n;
}

// Feet and inches go through the shared writer; metric and inches-only jobs are formatted in their
// own unit. The result is padded to 13 but never cut, so a longer text pushes the rest of the row
// to the right.
std::string NonNestableLength(const TNestedItemTable& items, int length, const TNestedUnits& units) {
  if (!units.Metric && !units.InchesOnly) return NestedFeetAndInches(items.MaterialType, length, 13);
  RenderedLine line;
  int pos = 1;
  FormatLengthInLine(line, pos, items.MaterialType, length, units.InchesOnly, units.Metric, 3, 4, 5);
  std::string text = line.Columns(1, pos - 1);
  if (text.size() < 13) text.resize(13, ' ');
  return text;
}

}  // namespace

TNestedListPage NestedListPage(TPrintFile& file, int& pageRowNumber, const TPrintoutInfo& info,
                               const TReportHeadingTexts& texts, const TNestedUnits& units) {
  return {{file, {pageRowNumber, info, texts, rtNestedList}}, units};
}

void PrintLengthStockSummary(TNestedListPage& page, const TNestedItemTable& items,
                             const std::vector<TNestedGroupStocks>& groups, bool labelsMode,
                             const std::function<void()>& processMessages) {
  TPrintFile& f = page.File();
  const TPrintoutInfo& info = page.Info();
  const TNestedUnits& units = page.Units;

  // The lines to come, and which is the last (it gets its totals underlined).
  int lineCount = 0;
  // Counts of 3, 0 and 2 with one non-nested entry make three lines, since a stock that was not
  // cut gets none.
  for (const TNestedGroupStocks& group : groups) {
    for (int count : group.Counts) lineCount += count > 0 ? 1 : 0;
    lineCount += static_cast<int>(NonNestableCount(group));
  }
  // Outside labels mode an empty summary still prints its heading and zero totals.
  if (lineCount == 0 && labelsMode) return;
  int linesLeft = lineCount;

  LengthSummary summary(page, items);
  if (!labelsMode) summary.Heading(true, lineCount);
  for (const TNestedGroupStocks& group : groups) {
    if (f.CancelPrinting()) return;
    // A group that has counts must also name a representative item, or its counted lines would not
    // be printed and linesLeft would not reach 0.
    if (group.RepresentativeItem > 0 && !labelsMode) {
      const TMaterialItem& item = items.Item(group.RepresentativeItem);
      // One rendering serves all stock lines of the group; length, quantity and weights are filled
      // in per stock below.
      const TRenderedItemLine rendered =
          RenderNestedItem(item, units, 1, 1, items.NestLength(group.RepresentativeItem));
      // A cancel let in here is noticed at the next CancelPrinting check, after this group's stock
      // lines.
      if (processMessages) processMessages();
      // Stock lengths are sixteenths in every job.
      const double perFoot = NestedWeightPerFoot(item, units.Metric);
      for (std::size_t i = 0; i < group.Counts.size(); ++i) {
        if (group.Counts[i] <= 0) continue;
        // Counts, DropTotals and Sources share the index i and must reach equally far; a stock
        // with no recorded length counts as 0.
        const int length = i < group.StockLengths.size() ? group.StockLengths[i] : 0;
        TSummaryLine line;
        line.Rendered = &rendered;
        line.Length = NestedFeetAndInches(items.MaterialType, length, 13);
        line.Quantity = group.Counts[i];
        // A foot has 12 x 16 = 192 sixteenths, so 3840 sixteenths at 10 pounds per foot weigh
        // 200.00.
        line.One = Round2(perFoot * length / 192.0);
        // Gross starts from the unrounded weight: 0.334 pounds each prints as 0.33, but ten of
        // them give 3.34, not 3.30.
        line.Gross = Round2(perFoot * length / 192.0 * line.Quantity);
        // The drop is already a total over the stocks cut at this length, so it is not multiplied
        // by the quantity.
        line.Drop = Round2(perFoot * static_cast<double>(group.DropTotals[i]) / 192.0);
        line.Comment =
            std::string("SOURCE: ") +
            (group.Sources[i] == kSourceSupplierOrStandard ? "SUPPLIER STOCK" : "IN-HOUSE INVENTORY");
        summary.Line(line, --linesLeft == 0, lineCount);
      }
    }
    const std::size_t entries = NonNestableCount(group);
    for (std::size_t e = 0; e < entries; ++e) {
      if (f.CancelPrinting()) return;
      const TNonNestableEntry& entry = group.NonNestable[e];
      const TMaterialItem& item = items.Item(entry.ItemNumber);
      const int nestLength = items.NestLength(entry.ItemNumber);
      const double perFoot = NestedWeightPerFoot(item, units.Metric);
      if (labelsMode) {
        const TRenderedItemLine rendered = RenderNestedItem(item, units, 1, 1, nestLength);
        if (processMessages) processMessages();
        // Label weights are for one piece and follow the report's own decimals and round-up
        // setting, unlike the summary's weights.
        const double weight = RoundToDecimals(perFoot * NestedFeetOfLength(nestLength, units.Metric),
                                              info.DecimalPlaces, info.ForceRoundUp);
        for (int label = 0; label < entry.Quantity && !f.CancelPrinting(); ++label)
          PrintPieceLabel(f, info, page.Heading().Texts.SiteInfo, items.MaterialType,
                          TLabelItemLine{rendered.Line, rendered.Columns}, weight, false, false);
        // Labels mode prints no heading, so it must not reach the summary line below.
        continue;
      }
      const TRenderedItemLine rendered = RenderNestedItem(item, units, 1, entry.Quantity, nestLength);
      if (processMessages) processMessages();
      // Metric nest lengths are in millimetres, while the weights below divide by 192 and need
      // sixteenths. The printed length still takes the unconverted value.
      const int sixteenths = units.Metric ? MillimetersToSixteenths(nestLength) : nestLength;
      TSummaryLine line;
      line.Rendered = &rendered;
      line.Length = NonNestableLength(items, nestLength, units);
      line.Quantity = entry.Quantity;
      line.One = Round2(perFoot * sixteenths / 192.0);
      line.Gross = Round2(perFoot * sixteenths / 192.0 * entry.Quantity);
      // For a cambered piece the reason quotes the same columns, 98 to 105, that Line prints under
      // the camber heading.
      line.Comment = entry.Reason == kReasonCamberedNotNested
                         ? "NOT NESTED! (" + TrimSpaces(rendered.Line.Columns(98, 105)) + "\" CAMBER)"
                         : std::string("NOT NESTED! (NOT ENOUGH STOCK)");
      summary.Line(line, --linesLeft == 0, lineCount);
    }
  }
  if (!labelsMode && !f.CancelPrinting()) summary.Totals();
}

}  // namespace kv
