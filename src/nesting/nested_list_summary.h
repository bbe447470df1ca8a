#pragma once
// The stock summary that ends each lineal type of the nested list: for
// every group the stocks cut at each stock length (quantity, weight of one,
// gross weight, drop weight and percentage, net weight, source), then the
// group's pieces that were not nested; underlined totals at the end. In
// labels mode only the labels of the pieces not nested are printed.
//
// Weights here always have 2 decimals, whatever the report's rounding.
#include <vector>

#include "nesting/length_nest_files.h"
#include "nesting/nested_report_run.h"
#include "reports/report_page.h"

namespace kv {

// Where the nested list writes (its page, under the NESTED LIST heading) and
// the units it prints in.
struct TNestedListPage : TReportPage {
  TNestedUnits Units;
};
TNestedListPage NestedListPage(TPrintFile& file, int& pageRowNumber, const TPrintoutInfo& info,
                               const TReportHeadingTexts& texts, const TNestedUnits& units);

// What one group of a type cut, by stock index (element i for index i + 1).
struct TNestedGroupStocks {
  std::vector<int> StockLengths;
  std::vector<int> Counts;
  std::vector<int> Sources;
  std::vector<long long> DropTotals;
  int RepresentativeItem = 0;  // the group's last piece printed; 0 when it cut no stock
  std::vector<TNonNestableEntry> NonNestable;
};

// The summary of one type; labelsMode prints the labels of the pieces not
// nested instead. processMessages runs after every rendered item.
void PrintLengthStockSummary(TNestedListPage& page, const TNestedItemTable& items,
                             const std::vector<TNestedGroupStocks>& groups, bool labelsMode,
                             const std::function<void()>& processMessages);

}  // namespace kv
