// Opening an existing job and creating a new one for a slot of the open job:
// the refusals, the lock taken before anybody else can see a new job, and
// the slot handed its job and lock.
#include "store/job_opening.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <string>

#include "files/file_folder_ops.h"
#include "store/data_tree.h"
#include "store/job_files.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/folder_directory.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Runs the store's job opening and creation calls against real files in a temporary root. Each
// test starts with folder 7, where job 1 is written with dimension system 'E' and job 2 with 'M',
// and with an open job record whose slots name nothing yet. Creating a job needs the job list read
// into a held file first; that list, the lock variable and the mark are then passed on to the
// creation call. Locks taken by a test must be released by it, unless they were moved into a slot
// of the open job, which the teardown unlocks.
class JobOpeningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    openJob_.RootDir = root_.Path();
    ForceDirectoriesWithRetries(root_.Path() + "/Data");
    test::CreateFolderDirectory(root_.Path(), 7);
    WriteEmptyJobTypes(root_.Path(), 7, 1, 'E');
    WriteEmptyJobTypes(root_.Path(), 7, 2, 'M');
  }
  void TearDown() override {
    // Slots are numbered from 1, so the loop includes kJobSlotCount itself. It also runs over
    // slots that a test never locked.
    for (int slot = 1; slot <= kJobSlotCount; ++slot)
      UnlockJob(openJob_.FolderAndJobSlots[slot], openJob_.JobLockFiles[slot]);
  }

  // Sets the two index numbers only and takes no lock, so a refusal for a job named this way comes
  // from comparing slots and not from a lock file.
  void Name(int slot, int folder, int job) {
    openJob_.FolderAndJobSlots[slot].Folder.Index = folder;
    openJob_.FolderAndJobSlots[slot].Job.Index = job;
  }
  // Checks the read with EXPECT, since the ASSERT macros of Google Test return without a value and
  // cannot be used in a function that returns one. The used and free counts are dropped.
  TJobList ReadJobs(FileVariable& list, bool keepOpen) {
    TJobList jobs;
    int used = 0;
    int free = 0;
    EXPECT_EQ(ReadJobDirectory(list, root_.Path(), 7, jobs, used, free, keepOpen), kFileOpenDone);
    return jobs;
  }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
  OpenJob openJob_;
};

TEST_F(JobOpeningTest, AnExistingJobIsRefusedForEachRuleAndLockedOtherwise) {
  FileVariable otherUser(FileKind::Untyped);
  // Job 3 is locked through a separate variable in this same process, which stands for the other
  // user. No slot names job 3, so the refusal expected for it is InUse and not one of the "already
  // open" messages.
  ASSERT_TRUE(LockJob(root_.Path(), 7, 3, otherUser));
  WriteEmptyJobTypes(root_.Path(), 7, 3, 'E');
  Name(kOpenJobSlot, 7, 4);
  Name(kSecondJobSlot, 7, 5);
  TJobChoiceRules createNew;
  createNew.MustCreateNewJob = true;
  TJobChoiceRules metricOnly;
  metricOnly.MustSelectMetricJob = true;
  TJobChoiceRules imperialOnly;
  imperialOnly.MustSelectFeetInchesOrJustInchesJob = true;
  // Each row changes one condition. Job 1 is 'E' and fails the metric rule, job 2 is 'M' and fails
  // the feet or inches rule, and job 2 under the metric rule is the one row that must be accepted.
  struct Case {
    const char* name;
    int job;
    TJobChoiceRules rules;
    TJobRefusalKind kind;
    std::string messageStart;
  } cases[] = {
      {"open as main", 4, {}, TJobRefusalKind::Message, "This is already open as the main job."},
      {"open as second", 5, {}, TJobRefusalKind::Message, "You have selected a Job that is already open."},
      {"must create", 1, createNew, TJobRefusalKind::Message,
       "This function requires that you create a new job"},
      {"held by another user", 3, {}, TJobRefusalKind::InUse, ""},
      {"metric wanted", 1, metricOnly, TJobRefusalKind::Message, "This operation requires a Metric job"},
      {"imperial wanted", 2, imperialOnly, TJobRefusalKind::Message,
       "This operation requires a job which has"},
      {"a metric job where metric is wanted", 2, metricOnly, TJobRefusalKind::None, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileVariable lock(FileKind::Untyped);
    HeldLockFileMark mark;
    const TJobRefusal refusal = OpenExistingJob(openJob_, 7, c.job, c.rules, lock, mark);
    EXPECT_EQ(refusal.Kind, c.kind);
    // Searching backwards from position 0 makes this a "starts with" test. An empty messageStart
    // matches any text, so for those rows the kind and the lock state decide.
    EXPECT_EQ(refusal.Message.rfind(c.messageStart, 0), 0u) << refusal.Message;
    EXPECT_EQ(lock.IsOpen(), c.kind == TJobRefusalKind::None) << "a lock only for a job accepted";
    if (lock.IsOpen()) {
      // Unlocking takes the folder and job numbers as well as the file, so a record is built just
      // for that call.
      TFolderAndJobCombo record;
      record.Folder.Index = 7;
      record.Job.Index = c.job;
      UnlockJob(record, lock);
    }
  }
  // This lock was never put into a slot of the open job, so the teardown would not release it.
  TFolderAndJobCombo held;
  held.Folder.Index = 7;
  held.Job.Index = 3;
  UnlockJob(held, otherUser);
}

TEST_F(JobOpeningTest, ANewJobTakesTheFirstFreeSlotLockedBeforeTheListIsWritten) {
  {
    FileVariable list(FileKind::Untyped);
    TJobList jobs = ReadJobs(list, true);
    // The list array counts from 0 and job numbers from 1: jobs[0] is job 1. With it named and
    // written to disk, the first free entry is jobs[1], which is job 2.
    jobs[0].Name = "First";
    ASSERT_EQ(WriteJobDirectory(list, jobs, root_.Path(), 7, true, true), kFileOpenDone);
  }
  HeldJobList held;
  TJobList jobs;
  int used = 0;
  int free = 0;
  ASSERT_EQ(ReadJobDirectory(held.File(), root_.Path(), 7, jobs, used, free, true), kFileOpenDone);
  FileVariable lock(FileKind::Untyped);
  HeldLockFileMark mark;
  int jobNumber = -1;
  // When the dimension system is asked, the slot is locked and the list on
  // disk does not name the job yet.
  std::string listWhenAsked;
  bool lockedWhenAsked = false;
  const auto ask = [&] {
    // Reads the raw bytes from disk, because the jobs array in memory could already hold the new
    // name at this point.
    listWhenAsked = test::ReadFileBytes(GetJobDirectoryPath(root_.Path(), 7));
    lockedWhenAsked = JobIsLocked(root_.Path(), 7, 2);
    return 'I';
  };
  EXPECT_FALSE(EnterNewJob(root_.Path(), held, jobs, 7, "Second", ask, lock, mark, jobNumber).Refused());
  EXPECT_EQ(jobNumber, 2);
  EXPECT_TRUE(lockedWhenAsked);
  EXPECT_EQ(listWhenAsked.find("Second"), std::string::npos);
  // The setup wrote 'M' for job 2, so reading 'I' shows that the answer from the callback replaced
  // the earlier file.
  EXPECT_EQ(ReadJobDimensionSystem(root_.Path(), 7, 2), 'I');
  EXPECT_TRUE(lock.IsOpen());
  EXPECT_TRUE(JobIsLocked(root_.Path(), 7, 2));
  held.Close();
  FileVariable list(FileKind::Untyped);
  EXPECT_EQ(ReadJobs(list, false)[1].Name, "Second");

  // The new job fills the second slot; the slot's old lock is released.
  FileVariable oldLock(FileKind::Untyped);
  ASSERT_TRUE(LockJob(root_.Path(), 7, 1, oldLock));
  Name(kSecondJobSlot, 7, 1);
  // The slot now owns the lock on job 1. Filling the slot has to release that lock and take over
  // the one on job 2, which the two checks at the end confirm.
  openJob_.JobLockFiles[kSecondJobSlot] = std::move(oldLock);
  const TFolderAndJobCombo& filled =
      FillJobSlot(openJob_, kSecondJobSlot, "Shop", 7, "Second", 2, std::move(lock), mark);
  EXPECT_EQ(filled.Folder.Name, "Shop");
  EXPECT_EQ(filled.Folder.WorkingDirectory, GetFolderDirectory(root_.Path(), 7));
  EXPECT_EQ(filled.Job.Name, "Second");
  EXPECT_EQ(filled.Job.FilenameSuffix, GetJobFileSuffix(2));
  EXPECT_TRUE(openJob_.JobLockFiles[kSecondJobSlot].IsOpen());
  EXPECT_FALSE(JobIsLocked(root_.Path(), 7, 1));
  EXPECT_TRUE(JobIsLocked(root_.Path(), 7, 2));
}

TEST_F(JobOpeningTest, AFullListEntersNothingAndTakesNoLock) {
  HeldJobList held;
  TJobList jobs;
  int used = 0;
  int free = 0;
  ASSERT_EQ(ReadJobDirectory(held.File(), root_.Path(), 7, jobs, used, free, true), kFileOpenDone);
  // The names are filled in memory only, and the list on disk stays empty. Finding the first name
  // still empty at the end therefore shows that the refused call wrote nothing.
  for (TJob& job : jobs) job.Name = "Taken";
  FileVariable lock(FileKind::Untyped);
  HeldLockFileMark mark;
  int jobNumber = -1;
  bool asked = false;
  const auto ask = [&] {
    asked = true;
    return 'E';
  };
  EXPECT_EQ(EnterNewJob(root_.Path(), held, jobs, 7, "One Too Many", ask, lock, mark, jobNumber).Kind,
            TJobRefusalKind::NoFreeSlot);
  EXPECT_FALSE(asked);
  // The number started at -1, so 0 is a value set by the call itself: no job was given.
  EXPECT_EQ(jobNumber, 0);
  EXPECT_FALSE(lock.IsOpen());
  held.Close();
  FileVariable list(FileKind::Untyped);
  EXPECT_TRUE(ReadJobs(list, false)[0].Name.empty());
}

// A program killed while the new job's dimension system is asked leaves no
// name in the list, so no job that cannot be opened; the same name can be
// created again and opens.
TEST_F(JobOpeningTest, CreationKilledAtTheDimensionQuestionListsNoJob) {
  QProcess creator;
  // The helper's error output goes to the test's own, while its standard output stays readable
  // here for the "asked" line.
  creator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  creator.start(QStringLiteral(KV_TEST_HELPERS_DIR "/kv_storeop"),
                {QStringLiteral("create-job"), QString::fromStdString(root_.Path()), QStringLiteral("7"),
                 QStringLiteral("Interrupted")});
  ASSERT_TRUE(creator.waitForStarted(30000));
  // Data may arrive in pieces, so this waits until a whole line is there. It also ends when the
  // helper exits or sends nothing for 30 seconds, and the next check then fails instead of
  // hanging.
  while (!creator.canReadLine() && creator.waitForReadyRead(30000)) {
  }
  ASSERT_EQ(creator.readLine().trimmed().toStdString(), "asked");
  creator.kill();
  ASSERT_TRUE(creator.waitForFinished(30000));

  FileVariable list(FileKind::Untyped);
  for (const TJob& job : ReadJobs(list, false)) EXPECT_NE(job.Name, "Interrupted");
  // The list was empty when the helper ran, so job 1 was the slot it had been given.
  EXPECT_FALSE(JobIsLocked(root_.Path(), 7, 1)) << "the killed program's lock went with it";

  HeldJobList held;
  TJobList jobs;
  int used = 0;
  int free = 0;
  ASSERT_EQ(ReadJobDirectory(held.File(), root_.Path(), 7, jobs, used, free, true), kFileOpenDone);
  FileVariable lock(FileKind::Untyped);
  HeldLockFileMark mark;
  int jobNumber = 0;
  ASSERT_FALSE(EnterNewJob(
                   root_.Path(), held, jobs, 7, "Interrupted", [] { return 'I'; }, lock, mark, jobNumber)
                   .Refused());
  EXPECT_EQ(jobNumber, 1);
  TFolderAndJobCombo record;
  record.Folder.Index = 7;
  record.Job.Index = jobNumber;
  // The lock from creation must go before the job is opened again, or the opening would be refused
  // as in use.
  UnlockJob(record, lock);
  FileVariable reopened(FileKind::Untyped);
  EXPECT_FALSE(OpenExistingJob(openJob_, 7, jobNumber, {}, reopened, mark).Refused());
  EXPECT_EQ(ReadJobDimensionSystem(root_.Path(), 7, jobNumber), 'I');
  record.Job.Index = jobNumber;
  UnlockJob(record, reopened);
}

TEST_F(JobOpeningTest, ANewJobStartsWithNothingAnEarlierJobOfItsSlotLeft) {
  const std::string folder = GetFolderDirectory(root_.Path(), 7);
  // Puts a material file, its sorted copy, a length nesting result and a shipped history in place
  // under the suffix of job 2, as if an earlier job had left them.
  for (const char* leaf : {"Ww_0002", "WwS_0002", "Linnest_0002", "Shipped_0002"})
    test::WriteFileBytes(folder + "/" + leaf, "old");
  PrepareNewJobFiles(root_.Path(), 7, 2, 'I');
  for (const char* leaf : {"Ww_0002", "WwS_0002", "Linnest_0002", "Shipped_0002"})
    EXPECT_FALSE(FileExists(folder + "/" + leaf).Present()) << leaf;
  // The types file is replaced and not just removed: the setup wrote 'M' and the new job must read
  // 'I'.
  EXPECT_EQ(ReadJobDimensionSystem(root_.Path(), 7, 2), 'I');
}

}  // namespace
}  // namespace kv
