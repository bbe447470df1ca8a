// The inventory update: a nest's Stocks file applied to the in-house job,
// checked on the job's files as the store reads and writes them.
#include "nesting/inventory_update.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <cerrno>
#include <functional>
#include <map>

#include "files/file_folder_ops.h"
#include "files/retrying_file_ops.h"
#include "nesting/inventory_update_fixture.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "store/item_files.h"
#include "store/item_record_codec.h"
#include "store/job_files.h"
#include "store/job_hold_lost.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/open_job.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

// Checks that applying a nest's Stocks records takes the used stocks out of an in-house job and
// puts their drops in. The first tests work in memory: records are combined into counted entries,
// and the entries are applied to a list of items. The tests built on this class go through files:
// CreateInventory and WriteStocks lay down the job and the Stocks file, the update runs, and the
// job is loaded again or its files are compared byte for byte. The later ones stop the update with
// damaged files, a lost hold, a full disk or a kill, and compare the job with a snapshot.
class InventoryUpdateTest : public InventoryJobFixture {
 protected:
  // Runs the update without a hold check; the test of the lost hold makes the call itself to pass
  // one as fourth argument. CreateInventory and WriteStocks have to run first, since the paths
  // handed over here name what they wrote.
  TInventoryUpdateResult Update() {
    return UpdateInHouseInventory(GetFolderDirectory(root_.Path(), kFolder), GetJobFileSuffix(kJob),
                                  StocksPath());
  }
  FakeSleeper sleeper_;
};

// An entry closes when the next record differs or when its count reaches 9000, so 18001 equal
// records give 9000, 9000 and 1. Records are not gathered across a different one: w, w, otherDrop,
// w gives 2, 1, 1 and keeps the order of the file.
TEST(CombineStocksRecords, EqualNeighboursAreCountedUpTo9000) {
  const TStocksRecord w = Stock(kTypeW, 7680, 1000);
  TStocksRecord otherDrop = w;
  otherDrop.DropLength = 999;
  TStocksRecord otherSuffixCase = w;
  otherSuffixCase.GradeSuffix = "x";
  // The capital X without padding. It is compared once with the small x, which must stay apart,
  // and once with the blank-padded X, which must count as the same suffix.
  TStocksRecord lowerSuffix = w;
  lowerSuffix.GradeSuffix = "X";
  TStocksRecord paddedSuffix = w;
  paddedSuffix.GradeSuffix = "X           ";
  struct Case {
    const char* name;
    std::vector<TStocksRecord> records;
    std::vector<int> counts;
  };
  const Case cases[] = {
      {"five equal records", std::vector<TStocksRecord>(5, w), {5}},
      {"9001 equal records", std::vector<TStocksRecord>(9001, w), {9000, 1}},
      {"18001 equal records", std::vector<TStocksRecord>(18001, w), {9000, 9000, 1}},
      {"another drop", {w, otherDrop, w}, {1, 1, 1}},
      {"equal only when neighbours", {w, w, otherDrop, w}, {2, 1, 1}},
      {"suffix case counts", {lowerSuffix, otherSuffixCase}, {1, 1}},
      {"trailing blanks of the suffix do not", {lowerSuffix, paddedSuffix}, {2}},
  };
  for (const Case& c : cases) {
    std::vector<int> counts;
    for (const TInventoryStocksEntry& entry : CombineStocksRecords(c.records)) counts.push_back(entry.Count);
    EXPECT_EQ(counts, c.counts) << c.name;
  }
}

// Removals take the first items in entry order that match in every field
// and still have a quantity.
TEST(ApplyStocksToInventoryLines, RemovalsTakeTheFirstMatchingItemsInEntryOrder) {
  // One row is one removal. With items of 2 and 2 and 3 to remove, the first item gives 2 and is
  // deleted, the second gives 1 and keeps 1. An item that already stood at 0 is passed over and
  // stays in the list; one brought to 0 by the removal goes.
  struct Case {
    const char* name;
    std::vector<int> quantities;  // W items of 40'-0 in entry order
    int removed;
    std::vector<int> left;
    int notFound;
  };
  const Case cases[] = {
      {"3 from 3 deletes the item", {3}, 3, {}, 0},
      {"3 from 5 leaves 2", {5}, 3, {2}, 0},
      {"3 from 2 and 2 deletes the first, leaves 1", {2, 2}, 3, {1}, 0},
      {"an item of quantity 0 is passed over", {0, 4}, 1, {0, 3}, 0},
      {"more than there is ends with the shortfall", {2, 1}, 5, {}, 2},
      {"nothing there at all", {}, 2, {}, 2},
  };
  for (const Case& c : cases) {
    TMaterialList lines;
    for (int quantity : c.quantities) lines.push_back(InventoryLine(kTypeW, quantity, 7680));
    // The equal records combine into one entry with the count c.removed, and a drop of 0 adds no
    // item, so what is left in lines comes from the removal alone.
    const auto result =
        ApplyStocksToInventoryLines(CombineStocksRecords(std::vector<TStocksRecord>(
                                        static_cast<std::size_t>(c.removed), Stock(kTypeW, 7680, 0))),
                                    lines);
    std::vector<int> left;
    for (const TMaterialItem& line : lines) left.push_back(line.Quantity);
    EXPECT_EQ(left, c.left) << c.name;
    // The list of shortfalls is empty when the whole count was found, and front() may not be
    // called on an empty vector. For 5 wanted from 2 and 1, NotFound is 2 and StocksRemoved is 3.
    const int notFound = result.Shortfalls.empty() ? 0 : result.Shortfalls.front().NotFound;
    EXPECT_EQ(notFound, c.notFound) << c.name;
    EXPECT_EQ(result.StocksRemoved, c.removed - c.notFound) << c.name;
  }
}

TEST(ApplyStocksToInventoryLines, AStockMatchesOnlyAnItemEqualInEveryField) {
  const TMaterialItem stock = InventoryLine(kTypeW, 1, 7680);
  // Eight copies of the wanted item, which the lines below change in one field each. A field left
  // out of the match would let its copy be taken in place of the equal item.
  std::vector<TMaterialItem> others(8, stock);
  others[0].ItemLength = 7679;
  others[1].Desc1 += 1;
  others[2].Desc2 += 1;
  others[3].GradePrefix = 'B';
  others[4].Grade = 50;
  others[5].GradeSuffix = "x";
  others[6].Camber = 3;
  others[7].MaterialType = kTypeS;
  TMaterialList lines = others;
  // The equal item goes in last, so the search has to pass over the eight near misses to reach it.
  lines.push_back(stock);
  const auto result = ApplyStocksToInventoryLines(CombineStocksRecords({Stock(kTypeW, 7680, 0)}), lines);
  EXPECT_EQ(lines, others) << "only the equal item, the last, was taken";
  EXPECT_TRUE(result.Shortfalls.empty());
}

TEST(ApplyStocksToInventoryLines, DropsAreRefusedAtTheLimitsOfTheTypeAndTheJob) {
  // The overflow text gives the limits as 35000 items of a type and 50000 of a job. The row "job
  // full" has 34999 W and 15001 angle items, 50000 together, with room left in the type; "both
  // full" has 35000 and 15000, and there the job limit is the one reported.
  struct Case {
    const char* name;
    int wItems, angleItems, dropType;
    TInventoryOverflowReason reason;
  };
  const Case cases[] = {
      {"room for one more", kMaxMaterialLinesOfOneType - 1, 0, kTypeW, TInventoryOverflowReason::None},
      {"type full", kMaxMaterialLinesOfOneType, 0, kTypeW, TInventoryOverflowReason::TypeLimit},
      {"job full", kMaxMaterialLinesOfOneType - 1, kMaxMaterialListLines - kMaxMaterialLinesOfOneType + 1,
       kTypeW, TInventoryOverflowReason::JobLimit},
      {"both full", kMaxMaterialLinesOfOneType, kMaxMaterialListLines - kMaxMaterialLinesOfOneType, kTypeW,
       TInventoryOverflowReason::JobLimit},
      {"another type full", kMaxMaterialLinesOfOneType, 0, kTypeAngle, TInventoryOverflowReason::None},
  };
  for (const Case& c : cases) {
    TMaterialList lines(static_cast<std::size_t>(c.wItems), InventoryLine(kTypeW, 1, 7680));
    lines.insert(lines.end(), static_cast<std::size_t>(c.angleItems), InventoryLine(kTypeAngle, 1, 7680));
    const std::size_t before = lines.size();
    // A used length of 0 removes nothing, so this record only tries to add its drop of 960.
    const auto result = ApplyStocksToInventoryLines(CombineStocksRecords({Stock(c.dropType, 0, 960)}), lines);
    EXPECT_EQ(result.OverflowReason, c.reason) << c.name;
    // A refused drop leaves the list at its old length; an accepted one adds a single item.
    EXPECT_EQ(lines.size(), before + (c.reason == TInventoryOverflowReason::None ? 1 : 0)) << c.name;
  }
  EXPECT_EQ(
      InventoryInsertionOverflowText(TInventoryOverflowReason::TypeLimit),
      "One or more items scheduled for insertion into the inventory file could not be inserted.\r\n\r\n"
      "The reason for this is that the inventory file already contained the limit of 35000 items per any one "
      "material type.\r\n\r\nInserting new items would have exceeded this limit, so the items were omitted.");
  EXPECT_NE(
      InventoryInsertionOverflowText(TInventoryOverflowReason::JobLimit).find("50000 items per any one job."),
      std::string::npos);
}

// Covers both halves of the update through the files: 8 less 5 leaves 3 in the W item where it
// stood, and the five equal drops become one item.
TEST_F(InventoryUpdateTest, FiveEqualStocksComeOutAndTheirDropsGoInAsOneItemOfFive) {
  CreateInventory({InventoryLine(kTypeW, 8, 7680), InventoryLine(kTypeAngle, 1, 2400)});
  WriteStocks(std::vector<TStocksRecord>(5, Stock(kTypeW, 7680, 1000)));
  const auto result = Update();
  EXPECT_EQ(result.StocksRemoved, 5);
  EXPECT_EQ(result.DropItemsAdded, 1);
  // Filled field by field instead of through InventoryLine, whose marks and prices a drop does not
  // carry. What is not set here must come back from the files at its default.
  TMaterialItem drop;
  drop.MaterialType = kTypeW;
  drop.Quantity = 5;
  drop.Desc1 = 1200;
  drop.Desc2 = 260;
  drop.ItemLength = 1000;
  drop.GradePrefix = 'A';
  drop.Grade = 36;
  drop.GradeSuffix = "X";
  drop.Camber = 2;
  // The order counts too: the drop stands at the end of the entry order, behind the angle, not
  // beside the other W item.
  EXPECT_EQ(LoadInventory(),
            (TMaterialList{InventoryLine(kTypeW, 3, 7680), InventoryLine(kTypeAngle, 1, 2400), drop}));
  // A finished update takes the Stocks file away, so the same stocks cannot be applied a second
  // time from it.
  EXPECT_FALSE(FileExists(StocksPath()).Present());
}

// A used length of 0 marks a stock that did not come from this inventory. The first record still
// brings its drop of 1920; the second, with a drop of 0 as well, changes nothing, so two items
// remain.
TEST_F(InventoryUpdateTest, AStockFromElsewhereRemovesNothingAndStillAddsItsDrop) {
  CreateInventory({InventoryLine(kTypeW, 2, 3840)});
  WriteStocks({Stock(kTypeW, 0, 1920), Stock(kTypeW, 0, 0)});
  const auto result = Update();
  const TMaterialList lines = LoadInventory();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], InventoryLine(kTypeW, 2, 3840));
  EXPECT_EQ(lines[1].ItemLength, 1920);
  EXPECT_EQ(lines[1].Quantity, 1);
  EXPECT_TRUE(result.Shortfalls.empty());
}

// 300 is written in two bytes, 250 in one: the record shrinks and the W
// items after it must still be read where they now are.
TEST_F(InventoryUpdateTest, AQuantityCrossing256ChangesTheRecordLengthAndLaterRecordsFollow) {
  TMaterialList lines = {InventoryLine(kTypeW, 300, 7680), InventoryLine(kTypeAngle, 1, 2400),
                         InventoryLine(kTypeW, 7, 4000, "after")};
  CreateInventory(lines);
  const std::string wFile = JobFile("Ww_0012");
  const auto sizeBefore = FileSizeByName(wFile);
  // Fifty removals bring the first item from 300 to 250, across the limit of one byte.
  std::vector<TStocksRecord> stocks(50, Stock(kTypeW, 7680, 0));
  stocks.insert(stocks.end(), 300, Stock(kTypeW, 0, 480));  // a drop item of 300
  WriteStocks(stocks);
  Update();

  // InventoryLine supplies size, grade and camber; the marks, the sequence and the prices are
  // cleared because a drop comes without them.
  TMaterialItem drop = InventoryLine(kTypeW, 300, 480);
  drop.PieceMark.clear();
  drop.MillMark.clear();
  drop.Sequence.clear();
  drop.WholePrice = drop.DecimalPrice = 0;
  lines[0].Quantity = 250;
  EXPECT_EQ(LoadInventory(), (TMaterialList{lines[0], lines[1], lines[2], drop}));
  // The W file holds the W items in entry order with the angle left out, so lines[2] follows
  // lines[0] directly and the drop comes last.
  std::vector<TMaterialItem> wItems = {lines[0], lines[2], drop};
  EXPECT_EQ(ReadFileBytes(wFile), EncodeMaterialItemFile(kTypeW, wItems));
  TMaterialItem dropAlone = drop;
  std::string dropRecord;
  EncodeMaterialItemRecord(kTypeW, dropAlone, dropRecord);
  // The first record is one byte shorter, the record of the item "after" keeps its length, and the
  // drop's record is added.
  EXPECT_EQ(FileSizeByName(wFile), sizeBefore - 1 + static_cast<std::int64_t>(dropRecord.size()));
}

// Two removals use up the one W item of 2, so its file goes, while the drop of a type the job did
// not have creates the file Cc_0012.
TEST_F(InventoryUpdateTest, ATypeLosesItsFileWithItsLastItemAndANewTypeGainsOne) {
  CreateInventory({InventoryLine(kTypeW, 2, 7680), InventoryLine(kTypeAngle, 1, 2400)});
  WriteStocks({Stock(kTypeW, 7680, 0), Stock(kTypeW, 7680, 0), Stock(kTypeC, 0, 2000)});
  Update();
  EXPECT_FALSE(FileExists(JobFile("Ww_0012")).Present());
  EXPECT_TRUE(FileExists(JobFile("Cc_0012")).Present());
  TTypesPresent present{};
  present[kTypeC] = present[kTypeAngle] = true;
  EXPECT_EQ(ReadFileBytes(JobFile("Types_0012")), JobTypesFileBytes('E', present));
  // The entry order file has one byte for an item, its type. The W byte is gone and the C byte is
  // appended after the angle.
  EXPECT_EQ(ReadFileBytes(JobFile("Unsort_0012")), (std::string{char(kTypeAngle), char(kTypeC)}));
}

// With no items left, the entry order file is removed rather than left empty, while the types file
// stays with a 0 for each of its 24 places. Loading such a job has to give an empty list, not an
// error.
TEST_F(InventoryUpdateTest, AJobEmptiedLosesItsEntryOrderFile) {
  CreateInventory({InventoryLine(kTypeW, 1, 7680)});
  WriteStocks({Stock(kTypeW, 7680, 0)});
  Update();
  EXPECT_FALSE(FileExists(JobFile("Unsort_0012")).Present());
  EXPECT_FALSE(FileExists(JobFile("Ww_0012")).Present());
  EXPECT_EQ(ReadFileBytes(JobFile("Types_0012")), "E" + std::string(24, '0'));
  EXPECT_TRUE(LoadInventory().empty());
}

TEST_F(InventoryUpdateTest, StocksNoLongerThereAreListedAndTheRestIsDone) {
  CreateInventory({InventoryLine(kTypeW, 2, 7680)});
  WriteStocks(
      {Stock(kTypeW, 7680, 0), Stock(kTypeW, 7680, 0), Stock(kTypeW, 7680, 0), Stock(kTypeW, 3840, 960)});
  const auto result = Update();
  // Two entries fall short: three stocks of 7680 met a quantity of 2, and no item of 3840 was
  // there. Neither stops the update, and the drop of 960 is added although its stock was not
  // found.
  ASSERT_EQ(result.Shortfalls.size(), 2u);
  EXPECT_EQ(result.Shortfalls[0].NotFound, 1);
  EXPECT_EQ(result.Shortfalls[0].Entry.UsedLength, 7680);
  EXPECT_EQ(result.Shortfalls[1].NotFound, 1);
  const TMaterialList lines = LoadInventory();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].ItemLength, 960);
  const std::string text = InventoryShortfallText(result.Shortfalls);
  // Lengths are in sixteenths of an inch: 7680 is 480 inches or 40'-0, and 3840 is 20'-0. The
  // number in front is the count not found, 1, not the 3 that were wanted.
  EXPECT_NE(text.find("1 x W Shape, 40'-0"), std::string::npos) << text;
  EXPECT_NE(text.find("1 x W Shape, 20'-0"), std::string::npos) << text;
}

// Whatever stops the update before the end leaves the job and the Stocks file
// as they were.
TEST_F(InventoryUpdateTest, AFailureLeavesTheJobAndTheStocksFileAsTheyWere) {
  struct Case {
    const char* name;
    // Damages one file after the job and the Stocks file were written whole.
    std::function<void(InventoryUpdateTest&)> spoil;
  };
  const Case cases[] = {
      {"an item file cut inside a record",
       [](InventoryUpdateTest& t) {
         std::string bytes = ReadFileBytes(t.JobFile("Ww_0012"));
         WriteFileBytes(t.JobFile("Ww_0012"), bytes.substr(0, bytes.size() - 3));
       }},
      {"an entry order that lists an item too many",
       [](InventoryUpdateTest& t) {
         // Adds a third W to the entry order of a job whose W file has two records.
         WriteFileBytes(t.JobFile("Unsort_0012"), ReadFileBytes(t.JobFile("Unsort_0012")) + char(kTypeW));
       }},
      {"a Stocks file cut inside a record",
       [](InventoryUpdateTest& t) {
         // A Stocks record takes 42 bytes, so 40 bytes end two short of the single record.
         WriteFileBytes(t.StocksPath(), ReadFileBytes(t.StocksPath()).substr(0, 40));
       }},
  };
  for (const Case& c : cases) {
    // Written anew in each round, because the round before left a damaged file behind.
    CreateInventory({InventoryLine(kTypeW, 2, 7680), InventoryLine(kTypeW, 1, 3840)});
    WriteStocks({Stock(kTypeW, 7680, 960)});
    c.spoil(*this);
    // Taken after the damage, so the comparison below asks that the update changed nothing
    // further, not that it repaired the file.
    const auto job = JobFolderContent();
    const std::string stocks = ReadFileBytes(StocksPath());
    EXPECT_THROW(Update(), KvError) << c.name;
    EXPECT_EQ(JobFolderContent(), job) << c.name;
    EXPECT_EQ(ReadFileBytes(StocksPath()), stocks) << c.name;
  }
}

// The update writes the in-house job only while this program holds it
// (held into the open job's slot 2, as the nest's inventory source): once
// that hold was lost and another user took the job, nothing of it changes,
// the Stocks file stays, and the user is told why.
TEST_F(InventoryUpdateTest, AnInHouseJobHeldByAnotherUserIsNotUpdated) {
  // The round with the hold standing is the counterpart: the same call with the same check must go
  // through, which shows that the lost hold is what stops the other round.
  for (const bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "the hold lost" : "the hold standing");
    CreateInventory({InventoryLine(kTypeW, 2, 7680)});
    WriteStocks({Stock(kTypeW, 7680, 960)});
    OpenJob open;
    open.RootDir = root_.Path();
    TFolderAndJobCombo& slot = open.FolderAndJobSlots[kSecondJobSlot];
    slot.Folder.Index = kFolder;
    slot.Job.Index = kJob;
    slot.Job.Name = "In-House Stock";
    // Fills the lock file and the mark of the slot, which the slot's hold check below is made for.
    ASSERT_TRUE(LockJob(root_.Path(), kFolder, kJob, open.JobLockFiles[kSecondJobSlot],
                        open.JobLockMarks[kSecondJobSlot]));
    FileVariable other(FileKind::Untyped);
    if (lost) {
      // Closing the file gives up the lock while the slot still looks held, as its mark stays. The
      // second LockJob, through a file variable of its own, then plays the other user.
      CloseFileIgnoringErrors(open.JobLockFiles[kSecondJobSlot]);
      ASSERT_TRUE(LockJob(root_.Path(), kFolder, kJob, other));
    }
    const auto job = JobFolderContent();
    const std::string stocks = ReadFileBytes(StocksPath());
    const auto update = [&] {
      return UpdateInHouseInventory(GetFolderDirectory(root_.Path(), kFolder), GetJobFileSuffix(kJob),
                                    StocksPath(), open.SlotHoldCheck(kSecondJobSlot));
    };
    if (lost) {
      try {
        update();
        ADD_FAILURE() << "the update wrote a job held by another user";
      } catch (const KvJobHoldLostError& e) {
        // The message names the job by the name set in the slot, so the slot has to be filled
        // before the update runs.
        EXPECT_EQ(e.Message(), TargetJobHoldLostText("In-House Stock"));
      }
      EXPECT_EQ(JobFolderContent(), job);
      EXPECT_EQ(ReadFileBytes(StocksPath()), stocks);
      EXPECT_TRUE(JobIsLocked(root_.Path(), kFolder, kJob)) << "the other user's hold stands";
    } else {
      EXPECT_EQ(update().StocksRemoved, 1);
      EXPECT_NE(JobFolderContent(), job);
    }
    TFolderAndJobCombo record = slot;
    // Releases the lock through the variable that holds it in this round; a lock left standing
    // would make LockJob fail in the next one.
    UnlockJob(record, lost ? other : open.JobLockFiles[kSecondJobSlot]);
  }
}

TEST_F(InventoryUpdateTest, AFullDiskLeavesTheOldJob) {
  CreateInventory({InventoryLine(kTypeW, 2, 7680), InventoryLine(kTypeAngle, 1, 2400)});
  WriteStocks({Stock(kTypeW, 7680, 960), Stock(kTypeC, 0, 2000)});
  const auto job = JobFolderContent();
  {
    // The block ends the injector's life before the lock is taken and the clean-up runs, so the
    // failing writes hit the update alone.
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Write, ENOSPC, 1000);
    EXPECT_THROW(Update(), KvError);
  }
  FileVariable lock;
  ASSERT_TRUE(LockJob(root_.Path(), kFolder, kJob, lock));
  // The broken save may leave files of its own in the folder. They are removed under the job's
  // lock, and after that the folder must equal the snapshot, with no file more or less.
  RemoveAbandonedJobSaveFiles(root_.Path(), kFolder, kJob);
  EXPECT_EQ(JobFolderContent(), job);
  EXPECT_TRUE(FileExists(StocksPath()).Present());
  TFolderAndJobCombo record;
  record.Folder.Index = kFolder;
  record.Job.Index = kJob;
  UnlockJob(record, lock);
}

// The update in a process of its own, killed before each rename it makes
// (the journal's, each file's put in place, each crash-safe save's): the
// next holder of the job's lock finds the old job or the new one.
TEST_F(InventoryUpdateTest, AKilledUpdateLeavesTheOldInventoryJobOrTheNewOne) {
  const TMaterialList start = {InventoryLine(kTypeW, 300, 7680), InventoryLine(kTypeAngle, 1, 2400),
                               InventoryLine(kTypeW, 2, 3840)};
  const std::vector<TStocksRecord> stocks = {Stock(kTypeW, 7680, 0), Stock(kTypeW, 3840, 0),
                                             Stock(kTypeW, 3840, 0), Stock(kTypeC, 0, 2000)};
  CreateInventory(start);
  WriteStocks(stocks);
  // One undisturbed update supplies the second of the two contents that a killed run may leave.
  // The ASSERT_NE keeps them distinct, since a run could not be told old from new otherwise.
  const auto oldJob = JobFolderContent();
  Update();
  const auto newJob = JobFolderContent();
  ASSERT_NE(oldJob, newJob);

  const QString helper = QStringLiteral(KV_TEST_HELPERS_DIR "/kv_inventoryop");
  int oldSeen = 0;
  int newSeen = 0;
  bool finished = false;
  // The helper is given n, the rename it is to stop before. The loop ends with the first n that
  // the update does not reach, when the helper prints "updated"; 60 is the bound should that never
  // happen.
  for (int n = 1; n <= 60 && !finished; ++n) {
    RestoreJobFolder(oldJob);
    // Needed in each round, as a run that reached its end has removed the Stocks file.
    WriteStocks(stocks);
    QProcess process;
    process.start(helper, {"update-kill", QString::fromStdString(root_.Path()), QString::number(kFolder),
                           QString::number(kJob), QString::fromStdString(StocksPath()), QString::number(n)});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    finished = QString::fromUtf8(process.readAllStandardOutput()).trimmed() == "updated";

    FileVariable lock;
    // Taking the lock also shows that the killed process left none standing. Lock and clean-up
    // come before the comparison, since the next holder of the job sees the folder after them.
    ASSERT_TRUE(LockJob(root_.Path(), kFolder, kJob, lock));
    RemoveAbandonedJobSaveFiles(root_.Path(), kFolder, kJob);
    const auto after = JobFolderContent();
    if (after == oldJob) ++oldSeen;
    if (after == newJob) ++newSeen;
    EXPECT_TRUE(after == oldJob || after == newJob) << "killed before rename " << n;
    TFolderAndJobCombo record;
    record.Folder.Index = kFolder;
    record.Job.Index = kJob;
    UnlockJob(record, lock);
  }
  EXPECT_TRUE(finished) << "the update never ran to its end";
  EXPECT_GT(oldSeen, 0);
  // The undisturbed last round accounts for one new job, so a second one must come from a run that
  // was killed and still ended in the new job.
  EXPECT_GT(newSeen, 1) << "no kill fell after the journal and before the end";
}

}  // namespace
}  // namespace kv::test
