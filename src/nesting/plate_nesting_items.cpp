/*
 * Loads the plate lines of a job, turns them into items measured in sixteenths, and sorts and
 * splits them into groups that may share a sheet. PlateGroups only compares neighbours, so
 * SortPlateItems must run first. The item number, fixed at loading, is what leads back to the
 * job's own line once the order has changed.
 */
#include "nesting/plate_nesting_items.h"

#include <algorithm>

#include "shared/string_routines.h"
#include "store/item_files.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/metric_values.h"

namespace kv {
namespace {

int Compare(long long a, long long b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The first key that differs decides. Swapped arguments, b before a, make a key descending. The
// keys that SamePlateGroup tests must all come before the size keys, or a group would be
// scattered.
int ComparePlateItems(const PlateNestingItem& a, const PlateNestingItem& b) {
  if (int c = Compare(b.Descrip1, a.Descrip1)) return c;
  if (int c = Compare(b.Descrip3, a.Descrip3)) return c;
  if (int c = Compare(b.Grade, a.Grade)) return c;
  // Plain char may be signed, which would order characters above 127 as negative numbers.
  if (int c = Compare(static_cast<unsigned char>(b.GradePrefix), static_cast<unsigned char>(a.GradePrefix)))
    return c;
  if (int c = CompareStringsNaturally(a.GradeSuffix, b.GradeSuffix, true)) return c;
  // Suffixes the natural order calls equal but that differ in their bytes
  // ("1" and "01") would otherwise interleave and split into many groups.
  if (int c = a.GradeSuffix.compare(b.GradeSuffix)) return c < 0 ? -1 : 1;
  if (int c = Compare(b.Camber, a.Camber)) return c;
  // Widened before multiplying so that a large area cannot overflow int. A 96 x 240 item (23,040)
  // comes before a 120 x 120 one (14,400).
  if (int c = Compare(static_cast<long long>(b.Width) * b.Length, static_cast<long long>(a.Width) * a.Length))
    return c;
  if (int c = Compare(b.Width, a.Width)) return c;
  return Compare(b.Length, a.Length);
}

}  // namespace

PlateNestingJobLines ReadPlateNestingJobLines(const std::string& dataRoot, int folderNumber, int jobNumber) {
  PlateNestingJobLines job;
  char dimensionSystem = 'E';
  TTypesPresent present{};
  ReadJobTypes(dataRoot, folderNumber, jobNumber, dimensionSystem, present);
  job.Metric = dimensionSystem == 'M';
  for (int t = 0; t < kPlateTypeCount; ++t) {
    const int type = kFirstPlateType + t;
    job.TypesPresent[t] = present[type];
    // An absent type keeps an empty list, and its item file is not read.
    if (!present[type]) continue;
    const std::string path = GetMaterialFilePath(type, dataRoot, folderNumber, jobNumber);
    job.Lines[t] = ReadMaterialItemFile(path, type, true).Items;
  }
  return job;
}

std::vector<PlateNestingItem> LoadPlateItemsOfType(int materialType, const std::vector<TMaterialItem>& lines,
                                                   bool metric) {
  std::vector<PlateNestingItem> items;
  items.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TMaterialItem& line = lines[i];
    PlateNestingItem item;
    item.ItemNumber = static_cast<int>(i) + 1;
    item.Quantity = line.Quantity;
    item.OriginalQuantity = line.Quantity;
    item.Descrip1 = line.Desc1;
    item.Width = metric ? MillimetersToSixteenths(line.Desc2) : line.Desc2;
    // Zeroed for the other types, so that a value left in the field cannot split a group; Camber
    // is treated likewise for bar grating.
    item.Descrip3 = materialType == kTypeBarGrating ? line.Desc3 : 0;
    item.Length = metric ? MillimetersToSixteenths(line.ItemLength) : line.ItemLength;
    item.GradePrefix = line.GradePrefix;
    item.Grade = line.Grade;
    item.GradeSuffix = line.GradeSuffix;
    item.Camber = materialType == kTypeBarGrating ? 0 : line.Camber;
    items.push_back(std::move(item));
  }
  return items;
}

void SortPlateItems(std::vector<PlateNestingItem>& items) {
  std::stable_sort(items.begin(), items.end(), [](const PlateNestingItem& a, const PlateNestingItem& b) {
    return ComparePlateItems(a, b) < 0;
  });
}

bool SamePlateGroup(const PlateNestingItem& a, const PlateNestingItem& b) {
  return a.Descrip1 == b.Descrip1 && a.Descrip3 == b.Descrip3 && a.Grade == b.Grade &&
         a.GradePrefix == b.GradePrefix && a.GradeSuffix == b.GradeSuffix && a.Camber == b.Camber;
}

// Items of groups A, A, B give (0, 2) and (2, 3); no items give no groups. Each range holds at
// least one item, so the loop always advances.
std::vector<std::pair<std::size_t, std::size_t>> PlateGroups(const std::vector<PlateNestingItem>& items) {
  std::vector<std::pair<std::size_t, std::size_t>> groups;
  std::size_t first = 0;
  while (first < items.size()) {
    std::size_t last = first + 1;
    while (last < items.size() && SamePlateGroup(items[first], items[last])) ++last;
    groups.emplace_back(first, last);
    first = last;
  }
  return groups;
}

}  // namespace kv
