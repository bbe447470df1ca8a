#pragma once
// The orders in which the limited-stock optimisation fills the stock lengths
// of one mix: every permutation of the list, each reached from the one
// before by swapping two positions and reversing a prefix. The first order
// is the list as given.
#include <vector>

namespace kv {

class StockOrderPermutations {
 public:
  explicit StockOrderPermutations(int count);
  // Turns order into the next permutation; false (order unchanged or
  // partly changed) when every permutation has been given.
  bool Next(std::vector<int>& order);

 private:
  int m_;
  std::vector<int> c_;
  bool phase_ = true;
  bool done_ = true;
};

}  // namespace kv
