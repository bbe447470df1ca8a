/*
 * Computes the price and weights of a material line and turns it into delimited text.
 * StartPendingExportLine renders a line and stores its values, and FoldDetailIntoPendingLine adds
 * the values of later detail lines to it. AppendExportItemLines then has ExportItemFields cut the
 * fields from the rendered text and format the computed numbers, and JoinExportFields puts
 * delimiters and qualifiers around them. Fields are found by column, so any change to the rendered
 * text before the cut must keep every character in its place.
 */
#include "exchange/delimited_export_lines.h"

#include "dimensions/weight_dispatch.h"
#include "processing/price_unit_routines.h"
#include "shared/number_text.h"
#include "shared/string_routines.h"

namespace kv {
namespace {

bool IsUntyped(int type) { return type == kTypeMiscItem || type == kTypeMainMember; }

// The width that a per-square-foot price multiplies by.
int PricedWidth(const TMaterialItem& item) {
  // Plates and gratings hold the width in Desc2, bars in Desc1. Other types have no priced width
  // and pass 0.
  switch (item.MaterialType) {
    case kTypePlate:
    case kTypeCheckeredPlate:
    case kTypeBarGrating:
      return item.Desc2;
    case kTypeBar:
      return item.Desc1;
    default:
      return 0;
  }
}

std::string CollapseBlankRuns(std::string text) {
  // Shortcut for text without a double blank. Otherwise the replacement repeats until none is
  // left, as one pass can leave pairs behind: four blanks become two, then one.
  if (text.find("  ") == std::string::npos) return text;
  return ReplaceUntilStable(text, "  ", " ", kReplaceAll);
}

}  // namespace

// Rounding is done before formatting, so that RoundToDecimals and not the formatter decides a tie.
std::string ExportNumberText(double value, int decimals) {
  const double rounded = RoundToDecimals(value, decimals, false);
  return FixedNumberTextOrRaise(rounded, decimals);
}

TExportLineValues ComputeExportLineValues(const TMaterialItem& item, const TLineLayout& layout) {
  TExportLineValues values;
  values.WeightOfOneItem = MaterialItemUnitWeight(item, layout.Metric);
  // Rounded before it is used, so a price by weight and the sums over detail lines are built from
  // the same hundredths that a single line shows.
  values.LineWeight =
      RoundToDecimals(MaterialItemLineWeight(item, layout.Metric), kExportDecimalPlaces, false);
  const int type = item.MaterialType;
  // Miscellaneous items and main members keep their own price unit in the camber field.
  std::uint8_t priceUnit = puError;
  if (IsUntyped(type))
    priceUnit = static_cast<std::uint8_t>(item.Camber & 0xFF);
  else if (IsValidMaterialType(type))
    priceUnit = layout.PriceUnits[static_cast<std::size_t>(type)];
  // DecimalPrice counts hundredths: 12 and 50 make 12.50.
  const double unitPrice = item.WholePrice + item.DecimalPrice / 100.0;
  double cost = 0.0;
  ItemCostByPriceUnit(priceUnit, layout.Metric, item.Quantity, PricedWidth(item), item.ItemLength,
                      values.LineWeight, unitPrice, cost);
  values.LinePrice = cost;
  return values;
}

TPendingExportLine StartPendingExportLine(const TMaterialItem& item, const TLineLayout& layout) {
  TPendingExportLine pending;
  pending.Rendered = RenderMaterialItemLine(item, layout);
  pending.MaterialType = item.MaterialType;
  pending.Quantity = item.Quantity;
  const TExportLineValues values = ComputeExportLineValues(item, layout);
  pending.LinePrice = values.LinePrice;
  pending.WeightOfOneItem = values.WeightOfOneItem;
  pending.LineWeight = values.LineWeight;
  return pending;
}

// Only the detail's numbers survive. The rendered text, type and quantity stay those of the major
// mark, and BadQuantity, once set, stays set until the next line is started.
void FoldDetailIntoPendingLine(TPendingExportLine& pending, const TMaterialItem& detail,
                               const TLineLayout& layout) {
  const TExportLineValues values = ComputeExportLineValues(detail, layout);
  pending.LinePrice += values.LinePrice;
  pending.LineWeight += values.LineWeight;
  // A major mark of quantity 0 (a damaged line) has no pieces to share the
  // detail among: its detail quantities cannot be right.
  if (pending.Quantity > 0) {
    // With a major quantity of 4, a detail line weighing 100 adds 25 to each piece. A detail
    // quantity of 8 divides evenly, while 6 leaves 2 over and marks the line.
    pending.WeightOfOneItem += values.LineWeight / pending.Quantity;
    if (detail.Quantity % pending.Quantity != 0) pending.BadQuantity = true;
  } else {
    pending.BadQuantity = true;
  }
}

// Columns count from 1 and the last one is included. Putting a blank in place of the character,
// rather than removing it, keeps the later columns where the cuts expect them.
void BlankDelimiterInLine(RenderedLine& line, char delimiter) {
  for (int column = 1; column <= kRenderedLineColumns; ++column) {
    if (line.At(column) == delimiter) line.Put(column, ' ');
  }
}

void BlankDelimiterAndQualifierInLine(RenderedLine& line, char delimiter, char qualifier) {
  for (int column = 1; column <= kRenderedLineColumns; ++column) {
    const char c = line.At(column);
    if (c == delimiter || c == qualifier) line.Put(column, ' ');
  }
}

std::string ExtractExportField(const RenderedLine& line, int first, int last, bool doubleQuotes) {
  std::string field = TrimSpaces(line.Columns(first, last));
  return doubleQuotes ? DoubleQuoteCharacters(field) : field;
}

TExportFields ExportItemFields(const TPendingExportLine& pending, TExportDelimitingMethod method,
                               bool asOneUnit) {
  const TExportDelimiting delimiting = GetExportDelimiterAndQualifier(method);
  // Works on a copy, since the pending line is const. Blanking comes before cutting, so a
  // delimiter at the edge of a field is trimmed away with the other blanks.
  RenderedLine line = pending.Rendered.Line;
  if (delimiting.BlankQualifier)
    BlankDelimiterAndQualifierInLine(line, delimiting.Delimiter, delimiting.Qualifier);
  else if (delimiting.BlankDelimiter)
    BlankDelimiterInLine(line, delimiting.Delimiter);

  auto cut = [&line](int first, int last) { return ExtractExportField(line, first, last, false); };
  const int type = pending.MaterialType;
  TExportFields f;
  f[kFieldPieceMark] = cut(5, 23);
  f[kFieldQuantity] = asOneUnit ? std::string("1") : cut(25, 29);
  if (type == kTypeMiscItem)
    f[kFieldMaterialType] = "MISC";
  else if (type == kTypeMainMember)
    f[kFieldMaterialType] = "MAIN";
  else
    f[kFieldMaterialType] = cut(31, 34);
  // Miscellaneous items and main members have no type code in the rendered line, so their
  // description starts at column 31, where the code would be.
  if (type == kTypeMiscItem)
    f[kFieldDescription] = cut(31, 62);
  else if (type == kTypeMainMember)
    f[kFieldDescription] = cut(31, 76);
  else
    f[kFieldDescription] = CollapseBlankRuns(cut(36, 62));
  // A main member's description runs through column 76, over the length columns, so its length
  // stays empty.
  if (type != kTypeMainMember) f[kFieldLength] = cut(64, 76);
  f[kFieldMillMark] = cut(78, 85);
  f[kFieldGrade] = cut(87, 104);
  f[kFieldCamber] = cut(105, 112);
  // The warning takes the place of the major mark's own remarks.
  f[kFieldRemarks] = pending.BadQuantity ? kBadDetailItemQuantityRemark : cut(115, 144);
  f[kFieldMaterialPrice] = cut(146, 152);
  f[kFieldPriceUnit] = cut(154, 158);
  f[kFieldShopHours] = cut(160, 164);
  f[kFieldFieldHours] = cut(166, 170);
  f[kFieldEquipmentHours] = cut(172, 176);
  f[kFieldCraneHours] = cut(178, 182);
  f[kFieldSequence] = cut(184, 187);

  // A pending price of 90 for 3 pieces gives 30 as both item and line price when written as one
  // unit, otherwise 30 and 90. Each number is rounded by itself: 100 over 3 pieces prints 33.33 on
  // each of the three lines.
  const int pieces = asOneUnit ? 1 : pending.Quantity;
  const double linePrice =
      asOneUnit && pending.Quantity > 0 ? pending.LinePrice / pending.Quantity : pending.LinePrice;
  const double lineWeight = asOneUnit ? pending.WeightOfOneItem : pending.LineWeight;
  // A line of quantity 0 (only a damaged one) has no price per piece.
  f[kFieldPriceOfOneItem] = ExportNumberText(pieces > 0 ? linePrice / pieces : 0.0, 2);
  f[kFieldLinePrice] = ExportNumberText(linePrice, 2);
  f[kFieldWeightOfOneItem] = ExportNumberText(pending.WeightOfOneItem, 2);
  f[kFieldLineWeight] = ExportNumberText(lineWeight, kExportDecimalPlaces);
  return f;
}

// Pass the method that the fields were made with, because any blanking was done for that method's
// delimiter.
std::string JoinExportFields(const TExportFields& fields, TExportDelimitingMethod method) {
  const TExportDelimiting d = GetExportDelimiterAndQualifier(method);
  std::string line;
  line.reserve(256);
  for (int i = 0; i < kDelimitedFieldCount; ++i) {
    // Empty fields keep their delimiter, so a field's position in the line never shifts.
    if (i > 0) line += d.Delimiter;
    const std::string& field = fields[static_cast<std::size_t>(i)];
    const bool qualified = d.Qualifier != '\0' && DelimitedFieldIsQualified(i);
    if (qualified) line += d.Qualifier;
    // A reader that takes two quotes as one needs this: the field 6" is written as "6""" with its
    // qualifiers.
    if (d.DoubleQuotes && field.find('"') != std::string::npos)
      line += DoubleQuoteCharacters(field);
    else
      line += field;
    if (qualified) line += d.Qualifier;
  }
  return line;
}

void AppendExportItemLines(std::string& out, const TPendingExportLine& pending,
                           TExportDelimitingMethod method, bool quantityRepeatedly) {
  if (quantityRepeatedly && pending.Quantity >= 2) {
    // The pieces are identical, so the line is built once and appended Quantity times. Quantities
    // below 2 take the single-line path.
    const std::string line = JoinExportFields(ExportItemFields(pending, method, true), method);
    for (int i = 0; i < pending.Quantity; ++i) {
      out += line;
      out += "\r\n";
    }
    return;
  }
  out += JoinExportFields(ExportItemFields(pending, method, false), method);
  out += "\r\n";
}

}  // namespace kv
