/*
 * Narrows the choice by returning positions, so the caller's list stays unchanged; no candidates
 * give an empty result.
 */
#include "nesting/plate_sheet_choice.h"

namespace kv {

std::vector<std::size_t> SheetsTheShopMayTake(const std::vector<CandidateSheet>& candidates,
                                              int longestPieceSide, int absoluteLongest) {
  bool someShort = false, someLonger = false;
  // Only length counts here: with a limit of 240, a sheet 288 wide and 200 long is short, yet
  // stays out of within.
  for (const CandidateSheet& c : candidates) (c.Length <= absoluteLongest ? someShort : someLonger) = true;
  std::vector<std::size_t> all, within;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    all.push_back(i);
    if (candidates[i].Width <= absoluteLongest && candidates[i].Length <= absoluteLongest)
      within.push_back(i);
  }
  const bool drop = someShort && someLonger && longestPieceSide <= absoluteLongest;
  // Dropping every candidate would end the group with its pieces unplaced.
  return drop && !within.empty() ? within : all;
}

}  // namespace kv
