#pragma once
// Weight and painted area per foot of angles, square and rectangular tube
// and square and rectangular HSS. Legs and sides are sixteenths of an inch
// (longer first, as lines store them), thicknesses and walls thickness codes.
#include <cstdint>

#include "dimensions/angle_tube_tables.h"

namespace kv {

void AngleSurfaceAreaPerFoot(int leg1, int leg2, double& area);
void TubeSurfaceAreaPerFoot(int sideA, int sideB, double& area);
void SquareRectHSSSurfaceAreaPerFoot(int sideA, int sideB, double& area);

double AngleWeightPerFoot(std::uint8_t thicknessCode, int leg1, int leg2, int grade,
                          const AngleTubeTables& tables = BuiltInAngleTubeTables());
double TubeWeightPerFoot(std::uint8_t wallCode, int sideA, int sideB, int grade,
                         const AngleTubeTables& tables = BuiltInAngleTubeTables());
// With anySize false only the listed carbon-steel HSS sizes weigh anything;
// the main window uses that to tell a listed size.
double SquareRectHSSWeightPerFoot(std::uint8_t wallCode, int sideA, int sideB, int grade, bool anySize,
                                  const AngleTubeTables& tables = BuiltInAngleTubeTables());

}  // namespace kv
