// Weights and areas of rod and rebar, and the weight of one bolt.
#include "dimensions/weight_rod_rebar_bolts.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <vector>

#include "shared/number_text.h"

namespace kv {
namespace {

// Grades pick the table in these tests: 36 stands for ordinary carbon steel, 304 for stainless,
// the four-digit numbers for aluminium alloys, and 325 and 490 for high-strength bolts.
constexpr int kCarbon = 36;

// Diameters are whole sixteenths of an inch, so 47 is 2 15/16 in and 192 is 12 in. The pair 47 and
// 48 straddles the point where steel drops from three decimals to two: 23.061 against 24.05. An
// alloy without rod, or a size its table lacks, must give 0 instead of a neighbouring weight.
TEST(RodWeights, SteelAluminiumAndDecimals) {
  const struct {
    const char* what;
    int diameter, grade;
    double weight;
  } cases[] = {
      {"steel 1 in, 3 decimals", 16, kCarbon, 2.673},
      {"steel 3 in, 2 decimals", 48, kCarbon, 24.05},
      {"steel 2 15/16 in keeps 3 decimals", 47, kCarbon, 23.061},
      {"stainless weighs as steel", 16, 304, 2.673},
      {"6061 1/2 in", 8, 6061, 0.231},
      {"6262 shares the 6061 table", 8, 6262, 0.231},
      {"6061 1 in", 16, 6061, 0.924},
      {"6061 12 in", 192, 6061, 132.9},
      {"1100 1/2 in", 8, 1100, 0.2309},
      {"1100 1 in", 16, 1100, 0.9236},
      {"1100 4 in", 64, 1100, 14.78},
      {"6063 1 in", 16, 6063, 0.9142},
      {"2011 1 in", 16, 2011, 0.9613},
      {"2011 6 1/4 in", 100, 2011, 37.55},
      {"5086 1 in", 16, 5086, 0.904},
      {"2024 1 in", 16, 2024, 0.95},
      {"7075 8 in", 128, 7075, 60.82},
      {"3003 has no rod", 8, 3003, 0},
      {"1100 lacks 9/16 in", 9, 1100, 0},
  };
  for (const auto& c : cases) {
    // Puts the label into the failure message; without it a failing row could not be told from the
    // others, as they share one assertion.
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(RodWeightPerFoot(c.diameter, c.grade), c.weight);
  }
}

// Uses made-up weights whose last digits show the rounding. At 16 sixteenths four decimals survive
// (1.2345), at 17 and 63 three do (1.235 and 12.346), and at 64 two do (12.35).
TEST(RodWeights, AluminiumDecimalsFollowTheDiameter) {
  // An entry is a diameter in sixteenths and a weight in ten-thousandths of a pound per foot:
  // 12345 means 1.2345.
  const std::vector<AluminiumRodEntry> rods{{16, 12345}, {17, 12345}, {63, 123456}, {64, 123456}};
  AluminiumRodTables tables{};
  tables.Alloy1100 = rods;
  EXPECT_DOUBLE_EQ(RodWeightPerFoot(16, 1100, tables), 1.2345);
  EXPECT_DOUBLE_EQ(RodWeightPerFoot(17, 1100, tables), 1.235);
  EXPECT_DOUBLE_EQ(RodWeightPerFoot(63, 1100, tables), 12.346);
  EXPECT_DOUBLE_EQ(RodWeightPerFoot(64, 1100, tables), 12.35);
}

// The area per foot of length is the circumference in feet. For a rod the code is divided by 192,
// the sixteenths in a foot.
TEST(RodAndRebarAreas, DiameterTimesPi) {
  double area = 0;
  RodSurfaceAreaPerFoot(16, area);
  EXPECT_DOUBLE_EQ(area, 16.0 / 192 * 3.1415926536);
  // Code 18 is not taken as 18/16 in, which would give 0.29452. The expected 0.29531 belongs to a
  // bar of 1.128 in: 1.128 / 12 x pi.
  RebarSurfaceAreaPerFoot(18, area);
  EXPECT_DOUBLE_EQ(RoundToDecimals(area, 5, false), 0.29531);
  RebarSurfaceAreaPerFoot(8, area);
  EXPECT_DOUBLE_EQ(area, 0.5 / 12 * 3.1415926536);
  // Code 36 likewise stands for a 2.257 in bar, slightly more than the 2.25 in that 36 sixteenths
  // would be.
  RebarSurfaceAreaPerFoot(36, area);
  EXPECT_DOUBLE_EQ(area, 2.257 / 12 * 3.1415926536);
}

// Codes 18 and 36 have weights of their own: plain round steel of 18/16 in would come to 2.673 x
// 1.125 squared = 3.38, not 3.4. Codes 4 and 6 agree with plain round bar, as 2.673 x 0.25 squared
// = 0.167.
TEST(RebarWeights, TableAndPlainBar) {
  EXPECT_DOUBLE_EQ(RebarWeightPerFoot(4), 0.167);
  EXPECT_DOUBLE_EQ(RebarWeightPerFoot(6), 0.376);
  EXPECT_DOUBLE_EQ(RebarWeightPerFoot(18), 3.4);
  EXPECT_DOUBLE_EQ(RebarWeightPerFoot(36), 13.6);
  // 24 and 5 are sizes without a weight, reported as exactly 0.
  EXPECT_EQ(RebarWeightPerFoot(24), 0);
  EXPECT_EQ(RebarWeightPerFoot(5), 0);
}

// A weight is the cell for the length plus the row's two allowances, divided by 100. For 3/4 x 2
// ordinary that is (49.10 + 7.3 + 4.8) / 100 = 0.612. Beyond the longest length the last cell is
// used and the excess is charged per inch: 3/4 x 18 gives (218 + 7.3 + 2 x 12.1 + 4.8) / 100 =
// 2.543.
TEST(BoltWeights, ReferenceCases) {
  const struct {
    const char* what;
    int diameter, length, grade;
    double weight;
  } cases[] = {
      {"3/4 x 2 ordinary", 12, 32, kCarbon, 0.612},
      {"3/4 x 2 grade 325", 12, 32, 325, 0.632},
      {"3/4 x 18 ordinary, 2 in past the row", 12, 288, kCarbon, 2.543},
      {"3/4 x 10 grade 325, 2 in past the row", 12, 160, 325, 1.626},
      {"3/4 x 8 1/8 ordinary, between steps", 12, 130, kCarbon, 0},
      {"3/4 x 8 1/16 grade 325, past the row", 12, 129, 325,
       RoundToDecimals((133 + 12.4 / 16 + 4.8) / 100, 4, false)},
      {"1 1/2 ordinary has no row", 24, 32, kCarbon, 0},
      {"1 1/2 x 9 grade 490", 24, 144, 490, 7.09},
      {"3/8 grade 325 uses the ordinary row", 6, 192, 325, 0.403},
      {"1/4 x 1", 4, 16, kCarbon, 0.0278},
      {"below the first length", 12, 8, kCarbon, 0},
      {"1/2 x 6 grade 325", 8, 96, 325, 0.461},
      {"1 x 4 ordinary", 16, 64, kCarbon, 1.661},
      {"1 1/4 x 16 ordinary", 20, 256, kCarbon, 6.865},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(BoltWeightEach(c.diameter, c.length, c.grade), c.weight);
  }
}

// Small rows make the sums easy to follow. Length 20 reads a cell of 12.00, length 40 passes the
// last step of 32 by 8 sixteenths and so adds 0.5 in x 10, and diameter 14 has no row.
TEST(BoltWeights, RowRulesOnAFixture) {
  const std::vector<BoltCell> cells{{16, 1000}, {20, 1200}, {32, 2000}};
  // The values are the diameter, the table allowance, the rate per inch beyond the last cell, the
  // fixed allowance and the cells.
  const std::vector<BoltRow> ordinary{{12, 1.0, 10.0, 2.0, cells}};
  const std::vector<BoltRow> strong{{12, 0.0, 20.0, 3.0, cells}};
  const BoltTables tables{ordinary, strong};
  EXPECT_DOUBLE_EQ(BoltWeightEach(12, 20, kCarbon, tables), (12 + 1 + 2) / 100.0);
  EXPECT_DOUBLE_EQ(BoltWeightEach(12, 20, 490, tables), (12 + 3) / 100.0);
  EXPECT_EQ(BoltWeightEach(12, 24, kCarbon, tables), 0);  // between two steps
  EXPECT_DOUBLE_EQ(BoltWeightEach(12, 40, kCarbon, tables), (20 + 1 + 0.5 * 10 + 2) / 100.0);
  EXPECT_EQ(BoltWeightEach(14, 20, kCarbon, tables), 0);
}

// Both arguments are changed in place. 300 is cut to 256 with 44 left over; a length that fits
// stays as it is, and the excess must be reset to 0 rather than keep the 44 of the call before.
TEST(BoltWeights, ClampBoltLength) {
  int length = 300;
  int excess = -1;
  ClampBoltLength(length, 256, excess);
  EXPECT_EQ(length, 256);
  EXPECT_EQ(excess, 44);
  length = 200;
  ClampBoltLength(length, 256, excess);
  EXPECT_EQ(length, 200);
  EXPECT_EQ(excess, 0);
}

// The rows as the bolt tables define them: lengths from, to and by (inches),
// the allowances and the rate per inch beyond the longest length.
struct BoltRowDefinition {
  // In sixteenths of an inch, as in the tables.
  int diameter;
  // Several ranges can follow one another, because the step may widen from a quarter to a half
  // inch after 8 in.
  std::vector<std::array<double, 3>> lengths;
  double tableAllowance, rate, fixedAllowance;
};

// Compares by position, so definitions must stand in the same order as the table's rows. The size
// assertion leaves the function on a mismatch, before definitions could be read past its end.
void ExpectRowsAsDefined(std::span<const BoltRow> rows, const std::vector<BoltRowDefinition>& definitions) {
  ASSERT_EQ(rows.size(), definitions.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const BoltRow& row = rows[r];
    const BoltRowDefinition& d = definitions[r];
    SCOPED_TRACE("diameter " + std::to_string(d.diameter));
    EXPECT_EQ(row.Diameter, d.diameter);
    EXPECT_DOUBLE_EQ(row.TableAllowance, d.tableAllowance);
    EXPECT_DOUBLE_EQ(row.RatePerInch, d.rate);
    EXPECT_DOUBLE_EQ(row.FixedAllowance, d.fixedAllowance);
    std::vector<int> expected;
    // Expands a range into sixteenths, both ends included: {1, 8, 0.25} becomes 16, 20 and so on
    // to 128, 29 lengths. The small tolerance keeps the upper end from being lost to rounding.
    for (const auto& [from, to, by] : d.lengths)
      for (double inches = from; inches <= to + 1e-9; inches += by)
        expected.push_back(static_cast<int>(inches * 16));
    std::vector<int> lengths;
    for (const BoltCell& cell : row.Cells) lengths.push_back(cell.Length);
    EXPECT_EQ(lengths, expected);
  }
}

TEST(BoltTablesContent, RowsLengthsAllowancesAndRates) {
  const BoltTables& t = BuiltInBoltTables();
  using L = std::vector<std::array<double, 3>>;
  const L toEight{{1, 8, 0.25}};
  const L toSixteen{{1, 8, 0.25}, {8.5, 16, 0.5}};
  ExpectRowsAsDefined(t.Ordinary, {
                                      {4, toEight, 0.4, 1.3, 0},
                                      {6, {{1, 8, 0.25}, {8.5, 12, 0.5}}, 1.1, 3, 0},
                                      {8, toSixteen, 3.4, 5.4, 2.1},
                                      {10, toSixteen, 4.9, 8.4, 3.6},
                                      {12, toSixteen, 7.3, 12.1, 4.8},
                                      {14, {{1.5, 8, 0.25}, {8.5, 16, 0.5}}, 10, 16.5, 7},
                                      {16, {{1.5, 8, 0.25}, {8.5, 16, 0.5}}, 11.7, 21.4, 9.4},
                                      {18, {{2, 8, 0.25}, {8.5, 16, 0.5}}, 13.8, 27.2, 11.3},
                                      {20, {{2.5, 8, 0.25}, {8.5, 16, 0.5}}, 16.7, 33.6, 13.8},
                                  });
  // High-strength rows have no table allowance. They start at 1/2 in and reach 1 1/2 in, so 3/8 in
  // bolts of grade 325 have to come from the ordinary rows.
  ExpectRowsAsDefined(t.HighStrength, {
                                          {8, {{1, 6, 0.25}}, 0, 5.5, 2.1},
                                          {10, toEight, 0, 8.6, 3.6},
                                          {12, toEight, 0, 12.4, 4.8},
                                          {14, {{1.25, 8.5, 0.25}}, 0, 16.9, 7},
                                          {16, {{1.25, 8.5, 0.25}}, 0, 22.1, 9.4},
                                          {18, {{1.5, 8.5, 0.25}}, 0, 28, 11.3},
                                          {20, {{1.5, 9, 0.25}}, 0, 34.4, 13.8},
                                          {22, {{1.75, 9, 0.25}}, 0, 42.5, 16.8},
                                          {24, {{1.75, 9, 0.25}}, 0, 49.7, 20},
                                      });
}

// Every cell the bolt tables state, in pounds per 100 bolts.
TEST(BoltTablesContent, ReferenceCells) {
  const BoltTables& t = BuiltInBoltTables();
  // Returns -1 for a missing row or length, a value no listed cell has, so a gap in the table
  // fails the comparison.
  auto cell = [](std::span<const BoltRow> rows, int diameter, int length) {
    for (const BoltRow& row : rows)
      if (row.Diameter == diameter)
        for (const BoltCell& c : row.Cells)
          if (c.Length == length) return c.Hundredths;
    return -1;
  };
  const struct {
    bool highStrength;
    int diameter, length;
    int hundredths;
  } cells[] = {
      {false, 4, 16, 238},    {false, 4, 128, 1170},   {false, 6, 192, 3920},   {false, 8, 16, 1300},
      {false, 8, 256, 9290},  {false, 12, 32, 4910},   {false, 12, 128, 12100}, {false, 12, 256, 21800},
      {false, 16, 64, 14500}, {false, 20, 256, 65600}, {true, 8, 96, 4400},     {true, 12, 32, 5840},
      {true, 12, 128, 13300}, {true, 16, 64, 16200},   {true, 24, 28, 33300},   {true, 24, 144, 68900},
  };
  for (const auto& c : cells) {
    SCOPED_TRACE((c.highStrength ? "high strength " : "ordinary ") + std::to_string(c.diameter) + " x " +
                 std::to_string(c.length));
    EXPECT_EQ(cell(c.highStrength ? t.HighStrength : t.Ordinary, c.diameter, c.length), c.hundredths);
  }
}

// The totals follow from the ranges: a row from 1 to 8 by quarters and 8.5 to 16 by halves has 29
// + 16 = 45 cells. Strictly rising lengths also rule out duplicates, and strictly rising weights
// catch a mistyped cell that breaks the sequence.
TEST(BoltTablesContent, RowsHaveTheirSteps) {
  const BoltTables& t = BuiltInBoltTables();
  std::size_t ordinary = 0;
  std::size_t strong = 0;
  for (const BoltRow& row : t.Ordinary) ordinary += row.Cells.size();
  for (const BoltRow& row : t.HighStrength) strong += row.Cells.size();
  EXPECT_EQ(ordinary, 367u);
  EXPECT_EQ(strong, 259u);
  for (auto rows : {t.Ordinary, t.HighStrength}) {
    for (const BoltRow& row : rows) {
      for (std::size_t i = 1; i < row.Cells.size(); ++i) {
        EXPECT_LT(row.Cells[i - 1].Length, row.Cells[i].Length);
        EXPECT_LT(row.Cells[i - 1].Hundredths, row.Cells[i].Hundredths) << row.Diameter;
      }
    }
  }
}

}  // namespace
}  // namespace kv
