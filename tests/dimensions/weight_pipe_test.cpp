// Pipe weights and areas by nominal size and schedule.
#include "dimensions/weight_pipe.h"

#include <gtest/gtest.h>

#include "dimensions/pipe_tables.h"
#include "shared/number_text.h"

namespace kv {
namespace {

constexpr int kCarbon = 36;
// Std, XS and XXS have the small codes 1 to 3, while a numbered schedule is passed as its own
// number: 40 is Sch 40 and 5 is Sch 5.
constexpr int kStd = 1;
constexpr int kXS = 2;
constexpr int kXXS = 3;

TEST(PipeWeights, ReferenceValues) {
  // Sizes are nominal diameters in sixteenths, so 32 is 2 in. A size, schedule or metal without an
  // entry gives 0, which a caller cannot tell from a real weight except by testing for it.
  const struct {
    const char* what;
    int size, schedule, grade;
    double weight;
  } cases[] = {
      {"2 Std carbon", 32, kStd, kCarbon, 3.653},
      {"2 Std stainless", 32, kStd, 304, 3.687},
      {"1/2 Std", 8, kStd, kCarbon, 0.851},
      {"1/8 Sch 5", 2, 5, kCarbon, 0.138},
      {"6 XS", 96, kXS, kCarbon, 28.58},
      {"10 Sch 40", 160, 40, kCarbon, 40.49},
      {"12 Std", 192, kStd, kCarbon, 49.57},
      {"12 Std stainless keeps 3 decimals", 192, kStd, 316, 50.026},
      {"12 XXS, one decimal above 99 lb", 192, kXXS, kCarbon, 125.5},
      {"24 Sch 160", 384, 160, kCarbon, 542.2},
      {"2 Std aluminium", 32, kStd, 6061, 1.264},
      {"2 Sch 40 aluminium reads the Std column", 32, 40, 3003, 1.264},
      {"12 XS aluminium has no weight", 192, kXS, 6061, 0},
      {"12 Sch 80 aluminium has no weight", 192, 80, 6061, 0},
      {"4 1/2 aluminium", 72, kStd, 6061, 0},
      {"7 aluminium", 112, kStd, 6061, 0},
      {"13 in has no wall", 208, kStd, kCarbon, 0},
      {"22 in has no Sch 40", 352, 40, kCarbon, 0},
      {"7 in has no Sch 40", 112, 40, kCarbon, 0},
      {"unknown schedule", 32, 7, kCarbon, 0},
      {"size not in the table", 10, kStd, kCarbon, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(PipeWeightPerFoot(c.size, c.schedule, c.grade), c.weight);
  }
}

TEST(PipeWalls, ScheduleColumns) {
  // 12 in: Std and Sch 40 differ; 8 in: the same wall.
  EXPECT_DOUBLE_EQ(PipeWallThicknessFeet(192, kStd), 0.375 / 12);
  // Walls come back in feet, so the table's inches are divided by 12. Sch 40 can't stand in for
  // Std at this size: 0.406 in against 0.375.
  EXPECT_DOUBLE_EQ(PipeWallThicknessFeet(192, 40), 0.406 / 12);
  EXPECT_EQ(PipeWallThicknessFeet(128, kStd), PipeWallThicknessFeet(128, 40));
  // 7, 9 and 11 in know Std and XS only (7 in also XXS); 4 1/2 in Std, XS, XXS, 40 and 80.
  for (int size : {112, 144, 176}) {
    EXPECT_GT(PipeWallThicknessFeet(size, kStd), 0);
    EXPECT_GT(PipeWallThicknessFeet(size, kXS), 0);
    EXPECT_EQ(PipeWallThicknessFeet(size, 40), 0);
  }
  EXPECT_GT(PipeWallThicknessFeet(112, kXXS), 0);
  EXPECT_EQ(PipeWallThicknessFeet(144, kXXS), 0);
  for (int schedule : {kStd, kXS, kXXS, 40, 80})
    EXPECT_GT(PipeWallThicknessFeet(72, schedule), 0) << schedule;
  EXPECT_EQ(PipeWallThicknessFeet(72, 10), 0);
}

TEST(PipeAreas, OutsideDiameterTimesPi) {
  double area = 0;
  PipeSurfaceAreaPerFoot(32, area);
  // The diameter is the real outside one, not the nominal size: a 2 in pipe measures 2.375 in, and
  // pi x 2.375 / 12 = 0.62177. At 14 in the two are the same.
  EXPECT_DOUBLE_EQ(RoundToDecimals(area, 5, false), 0.62177);
  PipeSurfaceAreaPerFoot(224, area);
  EXPECT_DOUBLE_EQ(RoundToDecimals(area, 5, false), 3.66519);
  // 13 in has an area although it has no wall and so no weight.
  PipeSurfaceAreaPerFoot(208, area);
  EXPECT_DOUBLE_EQ(RoundToDecimals(area, 5, false), 3.40339);
  PipeSurfaceAreaPerFoot(10, area);
  // The variable still held the area of the size before, so 0 shows that an unknown size clears
  // it.
  EXPECT_EQ(area, 0);
}

TEST(PipeTablesContent, Sizes) {
  EXPECT_EQ(PipeSizeTable().size(), 40u);
  EXPECT_EQ(AluminiumPipeWeightTable().size(), 18u);
}

}  // namespace
}  // namespace kv
