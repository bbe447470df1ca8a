/*
 * Works out the least total sheet area, and among equal areas the fewest long sheets, that could
 * hold a set of pieces. LeastStockHolding turns the pieces into two needs, across and along;
 * SheetKindsOf groups the sheets into kinds by what one sheet holds of each measure, taking the
 * fillable sides from LargestSumWithin. A depth-first search then picks a count for each kind.
 * Where an orientation or a kerf is open, needs are taken low and holdings high, so the answer
 * stays a lower bound.
 */
#include "nesting/plate_stock_area_bound.h"

#include <algorithm>
#include <climits>
#include <map>
#include <tuple>

namespace kv {
namespace {

// bits |= bits << shift, over limit + 1 bits.
void ShiftOr(std::vector<std::uint64_t>& bits, std::int64_t shift) {
  const std::int64_t words = static_cast<std::int64_t>(bits.size());
  const std::int64_t wordShift = shift / 64;
  const int bitShift = static_cast<int>(shift % 64);
  // Goes from the top word down because each word reads only itself and lower ones, which must
  // still hold their old bits. Going up would shift bits already moved and use the same chunk
  // twice.
  for (std::int64_t w = words - 1; w >= wordShift; --w) {
    std::uint64_t moved = bits[static_cast<std::size_t>(w - wordShift)] << bitShift;
    // A shift by the full 64 bits is undefined in C++, so a whole-word shift takes nothing from
    // the word below.
    if (bitShift != 0 && w - wordShift - 1 >= 0)
      moved |= bits[static_cast<std::size_t>(w - wordShift - 1)] >> (64 - bitShift);
    bits[static_cast<std::size_t>(w)] |= moved;
  }
}

bool BitSet(const std::vector<std::uint64_t>& bits, int at) {
  return (bits[static_cast<std::size_t>(at / 64)] >> (at % 64)) & 1u;
}

// One kind of sheet, as the search counts it.
struct SheetKind {
  std::int64_t Area = 0;
  std::int64_t HoldsAcross = 0;  // the across measure it can hold
  std::int64_t HoldsAlong = 0;
  bool Long = false;
  std::int64_t Quantity = 0;
};

// On a sheet that allows turning, a piece offers both its sides, each at its full count. That can
// overstate what fills a side, which a lower bound tolerates.
std::vector<SizeAndCount> SizesOf(const std::vector<PieceToHold>& pieces, bool turning, bool across,
                                  int kerf) {
  std::map<int, std::int64_t> counts;
  for (const PieceToHold& p : pieces) {
    if (p.Quantity <= 0) continue;
    counts[(across ? p.Width : p.Length) + kerf] += p.Quantity;
    // A square piece has one size only; adding it again would double its count.
    if (turning && p.Width != p.Length) counts[(across ? p.Length : p.Width) + kerf] += p.Quantity;
  }
  std::vector<SizeAndCount> sizes;
  for (const auto& [size, count] : counts) sizes.push_back({size, count});
  return sizes;
}

std::vector<SheetKind> SheetKindsOf(const std::vector<PieceToHold>& pieces,
                                    const std::vector<SheetOnHand>& sheets) {
  // Sheets of one size share their usable sides.
  std::map<std::tuple<int, int, int, bool>, std::pair<std::int64_t, std::int64_t>> holds;
  // Sheets that agree in area, both holdings and the long flag are interchangeable to the search,
  // so merging them keeps its tree small.
  std::map<std::tuple<std::int64_t, std::int64_t, std::int64_t, bool>, std::int64_t> kinds;
  for (const SheetOnHand& s : sheets) {
    if (s.Width <= 0 || s.Length <= 0 || s.Quantity <= 0) continue;
    const auto key = std::make_tuple(s.Width, s.Length, std::max(0, s.Kerf), s.Turning);
    auto held = holds.find(key);
    if (held == holds.end()) {
      // A row of n pieces has n - 1 kerfs, so each piece carries one and the side is lengthened by
      // one to match. Two pieces 49 wide with kerf 2 on a width of 100 count as 51 + 51 = 102,
      // just within 100 + 2.
      const int kerf = std::max(0, s.Kerf);
      const std::int64_t across =
          std::int64_t{LargestSumWithin(SizesOf(pieces, s.Turning, true, kerf), s.Width + kerf)} *
          LargestSumWithin(SizesOf(pieces, s.Turning, false, 0), s.Length);
      const std::int64_t along =
          std::int64_t{LargestSumWithin(SizesOf(pieces, s.Turning, true, 0), s.Width)} *
          LargestSumWithin(SizesOf(pieces, s.Turning, false, kerf), s.Length + kerf);
      held = holds.emplace(key, std::make_pair(across, along)).first;
    }
    const std::int64_t area = std::int64_t{s.Width} * s.Length;
    std::int64_t& quantity = kinds[{area, held->second.first, held->second.second, s.LongerThanPreferred}];
    quantity = std::min<std::int64_t>(INT_MAX, quantity + s.Quantity);
  }
  std::vector<SheetKind> result;
  for (const auto& [key, quantity] : kinds)
    result.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), std::get<3>(key), quantity});
  // Large areas come first, and at equal area the sheets that are not long, so the search meets
  // those choices first.
  std::sort(result.begin(), result.end(), [](const SheetKind& a, const SheetKind& b) {
    if (a.Area != b.Area) return a.Area > b.Area;
    return a.Long < b.Long;
  });
  return result;
}

// Rounds up: 10 missing at 4 a sheet gives 13 / 4 = 3 sheets. A sheet that holds nothing gives
// LLONG_MAX, which callers cut down to the quantity on hand.
std::int64_t SheetsToReach(std::int64_t missing, std::int64_t holds) {
  if (missing <= 0) return 0;
  if (holds <= 0) return LLONG_MAX;
  return (missing + holds - 1) / holds;
}

}  // namespace

// Bit n is set once some choice of pieces sums to n. With sizes 30 (twice) and 50 (once) and limit
// 100, the set grows from 0 to 0, 30, 60, then gains 50, 80 and 110; the scan down from 100 finds
// 80.
int LargestSumWithin(const std::vector<SizeAndCount>& sizes, int limit) {
  if (limit <= 0) return 0;
  std::vector<std::uint64_t> bits(static_cast<std::size_t>(limit / 64 + 1), 0);
  bits[0] = 1;
  for (const SizeAndCount& s : sizes) {
    if (s.Size <= 0 || s.Size > limit || s.Count <= 0) continue;
    // Counts split in powers of two reach every count up to the whole.
    std::int64_t left = std::min<std::int64_t>(s.Count, limit / s.Size);
    // A count of 5 is taken as 1, 2 and 2, which between them make every count from 0 to 5 with
    // three shifts instead of five.
    for (std::int64_t chunk = 1; left > 0; chunk *= 2) {
      const std::int64_t take = std::min(chunk, left);
      ShiftOr(bits, take * s.Size);
      left -= take;
    }
    if (BitSet(bits, limit)) return limit;
  }
  // Bits past the limit in the last word never count.
  for (int at = limit; at > 0; --at)
    if (BitSet(bits, at)) return at;
  return 0;
}

LeastStockForPieces LeastStockHolding(const std::vector<PieceToHold>& pieces,
                                      const std::vector<SheetOnHand>& sheets) {
  std::int64_t pieceArea = 0;
  for (const PieceToHold& p : pieces)
    if (p.Quantity > 0) pieceArea += std::int64_t{p.Quantity} * p.Width * p.Length;
  const LeastStockForPieces weak{pieceArea, 0};

  // The smallest kerf of the sheets in stock, and turning if one of them allows it, keep the need
  // from being overstated for whichever sheets are chosen.
  int leastKerf = INT_MAX;
  bool turning = false;
  for (const SheetOnHand& s : sheets) {
    if (s.Quantity <= 0) continue;
    leastKerf = std::min(leastKerf, std::max(0, s.Kerf));
    turning = turning || s.Turning;
  }
  if (leastKerf == INT_MAX) return weak;
  // What the pieces need of each measure, each lying as it needs least.
  std::int64_t needAcross = 0, needAlong = 0;
  for (const PieceToHold& p : pieces) {
    if (p.Quantity <= 0) continue;
    const std::int64_t w = p.Width, l = p.Length, k = leastKerf;
    std::int64_t across = (w + k) * l, along = w * (l + k);
    // Each measure takes its own better orientation. A piece 10 by 20 with kerf 1 needs 210 across
    // when turned (21 x 10) and 210 along when not (10 x 21).
    if (turning) {
      across = std::min(across, (l + k) * w);
      along = std::min(along, l * (w + k));
    }
    needAcross += p.Quantity * across;
    needAlong += p.Quantity * along;
  }

  const std::vector<SheetKind> kinds = SheetKindsOf(pieces, sheets);
  // What the kinds from k on hold together, to cut off branches that cannot reach the need.
  std::vector<std::int64_t> acrossAfter(kinds.size() + 1, 0), alongAfter(kinds.size() + 1, 0);
  for (std::size_t k = kinds.size(); k-- > 0;) {
    const SheetKind& s = kinds[k];
    // Sheets past the count that meets both needs alone cannot help, so a kind is counted up to
    // there without weakening the cut-off.
    const std::int64_t useful = std::min(s.Quantity, std::max(SheetsToReach(needAcross, s.HoldsAcross),
                                                              SheetsToReach(needAlong, s.HoldsAlong)));
    acrossAfter[k] = acrossAfter[k + 1] + std::min(useful, s.Quantity) * s.HoldsAcross;
    alongAfter[k] = alongAfter[k + 1] + std::min(useful, s.Quantity) * s.HoldsAlong;
  }

  constexpr long long kMaxNodes = 200000;
  long long nodes = 0;
  LeastStockForPieces least{LLONG_MAX, LLONG_MAX};
  auto search = [&](auto&& self, std::size_t k, std::int64_t area, std::int64_t longSheets,
                    std::int64_t across, std::int64_t along) -> void {
    if (++nodes > kMaxNodes) return;
    // Area and long sheets only grow further down, so a branch that is no better than the best
    // found is dropped.
    if (area > least.Area || (area == least.Area && longSheets >= least.SheetsLongerThanPreferred)) return;
    if (across >= needAcross && along >= needAlong) {
      least = {area, longSheets};
      return;
    }
    if (k == kinds.size() || across + acrossAfter[k] < needAcross || along + alongAfter[k] < needAlong)
      return;
    const SheetKind& s = kinds[k];
    const std::int64_t needed = std::max(SheetsToReach(needAcross - across, s.HoldsAcross),
                                         SheetsToReach(needAlong - along, s.HoldsAlong));
    // More than the needed count would only add area. Starting from it reaches a full answer
    // early, which makes the area test above cut more.
    for (std::int64_t c = std::min(s.Quantity, needed); c >= 0 && nodes <= kMaxNodes; --c)
      self(self, k + 1, area + c * s.Area, longSheets + (s.Long ? c : 0), across + c * s.HoldsAcross,
           along + c * s.HoldsAlong);
  };
  search(search, 0, 0, 0, 0, 0);
  // A search stopped by the node limit may have missed a smaller area, so its best find cannot
  // serve as a bound and is discarded.
  if (nodes > kMaxNodes || least.Area == LLONG_MAX) return weak;
  return least;
}

}  // namespace kv
