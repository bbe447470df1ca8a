#pragma once
// Reads one line of a print file as a row of tokens: runs of plain text and
// printer codes with their number or text (print_codes.h). Every renderer
// walks lines through this one parser, and StripPrinterCodes is built on it.
//
// A damaged code never stops the reading: a code cut short by the end of the
// line, a number field that holds no number, or a text longer than the rest
// of the line comes back with WellFormed false, and the parser goes on after
// what the code took (for a text length that is no number, the 21 characters
// of the code and its field).
#include <cstdint>
#include <string>
#include <string_view>

#include "reports/print_codes.h"

namespace kv {

struct TPrintToken {
  enum class Kind : std::uint8_t { Text, Code };
  Kind kind = Kind::Text;
  // Text: the run. Code: the text argument (font face, or text only the
  // preview and the text file show); empty for other codes.
  std::string_view text;
  // Codes only.
  TPrintCode code = TPrintCode::Unknown;
  std::string_view keyword;  // as it stands, without its padding
  TCodeArgument argument = TCodeArgument::None;
  std::int64_t number = 0;
  bool wellFormed = true;
};

// The tokens of a line (without its line end), in order. The views point
// into the line, which must outlive the parser.
class TPrintLineParser {
 public:
  explicit TPrintLineParser(std::string_view line) : line_(line) {}
  // The next token; false at the end of the line.
  bool Next(TPrintToken& token);

 private:
  void ReadCode(TPrintToken& token);
  std::string_view line_;
  std::size_t pos_ = 0;
};

// Removes every printer code from the line. The text of an
// ignore-if-printing code stays in the line (the text file and the preview
// show it); a font face goes with its code. Repeats until no code is left,
// so a code inside kept text goes too.
void StripPrinterCodes(std::string& line);

}  // namespace kv
