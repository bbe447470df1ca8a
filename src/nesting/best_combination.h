#pragma once
// The best combination of pieces for one stock length: the pieces whose
// lengths plus the kerfs between them leave the smallest remainder of the
// capacity. Ties go to the combination with the fewest pieces, then to the
// one with the longer pieces first (compared piece by piece, longest first).
// With F forced pieces the combination starts with the greedy choices: the
// longest remaining piece, then each time the longest that still fits.
//
// The search is exact. Used length of pieces l1..lt is sum(l) + (t-1)*kerf,
// so with weights w = l + kerf it is a bounded subset sum under capacity +
// kerf: sets of reachable sums (bit sets, one per suffix of the lengths)
// give the best reachable sum at once, and a depth-first walk that only
// enters branches that can still reach that sum finds the fewest pieces and
// the longest-first order. Its steps are counted and its time limit is
// checked inside the walk; when the limit stops the walk, the remainder is
// still the best, the tie-break the best found so far.
#include <vector>

#include "nesting/nest_work_meter.h"

namespace kv {

struct TLengthCount {
  int Length = 0;  // sixteenths
  int Count = 0;   // pieces of that length on hand
};

// How long a search for the best combination of lengths may run.
constexpr double kSearchTimeLimitSeconds = 360.0;

struct TCombinationSearch {
  int Capacity = 0;  // stock length less the safety buffer
  int Kerf = 0;
  int Forced = 1;  // F: 0..3
  int MaxPieces = 500;
  double TimeLimitSeconds = kSearchTimeLimitSeconds;
};

struct TBestCombination {
  bool Found = false;
  int Remaining = 0;         // capacity - used length
  std::vector<int> Lengths;  // non-increasing
  bool TimedOut = false;     // the tie-break walk was stopped by the time limit
};

// lengths: distinct lengths, longest first, counts above 0.
TBestCombination FindBestCombinationForStock(const std::vector<TLengthCount>& lengths,
                                             const TCombinationSearch& search, NestWorkMeter& meter);

}  // namespace kv
