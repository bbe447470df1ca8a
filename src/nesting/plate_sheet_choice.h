#pragma once
// The shop's absolute longest stock in the choice of a plate group's next
// stock sheet. A sheet longer (or wider) than it is handled only when the
// pieces need it: while some candidate sheet lies within the limit (both
// sides) and no piece left is longer than the limit, the candidates over it
// are left out.
// The engine's sheet search and its plan on shelves choose by this one rule,
// so neither ever prefers a sheet the other may not take.
#include <cstddef>
#include <vector>

namespace kv {

struct CandidateSheet {
  int Width = 0;
  int Length = 0;
};

// The positions in candidates of the sheets that stay in the choice, in
// order. longestPieceSide is the longest side of any piece left.
std::vector<std::size_t> SheetsTheShopMayTake(const std::vector<CandidateSheet>& candidates,
                                              int longestPieceSide, int absoluteLongest);

}  // namespace kv
