#pragma once
// A plain plan for a group that the engine starts from and falls back on:
// pieces laid on shelves. Pieces go tallest shelf first; each goes on the
// open shelf it fits best (the least height to spare), else on a new shelf
// of an open sheet, else on a new sheet: the largest left that holds it
// among the sheets the shop may take (plate_sheet_choice.h), as the sheet
// search chooses them.
// Shelves are cut right across the sheet and pieces off each shelf, so
// every sheet of the plan can be sheared; the kerf is kept between
// neighbours, pieces turn only where the sheet allows it, and no sheet is
// used more often than the stock holds.
#include <vector>

#include "nesting/plate_sheet_choice.h"
#include "nesting/plate_sheet_layout.h"

namespace kv {

struct ShelfPlanStock {
  int Width = 0;
  int Length = 0;
  int Quantity = 0;
  bool Flip = false;
  int Kerf = 0;
};

// Consecutive sheets with the same layout come as one, with a repeat count.
struct ShelfPlanSheet {
  int Stock = 0;  // index into the stocks handed in
  int Repeats = 1;
  SheetLayout Layout;
};

// Pieces that no sheet left can hold are left out of the plan.
// absoluteLongest is the shop's absolute longest stock, sixteenths, or
// kNoLongestStock for a plan that may take any sheet.
std::vector<ShelfPlanSheet> PlanSheetsOnShelves(const std::vector<SheetSearchItem>& items,
                                                const std::vector<ShelfPlanStock>& stocks,
                                                int maxPiecesPerSheet, int absoluteLongest);

}  // namespace kv
