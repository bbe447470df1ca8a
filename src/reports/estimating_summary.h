#pragma once
// The summary tables that end the list reports: per material type the
// pieces, weight and painted surface by metal, and in estimating reports the
// material cost and the shop, field, equipment and crane hours, with a
// JOB TOTAL line; one table for the job, and one per sequence when asked.
// The job's table of an estimating report can be followed by the extended
// estimating summary: coats, cleaning, welding electrodes, shipping and
// labour costs from the job's extended estimating values, ending with the
// job's cost rounded up to the next dollar.
//
// Everything comes in as parameters: the lines, the price units and the
// values; the print file is written through the writers and the report page.
// A failed write is the print file's business (it may cancel printing);
// the caller looks at CancelPrinting afterwards. No figure is ever divided
// by a quantity or a total, and a coat with no application rate or coverage
// (which the editor never accepts) costs no gallons and no hours.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "processing/extended_estimating_values.h"
#include "reports/printout_info.h"
#include "reports/report_page.h"
#include "store/material_item.h"
#include "store/price_units.h"

namespace kv {

constexpr int kSummaryTypes = 23;      // material types 1..23 have rows; main members only weigh
constexpr int kTypesWithSurface = 21;  // bolts and miscellaneous items show N/A

// The figures of one table. Arrays are indexed by material type; element 0
// is unused.
struct TEstimatingSummaryTotals {
  ByMaterialType<int> Pieces{};
  ByMaterialType<double> Weight{};  // line weights already rounded as the report prints them
  ByMaterialType<double> MaterialCost{};
  ByMaterialType<double> ShopHours{};
  ByMaterialType<double> FieldHours{};
  ByMaterialType<double> EquipmentHours{};
  ByMaterialType<double> CraneHours{};
  double TotalWeight = 0;
  // Square feet by type 1..21; whole after RoundAreaTotalsByMetal.
  ByMaterialType<double> SteelArea{};
  ByMaterialType<double> AluminumArea{};
  ByMaterialType<double> StainlessArea{};
  double SteelAreaTotal = 0;
  double AluminumAreaTotal = 0;
  double StainlessAreaTotal = 0;
};

// How lines are weighed and costed.
struct TEstimatingSummaryPricing {
  TPriceUnitArray PriceUnits{};
  bool Metric = false;
  int DecimalPlaces = 2;  // of line weights
  bool ForceRoundUp = false;
};

// Adds one line: its pieces, its weight rounded to the report's decimals,
// its painted area by the metal of its grade (types 1..21), its cost at its
// price unit (MISC and MAIN lines carry theirs in Camber) and its hours
// (per piece times pieces).
void AccumulateEstimatingSummaryLine(const TMaterialItem& item, const TEstimatingSummaryPricing& pricing,
                                     TEstimatingSummaryTotals& totals);
// The painted area of one line of types 1..21 (square feet), added to total
// and to its type's entry in the array of its grade's metal; nothing for
// bolts, miscellaneous items and main members.
void AccumulateItemSurfaceArea(const TMaterialItem& item, bool metric, double& total,
                               TEstimatingSummaryTotals& totals);
// Every area goes up to a whole square foot (a fraction above 0.0001
// counts) and the three totals become the sums of the rounded areas.
void RoundAreaTotalsByMetal(TEstimatingSummaryTotals& totals);

// The job's figures and each sequence's (keyed by the 4-character sequence,
// blank-padded), areas rounded.
struct TEstimatingSummaryFigures {
  TEstimatingSummaryTotals Job;
  std::map<std::string, TEstimatingSummaryTotals> Sequences;
};
TEstimatingSummaryFigures CollectEstimatingSummaryFigures(const std::vector<TMaterialItem>& lines,
                                                          const TEstimatingSummaryPricing& pricing,
                                                          bool bySequence);

// One table, on the report's page (title-only headings). The per-type cost and hours are rounded to cents in
// place and the totals are the sums of the rounded values. For the job's table (sequenceSummary false) of an
// estimating report with the options' WantExtraSummaryInfo the extended estimating summary follows.
void PrintEstimatingSummary(TReportPage& page, bool sequenceSummary, std::string_view sequence,
                            TEstimatingSummaryTotals& totals, bool shipping, bool estimating,
                            const extended_estimating_record& values);

// The extended estimating summary under a job's table whose figures are
// totals (after PrintEstimatingSummary rounded them).
void PrintExtendedEstimatingSummary(TReportPage& page, const TEstimatingSummaryTotals& totals,
                                    const extended_estimating_record& values);

}  // namespace kv
