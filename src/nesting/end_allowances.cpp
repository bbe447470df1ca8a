/*
 * Works out how much longer a piece must be cut for the milled or squared ends its remarks ask
 * for. Remarks are squeezed to capitals and digits, their number words and long spellings are
 * shortened, and the result is searched for a few short codes.
 */
#include "nesting/end_allowances.h"

#include <string>

namespace kv {
namespace {

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Upper case, letters and digits only: "Sq. 1 E." becomes "SQ1E".
std::string CompactCodeText(std::string_view remarks) {
  std::string text;
  for (char c : remarks) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) text += c;
  }
  return text;
}

}  // namespace

void AddEndAllowancesFromRemarks(std::string_view remarks, bool& changed, int& length, int millingClearance,
                                 int squaringClearance) {
  std::string text = CompactCodeText(remarks);
  if (text.empty()) return;
  // "Mill two ends" goes MILLTWOENDS, MILL2ENDS, M2ENDS, which contains M2E.
  ReplaceAll(text, "ONE", "1");
  ReplaceAll(text, "TWO", "2");
  ReplaceAll(text, "UARE", "");
  ReplaceAll(text, "ILL", "");
  const int milled = text.find("M2E") != std::string::npos   ? 2
                     : text.find("M1E") != std::string::npos ? 1
                                                             : 0;
  const int squared = text.find("SQ2E") != std::string::npos   ? 2
                      : text.find("SQ1E") != std::string::npos ? 1
                                                               : 0;
  if (milled == 0 && squared == 0) return;
  // With clearances 2 and 3, two milled ends and one squared end add 2 * 2 + 1 * 3 = 7.
  length += milled * millingClearance + squared * squaringClearance;
  changed = true;
}

}  // namespace kv
