#pragma once
// Merging a second job into the open job: the second job's lines are appended
// to the open job's, one or more times, on disk. The open job is slot 1 of
// the caller's slots and the other job slot 2; both are locked by the caller
// and the open job's lines in memory have been written first.
//
// The merged job holds its own lines first, then the other job's lines Times
// times over, exactly as the other job opens (its entry order walked, each
// line the next record of its type's item file): its type-presence file
// takes the union of its own types and the types of those lines (and keeps
// its own dimension system), its entry-order file is the old bytes followed
// by the other job's entry order Times times, and the item file of each of
// those types is the old records followed by the records the other job's
// entry order takes, Times times, under the summed count. Records the other
// job's entry order does not reach are not taken. Its sorted files,
// piece totals and nesting results go, since they no longer match its lines;
// its production-control history is kept, dropped, or replaced by a copy of
// the other job's, as the user chose.
//
// Every change of the open job's files is made as one (job_save.h): a merge
// that is refused (limits, shipped-mark conflicts) or that fails on a file
// before its journal is written leaves both jobs' files as they were. The
// other job is only read.
#include <string>

#include "store/job_hold_lost.h"
#include "store/material_item.h"
#include "store/shipping_workspace.h"
#include "store/store_types.h"

namespace kv {

// Results of a merge.
constexpr int kMergeDone = 0;
constexpr int kMergeTypeLimitExceeded = 1;
constexpr int kMergeJobLimitExceeded = 2;
constexpr int kMergeShippedMarkConflicts = 3;

constexpr int kMaxTimesToMerge = 99;

// Which histories the two jobs have decides the question asked before a merge.
enum class MergeHistoryQuestion {
  None,
  BothJobsHaveHistories,
  OnlyOpenJobHasHistory,
  OnlyOtherJobHasHistory
};
MergeHistoryQuestion MergeHistoryQuestionFor(bool openJobHasHistory, bool otherJobHasHistory);
// The question's text; Yes keeps the default (keep the open job's history,
// or inherit the other job's). Empty for None.
std::string MergeHistoryQuestionText(MergeHistoryQuestion question);

// Line counts of each type of the two jobs (0 for a type a job does not
// have): kMergeJobLimitExceeded when the job would hold more than 50,000
// lines, kMergeTypeLimitExceeded when a type would hold more than 35,000,
// else kMergeDone. Types are checked in order 1..24 and the first excess
// decides, as the running sum grows.
int CheckMergeLimits(int times, const TMaterialLineCount& openJobCounts,
                     const TMaterialLineCount& otherJobCounts);

struct TMergeConflicts {
  TShippingMarkList HistoryMarks;  // the distinct marks of the history that is kept
  int DupeCount = 0;               // entries of DupeMarkList in use
  TDupeMarkList DupeMarkList{};    // 1-based positions in HistoryMarks, each once
};

// When keeping, the open job's history marks against the other job's lines;
// when inheriting, the other job's history marks against the open job's
// lines. Every line, as the job's open reads it, is scanned type by type
// (exact match of the piece mark); the first 500 conflicting marks are
// listed. kMergeShippedMarkConflicts on any hit, else kMergeDone (also when
// neither flag is set). Raises KvError, naming the file, for a line the
// job's open could not read.
int FindShippedMarkConflicts(const std::string& dataRoot, const TFolderAndJobCombo& openJob,
                             const TFolderAndJobCombo& otherJob, bool keepOpenJobHistory,
                             bool inheritOtherJobHistory, TMergeConflicts& conflicts);

struct TJobMergeChoice {
  int Times = 1;
  bool KeepOpenJobHistory = false;
  bool InheritOtherJobHistory = false;
};

// Reads both jobs' types, checks the limits and (when a history is kept or
// inherited) the conflicts, and when nothing stands in the way merges, as
// described above. Returns the result; conflicts are filled for
// kMergeShippedMarkConflicts. The limits are checked again on the lines
// the merge takes. Raises KvError for a Times outside 1..99, for the other
// job's files that its open would find damaged (an entry-order file that
// does not read, a record it names that is missing or cannot be read),
// naming the file, and the file layer's failures; the open job's files stay as they were unless
// the change's journal was written (the next holder then completes it).
// askOpenJobHold (OpenJob::HoldCheck) is asked before anything of the open
// job is written: where the hold was lost it raises KvJobHoldLostError and
// the open job's files keep every byte.
int MergeJobFiles(const std::string& dataRoot, const TFolderAndJobCombo& openJob,
                  const TFolderAndJobCombo& otherJob, const TJobMergeChoice& choice,
                  TMergeConflicts& conflicts, const JobHoldCheck& askOpenJobHold);

// "once", "twice", "3 times".
std::string MergeTimesText(int times);
// The message after a merge (kMergeDone) or a refusal on the limits; empty
// for other results. Folders are named only when the two jobs lie in
// different folders.
std::string MergeResultText(int result, int times, const TFolderAndJobCombo& openJob,
                            const TFolderAndJobCombo& otherJob);

}  // namespace kv
