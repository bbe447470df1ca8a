// Weights and areas of angles, square and rectangular tube and HSS.
#include "dimensions/weight_angles_tubes.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv {
namespace {

constexpr int kCarbon = 36;
// Gauge codes start at 209 for gauge 0, so 7 gauge is 209 + 7 = 216 and 11 gauge is 220.
constexpr int kGauge7 = 216;
constexpr int kGauge11 = 220;

// Sizes are passed in sixteenths of an inch: In(2.5) is 40. The cast drops whatever is left below
// a sixteenth, so give it exact sixteenths.
int In(double inches) { return static_cast<int>(inches * 16); }

// The first three steel sizes differ in their legs but share the leg sum of 10 in and the weight
// 8.3, and swapping the legs changes nothing. The leg of 0 also sums to 10 in, so its result of 0
// shows that a missing leg is refused although the sum would match.
TEST(AngleWeights, TableAndReferenceValues) {
  const struct {
    const char* what;
    int t, leg1, leg2, grade;
    double weight;
  } cases[] = {
      {"L6x4x1/4", 4, In(6), In(4), kCarbon, 8.3},
      {"L8x2x1/4", 4, In(8), In(2), kCarbon, 8.3},
      {"L5x5x1/4", 4, In(5), In(5), kCarbon, 8.3},
      {"L4x6x1/4, legs swapped", 4, In(4), In(6), kCarbon, 8.3},
      {"stainless weighs as steel", 4, In(6), In(4), 316, 8.3},
      {"L3x3x3/16 leg sum 6", 3, In(3), In(3), kCarbon, 3.71},
      {"L12x12x1 3/8", 22, In(12), In(12), kCarbon, 105},
      {"a leg of 0", 4, In(10), 0, kCarbon, 0},
      {"thickness not in its row", 2, In(6), In(4), kCarbon, 0},
      {"6061 L1x1x1/8", 2, In(1), In(1), 6061, 0.275},
      {"6061 L4x4x1/2", 8, In(4), In(4), 6061, 4.41},
      {"3003 L2x2x1/4 from the general list", 4, In(2), In(2), 3003, 1.125},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(AngleWeightPerFoot(c.t, c.leg1, c.leg2, c.grade), c.weight);
  }
  // Only 6061 lists L4x4x1/2 on its own; 6063 gets whatever the general list says.
  EXPECT_NE(AngleWeightPerFoot(8, In(4), In(4), 6063), 4.41);
}

TEST(AngleWeights, AluminiumOrderOfTables) {
  // An entry holds two legs, the thickness and the weight in thousandths of a pound. The size 32 x
  // 32 x 4 stands in each list with a different weight, so the result tells which list it was read
  // from: 1.2 is the shared list, 5.0 the general one.
  const std::vector<SectionWeightEntry> own6061{{32, 32, 4, 1000}, {32, 32, 4, 1100}};
  const std::vector<SectionWeightEntry> small{{32, 32, 4, 1200}, {48, 48, 4, 2000}};
  const std::vector<SectionWeightEntry> general{{32, 32, 4, 5000}, {16, 16, 2, 300}, {32, 16, 4, 700}};
  AngleTubeTables tables;
  tables.AluminiumAngles.Alloy6061 = own6061;
  tables.AluminiumAngles.Alloy6061And6101 = small;
  tables.AluminiumAngles.General = general;
  EXPECT_DOUBLE_EQ(AngleWeightPerFoot(4, 32, 32, 6061, tables), 1.2);  // the later table overrides
  EXPECT_DOUBLE_EQ(AngleWeightPerFoot(4, 32, 32, 6101, tables), 1.2);
  EXPECT_DOUBLE_EQ(AngleWeightPerFoot(4, 48, 48, 6101, tables), 2.0);
  EXPECT_DOUBLE_EQ(AngleWeightPerFoot(4, 32, 32, 6063, tables), 5.0);  // general list for the rest
  // 6061 falls back to the general list for a size that neither of its own lists holds.
  EXPECT_DOUBLE_EQ(AngleWeightPerFoot(2, 16, 16, 6061, tables), 0.3);
  // Stored order matters for aluminium.
  EXPECT_DOUBLE_EQ(AngleWeightPerFoot(4, 32, 16, 5086, tables), 0.7);
  EXPECT_EQ(AngleWeightPerFoot(4, 16, 32, 5086, tables), 0);
  EXPECT_EQ(AngleWeightPerFoot(4, 40, 40, 5086, tables), 0);
}

// A wall given in sixteenths gets rounded corners: 4x4x1/4 with square corners would be 3.75 sq in
// x 3.4 = 12.75 lb, not 12.21. A gauge wall keeps square corners and takes its Birmingham
// thickness, 0.180 in for 7 gauge: 16 x 0.180 - 4 x 0.180 squared = 2.7504 sq in, times 3.4 =
// 9.351. The 36 in and 12 in pairs show a tube that still has a weight and a larger one with the
// same wall that has none.
TEST(TubeWeights, SteelSectionsAndTables) {
  const struct {
    const char* what;
    int wall, a, b, grade;
    double weight;
  } cases[] = {
      {"4x4x1/4 with corner radii", 4, In(4), In(4), kCarbon, 12.21},
      {"4x4x3/16 uses the corner formula", 3, In(4), In(4), kCarbon, 9.42},
      {"4x4x1/8 from the thin-wall table", 2, In(4), In(4), kCarbon, 6.46},
      {"4x2 1/2x1/8 from the thin-wall table", 2, In(4), In(2.5), kCarbon, 5.18},
      {"4x4 at 7 gauge, square corners", kGauge7, In(4), In(4), kCarbon, 9.351},
      {"2x1x1/16", 1, In(2), In(1), kCarbon, 1.222},
      {"36x36x1/2", 8, In(36), In(36), kCarbon, 239.41},
      {"36 1/16 x 36 x 1/2", 8, In(36) + 1, In(36), kCarbon, 0},
      {"12x12 at 11 gauge", kGauge11, In(12), In(12), kCarbon, 19.388},
      {"13x12 at 11 gauge", kGauge11, In(13), In(12), kCarbon, 0},
      {"stainless 4x4x1/4", 4, In(4), In(4), 304, 12.68},
      {"6063 4x4x1/4", 4, In(4), In(4), 6063, 4.41},
      {"5052 has no tube", 4, In(4), In(4), 5052, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(TubeWeightPerFoot(c.wall, c.a, c.b, c.grade), c.weight);
  }
  // Below 1 lb the square-corner value keeps four decimals.
  EXPECT_DOUBLE_EQ(TubeWeightPerFoot(1, In(1), In(0.5), kCarbon), 0.5844);
}

TEST(TubeWeights, ThinWallTableAppliesToTheEighthInchCodeOnly) {
  const std::vector<ThinWallTubeEntry> thin{{64, 64, 9999}};
  // Only the thin-wall list is replaced; the other tables stay as built in. The planted weight is
  // in hundredths of a pound, and 99.99 is far from what a 4x4 tube weighs, so it can only come
  // from this list.
  AngleTubeTables tables = BuiltInAngleTubeTables();
  tables.ThinWallTubes = thin;
  EXPECT_DOUBLE_EQ(TubeWeightPerFoot(2, 64, 64, kCarbon, tables), 99.99);
  // A gauge of about 1/8 in is computed.
  EXPECT_DOUBLE_EQ(TubeWeightPerFoot(kGauge11, 64, 64, kCarbon, tables), 6.332);
}

TEST(HSSWeights, ListedSizesAndAnySize) {
  // The last argument says whether a size outside the list may be weighed. 8x6x1/8 is not listed,
  // so it gets 0 here and a computed weight in the next line.
  EXPECT_EQ(SquareRectHSSWeightPerFoot(2, In(8), In(6), kCarbon, false), 0);
  EXPECT_GT(SquareRectHSSWeightPerFoot(2, In(8), In(6), kCarbon, true), 0);
  EXPECT_GT(SquareRectHSSWeightPerFoot(2, In(8), In(4), kCarbon, false), 0.000001);
  EXPECT_DOUBLE_EQ(SquareRectHSSWeightPerFoot(4, In(4), In(4), kCarbon, false), 12.21);
  // Sides must be in stored order.
  EXPECT_EQ(SquareRectHSSWeightPerFoot(2, In(4), In(8), kCarbon, false), 0);
  // Stainless is never listed; with any size it weighs as stainless tube.
  EXPECT_EQ(SquareRectHSSWeightPerFoot(4, In(4), In(4), 304, false), 0);
  // This is the value that TubeWeightPerFoot gives for the same stainless section.
  EXPECT_DOUBLE_EQ(SquareRectHSSWeightPerFoot(4, In(4), In(4), 304, true), 12.68);
}

TEST(AngleTubeAreas, PaintedPerimeter) {
  double area = 0;
  // The area is the outside perimeter in inches over 12, in square feet per foot of length: 2 x (6
  // + 4) = 20 for the angle. The thickness is not an argument, so neither wall nor corner radii
  // change the result.
  AngleSurfaceAreaPerFoot(In(6), In(4), area);
  EXPECT_DOUBLE_EQ(area, 20.0 / 12);
  TubeSurfaceAreaPerFoot(In(4), In(2), area);
  EXPECT_DOUBLE_EQ(area, 1.0);
  SquareRectHSSSurfaceAreaPerFoot(In(8), In(4), area);
  EXPECT_DOUBLE_EQ(area, 2.0);
}

TEST(AngleTubeTablesContent, CompleteTablesHaveTheirSizes) {
  const AngleTubeTables& t = BuiltInAngleTubeTables();
  EXPECT_EQ(t.SteelAngles.size(), 141u);
  EXPECT_EQ(t.ThinWallTubes.size(), 48u);
  EXPECT_EQ(t.ListedHSSSizes.size(), 367u);
  // The lookup compares the sides in stored order, so a row stored with its short side first would
  // not be found by a caller who passes the long side first.
  for (const ListedHSSSize& s : t.ListedHSSSizes) EXPECT_GE(s.SideA, s.SideB);
}

}  // namespace
}  // namespace kv
