#include "processing/piece_mark_sort.h"

#include "processing/shell_sort.h"
#include "processing/size_order.h"
#include "processing/size_sort.h"
#include "shared/string_routines.h"
#include "store/piece_mark_scheme.h"

namespace kv {

std::string FirstLineNotMajorMessage() {
  return "The first item in the job is not a major mark under the piece-mark scheme you selected.  In order to be "
         "able to sort by major mark, the job must begin with a major piece mark rather than a detail item mark." +
         DoubleLineBreak + "The sort has been canceled, and the job has not been altered in any way.";
}

TPieceMarkSort SortLinesByPieceMark(const std::vector<TMaterialItem>& lines, TPieceMarkSortKind kind,
                                    bool normalPieceMarkScheme, const std::function<bool()>& beforePass) {
  TPieceMarkSort result;
  const std::size_t count = lines.size();
  if (count == 0) return result;

  // The sort list: line numbers of the entries, in entry order.
  std::vector<int> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (kind == TPieceMarkSortKind::AnyPieceMark || IsMajorPieceMark(lines[i].PieceMark, normalPieceMarkScheme))
      entries.push_back(static_cast<int>(i));
  }
  if (kind == TPieceMarkSortKind::MajorMarkOnly && (entries.empty() || entries.front() != 0)) {
    result.Refusal = FirstLineNotMajorMessage();
    return result;
  }

  // Ranks taken over every line of the job hold for the lines of any one type.
  const std::vector<TSizeSortKey> keys = BuildSizeSortKeys(lines);
  const bool finished = ShellSort(
      entries,
      [&](int x, int y) {
        const TSizeSortKey& a = keys[static_cast<std::size_t>(x)];
        const TSizeSortKey& b = keys[static_cast<std::size_t>(y)];
        if (a.PieceMarkRank != b.PieceMarkRank) return a.PieceMarkRank > b.PieceMarkRank;
        const int typeA = lines[static_cast<std::size_t>(x)].MaterialType;
        const int typeB = lines[static_cast<std::size_t>(y)].MaterialType;
        if (typeA != typeB) return typeA > typeB;
        return SizeKeySortsAfter(typeA, a, b);
      },
      [&] { return !beforePass || beforePass(); });
  if (!finished) {
    result.Cancelled = true;
    return result;
  }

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
  result.Lines.reserve(count);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (dropped[k]) continue;
    for (auto i = static_cast<std::size_t>(entries[k]); i < count && (i == static_cast<std::size_t>(entries[k]) || !isEntry[i]);
         ++i) {
      result.Lines.push_back(lines[i]);
      result.Lines.back().Quantity = quantity[i];
    }
  }
  return result;
}

}  // namespace kv
