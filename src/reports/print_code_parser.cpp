/*
 * Splits a print line into stretches of plain text and control codes, one token per call of Next.
 * A code is an escape character with a keyword of fixed length, then for some codes a number, and
 * for some of those as many characters of text as the number says. Damaged codes are returned with
 * wellFormed false, and reading goes on. Token texts are views into the line, which must outlive
 * them.
 */
#include "reports/print_code_parser.h"

namespace kv {
namespace {

// The value of a 9-character field: blanks, an optional minus, digits.
bool ParseCodeField(std::string_view field, std::int64_t& value) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool negative = false;
  if (i < field.size() && field[i] == '-') {
    negative = true;
    ++i;
  }
  // Refuses a field of blanks or a lone minus. Trailing blanks fail in the loop below, so numbers
  // must be right-aligned: "      -12" gives -12.
  if (i == field.size()) return false;
  std::int64_t v = 0;
  for (; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9') return false;
    // Nine digits stay below 10^9, so the sum cannot overflow 64 bits.
    v = v * 10 + (field[i] - '0');
  }
  value = negative ? -v : v;
  return true;
}

}  // namespace

bool TPrintLineParser::Next(TPrintToken& token) {
  if (pos_ >= line_.size()) return false;
  // Clears what the previous token left, since ReadCode sets only the fields its code has.
  token = TPrintToken{};
  if (line_[pos_] != kPrintCodeEscape) {
    std::size_t end = line_.find(kPrintCodeEscape, pos_);
    if (end == std::string_view::npos) end = line_.size();
    token.kind = TPrintToken::Kind::Text;
    token.text = line_.substr(pos_, end - pos_);
    pos_ = end;
    return true;
  }
  ReadCode(token);
  return true;
}

void TPrintLineParser::ReadCode(TPrintToken& token) {
  token.kind = TPrintToken::Kind::Code;
  std::string_view keyword = line_.substr(pos_ + 1, kPseudoCodeLength - 1);
  while (!keyword.empty() && keyword.back() == ' ') keyword.remove_suffix(1);
  token.keyword = keyword;
  // A code cut off by the end of the line takes all that is left, so the next call returns false.
  if (line_.size() - pos_ < static_cast<std::size_t>(kPseudoCodeLength)) {
    token.code = PrintCodeOfKeyword(keyword);
    token.wellFormed = false;
    pos_ = line_.size();
    return;
  }
  token.code = PrintCodeOfKeyword(keyword);
  token.argument = ArgumentOfPrintCode(token.code);
  pos_ += kPseudoCodeLength;
  if (token.argument == TCodeArgument::None) return;

  const std::string_view field = line_.substr(pos_, kCodeArgumentWidth);
  // The field is consumed even when it is no number, so reading resumes after it.
  pos_ += field.size();
  if (field.size() < static_cast<std::size_t>(kCodeArgumentWidth) || !ParseCodeField(field, token.number)) {
    token.number = 0;
    token.wellFormed = false;
    return;
  }
  if (token.argument == TCodeArgument::Number) return;

  // Must come before the cast below, which would turn a negative length into a huge one.
  if (token.number < 0) {
    token.number = 0;
    token.wellFormed = false;
    return;
  }
  const std::size_t wanted = static_cast<std::size_t>(token.number);
  // Taken by length, so escape characters inside the text do not end it. If the line is too short,
  // the part that exists is kept.
  token.text = line_.substr(pos_, wanted);
  pos_ += token.text.size();
  if (token.text.size() < wanted) token.wellFormed = false;
}

void StripPrinterCodes(std::string& line) {
  // Kept text may itself contain codes, so passes are repeated until no escape is left.
  while (line.find(kPrintCodeEscape) != std::string::npos) {
    // A separate string is needed because the parser is still reading from line.
    std::string stripped;
    stripped.reserve(line.size());
    TPrintLineParser parser(line);
    TPrintToken token;
    while (parser.Next(token)) {
      if (token.kind == TPrintToken::Kind::Text || token.code == TPrintCode::IgnoreIfRenderingToPrinter)
        stripped.append(token.text);
    }
    if (stripped == line) return;
    line = std::move(stripped);
  }
}

}  // namespace kv
