#pragma once
// Weight and painted area per foot of the rolled shapes: W, S, M, HP, WT, ST,
// MT, C and MC. The weight is read from the designation; the area, and with
// it whether the shape is known at all, from the shape tables.
#include "dimensions/rolled_shape_tables.h"

namespace kv {

// Pounds per foot as the designation states it, whatever the grade.
double RolledShapeWeightPerFoot(int desc1, int desc2, int materialType);

// Found is set exactly when the area is above 0.
void RolledShapeSurfaceAreaPerFoot(int materialType, int desc1, int desc2, int grade, double& areaPerFoot,
                                   bool& found, const RolledShapeTables& tables = BuiltInRolledShapeTables());

// The last entry of the table with the key; false when there is none.
bool FindRolledShape(RolledShapeTable table, int depthCode, int weightCode, RolledShapeEntry& entry);

}  // namespace kv
