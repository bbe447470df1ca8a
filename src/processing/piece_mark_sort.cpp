/*
 * Works out a new entry order for a job's lines by piece mark, then type, then size, without
 * moving the lines themselves. Small sort entries stand in for the lines; after the sort, equal
 * neighbours are combined when sorting by any mark, and detail lines are put back behind their
 * major line. The result is a list of line indices with quantities, which SortLinesByPieceMark
 * turns into copied lines. A cancel or refusal returns before any order is written.
 */
#include "processing/piece_mark_sort.h"

#include <array>
#include <cstdint>

#include "platform/memory_use.h"
#include "processing/shell_sort.h"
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

TPieceMarkOrder PieceMarkOrder(const std::vector<const TMaterialItem*>& lines,
                               const std::vector<TSizeSortKey>& keys, TPieceMarkSortKind kind,
                               bool normalPieceMarkScheme, const std::function<bool()>& beforePass) {
  TPieceMarkOrder result;
  const std::size_t count = lines.size();
  if (count == 0) return result;

  // The sort list: the entries' lines in entry order, each with its mark
  // and type and the packed leading size keys of its type, so that most
  // comparisons never leave the list.
  struct Entry {
    // The mark's rank sits above the low eight bits, which hold the type, so one integer
    // comparison orders by mark first and type second. Rank 3 with type 2 gives 3 * 256 + 2 = 770,
    // ahead of rank 3 with type 5 at 773.
    std::uint64_t markAndType;
    std::uint64_t leadingSize;
    int line;
  };
  std::vector<Entry> sortList;
  posix::ReserveLargeList(sortList, count);
  for (std::size_t i = 0; i < count; ++i) {
    if (kind == TPieceMarkSortKind::AnyPieceMark ||
        IsMajorPieceMark(lines[i]->PieceMark, normalPieceMarkScheme))
      sortList.push_back({static_cast<std::uint64_t>(keys[i].PieceMarkRank) << 8 |
                              static_cast<std::uint64_t>(lines[i]->MaterialType & 0xFF),
                          0, static_cast<int>(i)});
  }
  // Detail lines are later carried along by the entry before them. Any that stood ahead of the
  // first major line would have no entry to follow and would drop out of the result.
  if (kind == TPieceMarkSortKind::MajorMarkOnly && (sortList.empty() || sortList.front().line != 0)) {
    result.Refusal = FirstLineNotMajorMessage();
    return result;
  }
  // A type packs its leading keys only when every one of its lines can.
  std::array<bool, kMaterialTypeCount + 1> unpacked{};
  for (Entry& entry : sortList) {
    const auto line = static_cast<std::size_t>(entry.line);
    const int type = lines[line]->MaterialType;
    if (IsValidMaterialType(type) && !PackLeadingSizeKey(type, keys[line], entry.leadingSize))
      unpacked[static_cast<std::size_t>(type)] = true;
  }
  // A second pass is needed because a line that cannot be packed may turn up after others of its
  // type were. Zeroing the whole type makes its packed keys tie, so the full size keys decide, and
  // packed values are not compared with unpacked ones.
  for (Entry& entry : sortList) {
    const int type = lines[static_cast<std::size_t>(entry.line)]->MaterialType;
    if (!IsValidMaterialType(type) || unpacked[static_cast<std::size_t>(type)]) entry.leadingSize = 0;
  }

  const bool finished = ShellSort(
      sortList,
      [&](const Entry& a, const Entry& b) {
        if (a.markAndType != b.markAndType) return a.markAndType > b.markAndType;
        if (a.leadingSize != b.leadingSize) return a.leadingSize > b.leadingSize;
        const auto x = static_cast<std::size_t>(a.line);
        // Reached only when mark, type and packed size tie, so the type of a serves for both
        // lines.
        return SizeKeySortsAfter(lines[x]->MaterialType, keys[x], keys[static_cast<std::size_t>(b.line)]);
      },
      [&] { return !beforePass || beforePass(); });
  if (!finished) {
    result.Cancelled = true;
    return result;
  }
  std::vector<int> entries;
  entries.reserve(sortList.size());
  for (const Entry& entry : sortList) entries.push_back(entry.line);

  std::vector<int> quantity(count);
  for (std::size_t i = 0; i < count; ++i) quantity[i] = lines[i]->Quantity;
  std::vector<bool> dropped(entries.size(), false);
  if (kind == TPieceMarkSortKind::AnyPieceMark) {
    // Quantities are carried forward, so a run of equal lines is combined in one pass. For 6000,
    // 5000 and 2000 with a limit of 9999, the first pair becomes 9999 and 1001, then 1001 + 2000 =
    // 3001 lands on the third line and the second is dropped.
    for (std::size_t k = 0; k + 1 < entries.size(); ++k) {
      const auto a = static_cast<std::size_t>(entries[k]);
      const auto b = static_cast<std::size_t>(entries[k + 1]);
      if (!MaterialItemsAreEqual(*lines[a], *lines[b], true)) continue;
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
  posix::ReserveLargeList(result.Lines, count);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (dropped[k]) continue;
    // Walks the original order from an entry up to the next line that is itself an entry. With
    // five lines and major marks at 0 and 3, a sorted order of 3, 0 yields 3, 4, 0, 1, 2. When
    // sorting by any mark each line is an entry, so a dropped one takes no followers with it.
    for (auto i = static_cast<std::size_t>(entries[k]);
         i < count && (i == static_cast<std::size_t>(entries[k]) || !isEntry[i]); ++i) {
      result.Lines.push_back({i, quantity[i]});
    }
  }
  return result;
}

TPieceMarkSort SortLinesByPieceMark(const std::vector<TMaterialItem>& lines, TPieceMarkSortKind kind,
                                    bool normalPieceMarkScheme, const std::function<bool()>& beforePass) {
  std::vector<const TMaterialItem*> at;
  at.reserve(lines.size());
  for (const TMaterialItem& line : lines) at.push_back(&line);
  TPieceMarkOrder order = PieceMarkOrder(at, BuildSizeSortKeys(at), kind, normalPieceMarkScheme, beforePass);
  TPieceMarkSort result;
  result.Cancelled = order.Cancelled;
  result.Refusal = std::move(order.Refusal);
  result.Lines.reserve(order.Lines.size());
  for (const TPieceMarkOrderLine& ordered : order.Lines) {
    result.Lines.push_back(lines[ordered.Line]);
    // The copy still has its old quantity; the combined one from the order replaces it.
    result.Lines.back().Quantity = ordered.Quantity;
  }
  return result;
}

}  // namespace kv
