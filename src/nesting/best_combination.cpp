/*
 * Picks pieces to cut from one stock length, aiming first at the smallest remainder, then at the
 * fewest pieces, then at the longest first. Forced pieces are set aside; each length left becomes
 * a weight of length plus kerf, and SuffixSums gives the largest sum that fits. TieBreakWalk then
 * looks for the pieces making that sum, under a node limit and a deadline. Where it gives up
 * without an answer to use, FewestPiecesTable and ChooseFromTable find one exactly, going down to
 * smaller sums if the piece limit demands it. The weights, counts and chosen numbers share one
 * index, and the weights must descend.
 */
#include "nesting/best_combination.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kv {
namespace {

using Bits = std::vector<std::uint64_t>;

// Sets of sums reachable with the lengths from index i on, for every i.
class SuffixSums {
 public:
  SuffixSums(const std::vector<int>& weights, const std::vector<int>& counts, int room)
      : room_(room),
        words_(static_cast<std::size_t>(room) / 64 + 1),
        bits_((weights.size() + 1) * words_, 0) {
    const std::size_t m = weights.size();
    Row(m)[0] = 1;
    // Row i is row i + 1 with the copies of length i added, so the rows are built from the empty
    // suffix, which reaches only 0, back to the whole list.
    for (std::size_t i = m; i-- > 0;) {
      std::copy(Row(i + 1), Row(i + 1) + words_, Row(i));
      if (weights[i] == 0) continue;
      int left = counts[i];
      // The copies go in as chunks of 1, 2, 4 and so on plus a remainder, whose subsets give every
      // number from 0 to the count: 6 copies become 1, 2 and 3.
      for (int chunk = 1; left > 0; chunk *= 2) {
        const int take = std::min(chunk, left);
        left -= take;
        const std::int64_t shift = static_cast<std::int64_t>(take) * weights[i];
        // Nothing is lost by stopping here: the earlier chunks already make up at least take - 1
        // copies, and take copies are more than the room holds.
        if (shift > room_) break;
        ShiftOr(Row(i), static_cast<std::size_t>(shift));
      }
    }
  }
  bool Has(std::size_t i, int sum) const {
    if (sum < 0 || sum > room_) return false;
    return (Row(i)[static_cast<std::size_t>(sum) / 64] >> (sum % 64)) & 1U;
  }
  // The largest reachable sum not above limit, or -1.
  int LargestAtMost(int limit) const {
    for (int s = std::min(limit, room_); s >= 0; --s) {
      const std::uint64_t word = Row(0)[static_cast<std::size_t>(s) / 64];
      const int bit = s % 64;
      // Keeps only the sums up to s. For s = 130 the word starts at 128 and bit is 2, so the mask
      // is 7 and leaves 128, 129 and 130; if none is reachable, the search goes on at 127.
      const std::uint64_t masked = bit == 63 ? word : word & ((std::uint64_t{2} << bit) - 1);
      if (masked == 0) {
        s -= bit;  // skip the rest of this word
        continue;
      }
      return s - bit + (63 - __builtin_clzll(masked));
    }
    return -1;
  }

 private:
  std::uint64_t* Row(std::size_t i) { return bits_.data() + i * words_; }
  const std::uint64_t* Row(std::size_t i) const { return bits_.data() + i * words_; }
  void ShiftOr(std::uint64_t* row, std::size_t shift) {
    const std::size_t whole = shift / 64, part = shift % 64;
    // From the highest word down, so that the words read still hold the sums from before this
    // chunk. The other way round a chunk could be counted more than once.
    for (std::size_t j = words_; j-- > whole;) {
      std::uint64_t v = row[j - whole] << part;
      // With part 0 nothing is carried over, and a shift by 64 would be undefined.
      if (part != 0 && j > whole) v |= row[j - whole - 1] >> (64 - part);
      row[j] |= v;
    }
    // Clears the bits above room_ that the shift pushed into the last word; with room 100 it keeps
    // 37 bits, for the sums 64 to 100.
    const int topBits = room_ % 64 + 1;
    if (topBits < 64) row[words_ - 1] &= (std::uint64_t{1} << topBits) - 1;
  }

  int room_;
  std::size_t words_;
  Bits bits_;
};

// The walk for the fewest pieces, longest first, that make exactly the sum.
class TieBreakWalk {
 public:
  TieBreakWalk(const std::vector<int>& weights, const std::vector<int>& counts, const SuffixSums& sums,
               int maxPieces, NestWorkMeter& meter, double deadline, std::int64_t nodeLimit)
      : w_(weights),
        c_(counts),
        sums_(sums),
        maxPieces_(maxPieces),
        meter_(meter),
        deadline_(deadline),
        nodeLimit_(nodeLimit),
        current_(weights.size(), 0) {}

  // True means that some fill was found, not that it is proven the best: the caller has to ask
  // OverLimit and Stopped as well.
  bool Run(int sum) {
    bestCount_ = std::numeric_limits<int>::max();
    walked_ = 0;
    overLimit_ = false;
    Walk(0, sum, 0);
    // Walk reports full blocks of 1024 nodes; this adds the rest, so 2500 nodes count as 1024 +
    // 1024 + 452.
    meter_.AddSteps(nodes_ % 1024);
    nodes_ = 0;
    return bestCount_ != std::numeric_limits<int>::max();
  }
  const std::vector<int>& Best() const { return best_; }
  bool Stopped() const { return stopped_; }
  // The walk gave up at its node limit before it could prove its answer.
  bool OverLimit() const { return overLimit_; }

 private:
  // Takes w_[from] as the largest weight left and rounds up: a rest of 1000 with weight 300 needs
  // at least 4 pieces. The answer for an impossible rest is half the maximum, so that adding the
  // pieces so far does not overflow.
  int LowerBound(int rest, std::size_t from) const {
    if (rest == 0) return 0;
    if (from >= w_.size() || w_[from] == 0) return std::numeric_limits<int>::max() / 2;
    return (rest + w_[from] - 1) / w_[from];
  }

  void Walk(std::size_t i, int rest, int pieces) {
    if (stopped_ || overLimit_) return;
    if (++walked_ > nodeLimit_) {
      overLimit_ = true;
      return;
    }
    if ((++nodes_ & 1023) == 0) {
      meter_.AddSteps(1024);
      if (meter_.AbortRequested() || meter_.Now() >= deadline_) stopped_ = true;
    }
    if (rest == 0) {
      // Strictly fewer, so among equal counts the first one found stays, which is the one with
      // more of the longer lengths.
      if (pieces > 0 && pieces < bestCount_) {
        bestCount_ = pieces;
        best_ = current_;
      }
      return;
    }
    if (i >= w_.size()) return;
    if (w_[i] == 0) {
      Walk(i + 1, rest, pieces);
      return;
    }
    const int most = std::min({c_[i], rest / w_[i], maxPieces_ - pieces});
    for (int x = most; x >= 0 && !stopped_ && !overLimit_; --x) {
      const int after = rest - x * w_[i];
      // Skips a rest that the later lengths cannot make. The sums know nothing of maxPieces_, so a
      // branch let through here can still end without a fill.
      if (!sums_.Has(i + 1, after)) continue;
      // Fewer of this length never lowers the bound: each piece given up needs at least one more later.
      if (pieces + x + LowerBound(after, i + 1) >= bestCount_) break;
      current_[i] = x;
      Walk(i + 1, after, pieces + x);
      // The entries past the current depth must be zero whenever current_ is copied to best_.
      current_[i] = 0;
    }
  }

  const std::vector<int>& w_;
  const std::vector<int>& c_;
  const SuffixSums& sums_;
  int maxPieces_;
  NestWorkMeter& meter_;
  double deadline_;
  std::int64_t nodeLimit_;
  std::int64_t walked_ = 0;
  bool overLimit_ = false;
  std::vector<int> current_;
  std::vector<int> best_;
  int bestCount_ = 0;
  std::int64_t nodes_ = 0;
  bool stopped_ = false;
};

// The fewest pieces for every sum, from each suffix of the lengths on: the
// exact answer when the walk above finds too many equally good fills.
class FewestPiecesTable {
 public:
  static constexpr std::uint16_t kNone = 0xFFFF;

  FewestPiecesTable(const std::vector<int>& weights, const std::vector<int>& counts, int room)
      : room_(room),
        width_(static_cast<std::size_t>(room) + 1),
        table_((weights.size() + 1) * width_, kNone) {
    const std::size_t m = weights.size();
    Row(m)[0] = 0;
    for (std::size_t i = m; i-- > 0;) {
      std::copy(Row(i + 1), Row(i + 1) + width_, Row(i));
      if (weights[i] == 0) continue;
      std::uint16_t* row = Row(i);
      int left = counts[i];
      for (int chunk = 1; left > 0; chunk *= 2) {
        const int take = std::min(chunk, left);
        left -= take;
        const std::int64_t shift = static_cast<std::int64_t>(take) * weights[i];
        if (shift > room_) break;
        const auto d = static_cast<std::size_t>(shift);
        // Downwards, so that row[sum - d] does not yet include this chunk.
        for (std::size_t sum = width_ - 1; sum >= d; --sum) {
          const std::uint16_t from = row[sum - d];
          // A stored count is always below the old value, so it can never reach kNone.
          if (from != kNone && from + take < row[sum]) row[sum] = static_cast<std::uint16_t>(from + take);
          if (sum == d) break;
        }
      }
    }
  }
  std::uint16_t Fewest(std::size_t i, int sum) const {
    return sum < 0 || sum > room_ ? kNone : Row(i)[static_cast<std::size_t>(sum)];
  }
  std::int64_t Cells() const { return static_cast<std::int64_t>(table_.size()); }

 private:
  std::uint16_t* Row(std::size_t i) { return table_.data() + i * width_; }
  const std::uint16_t* Row(std::size_t i) const { return table_.data() + i * width_; }

  int room_;
  std::size_t width_;
  std::vector<std::uint16_t> table_;
};

// The longest-first choice among the fewest pieces that make exactly sum.
bool ChooseFromTable(const FewestPiecesTable& table, const std::vector<int>& weights,
                     const std::vector<int>& counts, int sum, int maxPieces, std::vector<int>& chosen) {
  const std::uint16_t fewest = table.Fewest(0, sum);
  if (fewest == FewestPiecesTable::kNone || fewest == 0 || fewest > maxPieces) return false;
  chosen.assign(weights.size(), 0);
  int rest = sum, pieces = 0;
  for (std::size_t i = 0; i < weights.size() && rest > 0; ++i) {
    if (weights[i] == 0) continue;
    // Takes the largest x that still allows the minimum. For sum 8 from one 5, two 4s and one 3
    // the fewest is 2; x = 1 for the 5 leaves 3, which needs 1 more, so 5 + 3 wins over 4 + 4.
    for (int x = std::min(counts[i], rest / weights[i]); x >= 0; --x) {
      const std::uint16_t after = table.Fewest(i + 1, rest - x * weights[i]);
      if (after != FewestPiecesTable::kNone && pieces + x + after == fewest) {
        chosen[i] = x;
        pieces += x;
        rest -= x * weights[i];
        break;
      }
    }
  }
  return rest == 0;
}

}  // namespace

TBestCombination FindBestCombinationForStock(const std::vector<TLengthCount>& lengths,
                                             const TCombinationSearch& search, NestWorkMeter& meter) {
  TBestCombination result;
  const int kerf = search.Kerf;
  if (search.Capacity < 0) return result;
  const double deadline = meter.Now() + search.TimeLimitSeconds;

  std::vector<TLengthCount> pool;
  for (const auto& lc : lengths)
    if (lc.Count > 0) pool.push_back(lc);
  meter.AddSteps(static_cast<std::int64_t>(pool.size()) + 1);

  // Room in weights (length + kerf): the closing kerf of the last piece is free.
  int room = search.Capacity + kerf;
  std::vector<int> forced;
  // The first forced piece is the first length in stock, and if that does not fit nothing is
  // forced; the later ones are the first that still fits. Each is taken off its count and the
  // room, so the search cannot use it again.
  for (int f = 0; f < search.Forced; ++f) {
    auto fits = [&](const TLengthCount& lc) { return lc.Count > 0 && lc.Length + kerf <= room; };
    auto it =
        f == 0 ? std::find_if(pool.begin(), pool.end(), [](const TLengthCount& lc) { return lc.Count > 0; })
               : std::find_if(pool.begin(), pool.end(), fits);
    if (it == pool.end() || !fits(*it)) break;
    forced.push_back(it->Length);
    room -= it->Length + kerf;
    --it->Count;
  }
  const int maxPieces = std::min(search.MaxPieces, 500) - static_cast<int>(forced.size());

  std::vector<int> weights, counts, pieceLengths;
  for (const auto& lc : pool) {
    if (lc.Count <= 0 || lc.Length + kerf > room) continue;
    weights.push_back(lc.Length + kerf);
    // No combination has more than 500 pieces, so a larger count would only add work.
    counts.push_back(std::min(lc.Count, 500));
    pieceLengths.push_back(lc.Length);
  }

  std::vector<int> chosen(weights.size(), 0);
  int sum = 0;
  if (!weights.empty() && maxPieces > 0) {
    SuffixSums sums(weights, counts, room);
    // Most searches settle within a few thousand nodes; the table is the
    // bounded answer for the rest.
    const std::int64_t nodeLimit = 4000 + 8 * static_cast<std::int64_t>(weights.size());
    TieBreakWalk walk(weights, counts, sums, maxPieces, meter, deadline, nodeLimit);
    const int best = sums.LargestAtMost(room);
    if (best > 0 && walk.Run(best) && !walk.OverLimit() && !walk.Stopped()) {
      chosen = walk.Best();
      sum = best;
    } else if (best > 0 && walk.Stopped() && !walk.Best().empty()) {
      chosen = walk.Best();  // out of time: the best remainder, the tie-break so far
      sum = best;
    } else if (best > 0) {
      // Reached when the walk passed its node limit, when best needs more than maxPieces, or when
      // time ran out before any fill was found. Its memory grows with the number of lengths times
      // the room, so it is built only here.
      const FewestPiecesTable table(weights, counts, room);
      meter.AddSteps(table.Cells() / 64);
      // A sum may be reachable only with too many pieces, so the next smaller one is tried; at 0
      // nothing is chosen.
      for (int target = best; target > 0; target = sums.LargestAtMost(target - 1)) {
        if (ChooseFromTable(table, weights, counts, target, maxPieces, chosen)) {
          sum = target;
          break;
        }
      }
    }
    result.TimedOut = walk.Stopped();
    // Only pieces of no length and no kerf left: one of them is still a combination.
    if (sum == 0 && forced.empty() && weights.back() == 0) chosen.back() = 1;
  }

  result.Lengths = forced;
  for (std::size_t i = 0; i < chosen.size(); ++i)
    result.Lengths.insert(result.Lengths.end(), chosen[i], pieceLengths[i]);
  if (result.Lengths.empty()) return result;
  std::sort(result.Lengths.begin(), result.Lengths.end(), std::greater<int>());
  result.Found = true;
  // The room includes one kerf more than the stock, and so does the sum: with capacity 1000, kerf
  // 5 and pieces of 400 and 590, room 1005 less 1000 leaves 5, just as 1000 - 400 - 5 - 590 does.
  result.Remaining = room - sum;
  return result;
}

}  // namespace kv
