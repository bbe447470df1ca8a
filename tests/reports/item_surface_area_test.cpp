// Painted area totalled by the metal family of each line's grade.
#include "reports/item_surface_area.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// Runs angle lines of three metals and one bolt line through AccumulateItemSurfaceArea and checks
// the sums. The calls share one total and the three arrays handed over in TAreaTotalsByMetal, so
// the expected figures are those after the last call.
TMaterialItem Angle(int grade, int quantity) {
  TMaterialItem item;
  item.MaterialType = kTypeAngle;
  item.Desc1 = 96;  // 6 x 4 x 1/4: 20 in of surface a foot
  item.Desc2 = 64;
  item.Desc3 = 4;
  item.ItemLength = 1920;  // 10 ft
  item.Quantity = quantity;
  item.Grade = grade;
  return item;
}

TEST(ItemSurfaceArea, EachFamilyGetsItsLinesAtTheirTypeAndTheTotalGetsAll) {
  ByMaterialType<double> steel{}, aluminum{}, stainless{};
  double total = 0;
  const TAreaTotalsByMetal areas{steel, aluminum, stainless};
  AccumulateItemSurfaceArea(Angle(36, 3), false, total, areas);
  AccumulateItemSurfaceArea(Angle(6061, 1), false, total, areas);
  AccumulateItemSurfaceArea(Angle(304, 2), false, total, areas);
  AccumulateItemSurfaceArea(Angle(36, 1), false, total, areas);
  TMaterialItem bolt = Angle(36, 100);
  bolt.MaterialType = kTypeBolt;
  AccumulateItemSurfaceArea(bolt, false, total, areas);

  // 20 in of surface over 10 ft is 20 / 12 * 10, about 16.67 square feet a piece. Grade 36 has 3 +
  // 1 pieces, and the total of 3 + 1 + 2 + 1 = 7 leaves out the 100 bolts.
  const double piece = 20.0 / 12 * 10;
  EXPECT_DOUBLE_EQ(steel[kTypeAngle], piece * 4);
  EXPECT_DOUBLE_EQ(aluminum[kTypeAngle], piece);
  EXPECT_DOUBLE_EQ(stainless[kTypeAngle], piece * 2);
  EXPECT_DOUBLE_EQ(total, piece * 7);
  EXPECT_EQ(steel[kTypeBolt], 0);
}

}  // namespace
}  // namespace kv
