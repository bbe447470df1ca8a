// Weight and painted area of bar-grating pieces, and the grating table.
#include "dimensions/weight_bar_grating.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dimensions/bar_grating_designations.h"
#include "shared/number_text.h"

namespace kv {
namespace {

constexpr int kCarbon = 36;

// Turns a designation such as "19W4" into its code; the true asks for the direction from text to
// code. The lookup is given a copy because the text is an output in the other direction. An
// unknown text marks the test as failed but does not stop it.
int Designation(const std::string& text) {
  std::string copy = text;
  int code = 0;
  double bearing = 0;
  double cross = 0;
  bool found = false;
  LookupBarGratingDesignation(copy, code, true, bearing, cross, found);
  EXPECT_TRUE(found) << text;
  return code;
}

// The start values are the opposite of a failed lookup, which gives 0, 0 and false. A routine that
// returned early without writing its outputs would therefore be noticed.
struct Piece {
  double weight = -1;
  double area = -1;
  bool found = true;
};

// The bar number is the depth in sixteenths times 100 plus the thickness in sixteenths: 1603 is 1
// in by 3/16. Width and length are sixteenths too, or millimetres when metric is true. The weight
// comes back per foot of length, but the area is that of the whole piece.
Piece Grating(int bar, int width, const std::string& designation, int length, int grade,
              bool metric = false) {
  Piece p;
  BarGratingWeightAndArea(bar, width, Designation(designation), length, grade, metric, p.weight, p.area,
                          p.found);
  return p;
}

TEST(BarGratingPieces, ReferencePieces) {
  Piece p = Grating(1603, 576, "19W4", 1920, kCarbon);
  EXPECT_TRUE(p.found);
  // 7.35 lb per square foot times the 3 ft of width gives 22.05 lb per foot; the length plays no
  // part.
  EXPECT_DOUBLE_EQ(RoundToDecimals(p.weight, 2, false), 22.05);
  // 31 bearing bars of 1 x 3/16 over 10 ft, 30 cross bars of 1/4 over 3 ft.
  EXPECT_DOUBLE_EQ(p.area, 38.0 / 192 * 31 * 10 + 16.0 / 192 * 30 * 3);
  EXPECT_DOUBLE_EQ(RoundToDecimals(p.area, 3, false), 68.854);

  p = Grating(1604, 576, "19W4", 1920, kCarbon);
  EXPECT_DOUBLE_EQ(RoundToDecimals(p.weight, 2, false), 29.13);
  // The 1/4 in bar has a perimeter of 40 sixteenths and comes with a thicker cross bar of 24
  // sixteenths around: 40/192 x 31 x 10 = 64.583 and 24/192 x 30 x 3 = 11.25, together 75.833.
  EXPECT_DOUBLE_EQ(RoundToDecimals(p.area, 3, false), 75.833);

  p = Grating(1603, 914, "19W4", 3048, kCarbon, true);
  EXPECT_DOUBLE_EQ(RoundToDecimals(p.weight, 4, false), 22.0404);
}

// Cross bars stand 4 in apart, so 120 in holds 30 of them and no extra one is counted at the end.
// One sixteenth more starts a new space and brings the count to 31. Subtracting the bearing bars
// leaves the cross bars alone to compare.
TEST(BarGratingPieces, CrossBarsOnAnExactMultipleOfTheirSpacing) {
  const Piece exact = Grating(1603, 576, "19W4", 1920, kCarbon);
  const Piece longer = Grating(1603, 576, "19W4", 1921, kCarbon);
  EXPECT_NEAR(exact.area - 38.0 / 192 * 31 * 10, 16.0 / 192 * 30 * 3, 1e-9);
  EXPECT_NEAR(longer.area - 38.0 / 192 * 31 * (1921.0 / 192), 16.0 / 192 * 31 * 3, 1e-9);
}

TEST(BarGratingPieces, PiecesWithoutWeight) {
  const struct {
    const char* what;
    int bar;
    const char* designation;
    int grade;
  } cases[] = {
      {"H style on a light bar", 1603, "19H4", kCarbon},
      {"aluminium", 1603, "19W4", 6061},
      {"stainless", 1603, "19W4", 304},
      {"thickness 0", 1600, "19W4", kCarbon},
      {"thickness 1 in", 1616, "19W4", kCarbon},
      {"no such bearing bar", 1607, "19W4", kCarbon},
      {"P style on a heavy bar", 2004, "11P4", kCarbon},
      {"designation no row lists", 1603, "22P2", kCarbon},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Piece p = Grating(c.bar, 576, c.designation, 1920, c.grade);
    EXPECT_FALSE(p.found);
    EXPECT_EQ(p.weight, 0);
    EXPECT_EQ(p.area, 0);
  }
  // The code is passed directly because Grating() goes through Designation(), which would itself
  // fail the test for a designation that does not exist.
  Piece p;
  BarGratingWeightAndArea(1603, 576, 9, 1920, kCarbon, false, p.weight, p.area, p.found);  // unassigned code
  EXPECT_FALSE(p.found);
  EXPECT_EQ(p.weight, 0);
}

// The rules of the lookup on a table of three rows.
TEST(BarGratingPieces, LookupRulesOnASmallTable) {
  // Weights are stored in hundredths of a pound per square foot, so 1000 is 10 lb, and a piece 192
  // sixteenths (1 ft) wide weighs just that per foot.
  const std::vector<BarGratingWeight> thin{{5, 1000}};
  const std::vector<BarGratingWeight> other{{5, 2000}};
  const std::vector<BarGratingRow> rows{{16, 3, 8, thin}, {16, 16, 8, other}, {16, 0, 8, other}};
  Piece p;
  BarGratingWeightAndArea(1603, 192, 5, 1920, kCarbon, false, p.weight, p.area, p.found, rows);
  EXPECT_TRUE(p.found);
  EXPECT_DOUBLE_EQ(p.weight, 10.0);
  // The row's own cross bar, 1/2 in square here: 11 bearing bars over 10 ft, 30 cross bars over 1 ft.
  EXPECT_DOUBLE_EQ(p.area, 38.0 / 192 * 11 * 10 + 32.0 / 192 * 30 * 1);

  // Bearing bars 1 in thick or of no thickness match no row, even one the table holds.
  for (int bar : {1616, 1600}) {
    // The piece still holds the good result from above on the first pass, so these checks also
    // show that a failed lookup overwrites old values.
    BarGratingWeightAndArea(bar, 192, 5, 1920, kCarbon, false, p.weight, p.area, p.found, rows);
    EXPECT_FALSE(p.found) << bar;
    EXPECT_EQ(p.area, 0) << bar;
  }
  // A designation the row does not list.
  BarGratingWeightAndArea(1603, 192, 10, 1920, kCarbon, false, p.weight, p.area, p.found, rows);
  EXPECT_FALSE(p.found);
  EXPECT_EQ(p.weight, 0);
}

TEST(BarGratingTableContent, ReferenceWeights) {
  const struct {
    int bar;
    const char* designation;
    double psf;
  } cases[] = {
      {1202, "19W4", 3.99},   {1202, "19W2", 4.63},  {1202, "15W4", 4.95},  {1202, "11S4", 6.1},
      {1202, "7S2", 10.0},    {1202, "30W4", 3.09},  {1202, "38W4", 2.6},   {1603, "19W4", 7.35},
      {1603, "19W2", 7.99},   {1603, "15W4", 9.27},  {1603, "7P4", 19.0},   {1603, "30W4", 5.23},
      {1603, "38W4", 4.04},   {2004, "19W4", 11.87}, {2004, "19H4", 11.87}, {2004, "19W2", 13.0},
      {2004, "15W4", 14.73},  {2004, "22W4", 10.4},  {2004, "30W4", 7.93},  {2004, "38W4", 6.5},
      {2004, "8W4", 26.64},   {2004, "12W4", 18.14}, {4808, "19W4", 54.09}, {4808, "19W2", 56.64},
      {4808, "22W4", 47.06},  {4808, "30W4", 35.19}, {4808, "38W4", 28.32}, {9608, "19W4", 105.62},
      {9608, "19W2", 108.17}, {9608, "38W2", 56.64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bar) + " " + c.designation);
    // A piece one foot wide weighs its pounds per square foot.
    const Piece p = Grating(c.bar, 192, c.designation, 1000, kCarbon);
    // The length of 1000 is arbitrary, as the weight is per foot of length.
    EXPECT_DOUBLE_EQ(p.weight, c.psf);
  }
}

TEST(BarGratingTableContent, RowsAndDesignationSets) {
  const BarGratingTable table = BuiltInBarGratingTable();
  EXPECT_EQ(table.size(), 62u);
  std::size_t weights = 0;
  std::set<std::pair<int, int>> bars;
  for (const BarGratingRow& row : table) {
    // insert() reports false for a pair that is already there. Depth and thickness are the key of
    // the lookup, so a second row with the same pair would be ambiguous.
    EXPECT_TRUE(bars.insert({row.Depth, row.Thickness}).second);
    weights += row.Weights.size();
    // From 4 sixteenths (1/4 in) up a bar counts as heavy and takes styles W and H but not P or S;
    // a thinner one has no style H.
    const bool heavy = row.Thickness >= 4;
    std::string text;
    for (const BarGratingWeight& w : row.Weights) {
      EXPECT_GT(w.Hundredths, 0);
      int code = w.DesignationCode;
      double bearing = 0;
      double cross = 0;
      bool found = false;
      LookupBarGratingDesignation(text, code, false, bearing, cross, found);
      // Stops the test here, because the style checks below read the text that this lookup fills
      // in.
      ASSERT_TRUE(found);
      if (heavy) {
        EXPECT_TRUE(text.find('P') == std::string::npos && text.find('S') == std::string::npos) << text;
      } else {
        EXPECT_EQ(text.find('H'), std::string::npos) << text;
      }
      // Style H weighs as style W with the same numbers.
      if (text.find('H') != std::string::npos) {
        // The code of a style H designation comes right after that of style W with the same
        // numbers, so subtracting 1 gives its twin. Renumbering the designations would break this.
        const int wCode = w.DesignationCode - 1;
        bool matched = false;
        for (const BarGratingWeight& other : row.Weights) {
          if (other.DesignationCode == wCode) {
            EXPECT_EQ(other.Hundredths, w.Hundredths) << text;
            matched = true;
          }
        }
        EXPECT_TRUE(matched) << text;
      }
    }
  }
  // The key table and its designation sets admit 1,188 weights.
  EXPECT_EQ(weights, 1188u);
}

}  // namespace
}  // namespace kv
