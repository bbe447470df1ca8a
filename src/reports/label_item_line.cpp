/*
 * Translates the job's dimension letter into the switches of a line layout and hands back the
 * rendered line with its columns.
 */
#include "reports/label_item_line.h"

namespace kv {

TLabelItemLine RenderLabelItemLine(const TMaterialItem& item, char dimensionSystem,
                                   const TPriceUnitArray& priceUnits, int rowNumber) {
  TLineLayout layout;
  layout.Report = true;
  layout.InchesOnly = dimensionSystem == 'I';
  layout.Metric = dimensionSystem == 'M';
  layout.RowNumber = rowNumber;
  layout.PriceUnits = priceUnits;
  layout.ShowMiscWeight = true;
  TRenderedItemLine rendered = RenderMaterialItemLine(item, layout);
  // Only Line is moved out, so rendered.Columns is still whole when read.
  return TLabelItemLine{std::move(rendered.Line), rendered.Columns};
}

}  // namespace kv
