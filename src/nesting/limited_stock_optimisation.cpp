// The limited-stock optimisation: for the rest of a group that the stocks on
// hand can hold, a search over how many stocks of each length to use (fewest
// stocks first, shortest lengths first) and over the order in which to fill
// them, keeping the mix of least total stock length that cuts every piece.
//
// The search of mixes and orders is exhaustive and, on a big remainder,
// cannot finish in its time budget. So that it does not run to that budget on
// every group, it also stops when the mix in hand provably cannot be beaten,
// and on a budget of search steps that grows with the group's pieces and the
// intensity level; mixes that cannot hold the pieces, whatever the order, are
// passed over without trying their orders.
#include <algorithm>
#include <cstdint>
#include <numeric>

#include "nesting/length_group_nester.h"
#include "nesting/stock_order_permutations.h"
#include "shared/scope_exit.h"

namespace kv {
namespace {

// Each combination looked at costs about as much as a few search steps.
constexpr std::int64_t kStepsPerCombination = 4;

// A group's budget: about a tenth of a second on a current core, and a few
// tenths of a millisecond per piece, at intensity 3; far above what a small
// group's search needs. One call gets at most a fixed share of it, so that a
// big remainder that cannot be optimised leaves steps for the smaller ones.
constexpr std::int64_t kBaseOptimisationSteps = 1000000;
constexpr std::int64_t kOptimisationStepsPerPiece = 4000;
constexpr std::int64_t kCallSteps = 2000000;

// Scaled as the time budget is: 60 s at level 1, 104 s at level 3.
std::int64_t ScaledByIntensity(std::int64_t steps, int intensityLevel) {
  return steps * (60 + (std::max(intensityLevel, 1) - 1) * 22) / 104;
}

}  // namespace

std::int64_t OptimisationStepBudget(std::int64_t groupPieces, int intensityLevel) {
  return ScaledByIntensity(
      kBaseOptimisationSteps + kOptimisationStepsPerPiece * std::max<std::int64_t>(groupPieces, 0),
      intensityLevel);
}

std::vector<int> LengthGroupNester::ComputeEstimates(const std::vector<bool>& allowed) {
  const Snapshot start = Save();
  const int n = activeStocks_;
  std::vector<int> estimates(static_cast<std::size_t>(n), 0);
  forced_ = 0;
  for (int k = 0; k < n && !meter_.Aborted(); ++k) {
    if (!allowed[static_cast<std::size_t>(k)]) continue;
    const int quantity = stocks_[static_cast<std::size_t>(k)].Quantity;
    int estimate = 0;
    while (estimate < quantity && !AllNested() && !meter_.Aborted()) {
      const TBestCombination best = Search(k);
      if (!best.Found) break;
      const int usable = UsableLength(k);
      const int used = std::min(usable - best.Remaining + settings_.Kerf, usable);
      // A pattern that the next shorter stock would hold is not a reason to use this one; a
      // lower capacity could only give a shorter one.
      if (k > 0 && used + settings_.SafetyBuffer <= stocks_[static_cast<std::size_t>(k - 1)].Length) break;
      int repeat = std::min(ComputePatternRepeatCount(best.Lengths, true, k), quantity - estimate);
      if (repeat <= 0) break;
      estimate += repeat;
      for (int r = 0; r < repeat; ++r) TakePieces(best.Lengths);
      if (countOverflow_) LoadGroupLengthCounts();
    }
    estimates[static_cast<std::size_t>(k)] = std::min(estimate, quantity);
    Restore(start);
  }
  forced_ = 1;
  return estimates;
}

bool LengthGroupNester::FirstQuantityCombination(int t, const std::vector<int>& estimates,
                                                 QuantityCombination& c) const {
  c.quantities.assign(estimates.size(), 0);
  c.totalLength = 0;
  int rest = t;
  for (std::size_t k = 0; k < estimates.size() && rest > 0; ++k) {
    c.quantities[k] = std::min(estimates[k], rest);
    rest -= c.quantities[k];
    c.totalLength += static_cast<std::int64_t>(c.quantities[k]) * stocks_[k].Length;
  }
  return rest == 0;
}

// The next mix in the fixed order: one stock fewer at the longest length
// that can give one up to a longer length, the longer lengths filled again
// from the shortest on.
bool LengthGroupNester::NextQuantityCombination(int t, const std::vector<int>& estimates,
                                                QuantityCombination& c) const {
  const std::size_t n = estimates.size();
  int placedAfter = 0;
  int roomAfter = 0;
  for (std::size_t p = n; p-- > 0;) {
    if (c.quantities[p] > 0 && roomAfter >= placedAfter + 1) {
      --c.quantities[p];
      int rest = placedAfter + 1;
      for (std::size_t k = p + 1; k < n; ++k) {
        c.quantities[k] = std::min(estimates[k], rest);
        rest -= c.quantities[k];
      }
      c.totalLength = 0;
      for (std::size_t k = 0; k < n; ++k)
        c.totalLength += static_cast<std::int64_t>(c.quantities[k]) * stocks_[k].Length;
      return true;
    }
    placedAfter += c.quantities[p];
    roomAfter += estimates[p];
  }
  (void)t;
  return false;
}

// Pieces that only the longest stock of the mix can hold need enough of it.
bool LengthGroupNester::PassesLongPieceTest(const QuantityCombination& c) const {
  int top = -1, next = -1;
  for (int k = static_cast<int>(c.quantities.size()) - 1; k >= 0; --k) {
    if (c.quantities[static_cast<std::size_t>(k)] <= 0) continue;
    if (top < 0)
      top = k;
    else {
      next = k;
      break;
    }
  }
  if (top < 0) return false;
  const int longest = LongestRemaining();
  const int topUsable = UsableLength(top);
  if (topUsable < longest) return false;
  if (next < 0 || UsableLength(next) >= longest) return true;
  const int kerf = settings_.Kerf;
  const int nextUsable = UsableLength(next);
  const int topFull = stocks_[static_cast<std::size_t>(top)].Length;
  std::int64_t need = 0;
  int previous = 0;
  for (const auto& lc : counts_) {
    if (lc.Count <= 0) continue;
    const int perStock = (topUsable + kerf) / (lc.Length + kerf);
    if (previous == 0) {
      need += (lc.Count + perStock - 1) / perStock;
    } else {
      if (lc.Length <= nextUsable || topFull >= lc.Length + kerf + previous) break;
      need += (lc.Count + perStock - 1) / perStock;
    }
    previous = lc.Length;
  }
  return c.quantities[static_cast<std::size_t>(top)] >= need;
}

// Pieces longer than what stock k-1 holds need stock k or longer: their room
// with kerfs, per k, for the group as it stands when a sweep starts.
void LengthGroupNester::PrepareMixBounds() {
  const std::size_t n = static_cast<std::size_t>(activeStocks_);
  roomNeedingStockFrom_.assign(n, 0);
  for (std::size_t k = 1; k < n; ++k) {
    const int shorterUsable = UsableLength(static_cast<int>(k) - 1);
    for (const auto& e : entries_)
      if (e.Quantity > 0 && e.NestLength > shorterUsable)
        roomNeedingStockFrom_[k] += static_cast<std::int64_t>(e.Quantity) * (e.NestLength + settings_.Kerf);
  }
}

// Bounds every cutting of the mix must meet, so a mix failing one fails every
// order: the longer stocks hold the pieces the shorter ones cannot, and no
// two pieces that together overrun the longest stock share one.
bool LengthGroupNester::MixCanHoldPieces(const QuantityCombination& c) const {
  const int kerf = settings_.Kerf;
  std::int64_t roomFromK = 0;
  int top = -1;
  int stocks = 0;
  for (std::size_t k = c.quantities.size(); k-- > 0;) {
    if (c.quantities[k] > 0 && top < 0) top = static_cast<int>(k);
    stocks += c.quantities[k];
    roomFromK += static_cast<std::int64_t>(c.quantities[k]) * (UsableLength(static_cast<int>(k)) + kerf);
    if (k < roomNeedingStockFrom_.size() && roomFromK < roomNeedingStockFrom_[k]) return false;
  }
  if (top < 0) return false;
  const int topUsable = UsableLength(top);
  std::int64_t loners = 0;
  for (const auto& e : entries_)
    if (e.Quantity > 0 && 2 * e.NestLength + kerf > topUsable) loners += e.Quantity;
  return loners <= stocks;
}

// No mix is a candidate below the group's nest length, nor below the room its
// pieces take at the best ratio of stock length to room any stock gives.
std::int64_t LengthGroupNester::LowestPossibleTotal(std::int64_t groupLength, std::int64_t pieceRoom) const {
  std::int64_t byRoom = -1;
  for (int k = 0; k < activeStocks_; ++k) {
    const std::int64_t room = UsableLength(k) + settings_.Kerf;
    if (room <= 0) continue;
    // The least total of stocks like k whose room holds the pieces.
    const std::int64_t length = stocks_[static_cast<std::size_t>(k)].Length;
    const std::int64_t bound = (pieceRoom * length + room - 1) / room;
    if (byRoom < 0 || bound < byRoom) byRoom = bound;
  }
  return std::max(groupLength, byRoom);
}

// The mix in hand cannot be beaten when its total is the lowest possible, it
// uses no stock above the preferred longest and it has as many preferred
// stocks as that total could hold.
bool LengthGroupNester::CannotBeBeaten(std::int64_t lowestTotal) const {
  if (!optFound_ || optTotal_ > lowestTotal || optAbove_ > 0) return false;
  if (preferredIndex_ < 0) return true;
  const std::int64_t preferredLength = stocks_[static_cast<std::size_t>(preferredIndex_)].Length;
  return preferredLength <= 0 || optPreferred_ >= optTotal_ / preferredLength;
}

// Room of stocks for pieces, counting the kerf each piece takes and the
// closing kerf each stock gives back: pieces (l + kerf) fit stocks (U + kerf).
std::int64_t LengthGroupNester::RoomOfStocks(const std::vector<int>& quantities) const {
  std::int64_t room = 0;
  for (std::size_t k = 0; k < quantities.size(); ++k)
    room += static_cast<std::int64_t>(quantities[k]) * (UsableLength(static_cast<int>(k)) + settings_.Kerf);
  return room;
}

std::int64_t LengthGroupNester::RoomOfPieces() const {
  std::int64_t room = 0;
  for (const auto& e : entries_)
    room += static_cast<std::int64_t>(e.Quantity) * (e.NestLength + settings_.Kerf);
  return room;
}

bool LengthGroupNester::NestInStockOrder(const std::vector<int>& order, const std::vector<int>& quantities) {
  for (std::size_t k = 0; k < quantities.size(); ++k) trialQuantity_[k] = quantities[k];
  for (int index : order) {
    while (trialQuantity_[static_cast<std::size_t>(index)] > 0 && !AllNested() && !meter_.Aborted()) {
      if (OutOfOptimisationSteps()) return false;
      // Once the stocks left cannot hold the pieces left, this order cannot succeed.
      if (RoomOfStocks(trialQuantity_) < RoomOfPieces()) return false;
      const int usable = UsableLength(index);
      if ((forced_ > 0 && usable < LongestRemaining()) || ShortestRemaining() > usable) return false;
      const Trial trial = NestGroupIntoStock(index, true, false, 0);
      if (!trial.found || trial.stocksUsed == 0) return false;
    }
  }
  return AllNested() && !meter_.Aborted();
}

bool LengthGroupNester::TryStockOrders(const QuantityCombination& c) {
  std::vector<int> order;
  for (std::size_t k = 0; k < c.quantities.size(); ++k)
    if (c.quantities[k] > 0) order.push_back(static_cast<int>(k));
  const Snapshot start = Save();
  const int limit = settings_.IntensityLevel * settings_.IntensityLevel + 251;
  StockOrderPermutations permutations(static_cast<int>(order.size()));
  for (int tried = 1; tried <= limit && !meter_.Aborted() && !OutOfOptimisationSteps(); ++tried) {
    trialBuffer_.clear();
    trialBufferWords_ = 0;
    const bool nested = NestInStockOrder(order, c.quantities);
    Restore(start);
    if (nested) {
      optBuffer_ = std::move(trialBuffer_);
      trialBuffer_.clear();
      trialBufferWords_ = 0;
      return true;
    }
    if (!permutations.Next(order)) break;
  }
  trialBuffer_.clear();
  trialBufferWords_ = 0;
  return false;
}

bool LengthGroupNester::SweepCombinations(const std::vector<int>& estimates,
                                          const std::vector<int>& forcedSettings, int firstT,
                                          bool rememberExhausted, double start, double budget) {
  const Snapshot group = Save();
  const std::int64_t groupLength = TotalNestLength();
  const std::int64_t pieceRoom = RoomOfPieces();
  const int sumOfEstimates = std::accumulate(estimates.begin(), estimates.end(), 0);
  const std::int64_t lowestTotal = LowestPossibleTotal(groupLength, pieceRoom);
  PrepareMixBounds();
  for (std::size_t s = 0; s < forcedSettings.size(); ++s) {
    forced_ = forcedSettings[s];
    Restore(group);
    const std::int64_t mostStocks = std::min<std::int64_t>(PiecesInEntries(), 30000);
    for (int t = firstT; t <= mostStocks && t <= sumOfEstimates; ++t) {
      QuantityCombination c;
      if (!FirstQuantityCombination(t, estimates, c)) break;
      if (optFound_ && c.totalLength > optTotal_) break;
      do {
        meter_.AddSteps(kStepsPerCombination);
        if (meter_.AbortRequested()) return false;
        if (meter_.SecondsSince(start) > budget || OutOfOptimisationSteps()) return false;
        if (c.totalLength < groupLength || (optFound_ && c.totalLength > optTotal_)) continue;
        if (!PassesLongPieceTest(c)) continue;
        // A mix that cannot hold the pieces with their kerfs would fail every order.
        if (RoomOfStocks(c.quantities) < pieceRoom) continue;
        const int preferred = preferredIndex_ >= 0 && preferredIndex_ < static_cast<int>(c.quantities.size())
                                  ? c.quantities[static_cast<std::size_t>(preferredIndex_)]
                                  : 0;
        int above = 0;
        for (std::size_t k = static_cast<std::size_t>(firstAbovePreferredLongest_); k < c.quantities.size();
             ++k)
          above += c.quantities[k];
        const bool better = !optFound_ || c.totalLength < optTotal_ ||
                            (c.totalLength == optTotal_ && above < optAbove_) ||
                            (c.totalLength == optTotal_ && above == optAbove_ && preferred > optPreferred_);
        if (!better || !MixCanHoldPieces(c)) continue;
        if (TryStockOrders(c)) {
          optFound_ = true;
          optTotal_ = c.totalLength;
          optAbove_ = above;
          optPreferred_ = preferred;
          if (CannotBeBeaten(lowestTotal)) return true;
        }
        if (meter_.Aborted() || meter_.SecondsSince(start) > budget || OutOfOptimisationSteps()) return false;
      } while (NextQuantityCombination(t, estimates, c));
      if (rememberExhausted && s == 0) lastExhaustedT_ = t;
    }
  }
  return true;
}

void LengthGroupNester::OptimizeLimitedStocks(bool& done, int depthLimit) {
  const double start = meter_.Now();
  const double budget = 60.0 + (settings_.IntensityLevel - 1) * 22.0;
  if (activeStocks_ <= 0) return;
  const std::int64_t totalLength = TotalNestLength();
  const int longestUsable = UsableLength(activeStocks_ - 1);
  if (longestUsable <= 0) return;
  const std::int64_t fewest = (totalLength + longestUsable - 1) / longestUsable;
  if (fewest > depthLimit) return;
  // The group's step budget is spent: the optimisation would stop at once.
  // After a call ran out of steps, the next is worth its steps only once the
  // remainder is a quarter of that call's.
  const std::int64_t pieces = PiecesInEntries();
  if (optStepBudget_ >= 0 && (optStepsSpent_ >= optStepBudget_ || pieces > optRetryAtPieces_)) return;
  const std::int64_t startSteps = meter_.Steps();
  const std::int64_t callSteps = ScaledByIntensity(kCallSteps, settings_.IntensityLevel);
  optStepsEnd_ =
      optStepBudget_ >= 0 ? startSteps + std::min(optStepBudget_ - optStepsSpent_, callSteps) : INT64_MAX;
  const ScopeExit countSpent([this, startSteps] { optStepsSpent_ += meter_.Steps() - startSteps; });

  optFound_ = false;
  optBuffer_.clear();
  lastExhaustedT_ = 0;
  // Longer lengths that no estimate wants stay out of the mixes, but only
  // here: with limited stocks a length whose patterns a shorter stock would
  // hold is still needed once the shorter stocks are used up.
  const int listed = activeStocks_;
  std::vector<int> estimates = ComputeEstimates(std::vector<bool>(static_cast<std::size_t>(listed), true));
  while (activeStocks_ > 0 && estimates[static_cast<std::size_t>(activeStocks_ - 1)] == 0) --activeStocks_;
  estimates.resize(static_cast<std::size_t>(activeStocks_));
  FindPreferredStockBounds();
  const ScopeExit restoreListed([this, listed] {
    activeStocks_ = listed;
    FindPreferredStockBounds();
  });
  const int firstT = static_cast<int>(std::max<std::int64_t>(fewest, 1));
  bool finished =
      activeStocks_ > 0 && SweepCombinations(estimates, {1, 0, 2, 3}, firstT, true, start, budget);

  // Refinement: with time spent and a result in hand, mixes of fewer stock lengths.
  if (!finished && !meter_.Aborted() && !OutOfOptimisationSteps() && optFound_ &&
      settings_.IntensityLevel >= 5 && activeStocks_ >= 2) {
    const double refineStart = meter_.Now();
    const double refineBudget = static_cast<int>(budget * 0.375);
    const int n = activeStocks_;
    const int refineT = lastExhaustedT_ + 1;
    bool stop = false;
    for (int r = 1; r < n && !stop; ++r) {
      // Subsets of r lengths, the r longest first.
      std::vector<int> chosen(static_cast<std::size_t>(r));
      std::iota(chosen.begin(), chosen.end(), n - r);
      while (!stop) {
        std::vector<bool> allowed(static_cast<std::size_t>(n), false);
        for (int k : chosen) allowed[static_cast<std::size_t>(k)] = true;
        std::vector<int> subsetEstimates = ComputeEstimates(allowed);
        if (!SweepCombinations(subsetEstimates, {1}, refineT, false, refineStart, refineBudget) ||
            CannotBeBeaten(LowestPossibleTotal(TotalNestLength(), RoomOfPieces())))
          stop = true;
        // Previous subset in lexicographic order.
        int i = r - 1;
        while (i >= 0 && chosen[static_cast<std::size_t>(i)] - 1 <
                             (i > 0 ? chosen[static_cast<std::size_t>(i - 1)] + 1 : 0))
          --i;
        if (i < 0) break;
        --chosen[static_cast<std::size_t>(i)];
        for (int j = i + 1; j < r; ++j) chosen[static_cast<std::size_t>(j)] = n - r + j;
      }
    }
  }
  forced_ = 1;
  if (!finished && !optFound_ && OutOfOptimisationSteps()) optRetryAtPieces_ = pieces / 4;
  if (optFound_ && !meter_.Aborted()) {
    done = true;
    for (auto& e : entries_) e.Quantity = 0;
    for (auto& c : counts_) c.Count = 0;
    FlushPatternBuffer(optBuffer_);
  }
  optBuffer_.clear();
}

}  // namespace kv
