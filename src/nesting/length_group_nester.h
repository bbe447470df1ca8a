#pragma once
// Nests one group of a length nest (pieces of one section size and grade)
// from its list of stocks, for one pass: pieces beyond the shop's absolute
// longest stock first, then the rest by repeated best patterns
// (ChooseBestStockLength) and, where the stocks on hand can hold the rest
// and few enough stocks are needed, a search over how many stocks of each
// length to use and in which order to fill them (OptimizeLimitedStocks).
//
// The group works on counts of pieces by length; items are matched to pieces
// only when patterns are cut. Patterns are collected per stock length in the
// order they are cut; the caller appends them, shortest stock first.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "nesting/best_combination.h"
#include "nesting/length_nest_files.h"
#include "nesting/length_nesting_options.h"
#include "nesting/nest_work_meter.h"

namespace kv {

struct TGroupEntry {
  int Quantity = 0;
  int NestLength = 0;
  int ItemNumber = 0;
};

struct TGroupStock {
  int Length = 0;
  int Quantity = 0;
};

// What stays fixed while one pass of a group is nested.
struct TGroupNestSettings {
  int MaterialType = 0;
  int Kerf = 0;
  int SafetyBuffer = 0;
  int IntensityLevel = 3;
  int AbsoluteLongestStock = 0;
  int PreferredLongestStock = 0;
  TLengthNestingOptions Options;
  int Pass = 1;          // 1, or 2 for the secondary list
  int PrimaryCount = 0;  // stocks of the primary list, added to indexes in pass 2
  TStocksRecord Key;     // the group's size and grade, for Stocks records
};

// Where a group's work goes.
struct TGroupOutput {
  std::map<int, std::vector<TLengthNestPattern>> PatternsByStockLength;
  std::vector<TNonNestableEntry> NonNestable;
  std::vector<int> NonNestableLengths;  // nest length of each non-nestable entry
  bool NonNestableOverflow = false;
  std::vector<TStocksRecord> Stocks;
  int ItemsNested = 0;  // pieces cut (the caller adds the set-aside ones)
  std::string AbortMessage;
};

// The search depth limit of OptimizeLimitedStocks for a list of n stock lengths.
int SearchDepthLimit(int stockLengths, int intensityLevel);

// The search steps the limited-stock optimisation may spend on a group of so
// many pieces, over all its rounds. Its time budget stays the ceiling; this
// keeps a search that cannot finish from running to it on every group.
std::int64_t OptimisationStepBudget(std::int64_t groupPieces, int intensityLevel);

class LengthGroupNester {
 public:
  using ProgressFn = std::function<void(int piecesJustCut)>;
  using PassFn = std::function<void()>;

  LengthGroupNester(const TGroupNestSettings& settings, std::vector<TGroupEntry>& entries,
                    std::vector<TGroupStock>& stocks, int& preferredStock, TGroupOutput& output,
                    NestWorkMeter& meter, ProgressFn progress, PassFn pass);

  // Pieces that need a stock longer than the absolute longest stock; then the
  // stock list is prepared (too long stocks dropped, preferred stock lowered
  // below the preferred longest stock). False when nothing remains to nest.
  bool NestItemsBeyondAbsoluteLimit();
  void PrepareStockList();
  // The rest of the group.
  void NestGroup();
  // After NestGroup, from unlimited stock lengths: the plan NestGroup cut is
  // re-nested and replaced when a plan of less total stock length is found.
  void ImproveCutPlan();

  bool Aborted() const { return meter_.Aborted(); }

  // --- exposed for tests of the single steps ---
  void LoadGroupLengthCounts();
  TBestCombination Search(int stockIndex);

 private:
  struct Snapshot {
    std::vector<int> quantities;
    std::vector<TLengthCount> counts;
    bool overflow = false;
  };
  struct BufferedPattern {
    int stockIndex = 0;
    std::vector<int> items;
    int used = 0;
    int drop = 0;
  };
  struct Trial {
    int remainder = 0;
    int stocksUsed = 0;
    bool found = false;
  };
  struct QuantityCombination {
    std::vector<int> quantities;
    std::int64_t totalLength = 0;
  };

  // Counts and snapshots.
  Snapshot Save() const;
  void Restore(const Snapshot& s);
  int LongestRemaining() const;
  int ShortestRemaining() const;
  bool AllNested() const;
  std::int64_t PiecesInEntries() const;
  std::int64_t TotalNestLength() const;
  int UsableLength(int stockIndex) const {
    return stocks_[static_cast<std::size_t>(stockIndex)].Length - settings_.SafetyBuffer;
  }

  // Cutting.
  int ComputePatternRepeatCount(const std::vector<int>& lengths, bool unlimited, int stockIndex);
  std::vector<int> TakePieces(const std::vector<int>& lengths);
  Trial NestGroupIntoStock(int stockIndex, bool trial, bool shareLimit, std::int64_t totalPieces);
  void EmitPattern(int stockIndex, const std::vector<int>& items, int used, int drop);
  // The pattern and its Stocks record, without counting its pieces as nested.
  void PlacePattern(int stockIndex, const std::vector<int>& items, int used, int drop);
  void FlushPatternBuffer(const std::vector<BufferedPattern>& buffer);
  void RecordDropForInventory(int stockIndex, int drop);
  bool SetAsideItemsLongerThan(int usableLength, bool& setAsideAny);
  void Abort(const std::string& message);

  // Stock choice.
  void FindPreferredStockBounds();
  void ChooseBestStockLength(bool& done, std::int64_t totalPieces);
  void OptimizeLimitedStocks(bool& done, int depthLimit);

  // Limited-stock optimisation.
  std::vector<int> ComputeEstimates(const std::vector<bool>& allowed);
  bool FirstQuantityCombination(int t, const std::vector<int>& estimates, QuantityCombination& c) const;
  bool NextQuantityCombination(int t, const std::vector<int>& estimates, QuantityCombination& c) const;
  bool PassesLongPieceTest(const QuantityCombination& c) const;
  bool MixCanHoldPieces(const QuantityCombination& c) const;
  void PrepareMixBounds();
  std::int64_t LowestPossibleTotal(std::int64_t groupLength, std::int64_t pieceRoom) const;
  bool CannotBeBeaten(std::int64_t lowestTotal) const;
  bool OutOfOptimisationSteps() const { return meter_.Steps() > optStepsEnd_; }
  bool TryStockOrders(const QuantityCombination& c);
  bool NestInStockOrder(const std::vector<int>& order, const std::vector<int>& quantities);
  std::int64_t RoomOfStocks(const std::vector<int>& quantities) const;
  std::int64_t RoomOfPieces() const;
  // One sweep over forced-piece settings; false on time-out or abort.
  bool SweepCombinations(const std::vector<int>& estimates, const std::vector<int>& forcedSettings,
                         int firstT, bool rememberExhausted, double start, double budget);

  TGroupNestSettings settings_;
  std::vector<TGroupEntry>& entries_;
  std::vector<TGroupStock>& stocks_;
  int& preferredStock_;
  TGroupOutput& out_;
  NestWorkMeter& meter_;
  ProgressFn progress_;
  PassFn pass_;

  std::vector<TLengthCount> counts_;  // every distinct nest length, longest first
  bool countOverflow_ = false;
  int forced_ = 1;
  int activeStocks_ = 0;
  int firstAbovePreferredLongest_ = 0;  // index; activeStocks_ when none
  int preferredIndex_ = -1;             // last stock not longer than the preferred stock
  std::vector<int> trialQuantity_;
  std::vector<BufferedPattern> trialBuffer_;
  std::size_t trialBufferWords_ = 0;
  TBestCombination lastCombination_;

  // Best result of the optimisation.
  bool optFound_ = false;
  std::int64_t optTotal_ = 0;
  int optAbove_ = 0;
  int optPreferred_ = 0;
  std::vector<BufferedPattern> optBuffer_;
  int lastExhaustedT_ = 0;

  // Search steps of the optimisation: the group's budget, what its calls
  // spent so far, and where the running call must stop.
  std::int64_t optStepBudget_ = -1;
  std::int64_t optStepsSpent_ = 0;
  std::int64_t optStepsEnd_ = 0;
  std::int64_t optRetryAtPieces_ = INT64_MAX;
  // For the current sweep: room of the pieces that only stock k or longer
  // holds, per stock index; piece lengths with counts for the pairing test.
  std::vector<std::int64_t> roomNeedingStockFrom_;

  // Where NestGroup's patterns and Stocks records start in the output.
  std::map<int, std::size_t> planPatternsStart_;
  std::size_t planStocksStart_ = 0;
};

}  // namespace kv
