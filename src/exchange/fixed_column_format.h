#pragma once
// The fixed-column import format, an older layout of fixed character
// positions that is only read. Columns are 1-based; a value is the trimmed
// text of its columns, and a line too short for a range reads as empty
// there. Numbers are whole sixteenths of an inch unless said otherwise.
//
//   1-9 piece mark           10-14 quantity           15-16 type code
//   18-23, 24-29, 30-35 size 1, 2, 3 (by type)       36-40 length
//   41 grade prefix          42-45 grade              46-75 remarks (types 1-22),
//   Main Member description; 46-69 Miscellaneous Item description
//   70-76 weight of one Miscellaneous Item            77-82 mill mark
//   83-85 camber (types 1-11); 83 price-unit letter (types 23, 24)
//   86-92 price              93-97 shop hours         98-102 field hours
//   103-106 sequence
//
// Price, hours and the Miscellaneous Item weight are decimal numbers with
// an explicit point ("1250.50", "2.5", "12"): the widths are exactly those of
// the largest values the system keeps (9999.99, 99.99, 9999.99), so no
// implied decimals; a run of digits is whole dollars, hours or pounds. They
// are handed on as written and the entry form checks them.
//
// No equipment or crane hours, and no code for bar grating or round tube
// sizes. Pure text routines; nothing here fails.
#include <string>
#include <string_view>

#include "exchange/import_line_fields.h"

namespace kv {

// The type of columns 15-16, upper-cased and trimmed: W S M HP WT ST MT C MC
// PL CP B FB FL L TS H1 TR H2 P R RB SB MI MM. Type 0 and the code when none
// matches; type 0 and an empty code for a line of 15 characters or fewer.
void FixedColumnTypeCodeToMaterialType(std::string_view line, int& materialType, std::string& typeCode);

// True when the line is at least 14 characters long, columns 10-14 trimmed
// are not empty and hold only digits and the decimal separator, and columns
// 15-16 name a type.
bool IsFixedColumnImportLine(std::string_view line);

// The line read column by column into the entry form's texts. Sizes of
// sixteenths become inches and fractions ("8" gives "1/2"), a plate,
// bar, angle or tube thickness of 209 to 247 the gauge ("215" gives "6G"),
// pipe strength codes their names, rebar codes their bar numbers; the length
// is written in inches in an inches job and in feet and inches otherwise. A
// number that cannot be converted is handed on as written.
TImportLineFields ReadFixedColumnImportLine(std::string_view line, bool inchesOnly);

// The thickness rule of plates, bars, angles and tube walls for a column
// text: a code of 209 to 247 is gauge (code - 209) followed by "G", any
// other number sixteenths as inches; other text as written.
std::string FixedColumnThicknessText(std::string_view text);

}  // namespace kv
