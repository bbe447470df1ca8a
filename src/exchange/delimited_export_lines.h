#pragma once
// The item lines of an ASCII-delimited export. Each material line is
// rendered in the list's (wide) layout and its fields are cut from the
// rendered text by column, so the export shows every value exactly as the
// list does:
//
//   piece mark 5-23, quantity 25-29, type 31-34 (types 1-22; "MISC" and
//   "MAIN" for 23 and 24), description 36-62 with runs of blanks made one
//   (Miscellaneous Item 31-62, Main Member 31-76), length 64-76 (none for
//   Main Members), mill mark 78-85, grade 87-104, camber 105-112, remarks
//   115-144, price 146-152, price unit 154-158, shop, field, equipment and
//   crane hours 160-164, 166-170, 172-176, 178-182, sequence 184-187.
//
// The grade is cut to column 104, one past the grade's own columns: a grade
// of 18 characters ("AR", four digits and a 12-character suffix) runs into
// it, and column 104 is blank otherwise.
//
// Pure: rendering and arithmetic, no files.
#include <array>
#include <string>

#include "dimensions/material_line_rendering.h"
#include "exchange/delimited_format.h"
#include "store/material_item.h"

namespace kv {

// Decimals of the computed prices and weights.
constexpr int kExportDecimalPlaces = 2;

inline const std::string kBadDetailItemQuantityRemark = "BAD DETAIL-ITEM QUANTITY!";

// The line to be written next: a material line, or in Master Shipper mode a
// major mark with the detail lines after it folded in.
struct TPendingExportLine {
  TRenderedItemLine Rendered;
  int MaterialType = 0;
  int Quantity = 0;
  double LinePrice = 0;
  double WeightOfOneItem = 0;  // rounded to hundredths for a single line
  double LineWeight = 0;       // rounded to hundredths
  bool BadQuantity = false;
};

// What the export computes of one material line.
struct TExportLineValues {
  double WeightOfOneItem = 0;
  double LineWeight = 0;
  double LinePrice = 0;
};
TExportLineValues ComputeExportLineValues(const TMaterialItem& item, const TLineLayout& layout);

// A line that starts an output line.
TPendingExportLine StartPendingExportLine(const TMaterialItem& item, const TLineLayout& layout);
// A detail line folded into its major mark's line: prices and weights are
// added, the weight of one item grows by the detail's share per major
// piece, and a detail quantity that is not a multiple of the major quantity
// marks the line as having a bad quantity.
void FoldDetailIntoPendingLine(TPendingExportLine& pending, const TMaterialItem& detail,
                               const TLineLayout& layout);

// Every delimiter character, or every delimiter and quote, of the rendered
// line becomes a blank.
void BlankDelimiterInLine(RenderedLine& line, char delimiter);
void BlankDelimiterAndQualifierInLine(RenderedLine& line, char delimiter, char qualifier);

// Columns first..last of the line without leading and trailing blanks, every
// quote doubled when asked.
std::string ExtractExportField(const RenderedLine& line, int first, int last, bool doubleQuotes);

using TExportFields = std::array<std::string, kDelimitedFieldCount>;

// The 20 field values of one written line, before qualifiers and quote
// doubling. With asOneUnit the line is one piece of the pending line (a
// repeated major mark): quantity 1, its share of the line price, and the
// weight of one item as its line weight.
TExportFields ExportItemFields(const TPendingExportLine& pending, TExportDelimitingMethod method,
                               bool asOneUnit = false);

// The fields joined into one line (no line end): the text fields enclosed in
// the qualifier, quotes doubled where the method says.
std::string JoinExportFields(const TExportFields& fields, TExportDelimitingMethod method);

// The text lines of the pending line, each ended by CR LF, appended to out:
// one line, or with quantityRepeatedly and a quantity of 2 or more, that
// many lines of quantity 1, each with its share of the line price and, as
// its line weight, the weight of one item.
void AppendExportItemLines(std::string& out, const TPendingExportLine& pending,
                           TExportDelimitingMethod method, bool quantityRepeatedly);

// A number with exactly decimals places, rounded half up: 1.005 "1.01" at 2.
std::string ExportNumberText(double value, int decimals);

}  // namespace kv
