#include "nesting/plate_attempt_ranking.h"

#include <algorithm>

namespace kv {

bool BetterAttempt(const AttemptTotals& a, const AttemptTotals& best) {
  if (a.UnnestedArea != best.UnnestedArea) return a.UnnestedArea < best.UnnestedArea;
  if (a.Waste != best.Waste) return a.Waste < best.Waste;
  return a.SheetsLongerThanPreferred < best.SheetsLongerThanPreferred;
}

bool GroupPlanChoice::Offer(const AttemptTotals& a, bool withinLongest) {
  bool taken = false;
  if (withinLongest) {
    unnestedWithinLongest_ = std::min(unnestedWithinLongest_, a.UnnestedArea);
    // A plan over the limit is the plan only while it leaves less unnested
    // area than every plan within it: one within that leaves as little wins.
    taken =
        !haveBest_ || (bestWithinLongest_ ? BetterAttempt(a, best_) : a.UnnestedArea <= best_.UnnestedArea);
  } else {
    taken = a.UnnestedArea < unnestedWithinLongest_ && (!haveBest_ || BetterAttempt(a, best_));
  }
  if (!taken) return false;
  best_ = a;
  haveBest_ = true;
  bestWithinLongest_ = withinLongest;
  return true;
}

}  // namespace kv
