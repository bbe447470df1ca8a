#pragma once
// The rules of the Nest Material dialog that do not depend on its widgets:
// which stock-list jobs (open-job slots 2 and 3, each holding its job's
// lock) a change of stock source releases, what it resets, when a nest may
// begin, and how many cores a nest may use on this machine.
//
// Releasing a slot unlocks its job (store/job_locks.h) and empties the
// slot; a slot that holds no job is left alone. No job stays locked once
// its slot is empty.
#include "nesting/inventory_choices.h"
#include "store/open_job.h"

namespace kv {

// True when the slots hold the jobs the source needs: slot 2 for in-house
// inventory, supplier stock and in-house then standard stocks; slots 2 and
// 3 for in-house then supplier stock. False for standard stocks.
bool OkToEnableBeginNestButton(const OpenJob& openJob, TInventorySource source);

void ReleaseStockListSlots(OpenJob& openJob);

// What choosing newSource does to the slots and the choices, given the
// source chosen before (choices.InventorySource): the slots the old source
// filled for another purpose are released, an add-back mode the new source
// cannot have is lowered, and the choices take the new source with the
// removal box's "checked once" cleared. Standard stocks release both slots
// and reset every choice but the minimum drop length.
void ChangeInventorySource(OpenJob& openJob, TInventoryChoices& choices, TInventorySource newSource);

// Plate-only nests take no stocks from inventory: both slots released and
// the choices back to standard stocks.
void ClearInventoryChoicesForPlateOnly(OpenJob& openJob, TInventoryChoices& choices);

// The cores a nest may use by default and at most: the processors less
// one, at least 1, at most 3.
int DefaultNestingCores(int processorCount);

}  // namespace kv
