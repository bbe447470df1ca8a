// The choice of stock lengths for a group: pieces beyond the absolute
// longest stock, the preparation of the stock list, and the alternation of
// the limited-stock optimisation with the best single stock length.
#include <algorithm>
#include <cmath>

#include "nesting/length_group_nester.h"

namespace kv {

// Both searches rely on stock lengths rising with the index. When no stock is above the preferred
// longest, the first index becomes activeStocks_, which no valid k reaches; preferredIndex_ stays
// -1 when every active stock is longer than preferredStock_. Lengths 240, 288 and 480 with a
// preferred longest of 300 and a preferred stock of 288 give 2 and 1.
void LengthGroupNester::FindPreferredStockBounds() {
  firstAbovePreferredLongest_ = activeStocks_;
  for (int k = 0; k < activeStocks_; ++k) {
    if (stocks_[static_cast<std::size_t>(k)].Length > settings_.PreferredLongestStock) {
      firstAbovePreferredLongest_ = k;
      break;
    }
  }
  preferredIndex_ = -1;
  for (int k = 0; k < activeStocks_; ++k)
    if (stocks_[static_cast<std::size_t>(k)].Length <= preferredStock_) preferredIndex_ = k;
}

// Returns true when pieces are left for the ordinary nesting. It has to run before
// PrepareStockList, which takes the stocks above the absolute limit out of the active range this
// loop draws on.
bool LengthGroupNester::NestItemsBeyondAbsoluteLimit() {
  const int absolute = settings_.AbsoluteLongestStock;
  int longestWithinLimit = 0;
  for (const auto& s : stocks_)
    if (s.Length <= absolute) longestWithinLimit = std::max(longestWithinLimit, s.Length);
  // The buffer counts as part of the piece: with a buffer of 5 and a longest stock of 240 within
  // the limit, a piece of 235 needs nothing special and one of 236 does.
  if (AllNested() || LongestRemaining() + settings_.SafetyBuffer <= longestWithinLimit) return !AllNested();

  forced_ = 1;
  while (!meter_.Aborted()) {
    int supplyIndex = -1;
    for (int k = activeStocks_ - 1; k >= 0; --k) {
      const auto& s = stocks_[static_cast<std::size_t>(k)];
      if (s.Length > absolute && s.Quantity > 0) {
        supplyIndex = k;
        break;
      }
    }
    // Without an overlong stock in supply, the longest length within the limit sets what can still
    // be cut, and longer pieces are set aside.
    const int supplyUsable =
        supplyIndex >= 0 ? UsableLength(supplyIndex) : longestWithinLimit - settings_.SafetyBuffer;
    bool setAside = false;
    if (!SetAsideItemsLongerThan(supplyUsable, setAside)) return false;
    if (!setAside) {
      const int longest = LongestRemaining();
      int cutIndex = -1;
      // Searching upward takes the shortest stock in supply that holds the longest piece, which
      // spares the longer ones.
      for (int k = 0; k < activeStocks_; ++k) {
        if (stocks_[static_cast<std::size_t>(k)].Quantity > 0 && UsableLength(k) >= longest) {
          cutIndex = k;
          break;
        }
      }
      if (cutIndex < 0) break;  // the stock that would hold it is used up; NestGroup sets it aside
      NestGroupIntoStock(cutIndex, false, false, 0);
    } else if (!AllNested()) {
      LoadGroupLengthCounts();
    }
    // The last test ends the loop once the overlong supply is gone: with a limit and longest stock
    // of 480 and a buffer of 5, supplyUsable is 475.
    if (AllNested() || LongestRemaining() + settings_.SafetyBuffer <= longestWithinLimit ||
        supplyUsable < absolute)
      break;
  }
  return !AllNested() && !meter_.Aborted() && !out_.NonNestableOverflow;
}

// One stock stays active even if it is above the absolute limit. A preferred stock above the
// preferred longest drops to the longest active length that is not, or to the first stock when
// there is none. The bounds come last because they depend on both changes.
void LengthGroupNester::PrepareStockList() {
  while (activeStocks_ > 1 &&
         stocks_[static_cast<std::size_t>(activeStocks_ - 1)].Length > settings_.AbsoluteLongestStock)
    --activeStocks_;
  if (activeStocks_ > 0 && preferredStock_ > settings_.PreferredLongestStock) {
    int lowered = stocks_[0].Length;
    for (int k = 0; k < activeStocks_; ++k)
      if (stocks_[static_cast<std::size_t>(k)].Length <= settings_.PreferredLongestStock)
        lowered = stocks_[static_cast<std::size_t>(k)].Length;
    preferredStock_ = lowered;
  }
  FindPreferredStockBounds();
}

// Each round first tries the limited-stock optimisation, if the supply could cover all pieces, and
// then the best single length. What neither can place because no stock is long enough is set
// aside, and the next round works with the pieces and stock left.
void LengthGroupNester::NestGroup() {
  for (const auto& [length, patterns] : out_.PatternsByStockLength)
    planPatternsStart_[length] = patterns.size();
  planStocksStart_ = out_.Stocks.size();
  const std::int64_t totalPieces = PiecesInEntries();
  const int depthLimit = SearchDepthLimit(activeStocks_, settings_.IntensityLevel);
  if (optStepBudget_ < 0) optStepBudget_ = OptimisationStepBudget(totalPieces, settings_.IntensityLevel);
  while (!AllNested() && !meter_.Aborted() && !out_.NonNestableOverflow) {
    const Snapshot saved = Save();
    const std::int64_t totalLength = TotalNestLength();
    const int shortest = ShortestRemaining();
    std::int64_t onHand = 0;
    // Only stocks that hold at least the shortest piece count, and adding stops once the need is
    // met. Four stocks of usable length 235 give 940, so a need of 1000 skips the optimisation.
    for (int k = 0; k < activeStocks_ && onHand < totalLength; ++k) {
      const auto& s = stocks_[static_cast<std::size_t>(k)];
      if (s.Quantity > 0 && UsableLength(k) >= shortest)
        onHand += static_cast<std::int64_t>(UsableLength(k)) * s.Quantity;
    }
    bool done = false;
    if (totalLength <= onHand) {
      OptimizeLimitedStocks(done, depthLimit);
      // Undoes the unfinished attempt, so the single-length choice starts from the same pieces and
      // stock as this round did.
      if (!done) Restore(saved);
    }
    if (done || meter_.Aborted()) break;
    ChooseBestStockLength(done, totalPieces);
    if (done || meter_.Aborted()) break;
    // With no stock left this stays -1, a limit below any piece length, so the remaining pieces
    // are all too long for it.
    int longestInSupply = -1;
    for (int k = activeStocks_ - 1; k >= 0; --k) {
      if (stocks_[static_cast<std::size_t>(k)].Quantity > 0) {
        longestInSupply = UsableLength(k);
        break;
      }
    }
    bool setAside = false;
    if (!SetAsideItemsLongerThan(longestInSupply, setAside)) break;
    if (PiecesInEntries() > 0)
      LoadGroupLengthCounts();
    else
      for (auto& c : counts_) c.Count = 0;
  }
}

// Tries every stock in supply that holds the longest remaining piece, undoing each trial, and then
// applies only the winner's quantities, patterns and stock use. When no stock qualifies, the
// pieces and the supply stay as they were and done is not set.
void LengthGroupNester::ChooseBestStockLength(bool& done, std::int64_t totalPieces) {
  int bestIndex = -1;
  double bestYield = 0.0, bestScore = 0.0;
  bool bestIsPreferred = false;
  int bestStocksUsed = 0;
  std::vector<BufferedPattern> bestBuffer;
  std::vector<int> bestQuantities;
  bool bestAllNested = false;
  forced_ = 1;
  const Snapshot before = Save();
  const int longest = LongestRemaining();

  for (int k = 0; k < activeStocks_ && !meter_.Aborted(); ++k) {
    if (stocks_[static_cast<std::size_t>(k)].Quantity <= 0) continue;
    const int usable = UsableLength(k);
    if (usable < longest) continue;
    trialBuffer_.clear();
    trialBufferWords_ = 0;
    trialQuantity_[static_cast<std::size_t>(k)] = stocks_[static_cast<std::size_t>(k)].Quantity;
    const Trial trial = NestGroupIntoStock(k, true, true, totalPieces);
    if (meter_.Aborted()) break;
    if (trial.found && trial.stocksUsed > 0) {
      const double yield = 1.0 - static_cast<double>(trial.remainder) / usable;
      // The small second term favours the trial that nests more length at nearly equal yield: 10
      // stocks of usable length 240 with a remainder of 12 yield 0.95 and add 228 x 10 x
      // 7.8125e-8, about 0.00018.
      const double score =
          yield + static_cast<double>(usable - trial.remainder) * trial.stocksUsed * 7.8125e-8;
      bool better;
      // A stock above the preferred longest, or one after a leading preferred stock, must win on
      // yield alone by more than 5e-7. The preferred stock wins even a near tie: 0.949997 replaces
      // 0.95. The others compare by score.
      if (k >= firstAbovePreferredLongest_ || (bestIsPreferred && bestIndex >= 0 && k > bestIndex))
        better = yield - bestYield > 5e-7;
      else if (k == preferredIndex_)
        better = yield > bestYield || std::fabs(yield - bestYield) <= 5e-6;
      else
        better = score > bestScore;
      if (better) {
        bestIndex = k;
        bestStocksUsed = trial.stocksUsed;
        bestBuffer = std::move(trialBuffer_);
        // The quantities left by this trial must be copied now, because Restore below puts the
        // entries back.
        bestQuantities.clear();
        for (const auto& e : entries_) bestQuantities.push_back(e.Quantity);
        bestAllNested = AllNested();
        bestYield = yield;
        bestScore = score;
        bestIsPreferred = k == preferredIndex_;
      }
    }
    Restore(before);
  }
  trialBuffer_.clear();
  trialBufferWords_ = 0;
  // An abort discards even a winner already found, so no half-compared choice is applied.
  if (bestIndex < 0 || meter_.Aborted()) return;
  for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].Quantity = bestQuantities[i];
  if (bestAllNested) {
    done = true;
    for (auto& c : counts_) c.Count = 0;
  } else {
    LoadGroupLengthCounts();
  }
  FlushPatternBuffer(bestBuffer);
  stocks_[static_cast<std::size_t>(bestIndex)].Quantity -= bestStocksUsed;
}

}  // namespace kv
