/*
 * Compares two material lines field by field, with the quantity tested apart so that it can be
 * left out.
 */
#include "store/material_item.h"

#include <tuple>

namespace kv {
namespace {

auto FieldsButQuantity(const TMaterialItem& i) {
  // A field added to TMaterialItem must be added here too, or lines that differ only in it compare
  // as equal.
  return std::tie(i.MaterialType, i.PieceMark, i.Desc1, i.Desc2, i.Desc3, i.ItemLength, i.GradePrefix,
                  i.Grade, i.GradeSuffix, i.Camber, i.MillMark, i.Remarks, i.Sequence, i.WholePrice,
                  i.DecimalPrice, i.WholeShop, i.DecimalShop, i.WholeField, i.DecimalField, i.WholeEquipment,
                  i.DecimalEquipment, i.WholeCrane, i.DecimalCrane);
}

}  // namespace

bool MaterialItemsAreEqual(const TMaterialItem& a, const TMaterialItem& b, bool ignoreQuantity) {
  return (ignoreQuantity || a.Quantity == b.Quantity) && FieldsButQuantity(a) == FieldsButQuantity(b);
}

}  // namespace kv
