/*
 * Ties printer keywords to their codes through one constant table, which is scanned in both
 * directions: from keyword to code when a file is read, from code to keyword when codes are
 * written. The two sets of ready-made codes are built from the same rows on first use, so a
 * keyword changed in the table changes in writing and in recognition together. The escape
 * sequences stand apart from the table and match the label codes only by their position in the
 * struct.
 */
#include "reports/print_codes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>

namespace kv {
namespace {

struct KeywordEntry {
  TPrintCode code;
  std::string_view keyword;
  TCodeArgument argument;
};

// A keyword may have at most 11 characters, and IGNRIFPRINT, COMPRESSOFF and PERFSKIPOFF fill that
// exactly. PseudoCode would cut a longer one, and the cut text would no longer match its row on
// reading. A new TPrintCode needs a row here and a larger array size.
constexpr std::array<KeywordEntry, 29> kKeywords{{
    {TPrintCode::IgnoreIfRenderingToPrinter, "IGNRIFPRINT", TCodeArgument::Text},
    {TPrintCode::SetFontFace, "FACE", TCodeArgument::Text},
    {TPrintCode::SetColor, "COLOR", TCodeArgument::Number},
    {TPrintCode::SetBrushColor, "BRUSHCOLOR", TCodeArgument::Number},
    {TPrintCode::SetLinesPerInch, "LPI", TCodeArgument::Number},
    {TPrintCode::SetCharsPerLine, "CPL", TCodeArgument::Number},
    {TPrintCode::SetCharsPerInch, "CPI", TCodeArgument::Number},
    {TPrintCode::SetEscapement, "ESCPMNT", TCodeArgument::Number},
    {TPrintCode::SetFontWeight, "WEIGHT", TCodeArgument::Number},
    {TPrintCode::StartUnderline, "UNDON", TCodeArgument::None},
    {TPrintCode::StopUnderline, "UNDOFF", TCodeArgument::None},
    {TPrintCode::StartItalics, "ITALICSON", TCodeArgument::None},
    {TPrintCode::StopItalics, "ITALICSOFF", TCodeArgument::None},
    {TPrintCode::StartStrikeout, "STRKOUTON", TCodeArgument::None},
    {TPrintCode::StopStrikeout, "STRKOUTOFF", TCodeArgument::None},
    {TPrintCode::StartNewPage, "NEWPAGE", TCodeArgument::None},
    {TPrintCode::Start6LPI, "6LPI", TCodeArgument::None},
    {TPrintCode::Start8LPI, "8LPI", TCodeArgument::None},
    {TPrintCode::Start10CPI, "10CPI", TCodeArgument::None},
    {TPrintCode::Start12CPI, "12CPI", TCodeArgument::None},
    {TPrintCode::StartCompressed, "COMPRESSON", TCodeArgument::None},
    {TPrintCode::StopCompressed, "COMPRESSOFF", TCodeArgument::None},
    {TPrintCode::StartDoubleWidth, "DOUBLEON", TCodeArgument::None},
    {TPrintCode::StopDoubleWidth, "DOUBLEOFF", TCodeArgument::None},
    {TPrintCode::CancelPerfSkip, "PERFSKIPOFF", TCodeArgument::None},
    {TPrintCode::StartBold, "BOLDON", TCodeArgument::None},
    {TPrintCode::StopBold, "BOLDOFF", TCodeArgument::None},
    {TPrintCode::StartLetterQuality, "LQON", TCodeArgument::None},
    {TPrintCode::StopLetterQuality, "LQOFF", TCodeArgument::None},
}};

// Null for a code without a row, as Unknown is; the callers turn that into an empty keyword or no
// argument.
const KeywordEntry* EntryOf(TPrintCode code) {
  for (const KeywordEntry& e : kKeywords)
    if (e.code == code) return &e;
  return nullptr;
}

// A code without a row would come out as the escape and 11 blanks, with no error.
std::string CodeOf(TPrintCode code) { return PseudoCode(KeywordOfPrintCode(code)); }

}  // namespace

const TPseudoPrinterControlCodes& PrinterControlCodes() {
  // Filled by position: the order must follow the members of the struct. All of them are strings,
  // so the compiler accepts two swapped lines without a word.
  static const TPseudoPrinterControlCodes codes{
      CodeOf(TPrintCode::IgnoreIfRenderingToPrinter),
      CodeOf(TPrintCode::SetFontFace),
      CodeOf(TPrintCode::SetColor),
      CodeOf(TPrintCode::SetBrushColor),
      CodeOf(TPrintCode::SetLinesPerInch),
      CodeOf(TPrintCode::SetCharsPerLine),
      CodeOf(TPrintCode::SetCharsPerInch),
      CodeOf(TPrintCode::SetEscapement),
      CodeOf(TPrintCode::SetFontWeight),
      CodeOf(TPrintCode::StartUnderline),
      CodeOf(TPrintCode::StopUnderline),
      CodeOf(TPrintCode::StartItalics),
      CodeOf(TPrintCode::StopItalics),
      CodeOf(TPrintCode::StartStrikeout),
      CodeOf(TPrintCode::StopStrikeout),
      CodeOf(TPrintCode::StartNewPage),
  };
  return codes;
}

const TEpsonPrinterControlCodes& EpsonControlCodes() {
  // The underline pair comes from the same rows as in PrinterControlCodes, which keeps the text
  // equal in both families.
  static const TEpsonPrinterControlCodes codes{
      CodeOf(TPrintCode::Start6LPI),         CodeOf(TPrintCode::Start8LPI),
      CodeOf(TPrintCode::Start10CPI),        CodeOf(TPrintCode::Start12CPI),
      CodeOf(TPrintCode::StartUnderline),    CodeOf(TPrintCode::StopUnderline),
      CodeOf(TPrintCode::StartCompressed),   CodeOf(TPrintCode::StopCompressed),
      CodeOf(TPrintCode::StartDoubleWidth),  CodeOf(TPrintCode::StopDoubleWidth),
      CodeOf(TPrintCode::CancelPerfSkip),    CodeOf(TPrintCode::StartBold),
      CodeOf(TPrintCode::StopBold),          CodeOf(TPrintCode::StartLetterQuality),
      CodeOf(TPrintCode::StopLetterQuality),
  };
  return codes;
}

const TEpsonPrinterControlCodes& EpsonEscapeSequences() {
  using namespace std::string_literals;
  // Same member order as EpsonControlCodes, so a code and its bytes sit in the same member. The s
  // suffix keeps the zero byte that ends the last sequence: built from a plain literal, that
  // string would stop at two bytes instead of three.
  static const TEpsonPrinterControlCodes sequences{
      "\x1B\x32"s,     "\x1B\x30"s, "\x1B\x50"s, "\x1B\x4D"s,     "\x1B\x2D\x31"s,
      "\x1B\x2D\x30"s, "\x0F"s,     "\x12"s,     "\x0E"s,         "\x14"s,
      "\x1B\x4F"s,     "\x1B\x45"s, "\x1B\x46"s, "\x1B\x78\x01"s, "\x1B\x78\x00"s,
  };
  return sequences;
}

TPrintCode PrintCodeOfKeyword(std::string_view keyword) {
  while (!keyword.empty() && keyword.back() == ' ') keyword.remove_suffix(1);
  // The match is exact after trimming: "LPI" with its eight blanks is found, "lpi" or a keyword
  // with a leading blank is Unknown. Blanks alone shrink to an empty text, which no row holds.
  for (const KeywordEntry& e : kKeywords)
    if (e.keyword == keyword) return e.code;
  return TPrintCode::Unknown;
}

std::string_view KeywordOfPrintCode(TPrintCode code) {
  const KeywordEntry* e = EntryOf(code);
  // The view points at a literal of the table and stays valid for the whole run.
  return e ? e->keyword : std::string_view();
}

TCodeArgument ArgumentOfPrintCode(TPrintCode code) {
  const KeywordEntry* e = EntryOf(code);
  // Unknown gives None too, so this result alone does not tell an unknown code from one that takes
  // no argument.
  return e ? e->argument : TCodeArgument::None;
}

std::string PseudoCode(std::string_view keyword) {
  std::string code(kPseudoCodeLength, ' ');
  code[0] = kPrintCodeEscape;
  // Overwrites as many blanks as it puts in, so the length stays 12: "LPI" leaves eight blanks
  // behind it.
  code.replace(1, std::min<std::size_t>(keyword.size(), kPseudoCodeLength - 1),
               keyword.substr(0, kPseudoCodeLength - 1));
  return code;
}

std::string CodeNumberField(std::int64_t value) {
  // The longest 64-bit value takes 20 characters with its sign, so the conversion always fits and
  // its error code needs no check.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const auto length = static_cast<std::size_t>(end - digits);
  // Must come before the subtraction below, which is unsigned and would wrap for a longer text.
  // The minus counts as a character: 999999999 and -99999999 pass, -100000000 is refused. 650
  // becomes six blanks and "650".
  if (length > static_cast<std::size_t>(kCodeArgumentWidth))
    throw std::out_of_range("A printer code argument of more than 9 characters: " + std::string(digits, end));
  std::string field(kCodeArgumentWidth - length, ' ');
  field.append(digits, end);
  return field;
}

}  // namespace kv
