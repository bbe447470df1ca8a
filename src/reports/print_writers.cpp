/*
 * Turns text, numbers and printer codes into strings and passes them to the print file through one
 * function, WriteToPrintFile. Number writers format first and pad afterwards; code writers join
 * the code and its argument before writing. OpenPrintFile has to run before the other writers,
 * because it creates the file and clears an earlier cancel. The page functions at the end rely on
 * LineNumber, which the callers advance.
 */
#include "reports/print_writers.h"

#include <charconv>

#include "reports/print_codes.h"

namespace kv {
namespace {

std::string PaddedLeft(std::string text, int width) {
  // Compared as int so that a zero or negative width simply adds nothing; as an unsigned number, a
  // negative width would be huge.
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

// The number with no padding: the line writer's own rounding and digits,
// padded here so that a wide field never meets its 12-digit limit. The
// line writer rounds towards zero's side on negative values (-0.5 would
// lose its sign), so a negative number is its magnitude with a minus.
std::string RealText(double value, int decimals) {
  RenderedLine line;
  int pos = 1;
  // The width asked for is the least a number can take: one digit, the point and the decimals. The
  // position starts at column 1 and is read afterwards as the column after the last one written.
  FormatRealInLine(line, pos, value < 0 ? -value : value, decimals + 2, decimals);
  std::string text = line.Columns(1, pos - 1);
  // The minus returns only if a digit other than zero survived the rounding: -0.5 with two
  // decimals gives "-0.50", but -0.004 gives "0.00" without a sign.
  if (value < 0 && text.find_first_of("123456789") != std::string::npos) text.insert(0, 1, '-');
  return text;
}

// The text is complete before anything is written, so a value too long for its field raises
// std::out_of_range and leaves no half code in the file.
void WriteNumberCode(TPrintFile& f, const std::string& code, int value) {
  if (f.CancelPrinting()) return;
  std::string text = code;
  text += CodeNumberField(value);
  WriteToPrintFile(f, text);
}

// The length field counts the bytes of the argument, which must follow it directly. A face name of
// 5 characters makes 12 + 9 + 5 = 26 characters; an empty argument still gets its field, holding
// 0.
void WriteTextCode(TPrintFile& f, const std::string& code, std::string_view argument) {
  if (f.CancelPrinting()) return;
  std::string text = code;
  text += CodeNumberField(static_cast<std::int64_t>(argument.size()));
  text += argument;
  WriteToPrintFile(f, text);
}

}  // namespace

// TPrintFile::Write drops the text while printing is cancelled or the file is discarding, and
// raises std::logic_error if no file is open.
void WriteToPrintFile(TPrintFile& f, std::string_view s) { f.Write(s); }

void WriteLineToPrintFile(TPrintFile& f, std::string_view s) {
  WriteToPrintFile(f, s);
  EndPrintFileLine(f);
}

void EndPrintFileLine(TPrintFile& f) { WriteToPrintFile(f, "\r\n"); }

// The view covers a parameter that ends with this call; that is enough, since Write copies the
// text into its buffer.
void WriteCharToPrintFile(TPrintFile& f, char ch) { WriteToPrintFile(f, std::string_view(&ch, 1)); }

void WriteCharLineToPrintFile(TPrintFile& f, char ch) {
  WriteCharToPrintFile(f, ch);
  EndPrintFileLine(f);
}

void WriteCharsToPrintFile(TPrintFile& f, const RenderedLine& line, int count) {
  WriteToPrintFile(f, line.Columns(1, count));
}

void WriteIntegerToPrintFile(TPrintFile& f, int value, int width) {
  if (f.CancelPrinting()) return;
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  WriteToPrintFile(f, PaddedLeft(std::string(digits, end), width));
}

void WriteIntegerLineToPrintFile(TPrintFile& f, int value, int width) {
  WriteIntegerToPrintFile(f, value, width);
  EndPrintFileLine(f);
}

// The width takes in sign, point and decimals: -1.5 in width 8 with two decimals is three blanks
// and "-1.50".
void WriteRealToPrintFile(TPrintFile& f, double value, int width, int decimals) {
  if (f.CancelPrinting()) return;
  WriteToPrintFile(f, PaddedLeft(RealText(value, decimals), width));
}

void WriteRealLineToPrintFile(TPrintFile& f, double value, int width, int decimals) {
  WriteRealToPrintFile(f, value, width, decimals);
  EndPrintFileLine(f);
}

void WriteMoneyToPrintFile(TPrintFile& f, double value, int width, int decimals) {
  if (f.CancelPrinting()) return;
  std::string text = PaddedLeft(RealText(value, decimals), width);
  const std::size_t first = text.find_first_not_of(' ');
  // Replaces the last blank, so the width is kept: 12.5 in width 8 with two decimals becomes "
  // $12.50". On a negative number the "$" lands before the minus, " $-12.50". Without a blank
  // there is no place to put it, and the index would wrap below zero.
  if (first != std::string::npos && first > 0) text[first - 1] = '$';
  WriteToPrintFile(f, text);
}

void WriteFontFaceCode(TPrintFile& f, std::string_view face) {
  WriteTextCode(f, PrinterControlCodes().SetFontFace, face);
}

void WriteIgnoreIfPrintingText(TPrintFile& f, std::string_view text) {
  WriteTextCode(f, PrinterControlCodes().IgnoreIfRenderingToPrinter, text);
}

void WriteFontWeightCode(TPrintFile& f, int weight) {
  WriteNumberCode(f, PrinterControlCodes().SetFontWeight, weight);
}

void WriteCharsPerLineCode(TPrintFile& f, int charsPerLine) {
  WriteNumberCode(f, PrinterControlCodes().SetCharsPerLine, charsPerLine);
}

void WriteLinesPerInchCode(TPrintFile& f, int linesPerInch) {
  WriteNumberCode(f, PrinterControlCodes().SetLinesPerInch, linesPerInch);
}

void WriteCharsPerInchCode(TPrintFile& f, int charsPerInch) {
  WriteNumberCode(f, PrinterControlCodes().SetCharsPerInch, charsPerInch);
}

void WriteColorCode(TPrintFile& f, int color) { WriteNumberCode(f, PrinterControlCodes().SetColor, color); }

void WriteBrushColorCode(TPrintFile& f, int color) {
  WriteNumberCode(f, PrinterControlCodes().SetBrushColor, color);
}

// Reports change width through the characters per line, not through the StartDoubleWidth code of
// the labels.
void SwitchToNormalWidth(TPrintFile& f, const TPrintoutInfo& info) {
  WriteCharsPerLineCode(f, info.NormalWidthCharsPerLine);
}

void SwitchToDoubleWidth(TPrintFile& f, const TPrintoutInfo& info) {
  WriteCharsPerLineCode(f, info.DoubleWidthCharsPerLine);
}

void SwitchToBoldWeight(TPrintFile& f) { WriteFontWeightCode(f, kBoldFontWeight); }

void OpenPrintFile(TPrintFile& f, const std::string& path, bool labelsMode, const TPrintoutInfo& info,
                   bool dotMatrixPrinter) {
  // Goes first because it empties the buffer: codes written earlier would be lost. It leaves the
  // page counters alone, so a reused TPrintFile also needs ResetPageCounters.
  f.Create(path);
  const TEpsonPrinterControlCodes& epson = EpsonControlCodes();
  // Labels use neither info nor dotMatrixPrinter.
  if (labelsMode) {
    WriteToPrintFile(f, epson.CancelPerfSkip);
    WriteToPrintFile(f, epson.Start6LPI);
    WriteToPrintFile(f, epson.Start10CPI);
    WriteToPrintFile(f, epson.StartLetterQuality);
    WriteToPrintFile(f, epson.StartBold);
    return;
  }
  if (dotMatrixPrinter) WriteToPrintFile(f, epson.CancelPerfSkip);
  WriteFontFaceCode(f, info.FontFace);
  if (info.UseColor) WriteColorCode(f, 0);
  SwitchToBoldWeight(f);
  WriteLinesPerInchCode(f, info.LinesPerInch);
  SwitchToNormalWidth(f, info);
}

void ResetPageCounters(TPrintFile& f) {
  f.LineNumber = 1;
  f.PageNumber = 1;
  f.BodyStartLine = 1;
}

void FinishPrintPage(TPrintFile& f, const TPrintoutInfo& info) {
  if (f.LineNumber > 1) {
    for (int line = f.LineNumber; line <= info.LinesPerPage; ++line) EndPrintFileLine(f);
    WriteToPrintFile(f, PrinterControlCodes().StartNewPage);
  }
  // The counters move on even when nothing was written, on an empty page or after a cancel.
  // BodyStartLine keeps its value.
  f.LineNumber = 1;
  f.PageNumber += 1;
}

}  // namespace kv
