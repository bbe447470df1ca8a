/*
 * Tables of input and expected answer check how typed text is read as numbers and how numbers are
 * written as text; a new case is usually just a new row. The hundredths table stands at file level
 * because CheckHundredthsRows walks it twice, once in the locale the tests start with and once
 * while CommaDecimalLocale has switched the C library to a decimal comma. The second run must give
 * the same answers, so neither reading nor writing may follow the locale. Checks inside the loops
 * are EXPECTs that print the input, so one wrong row is named and the rows after it still run.
 */
#include "shared/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "shared/kv_error.h"
#include "support/required_tools.h"

namespace kv {
namespace {

// One input with its limit and the answers expected for it. In each row at most one of the three
// flags is set.
struct MoneyRow {
  const char* text;
  // 0 sets no limit: "100" passes with 0 and is too big with 99. The limit itself is allowed, as
  // "99.99" with 99 shows.
  int maxWhole;
  bool invalid;
  bool tooBig;
  bool tooManyDecimals;
  int whole;
  // Counted in the unit of the function under test while the places fit: "12.5" gives 50
  // hundredths, "0.5" gives 5000 ten-thousandths. With too many places it is those places read as
  // one number, so "0.125" gives 125 hundredths-side and "12.00000000000000001" gives 1; a number
  // too large for an int becomes the largest int.
  int fraction;
};

// Rows shared by the plain run and the run under a comma-decimal locale.
const MoneyRow kHundredthsRows[] = {
    {"12.5", 0, false, false, false, 12, 50},
    {"12.05", 0, false, false, false, 12, 5},
    {"12.", 0, false, false, false, 12, 0},
    {".5", 0, false, false, false, 0, 50},
    {"0.125", 0, false, false, true, 0, 125},
    {"1.500", 0, false, false, false, 1, 50},
    {"2.000", 0, false, false, false, 2, 0},
    {"100", 99, false, true, false, 100, 0},
    {"100", 0, false, false, false, 100, 0},
    {"99.99", 99, false, false, false, 99, 99},
    {"100.001", 99, false, false, true, 100, 1},  // too many decimals hides too big
    {"abc", 0, true, false, false, 0, 0},
    {"", 0, true, false, false, 0, 0},
    {"   ", 0, true, false, false, 0, 0},
    {"1,234", 0, false, false, false, 1234, 0},
    {"1,234.50", 9999, false, false, false, 1234, 50},
    {"1,234,567", 0, true, false, false, 0, 0},
    {"12,34", 0, true, false, false, 0, 0},
    {" \t 7.25\r\n", 0, false, false, false, 7, 25},
    {"+3.5", 0, false, false, false, 3, 50},
    {"-0.5", 0, true, false, false, 0, 0},  // negatives are refused, never stripped of their sign
    {"-1.25", 0, true, false, false, 0, 0},
    {"-0", 0, true, false, false, 0, 0},
    {"1e2", 0, false, false, false, 100, 0},
    {"inf", 0, true, false, false, 0, 0},
    {"nan", 0, true, false, false, 0, 0},
    {"1e400", 0, true, false, false, 0, 0},
    {"1.2.3", 0, true, false, false, 0, 0},
    {"1 000", 0, true, false, false, 0, 0},
    {"12,5", 0, true, false, false, 0, 0},         // a decimal comma is not the system's format
    {"99999999999", 0, false, true, false, 0, 0},  // whole part too large to hold at all
    {"0.123456789012", 0, false, false, true, 0, std::numeric_limits<int>::max()},
    {"0.000001", 0, false, false, true, 0, 1},  // its shortest text is 1e-06; the places as one number
    // Exponents move the point: the places are those of the number typed.
    {"125E-2", 0, false, false, false, 1, 25},
    {"1e-2", 0, false, false, false, 0, 1},
    {"2.5e-1", 0, false, false, false, 0, 25},
    {"1.2345e2", 0, false, false, false, 123, 45},
    {"1.2345e1", 0, false, false, true, 12, 345},
    {"0.5E1", 0, false, false, false, 5, 0},
    {"0e-7", 0, false, false, false, 0, 0},
    {"9999e-2", 99, false, false, false, 99, 99},
    {"10000e-2", 99, false, true, false, 100, 0},
    // Sixteen or more digits: the double rounds them (12.99999999999999 prints
    // as 13), the count of places does not.
    {"12.99999999999999", 0, false, false, true, 12, std::numeric_limits<int>::max()},
    {"12.9999999999999999999", 0, false, false, true, 12, std::numeric_limits<int>::max()},
    {"12.00000000000000001", 0, false, false, true, 12, 1},
    {"1.50000000000000000000", 0, false, false, false, 1, 50},
    {"0.0000000000000000000000000000001", 0, false, false, true, 0, 1},
};

void CheckHundredthsRows() {
  for (const auto& r : kHundredthsRows) {
    // The outputs start with values that the table as a whole contradicts, so a call that leaves
    // one of them unset fails on some row.
    bool invalid = true, tooBig = true, tooManyDecimals = true;
    double value = -1;
    int whole = -1, hundredths = -1;
    ParseWholeAndHundredths(r.text, r.maxWhole, invalid, tooBig, tooManyDecimals, value, whole, hundredths);
    EXPECT_EQ(invalid, r.invalid) << "'" << r.text << "'";
    EXPECT_EQ(tooBig, r.tooBig) << "'" << r.text << "'";
    EXPECT_EQ(tooManyDecimals, r.tooManyDecimals) << "'" << r.text << "'";
    EXPECT_EQ(whole, r.whole) << "'" << r.text << "'";
    EXPECT_EQ(hundredths, r.fraction) << "'" << r.text << "'";
    // The table has no column for the value, so it is checked just for refused text, where it must
    // be 0 and not what the caller had there before.
    if (r.invalid) {
      EXPECT_EQ(value, 0.0) << "'" << r.text << "'";
    }
  }
}

TEST(NumberText, ParseWholeAndHundredthsTable) { CheckHundredthsRows(); }

// The form that returns a struct, and the value that the table leaves out. The thousands comma is
// dropped before the number is read, and the limit of 0 lets 1234 through.
TEST(NumberText, ParseWholeAndHundredthsGivesTheValue) {
  const TWholeAndFractionParse r = ParseWholeAndHundredths("1,234.56", 0);
  EXPECT_DOUBLE_EQ(r.value, 1234.56);
  EXPECT_EQ(r.whole, 1234);
  EXPECT_EQ(r.fraction, 56);
}

// The same row type, with the fraction now in ten-thousandths. Four places fit and a fifth is too
// many: "125E-4" is 0.0125 and gives 125, while "5e-5" is 0.00005, five places, and gives 5 with
// the flag set.
TEST(NumberText, ParseWholeAndTenThousandthsTable) {
  const MoneyRow rows[] = {
      {"0.05", 0, false, false, false, 0, 500},     {"0.5", 0, false, false, false, 0, 5000},
      {"0.125", 0, false, false, false, 0, 1250},   {"1.2345", 0, false, false, false, 1, 2345},
      {"0.12345", 0, false, false, true, 0, 12345}, {"100.5", 99, false, true, false, 100, 5000},
      {"-0.05", 99, true, false, false, 0, 0},      {"125E-4", 0, false, false, false, 0, 125},
      {"5e-5", 0, false, false, true, 0, 5},        {"1.00000000000000001", 0, false, false, true, 1, 1},
  };
  for (const auto& r : rows) {
    const TWholeAndFractionParse p = ParseWholeAndTenThousandths(r.text, r.maxWhole);
    EXPECT_EQ(p.invalid, r.invalid) << r.text;
    EXPECT_EQ(p.tooBig, r.tooBig) << r.text;
    EXPECT_EQ(p.tooManyDecimals, r.tooManyDecimals) << r.text;
    EXPECT_EQ(p.whole, r.whole) << r.text;
    EXPECT_EQ(p.fraction, r.fraction) << r.text;
  }
}

TEST(NumberText, RoundToDecimalsTable) {
  struct Row {
    double x;
    int digits;
    // Any real excess goes up, so 2.341 becomes 2.35 where ordinary rounding gives 2.34. An excess
    // as small as that of 2.34000001 is taken for noise and dropped.
    bool roundUp;
    double expected;
  } rows[] = {
      {2.346, 2, false, 2.35},
      {2.344, 2, false, 2.34},
      {2.341, 2, true, 2.35},
      {2.34000001, 2, true, 2.34},
      {7.5, 0, false, 8},
      {7.4999, 0, false, 7},
      {0, 3, false, 0},
      {123.4567, 3, false, 123.457},
      {1e300, 2, false, 1e300},
      {5e9, 0, false, 5e9},
      {3.0e12 + 0.6, 0, false, 3.0e12 + 1},
  };
  for (const auto& r : rows) {
    // 2.35 has no exact double, so a few units in the last place are allowed. Near 3.0e12 that is
    // about 0.002, still far too little to hide a missed rounding of 0.6.
    EXPECT_DOUBLE_EQ(RoundToDecimals(r.x, r.digits, r.roundUp), r.expected)
        << r.x << " digits " << r.digits << " roundUp " << r.roundUp;
  }
}

// A lone separator with three digits after it goes, together with the blanks around the number.
// Text that does not qualify comes back untouched, blanks included: "  1234 " keeps its own. Two
// separators do not qualify, and the hundredths table refuses that same "1,234,567".
TEST(NumberText, RemoveValidThousandSeparatorsTable) {
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {
      {"1,234.50", "1234.50"}, {" 12,345 ", "12345"},     {"1,234,567", "1,234,567"}, {"12,34", "12,34"},
      {"1234", "1234"},        {"  1234 ", "  1234 "},    {"abc,def", "abc,def"},     {",123", ",123"},
      {"-1,234", "-1234"},     {"1,234.5,6", "1234.5,6"},  // the fraction part is never touched
  };
  for (const auto& r : rows) {
    // The function edits its argument in place, so each row needs a string of its own.
    std::string text = r.in;
    RemoveValidThousandSeparators(text);
    EXPECT_EQ(text, r.out) << "'" << r.in << "'";
  }
}

// TextToNumber is stricter than the parsers above: the whole text must be the number, so a leading
// blank, hexadecimal and words are refused. A refusal is an empty result, which keeps it apart
// from a real 0.
TEST(NumberText, TextToNumberAndGeneralText) {
  EXPECT_EQ(TextToNumber("1.5"), 1.5);
  EXPECT_EQ(TextToNumber("-2.25e1"), -22.5);
  EXPECT_EQ(TextToNumber("+.5"), 0.5);
  EXPECT_FALSE(TextToNumber("."));
  EXPECT_FALSE(TextToNumber("1e"));
  EXPECT_FALSE(TextToNumber(" 1"));
  EXPECT_FALSE(TextToNumber("0x10"));
  EXPECT_FALSE(TextToNumber("infinity"));
  EXPECT_EQ(NumberToGeneralText(1.5), "1.5");
  EXPECT_EQ(NumberToGeneralText(2.0), "2");
  // The double nearest to 0.1 is not exactly 0.1; the text must be the short form and not the
  // digits of that double.
  EXPECT_EQ(NumberToGeneralText(0.1), "0.1");
  EXPECT_EQ(NumberToGeneralText(123456789012345.0), "123456789012345");
}

TEST(NumberText, FixedNumberTextGivesNothingItCannotWrite) {
  EXPECT_EQ(FixedNumberText(6.35, 4), "6.3500");
  EXPECT_EQ(FixedNumberText(0, 4), "0.0000");
  // -1 asks for as many places as the number needs, not for a fixed count.
  EXPECT_EQ(FixedNumberText(1.25, -1), "1.25");
  EXPECT_EQ(FixedNumberText(-2.5, 2), "-2.50");
  // The longest text that fits, and one digit more.
  ASSERT_TRUE(FixedNumberText(1e63, -1));
  // 1e63 is a 64-digit number and is written here without a point, so the limit is 64 characters.
  // The ASSERT before this line is needed because an empty result must not be dereferenced.
  EXPECT_EQ(FixedNumberText(1e63, -1)->size(), kLongestFixedNumberText);
  EXPECT_FALSE(FixedNumberText(1e63, 1));
  EXPECT_FALSE(FixedNumberText(1e64, -1));
  // 50000E60, which the reader takes, has 65 digits before the point.
  EXPECT_FALSE(FixedNumberText(*TextToNumber("50000E60"), 4));
  EXPECT_FALSE(FixedNumberText(std::numeric_limits<double>::infinity(), 2));
  EXPECT_FALSE(FixedNumberText(std::numeric_limits<double>::quiet_NaN(), -1));
  EXPECT_EQ(FixedNumberTextOrRaise(0.5, 3), "0.500");
  // The raising form throws where the plain one returns nothing; 5e64 has 65 digits before the
  // point.
  EXPECT_THROW(FixedNumberTextOrRaise(5e64, 4), KvError);
}

// The width is a minimum and counts digits alone: 12345 is not cut to four, and -5 at width 3 gets
// its sign on top of the three digits.
TEST(NumberText, ZeroPaddedNumber) {
  EXPECT_EQ(ZeroPaddedNumber(1, 4), "0001");
  EXPECT_EQ(ZeroPaddedNumber(12345, 4), "12345");
  EXPECT_EQ(ZeroPaddedNumber(0, 4), "0000");
  EXPECT_EQ(ZeroPaddedNumber(7, 0), "7");
  EXPECT_EQ(ZeroPaddedNumber(-5, 3), "-005");
  // The magnitude of the smallest int does not fit in an int, so negating it as an int would
  // overflow.
  EXPECT_EQ(ZeroPaddedNumber(std::numeric_limits<int>::min(), 1), "-2147483648");
}

// Restores the C library locale however the test ends.
class CommaDecimalLocale {
 public:
  // Passing null asks for the current locale without changing it. The answer is copied into a
  // string because the next setlocale call may overwrite the buffer it points to.
  CommaDecimalLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
    // setlocale returns null and leaves the locale as it was when the system does not have the one
    // named.
    active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  ~CommaDecimalLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  bool Active() const { return active_; }

 private:
  std::string previous_;
  bool active_ = false;
};

TEST(NumberText, SameAnswersUnderACommaDecimalLocale) {
  CommaDecimalLocale locale;
  if (!locale.Active())
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL("the de_DE.UTF-8 locale is not installed (scripts/deps generates it)");
  // Without a comma in force the checks below would pass and prove nothing, so the test stops
  // here.
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
  CheckHundredthsRows();
  EXPECT_EQ(NumberToGeneralText(1.5), "1.5");
  EXPECT_EQ(TextToNumber("1.5"), 1.5);
  EXPECT_DOUBLE_EQ(RoundToDecimals(2.346, 2, false), 2.35);
}

}  // namespace
}  // namespace kv
