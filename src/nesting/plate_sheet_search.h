#pragma once
// The search for the best layouts of one stock sheet: a depth-first search
// with backtracking that places one piece a level, at the corner of a free
// rectangle, choosing among a few ranked options; every full sheet or dead
// end is a finished layout, ranked by waste against the best kept so far.
// Bounded by a time budget (or a work budget, see nesting_run_control.h),
// by a number of options a level that grows with the intensity level, and
// by restarts that spend the rest of the effort on other depths; the
// caller may cap that budget and hand in the budget of its group, which
// ends the search at the step that spends it. On a sheared sheet every
// placement must leave a layout that cuts as wide as the kerf can separate
// right across: an option that would not is passed over for the level's
// next one.
#include <cstdint>
#include <vector>

#include "nesting/nesting_run_control.h"
#include "nesting/plate_sheet_layout.h"

namespace kv {

constexpr int kMaxPiecesPerSheet = 500;
constexpr int kMaxPieceSizes = 127;

struct SheetSearchRequest {
  int Width = 0;
  int Length = 0;
  bool Flip = false;
  int Kerf = 0;
  int IntensityLevel = 3;  // 1..10
  // Scoring a candidate sheet: a 4-second budget, one sweep, no restarts.
  bool Trial = false;
  // The engine's first stage: layouts without a piece of the largest size rank last.
  bool FirstStage = false;
  bool Sheared = false;
  // How many layouts to keep, best first.
  int Limit = 1;
  // The caller's cap on the search's own budget, in milliseconds (or steps
  // turned into milliseconds); below 0 the budget stands alone. Checked
  // where the budget is, after a layout is finished.
  std::int64_t AllowedMilliseconds = -1;
};

// Search steps counted across calls (the engine's pass counter) and the
// run's control; Aborted is set when the abort flag stopped the search.
struct SheetSearchContext {
  const NestingRunControl& Control;
  std::int64_t& Steps;
  // Reported (with the steps filled in) every few thousand steps; may be null.
  NestingProgress* Report = nullptr;
  // The group's budget, checked at every step; may be null.
  const NestingBudget* Group = nullptr;
  bool Aborted = false;
  // The group's budget ran out during the search.
  bool OutOfBudget = false;
};

// The options a level may try at each intensity level 1..10.
int BranchingLimitOfIntensity(int intensityLevel);
// Seconds of one search: 4 in trial mode, else
// Trunc((intensity + 9 + N div 10 + sheet area div 32 square feet) x 0.875).
int SheetSearchTimeBudget(const SheetSearchRequest& request, int pieceLimit);

// The best layouts found, at most request.Limit, best first; empty when no
// item fits the sheet. Returns early on an abort (context.Aborted) or when
// the group's budget is spent (context.OutOfBudget; the layout in hand is
// ranked with the others).
std::vector<SheetLayout> PlaceItemsOnStockSheet(const SheetSearchRequest& request,
                                                const std::vector<SheetSearchItem>& items,
                                                SheetSearchContext& context);

}  // namespace kv
