// The estimating summaries: lines totalled by type and sequence at their
// price units, the job, sequence and blank-sequence tables with their N/A
// rows, the extended summary, and the rounding the reports promise.
#include "reports/estimating_summary.h"

#include <gtest/gtest.h>

#include <cmath>

#include "processing/price_unit_routines.h"
#include "reports/print_file_bytes.h"
#include "reports/print_writers.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"

namespace kv {
namespace {

// The extended flag is only a request. The sequence and shipping list tests pass true as well, so
// the absence of the extended summary from a sequence's table is owed to the kind of table and not
// to the option.
TPrintoutInfo SummaryOptions(bool extended) {
  TPrintoutInfo info;
  info.LinesPerPage = 66;
  info.DecimalPlaces = 2;
  info.WantExtraSummaryInfo = extended;
  return info;
}

// The table written into the middle of a page that already has body lines,
// so that no page heading gets in.
std::string SummaryBytes(const TPrintoutInfo& info, bool sequenceSummary, std::string_view sequence,
                         TEstimatingSummaryTotals& totals, bool shipping, bool estimating,
                         const extended_estimating_record& values) {
  // Totals come in by non-const reference because printing an estimating report rounds the costs
  // and hours inside them. Callers look at the rounded values afterwards, and a second printing
  // needs a fresh set.
  return test::PrintFileBytes([&](TPrintFile& f) {
    f.LineNumber = 5;
    f.BodyStartLine = 3;
    int pageRow = 0;
    const TReportHeadingTexts texts;
    TReportPage out(f, {pageRow, info, texts, rtEstimatingList});
    PrintEstimatingSummary(out, sequenceSummary, sequence, totals, shipping, estimating, values);
  });
}

// The raw bytes decide whether the actual output is saved, under the golden file's own name in the
// temporary directory, so that the two can be compared after a failure. The expectation compares
// the form with visible print codes, which keeps the failure message readable.
void ExpectGolden(const std::string& actual, const std::string& name) {
  const std::string golden = test::GoldenPrintFile(name);
  if (actual != golden) test::WriteFileBytes(::testing::TempDir() + name, actual);
  EXPECT_EQ(test::ShowPrintCodes(actual), test::ShowPrintCodes(golden)) << name;
}

// Two costs sit at the edges of cent rounding: 10.125 is exact in binary, so it is a true half
// cent and must go up to 10.13, while 0.004 must vanish. Only the plate has stainless and aluminum
// area, and the bolts and misc items have no area at all.
TEstimatingSummaryTotals MixedJob() {
  TEstimatingSummaryTotals t;
  // Call it once per type: the type's row is overwritten but the job totals are added to, so a
  // second call for the same type would leave the totals larger than the sum of the rows.
  const auto set = [&](int type, int pieces, double weight, double cost, double shop, double steel,
                       double stainless, double aluminum) {
    const auto i = static_cast<std::size_t>(type);
    t.Pieces[i] = pieces;
    t.Weight[i] = weight;
    t.MaterialCost[i] = cost;
    t.ShopHours[i] = shop;
    t.FieldHours[i] = shop / 2;
    t.SteelArea[i] = steel;
    t.StainlessArea[i] = stainless;
    t.AluminumArea[i] = aluminum;
    // The printing is handed these sums ready made, so they must agree with the rows: the weight
    // comes to 15356.15, the steel area to 1080, stainless to 12 and aluminum to 7.
    t.TotalWeight += weight;
    t.SteelAreaTotal += steel;
    t.StainlessAreaTotal += stainless;
    t.AluminumAreaTotal += aluminum;
  };
  set(kTypeW, 12, 14250.5, 10.125, 6.5, 1000, 0, 0);
  set(kTypePlate, 4, 980.25, 120, 1.25, 80, 12, 7);
  set(kTypeBolt, 200, 95.4, 0.004, 0, 0, 0, 0);
  set(kTypeMiscItem, 3, 30, 45, 0.75, 0, 0, 0);
  return t;
}

TEST(EstimatingSummary, TheJobTableOfAnEstimatingReport) {
  TEstimatingSummaryTotals totals = MixedJob();
  ExpectGolden(SummaryBytes(SummaryOptions(false), false, "    ", totals, false, true,
                            DefaultExtendedEstimatingValues()),
               "estimating_summary_job.prn");
  // Each type's cost and hours are rounded in place, and totalled rounded.
  EXPECT_EQ(totals.MaterialCost[kTypeW], 10.13);
  // Less than half a cent rounds to exactly zero, so the comparison needs no tolerance.
  EXPECT_EQ(totals.MaterialCost[kTypeBolt], 0);
}

TEST(EstimatingSummary, AListTableOfOnlyWShapesHasOneUnderlinedRowAndNoCosts) {
  TEstimatingSummaryTotals totals;
  totals.Pieces[kTypeW] = 2;
  totals.Weight[kTypeW] = 1234.5;
  totals.TotalWeight = 1234.5;
  // The type's row and the metal's total are separate fields, and nothing in this test adds them
  // up, so both are set together.
  totals.SteelArea[kTypeW] = totals.SteelAreaTotal = 88;
  // Rounding to cents would turn this into 100, so finding 99.999 after the printing shows that
  // the rounding was skipped.
  totals.MaterialCost[kTypeW] = 99.999;
  ExpectGolden(SummaryBytes(SummaryOptions(true), false, "    ", totals, true, false,
                            DefaultExtendedEstimatingValues()),
               "estimating_summary_list.prn");
  EXPECT_EQ(totals.MaterialCost[kTypeW], 99.999);  // not an estimating report: nothing rounded
}

// A sequence is a field of four characters. Trailing blanks are dropped from the title but leading
// ones stay, so " 7  " gives two spaces before the 7. Four blanks select the title for items
// without a sequence, but only because the sequence flag is set; the job table is printed with the
// same blanks.
TEST(EstimatingSummary, SequenceTitles) {
  struct Case {
    const char* sequence;
    const char* title;
  } cases[] = {
      {"12  ", "                                           *** SEQUENCE 12 SUMMARY ***\r\n"},
      {"    ", "                                  *** SUMMARY OF ITEMS WITH BLANK SEQUENCE ***\r\n"},
      {" 7  ", "                                           *** SEQUENCE  7 SUMMARY ***\r\n"},
      {"A1B2", "                                           *** SEQUENCE A1B2 SUMMARY ***\r\n"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, since the printing rounds the totals it is given.
    TEstimatingSummaryTotals totals = MixedJob();
    const std::string bytes = SummaryBytes(SummaryOptions(true), true, c.sequence, totals, false, true,
                                           DefaultExtendedEstimatingValues());
    // Position 0 means that the title is the very first output, with no page heading or form feed
    // ahead of it.
    EXPECT_EQ(bytes.find(c.title), 0u) << c.sequence;
    EXPECT_NE(bytes.find("JOB TOTAL:"), std::string::npos);
    // A sequence's table never carries the extended summary.
    EXPECT_EQ(bytes.find("TOTAL JOB COST"), std::string::npos);
  }
}

// Both coats, two electrode sizes and a mix of zero and nonzero rates are filled in, so the
// extended summary has something to show in each part. The first coat's 400 and 10 are its square
// feet per gallon and its overspray percentage; the second coat has no name.
extended_estimating_record SampleValues() {
  extended_estimating_record v = DefaultExtendedEstimatingValues();
  v.coats = 2;
  v.coat_info[0] = {400, 25.5, 10, 250, "RED OXIDE"};
  v.coat_info[1] = {350, 30, 5, 200, ""};
  v.prep_cost_per_sq_ft_steel = 0.35;
  v.prep_cost_per_sq_ft_aluminum = 0;
  v.welding_rod_metal = kAluminumElectrodes;
  v.lineal_rod_feet[0] = 120.5;
  v.rod_cost[0] = 3.75;
  v.lineal_rod_feet[8] = 10;
  v.rod_cost[8] = 4;
  v.shipping_cost_per_cwt = 2.5;
  v.shop_labor_cost = 45;
  v.field_labor_cost = 0;
  v.crane_labor_cost = 150;
  v.spraying_labor_cost = 30;
  return v;
}

TEST(EstimatingSummary, TheExtendedSummaryFollowsTheJobTableOnANewPage) {
  TEstimatingSummaryTotals totals = MixedJob();
  const std::string bytes =
      SummaryBytes(SummaryOptions(true), false, "    ", totals, false, true, SampleValues());
  ExpectGolden(bytes, "estimating_summary_extended.prn");
  // 1000 + 80 sq. ft. of steel with 10 % overspray at 400 per gallon: 2.97, so 3 gallons.
  EXPECT_NE(
      bytes.find(
          "     GALLONS REQUIRED: 3 (ASSUMING 10.00% OVERSPRAY AND 400.00 SQ. FT. COVERAGE PER GALLON.)"),
      std::string::npos);
  EXPECT_NE(bytes.find("WELDING ELECTRODE SUMMARY: (ELECTRODES ARE ASSUMED TO BE ALUMINUM)"),
            std::string::npos);
  // The weight per foot is shown to four places, while the cost is worked out with 0.01654. The
  // text searched for stops before the product, which is left to the golden file.
  EXPECT_NE(bytes.find("120.50 FEET OF 1/8  \" ELECTRODE X 0.0165 LBS. PER FOOT = "), std::string::npos);
}

// The job table with the extended summary starts a page of its own, but a
// page with nothing on it yet is one: no empty page is counted before it.
TEST(EstimatingSummary, TheExtendedSummaryStartsNoPageWhereOneHasJustBegun) {
  // Prints the same job from a given line of page 3 and returns the page it ends on. The number is
  // copied out inside the callback, where the print file is at hand; the bytes themselves are not
  // needed.
  const auto lastPageFrom = [](int startLine) {
    TEstimatingSummaryTotals totals = MixedJob();
    int lastPage = 0;
    test::PrintFileBytes([&](TPrintFile& f) {
      f.PageNumber = 3;
      f.LineNumber = startLine;
      f.BodyStartLine = 3;
      int pageRow = 0;
      const TPrintoutInfo info = SummaryOptions(true);
      const TReportHeadingTexts texts;
      TReportPage out(f, {pageRow, info, texts, rtEstimatingList});
      PrintEstimatingSummary(out, false, "    ", totals, false, true, SampleValues());
      lastPage = f.PageNumber;
    });
    return lastPage;
  };
  const int fromMidPage = lastPageFrom(5);
  EXPECT_EQ(lastPageFrom(1), fromMidPage - 1);  // page 3 was still empty
  EXPECT_EQ(lastPageFrom(3), fromMidPage - 1);  // right under page 3's heading
}

TEST(EstimatingSummary, TheJobCostRoundsUpOnlyPastOneCent) {
  struct Case {
    double shippingPerCwt;
    const char* line;
  } cases[] = {
      {0.005, "TOTAL JOB COST INCLUDING MATERIALS AND LABOR: $1234 (ROUNDED UP TO NEXT DOLLAR).\r\n"},
      {0.02, "TOTAL JOB COST INCLUDING MATERIALS AND LABOR: $1235 (ROUNDED UP TO NEXT DOLLAR).\r\n"},
  };
  for (const Case& c : cases) {
    TEstimatingSummaryTotals totals;
    totals.Pieces[kTypeMiscItem] = 1;
    // One hundred pounds is exactly one hundredweight, so the shipping cost equals the rate and is
    // the only thing added to the 1234 of material.
    totals.Weight[kTypeMiscItem] = totals.TotalWeight = 100;
    totals.MaterialCost[kTypeMiscItem] = 1234;
    extended_estimating_record values = DefaultExtendedEstimatingValues();
    values.shipping_cost_per_cwt = c.shippingPerCwt;  // 1234.005 and 1234.02 in all
    const std::string bytes = SummaryBytes(SummaryOptions(true), false, "    ", totals, false, true, values);
    EXPECT_NE(bytes.find(c.line), std::string::npos) << c.shippingPerCwt;
    EXPECT_NE(bytes.find("NO PRIMER/PAINT COATS WERE SPECIFIED.\r\n"), std::string::npos);
  }
}

// The item has a price and a length but no pieces, so its weight, area and cost are all zero.
// Zeroed coat rates then set up 0 / 0, which would print as nan if the summary divided without
// checking.
TEST(EstimatingSummary, NothingIsDividedByAZeroQuantityTotalOrRate) {
  TEstimatingSummaryPricing pricing;
  pricing.PriceUnits.fill(puFt);
  TMaterialItem empty;
  empty.MaterialType = kTypeW;
  empty.Desc1 = 1400;
  empty.Desc2 = 220;
  empty.ItemLength = 1920;
  empty.Quantity = 0;
  empty.WholePrice = 5;
  TEstimatingSummaryFigures figures = CollectEstimatingSummaryFigures({empty}, pricing, true);
  EXPECT_EQ(figures.Job.Pieces[kTypeW], 0);
  EXPECT_EQ(figures.Job.TotalWeight, 0);
  // A line with no pieces still opens an entry for its sequence.
  ASSERT_EQ(figures.Sequences.size(), 1u);

  extended_estimating_record values = SampleValues();
  values.coat_info[0].sq_ft_per_hour = 0;  // only a hand-made file holds these
  values.coat_info[1].one_gallon_yield = 0;
  const std::string bytes =
      SummaryBytes(SummaryOptions(true), false, "    ", figures.Job, false, true, values);
  // The text is upper case: a lower-case nan or inf can only be a number gone wrong.
  for (const char* bad : {"nan", "inf"}) EXPECT_EQ(bytes.find(bad), std::string::npos) << bad;
  EXPECT_NE(bytes.find("     GALLONS REQUIRED: 0 "), std::string::npos);
  // With no area, weight or hours, the coats, shipping and labor add nothing. The electrodes come
  // to about 7.47 + 40 = 47.47, which rounds up to the 48 expected below.
  EXPECT_NE(bytes.find("OVER 0 SQ. FT. STEEL: 0.00 HOURS."), std::string::npos);
  // Only the electrodes cost anything: 120.5 ft x 0.01654 lb x $3.75 + 10 ft x 1 lb x $4.
  EXPECT_NE(bytes.find("TOTAL JOB COST INCLUDING MATERIALS AND LABOR: $48 "), std::string::npos);
}

TEST(EstimatingSummaryFigures, LinesAreCostedAtTheirPriceUnitAndTotalledByTypeAndSequence) {
  TEstimatingSummaryPricing pricing;
  // Types start without a usable price unit and only plate is given one, so the W line further
  // down must end up with no cost.
  pricing.PriceUnits.fill(puError);
  pricing.PriceUnits[kTypePlate] = puSqFt;
  TMaterialItem plate;
  plate.MaterialType = kTypePlate;
  plate.Quantity = 2;
  plate.Desc1 = 8;          // 1/2 in thick
  plate.Desc2 = 768;        // 48 in wide
  plate.ItemLength = 1920;  // 10 ft
  plate.Grade = 36;
  plate.WholePrice = 1;
  // The price is split into dollars and cents, here 1.50. The shop hours are split the same way:
  // 1.25 a piece, so 2.5 for the two.
  plate.DecimalPrice = 50;
  plate.WholeShop = 1;
  plate.DecimalShop = 25;
  plate.Sequence = "1";
  TMaterialItem misc;
  misc.MaterialType = kTypeMiscItem;
  misc.Quantity = 3;
  misc.Camber = puEach;  // a MISC line carries its own unit
  misc.WholePrice = 7;
  // The digits after the padding are the weight of one piece in hundredths: 001250 is 12.50, and
  // three pieces make the 37.5 expected below.
  misc.Remarks = "CLIP                    001250";
  misc.Sequence = "2";
  // Copying the plate keeps its 1.50 price, quantity and hours, so only the missing price unit can
  // explain a zero cost.
  TMaterialItem unpriced = plate;
  unpriced.MaterialType = kTypeW;
  unpriced.Desc1 = 1400;
  unpriced.Desc2 = 220;
  unpriced.Sequence = "1";

  const TEstimatingSummaryFigures figures =
      CollectEstimatingSummaryFigures({plate, misc, unpriced}, pricing, true);
  const TEstimatingSummaryTotals& job = figures.Job;
  EXPECT_NEAR(job.MaterialCost[kTypePlate], 120.0, 1e-9);  // 1.50 x 2 x 4 ft x 10 ft
  EXPECT_NEAR(job.MaterialCost[kTypeMiscItem], 21.0, 1e-9);
  EXPECT_EQ(job.MaterialCost[kTypeW], 0);  // no price unit: no cost
  EXPECT_NEAR(job.ShopHours[kTypePlate], 2.5, 1e-9);
  EXPECT_NEAR(job.Weight[kTypeMiscItem], 37.5, 1e-9);
  EXPECT_EQ(job.Pieces[kTypeMiscItem], 3);
  EXPECT_GT(job.SteelArea[kTypePlate], 0);
  EXPECT_EQ(job.SteelArea[kTypePlate], std::trunc(job.SteelArea[kTypePlate]));  // whole square feet
  EXPECT_EQ(job.SteelAreaTotal, job.SteelArea[kTypePlate] + job.SteelArea[kTypeW]);
  ASSERT_EQ(figures.Sequences.size(), 2u);
  // Sequences are keyed by their padded four-character form, so "1" is found under "1   ". The
  // plate and the W line share that entry.
  EXPECT_EQ(figures.Sequences.at("1   ").Pieces[kTypePlate], 2);
  EXPECT_EQ(figures.Sequences.at("1   ").Pieces[kTypeW], 2);
  EXPECT_EQ(figures.Sequences.at("2   ").Pieces[kTypeMiscItem], 3);
  EXPECT_NEAR(job.TotalWeight, job.Weight[kTypePlate] + job.Weight[kTypeMiscItem] + job.Weight[kTypeW], 1e-9);

  pricing.Metric = true;
  // The unit stays the foot although lengths are now metric: 3048 / 304.8 is 10 ft, and 10 x 1.50
  // for one piece is 15. The zeroed size does not matter to a price by length.
  pricing.PriceUnits[kTypeW] = puFt;
  TMaterialItem metric = unpriced;
  metric.Quantity = 1;
  metric.ItemLength = 3048;  // millimetres: 10 ft
  metric.Desc1 = 0;
  metric.Desc2 = 0;
  EXPECT_NEAR(CollectEstimatingSummaryFigures({metric}, pricing, false).Job.MaterialCost[kTypeW], 15.0, 1e-9);
}

TEST(EstimatingSummaryFigures, AreasRoundUpToWholeSquareFeet) {
  TEstimatingSummaryTotals totals;
  // An excess this small counts as calculation noise and is dropped, whereas 10.2 goes up to 11.
  // The totals by metal are left unset here because the call itself fills them from the rounded
  // rows: 10 + 11 = 21.
  totals.SteelArea[1] = 10.00005;
  totals.SteelArea[2] = 10.2;
  totals.AluminumArea[3] = 0.5;
  totals.StainlessArea[21] = 7;
  RoundAreaTotalsByMetal(totals);
  EXPECT_EQ(totals.SteelArea[1], 10);
  EXPECT_EQ(totals.SteelArea[2], 11);
  EXPECT_EQ(totals.SteelAreaTotal, 21);
  EXPECT_EQ(totals.AluminumAreaTotal, 1);
  EXPECT_EQ(totals.StainlessAreaTotal, 7);
}

}  // namespace
}  // namespace kv
