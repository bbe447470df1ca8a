// Generated plate lists, nested with a small work budget, and every layout
// put through the independent checker: inside the sheet, no overlap
// including the kerf, turned only where allowed, each piece once, and
// guillotine-cuttable with the kerf's width where sheared.
#include <gtest/gtest.h>

#include <random>

#include "plate_layout_checker.h"
#include "plate_nesting_fixture.h"

namespace kv {
namespace {

using test::kFoot;
using test::kInch;

struct GeneratedJob {
  PlateNestingJobLines job;
  TPlateNestingValues values;
  TShearingThresholds thresholds;
};

// Parts 4" to 48" in whole and half inches, a few thicknesses (the thin ones
// sheared), sheets 4 x 8, 5 x 10 and 8 x 20 ft, kerf 0 or 1/8", turning on
// or off; now and then a strip under an inch or a part no sheet holds.
GeneratedJob Generate(unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  GeneratedJob g;
  g.thresholds.CarbonSteel() = {0, 6.35, seed % 3 == 0};  // up to 1/4" is sheared
  g.job.TypesPresent[0] = true;
  const int thicknesses[] = {3, 4, 8};
  const int lineCount = pick(2, 7);
  for (int i = 0; i < lineCount; ++i) {
    int width = pick(8, 96) * kInch / 2, length = pick(8, 96) * kInch / 2;
    if (pick(1, 25) == 1) width = pick(4, 15);  // under an inch
    if (pick(1, 30) == 1) length = 25 * kFoot;  // longer than every sheet
    g.job.Lines[0].push_back(test::PlateLine(width, length, pick(1, 6), thicknesses[pick(0, 2)]));
  }
  const int sheets[][2] = {{4 * kFoot, 8 * kFoot}, {5 * kFoot, 10 * kFoot}, {8 * kFoot, 20 * kFoot}};
  for (int thickness : thicknesses) {
    const int kinds = pick(0, 2) + 1;
    for (int k = 0; k < kinds; ++k) {
      const auto& size = sheets[pick(0, 2)];
      g.values.Plates.push_back(test::StockSheet(size[0], size[1], pick(1, 4), pick(0, 1) == 1,
                                                 pick(0, 1) == 1 ? 2 : 0, thickness));
    }
  }
  g.values.AbsoluteLongestStock = 20 * kFoot;
  g.values.PreferredLongestStock = 10 * kFoot;
  return g;
}

using GeneratedPlateLists = test::PlateEngineTest;

TEST_F(GeneratedPlateLists, EveryLayoutPassesTheChecker) {
  test::CheckSummary total;
  for (unsigned seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const GeneratedJob g = Generate(seed);
    const int intensity = seed % 2 == 0 ? 3 : 1;
    const test::EngineRun run = Run(g.job, g.values, g.thresholds, intensity, 2);
    ASSERT_FALSE(run.outcome.Aborted);
    const test::CheckSummary s = test::CheckPlateNestingResult(run.result, g.job, g.values, g.thresholds);
    total.sheets += s.sheets;
    total.piecesPlaced += s.piecesPlaced;
    total.shearedLayouts += s.shearedLayouts;
    if (HasFailure()) break;
  }
  // The lists are such that they exercise what is checked.
  EXPECT_GT(total.sheets, 100);
  EXPECT_GT(total.piecesPlaced, 500);
  EXPECT_GT(total.shearedLayouts, 20);
}

// Parts of any sixteenth, 3" to 51" by 12" to 100", sheared on unlimited
// 5 x 24 ft sheets with a kerf of 7/16", turning allowed: pieces the kerf
// apart from their neighbours that stagger against pieces further on.
GeneratedJob GenerateOddSizes(unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  GeneratedJob g;
  g.thresholds = test::NothingSheared();
  g.thresholds.CarbonSteel() = {0, 6.35, false};
  g.job.TypesPresent[0] = true;
  const int lineCount = pick(5, 10);
  for (int i = 0; i < lineCount; ++i)
    g.job.Lines[0].push_back(test::PlateLine(pick(48, 816), pick(200, 1600), pick(1, 7), 4));
  g.values.Plates.push_back(test::StockSheet(5 * kFoot, 24 * kFoot, 999, true, 7, 4));
  return g;
}

TEST_F(GeneratedPlateLists, ShearedSheetsOfOddSizesComeApartByCutsAsWideAsTheKerf) {
  test::CheckSummary total;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const GeneratedJob g = GenerateOddSizes(seed);
    const test::EngineRun run = Run(g.job, g.values, g.thresholds, 3, 2);
    ASSERT_FALSE(run.outcome.Aborted);
    const test::CheckSummary s = test::CheckPlateNestingResult(run.result, g.job, g.values, g.thresholds);
    EXPECT_EQ(s.piecesUnplaced, 0);
    total.shearedLayouts += s.shearedLayouts;
    if (HasFailure()) break;
  }
  EXPECT_GT(total.shearedLayouts, 60);
}

}  // namespace
}  // namespace kv
