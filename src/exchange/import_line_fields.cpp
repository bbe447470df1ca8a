/*
 * Reads a split delimited line into named texts. The fields are first brought to the current
 * numbering, so that one set of field numbers serves both layouts; then the type code is resolved,
 * because the type decides whether camber, remarks, price unit and item weight are read at all.
 * Values are not checked here, and fields the line lacks come out empty.
 */
#include "exchange/import_line_fields.h"

#include "exchange/delimited_format.h"
#include "shared/ansi_codec.h"
#include "shared/string_routines.h"
#include "store/material_item.h"

namespace kv {
namespace {

// The older layout ends its hours after the field hours; the sequence was
// its field 13.
constexpr int kOldLayoutFirstMovedField = 13;
constexpr int kOldLayoutMinFields = 14;
constexpr int kOldLayoutMaxFields = 18;

// The result refers into fields or to the one shared empty string, so it must not outlive the
// vector; n must not be negative.
const std::string& FieldOrEmpty(const std::vector<std::string>& fields, int n) {
  static const std::string empty;
  return n < static_cast<int>(fields.size()) ? fields[static_cast<std::size_t>(n)] : empty;
}

}  // namespace

// The word is compared whole, so an abbreviation outside the list, such as "ea", gives puError.
TPriceUnitInteger PriceUnitFromImportWord(std::string_view word) {
  const std::string w = AnsiUpperCase(word);
  if (w == "E" || w == "EACH") return puEach;
  if (w == "H" || w == "100") return pu100;
  if (w == "L" || w == "LB" || w == "LB.") return puLb;
  if (w == "C" || w == "CWT") return puCWT;
  if (w == "F" || w == "FT" || w == "FT." || w == "FOOT") return puFt;
  return puError;
}

std::vector<std::string> DelimitedFieldsInCurrentLayout(const std::vector<std::string>& fields) {
  std::vector<std::string> current = fields;
  const int count = static_cast<int>(fields.size());
  // A 14-field line becomes 16 fields, its sequence moved from 13 to 15. Apply this only once to a
  // line: 16 still lies in the range and would be moved again.
  if (count >= kOldLayoutMinFields && count <= kOldLayoutMaxFields)
    current.insert(current.begin() + kOldLayoutFirstMovedField, 2, std::string());
  return current;
}

TImportLineFields ReadDelimitedImportFields(const std::vector<std::string>& splitFields) {
  const std::vector<std::string> fields = DelimitedFieldsInCurrentLayout(splitFields);
  TImportLineFields out;
  out.PieceMark = FieldOrEmpty(fields, kFieldPieceMark);
  out.Quantity = FieldOrEmpty(fields, kFieldQuantity);
  DelimitedTypeCodeToMaterialType(fields, out.MaterialType, out.TypeCode);
  const int type = out.MaterialType;
  out.Description = FieldOrEmpty(fields, kFieldDescription);
  out.Length = FieldOrEmpty(fields, kFieldLength);
  out.MillMark = FieldOrEmpty(fields, kFieldMillMark);
  out.Grade = FieldOrEmpty(fields, kFieldGrade);
  if (type >= kTypeW && type <= kTypeCheckeredPlate)
    out.Camber = TrimSpaces(ReplaceUntilStable(FieldOrEmpty(fields, kFieldCamber), "c=", "", kIgnoreCase));
  if (type >= kTypeW && type <= kTypeBolt) out.Remarks = FieldOrEmpty(fields, kFieldRemarks);
  std::string price = FieldOrEmpty(fields, kFieldMaterialPrice);
  // Only a "$" in first place is taken off, with the blanks after it: "$ 12.50" gives "12.50".
  if (!price.empty() && price.front() == '$') price = TrimLeadingSpaces(std::string_view(price).substr(1));
  out.Price = price;
  if (type == kTypeMiscItem || type == kTypeMainMember) {
    out.PriceUnitWord = AnsiUpperCase(FieldOrEmpty(fields, kFieldPriceUnit));
    out.PriceUnit = PriceUnitFromImportWord(out.PriceUnitWord);
  }
  out.ShopHours = FieldOrEmpty(fields, kFieldShopHours);
  out.FieldHours = FieldOrEmpty(fields, kFieldFieldHours);
  out.EquipmentHours = FieldOrEmpty(fields, kFieldEquipmentHours);
  out.CraneHours = FieldOrEmpty(fields, kFieldCraneHours);
  out.Sequence = AnsiUpperCase(FieldOrEmpty(fields, kFieldSequence));
  if (type == kTypeMiscItem) out.MiscItemWeight = FieldOrEmpty(fields, kFieldWeightOfOneItem);
  return out;
}

}  // namespace kv
