/*
 * Checks the conversions between the written forms of a plate thickness and the integer code that
 * stands for it. A code counts sixteenths of an inch up to 208 and numbers the gauges from 209 on,
 * so one integer carries either kind. Rows of literal cases fix the gauge tables, the text
 * clean-up and the parser, and the last test walks the code range to show that a code's text
 * parses back to the same code. The tests share no state and can run in any order.
 */
#include "dimensions/thickness_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

TEST(ThicknessCodes, GaugeTables) {
  struct Row {
    int gauge;
    double sheet;
    double birmingham;
  } rows[] = {
      {0, 0.0, 0.340},     {2, 0.0, 0.284},     {3, 0.2391, 0.259},  {10, 0.1345, 0.134},
      {16, 0.0598, 0.065}, {30, 0.0120, 0.012}, {36, 0.0067, 0.004}, {37, 0.0064, 0.0},
      {38, 0.0060, 0.0},   {39, 0.0, 0.0},      {-1, 0.0, 0.0},      {255, 0.0, 0.0},
  };
  for (const auto& r : rows) {
    EXPECT_DOUBLE_EQ(SheetGaugeThicknessInches(r.gauge), r.sheet) << r.gauge;
    EXPECT_DOUBLE_EQ(BirminghamGaugeThicknessInches(r.gauge), r.birmingham) << r.gauge;
  }
  EXPECT_EQ(SheetGaugeThicknessInches(1), 0.0);
  // Both tables get thinner with every gauge where they hold one.
  for (int gauge = 4; gauge <= 38; ++gauge)
    EXPECT_LT(SheetGaugeThicknessInches(gauge), SheetGaugeThicknessInches(gauge - 1)) << gauge;
  // The loop ends at 36, the last gauge with a Birmingham thickness. 37 would still pass, as 0 is
  // less than 0.004, but 38 would compare 0 with 0 and fail.
  for (int gauge = 1; gauge <= 36; ++gauge)
    EXPECT_LT(BirminghamGaugeThicknessInches(gauge), BirminghamGaugeThicknessInches(gauge - 1)) << gauge;
}

TEST(ThicknessCodes, GaugeTextNormalisation) {
  struct Case {
    const char* text;
    const char* normal;
  } cases[] = {
      {"10 ga.", "10G"}, {"10 Ga", "10G"}, {"10GA", "10G"},
      {" 10 g ", "10G"}, {"1/2", "1/2"},   {" 1 1/2 ", "1 1/2"},  // no G: inner blanks stay
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeGaugeText(c.text), c.normal) << c.text;
}

TEST(ThicknessCodes, DecimalInchesToGauge) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"0.134", "10G"},   // Birmingham
      {"0.1345", "10G"},  // Manufacturers' Standard
      {"0.012", "30G"},   // in both tables: Birmingham searched first
      {"0.009", "32G"},   // Birmingham 32, not Manufacturers' 33
      {"0.0090", "32G"}, {"0.135", "0.135"},
      {" 0.5 ", "0.5"},  {"0.00001", "0.00001"},  // too thin to be a gauge
      {"1/2", "1/2"},                             // no decimal point
      {"abc.", "abc."},
  };
  for (const auto& c : cases) EXPECT_EQ(DecimalInchesToGaugeText(c.text), c.result) << c.text;
}

TEST(ThicknessCodes, ParsePlateThickness) {
  // The code alone does not tell whether the text was good. "13 1/16" gives 209 with tooBig set,
  // the same number that "0G" gives as a valid gauge, so a caller has to look at both flags first.
  // "0.135" matches no gauge and is read as inches: 0.135 x 16 = 2.16, which gives 2.
  struct Case {
    const char* text;
    int code;
    bool error;
    bool tooBig;
  } cases[] = {
      {"10G", 219, false, false},  {"10 ga.", 219, false, false}, {"10 GA", 219, false, false},
      {"10ga", 219, false, false}, {"0G", 209, false, false},     {"38G", 247, false, false},
      {"39G", 39, false, true},    {"-1G", -1, true, false},      {"xG", 0, true, false},
      {"G", 0, true, false},       {"1/2", 8, false, false},      {"0.5", 8, false, false},
      {"13", 208, false, false},   {"13 1/16", 209, false, true}, {"0", 0, true, false},
      {"0.0", 0, true, false},     {"0.134", 219, false, false},  {"0.1345", 219, false, false},
      {"0.135", 2, false, false},  {"", 0, true, false},          {"3/4\"", 12, false, false},
      {"1-1/4", 20, false, false}, {"3 2/8", 0, true, false},     {"-1/2", 8, false, false},
      {"-3", -48, true, false},
  };
  for (const auto& c : cases) {
    // The outputs start at values the case does not expect, so a parser that left one of them
    // unwritten would fail here.
    int code = -999;
    bool error = !c.error;
    bool tooBig = !c.tooBig;
    ParsePlateThicknessToCode(c.text, code, error, tooBig);
    EXPECT_EQ(code, c.code) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(tooBig, c.tooBig) << c.text;
    EXPECT_FALSE(error && tooBig) << c.text;
  }
}

TEST(ThicknessCodes, EveryCodeHasATextThatParsesBackToIt) {
  for (int sixteenths = 1; sixteenths <= kMaxThicknessSixteenths; ++sixteenths) {
    // The whole inches are written even when they are 0, and the fraction is not reduced: 8
    // becomes "0 8/16" and 20 becomes "1 4/16".
    std::string text = std::to_string(sixteenths / 16);
    if (sixteenths % 16) text += " " + std::to_string(sixteenths % 16) + "/16";
    int code = 0;
    bool error = true, tooBig = true;
    ParsePlateThicknessToCode(text, code, error, tooBig);
    EXPECT_EQ(code, sixteenths) << text;
    EXPECT_FALSE(error || tooBig) << text;
  }
  for (int gauge = 0; gauge <= kMaxGauge; ++gauge) {
    int code = 0;
    bool error = true, tooBig = true;
    ParsePlateThicknessToCode(std::to_string(gauge) + " ga", code, error, tooBig);
    EXPECT_EQ(code, kFirstGaugeCode + gauge);
    EXPECT_TRUE(IsGaugeThicknessCode(code));
    EXPECT_FALSE(error || tooBig);
  }
}

}  // namespace
}  // namespace kv
