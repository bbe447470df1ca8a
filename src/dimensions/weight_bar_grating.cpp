/*
 * Works out the weight per foot and the painted area of carbon-steel bar grating. The designation
 * supplies the bar spacings, and the bearing-bar code selects the table row that holds the weights
 * and the cross-bar size. The outputs are cleared first, so each early return leaves found false
 * and both numbers 0.
 */
#include "dimensions/weight_bar_grating.h"

#include <string>

#include "dimensions/bar_grating_designations.h"
#include "dimensions/weight_plate_bar.h"
#include "dimensions/weight_units.h"
#include "shared/number_text.h"
#include "store/material_grades.h"

namespace kv {

namespace {

const BarGratingRow* FindBearingBar(BarGratingTable table, int depth, int thickness) {
  if (thickness < 1 || thickness > 15) return nullptr;
  for (const BarGratingRow& row : table) {
    if (row.Depth == depth && row.Thickness == thickness) return &row;
  }
  return nullptr;
}

double PoundsPerSquareFoot(const BarGratingRow& row, int designationCode) {
  for (const BarGratingWeight& weight : row.Weights) {
    if (weight.DesignationCode == designationCode) return weight.Hundredths / 100.0;
  }
  return 0.0;
}

// Bars across a span, a part bar counting as a whole one.
double BarsAcross(double spanFeet, double spacingInches) {
  // A 3 ft span at 1.1875 in spacing gives 30.3, so 31 bars.
  return RoundToDecimals(spanFeet / (spacingInches / 12.0), 0, true);
}

}  // namespace

void BarGratingWeightAndArea(int bearingBarCode, int width, int designationCode, int length, int grade,
                             bool metric, double& weightPerFoot, double& area, bool& found,
                             BarGratingTable table) {
  found = false;
  weightPerFoot = 0.0;
  area = 0.0;
  // The code packs two numbers: 2003 is depth 20 and thickness 3.
  const int depth = bearingBarCode / 100;
  const int thickness = bearingBarCode % 100;
  const double widthFeet = LengthInFeet(width, metric);
  const double lengthFeet = LengthInFeet(length, metric);

  std::string text;
  int code = designationCode;
  double bearingSpacing = 0.0;
  double crossSpacing = 0.0;
  bool known = false;
  LookupBarGratingDesignation(text, code, false, bearingSpacing, crossSpacing, known);
  if (!known) return;
  if (MetalFamilyOfGrade(grade) != kCarbonSteel) return;

  const BarGratingRow* row = FindBearingBar(table, depth, thickness);
  if (!row) return;
  weightPerFoot = PoundsPerSquareFoot(*row, designationCode) * widthFeet;
  // Catches a designation the row does not list as well as a width of zero or less.
  if (weightPerFoot <= 0.0) {
    weightPerFoot = 0.0;
    return;
  }
  found = true;
  const double bearingBars = BarsAcross(widthFeet, bearingSpacing);
  const double crossBars = BarsAcross(lengthFeet, crossSpacing);
  double bearingBarArea = 0.0;
  double crossBarArea = 0.0;
  BarSurfaceAreaPerFoot(depth, thickness, false, bearingBarArea);
  BarSurfaceAreaPerFoot(row->CrossBarSize, row->CrossBarSize, false, crossBarArea);
  // Bearing bars run the length and cross bars the width. The result covers the whole piece,
  // unlike weightPerFoot, and nothing is deducted where bars meet.
  area = bearingBarArea * bearingBars * lengthFeet + crossBarArea * crossBars * widthFeet;
}

}  // namespace kv
