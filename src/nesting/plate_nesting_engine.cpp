/*
 * Nests a job's plates type by type and group by group, and saves one result file when the run was
 * not aborted. For each group it makes a plan on shelves first, then passes of attempts that lay
 * out one stock sheet after another within a time budget. An attempt is written to a work file,
 * which becomes the best file when its totals rank higher; the group's part of the result is
 * copied from there. Item quantities and the stock's Working counts belong to the attempt in hand,
 * so StartNewAttempt must restore them before any layout is committed.
 */
#include "nesting/plate_nesting_engine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "nesting/nest_work_folder.h"
#include "nesting/plate_attempt_ranking.h"
#include "nesting/plate_nesting_files.h"
#include "nesting/plate_sheet_choice.h"
#include "nesting/plate_sheet_search.h"
#include "nesting/plate_shelf_plan.h"
#include "nesting/plate_stock_area_bound.h"
#include "shared/scope_exit.h"
#include "store/job_paths.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

// The score of a sheet whose trial gave no layout, so that any sheet with a real waste is chosen
// before it.
constexpr std::int64_t kLargest = kLargestAttemptValue;
constexpr int kMinimumNestableSize = 16;  // one inch
constexpr int kUnlimitedRepeats = INT_MAX;

// A stock plate that matches the group. Quantity is what is on hand and stays as read; Working is
// what the attempt in hand has left, and is also set to 0 to bar a sheet from the rest of an
// attempt.
struct GroupStock {
  int Quantity = 0;
  int Working = 0;
  int Width = 0;
  int Length = 0;
  std::int64_t Area = 0;
  bool Flip = false;
  int Kerf = 0;
};

// The layouts a search returned for the first or second sheet of an attempt, kept so that RunPass
// can replay them by number. The second set is replaced whenever a second sheet is searched anew.
struct SavedAlternatives {
  int Stock = 0;  // 1-based
  std::vector<SheetLayout> Layouts;
};

// Holds references to its inputs, so they must outlive it. The state falls into three spans: the
// run (steps_, aborted_), the group (stocks_, plan_, groupBudget_) and the attempt (attempt_,
// sheetSteps_, the quantities left).
class PlateNestingEngine {
 public:
  PlateNestingEngine(const PlateNestingJobLines& job, const TPlateNestingValues& values,
                     const TShearingThresholds& thresholds, int intensityLevel,
                     const PlateNestingFileNames& files, const NestingRunControl& control)
      : job_(job),
        values_(values),
        thresholds_(thresholds),
        intensity_(std::clamp(intensityLevel, 1, 10)),
        files_(files),
        control_(control),
        runWatch_(control, steps_),
        attemptFile_(files.Attempt) {}

  // Builds the whole result in memory and saves it in one go at the end. The cleanup closes the
  // attempt file before deleting it and swallows a failure to close, so that the work files are
  // still deleted.
  PlateNestingOutcome Run() {
    PlateNestingOutcome outcome;
    const ScopeExit cleanup([this] {
      try {
        attemptFile_.Close();
      } catch (...) {
      }
      for (const std::string* name : {&files_.Attempt, &files_.Best, &files_.NonNestable})
        DeleteFileIfPresent(*name, true);
    });

    // An earlier result goes before the search starts, so an aborted run leaves no old result that
    // could be taken for its own.
    if (FileExists(files_.Result).Present()) {
      AskBeforeWritingResult();
      StopUnlessResultFolderInPlace();
      DeleteFileVerified(files_.Result, true);
    }
    PlateWordWriter result(files_.Result);
    for (bool present : job_.TypesPresent) result.Put(present ? 1 : 0, "type present");
    // A type that is not present still gets its end mark, so the marks keep step with the flags
    // written before them.
    for (int t = 0; t < kPlateTypeCount && !aborted_; ++t) {
      if (job_.TypesPresent[t]) NestType(kFirstPlateType + t, job_.Lines[t], result);
      if (!aborted_) result.Put(kEndOfPlateType, "end of type");
    }
    if (!aborted_) {
      // The abort flag is read once more after the callback, because an abort raised while it ran
      // must still keep the result from being saved.
      AskBeforeWritingResult();
      aborted_ = control_.Aborted();
    }
    outcome.Aborted = aborted_;
    outcome.SearchSteps = steps_;
    // Whole seconds, but at least 1: a run of 400 milliseconds would otherwise report 0.
    outcome.Seconds = std::max<std::int64_t>(1, runWatch_.ElapsedMilliseconds() / 1000);
    if (!aborted_) {
      StopUnlessResultFolderInPlace();
      SaveFileAtomically(files_.Result, result.Bytes());
      if (files_.ResultFolder) LookLastAtJobFolder(*files_.ResultFolder);
    }
    return outcome;
  }

 private:
  void StopUnlessResultFolderInPlace() const {
    if (files_.ResultFolder) files_.ResultFolder->StopUnlessAtItsName();
  }

  void AskBeforeWritingResult() const {
    if (control_.BeforeWritingResult) control_.BeforeWritingResult();
  }

  // --- Types and groups ---

  void NestType(int type, const std::vector<TMaterialItem>& lines, PlateWordWriter& result) {
    type_ = type;
    items_ = LoadPlateItemsOfType(type, lines, job_.Metric);
    SortPlateItems(items_);
    report_ = NestingProgress{};
    report_.MaterialType = type;
    for (const PlateNestingItem& item : items_) report_.PiecesTotal += item.Quantity;
    Report();
    // Groups are index ranges into items_, the end excluded, so the items must be sorted before
    // this and keep their order until the last group is done.
    for (auto [first, last] : PlateGroups(items_)) {
      NestGroup(first, last, result);
      if (aborted_) return;
    }
  }

  // Writes one group in the order stock table, layouts with their end mark, unnested items, items
  // that cannot be nested. The first item of the range stands for the whole group when stock is
  // matched and shearing decided.
  void NestGroup(std::size_t first, std::size_t last, PlateWordWriter& result) {
    first_ = first;
    last_ = last;
    const PlateNestingItem& key = items_[first];
    sheared_ = PlateIsShearable(type_, key.Descrip1, key.Grade, thresholds_);
    CollectStockPlatesForGroup(key);
    // The kerf must be settled before the stock table is written and the search starts, since both
    // take it from stocks_.
    if (sheared_ && ZeroKerfWhenShearing(type_, key.Grade, thresholds_))
      for (GroupStock& s : stocks_) s.Kerf = 0;
    WriteGroupStockTable(result);
    // Takes out the items that cannot be nested, so the piece count below, which sets the time
    // budget, covers only those the search can place.
    const std::vector<PlateResultRow> nonNestable = PrepareGroupForSearch();
    report_.GroupPieces = RemainingPieces();
    Report();

    std::int64_t piecesDone = 0;
    // With nothing to search for, the group still gets an end mark and a count of 0, the same form
    // that a finished attempt has.
    if (report_.GroupPieces < 1) {
      result.Put(kEndOfPlateLayouts, "end of layouts");
      result.Put(0, "count of unnested items");
    } else {
      GroupSearch(report_.GroupPieces);
      if (aborted_) return;
      if (plan_.HaveBest()) {
        const std::string best = TakeWorkFileBytes(files_.Best);
        NestingWordReader words(best, files_.Best);
        while (!words.AtEnd()) result.Put(words.Next(), "best attempt");
        // Pieces left unplaced count as done too, since the group is finished with them; otherwise
        // the progress would fall short of the total.
        piecesDone = plan_.Best().PiecesCommitted + plan_.Best().UnplacedPieces;
      } else {
        piecesDone = WriteEverythingUnnested(result);
      }
    }
    result.Put(static_cast<long long>(nonNestable.size()), "count of items that cannot be nested");
    if (!nonNestable.empty()) {
      const std::string rows = TakeWorkFileBytes(files_.NonNestable);
      NestingWordReader words(rows, files_.NonNestable);
      while (!words.AtEnd()) result.Put(words.Next(), "item that cannot be nested");
    }
    report_.PiecesDone += static_cast<int>(piecesDone);
    Report();
  }

  // Only when no attempt came to an end, which the first attempt of a group
  // always does: every piece stays unplaced. The pieces written.
  std::int64_t WriteEverythingUnnested(PlateWordWriter& result) {
    result.Put(kEndOfPlateLayouts, "end of layouts");
    long long count = 0;
    // The count comes before the rows in the result, so the items are gone through twice with the
    // same test. OriginalQuantity is used because Quantity may hold the remains of a dropped
    // attempt.
    for (std::size_t i = first_; i < last_; ++i) count += items_[i].OriginalQuantity > 0 ? 1 : 0;
    result.Put(count, "count of unnested items");
    std::int64_t pieces = 0;
    for (std::size_t i = first_; i < last_; ++i) {
      if (items_[i].OriginalQuantity <= 0) continue;
      result.Put(items_[i].ItemNumber, "item number");
      result.Put(items_[i].OriginalQuantity, "pieces left");
      result.Put(kUnnestedNoStockLeft, "reason");
      pieces += items_[i].OriginalQuantity;
    }
    return pieces;
  }

  // A plate belongs to the group when its type, descriptions 1 and 3, grade with prefix and
  // suffix, and camber all equal the key's. Description 2 is not compared: it is the sheet's
  // width.
  void CollectStockPlatesForGroup(const PlateNestingItem& key) {
    stocks_.clear();
    for (const StockPlateRecord& p : values_.Plates) {
      if (p.mattype != type_ || p.descrip1 != key.Descrip1 || p.descrip3 != key.Descrip3 ||
          p.grade != key.Grade || p.grade_prefix != key.GradePrefix || p.grade_suffix != key.GradeSuffix ||
          p.camber != key.Camber)
        continue;
      // The result's readers know at most this many sheets a group; further
      // matching plates of the list are not used.
      if (static_cast<int>(stocks_.size()) == kMaxStockSheetsPerGroup) break;
      GroupStock s;
      s.Quantity = s.Working = p.quantity;
      s.Width = p.descrip2;
      s.Length = p.length;
      // Widened before multiplying, so that the product is not worked out in int, where a large
      // plate could overflow.
      s.Area = static_cast<std::int64_t>(p.descrip2) * p.length;
      s.Flip = p.flip_indicator;
      s.Kerf = p.cut_or_kerf;
      stocks_.push_back(s);
    }
  }

  // Layout records name their sheet by its 1-based place in this table, so stocks_ must not be
  // reordered once it is written.
  void WriteGroupStockTable(PlateWordWriter& result) {
    result.Put(static_cast<long long>(stocks_.size()), "count of stock sheets");
    for (const GroupStock& s : stocks_) {
      result.Put(s.Width, "stock width");
      result.Put(s.Length, "stock length");
      result.Put(s.Flip ? 1 : 0, "stock flip");
      result.Put(s.Kerf, "stock kerf");
    }
  }

  // The turned fit counts only on a sheet that may be flipped: a 40 x 100 piece goes on a 120 x 60
  // sheet that way, as 120 >= 100 and 60 >= 40. The comparison is inclusive, so a piece as large
  // as the sheet fits.
  static bool ItemFitsStockSheet(const PlateNestingItem& item, const GroupStock& s) {
    return (s.Width >= item.Width && s.Length >= item.Length) ||
           (s.Flip && s.Width >= item.Length && s.Length >= item.Width);
  }

  // Sorts out the items the search cannot place and returns them with their reasons. Their rows
  // also go to a work file, which NestGroup copies behind the group's layouts.
  std::vector<PlateResultRow> PrepareGroupForSearch() {
    std::vector<PlateResultRow> rows;
    PlateWordWriter words(files_.NonNestable);
    for (std::size_t i = first_; i < last_; ++i) {
      PlateNestingItem& item = items_[i];
      int reason = 0;
      // With no stock at all, small items skip this reason and get the next one, since none_of is
      // true for an empty list.
      if (!stocks_.empty() && (item.Width < kMinimumNestableSize || item.Length < kMinimumNestableSize)) {
        reason = kNonNestableUnderOneInch;
      } else if (std::none_of(stocks_.begin(), stocks_.end(),
                              [&](const GroupStock& s) { return ItemFitsStockSheet(item, s); })) {
        reason = kNonNestableNoSheetHoldsIt;
      }
      if (reason == 0) continue;
      rows.push_back({item.ItemNumber, item.Quantity, reason});
      words.Put(item.ItemNumber, "item number");
      words.Put(item.Quantity, "quantity");
      words.Put(reason, "reason");
      report_.PiecesDone += item.Quantity;
      // Both counts are cleared: StartNewAttempt refills Quantity from OriginalQuantity and would
      // otherwise bring the item back.
      item.Quantity = item.OriginalQuantity = 0;
    }
    // The file is made only when there are rows, and NestGroup reads it under the same condition.
    if (!rows.empty()) {
      PlateWorkFile file(files_.NonNestable);
      file.Create();
      file.Append(words);
      file.Close();
    }
    return rows;
  }

  // Summed in a wider type and capped at INT_MAX, so that many large quantities cannot wrap. A
  // result of 0 is also how a commit tells that the group is complete.
  int RemainingPieces() const {
    long long pieces = 0;
    for (std::size_t i = first_; i < last_; ++i) pieces += items_[i].Quantity;
    return static_cast<int>(std::min<long long>(pieces, INT_MAX));
  }

  // --- The group search ---

  void GroupSearch(int pieces) {
    const int groupSeconds = ComputePlateGroupTimeBudget(pieces, intensity_);
    passes_ = PlateGroupPasses(static_cast<int>(stocks_.size()), intensity_);
    d1_ = PlateFirstSheetAlternatives(intensity_);
    d2_ = PlateSecondSheetAlternatives(intensity_);
    plan_ = GroupPlanChoice{};
    groupDone_ = false;
    outOfBudget_ = false;
    // Every pass, attempt, sheet search and restart of the group spends
    // from this one budget.
    groupBudget_.emplace(control_, steps_, groupSeconds * 1000LL);
    // Must be taken before the shelf attempt, whose commits lower the quantities that this bound
    // is worked out from.
    leastStock_ = LeastStockForGroup();
    longestDropped_ = false;
    ShelfAttempt(values_.AbsoluteLongestStock, true);
    // The shelf plan takes no search steps: the abort flag is polled here.
    aborted_ = control_.Aborted();
    // If the shelf plan already meets the bound, the loops below are not entered at all.
    groupDone_ = BestCannotBeBettered();
    // Both stages keep to the shop's absolute longest, so that only plans
    // within it bound the stock area of their attempts.
    for (int stage = 1; stage <= 2 && !SearchOver(); ++stage) {
      firstStage_ = stage == 1;
      // passes_ is read on every turn because the first pass may lower it to 1; the shares of the
      // passes after that are then worked out for one pass a stage.
      for (pass_ = 1; pass_ <= passes_ && !SearchOver(); ++pass_)
        RunPass(groupBudget_->LeftMilliseconds() *
                PlatePassShareOfWhatIsLeft(groupSeconds, intensity_, stage, pass_, passes_) / 1000);
      // A best plan without any waste after stage 1 makes the second stage needless.
      if (stage == 1 && plan_.HaveBest() && plan_.Best().Waste == 0) break;
    }
    if (!aborted_ && plan_.Best().UnnestedArea > 0) PlansOnAnySheet(groupSeconds);
    report_.GroupBudgetPermille = 0;
  }

  // Plans that may take any sheet, made last for a group whose best plan
  // within the shop's absolute longest leaves pieces unplaced; one becomes
  // the plan only when it places more (plate_attempt_ranking.h). First a
  // plan on shelves, which takes no search steps, so a spent budget does not
  // keep it from being made; then, where the limit kept sheets from the
  // search, a stage of passes as the second, on what the group has left and
  // the time of its own (plate_group_budget.h).
  void PlansOnAnySheet(int groupSeconds) {
    ShelfAttempt(kNoLongestStock, false);
    if (!longestDropped_) return;
    // The added seconds must be in the budget before the passes take their shares of what is left.
    // The flag is cleared with it, since SearchOver would otherwise end the loop before its first
    // pass.
    groupBudget_->Extend(PlateAnySheetStageSeconds(groupSeconds, intensity_) * 1000LL);
    outOfBudget_ = false;
    report_.GroupBudgetPermille = groupBudget_->SpentPermille();
    // Lifts the length limit in DropOverlongCandidates for these passes. It is set back after them
    // because the next group uses the same engine and starts within the limit.
    withinLongest_ = false;
    firstStage_ = false;
    for (pass_ = 1; pass_ <= passes_ && !SearchOver(); ++pass_)
      RunPass(groupBudget_->LeftMilliseconds() *
              PlatePassShareOfWhatIsLeft(groupSeconds, intensity_, 2, pass_, passes_) / 1000);
    withinLongest_ = true;
  }

  // The least stock on hand that can hold the group's pieces, as plans are ranked.
  LeastStockForPieces LeastStockForGroup() const {
    // Uses the quantities on hand, not Working, so the bound holds for every attempt and not just
    // for the one in hand.
    std::vector<PieceToHold> pieces;
    for (std::size_t i = first_; i < last_; ++i)
      pieces.push_back({items_[i].Width, items_[i].Length, items_[i].Quantity});
    std::vector<SheetOnHand> sheets;
    for (const GroupStock& s : stocks_)
      sheets.push_back(
          {s.Width, s.Length, s.Quantity, s.Kerf, s.Flip, s.Length > values_.PreferredLongestStock});
    return LeastStockHolding(pieces, sheets);
  }

  // A plan that places every piece on the least stock area they need, with
  // no more long sheets than that area needs, ranks above every other plan.
  bool BestCannotBeBettered() const {
    return plan_.HaveBest() && plan_.Best().UnnestedArea == 0 && plan_.Best().StockArea <= leastStock_.Area &&
           plan_.Best().SheetsLongerThanPreferred <= leastStock_.SheetsLongerThanPreferred;
  }

  // A complete plan on shelves. The one within the shop's absolute longest
  // comes first: the plan every later attempt must beat, and the group's plan
  // should its budget run out before any other.
  void ShelfAttempt(int absoluteLongest, bool withinLongest) {
    std::vector<ShelfPlanStock> stocks;
    for (const GroupStock& s : stocks_) stocks.push_back({s.Width, s.Length, s.Quantity, s.Flip, s.Kerf});
    StartNewAttempt();
    // SearchItems lists the quantities left, so this needs the reset by StartNewAttempt just
    // before. The plan counts stocks from 0 while the commit counts from 1, hence the + 1 below.
    const std::vector<ShelfPlanSheet> plan =
        PlanSheetsOnShelves(SearchItems(), stocks, kMaxPiecesPerSheet, absoluteLongest);
    for (const ShelfPlanSheet& sheet : plan) CommitSheetLayout(sheet.Stock + 1, sheet.Layout, sheet.Repeats);
    WriteUnnestedPlateItems();
    KeepBestPassResult(withinLongest);
  }

  // Sheets the pieces left need at least, by area, on the largest sheet
  // that could still be chosen.
  std::int64_t SheetsLeftAtLeast() const {
    std::int64_t area = 0, sheet = 0;
    for (std::size_t i = first_; i < last_; ++i)
      area += static_cast<std::int64_t>(items_[i].Quantity) * items_[i].Width * items_[i].Length;
    for (const GroupStock& s : stocks_)
      if (s.Working > 0) sheet = std::max(sheet, s.Area);
    // Rounds up: 250 of area on sheets of 100 gives (250 + 99) / 100 = 3. The result is at least 1
    // because RunPass divides by it.
    return sheet > 0 ? std::max<std::int64_t>(1, (area + sheet - 1) / sheet) : 1;
  }

  bool SearchOver() const { return aborted_ || outOfBudget_ || groupDone_; }

  // Runs attempts until the time or the saved layouts are used up. Each turn of the loop settles
  // one sheet; j and k are the 1-based numbers of the first and second sheet's layouts that the
  // attempt in hand replays.
  void RunPass(std::int64_t passMilliseconds) {
    NestingStopwatch passWatch(control_, steps_);
    int j = 1, k = 1;
    StartNewAttempt();
    for (;;) {
      bool complete = false;
      bool stopped = false;
      // This sheet's share of what the pass has left.
      sheetAllowance_ =
          std::max<std::int64_t>(0, passMilliseconds - passWatch.ElapsedMilliseconds()) / SheetsLeftAtLeast();
      // Started before the sheet is chosen, so that the trials made for the choice are taken off
      // the time left for the real search.
      sheetWatch_.Restart();
      const int s = NestGroupIntoNextStockSheet();
      // Tested before s, because 0 also comes back on an abort or a spent budget; an attempt cut
      // short would else be taken for a complete one.
      if (SearchOver()) return DropAttempt();
      if (s == 0) {
        // No sheet can take any of the pieces left, so the attempt is complete and the rest is
        // written as unnested.
        complete = true;
      } else if (attempt_.StockArea + stocks_[s - 1].Area > plan_.Best().StockArea) {
        stopped = true;
      } else {
        // Several layouts are asked for on the first two sheets only, as these are the ones later
        // attempts replay.
        const int limit = sheetSteps_ == 0 ? d1_ : (sheetSteps_ == 1 ? d2_ : 1);
        std::vector<SheetLayout> layouts = Search(
            s, limit, false, std::max<std::int64_t>(0, sheetAllowance_ - sheetWatch_.ElapsedMilliseconds()));
        if (SearchOver()) return DropAttempt();
        if (sheetSteps_ == 0) firstAlternatives_ = {s, layouts};
        if (sheetSteps_ == 1) secondAlternatives_ = {s, layouts};
        if (layouts.empty()) {
          // Cannot happen for a sheet that holds a piece; never choose it again in this attempt.
          stocks_[s - 1].Working = 0;
          continue;
        }
        const int stepsBefore = sheetSteps_;
        complete = CommitSheetLayout(s, layouts.front(), MaximumRepeats(j, k));
        // Unchanged steps mean that not one sheet was cut. Barring the sheet for this attempt
        // keeps the loop from choosing it again without end.
        if (sheetSteps_ == stepsBefore) {
          stocks_[s - 1].Working = 0;
          continue;
        }
      }
      // The pass's time stops only replays. The first attempt (j and k both 1) may run past it,
      // and is bounded by the group's budget instead.
      if (!complete && !stopped && (j > 1 || k > 1) && passWatch.ElapsedMilliseconds() > passMilliseconds)
        stopped = true;
      if (complete) {
        WriteUnnestedPlateItems();
        KeepBestPassResult(withinLongest_);
        groupDone_ = BestCannotBeBettered();
        if (groupDone_) return;
      } else if (stopped) {
        attemptFile_.Drop();
      } else {
        continue;
      }
      // The next attempt replays other layouts of the first two sheets.
      if (!(attempt_.Sheets > 1 && passWatch.ElapsedMilliseconds() < passMilliseconds)) return;
      // The replay below takes pieces and sheets from the restored quantities, so the reset has to
      // come first.
      StartNewAttempt();
      ++k;
      // With 3 first and 2 second layouts the attempts run (1,1), (1,2), (2,1), (2,2), (3,1),
      // (3,2). For k above 1 both sheets are replayed; for k = 1 just the first is, and the loop
      // searches a new second sheet to follow it.
      if (k <= d2_ && k <= static_cast<int>(secondAlternatives_.Layouts.size())) {
        CommitSheetLayout(firstAlternatives_.Stock, firstAlternatives_.Layouts[j - 1], MaximumRepeats(j, k));
        CommitSheetLayout(secondAlternatives_.Stock, secondAlternatives_.Layouts[k - 1],
                          MaximumRepeats(j, k));
        continue;
      }
      ++j;
      k = 1;
      if (j <= d1_ && j <= static_cast<int>(firstAlternatives_.Layouts.size())) {
        CommitSheetLayout(firstAlternatives_.Stock, firstAlternatives_.Layouts[j - 1], MaximumRepeats(j, k));
        continue;
      }
      // All saved layouts have been tried, so the attempt just started is empty and is dropped.
      attemptFile_.Drop();
      return;
    }
  }

  // An attempt that an abort or the end of the budget cut short counts for nothing.
  void DropAttempt() { attemptFile_.Drop(); }

  // How often the layout of the next sheet may be repeated: the replayed
  // first and second sheets are cut once (or twice), so that the sheets
  // after them get pieces to work with.
  int MaximumRepeats(int j, int k) const {
    // For the first sheet (j,k) = (1,1) has no bound, (1,2) and (2,1) allow 1 and (2,2) allows 2.
    // It depends on sheetSteps_, so it must be asked anew before each commit.
    if (sheetSteps_ == 0) {
      if (j != k) return 1;
      return j > 1 ? 2 : kUnlimitedRepeats;
    }
    if (sheetSteps_ == 1) return k > 1 ? 1 : kUnlimitedRepeats;
    return kUnlimitedRepeats;
  }

  // Puts every item and stock sheet of the group back to its full count, clears the totals and
  // starts the attempt file afresh.
  void StartNewAttempt() {
    for (std::size_t i = first_; i < last_; ++i) items_[i].Quantity = items_[i].OriginalQuantity;
    for (GroupStock& s : stocks_) s.Working = s.Quantity;
    attempt_ = AttemptTotals{};
    // Commits and the list of unnested items add to these sums, so they have to start from 0.
    attempt_.UnnestedArea = attempt_.Waste = attempt_.SheetsLongerThanPreferred = attempt_.StockArea = 0;
    sheetSteps_ = 0;
    attemptFile_.Create();
  }

  // Hands over sizes and counts without item numbers; MapLayoutToItems finds the items again by
  // size when a layout is committed.
  std::vector<SheetSearchItem> SearchItems() const {
    std::vector<SheetSearchItem> items;
    for (std::size_t i = first_; i < last_; ++i)
      if (items_[i].Quantity > 0) items.push_back({items_[i].Width, items_[i].Length, items_[i].Quantity});
    return items;
  }

  // Runs the sheet search on stock s, counted from 1, for the pieces left. A stop is passed on
  // through aborted_ and outOfBudget_, which callers must test before they use the layouts.
  std::vector<SheetLayout> Search(int s, int limit, bool trial, std::int64_t allowedMilliseconds) {
    const GroupStock& stock = stocks_[s - 1];
    SheetSearchRequest request;
    request.Width = stock.Width;
    request.Length = stock.Length;
    request.Flip = stock.Flip;
    request.Kerf = stock.Kerf;
    request.IntensityLevel = intensity_;
    request.Trial = trial;
    request.FirstStage = firstStage_;
    request.Sheared = sheared_;
    request.Limit = limit;
    request.AllowedMilliseconds = allowedMilliseconds;
    SheetSearchContext context{control_, steps_, &report_, &*groupBudget_};
    std::vector<SheetLayout> layouts = PlaceItemsOnStockSheet(request, SearchItems(), context);
    if (context.Aborted || control_.Aborted()) aborted_ = true;
    if (context.OutOfBudget) outOfBudget_ = true;
    return layouts;
  }

  bool AnyItemFits(const GroupStock& s) const {
    for (std::size_t i = first_; i < last_; ++i)
      if (items_[i].Quantity > 0 && ItemFitsStockSheet(items_[i], s)) return true;
    return false;
  }

  // Chooses the sheet for the next layout and returns its 1-based number. 0 means that no sheet
  // was found, or that the run was aborted or its budget spent; the flags tell these apart.
  int NestGroupIntoNextStockSheet() {
    if (control_.Aborted()) {
      aborted_ = true;
      return 0;
    }
    if (groupBudget_->Spent()) {
      outOfBudget_ = true;
      return 0;
    }
    std::vector<int> candidates;  // 1-based
    for (std::size_t i = 0; i < stocks_.size(); ++i) {
      const GroupStock& s = stocks_[i];
      if (s.Working <= 0 || !AnyItemFits(s)) continue;
      // The first sheet that fits stays even when it exceeds the best plan's stock area, so the
      // list is not emptied by area alone; RunPass then stops the attempt. Further sheets over
      // that area are left out and cost no trial.
      if (!candidates.empty() && attempt_.StockArea + s.Area > plan_.Best().StockArea) continue;
      candidates.push_back(static_cast<int>(i) + 1);
    }
    if (candidates.empty()) return 0;
    if (candidates.size() == 1) {
      // With one possible first sheet, a second pass could not start from another, so it is given
      // up.
      if (sheetSteps_ == 0 && pass_ == 1) passes_ = 1;
      return candidates.front();
    }
    DropOverlongCandidates(candidates);

    const bool firstSheet = sheetSteps_ == 0;
    // Indexed by the 1-based stock number, hence one more entry than there are sheets. The second
    // pass reads these wastes instead of repeating the trials of the first.
    if (pass_ == 1 && firstSheet) firstSheetScores_.assign(stocks_.size() + 1, std::nullopt);
    std::vector<std::int64_t> scores(stocks_.size() + 1, kLargest);
    for (int c : candidates) {
      std::optional<std::int64_t> waste;
      if (pass_ == 2 && firstSheet && c < static_cast<int>(firstSheetScores_.size()))
        waste = firstSheetScores_[c];
      // With a share of 6000 milliseconds and 3 candidates each trial gets 1000, which leaves at
      // least half for the real layout if the trials keep to it.
      if (!waste) {
        // The trials of a sheet spend at most half of its share.
        const std::int64_t trialShare = sheetAllowance_ / (2 * static_cast<std::int64_t>(candidates.size()));
        const std::vector<SheetLayout> trial = Search(c, 1, true, trialShare);
        if (aborted_ || outOfBudget_) return 0;
        waste = trial.empty() ? kLargest : trial.front().Waste;
        if (pass_ == 1 && firstSheet) firstSheetScores_[c] = waste;
      }
      scores[c] = *waste;
      // The second pass scores by percent of waste until the attempt nears the best plan's sheet
      // count: against 10 sheets, while fewer than 8 are cut. A waste of 1200 on 4800 scores 25
      // and beats 900 on 3000, which scores 30, though its plain waste is larger. A failed trial
      // keeps the largest score.
      if (pass_ == 2 && attempt_.Sheets < plan_.Best().Sheets - 2 && *waste != kLargest)
        scores[c] = static_cast<std::int64_t>(
            std::nearbyint(static_cast<double>(*waste) / static_cast<double>(stocks_[c - 1].Area) * 100));
    }
    if (pass_ == 2 && firstSheet) {
      // The second pass looks for a plan that starts elsewhere.
      std::erase(candidates, plan_.Best().FirstStock);
      // When the best plan's first sheet was the sole candidate left, it is used again rather than
      // ending the attempt with nothing placed.
      if (candidates.empty()) return plan_.Best().FirstStock;
    }
    int chosen = 0;
    for (int c : candidates) {
      // The lowest score wins and equal scores go to the larger sheet; if the areas are equal too,
      // the one listed earlier stays.
      if (chosen == 0 || scores[c] < scores[chosen] ||
          (scores[c] == scores[chosen] && stocks_[c - 1].Area > stocks_[chosen - 1].Area))
        chosen = c;
    }
    return chosen;
  }

  // Narrows the candidates to those allowed by the shop's absolute longest, given the longest side
  // among the pieces left. A sheet dropped here sets longestDropped_, which is what later permits
  // the passes on any sheet.
  void DropOverlongCandidates(std::vector<int>& candidates) {
    if (!withinLongest_) return;
    std::vector<CandidateSheet> sheets;
    for (int c : candidates) sheets.push_back({stocks_[c - 1].Width, stocks_[c - 1].Length});
    int longestPiece = 0;
    for (std::size_t i = first_; i < last_; ++i)
      if (items_[i].Quantity > 0) longestPiece = std::max({longestPiece, items_[i].Width, items_[i].Length});
    std::vector<int> kept;
    for (std::size_t k : SheetsTheShopMayTake(sheets, longestPiece, values_.AbsoluteLongestStock))
      kept.push_back(candidates[k]);
    if (kept.size() < candidates.size()) longestDropped_ = true;
    candidates = std::move(kept);
  }

  // --- Committing layouts ---

  // The group item for each piece of the layout: one of the piece's size
  // lying as the piece lies, else one turned, the one with the most pieces
  // left first. False when some piece finds none.
  bool MapLayoutToItems(const SheetLayout& layout, std::vector<std::size_t>& itemOfPiece,
                        std::vector<bool>& turned) const {
    // A private tally of what is left, so that a mapping that fails halfway changes no item.
    std::vector<int> left(last_ - first_);
    for (std::size_t i = first_; i < last_; ++i) left[i - first_] = items_[i].Quantity;
    itemOfPiece.clear();
    turned.clear();
    for (const PlacedPiece& piece : layout.Pieces) {
      std::size_t found = SIZE_MAX;
      bool isTurned = false;
      for (bool tryTurned : {false, true}) {
        for (std::size_t i = first_; i < last_; ++i) {
          const PlateNestingItem& item = items_[i];
          const int w = tryTurned ? piece.Along : piece.Across;
          const int l = tryTurned ? piece.Across : piece.Along;
          if (left[i - first_] <= 0 || item.Width != w || item.Length != l) continue;
          // With 5 and 3 left of one size, the first three pieces go to the first item (5, 4, 3,
          // the tie keeping the earlier one) and the fourth to the second item, 3 against 2.
          if (found == SIZE_MAX || left[i - first_] > left[found - first_]) found = i;
        }
        if (found != SIZE_MAX) {
          isTurned = tryTurned;
          break;
        }
      }
      if (found == SIZE_MAX) return false;
      --left[found - first_];
      itemOfPiece.push_back(found);
      turned.push_back(isTurned);
    }
    return true;
  }

  // Cuts the layout as often as the bound, the pieces and the sheets allow;
  // true when the group has no pieces left.
  bool CommitSheetLayout(int s, const SheetLayout& layout, int bound) {
    GroupStock& stock = stocks_[s - 1];
    int committed = 0;
    std::vector<std::size_t> itemOfPiece;
    std::vector<bool> turned;
    // Mapped again after every batch: when an item runs short, another of the same size may take
    // its place and the layout can be cut further.
    while (committed < bound && stock.Working > 0 && !layout.Pieces.empty() &&
           MapLayoutToItems(layout, itemOfPiece, turned)) {
      std::vector<int> used(last_ - first_, 0);
      for (std::size_t i : itemOfPiece) ++used[i - first_];
      // The batch is the largest count that the bound, the sheets and each item allow: 4 pieces a
      // sheet with 18 left and 6 sheets on hand give min(6, 18 / 4) = 4, leaving 2 pieces.
      int r = std::min(bound - committed, stock.Working);
      for (std::size_t i = first_; i < last_; ++i)
        if (used[i - first_] > 0) r = std::min(r, items_[i].Quantity / used[i - first_]);
      if (r < 1) break;
      stock.Working -= r;
      // Noted at the first commit of an attempt, for the second pass to avoid this sheet as its
      // start.
      if (attempt_.Sheets == 0) attempt_.FirstStock = s;
      attempt_.Sheets += r;
      attempt_.PiecesCommitted +=
          static_cast<std::int64_t>(r) * static_cast<std::int64_t>(layout.Pieces.size());
      if (stock.Length > values_.PreferredLongestStock) attempt_.SheetsLongerThanPreferred += r;
      attempt_.StockArea += r * stock.Area;
      attempt_.Waste += r * layout.Waste;

      // One record stands for all r sheets of the batch, so the totals above are multiplied by r
      // while the pieces are listed once.
      PlateResultLayout record;
      record.Repeats = r;
      record.StockIndex = s;
      for (std::size_t p = 0; p < layout.Pieces.size(); ++p) {
        const PlacedPiece& piece = layout.Pieces[p];
        record.Pieces.push_back({items_[itemOfPiece[p]].ItemNumber, turned[p], piece.X, piece.Y});
      }
      PlateWordWriter words(files_.Attempt);
      PutPlateLayout(words, record);
      attemptFile_.Append(words);
      for (std::size_t i = first_; i < last_; ++i) items_[i].Quantity -= r * used[i - first_];
      committed += r;
    }
    // Counts the layout once however many batches it took, as the step number decides which
    // alternatives are saved and how repeats are bounded.
    if (committed > 0) ++sheetSteps_;
    return RemainingPieces() == 0;
  }

  // Ends a complete attempt: adds the unplaced pieces and their area to its totals, then closes
  // the file. Both must be done before KeepBestPassResult, which ranks by the totals and renames
  // the file.
  void WriteUnnestedPlateItems() {
    PlateWordWriter words(files_.Attempt);
    words.Put(kEndOfPlateLayouts, "end of layouts");
    long long count = 0;
    for (std::size_t i = first_; i < last_; ++i) count += items_[i].Quantity > 0 ? 1 : 0;
    words.Put(count, "count of unnested items");
    for (std::size_t i = first_; i < last_; ++i) {
      const PlateNestingItem& item = items_[i];
      if (item.Quantity <= 0) continue;
      words.Put(item.ItemNumber, "item number");
      words.Put(item.Quantity, "pieces left");
      words.Put(kUnnestedNoStockLeft, "reason");
      attempt_.UnplacedPieces += item.Quantity;
      attempt_.UnnestedArea += static_cast<std::int64_t>(item.Quantity) * item.Width * item.Length;
    }
    attemptFile_.Append(words);
    attemptFile_.Close();
  }

  // The totals in plan_ and the best file change together here, so plan_.Best() describes the
  // layouts that NestGroup copies.
  void KeepBestPassResult(bool withinLongest) {
    if (plan_.Offer(attempt_, withinLongest)) RenameFileWithRetries(files_.Attempt, files_.Best, true);
  }

  void Report() {
    report_.RunSteps = steps_;
    if (control_.Progress) control_.Progress(report_);
  }

  const PlateNestingJobLines& job_;
  const TPlateNestingValues& values_;
  const TShearingThresholds& thresholds_;
  const int intensity_;
  const PlateNestingFileNames& files_;
  const NestingRunControl& control_;
  // Declared before runWatch_, which is built from it; members are initialised in the order of
  // their declaration.
  std::int64_t steps_ = 0;
  NestingStopwatch runWatch_;
  PlateWorkFile attemptFile_;
  bool aborted_ = false;
  NestingProgress report_;

  int type_ = 0;
  std::vector<PlateNestingItem> items_;
  // The group in hand as a range of items_, last_ excluded.
  std::size_t first_ = 0, last_ = 0;
  bool sheared_ = false;
  std::vector<GroupStock> stocks_;

  int passes_ = 1, pass_ = 1, d1_ = 1, d2_ = 1;
  bool firstStage_ = true;
  GroupPlanChoice plan_;
  AttemptTotals attempt_;
  int sheetSteps_ = 0;  // layouts committed in this attempt, repeats not counted
  SavedAlternatives firstAlternatives_, secondAlternatives_;
  std::vector<std::optional<std::int64_t>> firstSheetScores_;
  // Empty until GroupSearch fills it; Search dereferences it, so no sheet may be searched before
  // that.
  std::optional<NestingBudget> groupBudget_;
  bool outOfBudget_ = false;
  // The plan cannot be bettered: the rest of the group's search is skipped.
  bool groupDone_ = false;
  LeastStockForPieces leastStock_;
  // Whether the attempt in hand keeps to the shop's absolute longest, and
  // whether the limit has kept a sheet from the group's search.
  bool withinLongest_ = true;
  bool longestDropped_ = false;
  // The part of the pass's time that the sheet being chosen and laid out
  // may spend, and the time it has spent.
  std::int64_t sheetAllowance_ = 0;
  NestingStopwatch sheetWatch_{control_, steps_};
};

}  // namespace

// The result lies in the job folder, the work files in the nest work folder under names with the
// start tag. ResultFolder keeps a pointer to jobFolder, which must therefore outlive the returned
// names.
PlateNestingFileNames PlateNestingFilesOfJob(const OpenedJobFolder& jobFolder,
                                             const OpenedJobFolder* workFolder, int jobNumber,
                                             const std::string& workFolderPath, const std::string& startTag) {
  PlateNestingFileNames names;
  names.Result = jobFolder.PathOf(PlateNestingResultFileName({}, 0, jobNumber));
  names.ResultFolder = &jobFolder;
  const auto work = [&](const char* extension) {
    return NestWorkFilePath(workFolder,
                            PlateNestingWorkFileName(workFolderPath, startTag, jobNumber, extension));
  };
  names.Attempt = work(".Wip");
  names.Best = work(".Bst");
  names.NonNestable = work(".Non");
  return names;
}

PlateNestingOutcome PlateNesting(const PlateNestingJobLines& job, const TPlateNestingValues& values,
                                 const TShearingThresholds& thresholds, int intensityLevel,
                                 const PlateNestingFileNames& files, const NestingRunControl& control) {
  PlateNestingEngine engine(job, values, thresholds, intensityLevel, files, control);
  return engine.Run();
}

// Reads the job's stock, shearing thresholds and lines before it opens any folder, then nests
// them. Both folders stay open until the run has returned, as the file names rely on them.
PlateNestingOutcome PlateNestingOfJob(const std::string& dataRoot, int folderNumber, int jobNumber,
                                      const std::string& workFolder, const std::string& startTag,
                                      int intensityLevel, const NestingRunControl& control) {
  const TPlateNestingValues values = ReadPlateNestingValues(dataRoot, folderNumber, jobNumber);
  const TShearingThresholds thresholds = ReadShearingThresholds(dataRoot, folderNumber, jobNumber);
  const PlateNestingJobLines job = ReadPlateNestingJobLines(dataRoot, folderNumber, jobNumber);
  // Opened on the run's own thread, for this run alone.
  const OpenedJobFolder jobFolder(dataRoot, folderNumber);
  const auto work = OpenNestWorkFolder(workFolder);
  const PlateNestingFileNames files =
      PlateNestingFilesOfJob(jobFolder, work.get(), jobNumber, workFolder, startTag);
  return NamingTheJobFolder(jobFolder, [&] {
    return NamingTheNestWorkFolder(
        work.get(), [&] { return PlateNesting(job, values, thresholds, intensityLevel, files, control); });
  });
}

}  // namespace kv
