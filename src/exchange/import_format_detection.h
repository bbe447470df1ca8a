#pragma once
// Which of the three import formats a file is written in, found from its
// first lines; the user never chooses it.
//   - KISS: the line starts with "KISS" (any case), its first comma is the
//     5th character and "1." or "1," stands at the 6th.
//   - ASCII-delimited: the first of eight candidates that the line holds,
//     in this order: quote+TAB, quote+"~", quote+";", quote+",", TAB, "~",
//     ";", ",". A quote pair counts when a quote stands before its first
//     occurrence (the quote is then the text qualifier); a single character
//     when it occurs at least twice.
//   - Fixed-column: no delimiter was found, or a "," or ";" was found but
//     the line also reads as a fixed-column line, which then wins.
// Pure text routines; nothing here fails.
#include <string_view>

#include "exchange/import_line_parser.h"

namespace kv {

constexpr int kImportFormatUnknown = 0;

struct TImportFileFormat {
  int Format = kImportFormatUnknown;
  char Delimiter = '\0';  // '\0': none (fixed-column)
  char Qualifier = '\0';  // '\0': none
};

// Sets format, delimiter and qualifier from one cleaned line; the format
// stays unknown when no rule holds.
void DetectImportFileFormat(std::string_view line, TImportFileFormat& format);

// For a line met while the format is still unknown: detects the format from
// it and tells whether it is a header line (the KISS identification line; a
// delimited line whose quantity is no number or whose type code names no
// type; a line that is not fixed-column; a line of no format at all).
bool IsImportHeaderLine(std::string_view line, TImportFileFormat& format);

}  // namespace kv
