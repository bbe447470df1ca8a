// Merging a second job into the open job on disk: the merged files byte for
// byte, the limits, the histories kept, dropped or inherited, shipped-mark
// conflicts, and refusals and failures that leave every file as it was.
#include "store/job_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "files/file_folder_ops.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "store/data_tree.h"
#include "store/helpers/store_fixtures.h"
#include "store/item_record_codec.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/shipping_history_fixture.h"
#include "support/error_message_of.h"
#include "support/fake_sleeper.h"
#include "support/folder_directory.h"
#include "support/scripted_user_messages.h"
#include "support/stat_fault_sweep.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using test::BlankHeaderTicket;
using test::StoreLine;

// Builds the expected bytes of one item file: a two-byte count, high byte first, then the records
// of the given type in list order, with the whole pass repeated for each copy. The count covers
// the copies too, so 10 W shapes with copies 3 give a head of 00 1E. Lines of other types are
// passed over, which lets a test hand in a job's mixed list.
std::string ItemFileBytes(const TMaterialList& lines, int type, int copies = 1) {
  int count = 0;
  std::string records;
  for (int i = 0; i < copies; ++i) {
    for (TMaterialItem line : lines) {
      if (line.MaterialType != type) continue;
      ++count;
      EncodeMaterialItemRecord(type, line, records);
    }
  }
  return std::string{static_cast<char>(count >> 8), static_cast<char>(count & 0xFF)} + records;
}

// Takes a snapshot of a folder as file name to bytes, leaving subfolders out. Comparing two
// snapshots shows changed bytes and also files added or removed, so a refused merge that leaves a
// stray file behind is caught as well.
std::map<std::string, std::string> FolderContent(const std::string& folder) {
  std::map<std::string, std::string> content;
  for (const FolderEntry& entry : ListFolderEntries(folder))
    if (!entry.isFolder) content[entry.name] = test::ReadFileBytes(folder + "/" + entry.name);
  return content;
}

TFolderAndJobCombo Record(int folder, const std::string& folderName, int job, const std::string& jobName) {
  TFolderAndJobCombo record;
  record.Folder.Index = folder;
  record.Folder.Name = folderName;
  record.Job.Index = job;
  record.Job.Name = jobName;
  return record;
}

// Numbers the marks from 1 and gives each line its own values: Lines(kTypeW, "M", 2) holds M1 with
// 1 and 100, then M2 with 2 and 200. As no two lines are alike, a swapped or repeated record shows
// up when bytes are compared.
TMaterialList Lines(int type, const std::string& markPrefix, int count) {
  TMaterialList lines;
  for (int i = 1; i <= count; ++i)
    lines.push_back(StoreLine(type, markPrefix + std::to_string(i), i, 100 * i));
  return lines;
}

// Each test gets a fresh data root with folders 7 and 8, writes two jobs through the store's own
// save code, merges other_ into open_ and inspects the files. The two records are not constant
// because tests that loop over cases point them at a new folder each time, which has to happen
// before Merge() reads them.
class JobMergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForceDirectoriesWithRetries(root_.Path() + "/Data");
    test::CreateFolderDirectory(root_.Path(), 7);
    test::CreateFolderDirectory(root_.Path(), 8);
  }

  std::string Root() const { return root_.Path(); }

  // Passes no types as present before and marks every type in the last argument, so the job is
  // written afresh whatever an earlier call left. The test of damaged jobs relies on this to undo
  // the damage of its previous case.
  void WriteJob(const TFolderAndJobCombo& job, TMaterialList lines, char dimension = 'E') {
    WriteEmptyJobTypes(Root(), job.Folder.Index, job.Job.Index, dimension);
    TTypesPresent before{};
    TTypesPresent all;
    all.fill(true);
    SaveJobMaterialFiles(Root(), job.Folder.Index, job.Job.Index, dimension, lines,
                         static_cast<int>(lines.size()), before, all);
  }

  // Enters the marks in the order given. The order matters because conflicts are reported as
  // positions in the history: "A1", "A2" are 1 and 2.
  void WriteHistory(const TFolderAndJobCombo& job, const std::vector<std::string>& marks) {
    std::vector<std::pair<std::string, int>> lines;
    for (const std::string& mark : marks) lines.emplace_back(mark, 1);
    test::WriteFileBytes(History(job), BlankHeaderTicket(lines, 2025, 3, 14));
  }

  std::string History(const TFolderAndJobCombo& job) const {
    return GetShippedHistoryPath(Root(), job.Folder.Index, job.Job.Index);
  }
  std::string File(const TFolderAndJobCombo& job, const std::string& leaf) const {
    return GetFolderDirectory(Root(), job.Folder.Index) + "/" + leaf;
  }

  // The options go in by position: how many times, whether the open job's own history is kept, and
  // whether the other job's history is taken over.
  int Merge(int times, bool keep, bool inherit, TMergeConflicts& conflicts) {
    return MergeJobFiles(Root(), open_, other_, {times, keep, inherit}, conflicts, {});
  }

  // Members are destroyed in reverse order, so the folder declared first goes last, after the
  // scripted messages and the sleeper.
  test::TempFolder root_;
  test::FakeSleeper sleeper_;
  test::ScriptedUserMessages messages_;
  TFolderAndJobCombo open_ = Record(7, "Jobs", 12, "Main");
  TFolderAndJobCombo other_ = Record(7, "Jobs", 3, "Sub");
};

TEST_F(JobMergeTest, TheOtherJobsLinesFollowTheOpenJobsLinesTimesOver) {
  // The open job has M1 to M5 and the bar mb, 6 lines; the other has S1 to S3, the plate sp, then
  // S4 to S10, 11 lines. Item files are kept by type and the entry order by line, so a second type
  // in the middle shows whether both were extended in step.
  TMaterialList openLines = Lines(kTypeW, "M", 5);
  openLines.push_back(StoreLine(kTypeBar, "mb", 2, 96));
  TMaterialList otherLines = Lines(kTypeW, "S", 10);
  otherLines.insert(otherLines.begin() + 3, StoreLine(kTypePlate, "sp", 4, 240));
  WriteJob(open_, openLines);
  // The other job is written with a different dimension letter so that the check of the Types file
  // can tell whose letter the merge kept.
  WriteJob(other_, otherLines, 'I');
  // Derived files of the old lines, and a stale plate file of a type the
  // open job does not have.
  test::WriteFileBytes(File(open_, "ItmQuan_0012"), std::string(92, '\0'));
  test::WriteFileBytes(File(open_, "WwS_0012"), "sorted");
  test::WriteFileBytes(LengthNestingResultFileName(Root(), 7, 12), "nested");
  test::WriteFileBytes(File(open_, "Pl_0012"), "stale");
  const auto otherBefore = FolderContent(GetFolderDirectory(Root(), 7));

  TMergeConflicts conflicts;
  ASSERT_EQ(Merge(3, false, false, conflicts), kMergeDone);

  // 5 + 3 * 10 = 35 W shapes give the head 00 23. The string needs its explicit length because a
  // literal that starts with a zero byte would otherwise end there. substr(2) drops the counts of
  // the two parts so their records can stand under the new count.
  EXPECT_EQ(test::ReadFileBytes(File(open_, "Ww_0012")), std::string("\x00\x23", 2) +
                                                             ItemFileBytes(openLines, kTypeW).substr(2) +
                                                             ItemFileBytes(otherLines, kTypeW, 3).substr(2))
      << "35 W shapes, the open job's 5 first";
  // One plate taken 3 times gives a count of 3 and three records, with nothing of the stale file
  // in front: the plate file has to be started anew, not appended to.
  EXPECT_EQ(test::ReadFileBytes(File(open_, "Pl_0012")), ItemFileBytes(otherLines, kTypePlate, 3));
  // The other job has no bars, so this file must come through with its old count and record.
  EXPECT_EQ(test::ReadFileBytes(File(open_, "Bb_0012")), ItemFileBytes(openLines, kTypeBar));
  // One byte per line names its type in entry order: 01 a W shape, 0A a plate, 0D a bar. These 11
  // bytes are repeated whole for each round, which keeps the plate between S3 and S4 every time.
  const std::string otherOrder = std::string(3, '\x01') + '\x0A' + std::string(7, '\x01');
  EXPECT_EQ(test::ReadFileBytes(File(open_, "Unsort_0012")),
            std::string(5, '\x01') + '\x0D' + otherOrder + otherOrder + otherOrder);
  // After the dimension letter, the nth digit tells whether type n is present. Here these are 1,
  // 10 and 13, the plate's 10 coming from the other job alone.
  EXPECT_EQ(test::ReadFileBytes(File(open_, "Types_0012")), "E100000000100100000000000")
      << "the union of the types, the open job's dimension system";
  for (const char* gone : {"ItmQuan_0012", "WwS_0012"})
    EXPECT_FALSE(FileExists(File(open_, gone)).Present()) << gone;
  EXPECT_FALSE(FileExists(LengthNestingResultFileName(Root(), 7, 12)).Present());

  // The merged job reads back in that order; the other job is untouched.
  TMaterialList merged;
  int count = 0;
  TMaterialLineCount counts{};
  LoadJobMaterialFiles(Root(), 7, 12, merged, count, counts);
  // 6 + 33 = 39 lines. The first round starts at index 6 with its plate at 9; the second starts 11
  // lines later, at 17.
  ASSERT_EQ(count, 6 + 3 * 11);
  EXPECT_EQ(merged[0].PieceMark, "M1");
  EXPECT_EQ(merged[5].PieceMark, "mb");
  EXPECT_EQ(merged[6].PieceMark, "S1");
  EXPECT_EQ(merged[9].PieceMark, "sp");
  EXPECT_EQ(merged[17].PieceMark, "S1");
  for (const auto& [name, bytes] : FolderContent(GetFolderDirectory(Root(), 7))) {
    // Both jobs share the folder, so only names with the other job's number are compared. A new
    // file with that number makes at() throw, which fails the test too.
    if (name.find("_0003") != std::string::npos) {
      EXPECT_EQ(bytes, otherBefore.at(name)) << name;
    }
  }
}

TEST_F(JobMergeTest, LimitsOfTypesAndOfTheJob) {
  // Builds an array indexed by type number, with zero for each type a case does not mention.
  auto counts = [](std::initializer_list<std::pair<int, int>> typeAndCount) {
    TMaterialLineCount c{};
    for (const auto& [type, count] : typeAndCount) c[static_cast<std::size_t>(type)] = count;
    return c;
  };
  struct Case {
    const char* what;
    int times;
    TMaterialLineCount open;
    TMaterialLineCount other;
    int expected;
  } cases[] = {
      {"12,000 plates 3 times into none", 3, counts({}), counts({{kTypePlate, 12000}}),
       kMergeTypeLimitExceeded},
      {"exactly 35,000 of a type", 1, counts({{kTypeW, 30000}}), counts({{kTypeW, 5000}}), kMergeDone},
      {"35,001 of a type", 1, counts({{kTypeW, 30000}}), counts({{kTypeW, 5001}}), kMergeTypeLimitExceeded},
      {"exactly 50,000 lines", 2, counts({{kTypeW, 20000}, {kTypeBar, 10000}}), counts({{kTypeBar, 10000}}),
       kMergeDone},
      {"50,001 lines over several types", 1, counts({{kTypeW, 30000}, {kTypeBar, 10000}}),
       counts({{kTypeAngle, 10001}}), kMergeJobLimitExceeded},
      {"a type and the job over at once: the job decides", 1, counts({{kTypeW, 30000}}),
       counts({{kTypeW, 21000}}), kMergeJobLimitExceeded},
      {"99 times a small job", 99, counts({{kTypeW, 100}}), counts({{kTypeW, 300}}), kMergeDone},
  };
  // A type ends up with open + times * other lines, and the job with the sum over the types.
  // 12,000 plates 3 times give 36,000, over the type limit but under the job limit. 20,000 W
  // shapes with 10,000 + 2 * 10,000 bars give exactly 50,000, which still passes. 30,000 + 21,000
  // W shapes break both limits, and then the job's result must be returned, so it takes precedence
  // over the type's.
  for (const Case& c : cases) EXPECT_EQ(CheckMergeLimits(c.times, c.open, c.other), c.expected) << c.what;
}

TEST_F(JobMergeTest, ARefusalOnTheLimitsLeavesEveryFileAsItWas) {
  WriteJob(open_, Lines(kTypeW, "M", 2));
  WriteJob(other_, Lines(kTypePlate, "P", 2));
  // The limits take the counts at the head of the item files.
  test::WriteFileBytes(File(other_, "Pl_0003"), std::string("\x2E\xE0", 2) + "records");
  const auto before = FolderContent(GetFolderDirectory(Root(), 7));
  TMergeConflicts conflicts;
  // The head 2E E0 claims 12,000 plates, and 3 times that is 36,000. The bytes behind it are far
  // too short for so many records, so getting this result rather than a read error shows that the
  // limits are decided from the counts alone.
  EXPECT_EQ(Merge(3, false, false, conflicts), kMergeTypeLimitExceeded);
  EXPECT_EQ(FolderContent(GetFolderDirectory(Root(), 7)), before);
  EXPECT_EQ(
      MergeResultText(kMergeTypeLimitExceeded, 3, open_, other_),
      "These jobs cannot be merged.  Combining them would cause one or more material types to exceed the "
      "maximum of 35000 lines per material type.");
  EXPECT_EQ(
      MergeResultText(kMergeJobLimitExceeded, 3, open_, other_),
      "These jobs cannot be merged.  Combining them would yield a job containing more than the maximum of "
      "50000 material lines per job.");
}

// Which lines are checked depends on the history that survives. A kept history is compared with
// the other job's lines, an inherited one with the open job's lines. A history that is dropped or
// left behind is not compared at all, so B1 on a line of the other job passes when its own history
// is not inherited.
TEST_F(JobMergeTest, HistoriesKeptDroppedOrInheritedAndShippedMarkConflicts) {
  enum class HistoryAfter { OpenJobs, OtherJobs, None };
  struct Case {
    const char* what;
    bool openHistory;
    bool otherHistory;
    bool keep;
    bool inherit;
    const char* otherJobMark;  // a line of the other job
    const char* openJobMark;   // a line of the open job
    int expected;
    // Not consulted for refused cases: they compare the whole folder with its snapshot and go on
    // to the next case.
    HistoryAfter after;
  } cases[] = {
      {"both, kept, no conflict", true, true, true, false, "S9", "M9", kMergeDone, HistoryAfter::OpenJobs},
      {"both, kept, the other job has a shipped mark", true, true, true, false, "A1", "M9",
       kMergeShippedMarkConflicts, HistoryAfter::OpenJobs},
      {"both, dropped: no conflict check", true, true, false, false, "A1", "M9", kMergeDone,
       HistoryAfter::None},
      {"only the open job, kept", true, false, true, false, "S9", "B1", kMergeDone, HistoryAfter::OpenJobs},
      {"only the open job, dropped", true, false, false, false, "S9", "M9", kMergeDone, HistoryAfter::None},
      {"only the other job, inherited", false, true, false, true, "S9", "M9", kMergeDone,
       HistoryAfter::OtherJobs},
      {"only the other job, inherited, the open job has its shipped mark", false, true, false, true, "S9",
       "B1", kMergeShippedMarkConflicts, HistoryAfter::None},
      {"only the other job, not inherited", false, true, false, false, "B1", "M9", kMergeDone,
       HistoryAfter::None},
      {"marks match exactly: case counts", true, false, true, false, "a1", "M9", kMergeDone,
       HistoryAfter::OpenJobs},
  };
  const std::vector<std::string> openMarks = {"A1", "A2"};
  const std::vector<std::string> otherMarks = {"B1"};
  int folder = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case in a folder of its own.
    ++folder;
    test::CreateFolderDirectory(Root(), folder);
    open_ = Record(folder, "Jobs", 12, "Main");
    other_ = Record(folder, "Jobs", 3, "Sub");
    WriteJob(open_, {StoreLine(kTypeW, c.openJobMark, 1, 100)});
    // The same mark sits on lines of two types, so a search that collected its finds type by type
    // would list it twice.
    WriteJob(other_,
             {StoreLine(kTypeW, c.otherJobMark, 1, 100), StoreLine(kTypeBar, c.otherJobMark, 1, 100)});
    if (c.openHistory) WriteHistory(open_, openMarks);
    if (c.otherHistory) WriteHistory(other_, otherMarks);
    const std::string openHistoryBefore = c.openHistory ? test::ReadFileBytes(History(open_)) : "";
    const std::string otherHistory = c.otherHistory ? test::ReadFileBytes(History(other_)) : "";
    const auto before = FolderContent(GetFolderDirectory(Root(), folder));

    TMergeConflicts conflicts;
    ASSERT_EQ(Merge(1, c.keep, c.inherit, conflicts), c.expected);
    if (c.expected == kMergeShippedMarkConflicts) {
      EXPECT_EQ(FolderContent(GetFolderDirectory(Root(), folder)), before)
          << "a refused merge changes nothing";
      ASSERT_EQ(conflicts.DupeCount, 1) << "the mark is listed once, however many lines carry it";
      // DupeMarkList holds positions in HistoryMarks counted from 1, hence the subtraction. The
      // marks come from the history that would survive: A1 from the open job's when it is kept, B1
      // from the other job's when it is inherited.
      EXPECT_EQ(conflicts.HistoryMarks[static_cast<std::size_t>(conflicts.DupeMarkList[0] - 1)],
                c.keep ? "A1" : "B1");
      continue;
    }
    switch (c.after) {
      case HistoryAfter::OpenJobs:
        EXPECT_EQ(test::ReadFileBytes(History(open_)), openHistoryBefore);
        break;
      case HistoryAfter::OtherJobs:
        EXPECT_EQ(test::ReadFileBytes(History(open_)), otherHistory);
        break;
      // Covers both a history that was dropped and one that was never taken over.
      case HistoryAfter::None:
        EXPECT_FALSE(FileExists(History(open_)).Present());
        break;
    }
    // Inheriting copies the history; the other job keeps its own file byte for byte.
    if (c.otherHistory) {
      EXPECT_EQ(test::ReadFileBytes(History(other_)), otherHistory);
    }
  }
}

TEST_F(JobMergeTest, NoMoreThanFiveHundredConflictingMarksAreListed) {
  std::vector<std::string> shipped;
  TMaterialList otherLines;
  for (int i = 1; i <= 501; ++i) {
    shipped.push_back("K" + std::to_string(i));
    // The lines run backwards against the history: i = 1 gives K501 and i = 501 gives K1. This
    // makes scan order and history order differ, so the checks below can tell which one the list
    // follows.
    otherLines.push_back(StoreLine(kTypeW, "K" + std::to_string(502 - i), 1, 100));
  }
  WriteJob(open_, Lines(kTypeW, "M", 1));
  WriteJob(other_, otherLines);
  WriteHistory(open_, shipped);
  TMergeConflicts conflicts;
  EXPECT_EQ(Merge(1, true, false, conflicts), kMergeShippedMarkConflicts);
  EXPECT_EQ(conflicts.DupeCount, 500);
  // Listed in the order the lines were scanned.
  EXPECT_EQ(conflicts.DupeMarkList[0], 501);
  // The 500th line scanned is K2, at history position 2. K1 comes 501st and finds the list full,
  // yet the merge is still refused.
  EXPECT_EQ(conflicts.DupeMarkList[499], 2);
}

TEST_F(JobMergeTest, AFailedWriteLeavesBothJobsAsTheyWere) {
  WriteJob(open_, Lines(kTypeW, "M", 3));
  WriteJob(other_, Lines(kTypeW, "S", 4));
  WriteHistory(open_, {"A1"});
  const auto before = FolderContent(GetFolderDirectory(Root(), 7));
  {
    posix::FaultInjector faults;
    // The count is large so that trying again does not get a write through. Only writes fail, not
    // deletions, so a history removed ahead of the failed write would be missing from the
    // snapshot. The injector ends with this block, before the folder is read again.
    faults.Fail(posix::Call::Write, ENOSPC, 100000);
    TMergeConflicts conflicts;
    // Dropping the history is part of the one change that fails.
    EXPECT_THROW(Merge(2, false, false, conflicts), KvError);
  }
  EXPECT_EQ(FolderContent(GetFolderDirectory(Root(), 7)), before);
}

// The looks at the files the merge decides on, failing once or always, or
// every look pretended: the merge ends as the clean one did, or raises
// naming a file with both jobs as they were (or with a journal that
// completes the merge).
// A look at either job's entry-order file taken as absent used to report
// Done with the open job's lines lost or shifted.
TEST_F(JobMergeTest, AFailedLookNeverPassesForAnAbsentFile) {
  TMaterialList openLines = Lines(kTypeW, "M", 2);
  openLines.push_back(StoreLine(kTypeBar, "mb", 2, 96));
  WriteJob(open_, openLines);
  TMaterialList otherLines = Lines(kTypeW, "S", 3);
  otherLines.push_back(StoreLine(kTypePlate, "sp", 4, 240));
  WriteJob(other_, otherLines);
  WriteHistory(open_, {"A1"});
  // The paths are those whose apparent absence could change the outcome: both entry orders, an
  // item file of the other job and the history to be dropped. The first function is the merge
  // under test; the second settles a merge broken off midway, which may have left a journal.
  const test::StatSweepCounts counts = test::SweepStatFaults(
      Root(),
      {GetUnsortPath(Root(), 7, 3), GetUnsortPath(Root(), 7, 12), GetMaterialFilePath(kTypeW, Root(), 7, 3),
       History(open_)},
      [&] {
        TMergeConflicts conflicts;
        ASSERT_EQ(Merge(2, false, false, conflicts), kMergeDone);
      },
      [&] {
        // As the job's next open does.
        CompleteInterruptedJobSave(Root(), 7, 12);
        RemoveAbandonedJobSaveFiles(Root(), 7, 12);
      });
  // Guards against a sweep that passes because it never made a look fail.
  EXPECT_GT(counts.errors, 0);
  TMergeConflicts conflicts;
  ASSERT_EQ(Merge(2, false, false, conflicts), kMergeDone);
  TMaterialList merged;
  int count = 0;
  TMaterialLineCount lineCounts{};
  LoadJobMaterialFiles(Root(), 7, 12, merged, count, lineCounts);
  // 3 open lines and two rounds of 4 give 11. A merge still in place from the sweep would add 8
  // more, so this also depends on the jobs being back in their starting state.
  EXPECT_EQ(count, 3 + 2 * 4);
}

// Dropping the open job's history removes it with the merge's change. A
// link a member put at its name is told, naming it, before the merge writes
// anything: no journal is left behind that could never be carried out, and
// the file the link leads to stays as it was.
TEST_F(JobMergeTest, ALinkAtTheHistoryTheMergeDropsIsToldBeforeAnythingIsWritten) {
  WriteJob(open_, Lines(kTypeW, "M", 2));
  WriteJob(other_, Lines(kTypeW, "S", 3));
  test::TempFolder outside;
  const std::string privateFile = outside / "private";
  test::WriteFileBytes(privateFile, "their private bytes");
  std::filesystem::create_symlink(privateFile, History(open_));
  const std::string folder = GetFolderDirectory(Root(), 7);
  // Names are enough here, since a journal or a half-written file would add one; the bytes behind
  // the link are checked separately at the end.
  const auto namesIn = [&folder] {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.insert(entry.path().filename().string());
    return names;
  };
  const std::set<std::string> before = namesIn();

  std::string told;
  TMergeConflicts conflicts;
  try {
    // The refusal may arrive as a result with a shown message or as an exception. Both texts are
    // gathered in one string, so the check does not depend on which way it comes.
    EXPECT_NE(Merge(2, false, false, conflicts), kMergeDone);
  } catch (const KvError& e) {
    told = e.what();
  }
  for (const std::string& text : messages_.Texts()) told += text;
  EXPECT_NE(told.find(History(open_) + " is a link, which is not followed."), std::string::npos) << told;
  EXPECT_EQ(namesIn(), before) << "the merge left something behind";
  EXPECT_TRUE(std::filesystem::is_symlink(History(open_)));
  EXPECT_EQ(test::ReadFileBytes(privateFile), "their private bytes");
}

// The other job's files are read as its open would read them before the
// open job is changed: damage there refuses the merge with the open's own
// message naming the other job's file, and the open job stays as it was.
TEST_F(JobMergeTest, ADamagedOtherJobIsRefusedAndTheOpenJobStaysAsItWas) {
  const std::string kDamaged = "The following file is damaged and cannot be read: ";
  const std::string kDeleteThatItem =
      "Later, look for a special item remark of \"*** DATA READ ERROR! ***\", and delete that item.";
  struct Case {
    const char* what;
    const char* leaf;  // of the other job, damaged
    std::function<std::string(std::string)> damage;
    std::string expectedStart;  // before the file's name
    std::string expectedEnd;
  } cases[] = {
      {"a byte of the entry order naming no type", "Unsort_0003",
       [](std::string bytes) {
         // The order is S1, S2, b1 to b6, S3, S4, so index 7 is the entry of b6. The message
         // counts from 1 and calls it byte 8.
         bytes[7] = '\0';
         return bytes;
       },
       kDamaged, "Its byte 8 is 0, which is no material type."},
      {"an unreadable record", "Ww_0003",
       [](std::string bytes) {
         // The last record ends inside the file.
         bytes.resize(bytes.size() - 3);
         // The count at the head still says 4, while the fourth record lacks its last 3 bytes.
         return bytes;
       },
       kDamaged, kDeleteThatItem},
      // Its count is read first, as for any merge.
      {"an item file missing", "Ww_0003", [](std::string) { return std::string(); },
       "The following file could not be opened with Reset: ", "No such file or directory"},
  };
  for (const Case& c : cases) {
    TMaterialList otherLines = Lines(kTypeW, "S", 4);
    const TMaterialList bars = Lines(kTypeBar, "b", 6);
    otherLines.insert(otherLines.begin() + 2, bars.begin(), bars.end());
    // Both jobs are written anew in each round, which repairs or brings back the file the previous
    // case damaged or deleted.
    WriteJob(open_, Lines(kTypeW, "M", 2));
    WriteJob(other_, otherLines);
    const std::string damaged = File(other_, c.leaf);
    const std::string bytes = c.damage(test::ReadFileBytes(damaged));
    // An empty result from the damage function stands for a missing file, so the file is deleted
    // instead of being written with no bytes.
    if (bytes.empty())
      DeleteFileVerified(damaged, true);
    else
      test::WriteFileBytes(damaged, bytes);
    // Taken after the damage, so the comparison covers what the merge itself does, to the damaged
    // file as well.
    const auto before = FolderContent(GetFolderDirectory(Root(), 7));
    const std::string message = test::MessageOf([&] {
      TMergeConflicts conflicts;
      Merge(1, false, false, conflicts);
    });
    // rfind with position 0 is a test of how the text starts: the damaged file must be the first
    // one named, directly after the opening words.
    EXPECT_EQ(message.rfind(c.expectedStart + "\r\n" + damaged + "\r\n\r\n", 0), 0u)
        << c.what << ": " << message;
    EXPECT_NE(message.find(c.expectedEnd), std::string::npos) << c.what << ": " << message;
    EXPECT_EQ(FolderContent(GetFolderDirectory(Root(), 7)), before) << c.what;
  }
}

// The job's lines as its open reads them.
TMaterialList LinesAsOpened(const std::string& root, const TFolderAndJobCombo& job) {
  TMaterialList lines;
  int count = 0;
  TMaterialLineCount counts{};
  LoadJobMaterialFiles(root, job.Folder.Index, job.Job.Index, lines, count, counts);
  return lines;
}

// Entry orders that do not match the Types file or the item files: the
// merged job reads as the open job's lines followed by the other job's lines
// exactly as the other job opens, Times times, and the Types file names
// the types of those lines.
TEST_F(JobMergeTest, TheOtherJobIsMergedExactlyAsItOpens) {
  auto types = [](std::initializer_list<int> list) {
    TTypesPresent present{};
    for (int type : list) present[static_cast<std::size_t>(type)] = true;
    return present;
  };
  const auto order = [](std::initializer_list<int> list) {
    std::string bytes;
    for (int type : list) bytes += static_cast<char>(type);
    return bytes;
  };
  struct Case {
    const char* what;
    TTypesPresent otherTypes;  // the other job's Types file as damaged
    std::string otherOrder;    // its entry order as damaged
    int cutType;               // whose item file loses the end of its last record, beyond the entry order
    // The types of the open job together with those of the lines actually taken, not of the other
    // job's Types file. The first case takes the angle sa although it is not listed, so digit 14
    // is 1; the second lists angles but takes none, so it stays 0.
    std::string expectedTypes;
  } cases[] = {
      {"the entry order names types the Types file does not list, whose item files are there",
       types({kTypeW}), order({kTypeW, kTypePlate, kTypeBar, kTypeW, kTypeAngle, kTypeBar}), 0,
       "E100000000100110000000000"},
      {"the Types file lists a type the entry order never names: its records are not taken, damaged or not",
       types({kTypeW, kTypePlate, kTypeBar, kTypeAngle}), order({kTypeW, kTypeW}), kTypeAngle,
       "E100000000100100000000000"},
      {"the entry order takes fewer records than the item files hold",
       types({kTypeW, kTypePlate, kTypeBar, kTypeAngle}), order({kTypeBar, kTypeW}), kTypeW,
       "E100000000100100000000000"},
  };
  int folder = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case in a folder of its own.
    ++folder;
    test::CreateFolderDirectory(Root(), folder);
    open_ = Record(folder, "Jobs", 12, "Main");
    other_ = Record(folder, "Jobs", 3, "Sub");
    // The open job has the W shapes, plates and bars the other job's
    // records were once appended behind.
    TMaterialList openLines = Lines(kTypeW, "M", 2);
    openLines.push_back(StoreLine(kTypePlate, "mp", 1, 240));
    openLines.push_back(StoreLine(kTypeBar, "mb", 2, 96));
    WriteJob(open_, openLines);
    // The records are S1, sp, sb1, S2, sa, sb2 before the damage. In the third case the order
    // takes a bar and a W shape, which are sb1 and S1. Were the item files appended whole, the
    // unused sb2 would lie between the rounds, and the second round's bar entry would read it in
    // place of sb1.
    WriteJob(other_, {StoreLine(kTypeW, "S1", 1, 100), StoreLine(kTypePlate, "sp", 4, 240),
                      StoreLine(kTypeBar, "sb1", 3, 96), StoreLine(kTypeW, "S2", 2, 200),
                      StoreLine(kTypeAngle, "sa", 1, 120), StoreLine(kTypeBar, "sb2", 5, 96)});
    if (c.cutType != 0) {
      const std::string cut = GetMaterialFilePath(c.cutType, Root(), folder, 3);
      std::string bytes = test::ReadFileBytes(cut);
      bytes.resize(bytes.size() - 3);
      test::WriteFileBytes(cut, bytes);
    }
    // The Types file and the entry order are replaced after WriteJob(), which writes matching ones
    // and would undo the mismatch.
    WriteJobTypes(Root(), folder, 3, 'E', c.otherTypes);
    test::WriteFileBytes(GetUnsortPath(Root(), folder, 3), c.otherOrder);
    // Both jobs are read before the merge: the open job is about to change, and the other job as
    // it opens in its damaged state is the yardstick for the result.
    const TMaterialList openBefore = LinesAsOpened(Root(), open_);
    const TMaterialList other = LinesAsOpened(Root(), other_);
    EXPECT_TRUE(messages_.Shown().empty()) << "the other job opens cleanly";

    try {
      TMergeConflicts conflicts;
      ASSERT_EQ(Merge(2, false, false, conflicts), kMergeDone);
    } catch (const KvError& refusal) {
      // A refusal is recorded as a failure, and the remaining cases still run.
      ADD_FAILURE() << "refused: " << refusal.Message();
      continue;
    }

    // The open job gives 4 lines. The first case adds 2 * 6 for 16 in total, the other two add 2 *
    // 2 for 8.
    TMaterialList expected = openBefore;
    for (int i = 0; i < 2; ++i) expected.insert(expected.end(), other.begin(), other.end());
    const TMaterialList merged = LinesAsOpened(Root(), open_);
    EXPECT_TRUE(messages_.Shown().empty()) << messages_.Texts().front();
    // Emptied so that a message from this case is not held against the next one, which also
    // expects none.
    messages_.Clear();
    EXPECT_EQ(merged.size(), expected.size());
    // The size check above does not stop the test, so the loop is bounded by the shorter list to
    // keep both indexes valid.
    for (std::size_t i = 0; i < std::min(merged.size(), expected.size()); ++i) {
      // This remark marks a record that could not be read. Testing for it first shows when a cut
      // record was taken in, rather than merely a wrong line.
      EXPECT_NE(merged[i].Remarks, kDataReadErrorRemark) << "line " << i + 1;
      EXPECT_TRUE(ItemRecordsAreEqual(merged[i], expected[i]))
          << "line " << i + 1 << ": " << merged[i].PieceMark << " instead of " << expected[i].PieceMark;
    }
    EXPECT_EQ(test::ReadFileBytes(GetJobTypesPath(Root(), folder, 12)), c.expectedTypes);
  }
}

// Shipped marks are looked for in the lines the merge takes: those of the
// other job as it opens, whatever its Types file lists.
TEST_F(JobMergeTest, ShippedMarksAreLookedForInTheLinesAsTheOtherJobOpens) {
  struct Case {
    const char* what;
    TTypesPresent otherTypes;
    std::string otherOrder;
    int expected;
  } cases[] = {
      {"a shipped mark on a line of a type the Types file does not list",
       {},
       "\x01\x0D",
       kMergeShippedMarkConflicts},
      {"a shipped mark on a record the entry order never reaches", {}, "\x01", kMergeDone},
  };
  // The first case lists W shapes only, but its order 01 0D also takes the bar A1, which is
  // shipped. The second lists both types, but its order 01 stops after S1, so A1 is never taken
  // and cannot conflict.
  cases[0].otherTypes[kTypeW] = true;
  cases[1].otherTypes[kTypeW] = cases[1].otherTypes[kTypeBar] = true;
  int folder = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++folder;
    test::CreateFolderDirectory(Root(), folder);
    open_ = Record(folder, "Jobs", 12, "Main");
    other_ = Record(folder, "Jobs", 3, "Sub");
    WriteJob(open_, Lines(kTypeW, "M", 1));
    WriteJob(other_, {StoreLine(kTypeW, "S1", 1, 100), StoreLine(kTypeBar, "A1", 1, 96)});
    WriteJobTypes(Root(), folder, 3, 'E', c.otherTypes);
    test::WriteFileBytes(GetUnsortPath(Root(), folder, 3), c.otherOrder);
    WriteHistory(open_, {"A1"});
    TMergeConflicts conflicts;
    EXPECT_EQ(Merge(1, true, false, conflicts), c.expected);
    EXPECT_EQ(conflicts.DupeCount, c.expected == kMergeDone ? 0 : 1);
  }
}

// An entry the other job's open could not read refuses the merge, naming
// the file, and the open job stays as it was.
TEST_F(JobMergeTest, AnEntryOfATypeWithoutItsItemFileIsRefused) {
  WriteJob(open_, Lines(kTypeW, "M", 2));
  WriteJob(other_, Lines(kTypeW, "S", 2));
  // The middle entry names a type that the other job has no lines of. The expected message calls
  // that type's item file damaged, unlike the case of a listed type whose file was deleted, where
  // opening it fails.
  test::WriteFileBytes(
      GetUnsortPath(Root(), 7, 3),
      std::string{static_cast<char>(kTypeW), static_cast<char>(kTypeC), static_cast<char>(kTypeW)});
  const auto before = FolderContent(GetFolderDirectory(Root(), 7));
  const std::string message = test::MessageOf([&] {
    TMergeConflicts conflicts;
    Merge(1, false, false, conflicts);
  });
  EXPECT_EQ(message.rfind("The following file is damaged and cannot be read: \r\n" +
                              GetMaterialFilePath(kTypeC, Root(), 7, 3) + "\r\n\r\n",
                          0),
            0u)
      << message;
  EXPECT_EQ(FolderContent(GetFolderDirectory(Root(), 7)), before);
}

TEST_F(JobMergeTest, TimesOutsideTheRangeAreRefusedBeforeAnythingIsRead) {
  TMergeConflicts conflicts;
  // 0 and 100 are the nearest values outside the range; the limits test above accepts 99. No job
  // has been written here.
  EXPECT_THROW(Merge(0, false, false, conflicts), KvError);
  EXPECT_THROW(Merge(100, false, false, conflicts), KvError);
}

TEST_F(JobMergeTest, TheReportNamesFoldersOnlyWhenTheyDiffer) {
  const TFolderAndJobCombo elsewhere = Record(8, "Archive", 3, "Sub");
  struct Case {
    int times;
    const TFolderAndJobCombo* other;
    const char* expected;
  } cases[] = {
      {1, &other_, "Job \"Sub\" has been merged once into Job \"Main\"."},
      {2, &other_, "Job \"Sub\" has been merged twice into Job \"Main\"."},
      {4, &elsewhere,
       "Job \"Sub\" in Folder \"Archive\" has been merged 4 times into Job \"Main\" in Folder \"Jobs\"."},
  };
  // One and two rounds have words of their own, and 4 is given as a number. The folder names
  // appear for both jobs or for neither.
  for (const Case& c : cases) EXPECT_EQ(MergeResultText(kMergeDone, c.times, open_, *c.other), c.expected);
}

TEST_F(JobMergeTest, JobsInDifferentFoldersMerge) {
  const TFolderAndJobCombo elsewhere = Record(8, "Archive", 3, "Sub");
  other_ = elsewhere;
  WriteJob(open_, Lines(kTypeW, "M", 1));
  WriteJob(other_, Lines(kTypeW, "S", 2));
  TMergeConflicts conflicts;
  ASSERT_EQ(Merge(1, false, false, conflicts), kMergeDone);
  // One open line and two from folder 8 give three entries, written to the open job's folder.
  EXPECT_EQ(test::ReadFileBytes(File(open_, "Unsort_0012")), std::string(3, '\x01'));
}

}  // namespace
}  // namespace kv
