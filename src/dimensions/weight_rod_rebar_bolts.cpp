/*
 * Weighs round rod, reinforcing bar and bolts, and gives the painted area per foot of rod and
 * rebar. Rod is computed from its circle, or looked up by alloy for aluminium; rebar comes from
 * the fixed table here; a bolt is a table value by diameter and length plus allowances. Sizes that
 * are not tabled weigh 0.
 */
#include "dimensions/weight_rod_rebar_bolts.h"

#include "dimensions/weight_units.h"
#include "shared/number_text.h"
#include "store/material_grades.h"

namespace kv {

namespace {

// ASTM A615 bars: code, pounds per foot, diameter in thousandths of an inch.
struct RebarRow {
  // Twice the bar number, which is also the nominal diameter in sixteenths: #8 is 16, or 1 in.
  int Code;
  double Weight;
  int DiameterThousandths;
};

const RebarRow kRebars[] = {
    {6, 0.376, 375},   {8, 0.668, 500},   {10, 1.043, 625},   {12, 1.502, 750},
    {14, 2.044, 875},  {16, 2.670, 1000}, {18, 3.400, 1128},  {20, 4.303, 1270},
    {22, 5.313, 1410}, {28, 7.650, 1693}, {36, 13.600, 2257},
};

// Not in kRebars, so RebarWeightPerFoot computes it as a plain round section.
constexpr int kPlainQuarterInchBar = 4;

const RebarRow* FindRebar(int code) {
  for (const RebarRow& row : kRebars) {
    if (row.Code == code) return &row;
  }
  return nullptr;
}

AluminiumRodTable RodTableOfGrade(int grade, const AluminiumRodTables& tables) {
  switch (grade) {
    case 1100:
      return tables.Alloy1100;
    case 6063:
      return tables.Alloy6063;
    case 2011:
      return tables.Alloy2011;
    case 5086:
      return tables.Alloy5086;
    case 2017:
    case 2024:
    case 7075:
      return tables.Alloys2017And2024And7075;
    case 6061:
    case 6262:
      return tables.Alloys6061And6262;
    default:
      // An empty table, so the search in RodWeightPerFoot finds nothing and the weight stays 0.
      return {};
  }
}

const BoltRow* FindBoltRow(std::span<const BoltRow> rows, int diameter) {
  for (const BoltRow& row : rows) {
    if (row.Diameter == diameter) return &row;
  }
  return nullptr;
}

}  // namespace

void RodSurfaceAreaPerFoot(int diameter, double& area) {
  area = static_cast<double>(diameter) / kSixteenthsPerFoot * kWeightPi;
}

double RodWeightPerFoot(int diameter, int grade, const AluminiumRodTables& tables) {
  double weight = 0.0;
  int decimals = 3;
  if (MetalFamilyOfGrade(grade) == kAluminium) {
    for (const AluminiumRodEntry& entry : RodTableOfGrade(grade, tables)) {
      // The loop runs on after a match, so the last entry of a diameter counts.
      if (entry.Diameter == diameter) weight = entry.TenThousandths / 10000.0;
    }
    decimals = diameter <= 16 ? 4 : diameter >= 64 ? 2 : 3;
  } else {
    const double radius = static_cast<double>(diameter) / (2 * kSixteenthsPerFoot);
    weight = radius * radius * kWeightPi * kSteelDensity;
    decimals = diameter >= 48 ? 2 : 3;
  }
  return RoundToDecimals(weight, decimals, false);
}

void RebarSurfaceAreaPerFoot(int barCode, double& area) {
  double diameterFeet = static_cast<double>(barCode) / kSixteenthsPerFoot;
  // From #9 up the nominal diameters are no whole eighths.
  if (const RebarRow* row = FindRebar(barCode); row && barCode >= 18)
    diameterFeet = row->DiameterThousandths / 12000.0;
  area = diameterFeet * kWeightPi;
}

double RebarWeightPerFoot(int barCode) {
  if (barCode == kPlainQuarterInchBar) {
    const double radius = 4.0 / kSixteenthsPerFoot / 2.0;
    return RoundToDecimals(radius * radius * kWeightPi * kSteelDensity, 3, false);
  }
  const RebarRow* row = FindRebar(barCode);
  return row ? row->Weight : 0.0;
}

void ClampBoltLength(int& length, int maxLength, int& excess) {
  excess = 0;
  if (length > maxLength) {
    excess = length - maxLength;
    length = maxLength;
  }
}

double BoltWeightEach(int diameter, int length, int grade, const BoltTables& tables) {
  // From 1/2 to 1 1/2 in; outside that range these grades use the ordinary table.
  const bool highStrength = (grade == 325 || grade == 490) && diameter >= 8 && diameter <= 24;
  const BoltRow* row = FindBoltRow(highStrength ? tables.HighStrength : tables.Ordinary, diameter);
  // The test for empty cells must come before back() below, which needs at least one cell.
  if (!row || row->Cells.empty()) return 0.0;
  int excess = 0;
  // Takes the last cell as the longest, so the cells must be in ascending order. With a longest of
  // 128, a length of 160 becomes 128 with an excess of 32, or 2 in.
  ClampBoltLength(length, row->Cells.back().Length, excess);
  double tableValue = 0.0;
  for (const BoltCell& cell : row->Cells) {
    if (cell.Length == length) tableValue = cell.Hundredths / 100.0;
  }
  double weight = 0.0;
  if (tableValue > 0.0) weight = highStrength ? tableValue : tableValue + row->TableAllowance;
  // Allowances go only onto a length that was found; otherwise an untabled bolt would get a weight
  // from them alone.
  if (weight > 0.0) weight = weight + excess / 16.0 * row->RatePerInch + row->FixedAllowance;
  // Up to here the figure is for a hundred bolts: 25 from the table plus 2 in at a rate of 5 makes
  // 35, or 0.35 lb each without allowances.
  return RoundToDecimals(weight / 100.0, 4, false);
}

}  // namespace kv
