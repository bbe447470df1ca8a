#pragma once
// The ASCII-delimited text format, the system's own exchange format: one
// material line per text line (Windows-1252, CRLF), 20 fields, the first line
// of an exported file naming them. The export writes it with one of seven
// delimiter and text-qualifier choices; the import reads any of them and
// takes a doubled quote inside a qualified field as one quote.
//
// Fields, counted from 0: piece mark, quantity, material type, description,
// length, mill mark, grade, camber, remarks, material price, price unit,
// shop, field, equipment and crane hours, sequence, price of one item, line
// price, weight of one item, line weight. Lines of 14 to 18 fields are the
// older layout without equipment and crane hours (import_line_fields.h).
//
// Pure text routines: nothing here touches a file or fails.
#include <string>
#include <string_view>
#include <vector>

#include "store/store_types.h"

namespace kv {

constexpr int kDelimitedFieldCount = 20;

// Field numbers of the current layout.
enum TDelimitedField : int {
  kFieldPieceMark = 0,
  kFieldQuantity = 1,
  kFieldMaterialType = 2,
  kFieldDescription = 3,
  kFieldLength = 4,
  kFieldMillMark = 5,
  kFieldGrade = 6,
  kFieldCamber = 7,
  kFieldRemarks = 8,
  kFieldMaterialPrice = 9,
  kFieldPriceUnit = 10,
  kFieldShopHours = 11,
  kFieldFieldHours = 12,
  kFieldEquipmentHours = 13,
  kFieldCraneHours = 14,
  kFieldSequence = 15,
  kFieldPriceOfOneItem = 16,
  kFieldLinePrice = 17,
  kFieldWeightOfOneItem = 18,
  kFieldLineWeight = 19,
};

// The names of the header line, in field order.
const std::vector<std::string>& DelimitedFieldNames();
// True for the fields the export encloses in the text qualifier (the texts);
// numbers are written bare.
bool DelimitedFieldIsQualified(int field);

// What a delimiting method writes: its delimiter, its qualifier ('\0' for
// none), whether quotes in the item's text are doubled, and which characters
// of the item's text become blanks (none, the delimiter, or the delimiter
// and the quote).
struct TExportDelimiting {
  char Delimiter = '\t';
  char Qualifier = '\0';
  bool DoubleQuotes = false;
  bool BlankDelimiter = false;
  bool BlankQualifier = false;
};
TExportDelimiting GetExportDelimiterAndQualifier(TExportDelimitingMethod method);

// The header line without its line end: every name enclosed in the
// qualifier, joined by the delimiter.
std::string ExportHeaderLine(TExportDelimitingMethod method);

// Every quote doubled.
std::string DoubleQuoteCharacters(std::string_view text);

// The material type of a type code (already upper-cased by the caller or
// not: the test upper-cases it). HSS needs the description: two or more "X"
// make it square or rectangular (16), else round (18). 0 for no known code.
int MaterialTypeOfDelimitedCode(std::string_view code, std::string_view description);

// 16 when the upper-cased description holds more than one "X", else 18.
int HSSTypeFromDescription(std::string_view description);

// Field 2's type: type 0 and the upper-cased code when no code matches; type
// 0 and an empty code when the line has fewer than 3 fields.
void DelimitedTypeCodeToMaterialType(const std::vector<std::string>& fields, int& materialType,
                                     std::string& typeCode);

// A trailing " ROD", " HSS" (text longer than 4), " PIPE", " TUBE" (longer
// than 5) or " REBAR" (longer than 6) moves to the front with a blank:
// "1/2 ROD" becomes "ROD 1/2". length is the text's length as the caller
// measured it.
void MoveTrailingTypeWordToFront(std::string& text, int length);

// Splits a line at the delimiter (blanks trimmed from every field, a field
// that starts with the qualifier taken as qualified), then, when field 2
// names no type but starts with a type code joined to a size ("W14X22"),
// cuts it into the code and a description inserted as field 3.
void SplitDelimitedImportLine(std::string_view line, std::vector<std::string>& fields, char delimiter,
                              char qualifier);

}  // namespace kv
