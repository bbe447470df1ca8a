#pragma once
// What a plate group's attempt has done, and which complete attempt becomes
// the group's plan: the least unnested area, then the least waste, then the
// fewest sheets longer than the preferred longest stock.
//
// The shop's absolute longest stock never costs a piece: an attempt that took
// sheets over it regardless (see plate_sheet_choice.h) becomes the plan only
// when it leaves strictly less unnested area than every complete attempt made
// within it, so a plan over the limit that merely wastes less, or places as
// much, never overrides one within it, whichever was offered first.
#include <climits>
#include <cstdint>

namespace kv {

constexpr std::int64_t kLargestAttemptValue = LLONG_MAX;

struct AttemptTotals {
  std::int64_t UnnestedArea = kLargestAttemptValue;
  std::int64_t Waste = kLargestAttemptValue;
  std::int64_t SheetsLongerThanPreferred = kLargestAttemptValue;
  std::int64_t StockArea = kLargestAttemptValue;
  std::int64_t Sheets = 0;
  std::int64_t PiecesCommitted = 0;
  std::int64_t UnplacedPieces = 0;
  int FirstStock = 0;
};

// Taken in this order the comparison is strict: which attempt wins never
// depends on the order in which the attempts were made.
bool BetterAttempt(const AttemptTotals& a, const AttemptTotals& best);

// The group's best plan so far, and the least unnested area of the complete
// attempts within the absolute longest.
class GroupPlanChoice {
 public:
  // Whether the complete attempt a becomes the group's plan; it then is.
  bool Offer(const AttemptTotals& a, bool withinLongest);
  bool HaveBest() const { return haveBest_; }
  const AttemptTotals& Best() const { return best_; }
  // The least unnested area of a complete attempt within the limit.
  std::int64_t UnnestedWithinLongest() const { return unnestedWithinLongest_; }

 private:
  AttemptTotals best_;
  bool haveBest_ = false;
  bool bestWithinLongest_ = true;
  std::int64_t unnestedWithinLongest_ = kLargestAttemptValue;
};

}  // namespace kv
