#include "processing/size_sort.h"

#include <cstdint>
#include <numeric>
#include <string>
#include <unordered_map>

#include "processing/shell_sort.h"
#include "processing/size_order.h"

namespace kv {
namespace {

// The fields that must be equal, besides the length, for lines to stand in
// one run of possible duplicates.
bool SameRunFields(int type, const TMaterialItem& a, const TMaterialItem& b) {
  if (a.ItemLength != b.ItemLength) return false;
  const bool grade = a.GradePrefix == b.GradePrefix && a.Grade == b.Grade && a.GradeSuffix == b.GradeSuffix;
  if (!grade) return false;
  if (type >= kTypeW && type <= kTypeCheckeredPlate)
    return a.Desc1 == b.Desc1 && a.Desc2 == b.Desc2 && a.Camber == b.Camber;
  switch (type) {
    case kTypeBarGrating:
    case kTypeAngle:
    case kTypeTube:
    case kTypeRectHSS:
      return a.Desc1 == b.Desc1 && a.Desc2 == b.Desc2 && a.Desc3 == b.Desc3;
    case kTypeBar:
    case kTypeRoundTube:
    case kTypeRoundHSS:
    case kTypePipe:
      return a.Desc1 == b.Desc1 && a.Desc2 == b.Desc2;
    case kTypeRod:
    case kTypeRebar:
    case kTypeBolt:
      return a.Desc1 == b.Desc1;
    default:  // misc items, main members
      return a.Camber == b.Camber;
  }
}

// What a duplicate must share with the line that absorbs it, beyond its run.
std::string DuplicateIdentity(const TMaterialItem& l) {
  std::string id;
  for (const std::string* text : {&l.PieceMark, &l.MillMark, &l.Sequence, &l.Remarks}) {
    id += std::to_string(text->size());
    id += ':';
    id += *text;
  }
  for (const int value : {l.WholePrice, l.DecimalPrice, l.WholeShop, l.DecimalShop, l.WholeField, l.DecimalField,
                          l.WholeEquipment, l.DecimalEquipment, l.WholeCrane, l.DecimalCrane}) {
    id += ',';
    id += std::to_string(value);
  }
  return id;
}

// Combines within each run. Only the lines of a run that share the
// duplicate identity can ever be absorbed, so each run is split by it first;
// the result is the same as scanning every later line of the run.
void CombineDuplicates(int type, const std::vector<TMaterialItem>& lines, const std::vector<int>& order,
                       std::vector<TSortedItemEntry>& entries) {
  const std::size_t count = order.size();
  std::vector<int> quantity(count);
  std::vector<bool> absorbed(count, false);
  std::vector<bool> combining(count, false);
  for (std::size_t p = 0; p < count; ++p) quantity[p] = lines[static_cast<std::size_t>(order[p])].Quantity;

  std::size_t runStart = 0;
  while (runStart < count) {
    const TMaterialItem& first = lines[static_cast<std::size_t>(order[runStart])];
    std::size_t runEnd = runStart + 1;
    while (runEnd < count && SameRunFields(type, first, lines[static_cast<std::size_t>(order[runEnd])])) ++runEnd;
    if (runEnd - runStart > 1) {
      std::unordered_map<std::string, std::vector<std::size_t>> alike;
      for (std::size_t p = runStart; p < runEnd; ++p)
        alike[DuplicateIdentity(lines[static_cast<std::size_t>(order[p])])].push_back(p);
      for (const auto& [identity, positions] : alike) {
        for (std::size_t a = 0; a < positions.size(); ++a) {
          const std::size_t p = positions[a];
          if (absorbed[p]) continue;
          for (std::size_t b = a + 1; b < positions.size(); ++b) {
            const std::size_t j = positions[b];
            if (absorbed[j] || quantity[p] + quantity[j] > kLargestCombinedQuantity) continue;
            quantity[p] += quantity[j];
            absorbed[j] = true;
            combining[p] = true;
          }
        }
      }
    }
    runStart = runEnd;
  }

  entries.clear();
  entries.reserve(count);
  for (std::size_t p = 0; p < count; ++p) {
    if (absorbed[p]) continue;
    entries.push_back({order[p] + 1, combining[p] ? quantity[p] : 0});
  }
}

}  // namespace

TTypeSizeSort SortTypeLinesBySize(int materialType, const std::vector<TMaterialItem>& lines,
                                  const SortPassCheck& beforePass) {
  TTypeSizeSort result;
  const std::vector<TSizeSortKey> keys = BuildSizeSortKeys(lines);
  // The sort moves line numbers only; the keys stay where they are.
  std::vector<int> order(lines.size());
  std::iota(order.begin(), order.end(), 0);
  const bool finished = ShellSort(
      order,
      [&](int x, int y) {
        return SizeKeySortsAfter(materialType, keys[static_cast<std::size_t>(x)], keys[static_cast<std::size_t>(y)]);
      },
      [&] { return !beforePass || beforePass(); });
  if (!finished) {
    result.Cancelled = true;
    return result;
  }
  CombineDuplicates(materialType, lines, order, result.Entries);
  return result;
}

std::vector<TMaterialItem> LinesInSortedOrder(const std::vector<TMaterialItem>& lines,
                                              const std::vector<TSortedItemEntry>& entries) {
  std::vector<TMaterialItem> sorted;
  sorted.reserve(entries.size());
  for (const TSortedItemEntry& entry : entries) {
    sorted.push_back(lines[static_cast<std::size_t>(entry.RecordNumber - 1)]);
    if (entry.CombinedQuantity != 0) sorted.back().Quantity = entry.CombinedQuantity;
  }
  return sorted;
}

}  // namespace kv
