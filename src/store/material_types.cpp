/*
 * Answers a material type number with its codes and names from one constant table. Each public
 * function looks its row up through RowOf, which gives null for a number outside 1..24, and turns
 * that null into an empty text instead of an error.
 */
#include "store/material_types.h"

#include <array>

#include "shared/ansi_codec.h"

namespace kv {
namespace {

struct MaterialTypeRow {
  const char* fileCode;
  const char* code;
  const char* exportCode;
  const char* longName;
  const char* shortName;  // nullptr: the long name
  bool pluralTakesS;
};

// A row's position is its key, so the rows must stand in the order of MaterialTypeNumber: a moved
// row would give a type another type's file code. A row too few would still compile and leave null
// texts at the end. Both HSS types have the code HSS; the file codes H1 and H2 and the names tell
// them apart.
constexpr std::array<MaterialTypeRow, kMaterialTypeCount> kRows{{
    {"Ww", "W    ", "W    ", "W Shape", nullptr, true},
    {"Ss", "S    ", "S    ", "S Shape", nullptr, true},
    {"Mm", "M    ", "M    ", "M Shape", nullptr, true},
    {"Hp", "HP   ", "HP   ", "HP Shape", nullptr, true},
    {"Wt", "WT   ", "WT   ", "WT Shape", nullptr, true},
    {"St", "ST   ", "ST   ", "ST Shape", nullptr, true},
    {"Mt", "MT   ", "MT   ", "MT Shape", nullptr, true},
    {"Cc", "C    ", "C    ", "C Shape", nullptr, true},
    {"Mc", "MC   ", "MC   ", "MC Shape", nullptr, true},
    {"Pl", "PL   ", "PL   ", "Plate", nullptr, true},
    {"Cp", "CP   ", "CP   ", "Checkered Plate", "Chk Plate", true},
    {"Bg", "BG   ", "BG   ", "Bar Grating", nullptr, false},
    {"Bb", "BAR  ", "BAR  ", "Bar", nullptr, true},
    {"Ll", "L    ", "L    ", "Angle", nullptr, true},
    {"Tt", "TS   ", "TS   ", "Square/Rectangular Tube", "Sq/Rect Tube", true},
    {"H1", "HSS  ", "HSS  ", "Square/Rectangular HSS", "Sq/Rect HSS", false},
    {"Tr", "TR   ", "TR   ", "Round Tube", nullptr, true},
    {"H2", "HSS  ", "HSS  ", "Round HSS", nullptr, false},
    {"Pp", "PIPE ", "PIPE ", "Pipe", nullptr, true},
    {"Rr", "ROD  ", "ROD  ", "Rod", nullptr, true},
    {"Rb", "RB   ", "REBAR", "Rebar", nullptr, false},
    {"Sb", "BOLT ", "BOLT ", "Bolt", nullptr, true},
    {"Mi", "MISC ", "MISC ", "Miscellaneous Item", "Misc Item", true},
    {"Ma", "MAIN ", "MAIN ", "Main Member", nullptr, true},
}};

const MaterialTypeRow* RowOf(int materialType) {
  // Types count from 1 and rows from 0: type 14 reads kRows[13], the Angle row.
  return IsValidMaterialType(materialType) ? &kRows[materialType - 1] : nullptr;
}

}  // namespace

std::string MaterialTypeFileCode(int materialType) {
  const auto* row = RowOf(materialType);
  return row ? row->fileCode : "";
}

std::string MaterialTypeCode(int materialType) {
  const auto* row = RowOf(materialType);
  return row ? row->code : "";
}

std::string MaterialTypeExportCode(int materialType) {
  const auto* row = RowOf(materialType);
  return row ? row->exportCode : "";
}

std::string MaterialTypeName(int materialType, bool plural, bool longForm, bool upperCase) {
  const auto* row = RowOf(materialType);
  if (!row) return "";
  // Where no short name is given, the long one serves both forms.
  std::string name = (longForm || !row->shortName) ? row->longName : row->shortName;
  // The s is added before the upper-casing, so that it is raised too: type 11, short, plural and
  // in capitals, gives "CHK PLATES".
  if (plural && row->pluralTakesS) name += 's';
  return upperCase ? AsciiUpperCase(name) : name;
}

}  // namespace kv
