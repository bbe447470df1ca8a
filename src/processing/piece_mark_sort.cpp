#include "processing/piece_mark_sort.h"

#include <cstdint>

#include "processing/shell_sort.h"
#include "processing/size_order.h"
#include "processing/size_sort.h"
#include "shared/string_routines.h"
#include "store/piece_mark_scheme.h"

namespace kv {

std::string FirstLineNotMajorMessage() {
  return "The first item in the job is not a major mark under the piece-mark scheme you selected.  In order "
         "to be "
         "able to sort by major mark, the job must begin with a major piece mark rather than a detail item "
         "mark." +
         DoubleLineBreak + "The sort has been canceled, and the job has not been altered in any way.";
}

namespace {

// One line of the new order: the line's index and its quantity after combining.
struct OrderedLine {
  std::size_t line;
  int quantity;
};

// The new order, or result's Cancelled or Refusal set and nothing.
std::vector<OrderedLine> PieceMarkOrder(const std::vector<TMaterialItem>& lines, TPieceMarkSortKind kind,
                                        bool normalPieceMarkScheme, const std::function<bool()>& beforePass,
                                        TPieceMarkSort& result) {
  const std::size_t count = lines.size();
  if (count == 0) return {};

  // The sort list: the entries' lines in entry order, each with its mark
  // and type and the packed leading size keys of its type, so that most
  // comparisons never leave the list.
  const std::vector<TSizeSortKey> keys = BuildSizeSortKeys(lines);
  struct Entry {
    std::uint64_t markAndType;
    std::uint64_t leadingSize;
    int line;
  };
  std::vector<Entry> sortList;
  sortList.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (kind == TPieceMarkSortKind::AnyPieceMark ||
        IsMajorPieceMark(lines[i].PieceMark, normalPieceMarkScheme))
      sortList.push_back({static_cast<std::uint64_t>(keys[i].PieceMarkRank) << 8 |
                              static_cast<std::uint64_t>(lines[i].MaterialType & 0xFF),
                          0, static_cast<int>(i)});
  }
  if (kind == TPieceMarkSortKind::MajorMarkOnly && (sortList.empty() || sortList.front().line != 0)) {
    result.Refusal = FirstLineNotMajorMessage();
    return {};
  }
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    std::vector<TSizeSortKey> ofType;
    std::vector<std::size_t> at;
    for (std::size_t e = 0; e < sortList.size(); ++e) {
      const auto line = static_cast<std::size_t>(sortList[e].line);
      if (lines[line].MaterialType != type) continue;
      ofType.push_back(keys[line]);
      at.push_back(e);
    }
    std::vector<std::uint64_t> packed;
    if (ofType.empty() || !PackLeadingSizeKeys(type, ofType, packed)) continue;
    for (std::size_t k = 0; k < at.size(); ++k) sortList[at[k]].leadingSize = packed[k];
  }

  const bool finished = ShellSort(
      sortList,
      [&](const Entry& a, const Entry& b) {
        if (a.markAndType != b.markAndType) return a.markAndType > b.markAndType;
        if (a.leadingSize != b.leadingSize) return a.leadingSize > b.leadingSize;
        const auto x = static_cast<std::size_t>(a.line);
        return SizeKeySortsAfter(lines[x].MaterialType, keys[x], keys[static_cast<std::size_t>(b.line)]);
      },
      [&] { return !beforePass || beforePass(); });
  if (!finished) {
    result.Cancelled = true;
    return {};
  }
  std::vector<int> entries;
  entries.reserve(sortList.size());
  for (const Entry& entry : sortList) entries.push_back(entry.line);

  std::vector<int> quantity(count);
  for (std::size_t i = 0; i < count; ++i) quantity[i] = lines[i].Quantity;
  std::vector<bool> dropped(entries.size(), false);
  if (kind == TPieceMarkSortKind::AnyPieceMark) {
    for (std::size_t k = 0; k + 1 < entries.size(); ++k) {
      const auto a = static_cast<std::size_t>(entries[k]);
      const auto b = static_cast<std::size_t>(entries[k + 1]);
      if (!MaterialItemsAreEqual(lines[a], lines[b], true)) continue;
      const int sum = quantity[a] + quantity[b];
      if (sum <= kLargestCombinedQuantity) {
        quantity[b] = sum;
        dropped[k] = true;
      } else {
        quantity[a] = kLargestCombinedQuantity;
        quantity[b] = sum - kLargestCombinedQuantity;
      }
    }
  }

  // Each kept entry, then the detail lines that followed it in entry order.
  std::vector<bool> isEntry(count, false);
  for (const int e : entries) isEntry[static_cast<std::size_t>(e)] = true;
  std::vector<OrderedLine> order;
  order.reserve(count);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (dropped[k]) continue;
    for (auto i = static_cast<std::size_t>(entries[k]);
         i < count && (i == static_cast<std::size_t>(entries[k]) || !isEntry[i]); ++i) {
      order.push_back({i, quantity[i]});
    }
  }
  return order;
}

}  // namespace

TPieceMarkSort SortLinesByPieceMark(const std::vector<TMaterialItem>& lines, TPieceMarkSortKind kind,
                                    bool normalPieceMarkScheme, const std::function<bool()>& beforePass) {
  TPieceMarkSort result;
  const std::vector<OrderedLine> order =
      PieceMarkOrder(lines, kind, normalPieceMarkScheme, beforePass, result);
  result.Lines.reserve(order.size());
  for (const OrderedLine& ordered : order) {
    result.Lines.push_back(lines[ordered.line]);
    result.Lines.back().Quantity = ordered.quantity;
  }
  return result;
}

TPieceMarkSort SortLinesByPieceMark(std::vector<TMaterialItem>&& lines, TPieceMarkSortKind kind,
                                    bool normalPieceMarkScheme, const std::function<bool()>& beforePass) {
  TPieceMarkSort result;
  const std::vector<OrderedLine> order =
      PieceMarkOrder(lines, kind, normalPieceMarkScheme, beforePass, result);
  if (order.empty()) return result;
  // Each line stands at most once in the new order, so it can be moved there.
  result.Lines.reserve(order.size());
  for (const OrderedLine& ordered : order) {
    result.Lines.push_back(std::move(lines[ordered.line]));
    result.Lines.back().Quantity = ordered.quantity;
  }
  lines.clear();
  return result;
}

}  // namespace kv
