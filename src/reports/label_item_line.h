#pragma once
// A material line rendered for a piece label: the fixed-column line of the
// printed reports and the columns its fields landed in. The one place where
// labels meet the line renderer.
#include "dimensions/line_writers.h"
#include "dimensions/material_line_rendering.h"
#include "store/material_item.h"
#include "store/price_units.h"

namespace kv {

struct TLabelItemLine {
  RenderedLine Line;
  TItemLineColumns Columns;
};

// The line in the report layout; dimensionSystem is the job's 'E' (feet and
// inches), 'I' (inches) or 'M' (millimetres).
TLabelItemLine RenderLabelItemLine(const TMaterialItem& item, char dimensionSystem,
                                   const TPriceUnitArray& priceUnits, int rowNumber);

}  // namespace kv
