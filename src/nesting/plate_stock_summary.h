#pragma once
// The summary that ends each plate type of the plate-nesting report: every
// stock sheet size with how many sheets are cut, the weight of one, the
// gross weight, the weight of what is left unused, the net weight and where
// the sheets come from; then the pieces not nested, with why. Alike sheets
// (same size, grade, camber and source) and alike pieces add up to one line.
#include <string>
#include <vector>

#include "nesting/nested_list_summary.h"

namespace kv {

struct TPlateSummaryRecord {
  int Quantity = 0;
  int Desc1 = 0;
  int Width = 0;
  int Desc3 = 0;
  int Length = 0;
  char GradePrefix = ' ';
  int Grade = 0;
  std::string GradeSuffix;
  int Camber = 0;
  bool NonNestable = false;
  int SourceOrReason = 0;  // stock: 1 supplier; not nested: 1, 2 or 3
  double AccumulatedDropWeight = 0;
};

class TPlateStockSummary {
 public:
  // Adds quantity of the item's size and grade at width x length; the
  // unused area (square sixteenths) of each becomes drop weight, rounded
  // with the report's decimals.
  void Add(const TMaterialItem& item, int quantity, int width, int length, long long unusedArea,
           bool nonNestable, int sourceOrReason, const TPrintoutInfo& info);
  bool Empty() const { return records_.empty(); }
  void Clear() { records_.clear(); }

  // Sorts the records and prints the summary of the type.
  void Print(TNestedListPage& page, int materialType);

 private:
  std::vector<TPlateSummaryRecord> records_;
};

// The reason text of a plate piece not nested, with its closing parenthesis.
const char* PlateNotNestedReasonText(int reason);

// Pounds of one piece of the item at width x length (millimetres when
// metric), not rounded.
double PlateWeightOf(const TMaterialItem& item, int width, int length, bool metric);

}  // namespace kv
