#pragma once
// Weight per foot and painted area of one piece of welded bar grating.
#include "dimensions/bar_grating_table.h"

namespace kv {

// bearingBarCode = depth x 100 + thickness, both in sixteenths; width and
// length are sixteenths, or millimetres when metric. weightPerFoot is pounds
// per lineal foot of the piece (not rounded); area is the whole piece's
// painted surface. found is set exactly when the weight is above 0; without
// a weight the area stays 0.
void BarGratingWeightAndArea(int bearingBarCode, int width, int designationCode, int length, int grade,
                             bool metric, double& weightPerFoot, double& area, bool& found,
                             BarGratingTable table = BuiltInBarGratingTable());

}  // namespace kv
