#pragma once
// The plate lines of a job as plate nesting works on them: the lines of
// types 10 (plate), 11 (checkered plate) and 12 (bar grating) with their
// item numbers, sorted so that lines that may share a sheet (same
// thickness, designation, grade and camber) stand together, thickest and
// largest first.
#include <array>
#include <string>
#include <vector>

#include "store/material_item.h"

namespace kv {

constexpr int kFirstPlateType = kTypePlate;
constexpr int kPlateTypeCount = 3;

// What the engine is given of a job: whether each plate type is present and
// its lines in the order of the type's item file (line i is item i + 1).
struct PlateNestingJobLines {
  bool Metric = false;
  std::array<bool, kPlateTypeCount> TypesPresent{};
  std::array<std::vector<TMaterialItem>, kPlateTypeCount> Lines;
};

// Reads the job's type-presence file and the item files of the present
// plate types through the store's readers. A record that cannot be read
// raises the store's error: a nest never runs on a damaged list.
PlateNestingJobLines ReadPlateNestingJobLines(const std::string& dataRoot, int folderNumber, int jobNumber);

struct PlateNestingItem {
  int ItemNumber = 0;  // from 1, in the item file
  int Quantity = 0;    // pieces still to nest
  int OriginalQuantity = 0;
  int Descrip1 = 0;  // thickness code; bar grating: bearing-bar code
  int Width = 0;     // sixteenths
  int Descrip3 = 0;  // bar grating designation, else 0
  int Length = 0;    // sixteenths
  char GradePrefix = ' ';
  int Grade = 0;
  std::string GradeSuffix;
  int Camber = 0;  // plate and checkered plate only, else 0
};

// The type's lines as items; millimetres of a metric job become sixteenths
// (thickness codes are the same in every dimension system).
std::vector<PlateNestingItem> LoadPlateItemsOfType(int materialType, const std::vector<TMaterialItem>& lines,
                                                   bool metric);

// Thickness, designation, grade, prefix descending; suffix ascending in the
// natural order (case counts); camber, area, width, length descending.
// Items of equal keys keep the order of the item file.
void SortPlateItems(std::vector<PlateNestingItem>& items);

// Whether two items may share a sheet: thickness, designation, grade, prefix,
// suffix (exactly) and camber equal.
bool SamePlateGroup(const PlateNestingItem& a, const PlateNestingItem& b);

// The groups of sorted items as [first, last) ranges.
std::vector<std::pair<std::size_t, std::size_t>> PlateGroups(const std::vector<PlateNestingItem>& items);

}  // namespace kv
