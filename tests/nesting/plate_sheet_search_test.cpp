// The search for the layouts of one stock sheet and its guillotine tests.
#include "nesting/plate_sheet_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "nesting/plate_guillotine.h"

namespace kv {
namespace {

PlacedPiece At(int x, int y, int across, int along) { return {0, x, y, across, along}; }

TEST(PlateGuillotine, APinwheelIsNeverCuttable) {
  // Four pieces around a centre square of a 3 x 3 sheet (in units of 16).
  const std::vector<PlacedPiece> pinwheel = {At(1, 1, 32, 16), At(33, 1, 16, 32), At(17, 33, 32, 16),
                                             At(1, 17, 16, 32), At(17, 17, 16, 16)};
  EXPECT_FALSE(LayoutIsGuillotineSeparable(pinwheel, 0));
  // Placed in that order, the fourth piece fails both tests.
  std::vector<PlacedPiece> partial(pinwheel.begin(), pinwheel.begin() + 4);
  EXPECT_FALSE(CheckLayoutShearable(partial, 48, 48));
  EXPECT_FALSE(LayoutIsGuillotineSeparable(partial, 0));
  // The first three can be cut (across at 32, then the lower strip at 32),
  // but the placement test looks only one bend deep and turns them down.
  partial.pop_back();
  EXPECT_TRUE(LayoutIsGuillotineSeparable(partial, 0));
  EXPECT_FALSE(CheckLayoutShearable(partial, 48, 48));
}

TEST(PlateGuillotine, StripsAndBlocksAreCuttable) {
  // Two full-width strips, the upper one cut into three.
  const std::vector<PlacedPiece> layout = {At(1, 1, 48, 10), At(1, 11, 16, 20), At(17, 11, 16, 20),
                                           At(33, 11, 16, 20)};
  EXPECT_TRUE(LayoutIsGuillotineSeparable(layout, 0));
  EXPECT_TRUE(CheckLayoutShearable(layout, 48, 40));
  EXPECT_TRUE(CheckLayoutShearable({At(1, 1, 10, 10), At(20, 20, 5, 5)}, 48, 40));  // two pieces always
}

TEST(PlateGuillotine, ACutIsAsWideAsTheKerf) {
  // Five pieces of a 960 x 4608 sheet of odd sizes, each at least 7 from
  // the others, that stagger: a cut 7 wide right across meets a piece
  // wherever it runs. With the kerf counted, the sheet the engine took them
  // from had no cut right across at all.
  const std::vector<PlacedPiece> staggered = {At(823, 655, 117, 1581), At(125, 2243, 117, 1581),
                                              At(205, 1696, 197, 535), At(249, 2238, 535, 197),
                                              At(727, 3830, 211, 282)};
  const struct {
    int kerf;
    bool separable;
  } cases[] = {{0, true}, {6, true}, {7, false}};
  for (const auto& c : cases)
    EXPECT_EQ(LayoutIsGuillotineSeparable(staggered, c.kerf), c.separable) << "kerf " << c.kerf;
  // Strips the kerf apart come apart with that kerf, and not with a wider one.
  const std::vector<PlacedPiece> strips = {At(1, 1, 48, 10), At(1, 18, 20, 20), At(28, 18, 21, 20)};
  EXPECT_TRUE(LayoutIsGuillotineSeparable(strips, 7));
  EXPECT_FALSE(LayoutIsGuillotineSeparable(strips, 8));
}

struct Searched {
  std::int64_t steps = 0;
  std::vector<SheetLayout> layouts;
};

Searched Search(SheetSearchRequest request, std::vector<SheetSearchItem> items) {
  NestingRunControl control;
  control.WorkStepsPerSecond = 50;
  Searched s;
  SheetSearchContext context{control, s.steps};
  s.layouts = PlaceItemsOnStockSheet(request, items, context);
  return s;
}

TEST(PlateSheetSearch, OneSizeThatFillsTheSheetExactlyWastesNothing) {
  SheetSearchRequest request;
  request.Width = 96;
  request.Length = 192;
  request.IntensityLevel = 3;
  request.Limit = 3;
  const Searched s = Search(request, {{32, 48, 20}});
  ASSERT_FALSE(s.layouts.empty());
  EXPECT_EQ(s.layouts[0].Waste, 0);
  EXPECT_EQ(s.layouts[0].Pieces.size(), 12u);
}

TEST(PlateSheetSearch, NoPieceLiesTurnedOnASheetThatForbidsIt) {
  SheetSearchRequest request;
  request.Width = 100;
  request.Length = 70;
  request.IntensityLevel = 5;
  request.Limit = 4;
  const std::vector<SheetSearchItem> items = {{30, 60, 3}, {25, 40, 4}, {20, 20, 5}};
  for (bool flip : {false, true}) {
    request.Flip = flip;
    const Searched s = Search(request, items);
    ASSERT_FALSE(s.layouts.empty());
    bool anyTurned = false;
    for (const SheetLayout& l : s.layouts)
      for (const PlacedPiece& p : l.Pieces) {
        const bool upright = (p.Across == 30 && p.Along == 60) || (p.Across == 25 && p.Along == 40) ||
                             (p.Across == 20 && p.Along == 20);
        anyTurned = anyTurned || !upright;
      }
    if (flip) {
      EXPECT_TRUE(anyTurned) << "the best layouts turn some pieces";
    } else {
      EXPECT_FALSE(anyTurned);
    }
  }
}

TEST(PlateSheetSearch, CandidatesAreDistinctAndRankedByWaste) {
  SheetSearchRequest request;
  request.Width = 120;
  request.Length = 200;
  request.IntensityLevel = 6;
  request.Limit = 6;
  request.Flip = true;
  const Searched s = Search(request, {{50, 70, 3}, {40, 40, 4}, {30, 90, 2}});
  ASSERT_GE(s.layouts.size(), 2u);
  for (std::size_t i = 1; i < s.layouts.size(); ++i) {
    EXPECT_LE(s.layouts[i - 1].Waste, s.layouts[i].Waste);
    for (std::size_t j = 0; j < i; ++j) {
      auto sizes = [](const SheetLayout& l) {
        std::vector<int> v;
        for (const auto& p : l.Pieces) v.push_back(p.SizeIndex);
        std::sort(v.begin(), v.end());
        return v;
      };
      EXPECT_FALSE(s.layouts[i].Waste == s.layouts[j].Waste && sizes(s.layouts[i]) == sizes(s.layouts[j]))
          << "layouts " << j << " and " << i << " differ only in positions";
    }
  }
}

TEST(PlateSheetSearch, ShearedLayoutsComeApartByGuillotineCuts) {
  SheetSearchRequest request;
  request.Width = 150;
  request.Length = 150;
  request.IntensityLevel = 4;
  request.Limit = 4;
  request.Flip = true;
  request.Sheared = true;
  const Searched s = Search(request, {{70, 40, 3}, {40, 55, 3}, {35, 35, 4}, {25, 60, 2}});
  ASSERT_FALSE(s.layouts.empty());
  for (const SheetLayout& l : s.layouts) EXPECT_TRUE(LayoutIsGuillotineSeparable(l.Pieces, 0));
}

TEST(PlateSheetSearch, ASheetsShearedSheetFillsPastOptionsAShearCannotCut) {
  // Seventy strips, a little more than an 8 x 20 ft sheet holds: the best
  // layout fills most of the sheet, whatever the intensity.
  const std::vector<SheetSearchItem> strips = {{128, 432, 7}, {128, 672, 6}, {144, 480, 8}, {144, 608, 7},
                                               {160, 448, 7}, {160, 560, 6}, {176, 528, 7}, {176, 640, 7},
                                               {192, 464, 8}, {192, 576, 7}};
  SheetSearchRequest request;
  request.Width = 96 * 16;
  request.Length = 240 * 16;
  request.Flip = true;
  request.Sheared = true;
  for (int intensity : {1, 3}) {
    request.IntensityLevel = intensity;
    const Searched s = Search(request, strips);
    ASSERT_FALSE(s.layouts.empty());
    const SheetLayout& best = s.layouts.front();
    EXPECT_TRUE(LayoutIsGuillotineSeparable(best.Pieces, 0));
    EXPECT_LT(best.Waste * 5, best.Area)
        << "intensity " << intensity << ": " << best.Pieces.size() << " pieces";
  }
}

TEST(PlateSheetSearch, TheGroupBudgetEndsTheSearchAtTheStepThatSpendsIt) {
  NestingRunControl control;
  control.WorkStepsPerSecond = 1000;
  std::int64_t steps = 0;
  const NestingBudget group(control, steps, 300);  // 300 steps
  SheetSearchContext context{control, steps, nullptr, &group};
  SheetSearchRequest request;
  request.Width = 500;
  request.Length = 500;
  request.IntensityLevel = 10;
  const std::vector<SheetLayout> layouts = PlaceItemsOnStockSheet(request, {{10, 17, 400}}, context);
  EXPECT_TRUE(context.OutOfBudget);
  EXPECT_EQ(steps, 300);
  // The layout in hand when the budget ran out is kept.
  EXPECT_FALSE(layouts.empty());
}

TEST(PlateSheetSearch, BudgetsAndBranching) {
  SheetSearchRequest request;
  request.Width = 48 * 16;
  request.Length = 96 * 16;  // 32 square feet
  request.IntensityLevel = 3;
  EXPECT_EQ(SheetSearchTimeBudget(request, 25), 13);  // (3 + 9 + 2 + 1) x 0.875
  request.Trial = true;
  EXPECT_EQ(SheetSearchTimeBudget(request, 25), 4);
  EXPECT_EQ(BranchingLimitOfIntensity(1), 5);
  EXPECT_EQ(BranchingLimitOfIntensity(10), 10);
  // A trial's work is bounded by its four seconds of budget (it stops once
  // more than four whole seconds have passed).
  request.Width = 200;
  request.Length = 200;
  request.Limit = 1;
  const Searched trial = Search(request, {{10, 17, 40}, {13, 11, 40}});
  EXPECT_LE(trial.steps, 5 * 50);
  EXPECT_EQ(trial.layouts.size(), 1u);
}

TEST(PlateSheetSearch, AnAbortStopsTheSearch) {
  std::atomic<bool> abort{true};
  NestingRunControl control;
  control.Abort = &abort;
  control.WorkStepsPerSecond = 1000;
  std::int64_t steps = 0;
  SheetSearchContext context{control, steps};
  SheetSearchRequest request;
  request.Width = 500;
  request.Length = 500;
  request.IntensityLevel = 10;
  PlaceItemsOnStockSheet(request, {{10, 17, 400}}, context);
  EXPECT_TRUE(context.Aborted);
  EXPECT_LE(steps, 1);
}

}  // namespace
}  // namespace kv
