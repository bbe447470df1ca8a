/*
 * Cuts one group of equal-section pieces from its stocks, pattern by pattern. The remaining pieces
 * are kept in two forms that must move together: quantities per entry, which are exact, and counts
 * per distinct length, which are capped and feed the search. A search finds one combination for a
 * stock, the repeat count says how often it can be cut, and TakePieces lowers both forms. A real
 * cut goes straight to the output, while a trial collects patterns in a buffer that
 * FlushPatternBuffer can output later. Aborting is a flag on the shared meter that the cutting
 * loops test as they go.
 */
#include "nesting/length_group_nester.h"

#include <algorithm>
#include <numeric>

#include "shared/string_routines.h"

namespace kv {
namespace {

// A length with more pieces than this shows the search a capped count; countOverflow_ records that
// and makes the counts be reloaded from the entries.
constexpr int kMaxCountPerLength = 500;
// Measured in buffer words, not patterns: each pattern takes its pieces plus 3, so one of 5 pieces
// takes 8.
constexpr std::size_t kPatternBufferEntries = 250000;

const std::string kAbortAdvice = DoubleLineBreak + "Click cancel to abort the nest...";

std::string PatternBufferFullText() {
  return "The internal memory buffer used to process the nest has reached its limit of 250000 items.  The "
         "total "
         "number of items in a job is NOT a factor concerning this 250000-item limit.  Rather, the limit was "
         "reached due to the large number of items of a particular section size and material grade being "
         "nested "
         "together." +
         DoubleLineBreak +
         "You can work around this problem by reducing the number of items of the offending section size and "
         "grade." +
         kAbortAdvice;
}

}  // namespace

// More stock lengths give a smaller limit, and the intensity level is added on top: at level 10,
// four lengths give 66 and ten give 25. With up to three lengths the level has no effect.
int SearchDepthLimit(int stockLengths, int intensityLevel) {
  if (stockLengths <= 3) return 32766;
  switch (stockLengths) {
    case 4:
      return intensityLevel + 56;
    case 5:
      return intensityLevel + 28;
    case 6:
      return intensityLevel + 26;
    case 7:
      return intensityLevel + 24;
    case 8:
      return intensityLevel + 22;
    case 9:
      return intensityLevel + 20;
    default:
      return intensityLevel + 15;
  }
}

LengthGroupNester::LengthGroupNester(const TGroupNestSettings& settings, std::vector<TGroupEntry>& entries,
                                     std::vector<TGroupStock>& stocks, int& preferredStock,
                                     TGroupOutput& output, NestWorkMeter& meter, ProgressFn progress,
                                     PassFn pass)
    : settings_(settings),
      entries_(entries),
      stocks_(stocks),
      preferredStock_(preferredStock),
      out_(output),
      meter_(meter),
      progress_(std::move(progress)),
      pass_(std::move(pass)) {
  activeStocks_ = static_cast<int>(stocks_.size());
  trialQuantity_.assign(stocks_.size(), 0);
  std::vector<int> lengths;
  for (const auto& e : entries_) lengths.push_back(e.NestLength);
  // Longest first, and sorted before duplicates are dropped because unique removes neighbours
  // only. The binary searches and the longest and shortest lookups all rely on this order.
  std::sort(lengths.begin(), lengths.end(), std::greater<int>());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  for (int length : lengths) counts_.push_back({length, 0});
  LoadGroupLengthCounts();
  FindPreferredStockBounds();
}

void LengthGroupNester::Abort(const std::string& message) {
  // The first message is kept, so a later abort does not hide the original cause.
  if (out_.AbortMessage.empty()) out_.AbortMessage = message;
  meter_.SetAborted();
}

// --- Counts by length ---

void LengthGroupNester::LoadGroupLengthCounts() {
  countOverflow_ = false;
  for (auto& c : counts_) c.Count = 0;
  for (const auto& e : entries_) {
    if (e.Quantity <= 0) continue;
    // Finds an exact match because the constructor made a count for each entry's length; the
    // result is therefore used without an end check.
    auto it = std::lower_bound(counts_.begin(), counts_.end(), e.NestLength,
                               [](const TLengthCount& c, int length) { return c.Length > length; });
    it->Count += e.Quantity;
  }
  // Capping follows the summing, so several entries of one length share the cap. With 1200 pieces
  // the count reads 500; once those are cut, a reload shows 500 of the remaining 700, then the
  // last 200.
  for (auto& c : counts_) {
    if (c.Count > kMaxCountPerLength) {
      c.Count = kMaxCountPerLength;
      countOverflow_ = true;
    }
  }
}

// Covers the pieces alone. Stock quantities, trial quantities and buffered patterns are not part
// of a snapshot.
LengthGroupNester::Snapshot LengthGroupNester::Save() const {
  Snapshot s;
  for (const auto& e : entries_) s.quantities.push_back(e.Quantity);
  s.counts = counts_;
  s.overflow = countOverflow_;
  return s;
}

void LengthGroupNester::Restore(const Snapshot& s) {
  // Quantities are matched by position, so the entries must have the same number and order as when
  // the snapshot was taken.
  for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].Quantity = s.quantities[i];
  counts_ = s.counts;
  countOverflow_ = s.overflow;
}

int LengthGroupNester::LongestRemaining() const {
  for (const auto& c : counts_)
    if (c.Count > 0) return c.Length;
  return 0;
}

int LengthGroupNester::ShortestRemaining() const {
  for (auto it = counts_.rbegin(); it != counts_.rend(); ++it)
    if (it->Count > 0) return it->Length;
  return 0;
}

// Reads the capped counts, where a length can reach zero while its entries still hold pieces.
// NestGroupIntoStock reloads overflowed counts before it ends normally so that this answer holds.
bool LengthGroupNester::AllNested() const {
  return std::none_of(counts_.begin(), counts_.end(), [](const TLengthCount& c) { return c.Count > 0; });
}

// Sums the entries rather than the counts, since a capped count would understate the total.
std::int64_t LengthGroupNester::PiecesInEntries() const {
  std::int64_t n = 0;
  for (const auto& e : entries_) n += e.Quantity;
  return n;
}

std::int64_t LengthGroupNester::TotalNestLength() const {
  std::int64_t total = 0;
  // Widened before multiplying, because length times quantity can exceed an int.
  for (const auto& e : entries_) total += static_cast<std::int64_t>(e.NestLength) * e.Quantity;
  return total;
}

// --- The search and the cutting ---

TBestCombination LengthGroupNester::Search(int stockIndex) {
  TCombinationSearch search;
  search.Capacity = UsableLength(stockIndex);
  search.Kerf = settings_.Kerf;
  search.Forced = forced_;
  search.TimeLimitSeconds = kSearchTimeLimitSeconds;
  TBestCombination best = FindBestCombinationForStock(counts_, search, meter_);
  if (pass_) pass_();
  meter_.AbortRequested();
  return best;
}

// Equal lengths must be adjacent, as each run is held against the full count. For a pattern of
// 240, 240, 96 with 7 and 10 pieces left, the runs allow 3 and 10, so it repeats 3 times; a
// limited stock of 2 lowers that to 2.
int LengthGroupNester::ComputePatternRepeatCount(const std::vector<int>& lengths, bool unlimited,
                                                 int stockIndex) {
  int repeat = 32767;
  for (std::size_t i = 0; i < lengths.size() && repeat > 0;) {
    std::size_t j = i;
    while (j < lengths.size() && lengths[j] == lengths[i]) ++j;
    const int run = static_cast<int>(j - i);
    auto it = std::lower_bound(counts_.begin(), counts_.end(), lengths[i],
                               [](const TLengthCount& c, int length) { return c.Length > length; });
    repeat = std::min(repeat, it->Count / run);
    i = j;
  }
  // A limited call also books the stocks it grants. A trial passes unlimited and draws on its own
  // trial quantity instead, leaving the real stock quantity alone.
  if (!unlimited) {
    auto& quantity = stocks_[static_cast<std::size_t>(stockIndex)].Quantity;
    repeat = std::min(repeat, quantity);
    quantity -= repeat;
  }
  return repeat;
}

// Each piece is the first entry, in entry order, of its length with pieces left.
std::vector<int> LengthGroupNester::TakePieces(const std::vector<int>& lengths) {
  std::vector<int> items;
  items.reserve(lengths.size());
  for (int length : lengths) {
    for (auto& e : entries_) {
      if (e.NestLength == length && e.Quantity > 0) {
        --e.Quantity;
        items.push_back(e.ItemNumber);
        break;
      }
    }
    // The count is lowered with the entry to keep both forms in step. The repeat count computed
    // beforehand ensures that enough pieces are there.
    auto it = std::lower_bound(counts_.begin(), counts_.end(), length,
                               [](const TLengthCount& c, int l) { return c.Length > l; });
    --it->Count;
  }
  meter_.AddSteps(static_cast<std::int64_t>(lengths.size()));
  return items;
}

LengthGroupNester::Trial LengthGroupNester::NestGroupIntoStock(int stockIndex, bool trial, bool shareLimit,
                                                               std::int64_t totalPieces) {
  Trial result;
  lastCombination_ = Search(stockIndex);
  if (meter_.Aborted() || !lastCombination_.Found) return result;
  result.found = true;
  result.remainder = lastCombination_.Remaining;
  const int capacity = UsableLength(stockIndex);
  // One more kerf counts as used, but never beyond the usable length. With 480 usable and a kerf
  // of 2, a remainder of 100 gives 382 used, and a remainder of 0 gives 480 rather than 482.
  const int used = std::min(capacity - lastCombination_.Remaining + settings_.Kerf, capacity);
  // Measured from the full stock length, so whatever the usable length leaves out ends up in the
  // drop.
  const int drop = stocks_[static_cast<std::size_t>(stockIndex)].Length - used;
  const auto& lengths = lastCombination_.Lengths;

  if (!trial) {
    const int repeat = ComputePatternRepeatCount(lengths, false, stockIndex);
    for (int r = 0; r < repeat && !meter_.Aborted(); ++r)
      EmitPattern(stockIndex, TakePieces(lengths), used, drop);
    result.stocksUsed = repeat;
  } else {
    // A reference, so stocks used by one trial are missing from the next until the quantity is set
    // again.
    auto& trialQuantity = trialQuantity_[static_cast<std::size_t>(stockIndex)];
    int most = trialQuantity;
    if (shareLimit) {
      // Limits this pattern to what brings the pieces cut up to 85 percent of the total. With 200
      // pieces and 120 left, 80 are cut and 170 - 80 = 90 remain to share; at 4 pieces a pattern
      // that is 22 stocks. Past that mark the clamp still allows one.
      const std::int64_t cut = totalPieces - PiecesInEntries();
      std::int64_t share = static_cast<std::int64_t>(static_cast<double>(totalPieces) * 0.85) - cut;
      share = std::max<std::int64_t>(share, 0) / static_cast<std::int64_t>(lengths.size());
      most = static_cast<int>(std::clamp<std::int64_t>(share, 1, 32767));
      most = std::min(most, trialQuantity);
    }
    int repeat = ComputePatternRepeatCount(lengths, true, stockIndex);
    // Goes round again only while counts were capped. With 1200 pieces of one length, 5 to a
    // pattern and enough stocks, the rounds take 100, 100 and 40.
    while (repeat > 0 && result.stocksUsed < most && !meter_.Aborted()) {
      repeat = std::min(repeat, most - result.stocksUsed);
      result.stocksUsed += repeat;
      trialQuantity -= repeat;
      for (int r = 0; r < repeat; ++r) {
        // Checked before the pieces are taken, so a pattern that is not buffered leaves the
        // entries alone. The last one accepted may run past the limit.
        if (trialBufferWords_ >= kPatternBufferEntries) {
          Abort(PatternBufferFullText());
          return result;
        }
        BufferedPattern p{stockIndex, TakePieces(lengths), used, drop};
        trialBufferWords_ += p.items.size() + 3;
        trialBuffer_.push_back(std::move(p));
      }
      if (trialQuantity <= 0 || !countOverflow_) break;
      LoadGroupLengthCounts();
      repeat = ComputePatternRepeatCount(lengths, true, stockIndex);
    }
  }
  if (!meter_.Aborted() && countOverflow_) LoadGroupLengthCounts();
  return result;
}

void LengthGroupNester::EmitPattern(int stockIndex, const std::vector<int>& items, int used, int drop) {
  PlacePattern(stockIndex, items, used, drop);
  out_.ItemsNested += static_cast<int>(items.size());
  if (progress_) progress_(static_cast<int>(items.size()));
}

void LengthGroupNester::PlacePattern(int stockIndex, const std::vector<int>& items, int used, int drop) {
  const bool inHouse = settings_.Options.InventorySource == TInventorySource::InHouseInventory ||
                       (HasTwoPasses(settings_.Options.InventorySource) && settings_.Pass == 1);
  TLengthNestPattern p;
  // Stock numbers in the output start at 1, and the second pass continues after the primary
  // stocks: with 6 of those, its first stock is number 7.
  p.StockIndex = stockIndex + 1 + (settings_.Pass == 2 ? settings_.PrimaryCount : 0);
  p.Source = inHouse ? kSourceInHouse : kSourceSupplierOrStandard;
  p.ItemNumbers = items;
  p.UsedLength = used;
  p.Drop = drop;
  out_.PatternsByStockLength[stocks_[static_cast<std::size_t>(stockIndex)].Length].push_back(std::move(p));
  if (settings_.Options.RemoveInHouseStocks) RecordDropForInventory(stockIndex, drop);
}

// Leaves the quantities alone, because the pieces were already taken when the patterns were
// buffered.
void LengthGroupNester::FlushPatternBuffer(const std::vector<BufferedPattern>& buffer) {
  for (const auto& p : buffer) EmitPattern(p.stockIndex, p.items, p.used, p.drop);
}

void LengthGroupNester::RecordDropForInventory(int stockIndex, int drop) {
  const auto& options = settings_.Options;
  const bool secondPass = settings_.Pass == 2;
  // The second pass does not take stocks out of the in-house inventory, so without wanted drops it
  // has nothing to record.
  if (secondPass && options.InventoryAddBackMode != TInventoryAddBackMode::InHouseAndSupplierDrops) return;
  const bool inHouseStock = options.InventorySource == TInventorySource::InHouseInventory ||
                            (HasTwoPasses(options.InventorySource) && !secondPass);
  const int stockLength = inHouseStock ? stocks_[static_cast<std::size_t>(stockIndex)].Length : 0;
  // Lengths are in sixteenths of an inch, 192 to the foot, so a minimum of 5 feet means a drop of
  // at least 960.
  const bool dropLongEnough = drop >= options.MinDropLengthToAddBackInFeet * 192;
  const bool dropWanted = secondPass || options.InventoryAddBackMode != TInventoryAddBackMode::NoDrops;
  const int dropLength = dropLongEnough && dropWanted ? drop : 0;
  // Zero stands for nothing to remove or nothing to add; a record with both would have no effect
  // on the inventory.
  if (stockLength == 0 && dropLength == 0) return;
  TStocksRecord record = settings_.Key;
  record.MaterialType = settings_.MaterialType;
  record.StockLengthUsed = stockLength;
  record.DropLength = dropLength;
  out_.Stocks.push_back(std::move(record));
}

// Moves whole entries to the non-nestable list. False means the list is full, and entries moved
// before that stay moved. The counts still include the moved pieces until LoadGroupLengthCounts
// runs again.
bool LengthGroupNester::SetAsideItemsLongerThan(int usableLength, bool& setAsideAny) {
  setAsideAny = false;
  for (auto& e : entries_) {
    if (e.Quantity <= 0 || e.NestLength <= usableLength) continue;
    if (static_cast<int>(out_.NonNestable.size()) >= kMaxNonNestablePerGroup) {
      out_.NonNestableOverflow = true;
      return false;
    }
    // The quantity is copied before it is zeroed, and the length goes to a parallel list at the
    // same position.
    out_.NonNestable.push_back({e.ItemNumber, e.Quantity, kReasonLongerThanStock});
    out_.NonNestableLengths.push_back(e.NestLength);
    e.Quantity = 0;
    setAsideAny = true;
  }
  return true;
}

}  // namespace kv
