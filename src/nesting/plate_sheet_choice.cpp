#include "nesting/plate_sheet_choice.h"

namespace kv {
namespace {

bool Within(const CandidateSheet& c, int absoluteLongest) {
  return c.Width <= absoluteLongest && c.Length <= absoluteLongest;
}

}  // namespace

std::vector<std::size_t> SheetsTheShopMayTake(const std::vector<CandidateSheet>& candidates,
                                              int longestPieceSide, int absoluteLongest) {
  // A sheet within the limit on both sides must stay, or the choice would be
  // left with none.
  bool someWithin = false, someOver = false;
  for (const CandidateSheet& c : candidates) (Within(c, absoluteLongest) ? someWithin : someOver) = true;
  const bool dropOver = someWithin && someOver && longestPieceSide <= absoluteLongest;
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (!dropOver || Within(candidates[i], absoluteLongest)) kept.push_back(i);
  return kept;
}

}  // namespace kv
