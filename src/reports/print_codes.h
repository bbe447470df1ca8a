#pragma once
// The printer keywords embedded in print files. A keyword is the escape
// character (27) and its name padded with blanks to 11 characters, 12
// characters in all. It is followed by nothing, by a 9-character field that
// holds a decimal number right-justified with blanks, or by such a length
// field and that many characters of text (a font face, or text that only the
// preview and the text file show).
//
// Two families share the form: the pseudo codes that every renderer acts on,
// and the dot-matrix codes of label files, which the raw label renderer turns
// into ESC/P bytes (EpsonEscapeSequences). Underline on and off have the same
// text in both families.
//
// The tables are constants; nothing here changes after the program starts.
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

constexpr char kPrintCodeEscape = 27;
constexpr int kPseudoCodeLength = 12;  // escape + 11 keyword characters
constexpr int kCodeArgumentWidth = 9;  // number or text-length field

// The pseudo codes, in the order the renderers know them.
struct TPseudoPrinterControlCodes {
  std::string IgnoreIfRenderingToPrinter;  // length + text
  std::string SetFontFace;                 // length + text
  std::string SetColor;                    // number
  std::string SetBrushColor;               // number
  std::string SetLinesPerInch;             // number
  std::string SetCharsPerLine;             // number
  std::string SetCharsPerInch;             // number
  std::string SetEscapement;               // number, tenths of a degree
  std::string SetFontWeight;               // number (400 normal, 650 the reports' bold)
  std::string StartUnderline;
  std::string StopUnderline;
  std::string StartItalics;
  std::string StopItalics;
  std::string StartStrikeout;
  std::string StopStrikeout;
  std::string StartNewPage;
};

// The dot-matrix codes; none takes an argument.
struct TEpsonPrinterControlCodes {
  std::string Start6LPI;
  std::string Start8LPI;
  std::string Start10CPI;
  std::string Start12CPI;
  std::string StartUnderline;
  std::string StopUnderline;
  std::string StartCompressed;
  std::string StopCompressed;
  std::string StartDoubleWidth;
  std::string StopDoubleWidth;
  std::string CancelPerfSkip;
  std::string StartBold;
  std::string StopBold;
  std::string StartLetterQuality;
  std::string StopLetterQuality;
};

// The codes as they are written into print files.
const TPseudoPrinterControlCodes& PrinterControlCodes();
const TEpsonPrinterControlCodes& EpsonControlCodes();
// The ESC/P bytes the raw label renderer sends for each dot-matrix code.
const TEpsonPrinterControlCodes& EpsonEscapeSequences();

// Every keyword either family knows. Underline on and off are one keyword
// each, shared by both families.
enum class TPrintCode : std::uint8_t {
  Unknown,
  IgnoreIfRenderingToPrinter,
  SetFontFace,
  SetColor,
  SetBrushColor,
  SetLinesPerInch,
  SetCharsPerLine,
  SetCharsPerInch,
  SetEscapement,
  SetFontWeight,
  StartUnderline,
  StopUnderline,
  StartItalics,
  StopItalics,
  StartStrikeout,
  StopStrikeout,
  StartNewPage,
  Start6LPI,
  Start8LPI,
  Start10CPI,
  Start12CPI,
  StartCompressed,
  StopCompressed,
  StartDoubleWidth,
  StopDoubleWidth,
  CancelPerfSkip,
  StartBold,
  StopBold,
  StartLetterQuality,
  StopLetterQuality,
};

enum class TCodeArgument : std::uint8_t { None, Number, Text };

// The code whose keyword this is (the 11 characters after the escape, with
// or without their padding); Unknown for any other text.
TPrintCode PrintCodeOfKeyword(std::string_view keyword);
// The keyword as it stands in the file, without its padding.
std::string_view KeywordOfPrintCode(TPrintCode code);
TCodeArgument ArgumentOfPrintCode(TPrintCode code);

// The escape and the keyword padded to 11 characters.
std::string PseudoCode(std::string_view keyword);
// The 9-character field of a number: its decimal text right-justified with
// blanks. A value of more than 9 characters would shift everything after it,
// so it is refused (std::out_of_range).
std::string CodeNumberField(std::int64_t value);

}  // namespace kv
