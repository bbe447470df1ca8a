/*
 * Looks up the weight of round tube and round HSS and derives the painted area from the diameter.
 * Both routines first decode the diameter and wall codes into texts and inches; round tube is then
 * matched by text, HSS by inch value. The area does not depend on the lookup, so it can be set
 * while found is false, which speaks for the weight alone.
 */
#include "dimensions/weight_round_tube_hss.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dimensions/dimension_ordinals.h"
#include "dimensions/weight_units.h"
#include "store/material_grades.h"

namespace kv {

namespace {

double FindRoundTube(RoundTubeTable table, const std::string& diameter, const std::string& wall) {
  for (const RoundTubeEntry& entry : table) {
    // An exact text match, so the spelling in the tables must be the one the decoding yields.
    if (diameter == entry.Diameter && wall == entry.Wall) return entry.Weight;
  }
  return 0.0;
}

// The canonical texts and inches of a line's diameter and wall codes.
struct RoundSection {
  std::string DiameterText, WallText;
  double DiameterInches = 0.0, WallInches = 0.0;
};

RoundSection DecodeRoundSection(int diameterCode, int wallCode, bool wallMayBeGauge) {
  RoundSection section;
  bool found = false;
  // The found result of both lookups is not passed on; whether the section is known is settled
  // later by its weight.
  LookupDimensionOrdinal(section.DiameterText, diameterCode, section.DiameterInches, false, false, found);
  LookupDimensionOrdinal(section.WallText, wallCode, section.WallInches, false, wallMayBeGauge, found);
  return section;
}

// Inch values of the HSS table are compared with a relative tolerance so
// that 5.562 and 5.563 stay two sizes.
bool SameInches(double a, double b) {
  // The tolerance is relative above 1 in and never falls below 1e-12. At 5.562 it is about
  // 5.6e-12, far less than the 0.001 that separates it from 5.563.
  return std::fabs(a - b) <= std::max(1e-12 * std::min(std::fabs(a), std::fabs(b)), 1e-12);
}

// Circumference in feet: 6 in gives 0.5 x pi, about 1.571 sq ft per foot.
double DiameterArea(double diameterInches) { return diameterInches / 12.0 * kWeightPi; }

}  // namespace

double CarbonRoundTubeWeightPerFoot(const std::string& diameterText, const std::string& wallText,
                                    RoundTubeTable table) {
  return FindRoundTube(table, diameterText, wallText);
}

void RoundTubeWeightAndArea(int diameterCode, int wallCode, int grade, double& weightPerFoot,
                            double& areaPerFoot, bool& found, const RoundTubeTables& tables) {
  const RoundSection s = DecodeRoundSection(diameterCode, wallCode, true);
  weightPerFoot = 0.0;
  const int family = MetalFamilyOfGrade(grade);
  if (family == kCarbonSteel) {
    weightPerFoot = CarbonRoundTubeWeightPerFoot(s.DiameterText, s.WallText, tables.Carbon);
  } else if (grade == 304) {
    weightPerFoot = FindRoundTube(tables.Stainless304, s.DiameterText, s.WallText);
  } else if (grade == 6061 || grade == 6063) {
    weightPerFoot = FindRoundTube(tables.Aluminium6061And6063, s.DiameterText, s.WallText);
    // 6061 starts from the table shared with 6063, and its own table overrides that value only
    // where it has one.
    if (grade == 6061) {
      const double own = FindRoundTube(tables.Aluminium6061, s.DiameterText, s.WallText);
      if (own > 0.0) weightPerFoot = own;
    }
  }
  areaPerFoot = DiameterArea(s.DiameterInches);
  found = weightPerFoot > 0.0;
}

void RoundHSSWeightAndArea(int diameterCode, int wallCode, int grade, double& weightPerFoot,
                           double& areaPerFoot, bool& found, const RoundTubeTables& tables) {
  // Unlike round tube, an HSS wall is not read as a gauge.
  const RoundSection s = DecodeRoundSection(diameterCode, wallCode, false);
  weightPerFoot = 0.0;
  // Other metals have no HSS weights and leave found false.
  if (MetalFamilyOfGrade(grade) == kCarbonSteel) {
    for (const RoundHSSEntry& entry : tables.HSS) {
      if (SameInches(entry.Diameter, s.DiameterInches) && SameInches(entry.Wall, s.WallInches)) {
        weightPerFoot = entry.Weight;
        break;
      }
    }
  }
  areaPerFoot = DiameterArea(s.DiameterInches);
  found = weightPerFoot > 0.0;
}

const RoundTubeTables& BuiltInRoundTubeTables() {
  static const RoundTubeTables tables{CarbonRoundTubeTable(), Stainless304RoundTubeTable(),
                                      AluminiumRoundTubeTable(), Aluminium6061RoundTubeTable(),
                                      RoundHSSTable()};
  return tables;
}

}  // namespace kv
