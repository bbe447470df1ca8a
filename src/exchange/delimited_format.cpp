/*
 * Holds the rules of the delimited format for both directions. For export it gives the delimiter,
 * qualifier and quote handling of each method and builds the header line. For import,
 * SplitDelimitedImportLine parses a line and, when the type field is not a known code, tries to
 * split a size joined to it into a description field of its own. Type codes are looked up in one
 * table, where HSS alone also needs the description to be decided.
 */
#include "exchange/delimited_format.h"

#include <algorithm>
#include <array>
#include <utility>

#include "shared/ansi_codec.h"
#include "shared/string_routines.h"
#include "store/material_item.h"

namespace kv {
namespace {

struct TypeCodeEntry {
  std::string_view code;
  int type;  // 0: HSS, decided by the description
};

// Codes are compared whole with upper-cased text, so an entry has to be in upper case to be found,
// and W does not match WT. The first match wins.
constexpr TypeCodeEntry kDelimitedTypeCodes[] = {
    {"W", kTypeW},
    {"WF", kTypeW},
    {"S", kTypeS},
    {"M", kTypeM},
    {"HP", kTypeHP},
    {"WT", kTypeWT},
    {"ST", kTypeST},
    {"MT", kTypeMT},
    {"C", kTypeC},
    {"MC", kTypeMC},
    {"PL", kTypePlate},
    {"SH", kTypePlate},
    {"CP", kTypeCheckeredPlate},
    {"CHK_PL", kTypeCheckeredPlate},
    {"CHK PL", kTypeCheckeredPlate},
    {"CHKD_PL", kTypeCheckeredPlate},
    {"CHKD PL", kTypeCheckeredPlate},
    {"CHK_PLATE", kTypeCheckeredPlate},
    {"CHK PLATE", kTypeCheckeredPlate},
    {"CHKD_PLATE", kTypeCheckeredPlate},
    {"CHKD PLATE", kTypeCheckeredPlate},
    {"BG", kTypeBarGrating},
    {"GRATE", kTypeBarGrating},
    {"GRATING", kTypeBarGrating},
    {"GRTNG", kTypeBarGrating},
    {"B", kTypeBar},
    {"BAR", kTypeBar},
    {"FB", kTypeBar},
    {"FL", kTypeBar},
    {"L", kTypeAngle},
    {"TS", kTypeTube},
    {"HSS", 0},
    {"H1", kTypeRectHSS},
    {"TR", kTypeRoundTube},
    {"H2", kTypeRoundHSS},
    {"P", kTypePipe},
    {"PIPE", kTypePipe},
    {"R", kTypeRod},
    {"ROD", kTypeRod},
    {"ROUND BAR", kTypeRod},
    {"RB", kTypeRebar},
    {"REBAR", kTypeRebar},
    {"SB", kTypeBolt},
    {"BOLT", kTypeBolt},
    {"MI", kTypeMiscItem},
    {"MISC", kTypeMiscItem},
    {"MISC.", kTypeMiscItem},
    {"MM", kTypeMainMember},
    {"MAIN", kTypeMainMember},
};

// Plain A to Z only, so callers pass upper-cased text.
bool IsLetterAToZ(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

const std::vector<std::string>& DelimitedFieldNames() {
  // The order is that of the columns in the file and must agree with the field index constants,
  // since the header is written by position. The list is built on the first call and the reference
  // stays valid afterwards.
  static const std::vector<std::string> names{"Piece Mark",
                                              "Quantity",
                                              "Material Type",
                                              "Description",
                                              "Length",
                                              "Mill Mark",
                                              "Grade",
                                              "Camber",
                                              "Remarks",
                                              "Material Price",
                                              "Price Unit",
                                              "Shop Hours",
                                              "Field Hours",
                                              "Equipment Hours",
                                              "Crane Hours",
                                              "Sequence",
                                              "Price of One Item",
                                              "Line Price",
                                              "Weight of One Item",
                                              "Line Weight"};
  return names;
}

// Text fields are qualified, price unit and sequence among them. Quantity, prices, hours and
// weights go out bare.
bool DelimitedFieldIsQualified(int field) {
  switch (field) {
    case kFieldPieceMark:
    case kFieldMaterialType:
    case kFieldDescription:
    case kFieldLength:
    case kFieldMillMark:
    case kFieldGrade:
    case kFieldCamber:
    case kFieldRemarks:
    case kFieldPriceUnit:
    case kFieldSequence:
      return true;
    default:
      return false;
  }
}

TExportDelimiting GetExportDelimiterAndQualifier(TExportDelimitingMethod method) {
  using M = TExportDelimitingMethod;
  // Each case sets only what differs from the defaults of the struct. A qualifier of '\0' means
  // that fields are not enclosed.
  TExportDelimiting d;
  switch (method) {
    case M::TabDelimitedNoEncapsulator:
      d.Delimiter = '\t';
      break;
    case M::TildeDelimitedNoEncapsulator:
      d.Delimiter = '~';
      break;
    case M::CommaDelimitedQuoteEncapsulatorWithQuoteDoubling:
      d.Delimiter = ',';
      d.Qualifier = '"';
      d.DoubleQuotes = true;
      break;
    case M::CommaDelimitedQuoteEncapsulatorWithoutQuoteDoubling:
      d.Delimiter = ',';
      d.Qualifier = '"';
      break;
    case M::CommaDelimitedQuoteEncapsulatorWithoutQuoteDoublingStripDelimiterAndEncapsulator:
      d.Delimiter = ',';
      d.Qualifier = '"';
      d.BlankDelimiter = true;
      d.BlankQualifier = true;
      break;
    case M::CommaDelimitedNoEncapsulatorStripDelimiter:
      d.Delimiter = ',';
      d.BlankDelimiter = true;
      break;
    case M::SemicolonDelimitedNoEncapsulatorStripDelimiter:
      d.Delimiter = ';';
      d.BlankDelimiter = true;
      break;
  }
  return d;
}

std::string ExportHeaderLine(TExportDelimitingMethod method) {
  const TExportDelimiting d = GetExportDelimiterAndQualifier(method);
  std::string line;
  const auto& names = DelimitedFieldNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) line += d.Delimiter;
    // Every name is enclosed here, including those of number columns whose values are written
    // bare.
    if (d.Qualifier != '\0') line += d.Qualifier;
    line += names[i];
    if (d.Qualifier != '\0') line += d.Qualifier;
  }
  return line;
}

std::string DoubleQuoteCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out;
}

// Counts the X signs between dimensions: 6X4X1/4 has two and is rectangular, 6.625X0.280 has one
// and is round. A description without any X also counts as round.
int HSSTypeFromDescription(std::string_view description) {
  int count = 0;
  for (char c : description) {
    if (c == 'X' || c == 'x') ++count;
  }
  return count > 1 ? kTypeRectHSS : kTypeRoundHSS;
}

int MaterialTypeOfDelimitedCode(std::string_view code, std::string_view description) {
  const std::string upper = AnsiUpperCase(code);
  for (const TypeCodeEntry& entry : kDelimitedTypeCodes) {
    // The 0 in the HSS entry must not be returned as it stands, because 0 tells the caller that
    // the code is unknown.
    if (entry.code == upper) return entry.type == 0 ? HSSTypeFromDescription(description) : entry.type;
  }
  return 0;
}

void DelimitedTypeCodeToMaterialType(const std::vector<std::string>& fields, int& materialType,
                                     std::string& typeCode) {
  materialType = 0;
  typeCode.clear();
  // A line too short to hold a type field gives type 0 and an empty code. A longer one gets its
  // upper-cased code back even when the type is unknown.
  if (fields.size() < 3) return;
  typeCode = AnsiUpperCase(fields[kFieldMaterialType]);
  const std::string_view description =
      fields.size() > kFieldDescription ? std::string_view(fields[kFieldDescription]) : std::string_view();
  materialType = MaterialTypeOfDelimitedCode(typeCode, description);
}

// Turns "1/2 ROD" into "ROD 1/2", so that the code leads as the splitting of joined fields
// expects. Only the first length characters are looked at, and when a word is moved, anything
// after them is dropped.
void MoveTrailingTypeWordToFront(std::string& text, int length) {
  static constexpr std::array<std::string_view, 5> kWords{" ROD", " HSS", " PIPE", " TUBE", " REBAR"};
  const std::string_view view(text.data(),
                              std::min<std::size_t>(text.size(), static_cast<std::size_t>(length)));
  for (std::string_view word : kWords) {
    // The words begin with a blank, so only a separate last word matches, and something must stand
    // before it: "PIPE" alone is left as it is.
    if (view.size() > word.size() && view.substr(view.size() - word.size()) == word) {
      // Copied out first, because the view points into text, which the next statement overwrites.
      const std::string rest(view.substr(0, view.size() - word.size()));
      text = std::string(word.substr(1)) + " " + rest;
      return;
    }
  }
}

void SplitDelimitedImportLine(std::string_view line, std::vector<std::string>& fields, char delimiter,
                              char qualifier) {
  ParseDelimitedFields(line, fields, delimiter, qualifier, true, true, true);
  if (fields.size() < 3) return;
  int type = 0;
  std::string code;
  DelimitedTypeCodeToMaterialType(fields, type, code);
  // A known code needs no splitting, and the fields stay as parsed.
  if (type != 0) return;

  std::string& typeField = fields[kFieldMaterialType];
  std::string text = AnsiUpperCase(typeField);
  MoveTrailingTypeWordToFront(text, static_cast<int>(text.size()));
  // From here on an unknown type field stays upper-cased and reordered, even if one of the returns
  // below ends the split.
  typeField = text;
  // A split needs at least one code letter and one character after it.
  if (text.size() < 2 || !IsLetterAToZ(text[0])) return;
  std::size_t letters = 0;
  while (letters < text.size() && IsLetterAToZ(text[letters])) ++letters;
  if (letters == text.size()) return;  // nothing but letters: no size joined to it

  const std::string joinedCode = text.substr(0, letters);
  // The size becomes the description. "W12X26" gives W and 12X26, and "HSS6X6X1/4" gives HSS and
  // 6X6X1/4, whose two X signs make it rectangular in the lookup below.
  const std::string rest = TrimLeadingSpaces(std::string_view(text).substr(letters));
  if (MaterialTypeOfDelimitedCode(joinedCode, rest) == 0) return;  // field 2 keeps its text
  // Must come before the insert, which may move the vector's strings and leave typeField dangling.
  typeField = joinedCode;
  // The later fields move up by one, so a length that followed the joined field lands in its usual
  // place after the description.
  fields.insert(fields.begin() + kFieldDescription, rest);
}

}  // namespace kv
