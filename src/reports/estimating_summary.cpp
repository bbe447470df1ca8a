/*
 * Adds up material lines into per-type pieces, weight, surface area, cost and hours, and prints
 * them as a summary table, followed where wanted by an extended cost calculation. Collecting comes
 * first: a line goes into the job's totals and, on request, its sequence's, and the areas are then
 * rounded up to whole numbers. Printing a table with estimating on rounds the costs and hours
 * inside the same totals object. The extended summary reads those rounded values, so it must
 * follow the table. Page breaks go through TReportPage, which is asked for room before lines are
 * written.
 */
#include "reports/estimating_summary.h"

#include <cmath>
#include <functional>

#include "dimensions/weight_dispatch.h"
#include "processing/estimating_arithmetic.h"
#include "processing/price_unit_routines.h"
#include "reports/item_surface_area.h"
#include "reports/print_codes.h"
#include "reports/print_writers.h"
#include "shared/number_text.h"
#include "store/material_types.h"

namespace kv {
namespace {

// Amounts up to this are treated as nothing entered, so a tiny remainder in a double does not
// print a cost line.
constexpr double kNothingSpecified = 0.001;

// Marks a number for Put together with its decimals. The constructor is explicit and Put has no
// overload for a bare double, so a real cannot be passed to Line without being wrapped here, where
// two decimals are the default.
struct R {
  explicit R(double v, int d = 2) : value(v), decimals(d) {}
  double value;
  int decimals;
};

// The line-level steps every table and the extended summary share: heading
// checks with the title-only heading, line ends that count lines.
class SummaryWriter {
 public:
  explicit SummaryWriter(TReportPage& page) : page_(page), f_(page.File()) {}

  TPrintFile& File() { return f_; }
  const TPrintoutInfo& Info() const { return page_.Info(); }

  void HeadingCheck() { page_.BeginLine(kHeadingTitleOnly); }
  void LineEnd() { page_.EndLine(); }
  // Pieces of one line: texts, and reals as short as they allow (the print
  // writers' rounding, half up).
  void Put(std::string_view text) { WriteToPrintFile(f_, text); }
  void Put(const std::string& text) { WriteToPrintFile(f_, text); }
  // A literal converts equally well to string_view and to std::string, so without this overload
  // such a call would be ambiguous.
  void Put(const char* text) { WriteToPrintFile(f_, text); }
  void Put(const R& real) { WriteRealToPrintFile(f_, real.value, 1, real.decimals); }
  template <typename... Pieces>
  void Line(const Pieces&... pieces) {
    (Put(pieces), ...);
    LineEnd();
  }
  void BlankLine() { LineEnd(); }
  // Every call follows a heading check, so the page is never full here.
  void BlankLineUnlessAtTop() { page_.BlankLine(); }

 private:
  TReportPage& page_;
  TPrintFile& f_;
};

std::string WholePart(double value) { return std::to_string(static_cast<long long>(std::trunc(value))); }

// Returns 0 when no type has pieces; that matches no row, so nothing is underlined as the last
// one.
int LargestTypeWithPieces(const TEstimatingSummaryTotals& totals) {
  int last = 0;
  for (int type = 1; type <= kSummaryTypes; ++type)
    if (totals.Pieces[static_cast<std::size_t>(type)] >= 1) last = type;
  return last;
}

// Works on exactly four characters, cut or padded, so a sequence of one blank and one of four get
// the same title. "A1" is padded to "A1  " and trimmed back to "A1", while " 7" keeps its leading
// blank.
std::string SequenceTitle(std::string_view sequence) {
  std::string four(sequence.substr(0, 4));
  four.resize(4, ' ');
  if (four == "    ") return "                                  *** SUMMARY OF ITEMS WITH BLANK SEQUENCE ***";
  // At most three trailing blanks go; a leading blank stays.
  std::size_t end = four.size();
  while (end > 1 && four[end - 1] == ' ') --end;
  return "                                           *** SEQUENCE " + four.substr(0, end) + " SUMMARY ***";
}

// Rounds the type's five values inside totals and adds the rounded values to sums, so the total
// row is built from what the rows hold: 10.004 and 10.004 give 20.00, not 20.01. The order of the
// pointers must match the order in which the caller prints sums.
void RoundSummaryCostsAndHours(TEstimatingSummaryTotals& totals, int type, std::array<double, 5>& sums) {
  const auto t = static_cast<std::size_t>(type);
  double* values[5] = {&totals.MaterialCost[t], &totals.ShopHours[t], &totals.FieldHours[t],
                       &totals.EquipmentHours[t], &totals.CraneHours[t]};
  for (std::size_t i = 0; i < 5; ++i) {
    *values[i] = RoundToDecimals(*values[i], 2, false);
    sums[i] += *values[i];
  }
}

}  // namespace

void AccumulateEstimatingSummaryLine(const TMaterialItem& item, const TEstimatingSummaryPricing& pricing,
                                     TEstimatingSummaryTotals& totals) {
  const int type = item.MaterialType;
  if (type < 1 || type > kMaterialTypeCount) return;  // a damaged line counts nowhere
  const auto t = static_cast<std::size_t>(type);
  // Rounded per line before it is added, so the totals agree with the rounded line weights: at 0
  // decimals, without forced rounding up, 10.4 and 10.4 add up to 20, not 21.
  const double lineWeight = RoundToDecimals(MaterialItemLineWeight(item, pricing.Metric),
                                            pricing.DecimalPlaces, pricing.ForceRoundUp);
  totals.Pieces[t] += item.Quantity;
  totals.Weight[t] += lineWeight;
  totals.TotalWeight += lineWeight;

  double area = 0;
  AccumulateItemSurfaceArea(item, pricing.Metric, area, totals);

  // Misc items and main members carry their price unit in the line's Camber field; other types use
  // the unit set for the type.
  const std::uint8_t unit = (type == kTypeMiscItem || type == kTypeMainMember)
                                ? static_cast<std::uint8_t>(item.Camber)
                                : static_cast<std::uint8_t>(pricing.PriceUnits[t]);
  // Which size field holds the width depends on the type: Desc2 for plates and gratings, Desc1 for
  // bars. The remaining types pass 0.
  const int width = (type == kTypePlate || type == kTypeCheckeredPlate || type == kTypeBarGrating)
                        ? item.Desc2
                    : type == kTypeBar ? item.Desc1
                                       : 0;
  double cost = 0;
  // The quantity and the rounded weight go in here, so the result is added below without
  // multiplying again. A price is stored in two parts: 12 and 50 make 12.50.
  ItemCostByPriceUnit(unit, pricing.Metric, item.Quantity, width, item.ItemLength, lineWeight,
                      item.WholePrice + item.DecimalPrice / 100.0, cost);
  totals.MaterialCost[t] += cost;
  // Hours are stored for one piece, so they are multiplied by the quantity: 1 and 25 with 4 pieces
  // give 1.25 * 4 = 5.00.
  totals.ShopHours[t] += (item.WholeShop + item.DecimalShop / 100.0) * item.Quantity;
  totals.FieldHours[t] += (item.WholeField + item.DecimalField / 100.0) * item.Quantity;
  totals.EquipmentHours[t] += (item.WholeEquipment + item.DecimalEquipment / 100.0) * item.Quantity;
  totals.CraneHours[t] += (item.WholeCrane + item.DecimalCrane / 100.0) * item.Quantity;
}

void AccumulateItemSurfaceArea(const TMaterialItem& item, bool metric, double& total,
                               TEstimatingSummaryTotals& totals) {
  AccumulateItemSurfaceArea(item, metric, total,
                            TAreaTotalsByMetal{totals.SteelArea, totals.AluminumArea, totals.StainlessArea});
}

// Areas are rounded up type by type and the total is the sum of the rounded values, so 10.2 and
// 5.5 give 11 + 6 = 17. Running it twice changes nothing, since whole values stay as they are and
// the total starts at 0 again.
void RoundAreaTotalsByMetal(TEstimatingSummaryTotals& totals) {
  const auto roundArray = [](ByMaterialType<double>& areas, double& total) {
    total = 0;
    for (int type = 1; type <= kTypesWithSurface; ++type) {
      double& x = areas[static_cast<std::size_t>(type)];
      // The 0.0001 keeps floating-point residue from adding a whole unit: 12.00005 stays 12, while
      // 12.3 becomes 13.
      if (x - std::trunc(x) > 0.0001) x += 1;
      x = std::trunc(x);
      total += x;
    }
  };
  roundArray(totals.SteelArea, totals.SteelAreaTotal);
  roundArray(totals.AluminumArea, totals.AluminumAreaTotal);
  roundArray(totals.StainlessArea, totals.StainlessAreaTotal);
}

TEstimatingSummaryFigures CollectEstimatingSummaryFigures(const std::vector<TMaterialItem>& lines,
                                                          const TEstimatingSummaryPricing& pricing,
                                                          bool bySequence) {
  TEstimatingSummaryFigures figures;
  TEstimatingSummaryTotals* sequence = nullptr;
  std::string current;
  for (const TMaterialItem& item : lines) {
    AccumulateEstimatingSummaryLine(item, pricing, figures.Job);
    if (!bySequence) continue;
    // Padding makes "A1" and "A1  " one key; characters past the fourth are ignored.
    std::string key = item.Sequence.substr(0, 4);
    key.resize(4, ' ');
    // Lines of one sequence mostly come together: look the table up only
    // when the sequence changes.
    if (!sequence || key != current) {
      current = key;
      // A key can be added only here, and the pointer is renewed at the same moment, so it is not
      // used after the table has grown under it.
      sequence = &figures.Sequences[key];
    }
    AccumulateEstimatingSummaryLine(item, pricing, *sequence);
  }
  // Job and sequences are rounded up separately, so sequence areas need not add up to the job's:
  // 10.4 in each of two sequences gives 11 + 11, while the job's 20.8 gives 21.
  RoundAreaTotalsByMetal(figures.Job);
  for (auto& [key, totals] : figures.Sequences) RoundAreaTotalsByMetal(totals);
  return figures;
}

void PrintEstimatingSummary(TReportPage& page, bool sequenceSummary, std::string_view sequence,
                            TEstimatingSummaryTotals& totals, bool shipping, bool estimating,
                            const extended_estimating_record& values) {
  SummaryWriter w(page);
  TPrintFile& f = w.File();
  const TPrintoutInfo& info = w.Info();
  const TPseudoPrinterControlCodes& codes = PrinterControlCodes();
  const bool extended = !sequenceSummary && estimating && info.WantExtraSummaryInfo;

  // Six lines are fixed: title, blank, two heading lines, blank and the total. A type with pieces
  // adds a row, so three such types with shipping on need 6 + 1 + 3 = 10.
  int needed = 6 + (shipping ? 1 : 0);
  for (int type = 1; type <= kSummaryTypes; ++type)
    if (totals.Pieces[static_cast<std::size_t>(type)] >= 1) ++needed;
  // The job's table with the extended summary under it starts a page.
  if (extended)
    page.NewPageUnlessAtTop();
  else
    page.KeepTogetherUnlessAtBodyStart(needed);

  w.HeadingCheck();
  if (shipping) w.BlankLineUnlessAtTop();
  w.Line(sequenceSummary ? SequenceTitle(sequence)
                         : std::string("                                              *** JOB SUMMARY ***"));
  w.BlankLine();

  WriteToPrintFile(f, "   ITEM    MATERIAL              MATERIAL");
  WriteToPrintFile(f, "       STEEL            STAINLESS        ALUMINUM    ");
  if (estimating)
    WriteToPrintFile(f, "      MATERIAL         SHOP           FIELD         EQUIP.       CRANE");
  w.LineEnd();
  WriteToPrintFile(f, codes.StartUnderline);
  WriteToPrintFile(f, "   COUNT   TYPE                  WEIGHT");
  WriteToPrintFile(f, "         SURFACE AREA     SURFACE AREA     SURFACE AREA");
  if (estimating)
    WriteToPrintFile(f, "      COST             HOURS          HOURS         HOURS        HOURS");
  WriteToPrintFile(f, codes.StopUnderline);
  w.LineEnd();
  w.BlankLine();

  const int lastType = LargestTypeWithPieces(totals);
  std::array<double, 5> sums{};  // cost, shop, field, equipment, crane
  const int weightDecimals = info.DecimalPlaces;
  for (int type = 1; type <= kSummaryTypes; ++type) {
    const auto t = static_cast<std::size_t>(type);
    if (totals.Pieces[t] < 1) continue;
    // The last row is underlined as a sum line.
    const bool underline = type == lastType;
    // Start and stop codes go around every piece of the row, blanks included, so the last row is
    // underlined from end to end.
    const auto value = [&](const std::function<void()>& write) {
      if (underline) WriteToPrintFile(f, codes.StartUnderline);
      write();
      if (underline) WriteToPrintFile(f, codes.StopUnderline);
    };
    const auto text = [&](std::string_view s) { value([&] { WriteToPrintFile(f, s); }); };
    // Must come before the row is written, because the cost and hours below are read back from
    // totals. Without estimating they stay unrounded and are not printed.
    if (estimating) RoundSummaryCostsAndHours(totals, type, sums);

    value([&] { WriteIntegerToPrintFile(f, totals.Pieces[t], 8); });
    text("   ");
    std::string name = MaterialTypeName(type, false, false, true);
    name.resize(12, ' ');
    text(name + " ");
    value([&] { WriteRealToPrintFile(f, totals.Weight[t], 12, weightDecimals); });
    text(" LBS.  ");
    if (type == kTypeBolt || type == kTypeMiscItem) {
      // These pieces take 15 + 2 + 2 + 15 + 2 + 15 + 2 = 53 characters, as many as the three areas
      // with their units (19 + 17 + 17), so the columns after them line up.
      text("        N/A    ");
      text("  ");
      text("  ");
      text("        N/A    ");
      text("  ");
      text("        N/A    ");
      text("  ");
    } else {
      const double areas[3] = {totals.SteelArea[t], totals.StainlessArea[t], totals.AluminumArea[t]};
      const int widths[3] = {9, 7, 7};
      for (int i = 0; i < 3; ++i) {
        value([&] { WriteIntegerToPrintFile(f, static_cast<int>(std::trunc(areas[i])), widths[i]); });
        text(" SQ. FT.  ");
      }
    }
    if (estimating) {
      value([&] { WriteMoneyToPrintFile(f, totals.MaterialCost[t], 12, weightDecimals); });
      text("  ");
      value([&] { WriteRealToPrintFile(f, totals.ShopHours[t], 12, 2); });
      text("   ");
      value([&] { WriteRealToPrintFile(f, totals.FieldHours[t], 12, 2); });
      text("  ");
      value([&] { WriteRealToPrintFile(f, totals.EquipmentHours[t], 12, 2); });
      text(" ");
      value([&] { WriteRealToPrintFile(f, totals.CraneHours[t], 12, 2); });
    }
    w.LineEnd();
  }

  // Thirteen blanks, the ten-character caption and one blank make 24, the width of count, gap and
  // type name above (8 + 3 + 13), so the job weight falls under the weight column.
  WriteToPrintFile(f, "             ");
  WriteToPrintFile(f, codes.StartUnderline);
  WriteToPrintFile(f, "JOB TOTAL:");
  WriteToPrintFile(f, codes.StopUnderline);
  WriteToPrintFile(f, " ");
  WriteRealToPrintFile(f, totals.TotalWeight, 12, weightDecimals);
  WriteToPrintFile(f, " LBS.  ");
  WriteIntegerToPrintFile(f, static_cast<int>(std::trunc(totals.SteelAreaTotal)), 9);
  WriteToPrintFile(f, " SQ. FT.  ");
  WriteIntegerToPrintFile(f, static_cast<int>(std::trunc(totals.StainlessAreaTotal)), 7);
  WriteToPrintFile(f, " SQ. FT.  ");
  WriteIntegerToPrintFile(f, static_cast<int>(std::trunc(totals.AluminumAreaTotal)), 7);
  WriteToPrintFile(f, " SQ. FT.  ");
  if (estimating) {
    WriteMoneyToPrintFile(f, sums[0], 12, weightDecimals);
    WriteToPrintFile(f, "  ");
    WriteRealToPrintFile(f, sums[1], 12, 2);
    WriteToPrintFile(f, "   ");
    WriteRealToPrintFile(f, sums[2], 12, 2);
    WriteToPrintFile(f, "  ");
    WriteRealToPrintFile(f, sums[3], 12, 2);
    WriteToPrintFile(f, " ");
    WriteRealToPrintFile(f, sums[4], 12, 2);
  }
  w.LineEnd();

  if (extended) PrintExtendedEstimatingSummary(page, totals, values);
}

// Expects totals whose areas have been through RoundAreaTotalsByMetal and whose costs and hours
// the table has rounded. Costs are kept as the sections are printed and summed for the last line.
void PrintExtendedEstimatingSummary(TReportPage& page, const TEstimatingSummaryTotals& totals,
                                    const extended_estimating_record& values) {
  SummaryWriter w(page);
  const double steelArea = totals.SteelAreaTotal;
  const double aluminumArea = totals.AluminumAreaTotal;
  const double stainlessArea = totals.StainlessAreaTotal;
  // The table's totals of the rounded per-type values.
  double materialCost = 0, shopHours = 0, fieldHours = 0, equipmentHours = 0, craneHours = 0;
  for (int type = 1; type <= kSummaryTypes; ++type) {
    const auto t = static_cast<std::size_t>(type);
    if (totals.Pieces[t] < 1) continue;
    materialCost += totals.MaterialCost[t];
    shopHours += totals.ShopHours[t];
    fieldHours += totals.FieldHours[t];
    equipmentHours += totals.EquipmentHours[t];
    craneHours += totals.CraneHours[t];
  }

  for (int i = 0; i < 2; ++i) {
    // Checked for each blank line, since the first may be the last that fits on the page.
    w.HeadingCheck();
    w.BlankLineUnlessAtTop();
  }

  // Coatings.
  double coatingTotal = 0;
  // Capped so that a larger count does not read past the coats kept; 0 or less counts as none.
  const int coats = std::min(values.coats, kMaxCoats);
  if (coats < 1) {
    w.Line("NO PRIMER/PAINT COATS WERE SPECIFIED.");
    w.BlankLine();
  } else {
    double materialTotal = 0, sprayingTotal = 0;
    for (int i = 1; i <= coats; ++i) {
      const coating_record& coat = values.coat_info[static_cast<std::size_t>(i - 1)];
      // One coat takes five lines of text and a blank, which stay on one page.
      page.KeepTogether(6);
      w.HeadingCheck();
      const int gallons = CoatingGallonsRequired(steelArea, coat.one_gallon_yield, 1, coat.percent_overspray);
      w.Line("COATING #", std::to_string(i), " ", (coat.name.empty() ? "" : "(" + coat.name + ") "),
             "INFORMATION:");
      w.Line("     GALLONS REQUIRED: ", std::to_string(gallons), " (ASSUMING ", R(coat.percent_overspray),
             "% OVERSPRAY AND ", R(coat.one_gallon_yield), " SQ. FT. COVERAGE PER GALLON.)");
      // Whole gallons are charged: 4 gallons at 30.50 cost 122.00, however much of the last one is
      // left over.
      const double coatMaterial = coat.one_gallon_cost * gallons;
      materialTotal += coatMaterial;
      w.Line("     MATERIAL COST AT $", R(coat.one_gallon_cost), " PER GALLON: $", R(coatMaterial), ".");
      // A hand-made file may hold a rate of 0: no hours rather than a division by zero.
      const double sprayHours = coat.sq_ft_per_hour > 0 ? steelArea / coat.sq_ft_per_hour : 0;
      const double sprayLabour = sprayHours * values.spraying_labor_cost;
      sprayingTotal += sprayLabour;
      w.Line("     TIME TO APPLY COATING AT ", R(coat.sq_ft_per_hour), " SQ. FT. PER HOUR OVER ",
             WholePart(steelArea), " SQ. FT. STEEL: ", R(sprayHours), " HOURS.");
      w.Line("     SPRAYING LABOR COST AT $", R(values.spraying_labor_cost), " PER HOUR FOR ", R(sprayHours),
             " HOURS: $", R(sprayLabour), ".");
      w.BlankLine();
    }
    page.KeepTogether(5);
    w.HeadingCheck();
    w.BlankLine();
    w.Line("TOTAL COATING MATERIAL COST FOR ALL COATS: $", R(materialTotal), ".");
    w.Line("TOTAL SPRAYING LABOR COST FOR ALL COATS: $", R(sprayingTotal), ".");
    coatingTotal = materialTotal + sprayingTotal;
    w.Line("TOTAL COMBINED COATING MATERIAL COST AND SPRAYING LABOR COST FOR ALL COATS: $", R(coatingTotal));
    w.BlankLine();
  }

  // Cleaning.
  const auto cleaning = [&](double area, double rate, const char* metal, const char* nothing) {
    // Stays 0 unless both area and rate exceed the threshold, so the result can be added to the
    // job cost without a test. Without area no text is printed; with area but no rate, the
    // "nothing" text is. 200 sq. ft. at 0.75 cost 150.00.
    double cost = 0;
    w.HeadingCheck();
    if (area > kNothingSpecified) {
      if (rate > kNothingSpecified) {
        cost = rate * area;
        w.Line("CLEANING COSTS @ ", R(rate), " PER SQ. FT. OVER ", WholePart(area), " SQ. FT. ", metal, ": $",
               R(cost), ".");
      } else {
        w.Line(nothing);
      }
    }
    w.HeadingCheck();
    w.BlankLineUnlessAtTop();
    return cost;
  };
  const double steelCleaning = cleaning(steelArea, values.prep_cost_per_sq_ft_steel, "STEEL",
                                        "NO CLEANING/PREP COSTS WERE SPECIFIED FOR STEEL.");
  w.HeadingCheck();
  if (stainlessArea > kNothingSpecified)
    w.Line("STAINLESS STEEL CLEANING/PREP COSTS ARE ALWAYS ASSUMED TO BE $0.00.");
  w.HeadingCheck();
  w.BlankLineUnlessAtTop();
  const double aluminumCleaning = cleaning(aluminumArea, values.prep_cost_per_sq_ft_aluminum, "ALUMINUM",
                                           "NO CLEANING/PREP COSTS WERE SPECIFIED FOR ALUMINUM.");

  // Welding.
  double weldingTotal = 0;
  bool anySize = false;
  for (int size = 1; size <= kWeldSizes; ++size) {
    const double feet = values.lineal_rod_feet[static_cast<std::size_t>(size - 1)];
    // In this negated form a NaN is skipped along with zero and negative lengths.
    if (!(feet > 0)) continue;
    if (!anySize) {
      anySize = true;
      w.HeadingCheck();
      w.Line(std::string("WELDING ELECTRODE SUMMARY:"),
             (values.welding_rod_metal == kAluminumElectrodes ? " (ELECTRODES ARE ASSUMED TO BE ALUMINUM)"
                                                              : ""));
      w.HeadingCheck();
      w.BlankLineUnlessAtTop();
    }
    const double poundsPerFoot = WeldMetalPoundsPerFoot(values.welding_rod_metal, size);
    // 200 feet at 0.1 lbs. per foot are 20 lbs., which at 3.00 per lb. cost 60.00.
    const double pounds = poundsPerFoot * feet;
    const double rodCost = values.rod_cost[static_cast<std::size_t>(size - 1)];
    const double electrodeCost = pounds * rodCost;
    weldingTotal += electrodeCost;
    w.HeadingCheck();
    w.Line(R(feet), " FEET OF ", WeldingElectrodeSizeText(size), "\" ELECTRODE X ", R(poundsPerFoot, 4),
           " LBS. PER FOOT = ", R(pounds), " LBS. X $", R(rodCost), " PER LB. = $", R(electrodeCost));
  }
  w.HeadingCheck();
  if (anySize) w.BlankLineUnlessAtTop();

  // Shipping.
  w.HeadingCheck();
  // CWT is a hundred pounds, hence the division: 45,000 lbs. at 2.50 cost 1,125.00.
  const double shipping = values.shipping_cost_per_cwt * totals.TotalWeight / 100;
  if (values.shipping_cost_per_cwt > kNothingSpecified) {
    w.Line("TOTAL SHIPPING COST TO JOB SITE @ $", R(values.shipping_cost_per_cwt), " PER CWT: $",
           R(shipping));
  } else {
    w.Line("NO SHIPPING COSTS TO JOB SITE WERE SPECIFIED.");
  }
  w.HeadingCheck();
  w.BlankLineUnlessAtTop();
  w.HeadingCheck();

  // Labour.
  struct Labour {
    double hours, rate;
    const char* kind;
    const char* nothing;
  };
  const Labour labours[4] = {
      {shopHours, values.shop_labor_cost, " SHOP HOURS @ $", "NO SHOP LABOR HOURS WERE SPECIFIED."},
      {fieldHours, values.field_labor_cost, " FIELD HOURS @ $", "NO FIELD LABOR HOURS WERE SPECIFIED."},
      {equipmentHours, values.equipment_labor_cost, " EQUIPMENT HOURS @ $",
       "NO EQUIPMENT HOURS WERE SPECIFIED."},
      {craneHours, values.crane_labor_cost, " CRANE HOURS @ $", "NO CRANE HOURS WERE SPECIFIED."},
  };
  double labourTotal = 0;
  for (int i = 0; i < 4; ++i) {
    const Labour& l = labours[i];
    const double labour = l.rate * l.hours;
    labourTotal += labour;  // counted even when its line says nothing was specified
    if (l.hours > kNothingSpecified) {
      w.Line(R(l.hours), l.kind, R(l.rate), " PER HOUR: $", R(labour), ".");
    } else {
      w.Line(l.nothing);
    }
    w.HeadingCheck();
    w.BlankLineUnlessAtTop();
    // After the last kind, the check before the job cost line takes the place of this one.
    if (i < 3) w.HeadingCheck();
  }

  // Total.
  const double jobCost =
      materialCost + coatingTotal + steelCleaning + aluminumCleaning + labourTotal + shipping + weldingTotal;
  w.HeadingCheck();
  // RoundUpPastOneHundredth has to run first, because WholePart by itself would drop the cents:
  // 1234.99 would print as 1234. The sections' costs were added unrounded, so the total can differ
  // slightly from the sum of the amounts printed above.
  w.Line("TOTAL JOB COST INCLUDING MATERIALS AND LABOR: $", WholePart(RoundUpPastOneHundredth(jobCost)),
         " (ROUNDED UP TO NEXT DOLLAR).");
}

}  // namespace kv
