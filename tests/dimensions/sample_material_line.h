#pragma once
// A material line with every field of the rendered line set, and price units
// of "each", shared by the tests of the rendered line and of the list rows.
#include "store/material_item.h"
#include "store/price_units.h"

namespace kv::test {

inline TPriceUnitArray EachPriceUnits() {
  TPriceUnitArray units;
  units.fill(puEach);
  return units;
}

// B1001, 12 pieces of 12'-6 1/2 in A36 with a camber of 1/2, a mill mark,
// remarks, sequence S1, a price and all four hours.
inline TMaterialItem SampleMaterialLine(int type, int desc1, int desc2, int desc3 = 0) {
  TMaterialItem m;
  m.MaterialType = type;
  m.PieceMark = "B1001";
  m.Quantity = 12;
  m.Desc1 = desc1;
  m.Desc2 = desc2;
  m.Desc3 = desc3;
  m.ItemLength = 2408;
  m.GradePrefix = 'A';
  m.Grade = 36;
  m.Camber = 8;
  m.MillMark = "MM123";
  m.Remarks = "REMARK TEXT";
  m.Sequence = "S1";
  m.WholePrice = 12;
  m.DecimalPrice = 5;
  m.WholeShop = 1;
  m.DecimalShop = 50;
  m.WholeField = 0;
  m.DecimalField = 25;
  m.WholeEquipment = 2;
  m.DecimalEquipment = 0;
  m.WholeCrane = 10;
  m.DecimalCrane = 75;
  return m;
}

}  // namespace kv::test
