#pragma once
// The shop's absolute longest stock in the choice of a plate group's next
// stock sheet. A sheet over it is handled only when the pieces need it:
// while some candidate sheet is at most the limit long, another is longer,
// and no piece left is wider or longer than the limit, every candidate wider
// or longer than the limit is left out. A sheet over the limit by its width
// alone is no reason to drop anything, and the drop never leaves the choice
// with no sheet at all (every candidate is then kept).
// The engine's sheet search and its plan on shelves choose by this one rule,
// so neither ever prefers a sheet the other may not take.
#include <climits>
#include <cstddef>
#include <vector>

namespace kv {

struct CandidateSheet {
  int Width = 0;
  int Length = 0;
};

// A limit no sheet is longer than: the rule then keeps every sheet.
constexpr int kNoLongestStock = INT_MAX;

// The positions in candidates of the sheets that stay in the choice, in
// order. longestPieceSide is the longest side of any piece left.
std::vector<std::size_t> SheetsTheShopMayTake(const std::vector<CandidateSheet>& candidates,
                                              int longestPieceSide, int absoluteLongest);

}  // namespace kv
