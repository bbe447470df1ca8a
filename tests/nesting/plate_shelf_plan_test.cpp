// The plan on shelves that the plate engine starts from: which stock sheets
// it opens under the shop's absolute longest stock, by the same rule as the
// engine's sheet search.
#include "nesting/plate_shelf_plan.h"

#include <gtest/gtest.h>

#include "nesting/plate_sheet_choice.h"

namespace kv {
namespace {

constexpr int kFoot = 192;
constexpr int kInch = 16;

TEST(PlateSheetChoice, SheetsOverTheAbsoluteLongestOnlyWhenThePiecesNeedThem) {
  const CandidateSheet w96x40{96 * kInch, 40 * kFoot}, w96x20{96 * kInch, 20 * kFoot},
      w96x10{96 * kInch, 10 * kFoot}, wide{25 * kFoot, 10 * kFoot};
  const struct {
    const char* what;
    std::vector<CandidateSheet> candidates;
    int longestPiece;
    std::vector<std::size_t> kept;
    int absoluteLongest = 20 * kFoot;
  } cases[] = {
      {"a longer sheet goes while one within is left", {w96x40, w96x20, w96x10}, 156 * kInch, {1, 2}},
      {"exactly the limit is within", {w96x20, w96x40}, 20 * kFoot, {0}},
      {"a piece longer than the limit keeps every sheet", {w96x40, w96x20}, 20 * kFoot + 1, {0, 1}},
      {"nothing within: every sheet stays", {w96x40}, 10 * kFoot, {0}},
      {"a sheet over the limit by its width alone drops nothing", {wide, w96x10}, 5 * kFoot, {0, 1}},
      {"a longer sheet drops the wide one too", {wide, w96x40, w96x10}, 5 * kFoot, {2}},
      {"a drop that would leave no sheet drops nothing", {wide, w96x40}, 5 * kFoot, {0, 1}},
      {"no limit drops nothing", {w96x40, w96x20}, 5 * kFoot, {0, 1}, kNoLongestStock},
      {"no candidates", {}, 10 * kFoot, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SheetsTheShopMayTake(c.candidates, c.longestPiece, c.absoluteLongest), c.kept) << c.what;
}

struct PlanCase {
  const char* what;
  std::vector<SheetSearchItem> items;
  std::vector<ShelfPlanStock> stocks;
  int absoluteLongest;
  // Sheets of the plan by stock index, repeats counted.
  std::vector<int> sheetsOfStock;
  int piecesLeftOut = 0;
};

TEST(PlateShelfPlan, SheetsAreChosenUnderTheAbsoluteLongestStock) {
  const int limit = 20 * kFoot;
  const ShelfPlanStock fortyFoot{96 * kInch, 40 * kFoot, 1, true, 0};
  const ShelfPlanStock twentyFoot{96 * kInch, 20 * kFoot, 9, true, 0};
  const PlanCase cases[] = {
      // Three pieces of 96 x 156 1/4 in: one 40-ft sheet would hold them all
      // on less stock, but the shop takes it only for a piece that needs it.
      {"three 20-ft sheets, not the 40-ft one",
       {{96 * kInch, 2500, 3}},
       {fortyFoot, twentyFoot},
       limit,
       {0, 3}},
      {"a piece longer than the limit takes the 40-ft sheet, and the rest go with it",
       {{96 * kInch, 25 * kFoot, 1}, {96 * kInch, 2500, 1}},
       {fortyFoot, twentyFoot},
       limit,
       {1, 0}},
      {"only sheets over the limit on hand", {{96 * kInch, 2500, 3}}, {fortyFoot}, limit, {1}},
      // The plan's last sheet is not traded for a smaller one the shop would not take.
      {"the last sheet stays within the limit",
       {{30 * kInch, 60 * kInch, 3}},
       {twentyFoot, {36 * kInch, 21 * kFoot, 1, false, 0}},
       limit,
       {1, 0}},
      // The sheet within the limit takes the tallest pieces first, and the
      // one piece only it holds is left; a plan on any sheet places it.
      {"a piece only the sheet within the limit holds",
       {{900, 3700, 2}, {1200, 300, 1}, {600, 3600, 1}},
       {{1536, 3840, 1, false, 0}, {1000, 7680, 5, false, 0}},
       3840,
       {1, 1},
       1},
      {"the same on any sheet",
       {{900, 3700, 2}, {1200, 300, 1}, {600, 3600, 1}},
       {{1536, 3840, 1, false, 0}, {1000, 7680, 5, false, 0}},
       kNoLongestStock,
       {1, 2}},
      {"the last sheet goes to a smaller one within the limit",
       {{30 * kInch, 60 * kInch, 3}},
       {twentyFoot, {36 * kInch, 19 * kFoot, 1, false, 0}},
       limit,
       {0, 1}},
  };
  for (const PlanCase& c : cases) {
    std::vector<int> sheets(c.stocks.size(), 0);
    int pieces = 0;
    for (const ShelfPlanSheet& sheet : PlanSheetsOnShelves(c.items, c.stocks, 500, c.absoluteLongest)) {
      sheets[static_cast<std::size_t>(sheet.Stock)] += sheet.Repeats;
      pieces += sheet.Repeats * static_cast<int>(sheet.Layout.Pieces.size());
    }
    int expectedPieces = 0;
    for (const SheetSearchItem& item : c.items) expectedPieces += item.PiecesLeft;
    EXPECT_EQ(sheets, c.sheetsOfStock) << c.what;
    EXPECT_EQ(pieces, expectedPieces - c.piecesLeftOut) << c.what;
  }
}

}  // namespace
}  // namespace kv
