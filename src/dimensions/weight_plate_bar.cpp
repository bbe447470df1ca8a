/*
 * Gives weight and painted area per foot for plate, checkered plate and flat bar. A weight is
 * pounds per square foot, from a table or from thickness times density, multiplied by the width in
 * feet. The metal family of the grade picks the source, and the thickness code then decides
 * between sheet gauge and sixteenths. A thickness or alloy missing from its table gives 0.
 */
#include "dimensions/weight_plate_bar.h"

#include "dimensions/plate_weight_tables.h"
#include "dimensions/thickness_codes.h"
#include "dimensions/weight_units.h"
#include "shared/number_text.h"
#include "store/material_grades.h"

namespace kv {

namespace {

// The number of decimals is chosen from the unrounded weight, so 9.9996 is rounded to 3 decimals
// and comes out as 10.
double RoundFlatWeight(double weight) { return RoundToDecimals(weight, weight < 10.0 ? 3 : 2, false); }

double ThicknessWeightOf(std::span<const ThicknessWeight> table, int code) {
  for (const ThicknessWeight& row : table) {
    if (row.ThicknessCode == code) return row.PoundsPerSquareFoot;
  }
  return 0.0;
}

int AluminiumPlateColumnOfGrade(int grade) {
  switch (grade) {
    case 1100:
    case 6061:
    case 6063:
      return kAlPlate1100Group;
    case 5005:
    case 5052:
    case 5454:
      return kAlPlate5005Group;
    case 5083:
    case 5086:
    case 5456:
      return kAlPlate5083Group;
    case 3003:
      return kAlPlate3003;
    case 2017:
    case 2024:
    case 7075:
      return kAlPlate2017Group;
    default:
      return -1;
  }
}

double AluminiumPoundsPerSquareFoot(int code, int grade) {
  if (IsGaugeThicknessCode(code)) {
    // Sheet gauges are tabled for these two alloys only; 5052, for one, has a plate column but
    // weighs 0 in a gauge.
    if (grade != 3003 && grade != 6061) return 0.0;
    for (const AluminiumGaugeRow& row : AluminiumSheetGaugeTable()) {
      if (row.ThicknessCode == code) return grade == 3003 ? row.Alloy3003 : row.Alloy6061;
    }
    return 0.0;
  }
  const int column = AluminiumPlateColumnOfGrade(grade);
  if (column < 0) return 0.0;
  for (const AluminiumPlateRow& row : AluminiumPlateTable()) {
    if (row.ThicknessCode == code) return row.PoundsPerSquareFoot[column];
  }
  return 0.0;
}

double StainlessPoundsPerSquareFoot(int code, int family) {
  // Below the gauge codes one plate weight serves all stainless families; only gauge sheet tells
  // the 400 series from the rest.
  if (code < kFirstGaugeCode) return ThicknessWeightOf(StainlessPlateTable(), code);
  for (const StainlessGaugeRow& row : StainlessSheetGaugeTable()) {
    if (row.ThicknessCode == code) return family == kStainless400Series ? row.Series400 : row.Series200And300;
  }
  return 0.0;
}

int CheckeredColumn(int code, int grade, int family) {
  if (family == kAluminium) {
    switch (grade) {
      case 3003:
        return kChecks3003;
      case 5052:
        return kChecks5052;
      case 5086:
        return kChecks5086;
      case 6061:
        return kChecks6061;
      default:
        return -1;
    }
  }
  // The 300 series has its own column for 1/8 to 1/4 in (codes 2 to 4); other thicknesses of it
  // use the steel column.
  if (family == kStainless300Series && code >= 2 && code <= 4) return kChecks300Series;
  return kCheckeredSteel;
}

}  // namespace

void PlateSurfaceAreaPerFoot(std::uint8_t thicknessCode, int width, bool metric, double& area) {
  const double thickness =
      thicknessCode >= kFirstGaugeCode ? 0.0 : static_cast<double>(thicknessCode) / kSixteenthsPerFoot;
  // The perimeter of the section, cut ends not counted: code 8 at a width of 192 gives 2 x 1 + 2 x
  // 8/192 = 2.083 sq ft per foot.
  area = 2 * LengthInFeet(width, metric) + 2 * thickness;
}

void BarSurfaceAreaPerFoot(int width, int thicknessCode, bool metric, double& area) {
  // The cast keeps the low eight bits, so the code must lie within 0 to 255.
  PlateSurfaceAreaPerFoot(static_cast<std::uint8_t>(thicknessCode), width, metric, area);
}

double PlateWeightPerFoot(std::uint8_t thicknessCode, int width, int grade, bool metric) {
  const double widthFeet = LengthInFeet(width, metric);
  const int family = MetalFamilyOfGrade(grade);
  double weight = 0.0;
  if (family == kAluminium) {
    weight = AluminiumPoundsPerSquareFoot(thicknessCode, grade) * widthFeet;
  } else if (family == kCarbonSteel) {
    // Gauge codes are not sixteenths, so their weight must be looked up instead of computed.
    if (IsGaugeThicknessCode(thicknessCode))
      weight = ThicknessWeightOf(SteelSheetGaugeTable(), thicknessCode) * widthFeet;
    else
      weight = static_cast<double>(thicknessCode) / kSixteenthsPerFoot * kSteelDensity * widthFeet;
  } else {
    weight = StainlessPoundsPerSquareFoot(thicknessCode, family) * widthFeet;
  }
  return RoundFlatWeight(weight);
}

double CheckeredPlateWeightPerFoot(std::uint8_t thicknessCode, int width, int grade, bool metric) {
  const int column = CheckeredColumn(thicknessCode, grade, MetalFamilyOfGrade(grade));
  if (column < 0) return 0.0;
  for (const CheckeredPlateRow& row : CheckeredPlateTable()) {
    if (row.ThicknessCode == thicknessCode)
      return row.Hundredths[column] / 100.0 * LengthInFeet(width, metric);
  }
  return 0.0;
}

double BarWeightPerFoot(std::uint8_t thicknessCode, int width, int grade, bool metric) {
  // Aluminium bar weighs as plate of the same alloy. Other metals, stainless included, are
  // computed below with the steel density.
  if (MetalFamilyOfGrade(grade) == kAluminium) return PlateWeightPerFoot(thicknessCode, width, grade, metric);
  // The offset from the first gauge code is the gauge number; its thickness comes in inches, hence
  // the division by 12.
  const double thickness = thicknessCode >= kFirstGaugeCode
                               ? BirminghamGaugeThicknessInches(thicknessCode - kFirstGaugeCode) / 12.0
                               : static_cast<double>(thicknessCode) / kSixteenthsPerFoot;
  return RoundFlatWeight(thickness * kSteelDensity * LengthInFeet(width, metric));
}

}  // namespace kv
