/*
 * Tells from a single line which import format it is written in, and whether it is a header rather
 * than an item. The KISS mark is tried first, then quoted and plain delimiters, then fixed
 * columns. The header test runs this detection itself and judges the line by the format found.
 */
#include "exchange/import_format_detection.h"

#include <string>
#include <vector>

#include "exchange/delimited_format.h"
#include "exchange/fixed_column_format.h"
#include "shared/ansi_codec.h"
#include "shared/string_routines.h"

namespace kv {
namespace {

bool IsKISSIdentificationLine(std::string_view line) {
  if (line.size() < 6) return false;
  const std::string upper = AnsiUpperCase(line.substr(0, 4));
  if (upper != "KISS" || line.find(',') != 4) return false;
  return line.find("1.") == 5 || line.find("1,") == 5;
}

bool HoldsOtherThanDigitsAndDecimalPoint(std::string_view text) {
  for (char c : text)
    if ((c < '0' || c > '9') && c != '.') return true;
  return false;
}

}  // namespace

// Delimiter and qualifier are reset for a line that is not KISS, but Format keeps the value passed
// in when no rule holds, so a fresh detection has to start from unknown.
void DetectImportFileFormat(std::string_view line, TImportFileFormat& format) {
  if (IsKISSIdentificationLine(line)) {
    format = {kImportFormatKISS, ',', '\0'};
    return;
  }
  format.Delimiter = '\0';
  format.Qualifier = '\0';
  static constexpr char kDelimiters[] = {'\t', '~', ';', ','};
  bool found = false;
  for (char delimiter : kDelimiters) {
    // A quote has to stand before the pair: "B1",2 counts, while in 1/2",3 the only quote is the
    // inch mark inside the pair itself, and the line does not count as quoted.
    const char pair[] = {'"', delimiter, '\0'};
    const std::size_t first = line.find(pair);
    if (first != std::string_view::npos && line.find('"') < first) {
      format = {kImportFormatDelimited, delimiter, '"'};
      found = true;
      break;
    }
  }
  if (!found) {
    for (char delimiter : kDelimiters) {
      if (CountCharacterOccurrences(delimiter, line) >= 2) {
        format = {kImportFormatDelimited, delimiter, '\0'};
        found = true;
        break;
      }
    }
  }
  const bool fixedMayWin =
      format.Format == kImportFormatUnknown ||
      (format.Format == kImportFormatDelimited && (format.Delimiter == ',' || format.Delimiter == ';'));
  if (fixedMayWin && IsFixedColumnImportLine(line)) format = {kImportFormatFixedColumns, '\0', '\0'};
}

bool IsImportHeaderLine(std::string_view line, TImportFileFormat& format) {
  DetectImportFileFormat(line, format);
  switch (format.Format) {
    case kImportFormatKISS:
      return true;
    case kImportFormatDelimited: {
      std::vector<std::string> fields;
      SplitDelimitedImportLine(line, fields, format.Delimiter, format.Qualifier);
      // With no second field there is no quantity to judge by, and the line is not called a
      // header.
      if (fields.size() < 2) return false;
      const std::string& quantity = fields[kFieldQuantity];
      if (quantity.empty() || HoldsOtherThanDigitsAndDecimalPoint(quantity)) return true;
      int type = 0;
      std::string code;
      DelimitedTypeCodeToMaterialType(fields, type, code);
      return type == 0;
    }
    case kImportFormatFixedColumns:
      return !IsFixedColumnImportLine(line);
    default:
      return true;
  }
}

}  // namespace kv
