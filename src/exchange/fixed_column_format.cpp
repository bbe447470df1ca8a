/*
 * Turns one line of fixed character columns into the texts of the entry form.
 * IsFixedColumnImportLine decides whether a line has this layout, and ReadFixedColumnImportLine
 * then cuts it up. The type code is resolved first, because it decides how the size columns are
 * converted and what several later columns mean. The converting helpers give back the original
 * text when it is not a whole number. No state is kept from one line to the next.
 */
#include "exchange/fixed_column_format.h"

#include <charconv>

#include "dimensions/lengths.h"
#include "dimensions/line_writers.h"
#include "shared/ansi_codec.h"
#include "shared/number_text.h"
#include "shared/string_routines.h"
#include "store/material_item.h"

namespace kv {
namespace {

// Both ends belong to the gauge range. Gauge codes and sixteenths share one run of numbers, so a
// thickness of 13 1/16 to 15 7/16 inches (209 to 247 sixteenths) cannot be expressed in a
// thickness column.
constexpr int kFirstGaugeCode = 209;
constexpr int kLastGaugeCode = 247;

// Columns first..last trimmed; empty where the line is too short.
std::string Columns(std::string_view line, int first, int last) {
  // Without this test substr would throw for a line that ends well before the range. A line that
  // ends inside the range gives what it has: with 20 characters, columns 18-23 yield columns 18 to
  // 20.
  if (static_cast<int>(line.size()) < first) return {};
  const std::size_t start = static_cast<std::size_t>(first - 1);
  const std::size_t count = static_cast<std::size_t>(last - first + 1);
  return TrimSpaces(line.substr(start, count));
}

// A whole number of 0 or more, or nothing.
bool ReadWholeNumber(std::string_view text, int& value) {
  if (text.empty()) return false;
  // from_chars accepts a minus sign, so "-5" converts and is refused by the test for 0 or more;
  // "12.5" is refused because conversion stops at the point. A number too large for an int is an
  // error. value may be changed even when the result is false.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

std::string InchesText(std::string_view text, bool appendInchMark = false) {
  int sixteenths = 0;
  if (!ReadWholeNumber(text, sixteenths)) return std::string(text);
  return SixteenthsToInchesString(sixteenths, false, appendInchMark);
}

std::string LengthText(std::string_view text, bool inchesOnly) {
  int sixteenths = 0;
  if (!ReadWholeNumber(text, sixteenths)) return std::string(text);
  std::string out;
  bool error = false;
  if (inchesOnly)
    SixteenthsToInchesText(sixteenths, false, out, error);
  else
    SixteenthsToFeetInchesText(sixteenths, out, error);
  return error ? std::string(text) : out;
}

std::string PipeStrengthText(std::string_view text) {
  int code = 0;
  if (!ReadWholeNumber(text, code)) return std::string(text);
  // Only 1 to 3 have names; another number is taken as the schedule itself, so 80 gives "Sch. 80".
  switch (code) {
    case 1:
      return "Standard";
    case 2:
      return "Extra Strong (XS)";
    case 3:
      return "Double Extra Strong (XXS)";
    default:
      return "Sch. " + std::to_string(code);
  }
}

std::string RebarText(std::string_view text) {
  int code = 0;
  if (!ReadWholeNumber(text, code)) return std::string(text);
  // Must come before the even rule, which would turn 4 into "#2". With that rule 8 gives "#4"; odd
  // codes and 0 stay as written.
  if (code == 4) return "1/4\" Plain";
  if (code > 1 && code % 2 == 0) return "#" + std::to_string(code / 2);
  return std::string(text);
}

void ReadSizes(std::string_view line, int type, TImportLineFields& out) {
  const std::string s1 = Columns(line, 18, 23);
  const std::string s2 = Columns(line, 24, 29);
  const std::string s3 = Columns(line, 30, 35);
  auto& sizes = out.Sizes;
  // Rolled shapes skip the sixteenths conversion: "14" stays "14" and does not become "7/8".
  if (IsRolledShape(type)) {
    sizes = {s1, s2, {}};
    return;
  }
  // The thickness is size 1 of a plate, size 2 of a bar and size 3 of an angle or tube, so the
  // gauge rule has to follow the type.
  switch (type) {
    case kTypePlate:
    case kTypeCheckeredPlate:
      sizes = {FixedColumnThicknessText(s1), InchesText(s2), {}};
      break;
    case kTypeBar:
      sizes = {InchesText(s1), FixedColumnThicknessText(s2), {}};
      break;
    case kTypeAngle:
    case kTypeTube:
    case kTypeRectHSS:
      sizes = {InchesText(s1), InchesText(s2), FixedColumnThicknessText(s3)};
      break;
    case kTypeRoundHSS:
      sizes = {InchesText(s1), InchesText(s2), {}};
      break;
    case kTypePipe:
      sizes = {InchesText(s1), PipeStrengthText(s2), {}};
      break;
    case kTypeRod:
      sizes = {InchesText(s1), {}, {}};
      break;
    case kTypeRebar:
      sizes = {RebarText(s1), {}, {}};
      break;
    case kTypeBolt:
      sizes = {InchesText(s1, true), {}, {}};
      break;
    default:
      break;  // round tube, Miscellaneous Items and Main Members: no size columns
  }
}

struct FixedTypeCode {
  std::string_view code;
  int type;
};

// Codes are compared whole with trimmed, upper-cased text of two columns, so an entry must be in
// upper case and no longer than two characters. Several codes may name one type, as B, FB and FL
// do.
constexpr FixedTypeCode kFixedTypeCodes[] = {
    {"W", kTypeW},
    {"S", kTypeS},
    {"M", kTypeM},
    {"HP", kTypeHP},
    {"WT", kTypeWT},
    {"ST", kTypeST},
    {"MT", kTypeMT},
    {"C", kTypeC},
    {"MC", kTypeMC},
    {"PL", kTypePlate},
    {"CP", kTypeCheckeredPlate},
    {"B", kTypeBar},
    {"FB", kTypeBar},
    {"FL", kTypeBar},
    {"L", kTypeAngle},
    {"TS", kTypeTube},
    {"H1", kTypeRectHSS},
    {"TR", kTypeRoundTube},
    {"H2", kTypeRoundHSS},
    {"P", kTypePipe},
    {"R", kTypeRod},
    {"RB", kTypeRebar},
    {"SB", kTypeBolt},
    {"MI", kTypeMiscItem},
    {"MM", kTypeMainMember},
};

}  // namespace

std::string FixedColumnThicknessText(std::string_view text) {
  int code = 0;
  if (!ReadWholeNumber(text, code)) return std::string(text);
  // 209 gives "0G" and 247 gives "38G"; 208 is still sixteenths, 13 inches.
  if (code >= kFirstGaugeCode && code <= kLastGaugeCode) return std::to_string(code - kFirstGaugeCode) + "G";
  return SixteenthsToInchesString(code, false, false);
}

void FixedColumnTypeCodeToMaterialType(std::string_view line, int& materialType, std::string& typeCode) {
  materialType = 0;
  typeCode.clear();
  if (line.size() <= 15) return;
  typeCode = AnsiUpperCase(Columns(line, 15, 16));
  for (const FixedTypeCode& entry : kFixedTypeCodes) {
    if (entry.code == typeCode) {
      materialType = entry.type;
      return;
    }
  }
}

bool IsFixedColumnImportLine(std::string_view line) {
  if (line.size() < 14) return false;
  const std::string quantity = Columns(line, 10, 14);
  if (quantity.empty()) return false;
  for (char c : quantity) {
    // A blank between two digits fails here too, since trimming removes only the outer ones.
    if ((c < '0' || c > '9') && c != kDecimalSeparator) return false;
  }
  int type = 0;
  std::string code;
  FixedColumnTypeCodeToMaterialType(line, type, code);
  return type != 0;
}

TImportLineFields ReadFixedColumnImportLine(std::string_view line, bool inchesOnly) {
  TImportLineFields out;
  out.SizesSeparate = true;
  out.PieceMark = Columns(line, 1, 9);
  out.Quantity = Columns(line, 10, 14);
  FixedColumnTypeCodeToMaterialType(line, out.MaterialType, out.TypeCode);
  const int type = out.MaterialType;
  ReadSizes(line, type, out);
  out.Length = LengthText(Columns(line, 36, 40), inchesOnly);
  const std::string prefix = Columns(line, 41, 41);
  out.Grade = prefix + Columns(line, 42, 45);
  // Columns 46-75 change meaning with the type. The Miscellaneous Item description stops at 69
  // because its weight starts at 70; with type 0 none of these texts is filled.
  if (type == kTypeMiscItem) {
    out.Description = Columns(line, 46, 69);
    out.MiscItemWeight = Columns(line, 70, 76);
  } else if (type == kTypeMainMember) {
    out.Description = Columns(line, 46, 75);
  } else if (type != 0) {
    out.Remarks = Columns(line, 46, 75);
  }
  out.MillMark = Columns(line, 77, 82);
  // Relies on the type numbers from kTypeW to kTypeCheckeredPlate being consecutive. Column 83 is
  // part of the camber here and the price unit below, so the two groups of types must stay
  // separate.
  if (type >= kTypeW && type <= kTypeCheckeredPlate) {
    const std::string camber = Columns(line, 83, 85);
    if (!camber.empty()) out.Camber = InchesText(camber);
  }
  if (type == kTypeMiscItem || type == kTypeMainMember) {
    out.PriceUnitWord = AnsiUpperCase(Columns(line, 83, 83));
    out.PriceUnit = PriceUnitFromImportWord(out.PriceUnitWord);
  }
  out.Price = Columns(line, 86, 92);
  out.ShopHours = Columns(line, 93, 97);
  out.FieldHours = Columns(line, 98, 102);
  out.Sequence = AnsiUpperCase(Columns(line, 103, 106));
  return out;
}

}  // namespace kv
