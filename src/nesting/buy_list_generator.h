#pragma once
// The buy list of a nested job: the stocks its nesting results cut the
// pieces from, as lines of a separate job for purchasing, optionally
// followed by the items that could not be nested and those that are never
// nested (bolts, miscellaneous items). Main members never go to a buy list.
//
// The lines come in this order: per lineal type of the length-nesting result
// ("Linnest_0012"), one stock line per stock length used in each group (the
// count of patterns cut from it as its quantity) and then the group's items
// not nested; per plate type of the plate-nesting result ("Plates_0012.Nst"),
// the items not nested and then one stock line per sheet layout (layouts are
// not merged); then the lines of the job's own list that the options take.
// A stock line is a copy of an item cut from the stock (the last piece of
// the group's last pattern, or the first piece of the layout) with the
// stock's quantity, length and (plates) width, no marks, no hours; its
// remarks name its source when the options say so.
//
// Nothing is written here: the lines are collected in memory and written by
// buy_list_files.h. Item numbers of a result are checked against the job's
// item file of their type, so a damaged or stale result raises KvError
// naming the result file, never reads past a table. The result readers
// (length_nest_files.h, plate_nesting_files.h) refuse damaged words.
#include <functional>
#include <string>

#include "nesting/buy_list_options.h"
#include "store/material_item.h"
#include "store/store_types.h"

namespace kv {

inline constexpr char kSupplierStockRemarks[] = "Source: Supplier Stock";
inline constexpr char kInHouseStockRemarks[] = "Source: In-House Stock";

// The lines collected for a buy list and what was counted on the way.
struct TBuyList {
  TMaterialList Lines;               // in buy-list order
  TMaterialLineCount LinesOfType{};  // by material type 1..24
  long long TotalQuantity = 0;       // the sum of the lines' quantities
  bool LengthsWereNested = false;    // a length-nesting result with content exists
  bool PlatesWereNested = false;     // a plate-nesting result exists
};

// Told after every line added (and when a type's work starts): the type
// being processed, 0 for the items taken from the job's own list, and the
// running quantity total.
using BuyListProgress = std::function<void(int materialType, long long totalQuantity)>;

// What the generation reads: the nested job and its lines in list order.
struct TBuyListSourceJob {
  std::string DataRoot;
  int FolderNumber = 0;
  int JobNumber = 0;
  char DimensionSystem = 'E';  // 'M': lines copied from items are converted to sixteenths
  const TMaterialList* Lines = nullptr;
  int LineCount = 0;
};

// Collects the buy list of the job under the options. Raises KvError for a
// damaged nesting result, an item number the job's item file does not hold,
// a buy list of more than 50,000 lines (counted before any line is built),
// and the file layer's failures.
TBuyList GenerateBuyList(const TBuyListSourceJob& job, const TBuyListIndicators& options,
                         const BuyListProgress& progress = {});

// Millimetres to sixteenths of an inch: a bar's first size code, the width of
// plate, checkered plate and bar grating, and the length of every type but
// bolts.
void ConvertMetricItemToSixteenths(TMaterialItem& item);

}  // namespace kv
