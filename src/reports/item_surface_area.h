#pragma once
// The painted surface of the list reports and the shipping ticket, totalled
// by metal family: carbon steel, aluminum and stainless each get an array of
// square feet by material type 1..21 (bolts, miscellaneous items and main
// members have no painted surface). Pure arithmetic on the line; never fails.
#include "store/material_item.h"

namespace kv {

// The three family arrays of one table; element 0 and types 22..24 stay 0.
struct TAreaTotalsByMetal {
  ByMaterialType<double>& CarbonSteel;
  ByMaterialType<double>& Aluminum;
  ByMaterialType<double>& Stainless;
};

// Adds the painted area of all pieces of the line to total and to its type's
// entry in the array of its grade's family. Lines of types outside 1..21
// add nothing.
void AccumulateItemSurfaceArea(const TMaterialItem& item, bool metric, double& total,
                               TAreaTotalsByMetal areas);

}  // namespace kv
