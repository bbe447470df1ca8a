/*
 * Computes pipe weight and painted area per foot from a nominal size and a schedule code.
 * Aluminium weights are read straight from a table; for other metals the weight is the ring of
 * metal between outside and inside diameter times a density. A size or schedule that is not tabled
 * ends as 0, not as an error.
 */
#include "dimensions/weight_pipe.h"

#include "dimensions/pipe_tables.h"
#include "dimensions/weight_units.h"
#include "shared/number_text.h"
#include "store/material_grades.h"

namespace kv {

namespace {

// 12 in as sixteenths, 192. Up to this size the outside diameter must come from the table, as it
// differs from the nominal size.
constexpr int kLargestTabledDiameter = 12 * 16;

const PipeSizeRow* FindPipeSize(int nominalSize) {
  for (const PipeSizeRow& row : PipeSizeTable()) {
    if (row.NominalSize == nominalSize) return &row;
  }
  return nullptr;
}

int WallColumn(int scheduleCode) {
  switch (scheduleCode) {
    case 1:
      return kPipeStd;
    case 2:
      return kPipeXS;
    case 3:
      return kPipeXXS;
    case 5:
      return kPipeSch5;
    case 10:
      return kPipeSch10;
    case 20:
      return kPipeSch20;
    case 30:
      return kPipeSch30;
    case 40:
      return kPipeSch40;
    case 60:
      return kPipeSch60;
    case 80:
      return kPipeSch80;
    case 100:
      return kPipeSch100;
    case 120:
      return kPipeSch120;
    case 140:
      return kPipeSch140;
    case 160:
      return kPipeSch160;
    default:
      // No such column; callers must test for it before indexing a row.
      return -1;
  }
}

int AluminiumColumn(int scheduleCode) {
  switch (scheduleCode) {
    // Aluminium shares one column between Std and 40 and one between XS and 80, which the wall
    // table keeps apart. XXS (3) has no aluminium column and so weighs 0.
    case 1:
    case 40:
      return kAlPipeStd40;
    case 2:
    case 80:
      return kAlPipeXS80;
    case 5:
      return kAlPipeSch5;
    case 10:
      return kAlPipeSch10;
    case 20:
      return kAlPipeSch20;
    case 30:
      return kAlPipeSch30;
    case 60:
      return kAlPipeSch60;
    case 100:
      return kAlPipeSch100;
    case 120:
      return kAlPipeSch120;
    case 140:
      return kAlPipeSch140;
    case 160:
      return kAlPipeSch160;
    default:
      return -1;
  }
}

double AluminiumPipeWeight(int nominalSize, int scheduleCode) {
  const int column = AluminiumColumn(scheduleCode);
  if (column < 0) return 0.0;
  for (const AluminiumPipeRow& row : AluminiumPipeWeightTable()) {
    if (row.NominalSize == nominalSize) return row.Weights[column] / 1000.0;
  }
  return 0.0;
}

}  // namespace

double PipeOutsideDiameterFeet(int nominalSize) {
  // Size 224 (14 in) gives 224 / 16 / 12 = 1.1667 ft.
  if (nominalSize > kLargestTabledDiameter) return static_cast<double>(nominalSize) / 16.0 / 12.0;
  const PipeSizeRow* row = FindPipeSize(nominalSize);
  return row ? row->OutsideDiameter / 12000.0 : 0.0;
}

double PipeWallThicknessFeet(int nominalSize, int scheduleCode) {
  const int column = WallColumn(scheduleCode);
  const PipeSizeRow* row = FindPipeSize(nominalSize);
  if (column < 0 || !row) return 0.0;
  return row->Walls[column] / 12000.0;
}

void PipeSurfaceAreaPerFoot(int nominalSize, double& area) {
  area = PipeOutsideDiameterFeet(nominalSize) * kWeightPi;
}

double PipeWeightPerFoot(int nominalSize, int scheduleCode, int grade) {
  const int family = MetalFamilyOfGrade(grade);
  if (family == kAluminium) return RoundToDecimals(AluminiumPipeWeight(nominalSize, scheduleCode), 3, false);
  const double d = PipeOutsideDiameterFeet(nominalSize);
  const double t = PipeWallThicknessFeet(nominalSize, scheduleCode);
  const double density = family == kCarbonSteel ? kThinWallSteelDensity : kStainlessPipeDensity;
  double weight = 0.0;
  if (t > 0.0) {
    const double inside = (d - 2 * t) / 2;
    // Outer circle less inner circle, in square feet: a diameter of 0.375 ft and a wall of 0.01975
    // ft leave an inside radius of 0.16775 ft and about 0.02204 sq ft of metal.
    weight = density * (kWeightPi * (d / 2) * (d / 2) - kWeightPi * inside * inside);
  }
  int decimals = 3;
  // Heavier carbon steel pipe gets fewer decimals, judged before rounding: 9.114 becomes 9.11,
  // while exactly 9 still counts as 3 decimals.
  if (family == kCarbonSteel) decimals = weight > 99 ? 1 : weight > 9 ? 2 : weight > 0 ? 3 : 4;
  return RoundToDecimals(weight, decimals, false);
}

}  // namespace kv
