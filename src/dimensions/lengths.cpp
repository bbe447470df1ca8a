/*
 * Turns typed lengths into whole sixteenths of an inch and prints sixteenths back as inches or as
 * feet and inches. The parsers first reduce the different spellings to one form by replacements in
 * a set order, then read the parts and check the range before narrowing to int. The feet parser
 * hands whatever follows its first dash to the inches parser. A parse that fails gives 0 with
 * error set.
 */
#include "dimensions/lengths.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include "dimensions/dimension_text.h"
#include "shared/number_text.h"

namespace kv {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first 15 rows of the table below must stay in order from 1 to 15, because
// SixteenthsFractionText picks them by position. Further accepted spellings belong after them.
struct AcceptedFraction {
  std::string_view text;
  int sixteenths;
};

// The lowest-terms texts and the even sixteenths written unreduced; nothing else.
constexpr std::array<AcceptedFraction, 22> kAcceptedFractions{{
    {"1/16", 1},   {"1/8", 2},    {"3/16", 3},   {"1/4", 4},    {"5/16", 5},   {"3/8", 6},
    {"7/16", 7},   {"1/2", 8},    {"9/16", 9},   {"5/8", 10},   {"11/16", 11}, {"3/4", 12},
    {"13/16", 13}, {"7/8", 14},   {"15/16", 15}, {"2/16", 2},   {"4/16", 4},   {"6/16", 6},
    {"8/16", 8},   {"10/16", 10}, {"12/16", 12}, {"14/16", 14},
}};

// Compares the text exactly, so "1/32" or "3/6" is refused rather than rounded or reduced.
std::optional<int> AcceptedFractionSixteenths(std::string_view text) {
  for (const auto& f : kAcceptedFractions)
    if (f.text == text) return f.sixteenths;
  return std::nullopt;
}

// Searches again from the start after each erased blank, so a run of three or more also shrinks to
// one.
std::string CollapseDoubleBlanks(std::string text) {
  for (;;) {
    const std::size_t at = text.find("  ");
    if (at == std::string::npos) return text;
    text.erase(at, 1);
  }
}

// Removes a unit mark typed at the end, with or without a blank before it.
std::string RemoveTrailingMark(std::string text, char mark) {
  // Closes the gap in 6 " first, so that one cut at the end handles both spellings. Only one mark
  // at the very end is dropped; any other stays and makes the number fail.
  text = ReplaceEvery(text, std::string{' ', mark}, std::string(1, mark));
  if (!text.empty() && text.back() == mark) text.pop_back();
  return text;
}

// Lengths beyond 32 bits are refused rather than wrapped.
bool FitsInInteger(std::int64_t value) {
  return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// Returns nothing so that the parsers, which are void too, can write "return Fail(...)" in one
// step.
void Fail(int& sixteenths, bool& error) {
  sixteenths = 0;
  error = true;
}

// Clears the printer's outputs; a negative length is an error with no text.
bool StartPrinting(int sixteenths, std::string& text, bool& error) {
  text.clear();
  error = sixteenths < 0;
  return !error;
}

// A whole number of inches or feet; an empty part counts as 0.
bool ReadWholePart(const std::string& part, std::int64_t& value) {
  value = 0;
  // The whole part is empty when only a fraction was typed, as in "1/2", or when a feet text
  // starts with its dash.
  if (part.empty()) return true;
  const auto whole = WholeTextToInteger(part);
  if (!whole) return false;
  value = *whole;
  return true;
}

// Shared by decimal inches and decimal feet, which differ only in mark and factor. 2.54 in gives
// 40.64 + 0.5 = 41.14, so 41 sixteenths; 2.53 in gives 40.98, so 40.
void ParseDecimalWithUnit(std::string_view text, char mark, double unitSixteenths, int& sixteenths,
                          bool& error) {
  sixteenths = 0;
  error = false;
  std::string t = TrimBlanksAndControls(text);
  if (t.empty()) return Fail(sixteenths, error);
  t = RemoveTrailingMark(t, mark);
  const std::optional<double> value = DecimalTextToNumber(t);
  if (!value) return Fail(sixteenths, error);
  // Half up, truncated toward zero, as the rounding rule of the number routines.
  const double scaled = *value * unitSixteenths + 0.5;
  // Converting a double outside the int range is undefined, so this must come before the cast. The
  // negated form also catches NaN, and the bounds are one wider because the cast drops the
  // decimals.
  if (!(scaled > std::numeric_limits<int>::min() - 1.0 && scaled < std::numeric_limits<int>::max() + 1.0))
    return Fail(sixteenths, error);
  sixteenths = static_cast<int>(scaled);
}

}  // namespace

// For 3-1/2" the mark is dropped, the dash becomes a blank, and the parts 3 and "1/2" give 3 * 16
// + 8 = 56.
void ParseInchesAndFractionToSixteenths(std::string_view text, int& sixteenths, bool& error) {
  sixteenths = 0;
  error = false;
  std::string t = TrimBlanksAndControls(text);
  if (t.empty()) return Fail(sixteenths, error);

  // "3.0" and "3." read as 3; a real fraction of an inch stays and fails below.
  if (t.find('.') != std::string::npos) {
    if (const auto value = DecimalTextToNumber(t)) t = NumberToGeneralText(*value);
  }
  t = CollapseDoubleBlanks(t);
  t = RemoveTrailingMark(t, '"');
  t = ReplaceEvery(t, "--", "-");

  // 3-1/2 is whole and fraction joined by a dash.
  if (t.find(' ') == std::string::npos && std::count(t.begin(), t.end(), '-') == 1 &&
      std::count(t.begin(), t.end(), '/') == 1) {
    const std::size_t dash = t.find('-');
    const std::size_t slash = t.find('/');
    const bool digitAfterDash = dash + 1 < t.size() && IsDigit(t[dash + 1]);
    const bool digitAfterSlash = slash + 1 < t.size() && IsDigit(t[slash + 1]);
    const bool digitBeforeSlash = slash >= 2 && IsDigit(t[slash - 1]);
    if (digitAfterDash && digitAfterSlash && digitBeforeSlash) t[dash] = ' ';
  }

  std::string wholePart;
  std::string fractionPart;
  // Splits at the first blank only; anything extra stays in the fraction part, which then matches
  // no accepted fraction.
  if (const std::size_t blank = t.find(' '); blank != std::string::npos) {
    wholePart = t.substr(0, blank);
    fractionPart = t.substr(blank + 1);
  } else if (t.find('/') != std::string::npos) {
    fractionPart = t;
  } else {
    wholePart = t;
  }

  std::int64_t whole = 0;
  if (!ReadWholePart(wholePart, whole)) return Fail(sixteenths, error);
  int fraction = 0;
  if (!fractionPart.empty()) {
    const auto value = AcceptedFractionSixteenths(fractionPart);
    if (!value) return Fail(sixteenths, error);
    fraction = *value;
  }
  // Computed in 64 bits because a whole part that fits in an int can exceed it once multiplied.
  const std::int64_t result = whole * kSixteenthsPerInch + fraction;
  if (!FitsInInteger(result)) return Fail(sixteenths, error);
  sixteenths = static_cast<int>(result);
}

// For 12' 6-1/2" the blank goes, the foot mark becomes a dash, and the first dash splits it into
// 12 and 6-1/2". The inches parser gives 104, so the result is 12 * 192 + 104 = 2408.
void ParseFeetInchesToSixteenths(std::string_view text, int& sixteenths, bool& error) {
  sixteenths = 0;
  error = false;
  std::string t = TrimBlanksAndControls(text);
  if (t.empty()) return Fail(sixteenths, error);
  t = CollapseDoubleBlanks(t);
  // These four replacements pull blanks away from marks and dashes, so the steps below only need
  // to look at neighbouring characters.
  t = ReplaceEvery(t, " '", "'");
  t = ReplaceEvery(t, "' ", "'");
  t = ReplaceEvery(t, " -", "-");
  t = ReplaceEvery(t, "- ", "-");
  if (const std::size_t at = t.find("'-"); at != std::string::npos) t.replace(at, 2, "-");
  if (const std::size_t at = t.find('\''); at != std::string::npos) {
    if (at + 1 == t.size())
      t.erase(at, 1);  // 12' is twelve feet
    else
      t[at] = '-';  // 12'6 reads as 12-6
  }
  t = ReplaceEvery(t, "--", "-");

  std::string feetPart = t;
  std::string inchesPart;
  bool hasInches = false;
  // Only the first dash separates feet from inches; a later one belongs to the inches. Without a
  // dash the whole text is feet, so "12" means 12 feet.
  if (const std::size_t dash = t.find('-'); dash != std::string::npos) {
    feetPart = t.substr(0, dash);
    inchesPart = t.substr(dash + 1);
    hasInches = true;
  }
  std::int64_t feet = 0;
  if (!ReadWholePart(feetPart, feet)) return Fail(sixteenths, error);
  int inches = 0;
  if (hasInches) {
    bool inchesError = false;
    ParseInchesAndFractionToSixteenths(inchesPart, inches, inchesError);
    // Inches must stay below one foot, so "5-12" is an error and not 6 feet. A dash with nothing
    // after it fails as well, because the inches parser refuses an empty text.
    if (inchesError || inches >= kSixteenthsPerFoot) return Fail(sixteenths, error);
  }
  const std::int64_t result = feet * kSixteenthsPerFoot + inches;
  if (!FitsInInteger(result)) return Fail(sixteenths, error);
  sixteenths = static_cast<int>(result);
}

void ParseDecimalInchesToSixteenths(std::string_view text, int& sixteenths, bool& error) {
  ParseDecimalWithUnit(text, '"', kSixteenthsPerInch, sixteenths, error);
}

void ParseDecimalFeetToSixteenths(std::string_view text, int& sixteenths, bool& error) {
  ParseDecimalWithUnit(text, '\'', kSixteenthsPerFoot, sixteenths, error);
}

// Gives the lowest-terms spelling: 10 picks the row "5/8", never "10/16". Outside 1 to 15 the
// message comes back as the text itself, so callers must handle a remainder of 0 first, as both
// printers below do.
std::string SixteenthsFractionText(int n) {
  if (n >= 1 && n <= 15) return std::string(kAcceptedFractions[n - 1].text);
  return "ERROR: Could not convert " + std::to_string(n) + " to fraction.";
}

void SixteenthsToInchesText(int sixteenths, bool appendInchMark, std::string& text, bool& error) {
  if (!StartPrinting(sixteenths, text, error)) return;
  // Zero needs its own branch: below it would add nothing to the text, and pop_back on an empty
  // string is undefined.
  if (sixteenths == 0) {
    text = "0";
  } else {
    // The blank is added in advance for a fraction and taken off again when none follows: 56 gives
    // "3 1/2", while 48 gives "3 " and then "3".
    if (sixteenths >= kSixteenthsPerInch) text = std::to_string(sixteenths / kSixteenthsPerInch) + " ";
    if (sixteenths % kSixteenthsPerInch != 0)
      text += SixteenthsFractionText(sixteenths % kSixteenthsPerInch);
    else
      text.pop_back();
  }
  if (appendInchMark) text += '"';
}

void SixteenthsToFeetInchesText(int sixteenths, std::string& text, bool& error) {
  if (!StartPrinting(sixteenths, text, error)) return;
  if (sixteenths == 0) {
    text = "0'-0";
    return;
  }
  // The % and / run left to right: 2408 / 192 is 12 feet, and 2408 % 192 = 104, divided by 16, is
  // 6 inches. With 8 sixteenths left the text becomes 12'-6 1/2.
  text = std::to_string(sixteenths / kSixteenthsPerFoot) + "'-" +
         std::to_string(sixteenths % kSixteenthsPerFoot / kSixteenthsPerInch);
  if (sixteenths % kSixteenthsPerInch != 0)
    text += " " + SixteenthsFractionText(sixteenths % kSixteenthsPerInch);
}

}  // namespace kv
