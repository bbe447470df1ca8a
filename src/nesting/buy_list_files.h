#pragma once
// Writing a buy list into its job: the job's item files, entry-order file
// and type-presence file, made anew or appended to.
//
// Anew: the job's lines become the buy list's lines; item files of types the
// buy list lacks go, and so does the job's production-control history.
// Appending: each item file of a type with new lines keeps its bytes and
// gets the new records after them under the summed big-endian count; the
// entry-order file gets one byte per new line at its end; the types the job
// had stay present. Either way the type-presence file keeps the job's own
// dimension system.
//
// All of it is one change of the job's files (job_save.h): a failure or a
// refusal leaves the job as it was. Refused (KvError, nothing written): more
// than 35,000 lines of one type or 50,000 lines in the job after appending,
// an existing item file too short to hold its count, a line its record
// cannot hold. The caller holds the job's lock; the sorted write asks it
// (TJobToSort::AskHold) right before the job's files change, the sorted
// change and the unsorted one alike.
#include <functional>
#include <string>

#include "nesting/buy_list_generator.h"
#include "processing/sorting_engine.h"

namespace kv {

// Told before each line is encoded (1-based) and when a file is written.
struct TBuyListWriteProgress {
  std::function<void(int lineNumber, int lineCount)> Line;
  std::function<void(const std::string& fileName)> File;
};

// Returns the job's type-presence flags as written.
TTypesPresent WriteBuyListFiles(const std::string& dataRoot, int folderNumber, int jobNumber,
                                const TBuyList& buyList, bool createAnew,
                                const TBuyListWriteProgress& progress = {});

// The buy list written and sorted physically by size (sorting_engine.h) as
// one change of the job's files: a crash at any moment leaves the old buy
// list or the new one sorted, never the new one unsorted (running an append
// again would then add its lines twice). When the sort is refused or
// cancelled (its result says why) the buy list is written unsorted, as a
// change of its own. Raises as WriteBuyListFiles and SortJob; the job is
// then as it was, or left with a journal that its next holder completes.
TSortingResult WriteSortedBuyListFiles(const TJobToSort& job, const TBuyList& buyList, bool createAnew,
                                       const TBuyListWriteProgress& progress = {},
                                       const SortingProgress& sortingProgress = {});

}  // namespace kv
