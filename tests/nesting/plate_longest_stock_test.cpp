// The shop's absolute longest stock in the plate engine's choice of sheets:
// a sheet over it only by its width is no reason to drop anything, keeping
// to it never leaves a piece unplaced that a plan over it places, and a plan
// over it never takes the place of one within it that places as much.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "nesting/plate_attempt_ranking.h"
#include "nesting/plate_group_budget.h"
#include "nesting/plate_sheet_search.h"
#include "nesting/plate_shelf_plan.h"
#include "plate_layout_checker.h"
#include "plate_nesting_fixture.h"

namespace kv {
namespace {

using test::kFoot;
using test::kInch;
using test::PlateLine;
using test::StockSheet;

using PlateLongestStock = test::PlateEngineTest;

// Attempts offered in turn: (unnested area, waste, within the limit), and
// whether each becomes the plan. A plan over the limit must leave strictly
// less unnested area than every plan within it, whichever came first.
TEST(GroupPlanChoice, APlanOverTheLimitMustPlaceMoreThanEveryPlanWithinIt) {
  struct Offer {
    std::int64_t unnested, waste;
    bool within, taken;
    const char* what;
  };
  const struct {
    const char* name;
    std::vector<Offer> offers;
    std::int64_t unnestedWithin;
  } sequences[] = {
      {"plans within the limit first",
       {{100, 50, true, true, "the first plan"},
        {100, 10, false, false, "over the limit, wasting less, placing as much"},
        {50, 90, false, true, "over the limit, placing more"},
        {50, 95, false, false, "over the limit, ranking below the plan"},
        {50, 80, true, true, "within the limit, ranking above the plan"},
        {50, 10, false, false, "over the limit, placing no more than a plan within it"},
        {60, 0, true, false, "within the limit, placing less"},
        {40, 99, false, true, "over the limit, placing more again"}},
       50},
      {"a plan over the limit first",
       {{0, 10, false, true, "over the limit, every piece placed"},
        {0, 90, true, true, "within the limit, as much placed, wasting more"},
        {0, 5, false, false, "over the limit again, wasting less"},
        {0, 95, true, false, "within the limit, ranking below the plan"}},
       0},
      {"a plan within the limit placing less after one over it",
       {{30, 10, false, true, "over the limit"},
        {40, 0, true, false, "within the limit, placing less"},
        {30, 20, false, false, "over the limit, ranking below the plan"},
        {30, 50, true, true, "within the limit, placing as much"}},
       30},
  };
  for (const auto& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    GroupPlanChoice choice;
    for (const Offer& o : sequence.offers) {
      AttemptTotals a;
      a.UnnestedArea = o.unnested;
      a.Waste = o.waste;
      a.SheetsLongerThanPreferred = 0;
      EXPECT_EQ(choice.Offer(a, o.within), o.taken) << o.what;
      if (o.taken) {
        EXPECT_EQ(choice.Best().Waste, o.waste) << o.what;
      }
    }
    EXPECT_EQ(choice.UnnestedWithinLongest(), sequence.unnestedWithin);
  }
}

// Sheets of each stock index, repeats counted, and the items on them.
struct SheetsUsed {
  std::map<int, int> sheets;
  std::map<int, std::multiset<int>> items;
};

SheetsUsed SheetsOf(const PlateResultGroup& group) {
  SheetsUsed used;
  for (const PlateResultLayout& layout : group.Layouts) {
    used.sheets[layout.StockIndex] += layout.Repeats;
    for (int r = 0; r < layout.Repeats; ++r)
      for (const PlateResultPiece& piece : layout.Pieces)
        used.items[layout.StockIndex].insert(piece.ItemNumber);
  }
  return used;
}

long long UnnestedArea(const test::EngineRun& run, const std::vector<TMaterialItem>& lines) {
  long long area = 0;
  for (const PlateResultGroup& group : run.result.Groups[0])
    for (const PlateResultRow& row : group.Unnested)
      area += static_cast<long long>(row.Quantity) * lines[row.ItemNumber - 1].Desc2 *
              lines[row.ItemNumber - 1].ItemLength;
  return area;
}

// One 1536 x 3840 sheet and long 1000 x 7680 ones, no turning, limit 3840:
// the short sheet is the one the limit keeps, and 1200 x 300 fits only it.
// Laying the two long pieces there first left 1200 x 300 unplaced; the plan
// gives the short sheet to 1200 x 300 and the long ones to the rest.
TEST_F(PlateLongestStock, APieceOnlyTheSheetWithinTheLimitHoldsIsPlaced) {
  const std::vector<TMaterialItem> lines = {PlateLine(900, 3700, 2), PlateLine(1200, 300, 1),
                                            PlateLine(600, 3600, 1)};
  TPlateNestingValues values;
  values.AbsoluteLongestStock = values.PreferredLongestStock = 3840;
  values.Plates = {StockSheet(1536, 3840, 1, false), StockSheet(1000, 7680, 5, false)};
  for (int intensity : {1, 3, 5, 10}) {
    SCOPED_TRACE("intensity " + std::to_string(intensity));
    const test::EngineRun run = Run(test::PlatesOnly(lines), values, test::NothingSheared(), intensity);
    const test::CheckSummary s =
        test::CheckPlateNestingResult(run.result, test::PlatesOnly(lines), values, test::NothingSheared());
    EXPECT_EQ(s.piecesUnplaced, 0);
    const SheetsUsed used = SheetsOf(run.result.Groups[0].at(0));
    EXPECT_EQ(used.sheets, (std::map<int, int>{{1, 1}, {2, 2}}));
    EXPECT_EQ(used.items.at(1), std::multiset<int>{2});
    EXPECT_EQ(used.items.at(2), (std::multiset<int>{1, 1, 3}));
  }
}

// 4000 x 3000 is over the limit of 3840 by its width only, and no candidate
// is longer than the limit: nothing is dropped, and two 4000 x 3000 sheets
// hold the eight pieces with a waste of 0.8 M, where eight 1536 x 3840
// sheets would waste 24.0 M.
TEST_F(PlateLongestStock, ASheetOverTheLimitByItsWidthAloneIsNotDropped) {
  const std::vector<TMaterialItem> lines = {PlateLine(1000, 2900, 8)};
  TPlateNestingValues values;
  values.AbsoluteLongestStock = values.PreferredLongestStock = 3840;
  values.Plates = {StockSheet(4000, 3000, 999, false), StockSheet(1536, 3840, 999, false)};
  for (int intensity : {1, 5}) {
    SCOPED_TRACE("intensity " + std::to_string(intensity));
    const test::EngineRun run = Run(test::PlatesOnly(lines), values, test::NothingSheared(), intensity);
    const test::CheckSummary s =
        test::CheckPlateNestingResult(run.result, test::PlatesOnly(lines), values, test::NothingSheared());
    EXPECT_EQ(s.piecesUnplaced, 0);
    EXPECT_EQ(SheetsOf(run.result.Groups[0].at(0)).sheets, (std::map<int, int>{{1, 2}}));
    EXPECT_EQ(s.sheetArea - s.pieceArea, 800000);
  }
}

// Short 1152 x 3840 sheets within the limit of 3840, three in stock, and
// long 960 x 7680 ones over it, no turning, kerf 2: the seventeen pieces go
// on the three short sheets and two long ones. The plan on shelves that may
// take any sheet places them all too, on one short and three long sheets:
// it must neither bound the search within the limit nor win the tie.
TEST_F(PlateLongestStock, APlanWithinTheLimitPlacingEveryPieceIsThePlan) {
  const std::vector<TMaterialItem> lines = {PlateLine(812, 842, 3), PlateLine(910, 2596, 3),
                                            PlateLine(624, 775, 6), PlateLine(918, 1954, 4),
                                            PlateLine(1084, 1847, 1)};
  TPlateNestingValues values;
  values.AbsoluteLongestStock = 3840;
  values.PreferredLongestStock = 1920;
  values.Plates = {StockSheet(1152, 3840, 3, false, 2), StockSheet(960, 7680, 999, false, 2)};

  // The plans on shelves: within the limit some pieces are left over, and
  // the one that may take any sheet places all seventeen.
  std::vector<SheetSearchItem> items;
  for (const TMaterialItem& line : lines) items.push_back({line.Desc2, line.ItemLength, line.Quantity});
  for (int limit : {3840, kNoLongestStock}) {
    int pieces = 0;
    std::map<int, int> sheets;
    for (const ShelfPlanSheet& sheet : PlanSheetsOnShelves(
             items, {{1152, 3840, 3, false, 2}, {960, 7680, 999, false, 2}}, kMaxPiecesPerSheet, limit)) {
      pieces += sheet.Repeats * static_cast<int>(sheet.Layout.Pieces.size());
      sheets[sheet.Stock + 1] += sheet.Repeats;
    }
    if (limit == kNoLongestStock) {
      ASSERT_EQ(pieces, 17);
      ASSERT_EQ(sheets, (std::map<int, int>{{1, 1}, {2, 3}}));
    } else {
      ASSERT_LT(pieces, 17);
    }
  }

  for (int intensity : {1, 3}) {
    SCOPED_TRACE("intensity " + std::to_string(intensity));
    const test::EngineRun run = Run(test::PlatesOnly(lines), values, test::NothingSheared(), intensity);
    const test::CheckSummary s =
        test::CheckPlateNestingResult(run.result, test::PlatesOnly(lines), values, test::NothingSheared());
    EXPECT_EQ(s.piecesUnplaced, 0);
    EXPECT_EQ(SheetsOf(run.result.Groups[0].at(0)).sheets, (std::map<int, int>{{1, 3}, {2, 2}}));
  }
}

// Sheared, kerf 4, turning allowed: 1920 x 4800 sheets over the limit of
// 3840, three in stock, and 960 x 3840 within it, two in stock; 25 pieces
// that the stock cannot all hold.
struct MoreThanTheStockHolds {
  const std::vector<TMaterialItem> lines = {PlateLine(907, 1509, 3, 4), PlateLine(561, 2689, 6, 4),
                                            PlateLine(405, 3285, 4, 4), PlateLine(773, 2305, 6, 4),
                                            PlateLine(255, 3185, 6, 4)};
  TPlateNestingValues values;
  TShearingThresholds thresholds = test::NothingSheared();
  MoreThanTheStockHolds() {
    values.AbsoluteLongestStock = 3840;
    values.PreferredLongestStock = 1920;
    values.Plates = {StockSheet(1920, 4800, 3, true, 4, 4), StockSheet(960, 3840, 2, true, 4, 4)};
    thresholds.CarbonSteel() = {0, 6.35, false};  // 1/4" is sheared, kerfs kept
  }
};

// The second stage within the limit finds the plan that leaves the least
// unplaced; a second stage over the limit in its place left one more.
TEST_F(PlateLongestStock, TheSecondStageKeepsToTheLimit) {
  const MoreThanTheStockHolds list;
  const auto& [lines, values, thresholds] = list;

  const test::EngineRun run = Run(test::PlatesOnly(lines), values, thresholds, 3, 1000);
  const test::CheckSummary s =
      test::CheckPlateNestingResult(run.result, test::PlatesOnly(lines), values, thresholds);
  EXPECT_GT(s.shearedLayouts, 0);
  EXPECT_EQ(SheetsOf(run.result.Groups[0].at(0)).sheets, (std::map<int, int>{{1, 3}, {2, 2}}));
  std::map<int, int> unplaced;
  for (const PlateResultRow& row : run.result.Groups[0].at(0).Unnested)
    unplaced[row.ItemNumber] += row.Quantity;
  EXPECT_EQ(unplaced, (std::map<int, int>{{2, 3}}));
  EXPECT_EQ(s.piecesUnplaced, 3);
  // The stage that may take any sheet ran, on the time added for it.
  const int groupSeconds = ComputePlateGroupTimeBudget(25, 3);
  EXPECT_GT(run.outcome.SearchSteps, groupSeconds * 1000LL);
  EXPECT_LE(run.outcome.SearchSteps,
            (groupSeconds + PlateAnySheetStageSeconds(groupSeconds, 3)) * 1000LL + 1);
}

// The gauge over the same list: the stage that may take any sheet adds time
// to the group's budget when the budget is spent or nearly so, and the
// gauge goes on from where it stood, never back, to the whole list at the
// end.
TEST_F(PlateLongestStock, TheGaugeNeverStepsBackWhenTheStageOverAnySheetStarts) {
  const MoreThanTheStockHolds list;
  const auto& [lines, values, thresholds] = list;
  constexpr std::int64_t kStepsPerSecond = 100;
  for (const int intensity : {3, 5}) {
    SCOPED_TRACE("intensity " + std::to_string(intensity));
    std::vector<int> shown;
    NestingRunControl control;
    control.WorkStepsPerSecond = kStepsPerSecond;
    control.Progress = [&shown](const NestingProgress& p) { shown.push_back(PiecesShownOnGauge(p)); };
    const PlateNestingOutcome outcome =
        PlateNesting(test::PlatesOnly(lines), values, thresholds, intensity, Files(), control);
    ASSERT_FALSE(outcome.Aborted);
    // The stage over any sheet ran, on time added to the group's.
    ASSERT_GT(outcome.SearchSteps, ComputePlateGroupTimeBudget(25, intensity) * kStepsPerSecond);
    ASSERT_FALSE(shown.empty());
    const auto back = std::adjacent_find(shown.begin(), shown.end(), std::greater<>());
    EXPECT_EQ(back, shown.end()) << "the gauge went from " << *back << " to " << *(back + 1) << " pieces";
    EXPECT_EQ(shown.back(), 25);
  }
}

// A few short wide sheets within the limit and more long narrow ones over
// it, no turning: pieces only the short sheets hold compete for them with
// pieces the long ones hold too.
struct ShortAndLong {
  std::vector<TMaterialItem> lines;
  TPlateNestingValues values;
};

ShortAndLong Generate(unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  ShortAndLong g;
  const int shortWidth = pick(60, 96) * kInch, shortLength = pick(10, 20) * kFoot;
  const int longWidth = pick(30, 58) * kInch, longLength = pick(25, 40) * kFoot;
  const int lineCount = pick(2, 5);
  for (int i = 0; i < lineCount; ++i) {
    const bool onlyShort = pick(1, 3) == 1;
    const int width = onlyShort ? pick(longWidth / kInch + 1, shortWidth / kInch) * kInch
                                : pick(12, longWidth / kInch) * kInch;
    g.lines.push_back(PlateLine(width, pick(12, shortLength / kInch) * kInch, pick(1, 4)));
  }
  g.values.Plates = {StockSheet(shortWidth, shortLength, pick(1, 2), false, pick(0, 1) * 2),
                     StockSheet(longWidth, longLength, pick(2, 5), false, pick(0, 1) * 2)};
  g.values.AbsoluteLongestStock = g.values.PreferredLongestStock = 20 * kFoot;
  return g;
}

TEST_F(PlateLongestStock, KeepingToTheLimitNeverCostsAPieceOnGeneratedLists) {
  int listsOnBothSheets = 0, listsShortOfStock = 0;
  for (unsigned seed = 1; seed <= 25; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ShortAndLong g = Generate(seed);
    const int intensity = seed % 2 == 0 ? 3 : 1;
    const test::EngineRun run =
        Run(test::PlatesOnly(g.lines), g.values, test::NothingSheared(), intensity, 2);
    test::CheckPlateNestingResult(run.result, test::PlatesOnly(g.lines), g.values, test::NothingSheared());
    const long long withinLimit = UnnestedArea(run, g.lines);
    g.values.AbsoluteLongestStock = 32767;
    const long long anySheet =
        UnnestedArea(Run(test::PlatesOnly(g.lines), g.values, test::NothingSheared(), intensity, 2), g.lines);
    EXPECT_LE(withinLimit, anySheet);
    if (SheetsOf(run.result.Groups[0].at(0)).sheets.size() == 2) ++listsOnBothSheets;
    if (withinLimit > 0) ++listsShortOfStock;
    if (HasFailure()) break;
  }
  // The lists are such that the limit matters and stock runs short.
  EXPECT_GT(listsOnBothSheets, 5);
  EXPECT_GT(listsShortOfStock, 3);
}

}  // namespace
}  // namespace kv
