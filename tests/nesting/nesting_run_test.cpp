// The nesting run without its window: how many engine threads it uses, the
// length nesting of a job on disk with each stock source, what an abort
// removes, the progress board read while an engine writes it, the stock-list
// slots a change of source releases, and the summary's numbers.
#include "nesting/nesting_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "nesting/length_nest_files.h"
#include "nesting/nest_material_sources.h"
#include "nesting/nest_run_fixture.h"
#include "nesting/nesting_progress_board.h"
#include "shared/date_time.h"
#include "shared/kv_error.h"
#include "store/data_tree.h"
#include "store/job_locks.h"
#include "support/error_message_of.h"
#include "support/fake_sleeper.h"
#include "support/folder_directory.h"

namespace kv::test {
namespace {

using S = TInventorySource;
using M = TInventoryAddBackMode;

// The table pins both sides of the jump. With both kinds the count goes from 1 at two cores
// straight to 3 at three, and a fourth core adds nothing. With a single kind it stays at 1 even
// where the cores would allow more.
TEST(NestingRunThreads, TwoEnginesRunSideBySideOnlyWithThreeCoresAndBothKinds) {
  struct Case {
    int cores;
    TTypesToNest kinds;
    int threads;
  };
  for (const Case c : {Case{3, TTypesToNest::LinealAndPlate, 3}, Case{4, TTypesToNest::LinealAndPlate, 3},
                       Case{3, TTypesToNest::LinealOnly, 1}, Case{3, TTypesToNest::PlateOnly, 1},
                       Case{2, TTypesToNest::LinealAndPlate, 1}, Case{1, TTypesToNest::LinealAndPlate, 1}}) {
    EXPECT_EQ(NestingRunThreadCount(c.cores, c.kinds), c.threads) << c.cores << " cores";
  }
}

TEST(NestingRunTexts, CountsTimesAndTheGauge) {
  // The cases sit on the edges of the grouping: 999 takes no comma, 1000 takes its first, and
  // 1234567 needs two. 100000 shows that a group made only of zeros keeps all its digits.
  EXPECT_EQ(CountWithThousandSeparators(0), "0");
  EXPECT_EQ(CountWithThousandSeparators(999), "999");
  EXPECT_EQ(CountWithThousandSeparators(1000), "1,000");
  EXPECT_EQ(CountWithThousandSeparators(1234567), "1,234,567");
  EXPECT_EQ(CountWithThousandSeparators(100000), "100,000");
  // Side by side the longer engine's time; one after the other the sum.
  EXPECT_EQ(OverallNestingSeconds(3, 40, 70), 70);
  // The first argument takes the thread counts tested above: with 3 the answer is the larger of 40
  // and 70, with 1 it is 40 + 70 = 110.
  EXPECT_EQ(OverallNestingSeconds(1, 40, 70), 110);
  // The gauge has a floor of 1, so 0 of 50 shows 1 and not 0. A total of 0 gives the same 1, which
  // also means the count is never divided by zero.
  EXPECT_EQ(NestingGaugePercent(0, 50), 1);
  EXPECT_EQ(NestingGaugePercent(25, 50), 50);
  EXPECT_EQ(NestingGaugePercent(49, 50), 98);
  EXPECT_EQ(NestingGaugePercent(50, 50), 100);
  EXPECT_EQ(NestingGaugePercent(3, 0), 1);
}

class LengthNestingOfJobTest : public ::testing::Test {
 protected:
  // Each stock source has lengths of its own: 32 feet in the in-house job, 25 feet in the supplier
  // job, and 20 and 40 feet expected of the standard stocks. The stock lengths in a result
  // therefore tell which source was cut from.
  void SetUp() override {
    job.Write({Beam("B1", 3, 10 * kNestFoot), Beam("B2", 2, 7 * kNestFoot)});
    job.Sort();
    job.WriteStockJob(kInHouseJob, {Beam("", 4, 32 * kNestFoot)});
    job.WriteStockJob(kSupplierJob, {Beam("", 9, 25 * kNestFoot)});
  }
  // Both stock jobs are named whatever the source, so only InventorySource decides which one is
  // used. The remove flag also picks the add-back mode, so in-house drops go back only when
  // in-house stocks are taken out.
  TLengthNestingRunInput Input(S source, bool remove) const {
    TLengthNestingRunInput input;
    input.Jobs = {job.root.Path(), kNestFolder,  kNestJob,    kStockFolder,
                  kInHouseJob,     kStockFolder, kSupplierJob};
    input.Options.InventorySource = source;
    input.Options.RemoveInHouseStocks = remove;
    input.Options.InventoryAddBackMode = remove ? M::InHouseDropsOnly : M::NoDrops;
    input.Options.MinDropLengthToAddBackInFeet = 0;
    input.StocksFileName = GetFolderDirectory(job.root.Path(), kNestFolder) + "/77_Stocks._0005";
    return input;
  }
  TLengthNestingRunControl Control() const {
    TLengthNestingRunControl control;
    // Seconds are derived from the engine's step count at this rate, which lets the tests check
    // them exactly instead of against a clock.
    control.Limits.StepsPerSecond = 1000;
    return control;
  }

  FakeSleeper sleeper;
  NestJobOnDisk job;
};

// The Stocks file keeps a grade suffix blank-padded to its 12 characters.
std::vector<TStocksRecord> AsWritten(std::vector<TStocksRecord> records) {
  // The argument is a copy, so the outcome being compared stays as the nest returned it. A
  // one-character suffix gains 11 blanks here; one longer than 12 would be cut.
  for (TStocksRecord& r : records) r.GradeSuffix.resize(12, ' ');
  return records;
}

TEST_F(LengthNestingOfJobTest, EachSourceCutsFromItsOwnStocksAndTheFilesHoldTheOutcome) {
  struct Case {
    S source;
    bool remove;
    std::vector<int> stockLengths;
    bool stocksFile;
  };
  for (const Case& c : {Case{S::StandardStocks, false, {20 * kNestFoot, 40 * kNestFoot}, false},
                        Case{S::InHouseInventory, true, {32 * kNestFoot}, true},
                        Case{S::SupplierStock, false, {25 * kNestFoot}, false}}) {
    SCOPED_TRACE(static_cast<int>(c.source));
    const TLengthNestingRunInput input = Input(c.source, c.remove);
    // All three cases run on the same job on disk, and the in-house case leaves a Stocks file
    // behind. Without this delete the supplier case would find that file and fail its check that
    // none is present.
    DeleteFileIfPresent(input.StocksFileName, true);
    const TLengthNestingRunResult run = LengthNestingOfJob(input, Control());
    ASSERT_FALSE(run.Outcome.Aborted) << run.Outcome.AbortMessage;
    // These are ASSERTs because the lines below index Types[0] and Groups[0], which is undefined
    // on an empty vector.
    ASSERT_EQ(run.Outcome.Result.Types.size(), 1u);
    ASSERT_FALSE(run.Outcome.Result.Types[0].Groups.empty());
    EXPECT_EQ(run.Outcome.Result.Types[0].Groups[0].StockLengths, c.stockLengths);
    EXPECT_EQ(DecodeLengthNestResult(ReadFileBytes(job.LengthResult())), run.Outcome.Result);
    EXPECT_EQ(FileExists(input.StocksFileName).Present(), c.stocksFile);
    EXPECT_EQ(run.Outcome.UpdateInventory, c.stocksFile);
    if (c.stocksFile) {
      EXPECT_EQ(DecodeStocksRecords(ReadFileBytes(input.StocksFileName)), AsWritten(run.Outcome.Stocks));
    }
    EXPECT_GE(run.Seconds, 1);
    // The division drops the fraction and the result is at least 1: 2500 steps give 2 seconds, 400
    // steps give 0 and are reported as 1.
    EXPECT_EQ(run.Seconds, std::max<std::int64_t>(1, run.Outcome.Steps / 1000));
  }
}

TEST_F(LengthNestingOfJobTest, AnAbortedNestWritesNoFiles) {
  TLengthNestingRunControl control = Control();
  // The abort is requested from the first time the engine asks. The in-house source with removal
  // is used because a finished nest of that kind writes both files, so their absence here is due
  // to the abort.
  control.AbortRequested = [] { return true; };
  const TLengthNestingRunInput input = Input(S::InHouseInventory, true);
  EXPECT_TRUE(LengthNestingOfJob(input, control).Outcome.Aborted);
  EXPECT_FALSE(FileExists(job.LengthResult()).Present());
  EXPECT_FALSE(FileExists(input.StocksFileName).Present());
}

TEST_F(LengthNestingOfJobTest, ValuesThatCannotBeReadStopTheNestWithTheEditorsMessage) {
  DeleteFileVerified(GetLengthNestingValuesPath(job.root.Path(), kNestFolder, kNestJob), true);
  // The failure arrives as an exception, not as an aborted outcome, and its text carries the
  // system's own reason for the failed open.
  EXPECT_EQ(MessageOf([&] { LengthNestingOfJob(Input(S::StandardStocks, false), Control()); }),
            LengthNestingValuesUnreadableText(job.root.Path(), "No such file or directory"));
  EXPECT_FALSE(FileExists(job.LengthResult()).Present());
}

TEST_F(LengthNestingOfJobTest, AnAbortRemovesTheResultsAndTheStocksFileAndNothingElse) {
  const TLengthNestingRunInput input = Input(S::InHouseInventory, true);
  // The listing is taken before the nest runs, so the final comparison catches both a file left
  // over and a job file removed by mistake.
  const auto before = job.FolderFiles();
  ASSERT_FALSE(LengthNestingOfJob(input, Control()).Outcome.Aborted);
  // Only the length nest ran, so the plate result is written by hand to give the removal something
  // to delete.
  WriteFileBytes(job.PlateResult(), std::string(6, '\0'));
  ASSERT_TRUE(FileExists(input.StocksFileName).Present());
  RemoveAbortedNestFiles(job.root.Path(), kNestFolder, kNestJob, input.StocksFileName);
  EXPECT_FALSE(FileExists(job.LengthResult()).Present());
  EXPECT_FALSE(FileExists(job.PlateResult()).Present());
  EXPECT_FALSE(FileExists(input.StocksFileName).Present());
  EXPECT_EQ(job.FolderFiles(), before);
}

// A reader on another thread never sees a type with another type's totals,
// nor counts that run backwards, however the writer's publishing falls.
TEST(NestingProgressBoard, AReaderSeesOnlyWholeStates) {
  TEngineProgressBoard board;
  std::atomic<bool> done{false};
  std::thread engine([&] {
    board.SetRunning(true);
    // Every published number follows from the type, so a mixed state shows: type 7 must come with
    // 70 items in total and with 0 or 7 groups, and type 7 with 60 items would be a torn read.
    for (int type = 1; type <= 200; ++type) {
      board.PublishType(type, type * 10, 0);
      for (int nested = 1; nested <= type * 10; nested += 3) {
        board.PublishGroup(type);
        board.PublishItemsNested(nested);
        board.PublishPasses(static_cast<std::uint64_t>(nested),
                            static_cast<std::uint64_t>(type) * 1000 + nested);
      }
    }
    board.SetRunning(false);
    done = true;
  });
  int reads = 0;
  std::uint64_t lastSerial = 0;
  // Reading goes on until the writer has finished and at least 1000 reads were made, so a writer
  // that ends early still leaves the reader its full count.
  while (!done.load() || reads < 1000) {
    const TEngineProgressView view = board.Read();
    ++reads;
    // Type 0 is the board before the first PublishType, when there are no totals to check.
    if (view.MaterialType == 0) continue;
    ASSERT_EQ(view.TotalItems, view.MaterialType * 10);
    ASSERT_LE(view.ItemsNested, view.TotalItems);
    ASSERT_TRUE(view.GroupCount == 0 || view.GroupCount == view.MaterialType);
    // lastSerial is not reset when the type changes, so the serial must not fall across types
    // either.
    ASSERT_GE(view.GroupSerial, lastSerial);
    lastSerial = view.GroupSerial;
  }
  engine.join();
  const TEngineProgressView last = board.Read();
  EXPECT_FALSE(last.Running);
  EXPECT_EQ(last.MaterialType, 200);
  // The last type has 2000 items and the count climbs 1, 4, 7 and so on, so the last value
  // published is 1 + 3 * 666 = 1999. It stays readable after the engine stops running.
  EXPECT_EQ(last.ItemsNested, 1999);
}

// The stock-list slots a change of source releases, and what it resets.
class SourceRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForceDirectoriesWithRetries(root.Path() + "/Data");
    test::CreateFolderDirectory(root.Path(), kStockFolder);
    openJob.RootDir = root.Path();
  }
  // Runs even when an ASSERT ends the test early, and before the fixture's temporary folder is
  // destroyed, so no job lock outlives its folder.
  void TearDown() override { ReleaseStockListSlots(openJob); }
  // Fills the slot's record and takes the job's lock together, since a release has to undo both. A
  // job index of 0 marks an empty slot.
  void Hold(int slot, int job) {
    auto& record = openJob.FolderAndJobSlots[static_cast<std::size_t>(slot)];
    record.Folder.Index = kStockFolder;
    record.Job.Index = job;
    ASSERT_TRUE(
        LockJob(root.Path(), kStockFolder, job, openJob.JobLockFiles[static_cast<std::size_t>(slot)]));
  }
  bool Locked(int job) const { return JobIsLocked(root.Path(), kStockFolder, job); }

  TempFolder root;
  OpenJob openJob;
};

TEST_F(SourceRulesTest, AChangeOfSourceReleasesTheJobsTheOldSourceHeldForAnotherUse) {
  struct Case {
    S from;
    bool slot3;  // the old source held a supplier job in slot 3
    S to;
    bool keeps2, keeps3;
    M modeAfter;
    bool beginNest;
  };
  // Slot 2 always holds job 1; slot 3, when held, job 2. The mode before is
  // in-house and supplier drops.
  const Case cases[] = {
      {S::InHouseInventoryThenSupplierStock, true, S::InHouseInventory, true, false, M::InHouseDropsOnly,
       true},
      {S::InHouseInventoryThenSupplierStock, true, S::InHouseInventoryThenStandardStocks, true, false,
       M::InHouseDropsOnly, true},
      {S::InHouseInventoryThenSupplierStock, true, S::SupplierStock, false, false, M::NoDrops, false},
      {S::SupplierStock, false, S::InHouseInventory, false, false, M::InHouseAndSupplierDrops, false},
      {S::SupplierStock, false, S::InHouseInventoryThenSupplierStock, false, false,
       M::InHouseAndSupplierDrops, false},
      {S::InHouseInventory, false, S::SupplierStock, false, false, M::NoDrops, false},
      // An in-house job never serves as the supplier list.
      {S::InHouseInventoryThenStandardStocks, false, S::SupplierStock, false, false, M::NoDrops, false},
      {S::InHouseInventory, false, S::InHouseInventoryThenSupplierStock, true, false,
       M::InHouseAndSupplierDrops, false},
      {S::InHouseInventory, false, S::InHouseInventoryThenStandardStocks, true, false,
       M::InHouseAndSupplierDrops, true},
      {S::InHouseInventoryThenSupplierStock, true, S::StandardStocks, false, false, M::NoDrops, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.from)) + " -> " + std::to_string(static_cast<int>(c.to)));
    Hold(kSecondJobSlot, kInHouseJob);
    if (c.slot3) Hold(kSupplierStockSlot, kSupplierJob);
    // The choices start with everything switched on, so that each reset shows. The minimum drop
    // length of 7 must survive every change of source.
    TInventoryChoices choices;
    choices.InventorySource = c.from;
    choices.RemoveInHouseStocks = true;
    choices.RemoveInHouseStocksButtonCheckedAtLeastOnceForCurrentInventorySource = true;
    choices.InventoryAddBackMode = M::InHouseAndSupplierDrops;
    choices.MinDropLengthToAddBack = 7;
    ChangeInventorySource(openJob, choices, c.to);
    EXPECT_EQ(choices.InventorySource, c.to);
    // The add-back mode falls to NoDrops when the new source has no in-house stocks. It narrows to
    // in-house drops when a supplier job in slot 3 is let go but in-house stocks stay, and is
    // otherwise left alone.
    EXPECT_EQ(choices.InventoryAddBackMode, c.modeAfter);
    EXPECT_FALSE(choices.RemoveInHouseStocksButtonCheckedAtLeastOnceForCurrentInventorySource);
    EXPECT_EQ(choices.MinDropLengthToAddBack, 7);
    EXPECT_EQ(choices.RemoveInHouseStocks, c.to != S::SupplierStock && c.to != S::StandardStocks);
    // The lock and the slot's record are checked separately: clearing the index alone would leave
    // the job locked, and unlocking alone would leave the slot naming a job it no longer holds.
    EXPECT_EQ(Locked(kInHouseJob), c.keeps2);
    EXPECT_EQ(openJob.Slot(kSecondJobSlot).Job.Index != 0, c.keeps2);
    EXPECT_EQ(Locked(kSupplierJob), c.keeps3);
    EXPECT_EQ(openJob.Slot(kSupplierStockSlot).Job.Index != 0, c.keeps3);
    EXPECT_EQ(OkToEnableBeginNestButton(openJob, c.to), c.beginNest);
    // The next case holds the same two jobs again, so each pass has to end with both locks free.
    ReleaseStockListSlots(openJob);
    EXPECT_FALSE(Locked(kInHouseJob));
    EXPECT_FALSE(Locked(kSupplierJob));
  }
}

TEST_F(SourceRulesTest, APlateOnlyNestDropsEveryInventoryChoice) {
  Hold(kSecondJobSlot, kInHouseJob);
  Hold(kSupplierStockSlot, kSupplierJob);
  TInventoryChoices choices;
  choices.InventorySource = S::InHouseInventoryThenSupplierStock;
  choices.RemoveInHouseStocks = true;
  choices.InventoryAddBackMode = M::InHouseAndSupplierDrops;
  ClearInventoryChoicesForPlateOnly(openJob, choices);
  EXPECT_EQ(choices.InventorySource, S::StandardStocks);
  EXPECT_FALSE(choices.RemoveInHouseStocks);
  EXPECT_EQ(choices.InventoryAddBackMode, M::NoDrops);
  EXPECT_FALSE(Locked(kInHouseJob));
  EXPECT_FALSE(Locked(kSupplierJob));
}

TEST(NestingCores, TheProcessorsLessOneAtLeastOneAtMostThree) {
  // The count is the processors less one, held between 1 and 3: one processor gives 0, raised to
  // 1, and 64 give 63, cut to 3. Two engines side by side need three cores, so by default they
  // need four processors.
  for (const auto& [processors, cores] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{3, 2}, std::pair{4, 3},
                                          std::pair{8, 3}, std::pair{64, 3}})
    EXPECT_EQ(DefaultNestingCores(processors), cores) << processors;
}

}  // namespace
}  // namespace kv::test
