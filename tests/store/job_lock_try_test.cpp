// A try at a job's lock that fails part way never takes the claim from a
// process that holds it: one holder at a time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "files/file_folder_ops.h"
#include "platform/posix_io.h"
#include "store/data_tree.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/folder_directory.h"
#include "support/hold_taker_process.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using posix::Call;

ino_t InodeOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The one lease in the claim at path; empty when there is none.
std::string LeaseIn(const std::string& path) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path, error))
    if (entry.path().filename().string().rfind("H.", 0) == 0) return entry.path().filename().string();
  return {};
}

// Another process holds the job's claim; our test of its lease's share
// locks fails (EIO). A failed test says nothing of a holder: the other keeps
// its claim and its lease, this try finds the job held, and once the other
// lets go the job is ours.
TEST(JobLockTry, ALockTestThatFailsLeavesTheClaimToTheProcessThatHoldsIt) {
  test::TempFolder root;
  test::FakeSleeper sleeper;
  test::ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  ForceDirectoriesWithRetries(root.Path() + "/Data");
  test::CreateFolderDirectory(root.Path(), 7);
  const std::string path = JobLockFilePathUnder(root.Path(), 7, 12);

  test::HoldTakerProcess other("lock", path);
  ASSERT_TRUE(other.Holds()) << other.FirstLine();
  const ino_t claim = InodeOf(path);
  const std::string lease = LeaseIn(path);
  ASSERT_FALSE(lease.empty());
  const ino_t leaseInode = InodeOf(path + "/" + lease);
  FileVariable lock;
  bool locked = false;
  {
    posix::FaultInjector faults;
    // Armed by our open of the other's lease to judge it: the test of its
    // share locks fails.
    faults.Before(
        Call::Open, [&] { faults.Fail(Call::Lock, EIO, 1, 0); }, 0, lease);
    locked = LockJob(root.Path(), 7, 12, lock);
    EXPECT_EQ(faults.Failed(), 1) << "our lock test failed";
  }
  EXPECT_FALSE(locked) << "two holders of one job";
  EXPECT_FALSE(lock.IsOpen());
  EXPECT_EQ(InodeOf(path), claim) << "the other's claim was removed or replaced";
  EXPECT_EQ(InodeOf(path + "/" + lease), leaseInode) << "the other's lease was broken";
  EXPECT_TRUE(JobIsLocked(root.Path(), 7, 12));
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0].rfind("Job could not be locked.\r\n\r\nClose the Kelvatro program", 0), 0u)
      << messages.Texts()[0];

  other.Stop();
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_TRUE(LockJob(root.Path(), 7, 12, lock));
  TFolderAndJobCombo record;
  record.Folder.Index = 7;
  record.Job.Index = 12;
  UnlockJob(record, lock);
  EXPECT_FALSE(FileExists(path).Present());
}

}  // namespace
}  // namespace kv
