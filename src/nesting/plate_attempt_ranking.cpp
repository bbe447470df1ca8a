#include "nesting/plate_attempt_ranking.h"

#include <algorithm>

namespace kv {

bool BetterAttempt(const AttemptTotals& a, const AttemptTotals& best) {
  if (a.UnnestedArea != best.UnnestedArea) return a.UnnestedArea < best.UnnestedArea;
  if (a.Waste != best.Waste) return a.Waste < best.Waste;
  return a.SheetsLongerThanPreferred < best.SheetsLongerThanPreferred;
}

bool GroupPlanChoice::Offer(const AttemptTotals& a, bool withinLongest) {
  if (withinLongest)
    unnestedWithinLongest_ = std::min(unnestedWithinLongest_, a.UnnestedArea);
  else if (a.UnnestedArea >= unnestedWithinLongest_)
    return false;
  if (haveBest_ && !BetterAttempt(a, best_)) return false;
  best_ = a;
  haveBest_ = true;
  return true;
}

}  // namespace kv
