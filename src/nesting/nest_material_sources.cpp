/*
 * Keeps the two stock-list slots in step with the chosen stock source. ChangeInventorySource
 * compares the source held in choices with the new one, releases the slots whose job no longer
 * fits, and stores the new source last, so choices must still hold the old source when it is
 * called.
 */
#include "nesting/nest_material_sources.h"

#include <algorithm>

#include "store/job_locks.h"

namespace kv {
namespace {

// The slot and its lock file share one index, so the two are handed over together.
void Release(OpenJob& openJob, int slot) {
  const auto s = static_cast<std::size_t>(slot);
  UnlockJob(openJob.FolderAndJobSlots[s], openJob.JobLockFiles[s]);
}

bool HoldsJob(const OpenJob& openJob, int slot) { return openJob.Slot(slot).Job.Index != 0; }

}  // namespace

bool OkToEnableBeginNestButton(const OpenJob& openJob, TInventorySource source) {
  switch (source) {
    case TInventorySource::InHouseInventory:
    case TInventorySource::SupplierStock:
    case TInventorySource::InHouseInventoryThenStandardStocks:
      return HoldsJob(openJob, kSecondJobSlot);
    case TInventorySource::InHouseInventoryThenSupplierStock:
      return HoldsJob(openJob, kSecondJobSlot) && HoldsJob(openJob, kSupplierStockSlot);
    case TInventorySource::StandardStocks:
      break;
  }
  return false;
}

void ReleaseStockListSlots(OpenJob& openJob) {
  Release(openJob, kSecondJobSlot);
  Release(openJob, kSupplierStockSlot);
}

void ChangeInventorySource(OpenJob& openJob, TInventoryChoices& choices, TInventorySource newSource) {
  using S = TInventorySource;
  const S previous = choices.InventorySource;
  switch (newSource) {
    case S::StandardStocks: {
      ReleaseStockListSlots(openJob);
      // Set aside because the reset below wipes every choice. The early return skips the
      // assignment at the end of the method, so the default choices must themselves name standard
      // stocks.
      const int minDrop = choices.MinDropLengthToAddBack;
      choices = TInventoryChoices{};
      choices.MinDropLengthToAddBack = minDrop;
      return;
    }
    case S::InHouseInventory:
    case S::InHouseInventoryThenStandardStocks:
      if (previous == S::InHouseInventoryThenSupplierStock) {
        // Slot 2 is kept, since the in-house job there serves the new source too.
        Release(openJob, kSupplierStockSlot);
        if (choices.InventoryAddBackMode == TInventoryAddBackMode::InHouseAndSupplierDrops)
          choices.InventoryAddBackMode = TInventoryAddBackMode::InHouseDropsOnly;
      } else if (previous == S::SupplierStock) {
        // Supplier stock had its job in slot 2, which now has to take an in-house job.
        Release(openJob, kSecondJobSlot);
      }
      break;
    case S::SupplierStock:
      // Slot 2 holds the supplier job from now on: an in-house job there is
      // released, whichever in-house source chose it; the supplier job of
      // slot 3 is released too and chosen again into slot 2.
      if (previous == S::InHouseInventoryThenSupplierStock) {
        ReleaseStockListSlots(openJob);
      } else if (previous == S::InHouseInventory || previous == S::InHouseInventoryThenStandardStocks) {
        Release(openJob, kSecondJobSlot);
      }
      choices.RemoveInHouseStocks = false;
      choices.InventoryAddBackMode = TInventoryAddBackMode::NoDrops;
      break;
    case S::InHouseInventoryThenSupplierStock:
      // Coming from an in-house source, slot 2 already holds the right job and is kept; only a
      // supplier job has to leave it.
      if (previous == S::SupplierStock) Release(openJob, kSecondJobSlot);
      break;
  }
  choices.InventorySource = newSource;
  choices.RemoveInHouseStocksButtonCheckedAtLeastOnceForCurrentInventorySource = false;
}

void ClearInventoryChoicesForPlateOnly(OpenJob& openJob, TInventoryChoices& choices) {
  ReleaseStockListSlots(openJob);
  choices.InventorySource = TInventorySource::StandardStocks;
  choices.RemoveInHouseStocks = false;
  choices.RemoveInHouseStocksButtonCheckedAtLeastOnceForCurrentInventorySource = false;
  choices.InventoryAddBackMode = TInventoryAddBackMode::NoDrops;
}

// One processor gives 0, raised to 1; 3 give 2; 8 give 7, cut to 3.
int DefaultNestingCores(int processorCount) { return std::clamp(processorCount - 1, 1, 3); }

}  // namespace kv
