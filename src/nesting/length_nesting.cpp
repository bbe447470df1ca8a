/*
 * Splits a job's sorted lines into groups, finds the stock lengths for a group, sets aside the
 * pieces that cannot be cut from them and has a LengthGroupNester cut the rest. Control runs from
 * Run through NestType and NestGroupAt to NestPass, while finished groups travel back up into the
 * outcome. The current type, the piece and pass counters and the work meter are members that these
 * steps share. An abort is a flag on the meter: a step that fails sets it and returns, and its
 * callers test the flag before they store a result. NestType must load the inventories before a
 * group asks for stocks.
 */
#include "nesting/length_nesting.h"

#include <algorithm>

#include "nesting/end_allowances.h"
#include "nesting/length_group_nester.h"
#include "nesting/lineal_types.h"
#include "shared/string_routines.h"
#include "store/metric_values.h"

namespace kv {
namespace {

// Counts lines, not pieces: a line with quantity 40 takes one of the 1500 places.
constexpr int kMaxGroupEntries = 1500;
// Stands for a supply without a practical end, and is also the ceiling that merged quantities are
// cut to.
constexpr int kStandardStockQuantity = 32767;

std::string WithAbortAdvice(const std::string& text) {
  return text + DoubleLineBreak + "Click cancel to abort the nest...";
}

const std::string kInventoryTooLongText = WithAbortAdvice(
    "An inventory stock length longer than 105'-0 was found.  This exceeds the maximum inventory stock the "
    "system "
    "can handle, so the nest must be aborted.");
const std::string kTooManyStocksText = WithAbortAdvice(
    "Too many inventory stocks exist for the section size being nested, so the nest must be aborted.");
const std::string kGroupOverflowText = WithAbortAdvice(
    "The maximum number of items per section size has been exceeded so the nest must be aborted.");
const std::string kNonNestableOverflowText = WithAbortAdvice(
    "The maximum number of non-nestable items per material types has been exceeded, so the nest must be "
    "aborted.");
const std::string kItemNumberText = WithAbortAdvice(
    "A material type of this job holds more than 32767 items, more than a nest can number, so the nest must "
    "be "
    "aborted.");

// Stocks sorted by length with equal lengths merged (at most 32767 of one),
// lengths not longer than the safety buffer and empty stocks left out.
std::vector<TGroupStock> SortedMergedStocks(std::vector<int> lengths, std::vector<int> quantities,
                                            int safetyBuffer) {
  // The sort counts from 1, so n is taken before a dummy element goes in at slot 0 of both lists.
  const int n = static_cast<int>(lengths.size());
  lengths.insert(lengths.begin(), 0);
  quantities.insert(quantities.begin(), 0);
  ShellSortIntegersWithCompanion(n, lengths.data(), quantities.data());
  std::vector<TGroupStock> stocks;
  for (int i = 1; i <= n; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // After the sort equal lengths are neighbours, so comparing with the last stock is enough.
    // Lengths 7680, 3840, 7680 with quantities 2, 5, 3 become 3840 with 5 and 7680 with 5.
    if (!stocks.empty() && stocks.back().Length == lengths[at])
      stocks.back().Quantity = std::min(kStandardStockQuantity, stocks.back().Quantity + quantities[at]);
    else
      stocks.push_back({lengths[at], std::min(kStandardStockQuantity, quantities[at])});
  }
  // Ascending order survives this, and callers rely on it: they take back() as the longest stock.
  std::erase_if(stocks, [&](const TGroupStock& s) { return s.Length <= safetyBuffer || s.Quantity <= 0; });
  return stocks;
}

// The entries longest first, by the shop's Shell sort: equal lengths are never swapped.
void SortEntriesByLength(std::vector<TGroupEntry>& entries) {
  const int n = static_cast<int>(entries.size());
  // The gap starts at n - 1 and halves down to 1, where the last round finishes the order. Lines
  // of equal length can still change places by way of a third: 3a, 3b, 5 turns into 5, 3b, 3a at
  // gap 2.
  for (int gap = n - 1; gap > 0; gap /= 2)
    for (int i = 0; i + gap < n; ++i)
      for (int j = i; j >= 0 && entries[static_cast<std::size_t>(j)].NestLength <
                                    entries[static_cast<std::size_t>(j + gap)].NestLength;
           j -= gap)
        std::swap(entries[static_cast<std::size_t>(j)], entries[static_cast<std::size_t>(j + gap)]);
}

// Keeps references to the job, the control and the outcome, so all three must outlive it. Use one
// instance for one run: the meter and the pass totals are not reset.
class JobLengthNester {
 public:
  JobLengthNester(const TLengthNestingJob& job, const TLengthNestingRunControl& control,
                  TLengthNestingOutcome& out)
      : job_(job),
        control_(control),
        out_(out),
        values_(job.Values),
        meter_(control.Limits, control.AbortRequested) {}

  void Run() {
    for (int type = 1; type <= kTypeRebar && !Stopped(); ++type) {
      if (!IsLinealType(type) || job_.SortedLines[static_cast<std::size_t>(type)].empty()) continue;
      NestType(type);
    }
    // Stored before the abort test, so a stopped run still tells how much work it did.
    out_.Steps = meter_.Steps();
    if (meter_.Aborted()) {
      out_.Aborted = true;
      // A stopped run hands over no partial plan: types that were already finished are dropped
      // with their stock records. The message and the pass count stay.
      out_.Result.Types.clear();
      out_.Stocks.clear();
      return;
    }
    out_.UpdateInventory = job_.Options.RemoveInHouseStocks && !out_.Stocks.empty();
  }

 private:
  // Also asks for a cancel, where meter_.Aborted() alone reads the flag. Once the flag is set the
  // cancel question is skipped.
  bool Stopped() { return meter_.Aborted() || meter_.AbortRequested(true); }

  // The first message wins, so a later abort on the way out cannot hide the original cause.
  void Abort(const std::string& message) {
    if (out_.AbortMessage.empty()) out_.AbortMessage = message;
    meter_.SetAborted();
  }

  // Sends a snapshot of the counters, so callers must update them before they report.
  void Report(TLengthNestingProgress::Event what) {
    if (!control_.Progress) return;
    TLengthNestingProgress p;
    p.What = what;
    p.MaterialType = type_;
    p.TotalItemsOfType = totalItemsOfType_;
    p.ItemsNestedOfType = itemsNestedOfType_;
    p.GroupPieceCount = groupPieceCount_;
    p.PassesThisGroup = passesThisGroup_;
    p.PassesAllTypes = out_.Passes;
    control_.Progress(p);
  }

  // One overlong stock ends the whole run, even if its size or grade matches no group of the job.
  // On false the abort is already set and the caller just returns.
  bool LoadInventory(const ByMaterialType<std::vector<TMaterialItem>>& source,
                     std::vector<TMaterialItem>& stocks) {
    stocks.clear();
    for (const auto& item : source[static_cast<std::size_t>(type_)]) {
      if (item.ItemLength > kMaxNestLength) {
        Abort(kInventoryTooLongText);
        return false;
      }
      stocks.push_back(item);
    }
    return true;
  }

  void NestType(int type) {
    type_ = type;
    const auto t = static_cast<std::size_t>(type);
    const auto& lines = job_.SortedLines[t];
    totalItemsOfType_ = 0;
    // Counts pieces over all lines of the type, including those later set aside, which is why
    // set-aside pieces are added to the nested count too.
    for (const auto& line : lines) totalItemsOfType_ += line.Item.Quantity;
    itemsNestedOfType_ = 0;
    Report(TLengthNestingProgress::Event::TypeStarted);

    const auto source = job_.Options.InventorySource;
    inHouse_.clear();
    supplier_.clear();
    // Both two-pass sources begin with in-house stocks, so HasTwoPasses covers them here. The
    // lists are cleared first because they still hold the previous type's stocks.
    if (source == TInventorySource::InHouseInventory || HasTwoPasses(source))
      if (!LoadInventory(job_.InHouseStocks, inHouse_)) return;
    if (source == TInventorySource::SupplierStock ||
        source == TInventorySource::InHouseInventoryThenSupplierStock)
      if (!LoadInventory(job_.SupplierStocks, supplier_)) return;

    TLengthNestTypeResult typeResult;
    typeResult.MaterialType = type;
    typeResult.CutWidth = values_.CutWidth[t];
    typeResult.MillingClearance = values_.MillingClearance[t];
    typeResult.SquaringClearance = values_.SquaringClearance[t];
    typeResult.SafetyBuffer = values_.SafetyBuffer[t];
    typeResult.NestCamberedItems = values_.NestCamberedItems[t];

    std::size_t next = 0;
    while (next < lines.size() && !Stopped()) {
      TLengthNestGroupResult group;
      // The returned index starts the next group. A failed group returns lines.size(), and the
      // abort test below keeps its half-filled result out of the type.
      next = NestGroupAt(lines, next, group);
      if (meter_.Aborted()) return;
      typeResult.Groups.push_back(std::move(group));
    }
    // A type enters the result when its last group is done, so a cancel at this point drops the
    // type as a whole.
    if (Stopped()) return;
    out_.Result.Types.push_back(std::move(typeResult));
    Report(TLengthNestingProgress::Event::TypeFinished);
  }

  // Compares a line with the first line of the group. Since a group ends at the first mismatch,
  // lines that belong together must be neighbours in the sorted list; otherwise they form two
  // groups.
  bool BelongsToGroup(const TMaterialItem& key, const TMaterialItem& item) const {
    if (item.Desc1 != key.Desc1 || item.GradePrefix != key.GradePrefix || item.Grade != key.Grade ||
        item.GradeSuffix != key.GradeSuffix)
      return false;
    // Rods and rebar are grouped without Desc2, and Desc3 splits angles, tubes and rectangular HSS
    // but no other type.
    if (item.Desc2 != key.Desc2 && type_ != kTypeRod && type_ != kTypeRebar) return false;
    if (item.Desc3 != key.Desc3 && (type_ == kTypeAngle || type_ == kTypeTube || type_ == kTypeRectHSS))
      return false;
    // Inventory stocks are matched by camber, so beams of different camber need separate groups
    // there. With standard lengths they may share one, provided the type's cambered items may be
    // nested at all.
    if (IsRolledShape(type_) && item.Camber != key.Camber &&
        (job_.Options.InventorySource != TInventorySource::StandardStocks ||
         !values_.NestCamberedItems[static_cast<std::size_t>(type_)]))
      return false;
    return true;
  }

  std::vector<TGroupStock> StandardStocks() const {
    std::vector<int> lengths, quantities;
    for (int length : values_.StockLengths[static_cast<std::size_t>(type_)]) {
      if (length <= 0) continue;  // not in use
      lengths.push_back(length);
      quantities.push_back(kStandardStockQuantity);
    }
    // The buffer of -1 lets each positive length through. The safety buffer still counts later,
    // when a piece is compared with the longest stock.
    return SortedMergedStocks(lengths, quantities, -1);
  }

  // Collects the inventory lines that match the group's key. On false the abort is set and stocks
  // is left as it was.
  bool MatchingStocks(const std::vector<TMaterialItem>& inventory, const TMaterialItem& key,
                      std::vector<TGroupStock>& stocks) {
    std::vector<int> lengths, quantities;
    for (const auto& s : inventory) {
      if (s.Quantity <= 0 || s.Desc1 != key.Desc1 || s.Desc2 != key.Desc2 ||
          (s.Desc3 & 0xFF) != (key.Desc3 & 0xFF) || s.GradePrefix != key.GradePrefix ||
          s.Grade != key.Grade || s.GradeSuffix != key.GradeSuffix ||
          (s.Camber & 0xFF) != (key.Camber & 0xFF))
        continue;
      // The limit applies before equal lengths are merged: two inventory lines of the same length
      // use two places.
      if (static_cast<int>(lengths.size()) >= kMaxStocksPerGroupList) {
        Abort(kTooManyStocksText);
        return false;
      }
      lengths.push_back(s.ItemLength);
      quantities.push_back(s.Quantity);
    }
    stocks = SortedMergedStocks(lengths, quantities, values_.SafetyBuffer[static_cast<std::size_t>(type_)]);
    return true;
  }

  // The primary list serves pass 1 and the secondary pass 2. Single-pass sources leave the
  // secondary empty, and both may come back empty when nothing matches, which is not a failure.
  bool SelectStocksForGroup(const TMaterialItem& key, std::vector<TGroupStock>& primary,
                            std::vector<TGroupStock>& secondary) {
    primary.clear();
    secondary.clear();
    switch (job_.Options.InventorySource) {
      case TInventorySource::StandardStocks:
        primary = StandardStocks();
        return true;
      case TInventorySource::InHouseInventory:
        return MatchingStocks(inHouse_, key, primary);
      case TInventorySource::SupplierStock:
        return MatchingStocks(supplier_, key, primary);
      case TInventorySource::InHouseInventoryThenSupplierStock:
        return MatchingStocks(supplier_, key, secondary) && MatchingStocks(inHouse_, key, primary);
      case TInventorySource::InHouseInventoryThenStandardStocks:
        secondary = StandardStocks();
        return MatchingStocks(inHouse_, key, primary);
    }
    return true;
  }

  // Reads the group that starts at lines[first], nests it, and returns the
  // index of the first line of the next group.
  std::size_t NestGroupAt(const std::vector<TNestLine>& lines, std::size_t first,
                          TLengthNestGroupResult& result) {
    const auto t = static_cast<std::size_t>(type_);
    const TMaterialItem& key = lines[first].Item;
    std::vector<TGroupStock> primary, secondary;
    // Returning lines.size() ends the caller's loop over the groups; the abort is already set.
    if (!SelectStocksForGroup(key, primary, secondary)) return lines.size();

    TGroupOutput output;
    std::vector<TGroupEntry> entries;
    bool lengthened = false, groupOverflow = false;
    groupPieceCount_ = 0;
    const int safety = values_.SafetyBuffer[t];
    std::size_t next = first;
    for (; next < lines.size(); ++next) {
      const TNestLine& line = lines[next];
      // The first line is taken without a test, so each call moves forward by at least one line
      // unless it aborts.
      if (next > first && !BelongsToGroup(key, line.Item)) break;
      if (line.ItemNumber < 1 || line.ItemNumber > kMaxNestItemNumber) {
        Abort(kItemNumberText);
        return lines.size();
      }
      const int quantity = line.Item.Quantity;
      groupPieceCount_ += quantity;
      // Stocks, allowances and buffers are in sixteenths, so metric lengths are converted before
      // they are added or compared.
      const int length = job_.Metric ? MillimetersToSixteenths(line.Item.ItemLength) : line.Item.ItemLength;
      int reason = 0;
      int nestLength = length;
      // Such a piece is set aside with its plain length, without end allowances. Its reason also
      // keeps it out of pass 2.
      if (IsRolledShape(type_) && line.Item.Camber > 0 && !values_.NestCamberedItems[t]) {
        reason = kReasonCamberedNotNested;
      } else {
        AddEndAllowancesFromRemarks(line.Item.Remarks, lengthened, nestLength, values_.MillingClearance[t],
                                    values_.SquaringClearance[t]);
        // The list is ascending, so back() is the longest stock. With a 7680 stock and a buffer of
        // 8, a piece of 7672 still fits and one of 7673 is set aside.
        if (primary.empty() || primary.back().Length < nestLength + safety) reason = kReasonLongerThanStock;
      }
      if (reason != 0) {
        if (static_cast<int>(output.NonNestable.size()) >= kMaxNonNestablePerGroup) {
          // Reading goes on after an overflow, here and for the entries below, so that the group's
          // piece count is complete when GroupStarted is reported. The abort follows that report.
          output.NonNestableOverflow = true;
          continue;
        }
        output.NonNestable.push_back({line.ItemNumber, quantity, reason});
        // Runs parallel to NonNestable: index i must mean the same piece in both, because pass 2
        // looks up the length there.
        output.NonNestableLengths.push_back(nestLength);
      } else if (static_cast<int>(entries.size()) >= kMaxGroupEntries) {
        groupOverflow = true;
      } else {
        entries.push_back({quantity, nestLength, line.ItemNumber});
      }
    }
    passesThisGroup_ = 0;
    Report(TLengthNestingProgress::Event::GroupStarted);
    if (groupOverflow) {
      Abort(kGroupOverflowText);
      return lines.size();
    }
    if (output.NonNestableOverflow) {
      Abort(kNonNestableOverflowText);
      return lines.size();
    }

    // Both lists are recorded in pass order, the primary first, so primaryCount marks where the
    // secondary lengths begin.
    for (const auto& s : primary) result.StockLengths.push_back(s.Length);
    for (const auto& s : secondary) result.StockLengths.push_back(s.Length);
    const int passes = HasTwoPasses(job_.Options.InventorySource) ? 2 : 1;
    const int primaryCount = static_cast<int>(primary.size());
    for (int pass = 1; pass <= passes && !Stopped(); ++pass) {
      std::vector<TGroupStock>& stocks = pass == 1 ? primary : secondary;
      // Both passes share one output, so pass 2 can pick up what pass 1 set aside.
      if (pass == 2) entries = TakeBackSetAsideEntries(output, stocks, safety);
      // Continues rather than stops: if all pieces were too long for the primary stocks, pass 2
      // still gets its turn.
      if (entries.empty()) continue;
      // End allowances can upset the order by length: a piece of 98 with 4 added becomes longer
      // than a plain 100.
      if (lengthened || key.Camber > 0) SortEntriesByLength(entries);
      NestPass(entries, stocks, pass, primaryCount, key, output);
    }
    if (meter_.Aborted()) return lines.size();
    // The nester can overflow the set-aside list too. NestPass then returns without a message of
    // its own, so the abort is raised here.
    if (output.NonNestableOverflow) {
      Abort(kNonNestableOverflowText);
      return lines.size();
    }
    for (auto& [length, patterns] : output.PatternsByStockLength)
      for (auto& p : patterns) result.Patterns.push_back(std::move(p));
    result.NonNestable = output.NonNestable;
    // Set-aside pieces are counted after the last pass, since pass 2 may still take some back;
    // counted earlier, those would be added twice.
    for (const auto& e : output.NonNestable) itemsNestedOfType_ += e.Quantity;
    // Stock records join the outcome after the group's last abort test.
    out_.Stocks.insert(out_.Stocks.end(), output.Stocks.begin(), output.Stocks.end());
    Report(TLengthNestingProgress::Event::ItemsNested);
    return next;
  }

  // Pass 2 nests what found no stock in pass 1 and fits this list.
  static std::vector<TGroupEntry> TakeBackSetAsideEntries(TGroupOutput& output,
                                                          const std::vector<TGroupStock>& stocks,
                                                          int safety) {
    std::vector<TGroupEntry> entries;
    if (stocks.empty()) return entries;
    // Same rule as in pass 1: a stock of 11520 with a buffer of 8 takes pieces up to 11512.
    const int longestUsable = stocks.back().Length - safety;
    std::vector<TNonNestableEntry> keep;
    std::vector<int> keepLengths;
    for (std::size_t i = 0; i < output.NonNestable.size(); ++i) {
      const auto& e = output.NonNestable[i];
      const int length = output.NonNestableLengths[i];
      // A cambered piece that may not be nested stays set aside however long the second list's
      // stocks are.
      if (e.Reason == kReasonLongerThanStock && length <= longestUsable) {
        entries.push_back({e.Quantity, length, e.ItemNumber});
      } else {
        keep.push_back(e);
        keepLengths.push_back(length);
      }
    }
    // Pieces taken back must leave the set-aside list, or they would be reported as not nestable
    // and cut as well. Both lists are replaced together to stay parallel.
    output.NonNestable = std::move(keep);
    output.NonNestableLengths = std::move(keepLengths);
    return entries;
  }

  // Runs one pass for the group. Cut patterns, set-aside pieces and messages come back through
  // output, progress through the two callbacks.
  void NestPass(std::vector<TGroupEntry>& entries, std::vector<TGroupStock>& stocks, int pass,
                int primaryCount, const TMaterialItem& key, TGroupOutput& output) {
    const auto t = static_cast<std::size_t>(type_);
    TGroupNestSettings settings;
    settings.MaterialType = type_;
    settings.Kerf = values_.CutWidth[t];
    settings.SafetyBuffer = values_.SafetyBuffer[t];
    settings.IntensityLevel = job_.Options.IntensityLevel;
    settings.AbsoluteLongestStock = values_.AbsoluteLongestStock;
    settings.PreferredLongestStock = values_.PreferredLongestStock;
    settings.Options = job_.Options;
    settings.Pass = pass;
    settings.PrimaryCount = primaryCount;
    settings.Key.Desc1 = key.Desc1;
    settings.Key.Desc2 = key.Desc2;
    settings.Key.Desc3 = key.Desc3;
    settings.Key.GradePrefix = key.GradePrefix;
    settings.Key.Grade = key.Grade;
    settings.Key.GradeSuffix = key.GradeSuffix;
    settings.Key.Camber = key.Camber;
    LengthGroupNester nester(
        settings, entries, stocks, values_.PreferredStock[t], output, meter_,
        [this](int pieces) {
          itemsNestedOfType_ += pieces;
          Report(TLengthNestingProgress::Event::ItemsNested);
        },
        [this] {
          // Reset once per group, so this count runs on through both passes, while out_.Passes
          // covers the whole run.
          ++passesThisGroup_;
          ++out_.Passes;
          Report(TLengthNestingProgress::Event::PassCounted);
        });
    // Comes before the stock list is prepared. Its result tells whether the ordinary nest below
    // still has work.
    const bool rest = nester.NestItemsBeyondAbsoluteLimit();
    if (meter_.Aborted() || output.NonNestableOverflow) {
      if (!output.AbortMessage.empty()) Abort(output.AbortMessage);
      return;
    }
    nester.PrepareStockList();
    if (rest) {
      nester.NestGroup();
      nester.ImproveCutPlan();
    }
    // The nester leaves its message in output; turning it into an abort here is what puts it into
    // the outcome.
    if (!output.AbortMessage.empty()) Abort(output.AbortMessage);
  }

  const TLengthNestingJob& job_;
  const TLengthNestingRunControl& control_;
  TLengthNestingOutcome& out_;
  TLengthNestingValues values_;  // the nest's own copy: a preferred stock may be lowered
  // One meter for the whole run, so steps add up across groups and types.
  NestWorkMeter meter_;
  // Hold the current type's stocks and are refilled by NestType.
  std::vector<TMaterialItem> inHouse_, supplier_;
  int type_ = 0;
  int totalItemsOfType_ = 0;
  int itemsNestedOfType_ = 0;
  int groupPieceCount_ = 0;
  std::uint64_t passesThisGroup_ = 0;
};

}  // namespace

// A nest limit does not raise an error here; the caller must look at Aborted before using the
// result.
TLengthNestingOutcome NestJobLengths(const TLengthNestingJob& job, const TLengthNestingRunControl& control) {
  TLengthNestingOutcome outcome;
  JobLengthNester(job, control, outcome).Run();
  return outcome;
}

}  // namespace kv
