/*
 * Lays out the printed lines of a sorted list as runs of fixed-width text interleaved with
 * underline codes. An item line cuts columns out of an already rendered line and adds weight and,
 * when estimating, price and hours; the group line prints the running totals and then clears them.
 * The caller must have added a line to its group before printing it, because the underlining
 * depends on the group's length and weight.
 */
#include "reports/sorted_list_lines.h"

#include <climits>
#include <string>

#include "dimensions/line_writers.h"
#include "reports/print_codes.h"
#include "reports/print_writers.h"
#include "store/material_types.h"
#include "store/price_units.h"

namespace kv {
namespace {

void Underlined(TPrintFile& f, bool underline, const std::string& text) {
  const TPseudoPrinterControlCodes& codes = PrinterControlCodes();
  if (underline) WriteToPrintFile(f, codes.StartUnderline);
  WriteToPrintFile(f, text);
  if (underline) WriteToPrintFile(f, codes.StopUnderline);
}

// count must not be negative: the cast to an unsigned size would turn it into a huge length.
void WriteBlanks(TPrintFile& f, int count) {
  WriteToPrintFile(f, std::string(static_cast<std::size_t>(count), ' '));
}

// The range test takes in whatever types are numbered from kTypeBar to kTypeRebar, so renumbering
// the types changes which lengths are underlined.
bool TypeTotalsLength(int type) { return IsRolledShape(type) || (type >= kTypeBar && type <= kTypeRebar); }

// The group length as the length column writes a length: feet and inches
// (millimetres in a metric job), blank-padded to 15 characters.
std::string GroupLengthText(int type, long long length, bool metric) {
  RenderedLine text;
  int pos = 1;
  // The sum is kept in a long long but the formatter is given an int, so a larger sum is shown as
  // INT_MAX instead of wrapping.
  FormatLengthInLine(text, pos, type, static_cast<int>(length > INT_MAX ? INT_MAX : length), false, metric, 5,
                     6, 7);
  std::string written = text.Columns(1, pos - 1);
  // Pads but does not cut: a longer text would push the rest of the group line to the right.
  if (written.size() < 15) written.resize(15, ' ');
  return written;
}

}  // namespace

void PrintSortedTypeCaption(TSortedListPage& page, int materialType, int linesProcessed) {
  TPrintFile& f = page.File();
  const TPseudoPrinterControlCodes& codes = PrinterControlCodes();
  WriteToPrintFile(f, codes.StartUnderline);
  WriteToPrintFile(f, MaterialTypeName(materialType, true, true, true) + ":");
  if (linesProcessed > 1) WriteToPrintFile(f, "  (CONTD.)");
  WriteToPrintFile(f, codes.StopUnderline);
  page.EndLine();
  page.BlankLine();
}

void PrintSortedItemLine(TSortedListPage& page, const TSortedListLine& line, int linesProcessed,
                         bool lastOfGroup, const TSortedListGroup& group) {
  TPrintFile& f = page.File();
  const TPrintoutInfo& info = page.Info();
  const TPseudoPrinterControlCodes& codes = PrinterControlCodes();
  const int type = line.Item.MaterialType;
  const RenderedLine& r = line.Rendered.Line;

  page.BeginLine(kHeadingTitleAndColumns);
  if (linesProcessed == 1) {
    // The caption stays with at least the first line and its group line.
    if (page.KeepTogether(lastOfGroup ? 5 : 6))
      page.BeginLine(kHeadingTitleAndColumns);
    else
      PrintSortedTypeCaption(page, type, linesProcessed);
  }
  if (page.AtBodyStart()) PrintSortedTypeCaption(page, type, linesProcessed);

  const int row = ++page.RowNumber();
  WriteIntegerToPrintFile(f, row, 2);
  WriteToPrintFile(f, ") ");
  WriteToPrintFile(f, r.Columns(5, 23));
  Underlined(f, lastOfGroup && type == kTypeBolt, r.Columns(24, 29));
  WriteToPrintFile(f, r.Columns(30, 55));
  const bool underlineLength =
      lastOfGroup && (TypeTotalsLength(type) || (type == kTypeMiscItem && group.Length > 0));
  Underlined(f, underlineLength, r.Columns(56, 69));
  WriteToPrintFile(f, r.Columns(70, 137));
  WriteToPrintFile(f, " " + r.Columns(177, 180) + " ");

  const bool hasWeight = line.PieceWeight > 0.001;
  // The piece weight is shown only with two decimals and no forced rounding up; otherwise 10
  // blanks stand in for its 9 characters and the space, keeping the later columns in place.
  if (hasWeight && info.DecimalPlaces == 2 && !info.ForceRoundUp) {
    WriteRealToPrintFile(f, line.PieceWeight, 9, 2);
    WriteBlanks(f, 1);
  } else {
    WriteBlanks(f, 10);
  }
  const bool underlineWeight = lastOfGroup && group.Weight > 0.001;
  if (underlineWeight) WriteToPrintFile(f, codes.StartUnderline);
  if (hasWeight) {
    WriteRealToPrintFile(f, line.LineWeight, 11, info.DecimalPlaces);
    WriteToPrintFile(f, codes.StopUnderline);
  } else {
    WriteBlanks(f, 11);
    // A weightless last line of a weighed group: the underline ends here
    // rather than running on into the next lines.
    if (underlineWeight) WriteToPrintFile(f, codes.StopUnderline);
  }

  if (page.Estimating) {
    WriteToPrintFile(f, codes.StopUnderline);
    WriteRealToPrintFile(f, line.UnitPrice, 8, 2);
    WriteBlanks(f, 2);
    WriteToPrintFile(f, PriceUnitText(line.PriceUnit, false, true));
    if (lastOfGroup) WriteToPrintFile(f, codes.StartUnderline);
    WriteRealToPrintFile(f, line.Cost, 9, 2);
    WriteToPrintFile(f, codes.StopUnderline);
    WriteRealToPrintFile(f, line.ShopHours, 7, 2);
    WriteRealToPrintFile(f, line.FieldHours, 7, 2);
    WriteBlanks(f, 1);
    WriteRealToPrintFile(f, line.EquipmentHours, 7, 2);
    WriteBlanks(f, 1);
    WriteRealToPrintFile(f, line.CraneHours, 7, 2);
  }
  page.EndLine();
}

void PrintSortedGroupLine(TSortedListPage& page, int materialType, TSortedListGroup& group) {
  TPrintFile& f = page.File();
  const TPrintoutInfo& info = page.Info();
  const TPseudoPrinterControlCodes& codes = PrinterControlCodes();
  page.BeginLine(kHeadingTitleAndColumns);

  const bool bolt = materialType == kTypeBolt;
  const bool misc = materialType == kTypeMiscItem;
  if (bolt || misc) {
    WriteToPrintFile(f, codes.StartUnderline);
    WriteToPrintFile(f, "GROUP COUNT:           ");
    WriteIntegerToPrintFile(f, bolt ? group.BoltCount : group.MiscCount, 6);
    WriteToPrintFile(f, codes.StopUnderline);
    if (misc) WriteBlanks(f, 9);
  }

  // The count and length parts together fill 78 characters in each case, so the weight starts in
  // the same column: bolts 29 + 49, miscellaneous items 29 + 9 + 40 or 29 + 9 + 31 + 9, other
  // types 78 blanks or 69 + 9.
  const bool noLength = materialType == kTypePlate || materialType == kTypeCheckeredPlate ||
                        materialType == kTypeBarGrating || bolt || group.Length <= 0;
  if (noLength) {
    WriteBlanks(f, bolt ? 49 : misc ? 40 : 78);
  } else {
    Underlined(f, true,
               "GROUP LENGTH: " + std::string(misc ? 2 : 40, ' ') +
                   GroupLengthText(materialType, group.Length, page.Metric));
    WriteBlanks(f, 9);
  }

  if (group.Weight > 0) {
    // 61 + 14 + 11 makes 86 characters, the same as the blanks written for a weightless group when
    // a price still follows.
    WriteBlanks(f, 61);
    WriteToPrintFile(f, codes.StartUnderline);
    WriteToPrintFile(f, "GROUP WEIGHT: ");
    WriteRealToPrintFile(f, group.Weight, 11, info.DecimalPlaces);
    WriteToPrintFile(f, codes.StopUnderline);
  } else if (page.Estimating) {
    WriteBlanks(f, 86);
  }
  if (page.Estimating) {
    WriteBlanks(f, 2);
    WriteToPrintFile(f, codes.StartUnderline);
    WriteToPrintFile(f, "GROUP PRICE:");
    WriteRealToPrintFile(f, group.Price, 10, 2);
    WriteToPrintFile(f, codes.StopUnderline);
  }
  page.EndLine();
  page.BlankLine();
  page.BeginLine(kHeadingTitleAndColumns);
  // Cleared last, after the line has used the totals, so that the next item starts a new sum.
  group = TSortedListGroup{};
}

}  // namespace kv
