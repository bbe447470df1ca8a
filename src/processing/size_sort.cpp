#include "processing/size_sort.h"

#include <cstdint>
#include <string>
#include <unordered_map>

#include "processing/shell_sort.h"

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
bool DuplicatesAlike(const TMaterialItem& a, const TMaterialItem& b) {
  return a.PieceMark == b.PieceMark && a.MillMark == b.MillMark && a.Sequence == b.Sequence &&
         a.Remarks == b.Remarks && a.WholePrice == b.WholePrice && a.DecimalPrice == b.DecimalPrice &&
         a.WholeShop == b.WholeShop && a.DecimalShop == b.DecimalShop && a.WholeField == b.WholeField &&
         a.DecimalField == b.DecimalField && a.WholeEquipment == b.WholeEquipment &&
         a.DecimalEquipment == b.DecimalEquipment && a.WholeCrane == b.WholeCrane &&
         a.DecimalCrane == b.DecimalCrane;
}

// The same as one text, to split a long run by it.
std::string DuplicateIdentity(const TMaterialItem& l) {
  std::string id;
  for (const std::string* text : {&l.PieceMark, &l.MillMark, &l.Sequence, &l.Remarks}) {
    id += std::to_string(text->size());
    id += ':';
    id += *text;
  }
  for (const int value :
       {l.WholePrice, l.DecimalPrice, l.WholeShop, l.DecimalShop, l.WholeField, l.DecimalField,
        l.WholeEquipment, l.DecimalEquipment, l.WholeCrane, l.DecimalCrane}) {
    id += ',';
    id += std::to_string(value);
  }
  return id;
}

// Runs up to this long are scanned line against line.
constexpr std::size_t kShortRun = 32;

// Combines within each run. Only the lines of a run that share the
// duplicate identity can ever be absorbed, so a long run is split by it
// first; the result is the same as scanning every later line of the run.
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
    while (runEnd < count && SameRunFields(type, first, lines[static_cast<std::size_t>(order[runEnd])]))
      ++runEnd;
    if (runEnd - runStart > 1 && runEnd - runStart <= kShortRun) {
      for (std::size_t p = runStart; p < runEnd; ++p) {
        if (absorbed[p]) continue;
        const TMaterialItem& line = lines[static_cast<std::size_t>(order[p])];
        for (std::size_t j = p + 1; j < runEnd; ++j) {
          if (absorbed[j] || quantity[p] + quantity[j] > kLargestCombinedQuantity ||
              !DuplicatesAlike(line, lines[static_cast<std::size_t>(order[j])]))
            continue;
          quantity[p] += quantity[j];
          absorbed[j] = true;
          combining[p] = true;
        }
      }
    } else if (runEnd - runStart > 1) {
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
  return SortTypeLinesBySize(materialType, lines, BuildSizeSortKeys(lines), beforePass);
}

TTypeSizeSort SortTypeLinesBySize(int materialType, const std::vector<TMaterialItem>& lines,
                                  std::span<const TSizeSortKey> keys, const SortPassCheck& beforePass) {
  TTypeSizeSort result;
  std::vector<std::uint64_t> leading(lines.size(), 0);
  PackLeadingSizeKeys(materialType, keys, leading);
  // The sort moves small entries (the packed leading keys and a line
  // number); the full keys are looked up only when the leading keys tie.
  struct Entry {
    std::uint64_t leading;
    int line;
  };
  std::vector<Entry> entries(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) entries[i] = {leading[i], static_cast<int>(i)};
  const bool finished = ShellSort(
      entries,
      [&](const Entry& x, const Entry& y) {
        if (x.leading != y.leading) return x.leading > y.leading;
        return SizeKeySortsAfter(materialType, keys[static_cast<std::size_t>(x.line)],
                                 keys[static_cast<std::size_t>(y.line)]);
      },
      [&] { return !beforePass || beforePass(); });
  if (!finished) {
    result.Cancelled = true;
    return result;
  }
  std::vector<int> order;
  order.reserve(entries.size());
  for (const Entry& entry : entries) order.push_back(entry.line);
  CombineDuplicates(materialType, lines, order, result.Entries);
  return result;
}

}  // namespace kv
