#pragma once
// The inventory update after a length nest: the stocks the nest cut from the
// in-house inventory job come out of it, and the drops worth keeping go in
// as new items. Its input is the nest's Stocks file (length_nest_files.h:
// 21-word records of type, in-house stock length used or 0, drop or 0, the
// group's sizes, grade and camber); its output is the in-house job's item
// files, its entry-order file (Unsort) and its type-presence file (Types),
// kept consistent with each other (job_files.h), and the Stocks file erased.
//
// Consecutive equal Stocks records become one entry with a count (at most
// 9000 per entry). For each entry in file order: with a used length, that
// many stocks leave the job, taken from the first matching items in entry
// order (an item's quantity drops, or the item goes when the count reaches
// its quantity); with a drop, one new item of that length and quantity is
// appended, unless its type already holds 35000 items or the job 50000.
//
// How it fails: nothing is changed until the whole new job is known; it
// then goes in as one change of the job's files through the store's save
// journal (job_save.h), so a crash leaves the old inventory job or the new
// one, never a mix, and the next holder of the job's lock finishes an
// interrupted change. A job whose files cannot be read whole or disagree
// with each other, a damaged Stocks file and the file layer's failures
// raise (KvError) with the job untouched and the Stocks file kept. Stocks
// that cannot be found in the job (another user changed it since the nest)
// are not a failure: they are left out and listed in the result.
#include <string>
#include <vector>

#include "nesting/length_nest_files.h"
#include "store/job_hold_lost.h"
#include "store/material_item.h"
#include "store/store_types.h"

namespace kv {

// Equal consecutive Stocks records are counted in one entry up to this.
constexpr int kMaxStocksEntryCount = 9000;

// One entry of the stocks table. The type, Desc3, the grade prefix and the
// camber are kept as their low bytes, the grade suffix without trailing
// blanks, as the item records hold them.
struct TInventoryStocksEntry {
  int MaterialType = 0;
  int UsedLength = 0;
  int DropLength = 0;
  int Desc1 = 0, Desc2 = 0, Desc3 = 0;
  char GradePrefix = ' ';
  int Grade = 0;
  std::string GradeSuffix;
  int Camber = 0;
  int Count = 1;
  bool operator==(const TInventoryStocksEntry&) const = default;
};

std::vector<TInventoryStocksEntry> CombineStocksRecords(const std::vector<TStocksRecord>& records);

// Why an insertion was refused.
enum class TInventoryOverflowReason { None = 0, TypeLimit = 1, JobLimit = 2 };

// Stocks the removal could not find in the job.
struct TInventoryShortfall {
  TInventoryStocksEntry Entry;
  int NotFound = 0;
};

struct TInventoryUpdateResult {
  int StocksRemoved = 0;
  int DropItemsAdded = 0;
  int RefusedInsertions = 0;
  TInventoryOverflowReason OverflowReason = TInventoryOverflowReason::None;  // of the last refusal
  std::vector<TInventoryShortfall> Shortfalls;
};

// The in-memory part: applies the entries to the job's lines (entry order)
// and reports what it did. Never loops: each removal ends when its count is
// taken or no matching item with a quantity is left.
TInventoryUpdateResult ApplyStocksToInventoryLines(const std::vector<TInventoryStocksEntry>& entries,
                                                   TMaterialList& lines);

// The whole update of the in-house job of the folder directory
// (<root>/Data/Data_0009) and job file-name suffix (_0012) from the Stocks
// file; the caller holds the job's lock, and askHold (its ask whether that
// hold stands, OpenJob::SlotHoldCheck) is asked right before the job's files
// change: where the hold was lost it raises and nothing is written. The
// Stocks file is read, and erased once the job holds the result, through
// the nest's work folder opened for the update (nest_work_folder.h).
TInventoryUpdateResult UpdateInHouseInventory(const std::string& inventoryDriveAndPath,
                                              const std::string& inHouseJobFilenameSuffix,
                                              const std::string& stocksFilePath,
                                              const JobHoldCheck& askHold = {});

// The texts the inventory update form shows about a result; empty when
// there is nothing to tell.
std::string InventoryInsertionOverflowText(TInventoryOverflowReason reason);
std::string InventoryShortfallText(const std::vector<TInventoryShortfall>& shortfalls);

}  // namespace kv
