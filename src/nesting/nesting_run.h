#pragma once
// One nest of a job as the progress window runs it, without the window: the
// options the Nest Material dialog hands over, how many engine threads the
// run uses, the length nesting of a job on disk (read its lines, stocks and
// values, nest, write the result and the Stocks file), what an aborted nest
// removes, and the texts of the closing summary.
//
// Each engine works on its own copy of its input: the length nesting reads
// the job's files on the thread that runs it and shares nothing with the
// plate nesting but the abort flag. Files are written crash-safe
// (length_nest_files.h); an aborted or failed length nesting writes none.
//
// Failures: file errors of the store and the file layer propagate as
// KvError; unreadable length-nesting values raise KvError with the values
// editor's message.
#include <cstdint>
#include <functional>
#include <string>

#include "nesting/length_nesting.h"
#include "nesting/nesting_run_control.h"
#include "nesting/plate_nesting_engine.h"
#include "store/store_types.h"

namespace kv {

// The options of a nest as the Nest Material dialog fills them.
struct TNestingRunOptions {
  TInventorySource InventorySource = TInventorySource::StandardStocks;
  bool RemoveInHouseStocks = false;
  TInventoryAddBackMode InventoryAddBackMode = TInventoryAddBackMode::NoDrops;
  int MinDropLengthToAddBackInFeet = 5;
  // Passed through to the inventory update.
  std::string InventoryDriveAndPath;
  std::string InHouseInventoryJobFilenameSuffix;
  std::string SupplierStockJobFilenameSuffix;
  int IntensityLevel = 3;
  int NumThreads = 1;
  TTypesToNest TypesToNest = TTypesToNest::LinealOnly;
};

// The jobs of a nest by folder and job number: the open job, and the stock
// jobs the source needs (0 when none): the in-house inventory job and the
// supplier stock job.
struct TNestingRunJobs {
  std::string DataRoot;
  int FolderNumber = 0;
  int JobNumber = 0;
  int InHouseFolderNumber = 0;
  int InHouseJobNumber = 0;
  int SupplierFolderNumber = 0;
  int SupplierJobNumber = 0;
};

bool NestsLinealTypes(TTypesToNest types);
bool NestsPlateTypes(TTypesToNest types);

// The engine threads of a run: 3 (the two engines side by side) only when
// three or more cores are allowed and both kinds of material are nested;
// else 1 (one engine after the other).
int NestingRunThreadCount(int numThreads, TTypesToNest types);

// What the length nesting of a job needs besides the run control.
struct TLengthNestingRunInput {
  TNestingRunJobs Jobs;
  TLengthNestingOptions Options;
  std::string StocksFileName;
};

struct TLengthNestingRunResult {
  TLengthNestingOutcome Outcome;
  std::int64_t Seconds = 1;  // whole seconds of the clock or of the work budget, at least 1
};

// Reads the job, nests it and, unless aborted, writes the job's result file
// and (when the nest recorded any) the Stocks file, through the job's folder
// and the work folder opened for the writes (nest_work_folder.h):
// KvFolderMovedError, naming the folder, when one cannot be opened so or
// has left its name.
TLengthNestingRunResult LengthNestingOfJob(const TLengthNestingRunInput& input,
                                           const TLengthNestingRunControl& control);

// The two engines a run calls; tests wrap or replace them. Both are called
// on engine threads.
struct TPlateNestingRunInput {
  TNestingRunJobs Jobs;
  std::string WorkFolder;
  std::string StartTag;
  int IntensityLevel = 3;
};
struct TNestingEngines {
  std::function<TLengthNestingRunResult(const TLengthNestingRunInput&, const TLengthNestingRunControl&)>
      Length;
  std::function<PlateNestingOutcome(const TPlateNestingRunInput&, const NestingRunControl&)> Plate;
  // Above 0: every time budget is counted in search steps, this many to a
  // second, so a run gives the same result on any machine (tests).
  std::int64_t WorkStepsPerSecond = 0;
};
// The real engines, in real time.
TNestingEngines DefaultNestingEngines();

// After an abort: the job's nesting results and the run's Stocks file are
// removed, through the folders opened for it (nothing where no folder
// stands at the job's folder's name). Raises the file layer's error when
// one cannot be, KvFolderMovedError when a folder has left its name.
void RemoveAbortedNestFiles(const std::string& dataRoot, int folderNumber, int jobNumber,
                            const std::string& stocksFileName);

// A count with thousands separators: "1,234,567".
std::string CountWithThousandSeparators(std::uint64_t count);

// The overall time of a nest of both kinds: the longer engine's when they
// ran side by side, their sum when one ran after the other.
std::int64_t OverallNestingSeconds(int runThreads, std::int64_t lengthSeconds, std::int64_t plateSeconds);

// The run's error dialog text for an error that ended it.
std::string NestingErrorText(const std::string& error);

// The gauge: nested / total as a whole percent, shown as 1 when it comes to 0.
int NestingGaugePercent(int nested, int total);

}  // namespace kv
