/*
 * Checks the search for the pieces that best fill one stock length, and the generator of stock
 * orders. Find turns plain lengths into the counted groups the search takes and runs it under a
 * step limit. Its answers are held against hand-worked cases and, on small random groups, against
 * a brute-force walk that ranks fits by the same rules. Two larger inputs check that the search
 * ends within its steps and that a tight limit does not worsen the remainder.
 */
#include "nesting/best_combination.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "nesting/stock_order_permutations.h"

namespace kv {
namespace {

// Sorts a copy longest first, so equal lengths become neighbours and fold into one group: 50, 100,
// 50 gives 100 once and 50 twice. BruteForce relies on this order for its last tie-break.
std::vector<TLengthCount> Pieces(std::vector<int> lengths) {
  std::sort(lengths.begin(), lengths.end(), std::greater<int>());
  std::vector<TLengthCount> counts;
  for (int l : lengths) {
    if (!counts.empty() && counts.back().Length == l)
      ++counts.back().Count;
    else
      counts.push_back({l, 1});
  }
  return counts;
}

TBestCombination Find(const std::vector<int>& lengths, int capacity, int kerf, int forced) {
  NestWorkMeter meter({1000000, nullptr}, {});
  TCombinationSearch search;
  search.Capacity = capacity;
  search.Kerf = kerf;
  search.Forced = forced;
  return FindBestCombinationForStock(Pieces(lengths), search, meter);
}

// An empty expected list means that nothing is found; remaining is then not compared.
struct Case {
  const char* name;
  std::vector<int> pieces;
  int capacity, kerf, forced;
  std::vector<int> expected;
  int remaining;
};

TEST(BestCombination, CasesOfTheShop) {
  // In the fifth case first fit takes 60, 50, 25 and 14, which is 149 of 150, while 60, 45 and 45
  // fill it exactly.
  const Case cases[] = {
      {"first fit fills exactly", {100, 90, 50, 50, 50}, 240, 0, 1, {100, 90, 50}, 0},
      {"closing kerf is free", {49, 49}, 100, 2, 1, {49, 49}, 0},
      {"longest piece forced even when worse", {90, 50, 50}, 100, 0, 1, {90}, 10},
      {"without forcing the better fill wins", {90, 50, 50}, 100, 0, 0, {50, 50}, 0},
      // A search that starts at the first-fit count (4 pieces) misses these.
      {"fewer pieces than first fit fill exactly", {60, 50, 45, 45, 25, 14}, 150, 0, 1, {60, 45, 45}, 0},
      {"two pieces fill what first fit leaves 1 of", {60, 50, 50, 30, 9}, 100, 0, 0, {50, 50}, 0},
      {"equal remainder: fewest pieces", {60, 40, 30, 30}, 100, 0, 0, {60, 40}, 0},
      {"equal remainder and count: longest first", {70, 60, 50, 40, 30, 20}, 90, 0, 0, {70, 20}, 0},
      {"two forced pieces", {80, 70, 20, 15, 10}, 170, 0, 2, {80, 70, 20}, 0},
      {"nothing fits", {120}, 100, 0, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TBestCombination best = Find(c.pieces, c.capacity, c.kerf, c.forced);
    EXPECT_EQ(best.Found, !c.expected.empty());
    EXPECT_EQ(best.Lengths, c.expected);
    if (best.Found) {
      EXPECT_EQ(best.Remaining, c.remaining);
    }
  }
}

// Every multiset of the pieces, by brute force: the smallest remainder, then
// the fewest pieces, then the longest pieces first.
std::vector<int> BruteForce(const std::vector<TLengthCount>& counts, int capacity, int kerf) {
  std::vector<int> best;
  // One more than any remainder can be, so the first combination that fits is taken.
  int bestRemaining = capacity + 1;
  std::vector<int> take(counts.size(), 0);
  std::function<void(std::size_t)> walk = [&](std::size_t i) {
    if (i == counts.size()) {
      std::vector<int> lengths;
      for (std::size_t k = 0; k < counts.size(); ++k)
        lengths.insert(lengths.end(), take[k], counts[k].Length);
      // Taking no piece is not an answer, so best stays empty when nothing fits.
      if (lengths.empty()) return;
      // Starting one kerf below zero charges kerfs only between pieces: 49 and 49 with kerf 2 use
      // -2 + 51 + 51 = 100.
      int used = -kerf;
      for (int l : lengths) used += l + kerf;
      if (used > capacity) return;
      const int remaining = capacity - used;
      // The vector comparison means longest first only because lengths is built in the descending
      // order of counts.
      const bool better = remaining < bestRemaining ||
                          (remaining == bestRemaining && (lengths.size() < best.size() ||
                                                          (lengths.size() == best.size() && lengths > best)));
      if (better) {
        best = lengths;
        bestRemaining = remaining;
      }
      return;
    }
    for (int x = 0; x <= counts[i].Count; ++x) {
      take[i] = x;
      walk(i + 1);
    }
    take[i] = 0;
  };
  walk(0);
  return best;
}

TEST(BestCombination, AgreesWithEveryMultisetOnRandomGroups) {
  // The fixed seed gives the same groups on each run, so a failing round can be repeated.
  std::mt19937 random(27);
  for (int round = 0; round < 400; ++round) {
    // At most six groups of up to three pieces keep the brute force to 4^6 = 4096 combinations a
    // round. A length drawn twice is merged by Pieces, which only lowers that.
    const int distinct = 1 + static_cast<int>(random() % 6);
    std::vector<int> lengths;
    for (int d = 0; d < distinct; ++d) {
      const int length = 5 + static_cast<int>(random() % 120);
      const int count = 1 + static_cast<int>(random() % 3);
      lengths.insert(lengths.end(), count, length);
    }
    const int capacity = 50 + static_cast<int>(random() % 300);
    const int kerf = static_cast<int>(random() % 3);
    const auto counts = Pieces(lengths);
    const TBestCombination best = Find(lengths, capacity, kerf, 0);
    const std::vector<int> expected = BruteForce(counts, capacity, kerf);
    ASSERT_EQ(best.Lengths, expected) << "round " << round << " capacity " << capacity << " kerf " << kerf;
  }
}

// Whole-inch lengths with a 1/8" kerf can never fill 40 feet exactly, which
// made a level-by-level enumeration walk every combination of each count.
TEST(BestCombination, ManyDistinctLengthsEndAtOnce) {
  std::vector<int> lengths;
  // Lengths are in sixteenths of an inch: 40 feet is 480 * 16 = 7680 and the 1/8" kerf is 2.
  for (int inches = 12; inches < 12 + 150; ++inches) lengths.insert(lengths.end(), 2, inches * 16);
  NestWorkMeter meter({1000000, nullptr}, {});
  TCombinationSearch search{7680, 2, 1, 500, 360.0};
  const TBestCombination best = FindBestCombinationForStock(Pieces(lengths), search, meter);
  ASSERT_TRUE(best.Found);
  EXPECT_FALSE(best.TimedOut);
  // Less than one inch is left over.
  EXPECT_LT(best.Remaining, 16);
  // Staying below the meter's limit shows the search ended by itself.
  EXPECT_LT(meter.Steps(), 1000000);
}

TEST(BestCombination, TimeLimitIsCheckedInsideTheSearch) {
  std::vector<int> lengths;
  for (int inches = 12; inches < 12 + 150; ++inches) lengths.insert(lengths.end(), 3, inches * 16 + 1);
  // A limit of a few steps stops the tie-break walk; the remainder is still the best one.
  NestWorkMeter meter({1000, nullptr}, {});
  TCombinationSearch search{7680, 2, 0, 500, 0.001};
  const TBestCombination best = FindBestCombinationForStock(Pieces(lengths), search, meter);
  // The reference run gets its own meter, with the larger step limit, and below a long time limit.
  NestWorkMeter unlimited({1000000, nullptr}, {});
  search.TimeLimitSeconds = 360.0;
  const TBestCombination exact = FindBestCombinationForStock(Pieces(lengths), search, unlimited);
  ASSERT_TRUE(best.Found);
  // Only the remainders are compared, since a tie-break cut short may settle on other pieces with
  // the same remainder.
  EXPECT_EQ(best.Remaining, exact.Remaining);
}

TEST(StockOrderPermutations, GivesEveryOrderOnce) {
  for (int m = 1; m <= 6; ++m) {
    std::vector<int> order(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) order[static_cast<std::size_t>(i)] = i;
    // The starting order counts as the first one; Next then has to supply the other m! - 1, five
    // for m = 3.
    std::vector<std::vector<int>> seen{order};
    StockOrderPermutations permutations(m);
    while (permutations.Next(order)) seen.push_back(order);
    // Sorting brings equal orders together, which unique needs, as it drops only neighbouring
    // duplicates.
    std::sort(seen.begin(), seen.end());
    int factorial = 1;
    for (int i = 2; i <= m; ++i) factorial *= i;
    EXPECT_EQ(static_cast<int>(seen.size()), factorial) << m;
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << m;
  }
}

}  // namespace
}  // namespace kv
