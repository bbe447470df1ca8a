#include "reports/label_item_line.h"

#include "store/store_types.h"

namespace kv {

TLabelItemLine RenderLabelItemLine(const TMaterialItem& item, char dimensionSystem,
                                   const TPriceUnitArray& priceUnits, int rowNumber) {
  TLabelItemLine rendered;
  RenderMaterialItemLine(
      rendered.Line, true, dimensionSystem == 'I', dimensionSystem == 'M', rowNumber, item.MaterialType,
      ToFixedChars<kPieceMarkWidth>(item.PieceMark), item.Quantity, item.Desc1, item.Desc2, item.Desc3,
      item.ItemLength, ToFixedChars<kMillMarkWidth>(item.MillMark), item.GradePrefix, item.Grade,
      item.GradeSuffix, ToFixedChars<kRemarksWidth>(item.Remarks), item.Camber, priceUnits, item.WholePrice,
      item.DecimalPrice, item.WholeShop, item.DecimalShop, item.WholeField, item.DecimalField,
      item.WholeEquipment, item.DecimalEquipment, item.WholeCrane, item.DecimalCrane,
      ToFixedChars<kSequenceWidth>(item.Sequence), true);
  rendered.Columns = ItemLineColumns();
  return rendered;
}

}  // namespace kv
