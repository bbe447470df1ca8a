/*
 * Splits a typed grade into prefix letter, number and suffix, and prints the three back as text.
 * The parser trims and upper-cases the text, rewrites spelled-out starts, then takes off the
 * prefix, the digits and the rest in that order, each step working on what the one before it left.
 * The metal family, looked up in fixed tables, then decides whether a bare number gets the prefix
 * A.
 */
#include "store/material_grades.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "shared/ansi_codec.h"
#include "store/ascii_letters.h"
#include "store/item_errors.h"

namespace kv {
namespace {

constexpr int kMaxGrade = 9999;
constexpr std::size_t kMaxGradeSuffixLength = 12;

constexpr std::array kStainless200{201, 202, 205, 240, 276};
constexpr std::array kStainless300{301, 302, 303, 304, 305, 308, 309, 310, 314,
                                   316, 317, 321, 329, 330, 347, 348, 384};
constexpr std::array kStainless400{403, 405, 409, 410, 414, 416, 420, 422, 429, 430, 431, 434,  436,
                                   440, 442, 446, 479, 480, 789, 790, 798, 815, 904, 928, 1049, 2205};
constexpr std::array kAluminiumGrades{1050, 1060, 1100, 1199, 2011, 2014, 2017, 2024, 2219, 3003, 3004,
                                      3005, 3102, 4041, 4043, 5005, 5052, 5056, 5059, 5083, 5086, 5154,
                                      5356, 5454, 5456, 5754, 6005, 6060, 6061, 6063, 6066, 6070, 6082,
                                      6100, 6101, 6102, 6103, 6105, 6111, 6162, 6262, 6351, 6463, 7005,
                                      7022, 7046, 7068, 7072, 7075, 7079, 7116, 7129, 7178, 8000, 8090};

template <typename List>
bool Contains(const List& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string TrimWhiteSpace(std::string_view s) {
  // Control characters count as white space too. The cast keeps bytes from 0x80 up from being
  // trimmed as negative values where char is signed.
  auto isWhite = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!s.empty() && isWhite(s.front())) s.remove_prefix(1);
  while (!s.empty() && isWhite(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// Spelled-out forms of the grade's start, tried in this order; each applies
// only when a digit follows the pattern.
struct SpelledOutForm {
  std::string_view pattern;
  std::string_view replacement;
};
constexpr std::array<SpelledOutForm, 9> kSpelledOutForms{{
    {"A.R.-", "AR"},
    {"A.R-", "AR"},
    {"A.R.", "AR"},
    {"AR-", "AR"},
    {"ASTMA", "A"},
    {"ASTM A-", "A"},
    {"ASTM-A", "A"},
    {"ASTMA-", "A"},
    {"ASTM A", "A"},
}};

}  // namespace

// The family comes from the tables, not from the leading digit: 2205 counts as 400 series, and
// 306, which stands in no table, as carbon steel.
int MetalFamilyOfGrade(int grade) {
  if (Contains(kStainless200, grade)) return kStainless200Series;
  if (Contains(kStainless300, grade)) return kStainless300Series;
  if (Contains(kStainless400, grade)) return kStainless400Series;
  if (Contains(kAluminiumGrades, grade)) return kAluminium;
  return kCarbonSteel;
}

void ParseGradeText(std::string_view text, bool blankAllowed, char& prefix, int& grade, std::string& suffix,
                    int& error) {
  prefix = ' ';
  grade = 0;
  suffix.clear();
  error = 0;
  std::string t = TrimWhiteSpace(AsciiUpperCase(text));

  if (t.empty()) {
    if (!blankAllowed) error = kItemErrorInvalidGrade;
    return;
  }

  // No break is needed after a hit: the result starts with A or AR and then a digit, which no
  // pattern matches. "ASTM A36" becomes "A36".
  for (const auto& form : kSpelledOutForms) {
    if (t.size() > form.pattern.size() && t.compare(0, form.pattern.size(), form.pattern) == 0 &&
        IsDigit(t[form.pattern.size()])) {
      t.replace(0, form.pattern.size(), form.replacement);
    }
  }

  // The text is not empty here, so t[0] exists. Blanks after the letter go with it: "A 36" gives A
  // and "36".
  if (IsUpperLetter(t[0])) {
    prefix = t[0];
    t = TrimWhiteSpace(std::string_view(t).substr(1));
  }

  // With the A already taken, "AR400" has left "R400" and "AR 400" has left "R 400". The R is
  // dropped only when a number follows; otherwise it ends up in the suffix, and the text fails for
  // want of a number.
  if (prefix == 'A' && t.size() >= 2 && t[0] == 'R') {
    if (IsDigit(t[1])) {
      prefix = kAbrasionResistantPrefix;
      t.erase(0, 1);
    } else if (t.size() >= 3 && t[1] == ' ' && IsDigit(t[2])) {
      prefix = kAbrasionResistantPrefix;
      t.erase(0, 2);
    }
  }

  // The number ends at the first character that is no digit: "572-50" gives 572 and the suffix
  // "-50".
  const auto firstNonDigit = std::find_if(t.begin(), t.end(), [](char c) { return !IsDigit(c); });
  if (firstNonDigit != t.end()) {
    suffix.assign(firstNonDigit, t.end());
    t.erase(firstNonDigit, t.end());
  }

  if (t.empty()) {
    // CQ is the one grade accepted without a number: prefix C, grade 0, suffix Q.
    if (!(prefix == 'C' && suffix == "Q")) error = kItemErrorInvalidGrade;
  } else {
    int value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // A run of digits too long for an int is reported through ec, so it is refused like any number
    // above 9999.
    if (ec != std::errc() || end != t.data() + t.size() || value > kMaxGrade) {
      error = kItemErrorInvalidGrade;
    } else {
      grade = value;
    }
  }

  if (suffix.size() > kMaxGradeSuffixLength) error = kItemErrorInvalidGrade;
  if (error != 0) return;

  // A hyphen with nothing after it is dropped: "A36-" reads as A36.
  if (suffix == "-" && grade > 0) suffix.clear();
  // A bare carbon steel number gets the A, so "36" becomes A36. 304 and 6061 stay bare by their
  // family, 400 and "50W" by the two exceptions.
  if (prefix == ' ' && grade > 0 && MetalFamilyOfGrade(grade) == kCarbonSteel && grade != 400 &&
      suffix != "W") {
    prefix = 'A';
  }
}

std::string FormatGradeText(bool trimLeadingBlank, char prefix, int grade, std::string_view suffix) {
  // Without this case the parser's CQ would print as "C0Q".
  if (prefix == 'C' && grade == 0 && suffix == "Q") return "CQ";
  if (prefix == ' ' && grade == 0 && suffix.empty()) return "";

  std::string result = prefix == kAbrasionResistantPrefix ? std::string("AR") : std::string(1, prefix);
  // Only a blank prefix is affected: 304 prints as "304" when trimmed, and as " 304" when not.
  if (trimLeadingBlank) {
    result.erase(0, result.find_first_not_of(' ') == std::string::npos ? result.size()
                                                                       : result.find_first_not_of(' '));
  }
  result += std::to_string(grade);
  while (!suffix.empty() && static_cast<unsigned char>(suffix.back()) <= ' ') suffix.remove_suffix(1);
  result += suffix;
  return result;
}

}  // namespace kv
