// Whether a material line's weight can be computed, for every material type.
#include "dimensions/known_weight.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// The grade a line gets when a case names no other. Cases for stainless steel and aluminium pass
// numbers such as 304 or 6061 instead.
constexpr int kCarbon = 36;

// Builds one material line. The unit of Desc1 and Desc2 depends on the type: W14x22 is 1400 and
// 220, with the weight in tenths, while S24x121 is 2400 and 12100, in hundredths. A plate 1/2 x 12
// is 8 and 192, in sixteenths of an inch. Round tube and round HSS use ordinal codes, where 1960
// is 2 in and 245 is 1/8 in.
TMaterialItem Line(int type, int desc1, int desc2, int desc3 = 0, int grade = kCarbon, int length = 1920) {
  TMaterialItem item;
  item.MaterialType = type;
  item.Desc1 = desc1;
  item.Desc2 = desc2;
  item.Desc3 = desc3;
  item.Grade = grade;
  // The default of 1920 sixteenths is 10 feet. Bolt cases pass their own length, because it
  // decides the result: 32 is 2 in and known, 130 is 8 1/8 in and not.
  item.ItemLength = length;
  item.Quantity = 1;
  return item;
}

struct KnownCase {
  const char* what;
  TMaterialItem item;
  // Passed on as the job's metric setting. With it, the plate width of 1000 is in millimetres,
  // while the bolt length stays in sixteenths.
  bool metric;
  bool known;
};

TEST(KnownWeight, EveryType) {
  // Known and refused cases of a type stand together, often differing in one value, such as the
  // grade. Thickness codes from 209 are gauges, so 211 is 2 gauge, 220 is 11 gauge and 246 is 37
  // gauge. The plate with 256 + 8 must be treated like code 8, its low byte. A zero Desc2 refuses
  // a plate but not a rod, bolt or rebar, and misc items and main members are known even with both
  // values at 0. Types 0 and 25 lie outside the valid range and must give false.
  const KnownCase cases[] = {
      {"W14x22", Line(kTypeW, 1400, 220), false, true},
      {"W14x22 aluminium", Line(kTypeW, 1400, 220, 0, 6061), false, false},
      {"W shape not in the tables", Line(kTypeW, 1400, 221), false, false},
      {"S24x121", Line(kTypeS, 2400, 12100), false, true},
      {"S12x10.99 6061", Line(kTypeS, 1200, 1099, 0, 6061), false, true},
      {"M14x18", Line(kTypeM, 1400, 1800), false, true},
      {"HP18x135", Line(kTypeHP, 1800, 13500), false, true},
      {"WT22x99", Line(kTypeWT, 2200, 990), false, true},
      {"ST2.5x7.375", Line(kTypeST, 250, 737), false, true},
      {"MT7x9", Line(kTypeMT, 700, 900), false, true},
      {"C12x10.3 aluminium", Line(kTypeC, 1200, 1030, 0, 5052), false, true},
      {"MC18x42.7", Line(kTypeMC, 1800, 4270), false, true},
      {"MC18x42.7 aluminium", Line(kTypeMC, 1800, 4270, 0, 6061), false, false},
      {"plate 1/2 x 12", Line(kTypePlate, 8, 192), false, true},
      {"plate 1/2 x 1000 mm", Line(kTypePlate, 8, 1000), true, true},
      {"plate 2 gauge", Line(kTypePlate, 211, 192), false, false},
      {"plate 304 at 1/8", Line(kTypePlate, 2, 192, 0, 304), false, false},
      {"plate code in the low byte", Line(kTypePlate, 256 + 8, 192), false, true},
      {"checkered 1/4", Line(kTypeCheckeredPlate, 4, 384), false, true},
      {"checkered 6063", Line(kTypeCheckeredPlate, 4, 384, 0, 6063), false, false},
      {"grating 1603 19W4", Line(kTypeBarGrating, 1603, 576, 5), false, true},
      {"grating 19H4 on a light bar", Line(kTypeBarGrating, 1603, 576, 6), false, false},
      {"grating stainless", Line(kTypeBarGrating, 1603, 576, 5, 304), false, false},
      {"grating without a designation", Line(kTypeBarGrating, 1603, 576, 0), false, false},
      {"bar 2 x 1/4", Line(kTypeBar, 32, 4), false, true},
      {"bar 37 gauge", Line(kTypeBar, 32, 246), false, false},
      {"angle L6x4x1/4", Line(kTypeAngle, 96, 64, 4), false, true},
      {"angle without thickness", Line(kTypeAngle, 96, 64, 0), false, false},
      {"angle 3003 not listed", Line(kTypeAngle, 96, 64, 16, 3003), false, false},
      {"tube 4x4x1/4", Line(kTypeTube, 64, 64, 4), false, true},
      {"tube 13x12 at 11 gauge", Line(kTypeTube, 208, 192, 220), false, false},
      {"tube without wall", Line(kTypeTube, 64, 64, 0), false, false},
      {"HSS 8x6x1/8, any size", Line(kTypeRectHSS, 128, 96, 2), false, true},
      {"HSS 8x6 aluminium 5052", Line(kTypeRectHSS, 128, 96, 2, 5052), false, false},
      {"round tube 2 x 1/8", Line(kTypeRoundTube, 1960, 245), false, true},
      {"round tube 2 x 1/8 in 304", Line(kTypeRoundTube, 1960, 245, 0, 304), false, false},
      {"round HSS 20 x 1/2", Line(kTypeRoundHSS, 3455, 675), false, true},
      {"round HSS 20 x 1/2 in 6061", Line(kTypeRoundHSS, 3455, 675, 0, 6061), false, false},
      {"pipe 2 Std", Line(kTypePipe, 32, 1), false, true},
      {"pipe 13 in", Line(kTypePipe, 208, 1), false, false},
      {"rod 1 in", Line(kTypeRod, 16, 0), false, true},
      {"rod 3003", Line(kTypeRod, 16, 0, 0, 3003), false, false},
      {"rebar plain bar without Desc2", Line(kTypeRebar, 4, 0), false, true},
      {"rebar code no table has", Line(kTypeRebar, 24, 0), false, true},
      {"rebar without a bar", Line(kTypeRebar, 0, 0), false, false},
      {"bolt 3/4 x 2", Line(kTypeBolt, 12, 0, 0, kCarbon, 32), false, true},
      {"bolt length in sixteenths in a metric job", Line(kTypeBolt, 12, 0, 0, kCarbon, 32), true, true},
      {"bolt 3/4 x 8 1/8", Line(kTypeBolt, 12, 0, 0, kCarbon, 130), false, false},
      {"bolt 1 1/2 ordinary", Line(kTypeBolt, 24, 0, 0, kCarbon, 32), false, false},
      {"misc item, anything", Line(kTypeMiscItem, 0, 0), false, true},
      {"main member, anything", Line(kTypeMainMember, 0, 0), false, true},
      {"Desc1 of 0", Line(kTypeW, 0, 220), false, false},
      {"Desc2 of 0", Line(kTypePlate, 8, 0), false, false},
      {"no material type", Line(0, 8, 192), false, false},
      {"type past the last", Line(25, 8, 192), false, false},
  };
  for (const KnownCase& c : cases) {
    // The cases share one expectation, so the trace is what names the failing row.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MaterialItemHasKnownWeight(c.item, c.metric), c.known);
  }
}

}  // namespace
}  // namespace kv
