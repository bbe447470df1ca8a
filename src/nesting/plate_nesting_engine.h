#pragma once
// Plate nesting of a job: the plate, checkered plate and bar grating lines
// are grouped by what may share a sheet and laid onto the stock sheets of
// the plate-nesting values, group by group, sheet by sheet: the next sheet is
// chosen by trial layouts, the sheet search finds its best layouts, and the
// best is cut as often as the pieces and the stock allow. Attempts that try
// other layouts for the first two sheets run in timed passes and two stages;
// the best complete attempt of each group goes to the result file (format in
// plate_nesting_files.h). A plan on shelves (plate_shelf_plan.h) is the
// first attempt of every group, so a group always has a plan however short
// its budget. The shop's absolute longest stock rules the choice of sheets
// (plate_sheet_choice.h) in both stages; only where their best plan leaves
// pieces unplaced are plans that may take any sheet made after them, and one
// becomes the plan only when it places more (plate_attempt_ranking.h). Every
// pass, attempt, sheet search and restart of a group spends from the group's
// one budget, which only that last stage extends (plate_group_budget.h); a
// group ends when it is spent (the attempt in hand is dropped) or when no
// plan can rank above its best: every piece placed on the least stock area
// that can hold them, with no more sheets longer than preferred than that
// area needs (plate_stock_area_bound.h).
//
// Runs on any thread: everything it works on is its own or handed in; it
// reports through the run control and stops when its abort flag is set.
// With a work budget (nesting_run_control.h) a run is deterministic.
//
// Failures: file errors of the work files and the result raise the file
// layer's KvError; a value that the result's words cannot hold (more than
// 32,767 lines of a type, say) raises KvError. The result is written
// crash-safe at the end: a failed or aborted run leaves no result at all
// (the old one is deleted when the run starts), and its work files are
// removed.
//
// A job's run reaches the result through the job's folder as it opened it,
// and its work files through the work folder as it opened it where that is
// the job's folder (nest_work_folder.h), never by paths made from their
// names: a member's link at a folder's name gets nothing of the run. It
// stops before the old result is deleted, and before the new one is
// written, once the job's folder has left its name, and looks last after.
#include <cstdint>
#include <string>

#include "nesting/nesting_run_control.h"
#include "nesting/plate_group_budget.h"
#include "nesting/plate_nesting_items.h"
#include "nesting/plate_nesting_values.h"
#include "nesting/shearing_thresholds.h"

namespace kv {

constexpr int kMaxStockSheetsPerGroup = 75;

class OpenedJobFolder;

struct PlateNestingFileNames {
  std::string Result;
  std::string Attempt;      // .Wip
  std::string Best;         // .Bst
  std::string NonNestable;  // .Non
  // The job's folder as the run opened it, Result being a path through it;
  // none for a result in a folder only this user writes.
  const OpenedJobFolder* ResultFolder = nullptr;
};

// The result in the job's folder and the work files in the work folder, as
// the run opened them (the work folder none where it is the user's private
// temporary folder: the work files by their paths).
PlateNestingFileNames PlateNestingFilesOfJob(const OpenedJobFolder& jobFolder,
                                             const OpenedJobFolder* workFolder, int jobNumber,
                                             const std::string& workFolderPath, const std::string& startTag);

struct PlateNestingOutcome {
  bool Aborted = false;
  std::int64_t SearchSteps = 0;
  // Whole seconds of the clock (at least 1), or of the work budget.
  std::int64_t Seconds = 1;
};

PlateNestingOutcome PlateNesting(const PlateNestingJobLines& job, const TPlateNestingValues& values,
                                 const TShearingThresholds& thresholds, int intensityLevel,
                                 const PlateNestingFileNames& files, const NestingRunControl& control);

// The whole step for a job on disk: its lines, its values (or the default
// values) and thresholds, then the run, on the job's folder and the work
// folder opened for it. KvFolderMovedError, naming the job's folder, when
// it cannot be opened so or has left its name before the result changes.
PlateNestingOutcome PlateNestingOfJob(const std::string& dataRoot, int folderNumber, int jobNumber,
                                      const std::string& workFolder, const std::string& startTag,
                                      int intensityLevel, const NestingRunControl& control);

}  // namespace kv
