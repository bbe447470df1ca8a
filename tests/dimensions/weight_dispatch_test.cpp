// Units, the millimetre conversion, and weights and areas of whole lines.
#include "dimensions/weight_dispatch.h"

#include <gtest/gtest.h>

#include <string>

#include "dimensions/weight_units.h"
#include "shared/number_text.h"

namespace kv {
namespace {

constexpr int kCarbon = 36;

// Builds a line from the fields that the weight and area routines are tested on. What Desc1 to
// Desc3 mean depends on the type: a plate has its thickness first, a bar its width first, and an
// angle has its two legs before the thickness.
TMaterialItem Line(int type, int desc1, int desc2, int desc3, int length, int quantity, int grade = kCarbon) {
  TMaterialItem item;
  item.MaterialType = type;
  item.Desc1 = desc1;
  item.Desc2 = desc2;
  item.Desc3 = desc3;
  item.ItemLength = length;
  item.Quantity = quantity;
  item.Grade = grade;
  return item;
}

TEST(WeightUnits, MillimetresToFeet) {
  EXPECT_DOUBLE_EQ(MillimetersToFeet(3048), 10.0);
  // The conversion goes through inches rounded to four decimals: 914 / 25.4 = 35.98425 becomes
  // 35.9843, and that over 12 is 359843 / 120000. Dividing by 304.8 directly would give a slightly
  // different number.
  EXPECT_DOUBLE_EQ(MillimetersToFeet(914), 359843 / 120000.0);
  EXPECT_DOUBLE_EQ(RoundToDecimals(MillimetersToFeet(914), 5, false), 2.99869);
  EXPECT_DOUBLE_EQ(MillimetersToFeet(1), 394 / 120000.0);
  EXPECT_DOUBLE_EQ(MillimetersToFeet(0), 0);
  EXPECT_DOUBLE_EQ(LengthInFeet(2408, false), 2408 / 192.0);
  EXPECT_DOUBLE_EQ(LengthInFeet(3048, true), 10.0);
}

TEST(LineWeights, MetricRolledShape) {
  // Desc2 holds the 26 lb per foot in tenths. 3048 mm is 10 ft, hence 260 lb for a piece and 780
  // for three.
  const TMaterialItem w12x26 = Line(kTypeW, 1200, 260, 0, 3048, 3);
  EXPECT_DOUBLE_EQ(MaterialItemUnitWeight(w12x26, true), 260.0);
  EXPECT_DOUBLE_EQ(MaterialItemLineWeight(w12x26, true), 780.0);
  // The same numbers in a feet-and-inches job are sixteenths.
  EXPECT_DOUBLE_EQ(MaterialItemLineWeight(w12x26, false), 26.0 * 3048 / 192 * 3);
}

TEST(LineWeights, UnitWeightIsRoundedLineWeightIsNot) {
  const TMaterialItem plate = Line(kTypePlate, 8, 192, 0, 100, 7);  // 20.42 lb/ft, 100/192 ft
  EXPECT_DOUBLE_EQ(MaterialItemWeightPerFoot(plate, false), 20.42);
  // 20.42 x 100 / 192 is 10.6354, shown as 10.64. Seven times the rounded value would be 74.48,
  // while the line weight is 74.448, so a line weight must not be built from the unit weight.
  EXPECT_DOUBLE_EQ(MaterialItemUnitWeight(plate, false), 10.64);
  EXPECT_DOUBLE_EQ(MaterialItemLineWeight(plate, false), 20.42 * 100 / 192 * 7);
}

TEST(LineWeights, BoltsArePerPieceInEveryJob) {
  // The length of 32 sixteenths belongs to the size of the bolt and is not multiplied in. The
  // value named per foot is really the weight of one bolt, 0.612, so ten weigh 6.12 in either unit
  // system.
  const TMaterialItem bolts = Line(kTypeBolt, 12, 0, 0, 32, 10);  // 3/4 x 2
  for (bool metric : {false, true}) {
    EXPECT_DOUBLE_EQ(MaterialItemWeightPerFoot(bolts, metric), 0.612);
    EXPECT_DOUBLE_EQ(MaterialItemUnitWeight(bolts, metric), 0.61);
    EXPECT_DOUBLE_EQ(MaterialItemLineWeight(bolts, metric), 6.12);
    EXPECT_EQ(MaterialItemLineArea(bolts, metric), 0);
  }
}

TEST(LineWeights, MiscItemsAndMainMembers) {
  TMaterialItem misc = Line(kTypeMiscItem, 100, 100, 0, 0, 4);
  // The weight of a misc item is read from six digits that follow the first 24 characters of the
  // remarks, in hundredths of a pound: "001250" is 12.50. It is per piece, which is why the item
  // has a weight although its length is 0.
  misc.Remarks = std::string(24, ' ') + "001250";
  EXPECT_DOUBLE_EQ(MaterialItemUnitWeight(misc, false), 12.5);
  EXPECT_DOUBLE_EQ(MaterialItemLineWeight(misc, false), 50.0);
  EXPECT_EQ(MaterialItemLineArea(misc, false), 0);
  // Letters or blanks where the weight belongs are no weight, though they
  // unpack to a positive number.
  misc.Remarks = "no weight in these remarks";
  EXPECT_EQ(MaterialItemLineWeight(misc, false), 0);
  misc.Remarks = std::string(24, ' ') + " 12 50";
  EXPECT_EQ(MaterialItemUnitWeight(misc, false), 0);

  // A main member has a size, a length and a quantity here and still counts for nothing in weight
  // and area.
  const TMaterialItem main = Line(kTypeMainMember, 100, 100, 0, 1920, 2);
  EXPECT_EQ(MaterialItemLineWeight(main, false), 0);
  EXPECT_EQ(MaterialItemLineArea(main, false), 0);
}

TEST(LineAreas, GratingAreaIsPerPieceOtherAreasPerFoot) {
  // 1 x 3/16 bearing bars, 19W4, 36 in by 10 ft.
  const TMaterialItem grating = Line(kTypeBarGrating, 1603, 576, 5, 1920, 2);
  const double piece = MaterialItemAreaPerFoot(grating, false);
  EXPECT_DOUBLE_EQ(RoundToDecimals(piece, 3, false), 68.854);
  // The grating routine already returns the area of the whole piece, so only the quantity is
  // applied. Multiplying by the length as well would count the 10 ft twice; the angle below does
  // need them.
  EXPECT_DOUBLE_EQ(MaterialItemLineArea(grating, false), piece * 2);
  EXPECT_DOUBLE_EQ(RoundToDecimals(MaterialItemWeightPerFoot(grating, false), 2, false), 22.05);

  const TMaterialItem angle = Line(kTypeAngle, 96, 64, 4, 1920, 3);
  EXPECT_DOUBLE_EQ(MaterialItemLineArea(angle, false), 20.0 / 12 * 10 * 3);
}

TEST(LineAreas, AluminiumWShapeHasAWeightButNoArea) {
  const TMaterialItem w = Line(kTypeW, 1400, 220, 0, 1920, 1, 6061);
  EXPECT_DOUBLE_EQ(MaterialItemWeightPerFoot(w, false), 22.0);
  EXPECT_EQ(MaterialItemAreaPerFoot(w, false), 0);
}

TEST(LineDispatch, EveryTypeReachesItsRoutine) {
  // One known size of each type: a weight per foot above 0 and, where the
  // type is painted, an area above 0.
  const struct {
    // Each item is 192 sixteenths, or 1 ft, long except the bolt, whose 32 is its own length of 2
    // in.
    TMaterialItem item;
    bool painted;
  } lines[] = {
      {Line(kTypeW, 1400, 220, 0, 192, 1), true},
      {Line(kTypeS, 2400, 12100, 0, 192, 1), true},
      {Line(kTypeM, 1400, 1800, 0, 192, 1), true},
      {Line(kTypeHP, 1800, 13500, 0, 192, 1), true},
      {Line(kTypeWT, 2200, 990, 0, 192, 1), true},
      {Line(kTypeST, 1200, 6050, 0, 192, 1), true},
      {Line(kTypeMT, 700, 900, 0, 192, 1), true},
      {Line(kTypeC, 1500, 5000, 0, 192, 1), true},
      {Line(kTypeMC, 1800, 4270, 0, 192, 1), true},
      {Line(kTypePlate, 8, 192, 0, 192, 1), true},
      {Line(kTypeCheckeredPlate, 4, 384, 0, 192, 1), true},
      {Line(kTypeBarGrating, 1603, 576, 5, 192, 1), true},
      {Line(kTypeBar, 32, 4, 0, 192, 1), true},
      {Line(kTypeAngle, 96, 64, 4, 192, 1), true},
      {Line(kTypeTube, 64, 64, 4, 192, 1), true},
      {Line(kTypeRectHSS, 64, 64, 4, 192, 1), true},
      {Line(kTypeRoundTube, 1960, 245, 0, 192, 1), true},
      {Line(kTypeRoundHSS, 3455, 675, 0, 192, 1), true},
      {Line(kTypePipe, 32, 1, 0, 192, 1), true},
      {Line(kTypeRod, 16, 0, 0, 192, 1), true},
      {Line(kTypeRebar, 8, 0, 0, 192, 1), true},
      {Line(kTypeBolt, 12, 0, 0, 32, 1), false},
  };
  for (const auto& line : lines) {
    // Names the material type in a failure message, since the rows carry no text of their own.
    SCOPED_TRACE(line.item.MaterialType);
    EXPECT_GT(MaterialItemWeightPerFoot(line.item, false), 0);
    if (line.painted) {
      EXPECT_GT(MaterialItemAreaPerFoot(line.item, false), 0);
    }
  }
  EXPECT_DOUBLE_EQ(MaterialItemWeightPerFoot(Line(kTypeBar, 32, 4, 0, 192, 1), false), 1.701);
  // Ordinal codes: 1960 "2", 245 "1/8", 3455 "20", 675 "1/2".
  EXPECT_DOUBLE_EQ(MaterialItemWeightPerFoot(Line(kTypeRoundTube, 1960, 245, 0, 192, 1), false), 2.503);
  EXPECT_DOUBLE_EQ(MaterialItemWeightPerFoot(Line(kTypeRoundHSS, 3455, 675, 0, 192, 1), false), 104.22);
  // Type numbers that have no routine, here 0 and 25, give a weight of 0 and not an error.
  EXPECT_EQ(MaterialItemWeightPerFoot(Line(0, 1, 1, 1, 192, 1), false), 0);
  EXPECT_EQ(MaterialItemWeightPerFoot(Line(25, 1, 1, 1, 192, 1), false), 0);
}

TEST(AreaGroups, ByMetalFamily) {
  EXPECT_EQ(AreaGroupOfGrade(36), TAreaGroup::CarbonSteel);
  // A line without a grade is grouped with carbon steel.
  EXPECT_EQ(AreaGroupOfGrade(0), TAreaGroup::CarbonSteel);
  EXPECT_EQ(AreaGroupOfGrade(6061), TAreaGroup::Aluminium);
  EXPECT_EQ(AreaGroupOfGrade(304), TAreaGroup::Stainless);
  EXPECT_EQ(AreaGroupOfGrade(410), TAreaGroup::Stainless);
  EXPECT_EQ(AreaGroupOfGrade(201), TAreaGroup::Stainless);
}

}  // namespace
}  // namespace kv
