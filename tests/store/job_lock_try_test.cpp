// A try at a job's lock that fails part way never takes the lock file from
// a process that got hold of it meanwhile: one holder at a time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/posix_io.h"
#include "shared/file_folder_ops.h"
#include "store/data_tree.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/lock_holder_process.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using posix::Call;

ino_t InodeOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Another process opens the lock file this try has just made and takes it
// before our share locks are tested; our test then fails (EIO). A failed
// test says nothing of a holder: the other keeps its file, this try finds
// the job held, and once the other lets go the job is ours.
TEST(JobLockTry, ALockTestThatFailsLeavesTheFileToTheProcessThatTookIt) {
  test::TempFolder root;
  test::FakeSleeper sleeper;
  test::ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  ForceDirectoriesWithRetries(root.Path() + "/Data");
  CreateFolderDirectory(root.Path(), 7);
  const std::string path = JobLockFilePathUnder(root.Path(), 7, 12);

  std::unique_ptr<test::LockHolderProcess> other;
  ino_t taken = 0;
  FileVariable lock;
  bool locked = false;
  {
    posix::FaultInjector faults;
    // Armed by our create of the lock file: before the first of our four
    // share locks is placed the other takes the file; the first test of
    // them (the fifth lock call; the other's action is the first) fails.
    faults.Before(
        Call::Open,
        [&] {
          faults.Before(Call::Lock, [&] {
            other = std::make_unique<test::LockHolderProcess>(path, "18");
            taken = InodeOf(path);
          });
          faults.Fail(Call::Lock, EIO, 1, 3);
        },
        0, "Job_0012.Lck");
    locked = LockJob(root.Path(), 7, 12, lock);
    EXPECT_EQ(faults.Failed(), 1) << "our lock test failed";
  }
  ASSERT_TRUE(other && other->Held());
  EXPECT_FALSE(locked) << "two holders of one job";
  EXPECT_FALSE(lock.IsOpen());
  EXPECT_NE(taken, 0u);
  EXPECT_EQ(InodeOf(path), taken) << "the other's lock file was removed or replaced";
  EXPECT_TRUE(JobIsLocked(root.Path(), 7, 12));
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0].rfind("Job could not be locked.\r\n\r\nClose the Kelvatro program", 0), 0u)
      << messages.Texts()[0];

  other->Release();
  ASSERT_TRUE(LockJob(root.Path(), 7, 12, lock));
  EXPECT_EQ(InodeOf(path), taken) << "a lock file nobody holds is locked, not replaced";
  TFolderAndJobCombo record;
  record.Folder.Index = 7;
  record.Job.Index = 12;
  UnlockJob(record, lock);
  EXPECT_FALSE(FileExists(path).Present());
}

}  // namespace
}  // namespace kv
