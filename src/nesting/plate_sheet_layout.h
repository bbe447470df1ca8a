#pragma once
// A layout of pieces on one stock sheet, as the sheet search builds it and
// the plate-nesting engine commits it. Sizes and positions are sixteenths of
// an inch; x runs across the sheet's width, y along its length, both from 1.
// A piece covers x .. x + across - 1 and y .. y + along - 1.
#include <cstdint>
#include <vector>

namespace kv {

struct PlacedPiece {
  int SizeIndex = 0;  // into the piece-size table of the search that placed it
  int X = 1;
  int Y = 1;
  int Across = 0;
  int Along = 0;
};

struct SheetLayout {
  int Width = 0;
  int Length = 0;
  std::int64_t Area = 0;
  bool Flip = false;
  int Kerf = 0;
  std::vector<PlacedPiece> Pieces;
  // Sheet area minus the areas of the pieces; the kerf is not subtracted.
  std::int64_t Waste = 0;
  // Holds a piece of the largest size (ranked first in the first stage).
  bool HasLargestSize = false;
};

// What the search may place: the group's items with pieces left, in the
// engine's order (thickest, then largest area first).
struct SheetSearchItem {
  int Width = 0;
  int Length = 0;
  int PiecesLeft = 0;
};

}  // namespace kv
