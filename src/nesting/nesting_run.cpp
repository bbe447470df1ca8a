/*
 * Runs the length nesting of a job from its files to its result and holds the small decisions and
 * texts around a run. LengthNestingOfJob gathers values, lines and stocks into one job object,
 * nests it in memory, and opens the folders for writing only once no abort is pending. The plate
 * engine is reached through the same pair of callables, so a caller can start either without
 * knowing its arguments. The remaining functions keep no state and serve thread choice, cleanup
 * and display.
 */
#include "nesting/nesting_run.h"

#include <algorithm>

#include "files/file_folder_ops.h"
#include "nesting/length_nest_files.h"
#include "nesting/length_nesting_input.h"
#include "nesting/length_nesting_values.h"
#include "nesting/lineal_types.h"
#include "nesting/nest_work_folder.h"
#include "shared/clock.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

bool UsesInHouseStocks(TInventorySource source) {
  return source == TInventorySource::InHouseInventory || HasTwoPasses(source);
}
bool UsesSupplierStocks(TInventorySource source) {
  return source == TInventorySource::SupplierStock ||
         source == TInventorySource::InHouseInventoryThenSupplierStock;
}

// Values from the job's file or the default file are both accepted. An unreadable file stops the
// run instead of being passed over for other values.
void ReadValues(const TNestingRunJobs& jobs, TLengthNestingValues& values) {
  std::string reason;
  switch (ReadLengthNestingValues(jobs.DataRoot, jobs.FolderNumber, jobs.JobNumber, values, &reason)) {
    case LengthNestingValuesSource::JobFile:
    case LengthNestingValuesSource::DefaultFile:
      return;
    case LengthNestingValuesSource::JobFileUnreadable:
      throw KvError(
          LengthNestingJobValuesUnreadableText(jobs.DataRoot, jobs.FolderNumber, jobs.JobNumber, reason));
    case LengthNestingValuesSource::DefaultUnreadable:
      throw KvError(LengthNestingValuesUnreadableText(jobs.DataRoot, reason));
  }
}

}  // namespace

bool NestsLinealTypes(TTypesToNest types) { return types != TTypesToNest::PlateOnly; }
bool NestsPlateTypes(TTypesToNest types) { return types != TTypesToNest::LinealOnly; }

// Gives 3 or 1, never 2: four threads with both kinds give 3, but two threads, or one kind alone,
// give 1.
int NestingRunThreadCount(int numThreads, TTypesToNest types) {
  return numThreads >= 3 && types == TTypesToNest::LinealAndPlate ? 3 : 1;
}

TLengthNestingRunResult LengthNestingOfJob(const TLengthNestingRunInput& input,
                                           const TLengthNestingRunControl& control) {
  const TNestingRunJobs& jobs = input.Jobs;
  // Both time readings must come from the same clock, so the choice is made once.
  Clock& clock = control.Limits.TimeSource != nullptr ? *control.Limits.TimeSource : CurrentClock();
  // Taken before the files are read, so the reported time includes the reading.
  const std::int64_t startMs = clock.SteadyMilliseconds();

  TLengthNestingJob job;
  job.Options = input.Options;
  ReadValues(jobs, job.Values);
  char dimension = 'E';
  TTypesPresent present{};
  ReadJobTypes(jobs.DataRoot, jobs.FolderNumber, jobs.JobNumber, dimension, present);
  job.Metric = dimension == 'M';
  // Must come before the loop below, which skips types without sorted lines.
  ReadJobSortedLinesForNesting(jobs.DataRoot, jobs.FolderNumber, jobs.JobNumber, job);
  // Stock jobs are read only for the types the job has to nest.
  const TInventorySource source = input.Options.InventorySource;
  for (int type = 1; type <= kTypeRebar; ++type) {
    const auto t = static_cast<std::size_t>(type);
    if (!IsLinealType(type) || job.SortedLines[t].empty()) continue;
    // A job number of 0 means there is no such stock job, and the type's list stays empty.
    if (UsesInHouseStocks(source) && jobs.InHouseJobNumber > 0)
      job.InHouseStocks[t] =
          ReadStockJobLines(jobs.DataRoot, jobs.InHouseFolderNumber, jobs.InHouseJobNumber, type);
    if (UsesSupplierStocks(source) && jobs.SupplierJobNumber > 0)
      job.SupplierStocks[t] =
          ReadStockJobLines(jobs.DataRoot, jobs.SupplierFolderNumber, jobs.SupplierJobNumber, type);
  }

  TLengthNestingRunResult result;
  result.Outcome = NestJobLengths(job, control);
  // With a step budget, time is counted in steps: 4500 steps at 1000 per second give 4 seconds.
  // Otherwise the clock is used, and a run of 400 milliseconds comes to 0 and is raised to 1
  // below.
  const std::int64_t seconds = control.Limits.StepsPerSecond > 0
                                   ? result.Outcome.Steps / control.Limits.StepsPerSecond
                                   : (clock.SteadyMilliseconds() - startMs) / 1000;
  result.Seconds = std::max<std::int64_t>(1, seconds);
  // Returns before any folder is opened, so an aborted nest writes nothing.
  if (result.Outcome.Aborted) return result;
  if (control.BeforeWritingResult) {
    control.BeforeWritingResult();
    // The abort is asked for again because it may have arrived during the callback; after this
    // point the files are written.
    if (control.AbortRequested && control.AbortRequested()) {
      result.Outcome.Aborted = true;
      return result;
    }
  }
  // The result and the Stocks file are written through the job's folder and
  // the work folder opened here, on the run's own thread: a member's link at
  // a folder's name gets neither, and the run stops and says so.
  const OpenedJobFolder jobFolder(jobs.DataRoot, jobs.FolderNumber);
  NamingTheJobFolder(jobFolder, [&] {
    WriteLengthNestResultFile(jobFolder.PathOf(LengthNestingResultFileName({}, 0, jobs.JobNumber)),
                              result.Outcome.Result);
    // No stocks recorded means no Stocks file is written.
    if (!result.Outcome.Stocks.empty()) {
      const auto work = OpenNestWorkFolder(JobFolderOfFile(input.StocksFileName));
      NamingTheNestWorkFolder(work.get(), [&] {
        WriteStocksFile(NestWorkFilePath(work.get(), input.StocksFileName), result.Outcome.Stocks);
        // The work folder handle can be null, and then there is nothing to look at again.
        if (work) LookLastAtJobFolder(*work);
      });
    }
    // The last look at the job folder comes after both files have been written.
    LookLastAtJobFolder(jobFolder);
  });
  return result;
}

TNestingEngines DefaultNestingEngines() {
  TNestingEngines engines;
  engines.Length = LengthNestingOfJob;
  // Unpacks the input struct into the plate engine's separate arguments.
  engines.Plate = [](const TPlateNestingRunInput& input, const NestingRunControl& control) {
    return PlateNestingOfJob(input.Jobs.DataRoot, input.Jobs.FolderNumber, input.Jobs.JobNumber,
                             input.WorkFolder, input.StartTag, input.IntensityLevel, control);
  };
  return engines;
}

void RemoveAbortedNestFiles(const std::string& dataRoot, int folderNumber, int jobNumber,
                            const std::string& stocksFileName) {
  DeleteJobNestingResults(dataRoot, folderNumber, jobNumber);
  // An empty name means the run has no Stocks file to remove.
  if (!stocksFileName.empty()) DeleteNestWorkFileWherePresent(stocksFileName);
}

std::string CountWithThousandSeparators(std::uint64_t count) {
  std::string digits = std::to_string(count);
  // Works from the right so that positions still to come are not shifted: 1234567 gets a comma at
  // 4, then at 1. Three digits or fewer get none.
  for (int pos = static_cast<int>(digits.size()) - 3; pos > 0; pos -= 3)
    digits.insert(static_cast<std::size_t>(pos), 1, ',');
  return digits;
}

std::int64_t OverallNestingSeconds(int runThreads, std::int64_t lengthSeconds, std::int64_t plateSeconds) {
  // The test matches the 3 that NestingRunThreadCount gives for engines side by side: 40 and 25
  // seconds make 40 then, and 65 one after the other.
  return runThreads > 2 ? std::max(lengthSeconds, plateSeconds) : lengthSeconds + plateSeconds;
}

std::string NestingErrorText(const std::string& error) {
  return "The following error occurred during nesting:" + LineBreak + error + DoubleLineBreak +
         "It is necessary to abort the nest, as the nesting process " + "cannot continue after this error." +
         DoubleLineBreak + "You should exit Kelvatro, and re-start " +
         "your PC.  It is possible that the next attempt at nesting this " +
         "job will succeed after you re-start your computer.  Please do " +
         "not contact Morvane Technical Support Department until " +
         "you have tried nesting the job after a re-start." + DoubleLineBreak +
         "Click the Cancel button to abort the nest...";
}

// An empty total gives 1 and avoids a division by zero. One of 300 comes to 0 and shows as 1, 150
// of 300 shows 50, and a count above the total is held at 100.
int NestingGaugePercent(int nested, int total) {
  if (total <= 0) return 1;
  // Widened to 64 bits because the product with 100 could overflow an int for large counts.
  const int percent = static_cast<int>(static_cast<std::int64_t>(nested) * 100 / total);
  return percent == 0 ? 1 : std::min(percent, 100);
}

}  // namespace kv
