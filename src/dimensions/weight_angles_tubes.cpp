/*
 * Computes weight and painted area per foot for angles, tubes and HSS. The grade's metal family
 * picks the path: aluminium and stainless tubes and all angles come from tables, while
 * carbon-steel tubes are mostly calculated from their geometry. HSS adds a check against the
 * listed sizes and then weighs as tube. A weight of 0.0 means that no weight is known for the
 * size. The tables arrive as a parameter, so a caller can replace the built-in ones.
 */
#include "dimensions/weight_angles_tubes.h"

#include "dimensions/thickness_codes.h"
#include "dimensions/weight_units.h"
#include "shared/number_text.h"
#include "store/material_grades.h"

namespace kv {

namespace {

// Formed as WallFeet forms code 3, so a wall of exactly 3/16 in passes the >= test below.
constexpr double kThreeSixteenthsFeet = 3.0 / kSixteenthsPerFoot;
constexpr int kEighthInchWallCode = 2;

// Searches from the end, so the last of duplicate rows wins. On a miss value keeps what it held.
bool FindSection(SectionWeightTable table, int sideA, int sideB, int thickness, int& value) {
  for (auto it = table.rbegin(); it != table.rend(); ++it) {
    if (it->SideA == sideA && it->SideB == sideB && it->Thickness == thickness) {
      value = it->Value;
      return true;
    }
  }
  return false;
}

double AluminiumAngleWeight(int thickness, int leg1, int leg2, int grade,
                            const AluminiumAngleTables& tables) {
  // The grade's own tables in order; a later match overrides an earlier one.
  int value = 0;
  bool found = false;
  int candidate = 0;
  auto consult = [&](SectionWeightTable table) {
    if (FindSection(table, leg1, leg2, thickness, candidate)) {
      value = candidate;
      found = true;
    }
  };
  if (grade == 6061) consult(tables.Alloy6061);
  if (grade == 5086) consult(tables.Alloy5086);
  if (grade == 6063) consult(tables.Alloy6063);
  // For 6061 this runs second and replaces a match from its own table; for 6101 it is the only
  // table before the general one.
  if (grade == 6061 || grade == 6101) consult(tables.Alloy6061And6101);
  if (found) return value / 1000.0;
  if (FindSection(tables.General, leg1, leg2, thickness, candidate)) return candidate / 1000.0;
  return 0.0;
}

double SteelAngleWeight(int thickness, int leg1, int leg2, SteelAngleTable table) {
  // Without this test a zero leg could match through the sum: 0 + 128 equals 64 + 64.
  if (leg1 == 0 || leg2 == 0) return 0.0;
  // Angles of equal leg sum and thickness share a row: 4 x 4 in (64 + 64) and 5 x 3 in (80 + 48)
  // both look up 128.
  const int legSum = leg1 + leg2;
  for (auto it = table.rbegin(); it != table.rend(); ++it) {
    if (it->LegSum == legSum && it->Thickness == thickness) return it->Hundredths / 100.0;
  }
  return 0.0;
}

// Gauge walls are read as Birmingham gauge, not sheet gauge: code 219 is gauge 10, 0.134 in.
double WallFeet(int wallCode) {
  if (IsGaugeThicknessCode(wallCode))
    return BirminghamGaugeThicknessInches(wallCode - kFirstGaugeCode) / 12.0;
  if (wallCode < kFirstGaugeCode) return static_cast<double>(wallCode) / kSixteenthsPerFoot;
  return 0.0;  // past the last gauge: no such wall
}

double CarbonSteelTubeWeight(int wallCode, int sideA, int sideB, const AngleTubeTables& tables) {
  const double t = WallFeet(wallCode);
  const double a = static_cast<double>(sideA) / kSixteenthsPerFoot;
  const double b = static_cast<double>(sideB) / kSixteenthsPerFoot;
  // Gauges 0 to 6 also take this branch, since gauge 6 is 0.203 in and gauge 7 only 0.180 in. For
  // 4 x 4 x 1/4 in the flats give 3.0 and the corners about 0.59 square inches, 3.59 in all.
  if (t >= kThreeSixteenthsFeet) {
    if (sideA > 36 * 16 || sideB > 36 * 16) return 0.0;
    // Outside corner radius 2t, inside radius t.
    const double section =
        (a - 4 * t) * 2 * t + (b - 4 * t) * 2 * t + kWeightPi * (2 * t) * (2 * t) - kWeightPi * t * t;
    return RoundToDecimals(section * kSteelDensity, 2, false);
  }
  if (wallCode == kEighthInchWallCode) {
    for (const ThinWallTubeEntry& entry : tables.ThinWallTubes) {
      if (entry.SideA == sideA && entry.SideB == sideB) return entry.Hundredths / 100.0;
    }
  }
  // The 12 in limit comes after the 1/8 in table, so a listed size is not held to it.
  if (sideA > 12 * 16 || sideB > 12 * 16) return 0.0;
  // Two sides count in full and the other two lose a wall at each end, so no corner counts twice.
  const double weight = (a * 2 * t + (b - 2 * t) * 2 * t) * kThinWallSteelDensity;  // square corners
  return RoundToDecimals(weight, weight < 1.0 ? 4 : 3, false);
}

}  // namespace

// The edges are left out: legs of 4 and 3 in give 128/192 + 96/192, about 1.167 square feet.
void AngleSurfaceAreaPerFoot(int leg1, int leg2, double& area) {
  // Both faces of each leg are painted.
  area = 2.0 * leg1 / kSixteenthsPerFoot + 2.0 * leg2 / kSixteenthsPerFoot;
}

void TubeSurfaceAreaPerFoot(int sideA, int sideB, double& area) {
  area = 2.0 * sideA / kSixteenthsPerFoot + 2.0 * sideB / kSixteenthsPerFoot;
}

void SquareRectHSSSurfaceAreaPerFoot(int sideA, int sideB, double& area) {
  TubeSurfaceAreaPerFoot(sideA, sideB, area);
}

double AngleWeightPerFoot(std::uint8_t thicknessCode, int leg1, int leg2, int grade,
                          const AngleTubeTables& tables) {
  const double weight = MetalFamilyOfGrade(grade) == kAluminium
                            ? AluminiumAngleWeight(thicknessCode, leg1, leg2, grade, tables.AluminiumAngles)
                            : SteelAngleWeight(thicknessCode, leg1, leg2, tables.SteelAngles);
  return RoundToDecimals(weight, 3, false);
}

double TubeWeightPerFoot(std::uint8_t wallCode, int sideA, int sideB, int grade,
                         const AngleTubeTables& tables) {
  int value = 0;
  switch (MetalFamilyOfGrade(grade)) {
    case kAluminium: {
      // Other aluminium grades get an empty table, hence 0.0.
      SectionWeightTable table = grade == 6063   ? tables.AluminiumTube6063
                                 : grade == 6061 ? tables.AluminiumTube6061
                                                 : SectionWeightTable{};
      if (!FindSection(table, sideA, sideB, wallCode, value)) return 0.0;
      return RoundToDecimals(value / 10000.0, 4, false);
    }
    case kCarbonSteel:
      return CarbonSteelTubeWeight(wallCode, sideA, sideB, tables);
    // Every remaining family, not only stainless, is looked up in the stainless table.
    default:
      if (!FindSection(tables.StainlessTubes, sideA, sideB, wallCode, value)) return 0.0;
      return RoundToDecimals(value / 1000.0, 3, false);
  }
}

double SquareRectHSSWeightPerFoot(std::uint8_t wallCode, int sideA, int sideB, int grade, bool anySize,
                                  const AngleTubeTables& tables) {
  bool listed = false;
  if (MetalFamilyOfGrade(grade) == kCarbonSteel) {
    for (const ListedHSSSize& size : tables.ListedHSSSizes) {
      // The sides are not swapped, so the longer one must come first, as in the table.
      if (size.SideA == sideA && size.SideB == sideB && size.Wall == wallCode) {
        listed = true;
        break;
      }
    }
  }
  if (!listed && !anySize) return 0.0;
  return TubeWeightPerFoot(wallCode, sideA, sideB, grade, tables);
}

const AngleTubeTables& BuiltInAngleTubeTables() {
  // Built on the first call and shared afterwards; the initialisers are matched to the fields by
  // position.
  static const AngleTubeTables tables{SteelAngleWeightTable(),
                                      AluminiumAngleWeightTables(),
                                      ThinWallTubeWeightTable(),
                                      AluminiumTube6063WeightTable(),
                                      AluminiumTube6061WeightTable(),
                                      StainlessTubeWeightTable(),
                                      ListedHSSSizeTable()};
  return tables;
}

}  // namespace kv
