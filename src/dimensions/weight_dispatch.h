#pragma once
// The weight and painted area of a material line, by its material type. The
// routine of each type is chosen here; callers that total weights or areas
// (reports, estimates, shipping, nesting, export) all go through these so
// that every one computes a line the same way.
#include "store/material_item.h"

namespace kv {

// Pounds per lineal foot (types 1-21), per bolt (22), the unit weight of a
// miscellaneous item (23), 0 for a main member or an unknown weight.
double MaterialItemWeightPerFoot(const TMaterialItem& item, bool metric);

// Painted square feet per lineal foot; for bar grating the whole piece's
// area; 0 for bolts, miscellaneous items and main members.
double MaterialItemAreaPerFoot(const TMaterialItem& item, bool metric);

// One piece, rounded half up to hundredths.
double MaterialItemUnitWeight(const TMaterialItem& item, bool metric);

// All pieces of the line, not rounded: callers round to their report's
// decimals.
double MaterialItemLineWeight(const TMaterialItem& item, bool metric);
double MaterialItemLineArea(const TMaterialItem& item, bool metric);

// Area totals are kept apart for carbon steel, aluminium and stainless.
enum class TAreaGroup { CarbonSteel, Aluminium, Stainless };
TAreaGroup AreaGroupOfGrade(int grade);

}  // namespace kv
