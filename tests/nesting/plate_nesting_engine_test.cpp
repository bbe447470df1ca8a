// The plate-nesting engine: groups, items that cannot be nested, budgets,
// the result's layout, and runs that are repeatable, abortable and off the
// calling thread.
#include "nesting/plate_nesting_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "files/file_folder_ops.h"
#include "nesting/plate_stock_area_bound.h"
#include "plate_layout_checker.h"
#include "plate_nesting_fixture.h"
#include "shared/kv_error.h"
#include "store/item_files.h"
#include "store/job_files.h"
#include "store/job_paths.h"

namespace kv {
namespace {

using test::kFoot;
using test::kInch;
using test::PlateLine;
using test::StockSheet;

// Reads the result file's raw bytes as signed 16-bit words, low byte first, so that tests can
// compare its layout with plain numbers. The bytes 00 83 make 0x8300 and come out as -32000, one
// of the file's end marks.
std::vector<int> Words(const std::string& bytes) {
  std::vector<int> words;
  // An odd byte at the end is dropped without notice. Going through unsigned char keeps a byte of
  // 0x80 or more from being sign-extended and spoiling the other half of the word.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    words.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return words;
}

// Extra time goes by fifties of pieces, and a rest above 20 counts as one more: 71 is 50 + 21 and
// gets two extras, 120 is 2 x 50 + 20 and gets two as well. Fractions of a second are cut off, so
// 300 x 0.875 = 262.5 must give 262.
TEST(PlateNestingBudgets, GroupTimeBudgetPassesAndAlternatives) {
  const struct {
    int pieces, intensity, seconds;
  } budgets[] = {
      {71, 5, 525},    // (420 + 90 x 2) x 0.875
      {50, 3, 262},    // no extra below 51 pieces
      {70, 8, 630},    // a rest of exactly 20 adds nothing
      {71, 1, 262},    // (180 + 60 x 2) x 0.875
      {120, 10, 840},  // a rest of 20 adds nothing: (720 + 120 x 2) x 0.875
      {1, 1, 157},
  };
  for (const auto& b : budgets)
    EXPECT_EQ(ComputePlateGroupTimeBudget(b.pieces, b.intensity), b.seconds)
        << b.pieces << " @ " << b.intensity;
  // The stage that may take any sheet gets the weight of stage 2's first pass.
  EXPECT_EQ(PlateAnySheetStageSeconds(262, 3), 131);
  // Half of 525 is 262.5, cut to 262. At intensity 6 the share rises to six tenths (315), and at
  // 10 the stage gets the group's whole time.
  EXPECT_EQ(PlateAnySheetStageSeconds(525, 5), 262);
  EXPECT_EQ(PlateAnySheetStageSeconds(525, 6), 315);
  EXPECT_EQ(PlateAnySheetStageSeconds(840, 10), 840);
  // A second pass comes in at intensity 3. The last case shows that a first argument of 1 holds
  // the passes at one even at the highest intensity.
  for (int intensity = 1; intensity <= 2; ++intensity) EXPECT_EQ(PlateGroupPasses(5, intensity), 1);
  EXPECT_EQ(PlateGroupPasses(5, 3), 2);
  EXPECT_EQ(PlateGroupPasses(2, 4), 2);
  EXPECT_EQ(PlateGroupPasses(1, 10), 1);
  EXPECT_EQ(PlateFirstSheetAlternatives(1), 1);
  EXPECT_EQ(PlateSecondSheetAlternatives(1), 1);
  EXPECT_EQ(PlateFirstSheetAlternatives(10), 6);
  EXPECT_EQ(PlateSecondSheetAlternatives(10), 4);
  EXPECT_EQ(PlateFirstSheetAlternatives(5), 3);
  EXPECT_EQ(PlateSecondSheetAlternatives(5), 2);
}

// The answer is the filled length, not the number of pieces. Sizes carry their kerf, and so does
// the limit, because n pieces in a row need only n - 1 kerfs: 12" is 192 + 2 = 194, 96" is 1536 +
// 2 = 1538, and 7 x 194 = 1358 fits where 8 x 194 = 1552 does not.
TEST(PlateNestingBudgets, TheLargestSumOfSizesThatFitsASide) {
  const struct {
    std::vector<SizeAndCount> sizes;
    int limit, largest;
  } cases[] = {
      {{{194, 608}}, 1538, 1358},              // 7 pieces of 12" with their kerfs across 96" and a kerf
      {{{194, 608}, {290, 608}}, 1538, 1454},  // turned pieces fill more: 6 x 12" + 18"
      {{{192, 608}}, 3840, 3840},              // exactly full
      {{{10, 2}}, 100, 20},                    // no more pieces than there are
      {{{120, 5}}, 100, 0},                    // none fits
      {{{7, 3}, {5, 3}}, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LargestSumWithin(c.sizes, c.limit), c.largest) << c.limit;
}

// The least area is not always reached with the largest sheet. With one 30 x 30 sheet on hand, 22
// pieces of 10 x 10 need 900 + 4 x 400 = 2500 when it is used, but six 20 x 20 sheets come to
// 2400, so 2400 is expected. When the stock cannot hold the pieces, the answer falls back to their
// own area.
TEST(PlateNestingBudgets, TheLeastStockThatHoldsThePieces) {
  const struct {
    const char* what;
    std::vector<PieceToHold> pieces;
    // The values stand for width, length, sheets on hand, kerf, whether pieces may be turned, and
    // whether the sheet is longer than preferred. The ones left out keep their defaults.
    std::vector<SheetOnHand> sheets;
    std::int64_t area, longSheets;
  } cases[] = {
      {"rounded up to whole sheets", {{10, 10, 25}}, {{30, 30, 9}}, 2700, 0},
      {"the strip no piece fills is left out", {{12, 12, 5}}, {{30, 30, 9}}, 1800, 0},
      {"the kerf lies between pieces, not at the edge", {{10, 10, 4}}, {{22, 22, 9, 2}}, 484, 0},
      {"the kerf counts", {{10, 10, 9}}, {{32, 32, 9, 2}}, 2048, 0},
      {"a smaller sheet finishes the plan", {{10, 10, 22}}, {{30, 30, 9}, {20, 20, 9}}, 2200, 0},
      {"one large sheet on hand", {{10, 10, 22}}, {{30, 30, 1}, {20, 20, 9}}, 2400, 0},
      {"a long sheet of the same area is not needed",
       {{12, 12, 20}},
       {{48, 480, 9, 2, false, true}, {96, 240, 9, 2, false, false}},
       23040,
       0},
      {"only long sheets", {{12, 12, 20}}, {{48, 480, 9, 2, false, true}}, 23040, 1},
      {"a piece that fits only turned", {{24, 60, 1}}, {{60, 30, 1, 0, true}}, 1800, 0},
      {"not enough stock: the pieces' area", {{10, 10, 25}}, {{30, 30, 1}}, 2500, 0},
      {"no turning where it is needed: the pieces' area", {{24, 60, 1}}, {{60, 30, 1}}, 1440, 0},
  };
  for (const auto& c : cases) {
    const LeastStockForPieces least = LeastStockHolding(c.pieces, c.sheets);
    // Area is compared before long sheets count: 48 x 480 and 96 x 240 both come to 23040, so the
    // long sheet is avoided at no cost. Where it is the only stock, the answer reports one.
    EXPECT_EQ(least.Area, c.area) << c.what;
    EXPECT_EQ(least.SheetsLongerThanPreferred, c.longSheets) << c.what;
  }
}

using PlateNestingEngine = test::PlateEngineTest;

// Eight lines make seven groups, since the first two differ in quantity alone. The six others each
// change one property that keeps plates off a shared sheet.
TEST_F(PlateNestingEngine, LinesThatMayNotShareASheetFormGroupsOfTheirOwn) {
  std::vector<TMaterialItem> lines;
  // Each line starts from the same plain plate and gets a single change, so a group of its own can
  // be traced to that one property.
  auto line = [&](auto change) {
    TMaterialItem l = PlateLine(12 * kInch, 24 * kInch, 1);
    change(l);
    lines.push_back(l);
  };
  line([](auto&) {});
  line([](auto& l) { l.Quantity = 2; });       // same group as the first
  line([](auto& l) { l.Desc1 = 12; });         // thickness
  line([](auto& l) { l.Grade = 50; });         // grade
  line([](auto& l) { l.GradePrefix = 'A'; });  // prefix
  line([](auto& l) { l.GradeSuffix = "b"; });  // suffix
  line([](auto& l) { l.GradeSuffix = "B"; });  // suffix in another case
  line([](auto& l) { l.Camber = 4; });         // camber
  TPlateNestingValues values;
  values.Plates = {StockSheet(4 * kFoot, 8 * kFoot, 5)};
  // The copy differs from the plain sheet in its suffix alone, so the second group that finds
  // stock must have found it by an exact match of the suffix.
  StockPlateRecord lower = values.Plates[0];
  lower.grade_suffix = "b";
  values.Plates.push_back(lower);
  const test::EngineRun run = Run(test::PlatesOnly(lines), values, test::NothingSheared());
  const auto& groups = run.result.Groups[0];
  ASSERT_EQ(groups.size(), 7u);
  int withStock = 0;
  // A group without matching stock still appears in the result, with an empty stock list, so
  // groups and groups with stock are counted separately.
  for (const auto& g : groups) withStock += g.Stocks.empty() ? 0 : 1;
  EXPECT_EQ(withStock, 2);  // the plain group and suffix "b"; "B" matches no stock
  test::CheckPlateNestingResult(run.result, test::PlatesOnly(lines), values, test::NothingSheared());
}

// 15 sixteenths is one short of an inch, and 5 x 9 ft is too large for the 4 x 8 ft sheet either
// way round. The third line can be nested, so the group also has to keep good and refused items
// apart.
TEST_F(PlateNestingEngine, ItemsThatCannotBeNestedAndTheirReasons) {
  const std::vector<TMaterialItem> lines = {PlateLine(15, 10 * kInch, 3), PlateLine(5 * kFoot, 9 * kFoot, 2),
                                            PlateLine(12 * kInch, 12 * kInch, 4)};
  TPlateNestingValues values;
  values.Plates = {StockSheet(4 * kFoot, 8 * kFoot, 1, false)};
  const test::EngineRun run = Run(test::PlatesOnly(lines), values, test::NothingSheared());
  ASSERT_EQ(run.result.Groups[0].size(), 1u);
  const PlateResultGroup& g = run.result.Groups[0][0];
  ASSERT_EQ(g.NonNestable.size(), 2u);
  // Sorted thickest and largest first: the 5 x 9 ft plate before the narrow strip.
  EXPECT_EQ(g.NonNestable[0].ItemNumber, 2);
  // A refused line is reported with its full quantity, and its item number is its place in the
  // job's list counted from 1, not its place after sorting.
  EXPECT_EQ(g.NonNestable[0].Quantity, 2);
  EXPECT_EQ(g.NonNestable[0].Reason, kNonNestableNoSheetHoldsIt);
  EXPECT_EQ(g.NonNestable[1].ItemNumber, 1);
  EXPECT_EQ(g.NonNestable[1].Reason, kNonNestableUnderOneInch);
  test::CheckPlateNestingResult(run.result, test::PlatesOnly(lines), values, test::NothingSheared());
}

// The words read as three presence flags, a stock count of 0, the mark -32000 that ends the
// layouts, 0 unnested pieces and 2 refused items. Each item is a number, a quantity and a reason:
// 2, 4, 1 and 1, 3, 1. Three marks of -32001 then close the three material types.
TEST_F(PlateNestingEngine, AnEmptyStockListLeavesEveryItemNotNested) {
  const std::vector<TMaterialItem> lines = {PlateLine(10, 10, 3), PlateLine(2 * kFoot, 2 * kFoot, 4)};
  const test::EngineRun run = Run(test::PlatesOnly(lines), TPlateNestingValues{}, test::NothingSheared());
  // Presence, then: no stock sheets, no layouts, no unnested pieces, two
  // items that no sheet holds (even the one under an inch: no sheet at all).
  EXPECT_EQ(Words(run.bytes),
            (std::vector<int>{1, 0, 0, 0, -32000, 0, 2, 2, 4, 1, 1, 3, 1, -32001, -32001, -32001}));
}

// Checkered plate has the second of the three places in the job and in the result. The line and
// the sheet both need their type changed, because the helpers make plain plate.
TEST_F(PlateNestingEngine, CheckeredPlateOnly) {
  PlateNestingJobLines job;
  job.TypesPresent[1] = true;
  TMaterialItem line = PlateLine(2 * kFoot, 2 * kFoot, 2);
  line.MaterialType = kTypeCheckeredPlate;
  job.Lines[1] = {line};
  TPlateNestingValues values;
  StockPlateRecord sheet = StockSheet(4 * kFoot, 4 * kFoot, 1);
  sheet.mattype = kTypeCheckeredPlate;
  values.Plates = {sheet};
  const test::EngineRun run = Run(job, values, test::NothingSheared());
  const std::vector<int> w = Words(run.bytes);
  // Plain plate has no groups, so its closing mark follows the presence words directly.
  EXPECT_EQ(std::vector<int>(w.begin(), w.begin() + 4), (std::vector<int>{0, 1, 0, -32001}));
  // The first of these marks closes checkered plate and the second closes bar grating, which is
  // empty.
  EXPECT_EQ(std::vector<int>(w.end() - 2, w.end()), (std::vector<int>{-32001, -32001}));
  ASSERT_EQ(run.result.Groups[1].size(), 1u);
  test::CheckPlateNestingResult(run.result, job, values, test::NothingSheared());
}

// Two pieces lie across and two along, four to a sheet, so 12 / 4 = 3 equal sheets must be merged
// into one layout with a repeat count instead of being listed three times.
TEST_F(PlateNestingEngine, ASingleSizeThatFillsTheSheetsExactlyIsOneLayoutRepeated) {
  // 12 pieces of 2 x 4 ft fill three 4 x 8 ft sheets without waste.
  const std::vector<TMaterialItem> lines = {PlateLine(2 * kFoot, 4 * kFoot, 12)};
  TPlateNestingValues values;
  values.Plates = {StockSheet(4 * kFoot, 8 * kFoot, 5, false)};
  const test::EngineRun run = Run(test::PlatesOnly(lines), values, test::NothingSheared(), 3);
  const PlateResultGroup& g = run.result.Groups[0].at(0);
  ASSERT_EQ(g.Layouts.size(), 1u);
  EXPECT_EQ(g.Layouts[0].Repeats, 3);
  EXPECT_EQ(g.Layouts[0].Pieces.size(), 4u);
  EXPECT_TRUE(g.Unnested.empty());
  const test::CheckSummary s =
      test::CheckPlateNestingResult(run.result, test::PlatesOnly(lines), values, test::NothingSheared());
  // Equal areas show that the sheets were used without waste, which the number of repeats alone
  // would not prove.
  EXPECT_EQ(s.sheetArea, s.pieceArea);
}

// The sheet is 2 x 320 + 2 = 642 sixteenths each way. A gap one sixteenth wider, or a kerf charged
// at the edge, would leave no room for the fourth square.
TEST_F(PlateNestingEngine, KerfGapsAreExactlyTheKerf) {
  // Four 20" squares with a 1/8" kerf fill a sheet of 2 x 20" + 1/8" each way.
  const int side = 20 * kInch, kerf = 2;
  const std::vector<TMaterialItem> lines = {PlateLine(side, side, 4)};
  TPlateNestingValues values;
  values.Plates = {StockSheet(2 * side + kerf, 2 * side + kerf, 1, true, kerf)};
  const test::EngineRun run = Run(test::PlatesOnly(lines), values, test::NothingSheared(), 3);
  const PlateResultGroup& g = run.result.Groups[0].at(0);
  ASSERT_EQ(g.Layouts.size(), 1u);
  std::set<std::pair<int, int>> corners;
  for (const auto& p : g.Layouts[0].Pieces) corners.insert({p.X, p.Y});
  // Positions count from 1, so the second square starts at 1 + 320 + 2 = 323 and ends at 642, the
  // sheet's last sixteenth.
  const int far = 1 + side + kerf;
  EXPECT_EQ(corners, (std::set<std::pair<int, int>>{{1, 1}, {1, far}, {far, 1}, {far, far}}));
  test::CheckPlateNestingResult(run.result, test::PlatesOnly(lines), values, test::NothingSheared());
}

// 608 plates of 12 x 18" on 96" x 20' sheets with a 1/8" kerf lie 7 across
// and 13 along, 91 a sheet: no plan uses fewer than 7 sheets, and the first
// plan that does ends the group's search, long before its budget is spent.
TEST_F(PlateNestingEngine, APlanThatCannotBeBetteredEndsTheSearch) {
  const std::vector<TMaterialItem> lines = {PlateLine(12 * kInch, 18 * kInch, 608)};
  TPlateNestingValues values;
  values.AbsoluteLongestStock = 40 * kFoot;
  values.PreferredLongestStock = 20 * kFoot;
  values.Plates = {StockSheet(96 * kInch, 20 * kFoot, 20, false, 2)};
  const int intensity = 3;
  // Counting the budget in steps takes the machine's speed out of the test, so the limit on steps
  // below means the same on a slow computer.
  const std::int64_t stepsPerSecond = 20;
  const test::EngineRun run =
      Run(test::PlatesOnly(lines), values, test::NothingSheared(), intensity, stepsPerSecond);
  const test::CheckSummary s =
      test::CheckPlateNestingResult(run.result, test::PlatesOnly(lines), values, test::NothingSheared());
  EXPECT_EQ(s.piecesUnplaced, 0);
  EXPECT_EQ(s.sheets, 7);
  // Less than a tenth of the budget may be spent. A search that did not see that its plan had
  // reached the least possible stock would run on and fail here.
  EXPECT_LT(run.outcome.SearchSteps, ComputePlateGroupTimeBudget(608, intensity) * stepsPerSecond / 10);
}

// Plans of equal waste rank by their sheets longer than preferred: where a
// 20' sheet holds what a 40' one of the same area does, the search goes on
// past the 40' plan until it finds the 20' one.
TEST_F(PlateNestingEngine, TheSearchGoesOnWhileAPlanWithFewerLongSheetsCanExist) {
  // One sheet of either size is enough: with the kerf the 48" x 40' sheet takes 3 x 39 pieces and
  // the 96" x 20' sheet 7 x 19. Their areas are equal, so only the preferred length can decide.
  const std::vector<TMaterialItem> lines = {PlateLine(12 * kInch, 12 * kInch, 20)};
  TPlateNestingValues values;
  values.AbsoluteLongestStock = 40 * kFoot;
  values.PreferredLongestStock = 20 * kFoot;
  values.Plates = {StockSheet(48 * kInch, 40 * kFoot, 5, false, 2),
                   StockSheet(96 * kInch, 20 * kFoot, 5, false, 2)};
  const test::EngineRun run = Run(test::PlatesOnly(lines), values, test::NothingSheared(), 3);
  const PlateResultGroup& g = run.result.Groups[0].at(0);
  ASSERT_EQ(g.Layouts.size(), 1u);
  EXPECT_EQ(g.Layouts[0].Repeats, 1);
  // Stock indexes count from 1, so 2 is the 20' sheet, the second in the list.
  EXPECT_EQ(g.Layouts[0].StockIndex, 2);
  test::CheckPlateNestingResult(run.result, test::PlatesOnly(lines), values, test::NothingSheared());
}

// A 40-ft sheet holds three pieces of 96 x 156 1/4 in on less stock than
// three 20-ft sheets, but the shop's absolute longest is 20 ft and no piece
// needs more: the plan, from its first attempt on, uses 20-ft sheets.
TEST_F(PlateNestingEngine, NoSheetOverTheAbsoluteLongestWhileShorterOnesHoldThePieces) {
  // Lengths of 2500 sixteenths fit three to a 40-ft sheet (7500 of 7680) but one to a 20-ft sheet
  // (3840). Judged by area alone, one long sheet would beat three short ones.
  const std::vector<TMaterialItem> lines = {PlateLine(96 * kInch, 2500, 3)};
  TPlateNestingValues values;
  values.AbsoluteLongestStock = 20 * kFoot;
  values.PreferredLongestStock = 20 * kFoot;
  values.Plates = {StockSheet(96 * kInch, 40 * kFoot, 1, true, 0),
                   StockSheet(96 * kInch, 20 * kFoot, 9, true, 0)};
  // Intensity 1 covers a short search and 5 a longer one, so the limit on length has to hold in
  // both.
  for (int intensity : {1, 5}) {
    SCOPED_TRACE("intensity " + std::to_string(intensity));
    const test::EngineRun run = Run(test::PlatesOnly(lines), values, test::NothingSheared(), intensity);
    const PlateResultGroup& g = run.result.Groups[0].at(0);
    int twentyFootSheets = 0;
    for (const PlateResultLayout& layout : g.Layouts) {
      EXPECT_EQ(layout.StockIndex, 2);
      // Equal sheets may come as one repeated layout or as several, so the repeats are added up
      // instead of the layouts being counted.
      twentyFootSheets += layout.Repeats;
    }
    EXPECT_EQ(twentyFootSheets, 3);
    const test::CheckSummary s =
        test::CheckPlateNestingResult(run.result, test::PlatesOnly(lines), values, test::NothingSheared());
    EXPECT_EQ(s.piecesUnplaced, 0);
  }
}

// The sheet is 60 across and 30 along. Unturned, the piece's 60 overruns the 30; turned, it fills
// the width exactly and its 24 fits along.
TEST_F(PlateNestingEngine, APieceTurnedToFitLiesLengthAcross) {
  const std::vector<TMaterialItem> lines = {PlateLine(24, 60, 1)};
  TPlateNestingValues values;
  values.Plates = {StockSheet(60, 30, 1, true)};
  const test::EngineRun run = Run(test::PlatesOnly(lines), values, test::NothingSheared());
  const PlateResultLayout& layout = run.result.Groups[0].at(0).Layouts.at(0);
  ASSERT_EQ(layout.Pieces.size(), 1u);
  EXPECT_TRUE(layout.Pieces[0].Rotated);
  test::CheckPlateNestingResult(run.result, test::PlatesOnly(lines), values, test::NothingSheared());
}

// 610 x 1220 mm is close to 2 x 4 ft, about 384 x 768 sixteenths, so two pieces fit one sheet.
// Taken as sixteenths without conversion, the same figures would leave room for one piece on the
// 768 x 1536 sheet.
TEST_F(PlateNestingEngine, MetricLinesAreNestedInSixteenths) {
  PlateNestingJobLines job = test::PlatesOnly({PlateLine(610, 1220, 2)});  // millimetres
  job.Metric = true;
  TPlateNestingValues values;
  values.Plates = {StockSheet(4 * kFoot, 8 * kFoot, 1, false)};
  const test::EngineRun run = Run(job, values, test::NothingSheared());
  EXPECT_EQ(run.result.Groups[0].at(0).Layouts.at(0).Pieces.size(), 2u);
  test::CheckPlateNestingResult(run.result, job, values, test::NothingSheared());
}

// Run sets a budget in steps, not in clock time, so both searches must stop at the same point.
// Mixed sizes, two kinds of sheet and intensity 5 give the search real choices to make.
TEST_F(PlateNestingEngine, AWorkBudgetMakesRunsRepeatable) {
  std::vector<TMaterialItem> lines;
  for (int i = 0; i < 8; ++i) lines.push_back(PlateLine((5 + 3 * i) * kInch, (9 + 4 * i) * kInch, 1 + i % 4));
  TPlateNestingValues values;
  values.Plates = {StockSheet(4 * kFoot, 8 * kFoot, 3, true, 2),
                   StockSheet(5 * kFoot, 10 * kFoot, 3, false, 2)};
  const test::EngineRun first = Run(test::PlatesOnly(lines), values, test::NothingSheared(), 5);
  // This run overwrites the first one's result file. The comparison still works because Run has
  // already read the first run's bytes into memory.
  const test::EngineRun second = Run(test::PlatesOnly(lines), values, test::NothingSheared(), 5);
  EXPECT_EQ(first.bytes, second.bytes);
  EXPECT_EQ(first.outcome.SearchSteps, second.outcome.SearchSteps);
  test::CheckPlateNestingResult(first.result, test::PlatesOnly(lines), values, test::NothingSheared());
}

// An aborted run must also remove a result that was there before it started, or a later reader
// could take the old nesting for the new one.
TEST_F(PlateNestingEngine, AbortOnAWorkerThreadLeavesNoResultAndNoWorkFiles) {
  std::vector<TMaterialItem> lines;
  for (int i = 0; i < 10; ++i) lines.push_back(PlateLine((7 + 2 * i) * kInch, (11 + 3 * i) * kInch, 5));
  TPlateNestingValues values;
  values.Plates = {StockSheet(4 * kFoot, 8 * kFoot, 20), StockSheet(5 * kFoot, 10 * kFoot, 20)};
  test::WriteFileBytes(Files().Result, "an old result");
  // Both values are atomic because the progress callback runs during the nesting on the worker
  // thread, while this thread owns them and reads the count at the end.
  std::atomic<bool> abort{false};
  std::atomic<int> reports{0};
  NestingRunControl control;
  control.WorkStepsPerSecond = 1000000;  // far more work than the test lets it do
  control.Abort = &abort;
  control.Progress = [&](const NestingProgress& p) {
    EXPECT_EQ(p.MaterialType, kTypePlate);
    // The abort comes on the third report, once the run is under way, so there is work in progress
    // to clean up.
    if (++reports == 3) abort = true;
  };
  PlateNestingOutcome outcome;
  std::thread worker([&] {
    outcome = PlateNesting(test::PlatesOnly(lines), values, test::NothingSheared(), 10, Files(), control);
  });
  // Joining first makes it valid to read the outcome without a lock, and keeps the objects
  // captured by reference alive until the worker is done with them.
  worker.join();
  EXPECT_TRUE(outcome.Aborted);
  // The run may report again before it notices the flag, so three is the least count and not an
  // exact one.
  EXPECT_GE(reports.load(), 3);
  for (const std::string& name : {Files().Result, Files().Attempt, Files().Best, Files().NonNestable})
    EXPECT_FALSE(FileExists(name).Present()) << name;
}

// Plates up to 1/4" are sheared.
TShearingThresholds ShearedUpToAQuarterInch() {
  // Thresholds are in millimetres: 6.35 mm is 1/4", or 4 sixteenths. In these tests plates of
  // thickness 4 sit right on the limit and are sheared, while those of thickness 8 are not.
  TShearingThresholds t = test::NothingSheared();
  t.CarbonSteel() = {0, 6.35, false};
  return t;
}

TEST_F(PlateNestingEngine, ASheetsShearedGroupOnFewSheetsPlacesEveryPiece) {
  // Seventy strips of ten sizes on three 8 x 20 ft sheets, turning allowed,
  // no kerf: two sheets hold them, and every sheet must come apart by
  // shear cuts.
  const int strips[][3] = {{8, 27, 7},  {8, 42, 6},  {9, 30, 8},  {9, 38, 7},  {10, 28, 7},
                           {10, 35, 6}, {11, 33, 7}, {11, 40, 7}, {12, 29, 8}, {12, 36, 7}};
  // The strips cover 23571 square inches and one sheet 23040, so at least two sheets are needed.
  // Lines and stock both have thickness 4, which puts them in the sheared range and lets them
  // match.
  std::vector<TMaterialItem> lines;
  for (const auto& s : strips) lines.push_back(PlateLine(s[0] * kInch, s[1] * kInch, s[2], 4));
  TPlateNestingValues values;
  values.Plates = {StockSheet(8 * kFoot, 20 * kFoot, 3, true, 0, 4)};
  for (int intensity : {1, 3}) {
    SCOPED_TRACE("intensity " + std::to_string(intensity));
    const test::EngineRun run =
        Run(test::PlatesOnly(lines), values, ShearedUpToAQuarterInch(), intensity, 20);
    const test::CheckSummary s =
        test::CheckPlateNestingResult(run.result, test::PlatesOnly(lines), values, ShearedUpToAQuarterInch());
    EXPECT_EQ(s.piecesUnplaced, 0);
    EXPECT_EQ(s.piecesPlaced, 70);
    // Without this check the test would still pass if the shear thresholds were ignored and the
    // pieces were laid out freely.
    EXPECT_GT(s.shearedLayouts, 0);
  }
}

TEST_F(PlateNestingEngine, ARunNeverSpendsMoreStepsThanItsGroupBudgets) {
  // Two groups, one sheared, of parts on two sheet sizes: far more search
  // than the budgets allow.
  std::vector<TMaterialItem> lines;
  for (int thickness : {4, 8})
    for (int i = 0; i < 12; ++i)
      lines.push_back(PlateLine((7 + 3 * (i % 5)) * kInch, (9 + 4 * (i % 7)) * kInch, 3 + i % 4, thickness));
  TPlateNestingValues values;
  for (int thickness : {4, 8})
    values.Plates.push_back(StockSheet(4 * kFoot, 8 * kFoot, 10, true, 2, thickness)),
        values.Plates.push_back(StockSheet(5 * kFoot, 10 * kFoot, 10, false, 2, thickness));
  // Adds up the quantities with the same formula as the lines above, giving 3 x (3 + 4 + 5 + 6) =
  // 54 pieces. The two must change together, or the budget checked below belongs to another job.
  int piecesPerGroup = 0;
  for (int i = 0; i < 12; ++i) piecesPerGroup += 3 + i % 4;
  const std::int64_t stepsPerSecond = 3;
  for (int intensity : {1, 3, 6}) {
    SCOPED_TRACE("intensity " + std::to_string(intensity));
    int highestPermille = 0;
    bool permilleInRange = true;
    // Run offers no progress callback, so this test calls the engine itself and reads the result
    // file back afterwards.
    NestingRunControl control;
    control.WorkStepsPerSecond = stepsPerSecond;
    control.Progress = [&](const NestingProgress& p) {
      highestPermille = std::max(highestPermille, p.GroupBudgetPermille);
      permilleInRange = permilleInRange && p.GroupBudgetPermille >= 0 && p.GroupBudgetPermille <= 1000;
    };
    const PlateNestingOutcome outcome =
        PlateNesting(test::PlatesOnly(lines), values, ShearedUpToAQuarterInch(), intensity, Files(), control);
    ASSERT_FALSE(outcome.Aborted);
    // Each of the two groups has a budget of its own, hence the factor 2. The budget is in seconds
    // and becomes steps at 3 a second.
    EXPECT_LE(outcome.SearchSteps,
              2 * ComputePlateGroupTimeBudget(piecesPerGroup, intensity) * stepsPerSecond);
    // The gauge moves with the budget spent.
    EXPECT_GT(highestPermille, 0);
    EXPECT_TRUE(permilleInRange);
    test::CheckPlateNestingResult(ReadPlateNestingResult(Files().Result), test::PlatesOnly(lines), values,
                                  ShearedUpToAQuarterInch());
  }
}

// Follows a job from its files to its result: types, item files and stock are written to a
// temporary root, nested, and read back. The second plate line is 10 sixteenths wide, so a refused
// item passes through the files too.
TEST_F(PlateNestingEngine, AJobOnDiskIsReadThroughTheStore) {
  const std::string root = folder_.Path() + "/root";
  ForceDirectoriesWithRetries(GetFolderDirectory(root, 4));
  TTypesPresent present{};
  present[kTypePlate] = true;
  present[kTypeBarGrating] = true;
  WriteJobTypes(root, 4, 9, 'E', present);
  std::vector<TMaterialItem> plates = {PlateLine(3 * kFoot, 3 * kFoot, 2), PlateLine(10, 3 * kFoot, 1)};
  for (auto& p : plates) p.PieceMark = "P1";
  test::WriteFileBytes(GetMaterialFilePath(kTypePlate, root, 4, 9),
                       EncodeMaterialItemFile(kTypePlate, plates));
  TMaterialItem grating = PlateLine(2 * kFoot, 3 * kFoot, 1, 1203);
  grating.MaterialType = kTypeBarGrating;
  grating.Desc3 = 7;
  grating.PieceMark = "G1";
  std::vector<TMaterialItem> gratings = {grating};
  test::WriteFileBytes(GetMaterialFilePath(kTypeBarGrating, root, 4, 9),
                       EncodeMaterialItemFile(kTypeBarGrating, gratings));
  TPlateNestingValues values;
  values.Plates = {StockSheet(4 * kFoot, 8 * kFoot, 2)};
  WritePlateNestingValues(root, 4, 9, values, false);

  NestingRunControl control;
  control.WorkStepsPerSecond = 20;
  // The work folder is the job's, as for a job on a local disk.
  const std::string work = GetFolderDirectory(root, 4);
  const PlateNestingOutcome outcome = PlateNestingOfJob(root, 4, 9, work, "81234", 1, control);
  EXPECT_FALSE(outcome.Aborted);
  const PlateNestingResult result = ReadPlateNestingResult(PlateNestingResultFileName(root, 4, 9));
  EXPECT_EQ(result.TypesPresent, (std::array<bool, 3>{true, false, true}));
  const PlateNestingJobLines job = ReadPlateNestingJobLines(root, 4, 9);
  // The test stores no shearing thresholds, so the check is given a default set. The lines come
  // from the store again, not from the vectors above, so the result is held against what was
  // really written.
  test::CheckPlateNestingResult(result, job, values, TShearingThresholds{});
  // The grating has no stock: not nested.
  ASSERT_EQ(result.Groups[2].size(), 1u);
  EXPECT_EQ(result.Groups[2][0].NonNestable.at(0).Reason, kNonNestableNoSheetHoldsIt);
  EXPECT_FALSE(FileExists(PlateNestingWorkFileName(work, "81234", 9, ".Bst")).Present());
}

// The length is given because the text contains zero bytes: without it the string would end after
// its first byte. The count promises one stock sheet whose words do not follow, and the reader
// must throw instead of returning half a result.
TEST(PlateNestingResultFile, AResultThatEndsEarlyIsRefused) {
  const std::string bytes("\x01\x00\x00\x00\x00\x00\x01\x00",
                          8);  // presence, then one stock sheet and nothing
  EXPECT_THROW(ParsePlateNestingResult(bytes, "Plates_0001.Nst"), KvError);
}

}  // namespace
}  // namespace kv
