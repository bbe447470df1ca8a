/*
 * Steps a list through its permutations in place: phase_ alternates a swap of the first two
 * positions with a counter-driven step, so the caller must pass the same vector back untouched.
 */
#include "nesting/stock_order_permutations.h"

#include <algorithm>

namespace kv {

StockOrderPermutations::StockOrderPermutations(int count)
    : m_(count), c_(static_cast<std::size_t>(count) + 2, 0) {}

bool StockOrderPermutations::Next(std::vector<int>& order) {
  // After a false return, the next call starts a new round from whatever order holds then.
  if (done_) {
    std::fill(c_.begin(), c_.end(), 0);
    phase_ = true;
    done_ = false;
  }
  // Positions are 1-based as in the counters.
  auto at = [&](int position) -> int& { return order[static_cast<std::size_t>(position - 1)]; };
  if (phase_) {
    if (m_ <= 1) {
      done_ = true;
      return false;
    }
    phase_ = false;
    std::swap(at(1), at(2));
    return true;
  }
  phase_ = true;
  ++c_[2];
  int u = 2;
  // Full counters carry upwards: with three items, c_[2] reaching 3 is reset and c_[3] is raised;
  // u is then 3, which ends the round.
  while (u < c_[static_cast<std::size_t>(u)]) {
    c_[static_cast<std::size_t>(u)] = 0;
    ++u;
    if (u > m_) break;
    ++c_[static_cast<std::size_t>(u)];
  }
  if (u < m_) {
    std::swap(at(u + 1), at(c_[static_cast<std::size_t>(u)]));
    std::reverse(order.begin(), order.begin() + u);
    return true;
  }
  done_ = true;
  return false;
}

}  // namespace kv
