/*
 * Fills one stock sheet piece by piece and returns the least wasteful layouts it met. A
 * SheetSearch folds the items into a table of sizes, then Run makes one or two sweeps of RunOnce
 * descents, each starting from an empty sheet. RunOnce takes ranked placements from LevelOptions,
 * applies and reverts them through Place and RemoveLastPiece, and hands finished layouts to
 * RankCandidateLayouts, whose list carries over from run to run. The layout and the counts left in
 * the size table change together, so pieces come off in the reverse of the order they went on.
 */
#include "nesting/plate_sheet_search.h"

#include <algorithm>
#include <cmath>

#include "nesting/nesting_rounding.h"
#include "nesting/plate_free_rectangles.h"
#include "nesting/plate_guillotine.h"

namespace kv {
namespace {

// Extents are in sixteenths of an inch, so a square foot is 192 x 192 = 36864 units, and 32 of
// them make 1179648.
constexpr std::int64_t kSquareSixteenthsPer32SquareFeet = 1179648;
// What a first-stage layout without a piece of the largest size pays: more
// than any waste (a 20 ft by 120 ft sheet).
constexpr std::int64_t kMissingLargestSizePenalty = 88473600;
constexpr int kTrialSeconds = 4;
constexpr std::int64_t kStepsPerProgressReport = 4096;
constexpr int kPermillePerProgressReport = 10;
// On a sheared sheet a level looks this many times further down its ranked
// options for ones a shear can cut.
constexpr int kShearedOptionsPerLimit = 4;

// Count is what the layout in hand may still use, not a fixed total: Place lowers it and
// RemoveLastPiece gives it back.
struct PieceSize {
  int Width = 0;
  int Length = 0;
  std::int64_t Area = 0;
  int Count = 0;
};

// Across and Along are the extents as the piece would lie, so for a turned piece they are the
// size's Length and Width.
struct PlacementOption {
  FreeRectangle Rect;
  int SizeIndex = 0;
  int Across = 0;
  int Along = 0;
  int Value = 0;
};

class SheetSearch {
 public:
  // The request and the context are held by reference and must outlive the search. The layout's
  // Area has to be set before BuildPieceSizeTable, which divides it by each size's area.
  SheetSearch(const SheetSearchRequest& request, const std::vector<SheetSearchItem>& items,
              SheetSearchContext& context)
      : request_(request), context_(context), stopwatch_(context.Control, context.Steps) {
    layout_.Width = request.Width;
    layout_.Length = request.Length;
    layout_.Area = static_cast<std::int64_t>(request.Width) * request.Length;
    layout_.Flip = request.Flip;
    layout_.Kerf = request.Kerf;
    layout_.Waste = layout_.Area;
    smallest_ = FindSmallestPieceDimensions(items);
    BuildPieceSizeTable(items);
  }

  std::vector<SheetLayout> Run() {
    if (sizes_.empty() || n_ == 0) return {};
    for (const PieceSize& s : sizes_)
      if (s.Count > 0) largestArea_ = std::max(largestArea_, s.Area);
    const int base = BranchingLimitOfIntensity(request_.IntensityLevel);
    fullLimit_ = std::min(n_, base);
    const int budget = SheetSearchTimeBudget(request_, n_);
    const int intensity = request_.IntensityLevel;
    const int sweeps = (!request_.Trial && intensity >= 3) ? 2 : 1;
    // The effort of each sweep: the budget, then half or all of it again.
    // Restarts spend what is left of their sweep, so that the whole search
    // stays within the sum (and within what the caller allows).
    const std::int64_t weights[2] = {budget * 1000LL,
                                     sweeps == 2 ? (intensity <= 4 ? budget / 2 : budget) * 1000LL : 0};
    std::int64_t total = weights[0] + weights[1];
    if (request_.AllowedMilliseconds >= 0) total = std::min(total, request_.AllowedMilliseconds);
    NestingStopwatch searchWatch(context_.Control, context_.Steps);
    NestingStopwatch sweepWatch(context_.Control, context_.Steps);
    for (int sweep = 1; sweep <= sweeps; ++sweep) {
      scoring_ = sweep == 2;
      // A run can end with pieces still on the sheet; taking them off restores the counts and the
      // waste for the next run.
      RemoveAllPieces();
      SetLimits(0);
      // The time left is shared by weight. A budget of 15 s at intensity 3 gives weights 15000 and
      // 7000 (half of 15 in whole seconds); under a cap of 11000 ms the first sweep gets 11000 x
      // 15000 / 22000 = 7500. The second gets all that is left, including what the first did not
      // use.
      const std::int64_t weightsLeft = sweep == 1 ? weights[0] + weights[1] : weights[1];
      const std::int64_t left = std::max<std::int64_t>(0, total - searchWatch.ElapsedMilliseconds());
      const std::int64_t share = weightsLeft > 0 ? left * weights[sweep - 1] / weightsLeft : 0;
      sweepWatch.Restart();
      const bool restartAllowed = !request_.Trial && (sweep == 1 ? intensity >= 3 : intensity >= 7);
      RunOnce(restartAllowed ? share / 2 : share);
      if (Stopped()) break;
      if (!restartAllowed) continue;
      // Copied because RunOnce overwrites leadingFirstOptions_, while the restarts must follow
      // what the sweep's first run found.
      const int m = leadingFirstOptions_;
      for (int c = 1; c <= m && !Stopped(); ++c) {
        const std::int64_t sweepLeft = share - sweepWatch.ElapsedMilliseconds();
        if (sweepLeft <= 0) break;
        RemoveAllPieces();
        SetLimits(c);
        // An even split over the restarts still to come: with 3000 ms left and m = 3 the first
        // gets 1000, and what it leaves unused goes to the other two.
        RunOnce(sweepLeft / (m - c + 1));
      }
      if (Stopped()) break;
    }
    return candidates_;
  }

 private:
  void BuildPieceSizeTable(const std::vector<SheetSearchItem>& items) {
    const int w = request_.Width, l = request_.Length;
    long long total = 0;
    for (const SheetSearchItem& item : items) {
      if (item.PiecesLeft <= 0) continue;
      const bool upright = w >= item.Width && l >= item.Length;
      const bool turned = request_.Flip && item.Width != item.Length && l >= item.Width && w >= item.Length;
      if (!upright && !turned) continue;
      const std::int64_t area = static_cast<std::int64_t>(item.Width) * item.Length;
      // Only the row just before is compared, so equal sizes share a row when they are adjacent in
      // the items. With kMaxPieceSizes rows filled, the next new size ends the reading of the
      // list.
      if (!sizes_.empty() && sizes_.back().Width == item.Width && sizes_.back().Length == item.Length) {
        sizes_.back().Count += item.PiecesLeft;
      } else {
        if (static_cast<int>(sizes_.size()) == kMaxPieceSizes) break;
        sizes_.push_back({item.Width, item.Length, area, item.PiecesLeft});
      }
    }
    for (PieceSize& s : sizes_) {
      // The area bounds how many pieces can ever be used: a 960 x 1920 sheet has room for 4 of 480
      // x 960, so a demand of 10 counts as 4. This also keeps n_, the deepest level, down.
      const std::int64_t fits = layout_.Area / s.Area;
      s.Count = static_cast<int>(std::min<std::int64_t>({s.Count, fits, 32767}));
      total += s.Count;
    }
    n_ = static_cast<int>(std::min<long long>(total, kMaxPiecesPerSheet));
    // Indices are sorted rather than the rows, because SizeIndex in the layouts refers to the
    // rows' places in sizes_.
    ascendingSizes_.resize(sizes_.size());
    for (std::size_t i = 0; i < sizes_.size(); ++i) ascendingSizes_[i] = static_cast<int>(i);
    std::stable_sort(ascendingSizes_.begin(), ascendingSizes_.end(),
                     [&](int a, int b) { return sizes_[a].Area < sizes_[b].Area; });
    limits_.assign(n_ + 2, 0);
    cursors_.assign(n_ + 2, 0);
    options_.assign(n_ + 2, {});
  }

  // restartLevel 0: every level its full limit; else levels c and c + 1 full
  // and every other level only its best option.
  void SetLimits(int restartLevel) {
    for (int level = 1; level <= n_; ++level)
      limits_[level] =
          restartLevel == 0 || level == restartLevel || level == restartLevel + 1 ? fullLimit_ : 1;
  }

  void RemoveAllPieces() {
    while (!layout_.Pieces.empty()) RemoveLastPiece();
  }

  // Checks nothing itself: the option must come from the layout in hand, with a piece of its size
  // still left.
  void Place(const PlacementOption& o) {
    layout_.Pieces.push_back({o.SizeIndex, o.Rect.X, o.Rect.Y, o.Across, o.Along});
    layout_.Waste -= sizes_[o.SizeIndex].Area;
    --sizes_[o.SizeIndex].Count;
  }

  void RemoveLastPiece() {
    const PlacedPiece p = layout_.Pieces.back();
    layout_.Pieces.pop_back();
    layout_.Waste += sizes_[p.SizeIndex].Area;
    ++sizes_[p.SizeIndex].Count;
  }

  bool ShearOk() const {
    if (!request_.Sheared) return true;
    // The exact test: the local one (CheckLayoutShearable) turns down many
    // layouts a shear can cut, and left sheets mostly empty.
    return LayoutIsGuillotineSeparable(layout_.Pieces, layout_.Kerf);
  }

  // The options of a level. On a sheared sheet an option that a shear could
  // not cut is passed over, and the next one takes its place.
  std::vector<PlacementOption> LevelOptions(int limit) {
    if (!request_.Sheared) return CollectPlacementOptions(limit);
    // A longer list is ranked because the shear test will strike some out: a level limited to 1
    // with fullLimit_ 6 ranks up to max(1, 6) x 4 = 24.
    const std::vector<PlacementOption> ranked =
        CollectPlacementOptions(std::max(limit, fullLimit_) * kShearedOptionsPerLimit);
    std::vector<PlacementOption> cuttable;
    for (const PlacementOption& o : ranked) {
      if (static_cast<int>(cuttable.size()) == limit) break;
      // The test judges a whole layout, so the option is laid for it and taken off again, whatever
      // the answer.
      Place(o);
      if (ShearOk()) cuttable.push_back(o);
      RemoveLastPiece();
    }
    return cuttable;
  }

  std::vector<PlacementOption> CollectPlacementOptions(int limit) const {
    std::vector<PlacementOption> options;
    const std::vector<FreeRectangle> rects = FindCandidateRectangles(
        layout_.Pieces, layout_.Width, layout_.Length, layout_.Flip, layout_.Kerf, smallest_, scoring_);
    auto consider = [&](const FreeRectangle& r, int sizeIndex, int across, int along) {
      // Three fill ratios are added, so a piece that fills its rectangle exactly earns 3 x 30 = 90
      // before the rectangle's Score. A 50 x 200 piece in a rectangle 100 across, 200 along and
      // 20000 in area gets 1 + 0.5 + 0.5 = 2, hence 60.
      const double value = static_cast<double>(along) / r.Along + static_cast<double>(across) / r.Across +
                           static_cast<double>(sizes_[sizeIndex].Area) / static_cast<double>(r.Area);
      PlacementOption o{r, sizeIndex, across, along, RoundHalfEven(value * 30) + r.Score};
      // Going in before the first strictly lower value keeps the list best first, and of equal
      // options the one considered earlier stays ahead.
      auto at = std::find_if(options.begin(), options.end(),
                             [&](const PlacementOption& held) { return held.Value < o.Value; });
      if (at == options.end() && static_cast<int>(options.size()) >= limit) return;
      options.insert(at, o);
      if (static_cast<int>(options.size()) > limit) options.pop_back();
    };
    for (const FreeRectangle& r : rects) {
      for (int index : ascendingSizes_) {
        const PieceSize& s = sizes_[index];
        // Sizes come in ascending area, so no later one can fit this rectangle either.
        if (s.Area > r.Area) break;
        if (s.Count <= 0) continue;
        if (r.Across >= s.Width && r.Along >= s.Length) consider(r, index, s.Width, s.Length);
        if (layout_.Flip && s.Width != s.Length && r.Along >= s.Width && r.Across >= s.Length)
          consider(r, index, s.Length, s.Width);
      }
    }
    return options;
  }

  // Works on a copy, since the search goes on changing the layout in hand. A layout with the same
  // sizes, piece count and waste as a kept one is dropped even if its pieces lie elsewhere.
  void RankCandidateLayouts() {
    SheetLayout finished = layout_;
    finished.HasLargestSize = false;
    for (const PlacedPiece& p : finished.Pieces)
      if (sizes_[p.SizeIndex].Area == largestArea_) finished.HasLargestSize = true;
    std::vector<int> sizes = SortedSizes(finished);
    for (const SheetLayout& held : candidates_)
      if (held.Pieces.size() == finished.Pieces.size() && held.Waste == finished.Waste &&
          SortedSizes(held) == sizes)
        return;
    const std::int64_t rank = RankValue(finished);
    // The list ascends in rank value, and a tie goes behind the layouts found earlier.
    auto at = std::find_if(candidates_.begin(), candidates_.end(),
                           [&](const SheetLayout& held) { return RankValue(held) > rank; });
    const int limit = std::max(1, request_.Limit);
    if (at == candidates_.end() && static_cast<int>(candidates_.size()) >= limit) return;
    candidates_.insert(at, std::move(finished));
    if (static_cast<int>(candidates_.size()) > limit) candidates_.pop_back();
  }

  std::int64_t RankValue(const SheetLayout& l) const {
    return l.Waste + (request_.FirstStage && !l.HasLargestSize ? kMissingLargestSizePenalty : 0);
  }

  static std::vector<int> SortedSizes(const SheetLayout& l) {
    std::vector<int> sizes;
    sizes.reserve(l.Pieces.size());
    for (const PlacedPiece& p : l.Pieces) sizes.push_back(p.SizeIndex);
    std::sort(sizes.begin(), sizes.end());
    return sizes;
  }

  // One search step: the pass counter, the abort flag, the group's budget
  // and now and then a progress report.
  void Step() {
    ++context_.Steps;
    if (context_.Control.Aborted()) context_.Aborted = true;
    if (context_.Group != nullptr && context_.Group->Spent()) context_.OutOfBudget = true;
    // The stop flags are set above this return, so stopping does not depend on anyone listening
    // for progress.
    if (context_.Report == nullptr || !context_.Control.Progress) return;
    // Every few thousand steps, and whenever the gauge would move.
    const int permille = context_.Group != nullptr ? context_.Group->SpentPermille() : 0;
    if (context_.Steps % kStepsPerProgressReport == 0 ||
        permille >= context_.Report->GroupBudgetPermille + kPermillePerProgressReport) {
      // Either trigger records the permille, so after a report at 120 the gauge alone asks for the
      // next one at 130 or above.
      context_.Report->RunSteps = context_.Steps;
      context_.Report->GroupBudgetPermille = permille;
      context_.Control.Progress(*context_.Report);
    }
  }

  bool Stopped() const { return context_.Aborted || context_.OutOfBudget; }

  // After a layout is ranked or a dead end is backed out of: false ends the run.
  bool MayGoOn(std::int64_t runMilliseconds) const {
    // Time is checked only at these points, so a run given 0 ms still completes its first descent
    // unless the search is stopped.
    return !Stopped() && stopwatch_.ElapsedMilliseconds() <= runMilliseconds;
  }

  // Walks the options without recursion. With expand true the layout holds level - 1 pieces and
  // the level's options are still to be collected; with expand false it holds level pieces and the
  // last is due to be replaced. Each branch must keep level, expand and the piece count in step.
  void RunOnce(std::int64_t runMilliseconds) {
    stopwatch_.Restart();
    int level = 1;
    bool expand = true;
    for (;;) {
      Step();
      if (Stopped()) {
        // Out of budget: the layout in hand competes with the others.
        if (!context_.Aborted && !layout_.Pieces.empty()) RankCandidateLayouts();
        break;
      }
      if (expand) {
        cursors_[level] = 1;
        options_[level] = LevelOptions(limits_[level]);
        if (options_[level].empty()) {
          if (level == 1) break;
          // Nothing was laid at the empty level, so the step back goes to the level above, whose
          // piece the next pass takes off.
          --level;
          RankCandidateLayouts();
          if (!MayGoOn(runMilliseconds)) break;
          expand = false;
          continue;
        }
        Place(options_[level][0]);
        if (level == n_) {
          RankCandidateLayouts();
          if (!MayGoOn(runMilliseconds)) break;
          expand = false;
          continue;
        }
        ++level;
        continue;
      }
      // Backtrack: the next option of this level.
      RemoveLastPiece();
      ++cursors_[level];
      // A level may have found fewer options than its limit allows.
      const int available = std::min<int>(limits_[level], static_cast<int>(options_[level].size()));
      if (cursors_[level] > available) {
        if (level == 1) break;
        --level;
        if (!MayGoOn(runMilliseconds)) break;
        continue;
      }
      Place(options_[level][cursors_[level] - 1]);
      if (level < n_) {
        ++level;
        expand = true;
        continue;
      }
      RankCandidateLayouts();
      if (!MayGoOn(runMilliseconds)) break;
    }
    // Levels from 1 up that never got past their first option: the restarts
    // widen the search there.
    leadingFirstOptions_ = 0;
    while (leadingFirstOptions_ < level && cursors_[leadingFirstOptions_ + 1] == 1) ++leadingFirstOptions_;
  }

  const SheetSearchRequest& request_;
  SheetSearchContext& context_;
  NestingStopwatch stopwatch_;
  SheetLayout layout_;
  SmallestPieceDimensions smallest_;
  std::vector<PieceSize> sizes_;
  std::vector<int> ascendingSizes_;
  std::int64_t largestArea_ = 0;
  int n_ = 0;
  int fullLimit_ = 1;
  bool scoring_ = false;
  std::vector<int> limits_;
  // Counted from 1, so the option in use is at cursor - 1 in the level's list.
  std::vector<int> cursors_;
  std::vector<std::vector<PlacementOption>> options_;
  std::vector<SheetLayout> candidates_;
  // Rewritten at the end of each run. Cursors 1, 1, 2 on levels 1 to 3 give 2: restart 1 then
  // opens levels 1 and 2, restart 2 levels 2 and 3.
  int leadingFirstOptions_ = 0;
};

}  // namespace

int BranchingLimitOfIntensity(int intensityLevel) {
  // Intensities outside the table are clamped: 0 gives 5 and 12 gives 10.
  static constexpr int kLimits[10] = {5, 6, 6, 7, 7, 8, 8, 9, 9, 10};
  return kLimits[std::clamp(intensityLevel, 1, 10) - 1];
}

int SheetSearchTimeBudget(const SheetSearchRequest& request, int pieceLimit) {
  if (request.Trial) return kTrialSeconds;
  const std::int64_t area = static_cast<std::int64_t>(request.Width) * request.Length;
  // Both divisions drop their remainders. Intensity 3, 50 pieces and a 960 x 1920 sheet give 3 + 9
  // + 5 + 1 = 18, and 18 x 0.875 = 15.75 is cut to 15.
  const double seconds = (request.IntensityLevel + 9 + pieceLimit / 10 +
                          static_cast<double>(area / kSquareSixteenthsPer32SquareFeet)) *
                         0.875;
  return static_cast<int>(seconds);
}

std::vector<SheetLayout> PlaceItemsOnStockSheet(const SheetSearchRequest& request,
                                                const std::vector<SheetSearchItem>& items,
                                                SheetSearchContext& context) {
  SheetSearch search(request, items, context);
  return search.Run();
}

}  // namespace kv
