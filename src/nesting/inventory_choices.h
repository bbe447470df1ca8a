#pragma once
// Where a length nest takes its stocks from and what happens to the
// in-house inventory afterwards: the choices the Nest Material dialog keeps
// and the inventory settings dialog edits. Slots 2 and 3 of the open job hold
// the stock-list jobs these choices name.
#include "store/store_types.h"

namespace kv {

struct TInventoryChoices {
  TInventorySource InventorySource = TInventorySource::StandardStocks;
  bool RemoveInHouseStocks = false;
  // The removal box was ticked once for the current source, so the add-back
  // choice made then is offered again instead of the source's default.
  bool RemoveInHouseStocksButtonCheckedAtLeastOnceForCurrentInventorySource = false;
  TInventoryAddBackMode InventoryAddBackMode = TInventoryAddBackMode::NoDrops;
  int MinDropLengthToAddBack = 5;  // whole feet, 0..10
};

}  // namespace kv
