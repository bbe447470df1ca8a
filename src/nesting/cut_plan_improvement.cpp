#include "nesting/cut_plan_improvement.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <optional>
#include <set>
#include <utility>

#include "nesting/best_combination.h"

namespace kv {
namespace {

// How many of the worst stocks are freed at once, and which others join
// them: the next ones down the list, every so many (0: spread over the
// whole list).
constexpr int kWorstCounts[] = {3, 6, 12, 24, 48, 96};
constexpr int kStrides[] = {1, 3, 7, 0};

bool LongerFirst(const TCutPiece& a, const TCutPiece& b) {
  return a.Length != b.Length ? a.Length > b.Length : a.Item < b.Item;
}

class PlanImprover {
 public:
  PlanImprover(const TCutPlanRules& rules, NestWorkMeter& meter)
      : rules_(rules), meter_(meter), start_(meter.Now()), stepsEnd_(meter.Steps() + rules.StepBudget) {}

  bool OutOfWork() {
    return meter_.AbortRequested() || meter_.Steps() > stepsEnd_ ||
           meter_.SecondsSince(start_) > rules_.SecondsBudget;
  }

  int Usable(int k) const { return rules_.StockLengths[static_cast<std::size_t>(k)] - rules_.SafetyBuffer; }
  int StockCount() const { return static_cast<int>(rules_.StockLengths.size()); }

  std::int64_t Content(const std::vector<TCutPiece>& pieces) const {
    std::int64_t sum = 0;
    for (const auto& p : pieces) sum += p.Length;
    return pieces.empty() ? 0 : sum + static_cast<std::int64_t>(pieces.size() - 1) * rules_.Kerf;
  }

  // The shortest listed length that holds so much; -1 when none does.
  int ShortestHolding(std::int64_t content) const {
    for (int k = 0; k < StockCount(); ++k)
      if (Usable(k) >= content) return k;
    return -1;
  }

  std::int64_t Total(const std::vector<TCutStock>& plan) const {
    return PlanStockLength(plan, rules_.StockLengths);
  }

  // Best fit decreasing into stocks of length k; nullopt when the longest
  // piece does not fit or the work ran out.
  std::optional<std::vector<TCutStock>> BestFitDecreasing(const std::vector<TCutPiece>& sorted, int k) {
    const std::int64_t room = static_cast<std::int64_t>(Usable(k)) + rules_.Kerf;
    std::vector<TCutStock> bins;
    std::vector<std::int64_t> left;
    std::multiset<std::pair<std::int64_t, std::size_t>> byRoom;  // room left, bin
    for (const auto& piece : sorted) {
      const std::int64_t w = static_cast<std::int64_t>(piece.Length) + rules_.Kerf;
      if (w > room) return std::nullopt;
      auto it = byRoom.lower_bound({w, 0});
      std::size_t bin;
      if (it == byRoom.end()) {
        bin = bins.size();
        bins.push_back({k, {}});
        left.push_back(room);
      } else {
        bin = it->second;
        byRoom.erase(it);
      }
      bins[bin].Pieces.push_back(piece);
      left[bin] -= w;
      byRoom.insert({left[bin], bin});
    }
    meter_.AddSteps(static_cast<std::int64_t>(sorted.size()));
    if (OutOfWork()) return std::nullopt;
    for (auto& b : bins) b.StockIndex = ShortestHolding(Content(b.Pieces));
    return bins;
  }

  // The pool cut stock by stock: for every length the best combination with
  // the longest piece forced, the length of best yield kept (the shorter on
  // a tie), cut as often as its pieces allow. nullopt when the work ran out.
  std::optional<std::vector<TCutStock>> Renest(std::vector<TCutPiece> pool) {
    std::sort(pool.begin(), pool.end(), LongerFirst);
    std::vector<TLengthCount> counts;
    std::vector<std::vector<int>> items;  // per distinct length, in pool order
    std::vector<std::size_t> nextItem;
    for (const auto& p : pool) {
      if (counts.empty() || counts.back().Length != p.Length) {
        counts.push_back({p.Length, 0});
        items.emplace_back();
      }
      ++counts.back().Count;
      items.back().push_back(p.Item);
    }
    nextItem.assign(counts.size(), 0);
    std::size_t remaining = pool.size();
    std::vector<TCutStock> plan;
    while (remaining > 0) {
      if (OutOfWork()) return std::nullopt;
      int longest = 0;
      for (const auto& c : counts)
        if (c.Count > 0) {
          longest = c.Length;
          break;
        }
      int bestStock = -1;
      double bestYield = -1.0;
      TBestCombination best;
      for (int k = 0; k < StockCount(); ++k) {
        if (Usable(k) < longest) continue;
        TCombinationSearch search;
        search.Capacity = Usable(k);
        search.Kerf = rules_.Kerf;
        search.Forced = 1;
        search.TimeLimitSeconds = kSearchTimeLimitSeconds;
        TBestCombination found = FindBestCombinationForStock(counts, search, meter_);
        if (!found.Found) continue;
        const double yield = static_cast<double>(Usable(k) - found.Remaining) /
                             rules_.StockLengths[static_cast<std::size_t>(k)];
        if (yield > bestYield + 1e-12) {
          bestYield = yield;
          bestStock = k;
          best = std::move(found);
        }
      }
      if (bestStock < 0) return std::nullopt;
      // As often as the pieces of every length of the combination allow.
      int repeat = INT_MAX;
      for (std::size_t i = 0; i < best.Lengths.size();) {
        std::size_t j = i;
        while (j < best.Lengths.size() && best.Lengths[j] == best.Lengths[i]) ++j;
        const auto at = std::find_if(counts.begin(), counts.end(),
                                     [&](const TLengthCount& c) { return c.Length == best.Lengths[i]; });
        repeat = std::min(repeat, at->Count / static_cast<int>(j - i));
        i = j;
      }
      for (int r = 0; r < repeat; ++r) {
        TCutStock stock;
        for (int length : best.Lengths) {
          const auto at = static_cast<std::size_t>(
              std::find_if(counts.begin(), counts.end(),
                           [&](const TLengthCount& c) { return c.Length == length; }) -
              counts.begin());
          --counts[at].Count;
          stock.Pieces.push_back({length, items[at][nextItem[at]++]});
          --remaining;
        }
        stock.StockIndex = ShortestHolding(Content(stock.Pieces));
        plan.push_back(std::move(stock));
      }
      meter_.AddSteps(static_cast<std::int64_t>(repeat) * static_cast<std::int64_t>(best.Lengths.size()));
    }
    return plan;
  }

  // The whole plan again, best fit decreasing into each length in turn.
  bool TryWholeReplan(std::vector<TCutStock>& plan) {
    std::vector<TCutPiece> pieces;
    for (const auto& s : plan) pieces.insert(pieces.end(), s.Pieces.begin(), s.Pieces.end());
    std::sort(pieces.begin(), pieces.end(), LongerFirst);
    bool improved = false;
    for (int k = 0; k < StockCount(); ++k) {
      if (OutOfWork()) break;
      auto candidate = BestFitDecreasing(pieces, k);
      if (candidate && Total(*candidate) < Total(plan)) {
        plan = std::move(*candidate);
        improved = true;
      }
    }
    return improved;
  }

  // One move: the first selection of worst stocks and companions whose
  // pieces re-nest into less stock length. False when none does.
  bool TryWorstStocksMove(std::vector<TCutStock>& plan) {
    std::vector<std::size_t> order(plan.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<double> wasteShare(plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
      const double length = rules_.StockLengths[static_cast<std::size_t>(plan[i].StockIndex)];
      wasteShare[i] = (length - static_cast<double>(Content(plan[i].Pieces))) / length;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return wasteShare[a] > wasteShare[b]; });
    meter_.AddSteps(static_cast<std::int64_t>(plan.size()));
    for (int worst : kWorstCounts) {
      if (static_cast<std::size_t>(worst) > plan.size() / 2 && worst != kWorstCounts[0]) break;
      for (int stride : kStrides)
        for (bool fromBest : {false, true}) {
          if (OutOfWork()) return false;
          const std::vector<std::size_t> chosen = Selection(order, worst, stride, fromBest);
          if (chosen.size() < 2) return false;
          if (ReplaceIfShorter(plan, chosen)) return true;
        }
    }
    return false;
  }

  // The chosen stocks (indexes ascending) give way to a re-nest of their
  // pieces of less stock length, when one is found.
  bool ReplaceIfShorter(std::vector<TCutStock>& plan, const std::vector<std::size_t>& chosen) {
    std::vector<TCutStock> freed;
    std::vector<TCutPiece> pool;
    for (std::size_t i : chosen) {
      freed.push_back(plan[i]);
      pool.insert(pool.end(), plan[i].Pieces.begin(), plan[i].Pieces.end());
    }
    auto renested = BestRenest(std::move(pool));
    if (!renested || Total(*renested) >= Total(freed)) return false;
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it)
      plan.erase(plan.begin() + static_cast<std::ptrdiff_t>(*it));
    plan.insert(plan.end(), renested->begin(), renested->end());
    return true;
  }

  // The worst stocks, and as many companions, every so many: the next ones
  // down the list, or from its best end (whose short pieces may fill the
  // worst stocks better).
  static std::vector<std::size_t> Selection(const std::vector<std::size_t>& order, int worst, int stride,
                                            bool fromBest) {
    const auto w = static_cast<std::size_t>(worst);
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < order.size() && i < w; ++i) chosen.push_back(order[i]);
    const std::size_t first = chosen.size();
    const std::size_t every =
        stride > 0 ? static_cast<std::size_t>(stride)
                   : std::max<std::size_t>(1, (order.size() - first) / std::max<std::size_t>(w, 1));
    for (std::size_t step = 0, added = 0; added < w; ++step, ++added) {
      const std::size_t offset = step * every;
      if (first + offset >= order.size()) break;
      chosen.push_back(fromBest ? order[order.size() - 1 - offset] : order[first + offset]);
    }
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    return chosen;
  }

  // The better of the stock-by-stock re-nest and best fit decreasing into
  // each length.
  std::optional<std::vector<TCutStock>> BestRenest(std::vector<TCutPiece> pool) {
    std::sort(pool.begin(), pool.end(), LongerFirst);
    auto best = Renest(pool);
    if (!best) return best;
    for (int k = 0; k < StockCount(); ++k) {
      auto candidate = BestFitDecreasing(pool, k);
      if (!candidate && OutOfWork()) return std::nullopt;
      if (candidate && Total(*candidate) < Total(*best)) best = std::move(candidate);
    }
    return best;
  }

 private:
  const TCutPlanRules& rules_;
  NestWorkMeter& meter_;
  double start_;
  std::int64_t stepsEnd_;
};

}  // namespace

std::int64_t PlanStockLength(const std::vector<TCutStock>& plan, const std::vector<int>& stockLengths) {
  std::int64_t total = 0;
  for (const auto& s : plan) total += stockLengths[static_cast<std::size_t>(s.StockIndex)];
  return total;
}

bool ImproveCutPlan(std::vector<TCutStock>& plan, const TCutPlanRules& rules, NestWorkMeter& meter) {
  if (plan.empty() || rules.StockLengths.empty()) return false;
  PlanImprover improver(rules, meter);
  bool improved = improver.TryWholeReplan(plan);
  while (!improver.OutOfWork() && improver.TryWorstStocksMove(plan)) improved = true;
  return improved;
}

}  // namespace kv
