#pragma once
// Which stock-list jobs and add-back choices each source of length-nesting
// stocks has: the rules the inventory settings dialog follows. Slot numbers
// are the open job's (store/open_job.h): the in-house inventory job is in
// slot 2; the supplier stock job is in slot 2 when it is the only source,
// in slot 3 after in-house stocks.
#include "store/open_job.h"
#include "store/store_types.h"

namespace kv {

// The source draws on an in-house inventory job (always slot 2).
constexpr bool SourceUsesInHouseInventory(TInventorySource source) {
  return source == TInventorySource::InHouseInventory ||
         source == TInventorySource::InHouseInventoryThenSupplierStock ||
         source == TInventorySource::InHouseInventoryThenStandardStocks;
}

// The slot of the supplier stock job, 0 when the source has none.
constexpr int SupplierStockSlotOf(TInventorySource source) {
  if (source == TInventorySource::SupplierStock) return kSecondJobSlot;
  if (source == TInventorySource::InHouseInventoryThenSupplierStock) return kSupplierStockSlot;
  return 0;
}

// The add-back choices offered: no drops and in-house drops wherever
// in-house stocks are removed; supplier drops too when a second source
// follows the in-house one.
constexpr bool AddBackModeIsOffered(TInventorySource source, TInventoryAddBackMode mode) {
  if (!SourceUsesInHouseInventory(source)) return false;
  return mode != TInventoryAddBackMode::InHouseAndSupplierDrops ||
         source != TInventorySource::InHouseInventory;
}

// The choice offered the first time removal is ticked for the source.
constexpr TInventoryAddBackMode DefaultAddBackMode(TInventorySource source) {
  if (source == TInventorySource::InHouseInventory) return TInventoryAddBackMode::InHouseDropsOnly;
  if (source == TInventorySource::InHouseInventoryThenSupplierStock ||
      source == TInventorySource::InHouseInventoryThenStandardStocks)
    return TInventoryAddBackMode::InHouseAndSupplierDrops;
  return TInventoryAddBackMode::NoDrops;
}

// Drops go back only from a minimum length on, which matters once any do.
constexpr bool AddBackModeTakesMinimumLength(TInventoryAddBackMode mode) {
  return mode != TInventoryAddBackMode::NoDrops;
}

}  // namespace kv
