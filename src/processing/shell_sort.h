#pragma once
// The Shell sort that gives the sorted files their order. The orders it is
// used with are not strict weak orderings (size_order.h), so the result
// depends on the exact sequence of comparisons: this is the one sequence
// every sorted file of the system was made with, and no other sort may stand
// in for it. Positions 0..count-1; the first gap is count - 1, each later gap
// half the one before (rounded down) down to 1; for each gap every start k
// from 0 to count - 1 - gap sinks its entry back by the gap while it is out
// of order against the entry one gap after it.
#include <cstddef>
#include <utility>
#include <vector>

namespace kv {

// outOfOrder(x, y): the entry holding x must come after the one holding y.
// beforePass() runs at the start of every gap pass; when it returns false
// the sort stops there and ShellSort returns false, the entries partly sorted.
template <class T, class OutOfOrder, class BeforePass>
bool ShellSort(std::vector<T>& entries, OutOfOrder outOfOrder, BeforePass beforePass) {
  const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(entries.size());
  if (count < 2) return true;
  for (std::ptrdiff_t gap = count - 1; gap >= 1; gap /= 2) {
    if (!beforePass()) return false;
    for (std::ptrdiff_t k = 0; k + gap < count; ++k) {
      for (std::ptrdiff_t j = k; j >= 0 && outOfOrder(entries[static_cast<std::size_t>(j)],
                                                      entries[static_cast<std::size_t>(j + gap)]);
           j -= gap) {
        std::swap(entries[static_cast<std::size_t>(j)], entries[static_cast<std::size_t>(j + gap)]);
      }
    }
  }
  return true;
}

}  // namespace kv
