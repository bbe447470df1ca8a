// One job on README step 2's share (Debian's Samba on 127.0.0.1 for a shop's
// group, each of two members reaching it through an smbnetfs client of
// their own), where byte-range locks stay on each client: a job held open on
// one computer is in use for the other, as on a local disk. Skipped, with
// the reason, where samba, smbnetfs, root or /dev/fuse is missing; with
// KV_REQUIRE_TEST_TOOLS=1 that fails instead.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shared/file_folder_ops.h"
#include "store/data_tree.h"
#include "store/job_files.h"
#include "store/job_locks.h"
#include "store/job_opening.h"
#include "store/job_paths.h"
#include "store/open_job.h"
#include "support/fake_sleeper.h"
#include "support/hold_taker_process.h"
#include "support/required_tools.h"
#include "support/scripted_user_messages.h"
#include "support/shop_users.h"
#include "support/smb_share.h"

namespace kv::test {
namespace {

TFolderAndJobCombo Record(int folder, int job) {
  TFolderAndJobCombo record;
  record.Folder.Index = folder;
  record.Job.Index = job;
  return record;
}

// Each member opens job 1 of folder 7 through their own client; the later
// opener is told the job is in use, whether its look comes first or only
// its lock (another computer took it between the two), and so is a second
// program on the first computer. Once the first lets go, the other opens it.
TEST(JobLocksOnAShopsShare, AJobOpenOnOneComputerIsInUseOnTheOther) {
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
  SmbShare share(SmbShare::ShopSettings{users.Group(), users.First(), users.Second()});
  if (!share.Ready()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(share.Reason());
  FakeSleeper sleeper;
  OpenJob here, there;
  here.RootDir = share.Path() + "/Shop";
  there.RootDir = share.SecondClientPath() + "/Shop";
  ForceDirectoriesWithRetries(here.RootDir + "/Data");
  CreateFolderDirectory(here.RootDir, 7);
  WriteEmptyJobTypes(here.RootDir, 7, 1, 'E');

  FileVariable heldHere, heldThere;
  HeldLockFileMark markHere, markThere;
  ASSERT_FALSE(OpenExistingJob(here, 7, 1, {}, heldHere, markHere).Refused());
  EXPECT_EQ(OpenExistingJob(there, 7, 1, {}, heldThere, markThere).Kind, TJobRefusalKind::InUse);
  EXPECT_TRUE(JobIsLocked(there.RootDir, 7, 1));
  {
    ScriptedUserMessages messages;
    EXPECT_FALSE(LockJob(there.RootDir, 7, 1, heldThere)) << "the lock taken past the look";
    EXPECT_EQ(messages.Texts().size(), 1u);
  }
  EXPECT_FALSE(heldThere.IsOpen());
  EXPECT_EQ(HoldTakerProcess("lock", JobLockFilePathUnder(here.RootDir, 7, 1)).FirstLine(), "refused")
      << "a second program of the first computer";

  TFolderAndJobCombo record = Record(7, 1);
  UnlockJob(record, heldHere);
  ASSERT_FALSE(OpenExistingJob(there, 7, 1, {}, heldThere, markThere).Refused());
  EXPECT_EQ(OpenExistingJob(here, 7, 1, {}, heldHere, markHere).Kind, TJobRefusalKind::InUse);
  record = Record(7, 1);
  UnlockJob(record, heldThere);
  EXPECT_FALSE(JobIsLocked(here.RootDir, 7, 1));
}

}  // namespace
}  // namespace kv::test
