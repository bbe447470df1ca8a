#pragma once
// A lower bound for a group's plan in the terms plans are ranked by: the
// least total area of stock sheets, taken from what is on hand, that can
// hold the group's pieces, and the fewest sheets longer than the preferred
// length among the choices of that area. A plan that reaches both cannot be
// bettered (waste counts sheet area less piece area), so its search can stop;
// one that does not may still be the best, and the search goes on.
//
// What a sheet can hold is counted from its usable sides. Any layout can be
// pushed towards one corner until every piece rests on the sheet's edge or
// on a piece, each piece's offset is then a sum of sizes of other pieces, so
// only the largest sum of piece sizes that fits a side can be filled: the
// strip beyond it stays empty in every layout. The kerf lies between pieces
// that face each other across one direction (the sheet's edge needs none),
// not between diagonal neighbours, so it is counted in one direction at a
// time, giving two measures that must both fit:
//  - across: each piece's width plus the kerf, times its length, within the
//    largest sum of widths plus kerfs up to the sheet's width plus one kerf,
//    times the largest sum of lengths up to the sheet's length;
//  - along: the same with width and length exchanged.
// A piece may lie turned only on a sheet that allows turning.
#include <cstdint>
#include <vector>

namespace kv {

struct PieceToHold {
  int Width = 0;  // across the sheet unless turned
  int Length = 0;
  int Quantity = 0;
};

struct SheetOnHand {
  int Width = 0;
  int Length = 0;
  int Quantity = 0;
  int Kerf = 0;
  bool Turning = false;  // pieces may lie turned on it
  bool LongerThanPreferred = false;
};

struct LeastStockForPieces {
  std::int64_t Area = 0;
  std::int64_t SheetsLongerThanPreferred = 0;
};

// Counts of each sheet are searched exhaustively while the search stays
// small; past that, or when the sheets on hand cannot hold the pieces, the
// pieces' own area with no long sheet is returned, a weaker bound.
LeastStockForPieces LeastStockHolding(const std::vector<PieceToHold>& pieces,
                                      const std::vector<SheetOnHand>& sheets);

// The largest sum of the sizes, each used up to its count, that is at most
// limit (0 when none fits).
struct SizeAndCount {
  int Size = 0;
  std::int64_t Count = 0;
};
int LargestSumWithin(const std::vector<SizeAndCount>& sizes, int limit);

}  // namespace kv
