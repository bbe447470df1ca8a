#pragma once
// The rows of the main window's material list and of the plate-stock list
// of plate nesting, as the cell texts a list model shows. Both cut a line
// rendered in the screen layout into columns.
#include <string>
#include <vector>

#include "store/material_item.h"
#include "store/price_units.h"
#include "store/stock_plate_record.h"

namespace kv {

// The size fields of a row, trimmed, for the forms that fill their size
// fields from a row. CamberText is empty where the type has no camber;
// KerfText is set by the stock-plate rows only.
struct TItemLineDescriptionParts {
  std::string DescriptionPart1;
  std::string DescriptionPart2;
  std::string DescriptionPart3;
  std::string CamberText;
  std::string KerfText;
};

struct ListViewRowTexts {
  std::string Caption;
  std::vector<std::string> SubItems;
  TItemLineDescriptionParts DescriptionParts;  // of the line the row was built from
};

// Sub-items 0..15: piece mark, quantity, type, description, length, mill
// mark, grade, camber, remarks, price, price unit, shop, field, equipment
// and crane hours, sequence. With replace the row's sub-items are
// overwritten by index; without it the row starts empty.
void FillMaterialItemListViewRow(ListViewRowTexts& item, bool inchesOnly, bool metric, int rowNumber,
                                 const TPriceUnitArray& priceUnits, const TMaterialItem& materialItem,
                                 bool replace);

// Sub-items 0..7: quantity, type, description, length, grade, camber, kerf,
// and "Yes" or "No" for the flip indicator.
void FillStockPlateListViewRow(ListViewRowTexts& item, bool inchesOnly, bool metric, int rowNumber,
                               const StockPlateRecord& plate, bool replace);

}  // namespace kv
