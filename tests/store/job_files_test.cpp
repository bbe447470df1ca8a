// The files that describe a job (type presence, entry order, piece totals,
// default sequence), the processing state told from the files, and copying
// and deleting every file of a job.
#include "store/job_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>

#include "files/file_folder_ops.h"
#include "files/retrying_file_ops.h"
#include "files/share_locks.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "store/data_tree.h"
#include "store/job_paths.h"
#include "store/material_types.h"
#include "store/site_info.h"
#include "support/fake_sleeper.h"
#include "support/folder_directory.h"
#include "support/scripted_user_messages.h"
#include "support/stat_fault_sweep.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Fixture giving each test a fresh temporary root with numbered folders 7 and 8 and a fake
// sleeper. Tests plant raw bytes with Put or call a store writer, then check the exact bytes on
// disk or the values read back. Job 12 of folder 7 is the usual subject, and folder 8 receives the
// copies. Job numbers start at 1 while the job list is indexed from 0, so job 12 is jobs[11].
class JobFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForceDirectoriesWithRetries(root_.Path() + "/Data");
    test::CreateFolderDirectory(root_.Path(), 7);
    test::CreateFolderDirectory(root_.Path(), 8);
  }

  std::string Dir(int folder = 7) const { return GetFolderDirectory(root_.Path(), folder); }
  void Put(const std::string& path, const std::string& bytes = "x") { test::WriteFileBytes(path, bytes); }
  // Folder 7's job list, held with keepOpen or only read.
  int ReadJobs(FileVariable& list, TJobList& jobs, bool keepOpen) {
    // ReadJobDirectory also reports used and free counts, which these tests do not need. The
    // caller checks the returned open code instead, and passes keepOpen as true when a following
    // WriteJobDirectory or DeleteJob takes over the same list.
    int used = 0;
    int free = 0;
    return ReadJobDirectory(list, root_.Path(), 7, jobs, used, free, keepOpen);
  }

  test::TempFolder root_;
  // Records the pauses taken by retry loops, so a count of 0 proves that a call neither waited nor
  // retried after a pause.
  test::FakeSleeper sleeper_;
};

// The file is 25 bytes: the dimension letter, then one '0' or '1' for each type from 1 to 24. The
// byte at offset n therefore belongs to type n, so types 10 and 13 show up as ones at offsets 10
// and 13.
TEST_F(JobFilesTest, TypePresenceFileBytes) {
  WriteEmptyJobTypes(root_.Path(), 7, 12, 'M');
  EXPECT_EQ(test::ReadFileBytes(Dir() + "/Types_0012"), "M000000000000000000000000");

  TTypesPresent present{};
  present[10] = true;
  present[13] = true;
  WriteJobTypes(root_.Path(), 7, 12, 'E', present);
  EXPECT_EQ(test::ReadFileBytes(Dir() + "/Types_0012"), "E000000000100100000000000");

  char dimension = 0;
  TTypesPresent read{};
  // Set beforehand to show that reading clears stale flags: type 1 is absent from the file, so the
  // comparison with present fails if the old value survives.
  read[1] = true;
  ReadJobTypes(root_.Path(), 7, 12, dimension, read);
  EXPECT_EQ(dimension, 'E');
  EXPECT_EQ(read, present);
  EXPECT_EQ(ReadJobDimensionSystem(root_.Path(), 7, 12), 'E');

  // Any byte but '1' is absent; bytes after the 25th are not looked at.
  Put(Dir() + "/Types_0012", "I1x0Y00000000000000000001trailing");
  ReadJobTypes(root_.Path(), 7, 12, dimension, read);
  EXPECT_EQ(dimension, 'I');
  EXPECT_TRUE(read[1]);
  EXPECT_FALSE(read[2]);
  EXPECT_FALSE(read[4]);
  EXPECT_TRUE(read[24]);
}

// Five bytes stand where 25 are needed. Waiting cannot lengthen the file, so the error must come
// without a pause, which the sleeper count confirms.
TEST_F(JobFilesTest, ShortTypePresenceFileRaisesTheReadFailureAtOnce) {
  Put(Dir() + "/Types_0012", "E0001");
  char dimension = 0;
  TTypesPresent read{};
  try {
    ReadJobTypes(root_.Path(), 7, 12, dimension, read);
    FAIL() << "a short file must not read";
  } catch (const KvError& error) {
    // rfind with position 0 can match just at the start, so this is a prefix test: the message
    // must open with this text and the full path, whatever follows.
    EXPECT_EQ(
        error.Message().rfind("A BlockRead from the following file failed: \r\n" + Dir() + "/Types_0012", 0),
        0u)
        << error.Message();
  }
  EXPECT_EQ(sleeper_.Count(), 0);
}

TEST_F(JobFilesTest, EntryOrderFileKeepsItsBytesAndRefusesDamage) {
  // One byte per entered line, holding its material type in entry order. The values 10 and 13 are
  // also the codes of line feed and carriage return, so any text-mode translation of line ends
  // would corrupt the order.
  const std::string order = {1, 10, 1, 13, 10};
  WriteUnsortFile(root_.Path(), 7, 12, order);
  EXPECT_EQ(test::ReadFileBytes(GetUnsortPathInFolder(Dir(), "_0012")), order);
  std::string read;
  ReadUnsortFile(root_.Path(), 7, 12, read);
  EXPECT_EQ(read, order);

  // A job with no lines is valid: an empty order reads back as empty, replacing the five entries
  // still in read, and raises nothing.
  WriteUnsortFile(root_.Path(), 7, 12, "");
  ReadUnsortFile(root_.Path(), 7, 12, read);
  EXPECT_EQ(read, "");

  struct Damage {
    std::string bytes;
    std::string problem;
  };
  // Braces matter here: std::string{1, 25} is the two bytes 1 and 25, and std::string{0} is a
  // single zero byte. The last entry uses parentheses to get a repeat count, one more than the
  // limit. Byte positions in the messages count from 1.
  const std::vector<Damage> damaged = {
      {std::string{1, 25}, "byte 2 is 25, which is no material type"},
      {std::string{0}, "byte 1 is 0, which is no material type"},
      {std::string(kMaxMaterialListLines + 1, '\x01'), "length is more than the 50000 lines a job can hold"},
  };
  for (const Damage& d : damaged) {
    Put(GetUnsortPath(root_.Path(), 7, 12), d.bytes);
    // A marker value, to prove that a refused file leaves the caller's string untouched rather
    // than half filled.
    read = "unchanged";
    try {
      ReadUnsortFile(root_.Path(), 7, 12, read);
      ADD_FAILURE() << d.problem;
    } catch (const KvError& error) {
      EXPECT_NE(error.Message().find("Its " + d.problem + "."), std::string::npos) << error.Message();
    }
    EXPECT_EQ(read, "unchanged");
  }
}

TEST_F(JobFilesTest, PieceTotalsAreLittleEndianAndMarkTheJobSorted) {
  // Totals are 32-bit integers for types 1 to 23, so the file has 23 * 4 = 92 bytes and type n
  // starts at (n - 1) * 4. Type 10 is thus found at 36 and type 23 at 88; index 0 has no place in
  // the file.
  TPieceTotals totals{};
  totals[1] = 7;
  totals[10] = 0x01020304;
  totals[23] = -2;
  const std::string suffix = GetJobFileSuffix(12);
  WriteItemQuantities(Dir(), suffix, totals);
  const std::string bytes = test::ReadFileBytes(Dir() + "/ItmQuan_0012");
  ASSERT_EQ(bytes.size(), 92u);
  // The explicit length 4 is needed because the expected bytes contain zeros, at which a plain
  // literal would end.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x07\x00\x00\x00", 4));
  EXPECT_EQ(bytes.substr(36, 4), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(bytes.substr(88, 4), std::string("\xFE\xFF\xFF\xFF", 4));
  TPieceTotals read{};
  ReadItemQuantities(Dir(), suffix, read);
  EXPECT_EQ(read, totals);
  // The piece totals file alone makes the job count as sorted; no sorted material file has been
  // written here.
  EXPECT_EQ(GetJobProcessingState(root_.Path(), 7, 12), kJobSorted);
}

TEST_F(JobFilesTest, ProcessingStateIsToldFromTheFiles) {
  struct Case {
    bool pieceTotals, lengthResult, plateResult;
    int state;
  };
  // Either nesting result is enough for the nested state, with or without piece totals. The totals
  // decide between sorted and not processed when both results are absent.
  const Case cases[] = {
      {false, false, false, kJobNotProcessed}, {true, false, false, kJobSorted},
      {true, true, false, kJobNested},         {false, false, true, kJobNested},
      {false, true, false, kJobNested},        {true, true, true, kJobNested},
  };
  // Each case takes a job number of its own, so files planted for one case cannot change the state
  // of the next.
  int job = 1;
  for (const Case& c : cases) {
    if (c.pieceTotals) Put(GetItemQuantitiesPath(Dir(), GetJobFileSuffix(job)));
    if (c.lengthResult) Put(LengthNestingResultFileName(root_.Path(), 7, job));
    if (c.plateResult) Put(PlateNestingResultFileName(root_.Path(), 7, job));
    EXPECT_EQ(GetJobProcessingState(root_.Path(), 7, job), c.state) << job;
    ++job;
  }
}

TEST_F(JobFilesTest, DefaultSequenceFile) {
  const std::string path = Dir() + "/Sequence._0012";
  sequence_type sequence = ToFixedChars<4>("A1");
  WriteDefaultSequence(root_.Path(), 7, 12, sequence);
  EXPECT_EQ(test::ReadFileBytes(path), "A1  \r\n");
  // Filled with other characters so that blanks in the result must come from the read, not from
  // what was there before.
  sequence_type read = ToFixedChars<4>("zzzz");
  ReadDefaultSequence(root_.Path(), 7, 12, read);
  EXPECT_EQ(FixedCharsToString(read), "A1  ");

  struct Case {
    std::string file;
    std::string sequence;
  };
  // The first line counts, ended by CR LF or by LF alone. It is padded with blanks or cut to four
  // characters, so "A1" gives "A1  " and "ABCDEFG" gives "ABCD". An empty file gives four blanks.
  const Case cases[] = {{"A1\r\n", "A1  "}, {"ABCDEFG\r\nZZZZ\r\n", "ABCD"}, {"B2\n", "B2  "}, {"", "    "}};
  for (const Case& c : cases) {
    Put(path, c.file);
    ReadDefaultSequence(root_.Path(), 7, 12, read);
    EXPECT_EQ(FixedCharsToString(read), c.sequence) << c.file;
  }

  // A blank sequence is stored as no file at all: writing it removes the existing one, and reading
  // the missing file yields blanks again.
  WriteDefaultSequence(root_.Path(), 7, 12, ToFixedChars<4>(""));
  EXPECT_FALSE(FileExists(path).Present());
  ReadDefaultSequence(root_.Path(), 7, 12, read);
  EXPECT_EQ(FixedCharsToString(read), "    ");
  // Writing blanks over no file is not an error either.
  WriteDefaultSequence(root_.Path(), 7, 12, ToFixedChars<4>("    "));
  EXPECT_FALSE(FileExists(path).Present());
}

// Every per-job file the store knows, by its builder.
std::vector<std::string> EveryJobFile(const std::string& root, int folder, int job) {
  // The order of the result depends on nothing but the code below, so the lists of two jobs match
  // index by index. The copy test relies on this to pair each source with its target.
  std::vector<std::string> files;
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    files.push_back(GetMaterialFilePath(type, root, folder, job));
    // Sorted files exist for types 1 to 23, the same range as the piece totals, while the unsorted
    // ones run to kMaterialTypeCount.
    if (type <= 23) files.push_back(GetSortedMaterialFilePath(type, root, folder, job));
  }
  const std::string dir = GetFolderDirectory(root, folder);
  const std::string suffix = GetJobFileSuffix(job);
  for (const std::string& path :
       {GetJobTypesPath(root, folder, job), GetUnsortPathInFolder(dir, suffix),
        GetItemQuantitiesPath(dir, suffix), GetDefaultSequencePath(root, folder, job),
        GetJobGradesPath(root, folder, job), GetPieceMarkSchemePath(root, folder, job),
        GetShippedHistoryPath(root, folder, job), LengthNestingResultFileName(root, folder, job),
        PlateNestingResultFileName(root, folder, job), GetLengthNestingValuesPath(root, folder, job),
        PlateStockFileName(root, folder, job), ShearingThresholdsFileName(root, folder, job),
        BuyListOptionsFileName(root, folder, job), ExtendedEstimatingFileName(root, folder, job),
        PrintoutInfoFileNameForJob(root, folder, job), GetFunctionKeyTextsPath(root, folder, job)})
    files.push_back(path);
  return files;
}

TEST_F(JobFilesTest, EveryFileOfAJobHasItsOwnName) {
  const std::vector<std::string> files = EveryJobFile(root_.Path(), 7, 12);
  // A set drops duplicates, so equal sizes mean that no two builders give the same path. A clash
  // would let one kind of data overwrite another.
  std::set<std::string> distinct(files.begin(), files.end());
  EXPECT_EQ(distinct.size(), files.size());
  EXPECT_TRUE(distinct.count(Dir() + "/FK_0012"));
  EXPECT_TRUE(distinct.count(Dir() + "/Grades_0012.Def"));
  EXPECT_TRUE(distinct.count(Dir() + "/MkScheme._0012"));
  EXPECT_TRUE(distinct.count(Dir() + "/Shipped_0012"));
  EXPECT_TRUE(distinct.count(Dir() + "/ItmQuan_0012"));
  EXPECT_TRUE(distinct.count(Dir() + "/Unsort_0012"));
}

TEST_F(JobFilesTest, CopyJobCopiesEveryFileTheHistoryOnlyWhenAsked) {
  const std::vector<std::string> source = EveryJobFile(root_.Path(), 7, 12);
  // Each file holds its own source path, so a copy that lands under the wrong kind of name is
  // caught by its content, not merely by its presence.
  for (const std::string& path : source) Put(path, "content of " + path);
  const std::string history = GetShippedHistoryPath(root_.Path(), 7, 12);

  for (bool includeHistory : {false, true}) {
    // The two passes write to different jobs; otherwise the second would find the files left by
    // the first.
    const int targetJob = includeHistory ? 31 : 30;
    // A target file that exists is replaced.
    Put(GetJobTypesPath(root_.Path(), 8, targetJob), "old");
    CopyJobFiles(root_.Path(), 7, 12, 8, targetJob, includeHistory);
    const std::vector<std::string> target = EveryJobFile(root_.Path(), 8, targetJob);
    // Must stop the test on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(target.size(), source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
      if (source[i] == history && !includeHistory) {
        EXPECT_FALSE(FileExists(target[i]).Present());
        continue;
      }
      ASSERT_TRUE(FileExists(target[i]).Present()) << target[i];
      EXPECT_EQ(test::ReadFileBytes(target[i]), "content of " + source[i]);
    }
  }
}

// The looks at the source job's files, failing once or always, or every look
// pretended: the copy ends as the clean one did, or raises naming a file with
// the source job as it was. Looks taken for absent files used to give a copy
// whose lines read as placeholders, or that had no lines, with no error.
TEST_F(JobFilesTest, ACopyNeverTakesAFailedLookForAnAbsentFile) {
  const std::vector<std::string> looked = {GetMaterialFilePath(kTypeW, root_.Path(), 7, 12),
                                           GetUnsortPath(root_.Path(), 7, 12),
                                           GetShippedHistoryPath(root_.Path(), 7, 12)};
  for (const std::string& path : looked) Put(path, "content of " + path);
  Put(GetJobTypesPath(root_.Path(), 7, 12), "E100000000000000000000000");
  // The sweep repeats the copy with faults on the looked-at paths. The last argument is true for
  // names without "Data_0008", which keeps paths in the target folder apart from those of the
  // source job.
  const test::StatSweepCounts counts = test::SweepStatFaults(
      root_.Path(), looked, [&] { CopyJobFiles(root_.Path(), 7, 12, 8, 30, true); }, {},
      [](const std::string& name) { return name.find("Data_0008") == std::string::npos; });
  // Without this the sweep could pass by never disturbing the copy: at least one fault must have
  // surfaced as an error.
  EXPECT_GT(counts.errors, 0);
}

TEST_F(JobFilesTest, CopySettingsFilesCopiesOnlyTheSettings) {
  for (const std::string& path : EveryJobFile(root_.Path(), 7, 12)) Put(path);
  CopyJobSettingsFiles(root_.Path(), 7, 12, 7, 40);
  // The shipped history is left out, although DeleteJobSettingsFiles does remove it: the copied
  // settings are that deleter's group without the history.
  const std::set<std::string> settings = {
      GetDefaultSequencePath(root_.Path(), 7, 40),     GetFunctionKeyTextsPath(root_.Path(), 7, 40),
      PrintoutInfoFileNameForJob(root_.Path(), 7, 40), GetJobGradesPath(root_.Path(), 7, 40),
      GetPieceMarkSchemePath(root_.Path(), 7, 40),     ShearingThresholdsFileName(root_.Path(), 7, 40),
      ExtendedEstimatingFileName(root_.Path(), 7, 40), BuyListOptionsFileName(root_.Path(), 7, 40),
      GetLengthNestingValuesPath(root_.Path(), 7, 40), PlateStockFileName(root_.Path(), 7, 40),
  };
  // Checks both directions: each settings file must have arrived, and each other file of job 40
  // must be absent.
  for (const std::string& path : EveryJobFile(root_.Path(), 7, 40))
    EXPECT_EQ(FileExists(path).Present(), settings.count(path) == 1) << path;
}

TEST_F(JobFilesTest, DeletersRemoveTheirGroupsAndNothingElse) {
  using Deleter = std::function<void()>;
  const std::string root = root_.Path();
  const std::string dir = Dir();
  struct Group {
    const char* name;
    Deleter remove;
    std::vector<std::string> removed;
  };
  std::vector<std::string> material;
  for (int type = 1; type <= kMaterialTypeCount; ++type)
    material.push_back(GetMaterialFilePath(type, root, 7, 12));
  material.push_back(GetJobTypesPath(root, 7, 12));
  material.push_back(GetUnsortPath(root, 7, 12));
  std::vector<std::string> sorted;
  for (int type = 1; type <= 23; ++type) sorted.push_back(GetSortedMaterialFilePath(type, root, 7, 12));
  sorted.push_back(GetItemQuantitiesPath(dir, "_0012"));
  // The four groups are disjoint and together cover every path EveryJobFile returns. A new per-job
  // file has to join one of them, or this test no longer shows who deletes it.
  const std::vector<Group> groups = {
      {"material", [&] { DeleteJobMaterialFiles(root, 7, 12); }, material},
      {"sorted", [&] { DeleteJobSortedFiles(root, 7, 12); }, sorted},
      {"nesting",
       [&] { DeleteJobNestingResults(root, 7, 12); },
       {LengthNestingResultFileName(root, 7, 12), PlateNestingResultFileName(root, 7, 12)}},
      {"settings",
       [&] { DeleteJobSettingsFiles(root, 7, 12); },
       {GetLengthNestingValuesPath(root, 7, 12), PlateStockFileName(root, 7, 12),
        GetJobGradesPath(root, 7, 12), GetFunctionKeyTextsPath(root, 7, 12),
        PrintoutInfoFileNameForJob(root, 7, 12), ShearingThresholdsFileName(root, 7, 12),
        ExtendedEstimatingFileName(root, 7, 12), GetDefaultSequencePath(root, 7, 12),
        GetPieceMarkSchemePath(root, 7, 12), GetShippedHistoryPath(root, 7, 12),
        BuyListOptionsFileName(root, 7, 12)}},
  };
  for (const Group& group : groups) {
    // All files are put back before each group, since the previous deleter has removed its share
    // and the check expects the rest to be present.
    for (const std::string& path : EveryJobFile(root, 7, 12)) Put(path);
    Put(dir + "/Ww_0013");  // another job's file
    group.remove();
    const std::set<std::string> removed(group.removed.begin(), group.removed.end());
    for (const std::string& path : EveryJobFile(root, 7, 12))
      EXPECT_EQ(FileExists(path).Present(), removed.count(path) == 0) << group.name << " " << path;
    EXPECT_TRUE(FileExists(dir + "/Ww_0013").Present()) << group.name;
  }
  // Where nothing is present there is nothing to fail.
  DeleteJobMaterialFiles(root, 7, 99);
  DeleteJobSettingsFiles(root, 7, 99);
  // Deleting an absent file counts as done, so no retry pause is taken for it.
  EXPECT_EQ(sleeper_.Count(), 0);
}

TEST_F(JobFilesTest, DeleteJobClearsItsSlotThenRemovesAllItsFiles) {
  FileVariable list;
  TJobList jobs;
  ASSERT_EQ(ReadJobs(list, jobs, true), kFileOpenDone);
  jobs[11].Name = "Job A";
  jobs[12].Name = "Job B";
  ASSERT_EQ(WriteJobDirectory(list, jobs, root_.Path(), 7, true, true), kFileOpenDone);
  for (const std::string& path : EveryJobFile(root_.Path(), 7, 12)) Put(path);
  Put(Dir() + "/Ww_0013");

  // The list is read again with keepOpen because DeleteJob is handed an already open list; it
  // closes that list itself, as the next check shows.
  ASSERT_EQ(ReadJobs(list, jobs, true), kFileOpenDone);
  EXPECT_EQ(DeleteJob(root_.Path(), list, 7, jobs, 12, true, true), kFileOpenDone);
  EXPECT_FALSE(list.IsOpen());
  // Read back from disk, so the checks see what was saved and not the array in memory. Slot 11 is
  // emptied in place and slot 12 does not move up, so job numbers stay tied to their files.
  ASSERT_EQ(ReadJobs(list, jobs, false), kFileOpenDone);
  EXPECT_EQ(jobs[11].Name, "");
  EXPECT_EQ(jobs[12].Name, "Job B");
  for (const std::string& path : EveryJobFile(root_.Path(), 7, 12))
    EXPECT_FALSE(FileExists(path).Present()) << path;
  EXPECT_TRUE(FileExists(Dir() + "/Ww_0013").Present());
}

// Until the last file is gone nobody may take the freed slot: a new job
// there would lose its files to the deletes still under way.
TEST_F(JobFilesTest, DeleteJobHoldsTheListUntilTheFilesAreGone) {
  FileVariable list;
  TJobList jobs;
  ASSERT_EQ(ReadJobs(list, jobs, true), kFileOpenDone);
  jobs[11].Name = "Job A";
  Put(GetMaterialFilePath(kTypeW, root_.Path(), 7, 12));
  Put(GetShippedHistoryPath(root_.Path(), 7, 12));
  const std::string listPath = GetJobDirectoryPath(root_.Path(), 7);
  posix::FaultInjector faults;
  // The item file resists twice, long enough for a pause.
  faults.Fail(posix::Call::Unlink, EIO, 2, 0, "Ww_0012");
  bool heldDuringDelete = false;
  // Runs during the first pause, while the item file is still waiting to be unlinked, and probes
  // the lock at that moment. The flag starts as false, so the test also fails if no pause ever
  // happens.
  sleeper_.After(1, [&] { heldDuringDelete = FileIsLockedInSomeSharingMode(listPath); });
  EXPECT_EQ(DeleteJob(root_.Path(), list, 7, jobs, 12, true, true), kFileOpenDone);
  EXPECT_TRUE(heldDuringDelete);
  // Two failed unlinks leave a single recorded pause, so one of the retries came without waiting.
  EXPECT_EQ(sleeper_.Pauses(), std::vector<int>{2500});
  EXPECT_FALSE(list.IsOpen());
  EXPECT_FALSE(FileIsLockedInSomeSharingMode(listPath));
  EXPECT_FALSE(FileExists(GetMaterialFilePath(kTypeW, root_.Path(), 7, 12)).Present());
  EXPECT_FALSE(FileExists(GetShippedHistoryPath(root_.Path(), 7, 12)).Present());
}

TEST_F(JobFilesTest, DeleteJobThatCannotWriteTheListKeepsTheFiles) {
  FileVariable held;
  TJobList jobs;
  ASSERT_EQ(ReadJobs(held, jobs, true), kFileOpenDone);
  Put(GetMaterialFilePath(1, root_.Path(), 7, 12));
  // Another user holds the list: the write cannot create it.
  FileVariable mine;
  // The list is not open in mine, so DeleteJob has to open it and meets the lock of held. The list
  // is written before any file is removed; in the other order, a failure here would leave a listed
  // job without its material.
  EXPECT_EQ(DeleteJob(root_.Path(), mine, 7, jobs, 12, false, true), kFileOpenInUse);
  EXPECT_TRUE(FileExists(GetMaterialFilePath(1, root_.Path(), 7, 12)).Present());
  CloseFileWithRetries(held);
}

TEST_F(JobFilesTest, SiteInformationRoundTripsThroughItsFile) {
  TOruSystemInfo info;
  info.CompanyName = "Acme Steel & Iron";
  info.CompanyAddress = "12 Mill Road";
  info.CompanyCityStateZip = "Gary, IN 46402";
  info.CompanyPhone = "(219) 555-0100";
  info.CompanyFax = "";
  WriteSiteInformation(root_.Path(), info);
  // One key=value line per field, ended by CR LF. The empty fax number still gets its line, with
  // nothing after the equals sign.
  EXPECT_EQ(test::ReadFileBytes(root_ / "SiteInfo.Txt"),
            "CompanyName=Acme Steel & Iron\r\nCompanyAddress=12 Mill Road\r\nCompanyCityStateZip=Gary, IN "
            "46402\r\nCompanyPhone=(219) 555-0100\r\nCompanyFax=\r\n");
  TOruSystemInfo loaded;
  ReadSiteInformation(root_.Path(), loaded);
  EXPECT_EQ(loaded.CompanyName, info.CompanyName);
  EXPECT_EQ(loaded.CompanyCityStateZip, info.CompanyCityStateZip);

  // LF lines, unknown keys, a repeated key (the first wins), "=" in a value,
  // a line break inside a written field.
  TOruSystemInfo read = ParseSiteInformationText(
      "Other=1\nCompanyName=A=B\nCompanyName=Second\nCompanyFax=555\nno equals sign\n");
  // The line is split at its first equals sign, so the later one stays part of the value.
  EXPECT_EQ(read.CompanyName, "A=B");
  EXPECT_EQ(read.CompanyFax, "555");
  EXPECT_EQ(read.CompanyAddress, "");
  // Carriage return and line feed each become a blank, hence the two blanks in the result. Written
  // as they are, they would split the field, and the second half would be read as a line without a
  // key.
  info.CompanyAddress = "Line 1\r\nLine 2";
  EXPECT_EQ(ParseSiteInformationText(SiteInformationText(info)).CompanyAddress, "Line 1  Line 2");

  test::TempFolder empty;
  // With no file the call returns false and also clears the fields: read still held "A=B" from the
  // parse above.
  EXPECT_FALSE(ReadSiteInformation(empty.Path(), read));
  EXPECT_EQ(read.CompanyName, "");
}

}  // namespace
}  // namespace kv
