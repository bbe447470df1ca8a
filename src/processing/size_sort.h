#pragma once
// The size sort of one material type's lines, in memory: the lines in size
// order (size_order.h) with duplicate lines combined, as the type's sorted
// item file lists them (store/sorted_item_file.h). No file is touched here.
//
// Combining: after the sort, each line that was not itself absorbed absorbs
// the later lines of its run (the lines right after it with the same length
// and the same size and grade fields of its type) that match it in piece
// mark, mill mark, sequence, remarks, price and hours, as long as the summed
// quantity stays at most 9999; a duplicate that would pass it stays a line
// of its own.
#include <functional>
#include <span>
#include <vector>

#include "processing/size_order.h"
#include "store/material_item.h"
#include "store/sorted_item_file.h"

namespace kv {

constexpr int kLargestCombinedQuantity = 9999;

// Called at the start of every gap pass; false cancels.
using SortPassCheck = std::function<bool()>;

struct TTypeSizeSort {
  bool Cancelled = false;
  // Record numbers (1 = lines[0]) in sorted order; a line that absorbed
  // others carries the summed quantity. Absorbed lines are left out.
  std::vector<TSortedItemEntry> Entries;
};

// lines are the type's lines in item-file order; they are not changed.
TTypeSizeSort SortTypeLinesBySize(int materialType, const std::vector<TMaterialItem>& lines,
                                  const SortPassCheck& beforePass = {});
// The same with the lines' keys already built (size_order.h): keys[i] is lines[i]'s.
TTypeSizeSort SortTypeLinesBySize(int materialType, const std::vector<TMaterialItem>& lines,
                                  std::span<const TSizeSortKey> keys, const SortPassCheck& beforePass = {});

}  // namespace kv
