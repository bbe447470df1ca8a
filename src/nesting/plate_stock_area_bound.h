#pragma once
// A lower bound for a group's plan: the least total area of stock sheets,
// taken from what is on hand, that is at least the area of its pieces. No
// plan that places every piece can use less, so a plan that uses no more
// cannot be bettered (waste counts sheet area less piece area).
#include <cstdint>
#include <vector>

namespace kv {

struct StockAreaOnHand {
  std::int64_t Area = 0;
  int Quantity = 0;
};

// Counts of each size are searched exhaustively while the search stays
// small; past that the piece area itself is returned, a weaker bound.
std::int64_t LeastStockAreaHolding(std::int64_t pieceArea, const std::vector<StockAreaOnHand>& stocks);

}  // namespace kv
