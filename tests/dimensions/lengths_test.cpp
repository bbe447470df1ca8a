/*
 * Checks the conversion between length texts and whole sixteenths of an inch, in both directions.
 * The four parsers share one signature, so ExpectParses can run any of them and hold it to the
 * same rule: a refused text sets the error flag and gives 0. The printing tests check exact texts,
 * and loops feed printed texts back to the parsers to show that no length is changed on the way.
 * The last test switches the locale of the whole process and has to put it back before it ends.
 */
#include "dimensions/lengths.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>

#include "dimensions/dimension_ordinals.h"
#include "dimensions/line_writers.h"
#include "dimensions/thickness_codes.h"
#include "support/required_tools.h"

namespace kv {
namespace {

using Parser = std::function<void(std::string_view, int&, bool&)>;

// One text with the parser to run on it; the name serves only to identify the row in a failure
// message.
struct ParseCase {
  const char* name;
  Parser parse;
  std::string text;
  int sixteenths;  // ignored when error
  bool error;
};

void ExpectParses(const ParseCase& c) {
  // Both outputs start with wrong values, -999 and the opposite of the expected flag, so a parser
  // that leaves either one unwritten fails.
  int sixteenths = -999;
  bool error = !c.error;
  c.parse(c.text, sixteenths, error);
  EXPECT_EQ(error, c.error) << c.name << " [" << c.text << "]";
  EXPECT_EQ(sixteenths, c.error ? 0 : c.sixteenths) << c.name << " [" << c.text << "]";
}

TEST(Lengths, InchesAndFraction) {
  const Parser p = ParseInchesAndFractionToSixteenths;
  // Fractions over 16 may be unreduced, so "3 2/16" is 48 + 2 = 50, but other denominators must be
  // in lowest terms and "3 2/8" is refused. A numerator of 0 or 16 over 16 is refused too. A dash
  // directly before a fraction is only a separator, so "-1/2" gives 8, while "-3" is really
  // negative. The last row would need 2147483647 * 16, which does not fit in an int.
  const ParseCase cases[] = {
      {"blank separated", p, "3 1/2", 56, false},
      {"dash separated", p, "3-1/2", 56, false},
      {"inch mark", p, "3 1/2\"", 56, false},
      {"blank before inch mark", p, "3 1/2 \"", 56, false},
      {"two blanks", p, "3  1/2", 56, false},
      {"surrounding blanks", p, "  3 1/2  ", 56, false},
      {"double dash", p, "3--1/2", 56, false},
      {"fraction alone", p, "1/2", 8, false},
      {"whole alone", p, "3", 48, false},
      {"decimal whole", p, "3.0", 48, false},
      {"trailing point", p, "3.", 48, false},
      {"decimal fraction refused", p, "3.5", 0, true},
      {"unreduced sixteenths", p, "3 2/16", 50, false},
      {"every unreduced sixteenth", p, "14/16", 14, false},
      {"other unreduced fraction", p, "3 2/8", 0, true},
      {"unreduced quarter", p, "2/4", 0, true},
      {"sixteen sixteenths", p, "3 16/16", 0, true},
      {"zero sixteenths", p, "0/16", 0, true},
      {"thirty-seconds", p, "1/32", 0, true},
      {"dash before fraction is the separator", p, "-1/2", 8, false},
      {"negative whole", p, "-3", -48, false},
      {"second word", p, "3 1/2 1/4", 0, true},
      {"letters", p, "abc", 0, true},
      {"empty", p, "", 0, true},
      {"blanks only", p, "   ", 0, true},
      {"whole too large for 32 bits", p, "2147483647", 0, true},
  };
  for (const auto& c : cases) ExpectParses(c);
}

TEST(Lengths, FeetAndInches) {
  const Parser p = ParseFeetInchesToSixteenths;
  // A foot is 192 sixteenths, so 12'-6 1/2 is 2304 + 96 + 8 = 2408. The inches must stay below 12,
  // and a dash or foot mark has to separate them from the feet. An empty part before the dash
  // counts as 0 feet, but an empty part after it is an error. 20000000 feet would be 3840000000
  // sixteenths, too large for a 32-bit int.
  const ParseCase cases[] = {
      {"marks", p, "12'-6 1/2", 2408, false},
      {"blanks around dash", p, "12' - 6 1/2", 2408, false},
      {"dashes only", p, "12-6-1/2", 2408, false},
      {"apostrophe only", p, "12'6 1/2", 2408, false},
      {"feet with mark", p, "12'", 2304, false},
      {"feet alone", p, "12", 2304, false},
      {"twelve inches", p, "12'-12", 0, true},
      {"just under a foot", p, "0'-11 15/16", 191, false},
      {"no dash", p, "12 6", 0, true},
      {"inches only after dash", p, "-6", 96, false},
      {"inch mark", p, "1'-0\"", 192, false},
      {"empty inches", p, "12-", 0, true},
      {"bad inches", p, "12-x", 0, true},
      {"empty", p, "", 0, true},
      {"feet too large for 32 bits", p, "20000000", 0, true},
  };
  for (const auto& c : cases) ExpectParses(c);
}

TEST(Lengths, DecimalInchesAndFeet) {
  const Parser inches = ParseDecimalInchesToSixteenths;
  const Parser feet = ParseDecimalFeetToSixteenths;
  // Values are rounded to the nearest sixteenth: 3.53125 * 16 is 56.5 and goes up to 57, 3.53 * 16
  // is 56.48 and stays at 56. "1e400" is beyond the range of a double and must be refused, not
  // stored as infinity.
  const ParseCase cases[] = {
      {"inches", inches, "3.5", 56, false},
      {"half a sixteenth goes up", inches, "3.53125", 57, false},
      {"just under half stays", inches, "3.53", 56, false},
      {"inch mark", inches, "3.5\"", 56, false},
      {"blank and inch mark", inches, "3.5 \"", 56, false},
      {"leading point", inches, ".5", 8, false},
      {"whole", inches, "3", 48, false},
      {"not a number", inches, "3,5", 0, true},
      {"two points", inches, "3.5.1", 0, true},
      {"empty", inches, "", 0, true},
      {"infinite", inches, "1e400", 0, true},
      {"feet", feet, "12.5", 2400, false},
      {"foot mark", feet, "12.5'", 2400, false},
      {"blank and foot mark", feet, "12.5 '", 2400, false},
      {"inch mark is not a foot mark", feet, "12.5\"", 0, true},
  };
  for (const auto& c : cases) ExpectParses(c);
}

TEST(Lengths, FractionTexts) {
  const char* lowest[] = {"1/16", "1/8", "3/16",  "1/4", "5/16",  "3/8", "7/16", "1/2",
                          "9/16", "5/8", "11/16", "3/4", "13/16", "7/8", "15/16"};
  for (int n = 1; n <= 15; ++n) {
    EXPECT_EQ(SixteenthsFractionText(n), lowest[n - 1]);
    // Every printed fraction reads back.
    int sixteenths = 0;
    // Preset to true, so the check below also proves that the parser clears the flag.
    bool error = true;
    ParseInchesAndFractionToSixteenths(SixteenthsFractionText(n), sixteenths, error);
    EXPECT_FALSE(error);
    EXPECT_EQ(sixteenths, n);
  }
  // Only 1 to 15 have a fraction. Other numbers return a message in place of the text, with no
  // error flag, so a caller has to check the range itself.
  EXPECT_EQ(SixteenthsFractionText(0), "ERROR: Could not convert 0 to fraction.");
  EXPECT_EQ(SixteenthsFractionText(16), "ERROR: Could not convert 16 to fraction.");
  EXPECT_EQ(SixteenthsFractionText(-3), "ERROR: Could not convert -3 to fraction.");
}

TEST(Lengths, PrintingInches) {
  struct Case {
    int sixteenths;
    bool mark;
    const char* text;
  } cases[] = {
      {56, false, "3 1/2"}, {48, false, "3"},      {8, false, "1/2"}, {0, false, "0"},
      {0, true, "0\""},     {56, true, "3 1/2\""}, {16, false, "1"},  {191, false, "11 15/16"},
  };
  for (const auto& c : cases) {
    // The old text and the raised flag must both be replaced on success; for a negative length
    // further down, the text must be emptied and the flag set.
    std::string text = "old";
    bool error = true;
    SixteenthsToInchesText(c.sixteenths, c.mark, text, error);
    EXPECT_FALSE(error);
    EXPECT_EQ(text, c.text) << c.sixteenths;
  }
  std::string text = "old";
  bool error = false;
  SixteenthsToInchesText(-1, true, text, error);
  EXPECT_TRUE(error);
  EXPECT_EQ(text, "");
}

TEST(Lengths, PrintingFeetAndInches) {
  // Feet and inches are written even when they are 0, so 8 gives "0'-0 1/2", unlike the inches
  // format, which gives just "1/2".
  struct Case {
    int sixteenths;
    const char* text;
  } cases[] = {
      {2408, "12'-6 1/2"}, {192, "1'-0"}, {8, "0'-0 1/2"}, {0, "0'-0"}, {191, "0'-11 15/16"}, {2304, "12'-0"},
  };
  for (const auto& c : cases) {
    std::string text;
    bool error = true;
    SixteenthsToFeetInchesText(c.sixteenths, text, error);
    EXPECT_FALSE(error);
    EXPECT_EQ(text, c.text);
  }
  std::string text = "old";
  bool error = false;
  SixteenthsToFeetInchesText(-1, text, error);
  EXPECT_TRUE(error);
  EXPECT_EQ(text, "");
}

TEST(Lengths, PrintedLengthsParseBackToThemselves) {
  // Covers lengths up to 60 feet. The step of 7 shares no factor with 192, so the loop passes
  // through every remainder within a foot, and with it every fraction, without trying each length.
  for (int sixteenths = 0; sixteenths <= 192 * 60; sixteenths += 7) {
    std::string text;
    bool error = true;
    SixteenthsToFeetInchesText(sixteenths, text, error);
    int back = -1;
    ParseFeetInchesToSixteenths(text, back, error);
    ASSERT_FALSE(error) << text;
    ASSERT_EQ(back, sixteenths) << text;

    SixteenthsToInchesText(sixteenths, true, text, error);
    ParseInchesAndFractionToSixteenths(text, back, error);
    ASSERT_FALSE(error) << text;
    ASSERT_EQ(back, sixteenths) << text;
  }
}

// A machine whose locale writes "3,5" changes nothing the dimension routines
// read or write.
TEST(Lengths, DimensionTextsIgnoreTheProcessLocale) {
  // A null locale only asks for the current name. It is copied into a string because a later
  // setlocale call may overwrite the returned buffer.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // A failed setlocale leaves the locale as it was, so nothing has to be restored on this path.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL("the de_DE.UTF-8 locale is not installed (scripts/deps generates it)");
  ExpectParses({"decimal inches", ParseDecimalInchesToSixteenths, "3.5", 56, false});
  ExpectParses({"comma is no decimal point", ParseDecimalInchesToSixteenths, "3,5", 0, true});
  ExpectParses({"decimal feet", ParseDecimalFeetToSixteenths, "12.5'", 2400, false});
  ExpectParses({"whole decimal", ParseInchesAndFractionToSixteenths, "3.0", 48, false});

  int code = 0;
  bool error = true;
  bool tooBig = true;
  // The decimal must be read in full to reach the gauge code: 219 is 10 gauge, whereas 0.5 gives
  // plain sixteenths, 8.
  ParsePlateThicknessToCode("0.1345", code, error, tooBig);
  EXPECT_EQ(code, 219);
  ParsePlateThicknessToCode("0.5", code, error, tooBig);
  EXPECT_EQ(code, 8);

  std::string typed = "1.500";
  double inches = 0;
  bool found = false;
  LookupDimensionOrdinal(typed, code, inches, true, false, found);
  EXPECT_EQ(code, 1605);
  std::string text;
  // Uses the code 1605 left by the lookup above, now in the direction from code to text.
  LookupDimensionOrdinal(text, code, inches, false, false, found);
  EXPECT_EQ(text, "1 1/2");

  RenderedLine line;
  int pos = 1;
  // The two writers share pos: the real fills columns 1 to 5 with "12.50", and the ordinal
  // continues at column 6 with "6.625", which gives the joined text below.
  FormatRealInLine(line, pos, 12.5, 5, 2);
  FormatOrdinalInLine(line, pos, 2360, false, false, true);
  EXPECT_EQ(line.Columns(1, pos - 1), "12.506.625");
  // The locale belongs to the whole process and would otherwise affect tests that run later. The
  // checks above are EXPECTs, which carry on after a failure; an ASSERT there would return early
  // and skip this line.
  std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace
}  // namespace kv
