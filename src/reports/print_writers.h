#pragma once
// The small writers through which every report generator, page heading and
// label puts text, numbers and printer codes into the print file
// (print_file.h). None writes anything once printing is cancelled, and none
// raises on a failed write: the print file asks the user and sets its
// cancelled flag, which generators poll.
//
// Numbers are written right-justified in a width; a number wider than its
// width is written whole, never cut. The writers do not count lines: the
// generators and the headings keep LineNumber themselves.
#include <string_view>

#include "dimensions/line_writers.h"
#include "reports/print_file.h"
#include "reports/printout_info.h"

namespace kv {

// Text primitives.
void WriteToPrintFile(TPrintFile& f, std::string_view s);
void WriteLineToPrintFile(TPrintFile& f, std::string_view s);  // s, CR LF
void EndPrintFileLine(TPrintFile& f);                          // CR LF
void WriteCharToPrintFile(TPrintFile& f, char ch);
void WriteCharLineToPrintFile(TPrintFile& f, char ch);
// Columns 1..count of a fixed-column line.
void WriteCharsToPrintFile(TPrintFile& f, const RenderedLine& line, int count);

// Number primitives. Integers: (12, 1) "12", (7, 4) "   7".
void WriteIntegerToPrintFile(TPrintFile& f, int value, int width);
void WriteIntegerLineToPrintFile(TPrintFile& f, int value, int width);
// Rounded half up to decimals places, "." as the separator, exactly that
// many digits after it.
void WriteRealToPrintFile(TPrintFile& f, double value, int width, int decimals);
void WriteRealLineToPrintFile(TPrintFile& f, double value, int width, int decimals);
// As WriteRealToPrintFile with "$" in the blank before the first digit (no
// "$" when the number fills the width).
void WriteMoneyToPrintFile(TPrintFile& f, double value, int width, int decimals);

// Code writers: the code at the current position of the line, no line end.
void WriteFontFaceCode(TPrintFile& f, std::string_view face);
void WriteIgnoreIfPrintingText(TPrintFile& f, std::string_view text);
void WriteFontWeightCode(TPrintFile& f, int weight);
void WriteCharsPerLineCode(TPrintFile& f, int charsPerLine);
void WriteLinesPerInchCode(TPrintFile& f, int linesPerInch);
void WriteCharsPerInchCode(TPrintFile& f, int charsPerInch);
void WriteColorCode(TPrintFile& f, int color);
void WriteBrushColorCode(TPrintFile& f, int color);
void SwitchToNormalWidth(TPrintFile& f, const TPrintoutInfo& info);
void SwitchToDoubleWidth(TPrintFile& f, const TPrintoutInfo& info);
constexpr int kBoldFontWeight = 650;
void SwitchToBoldWeight(TPrintFile& f);

// Deletes any file of the name, creates it anew and writes the opening codes
// on what becomes its first line (no line end). Labels: the dot-matrix codes
// that set 6 lines and 10 characters per inch, letter quality and bold, after
// cancelling the perforation skip. Reports: the perforation skip cancelled
// only on a dot-matrix printer, then the font face, black when the options
// use colour, the bold weight, the line pitch and the normal width.
// Raises the file layer's failure when the file cannot be created.
void OpenPrintFile(TPrintFile& f, const std::string& path, bool labelsMode, const TPrintoutInfo& info,
                   bool dotMatrixPrinter);
// Line, page and body start all 1.
void ResetPageCounters(TPrintFile& f);
// Fills the page with empty lines and writes the new-page code (no line
// end), so the next text begins the next page. Nothing is written on a page
// that has no line yet. LineNumber becomes 1 and PageNumber goes up by one.
void FinishPrintPage(TPrintFile& f, const TPrintoutInfo& info);

}  // namespace kv
