#pragma once
// The free rectangles of a partly filled sheet where the sheet search may put
// its next piece: each grows from a free stretch on the line just outside an
// edge of a placed piece, away from that edge, up to the nearest piece or the
// sheet border, and is pulled in by the kerf where it faces a piece.
#include <vector>

#include "nesting/plate_sheet_layout.h"

namespace kv {

constexpr int kMaxFreeRectangles = 100;

struct FreeRectangle {
  int X = 1;
  int Y = 1;
  int Across = 0;
  int Along = 0;
  long long Area = 0;
  int Score = 0;
};

// The smallest pieces still to nest, over all of the group's items with
// pieces left: a rectangle that cannot hold them is of no use.
struct SmallestPieceDimensions {
  long long Area = 0;
  int Width = 0;
  int Length = 0;
  int Smallest = 0;        // of all widths and lengths together
  int SecondSmallest = 0;  // the next of them (the same value when it occurs twice)
};

SmallestPieceDimensions FindSmallestPieceDimensions(const std::vector<SheetSearchItem>& items);

// At most kMaxFreeRectangles, in the order found (below, above, left of,
// right of the pieces). Scored only with scoring (the second sweep); else
// every score is 0.
std::vector<FreeRectangle> FindCandidateRectangles(const std::vector<PlacedPiece>& pieces, int width,
                                                   int length, bool flip, int kerf,
                                                   const SmallestPieceDimensions& smallest, bool scoring);

}  // namespace kv
