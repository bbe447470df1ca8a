#pragma once
// One import line read into the texts the entry form is filled from, for
// both the ASCII-delimited and the fixed-column format. Only the reading of
// fields and columns happens here; the entry form cuts a delimited
// description into its size fields and checks every value, so a text that
// is no valid value is handed on as written and the form reports it.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "store/price_units.h"

namespace kv {

struct TImportLineFields {
  std::string PieceMark;
  std::string Quantity;
  std::string TypeCode;  // upper-cased, as the line gave it
  int MaterialType = 0;  // 0: the code names no type
  // A delimited line's size description (Miscellaneous Items and Main
  // Members: their description). Empty for a fixed-column line, whose sizes
  // come in separate columns (Sizes) instead; SizesSeparate tells which.
  std::string Description;
  bool SizesSeparate = false;
  std::array<std::string, 3> Sizes;
  std::string Length;
  std::string MillMark;
  std::string Grade;
  std::string Camber;   // types 1..11 only
  std::string Remarks;  // types 1..22 only
  std::string Price;
  // Miscellaneous Items and Main Members only: the word as given
  // (upper-cased) and the unit it names, puError when it names none (the
  // entry form then shows the word followed by "; invalid").
  std::string PriceUnitWord;
  TPriceUnitInteger PriceUnit = puError;
  std::string ShopHours;
  std::string FieldHours;
  std::string EquipmentHours;
  std::string CraneHours;
  // Upper-cased; empty when the line gives none (the import then uses its
  // own sequence for imported items).
  std::string Sequence;
  std::string MiscItemWeight;  // weight of one Miscellaneous Item
};

// The price-unit words of an import line, upper-cased before the test: "E" or
// "EACH"; "H" or "100"; "L", "LB" or "LB."; "C" or "CWT"; "F", "FT", "FT." or
// "FOOT". puError for any other word.
TPriceUnitInteger PriceUnitFromImportWord(std::string_view word);

// A split delimited line (SplitDelimitedImportLine) read field by field. A
// line of 14 to 18 fields is the older layout without equipment and crane
// hours: its field 13 is the sequence. Missing fields read as empty. The
// camber loses its first "c=" (any case), the price one leading "$".
TImportLineFields ReadDelimitedImportFields(const std::vector<std::string>& fields);

// A line of the older layout brought to the current field numbers: two empty
// fields inserted before field 13 when it has 14 to 18 fields; any other
// line comes back as it is.
std::vector<std::string> DelimitedFieldsInCurrentLayout(const std::vector<std::string>& fields);

}  // namespace kv
