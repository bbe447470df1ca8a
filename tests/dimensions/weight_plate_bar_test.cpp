// Weights and areas of plate, checkered plate and bar.
#include "dimensions/weight_plate_bar.h"

#include <gtest/gtest.h>

#include "shared/number_text.h"

namespace kv {
namespace {

constexpr int kCarbon = 36;
// Gauge codes are 209 plus the gauge: 211 is 2 gauge, 219 is 10 gauge.
constexpr int kGauge2 = 211;
constexpr int kGauge10 = 219;
constexpr int kFootWide = 192;

TEST(PlateWeights, ReferenceValues) {
  // The code is sixteenths or a gauge code, and the width is sixteenths, or millimetres when
  // metric is true. A thickness that the grade's column does not list gives 0 and is not worked
  // out from a neighbouring one. Steel 2 gauge has no weight because the sheet gauges start at 3.
  const struct {
    const char* what;
    int code, width, grade;
    bool metric;
    double weight;
  } cases[] = {
      {"steel 1/2 x 12, 2 decimals from 10 lb", 8, kFootWide, kCarbon, false, 20.42},
      {"steel 1/16 x 12, 3 decimals", 1, kFootWide, kCarbon, false, 2.552},
      {"steel 10 gauge", kGauge10, kFootWide, kCarbon, false, 5.63},
      {"steel 2 gauge", kGauge2, kFootWide, kCarbon, false, 0},
      {"steel 1/2 x 1000 mm", 8, 1000, kCarbon, true, 66.98},
      {"6061 1/2", 8, kFootWide, 6061, false, 7.056},
      {"5052 5/8 not in its column", 10, kFootWide, 5052, false, 0},
      {"6005 has no column", 8, kFootWide, 6005, false, 0},
      {"3003 10 gauge", kGauge10, kFootWide, 3003, false, 1.44},
      {"6061 3 gauge is not listed", 212, kFootWide, 6061, false, 0},
      {"5052 sheet gauges have no column", kGauge10, kFootWide, 5052, false, 0},
      {"304 1/8: the table starts at 3/16", 2, kFootWide, 304, false, 0},
      {"304 1/2", 8, kFootWide, 304, false, 21.66},
      {"304 10 gauge", kGauge10, kFootWide, 304, false, 5.67},
      {"410 10 gauge", kGauge10, kFootWide, 410, false, 5.56},
      {"201 10 gauge", kGauge10, kFootWide, 201, false, 5.67},
      {"thickness 0", 0, kFootWide, kCarbon, false, 0},
      {"width 0", 8, 0, kCarbon, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(PlateWeightPerFoot(c.code, c.width, c.grade, c.metric), c.weight);
  }
  // The number of decimals changes at 10 lb: 9.99566 keeps three, 10.10200 two.
  EXPECT_DOUBLE_EQ(PlateWeightPerFoot(8, 94, kCarbon, false), 9.996);
  EXPECT_DOUBLE_EQ(PlateWeightPerFoot(8, 95, kCarbon, false), 10.1);
}

TEST(CheckeredPlateWeights, ColumnsAndNoRounding) {
  // 384 sixteenths is 2 ft, so 22.52 is twice the 11.26 lb per square foot of the table. Unlike
  // plain plate, the product is left unrounded, as the fractions below show.
  EXPECT_DOUBLE_EQ(CheckeredPlateWeightPerFoot(4, 384, kCarbon, false), 22.52);
  EXPECT_DOUBLE_EQ(CheckeredPlateWeightPerFoot(4, 100, 304, false), 11.25 * 100 / 192);
  EXPECT_DOUBLE_EQ(CheckeredPlateWeightPerFoot(6, 100, 304, false), 16.37 * 100 / 192);
  EXPECT_DOUBLE_EQ(CheckeredPlateWeightPerFoot(4, 100, 410, false), 11.26 * 100 / 192);
  EXPECT_DOUBLE_EQ(CheckeredPlateWeightPerFoot(221, kFootWide, 304, false), 5.25);
  EXPECT_DOUBLE_EQ(CheckeredPlateWeightPerFoot(4, kFootWide, 6061, false), 3.67);
  EXPECT_EQ(CheckeredPlateWeightPerFoot(4, kFootWide, 6063, false), 0);
  EXPECT_EQ(CheckeredPlateWeightPerFoot(4, kFootWide, 3003, false), 0);
  EXPECT_EQ(CheckeredPlateWeightPerFoot(11, kFootWide, kCarbon, false), 0);
}

TEST(BarWeights, SteelAluminiumAndGauges) {
  EXPECT_DOUBLE_EQ(BarWeightPerFoot(4, 32, kCarbon, false), 1.701);
  EXPECT_DOUBLE_EQ(BarWeightPerFoot(4, 32, 304, false), 1.701);
  // A bar gauge is its Birmingham thickness, not the sheet weight of plate.
  EXPECT_DOUBLE_EQ(BarWeightPerFoot(kGauge10, kFootWide, kCarbon, false), 5.472);
  // 37 gauge has a sheet thickness but no Birmingham one, so a bar of it has no weight.
  EXPECT_EQ(BarWeightPerFoot(209 + 37, kFootWide, kCarbon, false), 0);
  EXPECT_DOUBLE_EQ(BarWeightPerFoot(8, kFootWide, 6061, false), 7.056);
}

TEST(PlateAreas, WidthAndThickness) {
  double area = 0;
  PlateSurfaceAreaPerFoot(8, kFootWide, false, area);
  // Two faces and two edges count: 2 x (192 + 8) / 192 = 2.0833 square feet per foot.
  EXPECT_DOUBLE_EQ(RoundToDecimals(area, 4, false), 2.0833);
  PlateSurfaceAreaPerFoot(kGauge10, kFootWide, false, area);
  // For a gauge the edges are left out and just the two faces of 1 ft remain. The code 219 is no
  // number of sixteenths and must not enter the perimeter.
  EXPECT_EQ(area, 2.0);
  BarSurfaceAreaPerFoot(32, 4, false, area);
  EXPECT_DOUBLE_EQ(area, (64.0 + 8.0) / 192);
  PlateSurfaceAreaPerFoot(0, 3048, true, area);
  // 3048 mm is 10 ft of width, and with thickness 0 the two faces make 20.
  EXPECT_DOUBLE_EQ(area, 20.0);
}

}  // namespace
}  // namespace kv
