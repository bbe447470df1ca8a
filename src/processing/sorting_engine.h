#pragma once
// Sorting a job's files. Every run leaves the job sorted: a sorted item file
// (store/sorted_item_file.h) for each material type 1..23 that it holds, its
// piece totals (ItmQuan), and no nesting results. The physical methods also
// rewrite the job's item files and entry-order file in the new order (and,
// sorting by size, its type-presence file), so the job reads in that order.
//
// A run reads the whole job first, sorts in memory, and then changes the
// job's files as one journaled change (store/job_save.h): a crash at any
// moment leaves the old job or the new one, and a run that stops for any
// reason (a refusal, cancelling, a file failure) leaves the job as it was.
// The physical methods refuse a job with a record that cannot be read, since
// they would write the "*** DATA READ ERROR! ***" placeholder back in its
// place; the non-physical sort sorts the placeholder and reports it. A type
// with more than 32,767 lines is refused: its sorted file could not name them.
//
// The caller holds the job's lock and has written any unsaved change; the
// run does not lock, open or reload the job, touches no process-wide state
// and asks the user nothing, so it may run on any thread; a run of the open
// job, which asks its hold (TJobToSort::AskHold), runs on the GUI thread.
#include <functional>
#include <string>
#include <vector>

#include "store/job_hold_lost.h"
#include "store/job_save.h"

namespace kv {

enum class TSortingMethod {
  NonPhysicallyBySize,        // sorted item files and piece totals only
  PhysicallyBySize,           // plus item files rewritten in size order with duplicates combined,
                              // Main Members removed, the entry order grouped by type
  PhysicallyByMajorMarkOnly,  // item and entry-order files by major mark, details behind their
                              // majors; then a non-physical size sort
  PhysicallyByAnyPieceMark,   // item and entry-order files by every line's mark, duplicates
                              // combined; then a non-physical size sort
};

struct TJobToSort {
  std::string DataRoot;
  int FolderNumber = 0;
  int JobNumber = 0;
  // The job's piece-mark scheme (store/piece_mark_scheme.h), for the major-mark sort.
  bool NormalPieceMarkScheme = true;
  // The open job's ask of its hold (OpenJob::HoldCheck), made after the
  // sort and right before the job's files change: where the hold was lost
  // it raises KvJobHoldLostError and nothing is written. None for the other
  // jobs a run may sort.
  JobHoldCheck AskHold;
};

enum class TSortingOutcome {
  Sorted,     // the job is sorted (a refused major-mark sort still ends so: see MajorMarkRefusal)
  Refused,    // nothing changed; Messages say why
  Cancelled,  // nothing changed
};

struct TSortingResult {
  TSortingOutcome Outcome = TSortingOutcome::Refused;
  // For the user, in order: records that could not be read (non-physical
  // sort), the reason of a refusal, the major-mark refusal.
  std::vector<std::string> Messages;
  // The major-mark sort found a detail line first: its item and entry-order
  // files are as they were, the job is sorted non-physically.
  bool MajorMarkRefusal = false;
  // After a physical method that ran whole: "The job has been physically
  // sorted by ..."; empty otherwise.
  std::string CompletionMessage;
};

// Called before the run and at the start of every gap pass of every sort;
// returning false cancels the run.
using SortingProgress = std::function<bool()>;

// Raises the file layer's failures (KvError); the job is then as it was, or,
// when the failure came while the new files were being put in place, left
// with a journal that the next holder of its lock completes.
TSortingResult SortJob(const TJobToSort& job, TSortingMethod method, const SortingProgress& progress = {});

// A size sort of the job as it will be once `written` is made, made together
// with it as one journaled change: a crash leaves the job as it was, or
// written and sorted, never written and unsorted. The run reads the files
// that `written` replaces from it (those it removes as missing) and the
// others from the disk. A run that stops (refused, cancelled, a failure)
// changes nothing, `written` included. The piece-mark methods raise KvError.
TSortingResult WriteAndSortJob(const TJobToSort& job, TSortingMethod method, const TJobFilesChange& written,
                               const SortingProgress& progress = {});

// The most lines of one type a sorted item file can name.
constexpr int kMaxSortableLinesOfOneType = 32767;

}  // namespace kv
