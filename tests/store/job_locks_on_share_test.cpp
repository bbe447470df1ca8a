// One job on README step 2's share (Debian's Samba on 127.0.0.1 for a shop's
// group, each of two members reaching it through an smbnetfs client of
// their own), where byte-range locks stay on each client: a job held open on
// one computer is in use for the other, as on a local disk; with the server
// killed, neither computer is told "in use" nor "free". Skipped, with
// the reason, where samba, smbnetfs, root or /dev/fuse is missing; with
// KV_REQUIRE_TEST_TOOLS=1 that fails instead.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "files/file_folder_ops.h"
#include "files/share_mode.h"
#include "hold/lock_file_hold.h"
#include "hold/system_in_use.h"
#include "maintenance/dialog_opening.h"
#include "store/data_tree.h"
#include "store/job_files.h"
#include "store/job_locks.h"
#include "store/job_opening.h"
#include "store/job_paths.h"
#include "store/open_job.h"
#include "support/fake_sleeper.h"
#include "support/folder_directory.h"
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
  FakeSleeper sleeper{kPausesOnAShare};
  OpenJob here, there;
  here.RootDir = share.Path() + "/Shop";
  there.RootDir = share.SecondClientPath() + "/Shop";
  ForceDirectoriesWithRetries(here.RootDir + "/Data");
  test::CreateFolderDirectory(here.RootDir, 7);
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

// What a call raised, or "answered" when it raised nothing.
std::string Raised(const std::function<void()>& call) {
  try {
    call();
  } catch (const KvError& error) {
    return error.what();
  }
  return "answered";
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The server killed (every process of it, as a serving computer switched
// off) while a member holds job 1 and the other's Open Job dialog has read
// the folder's list. Each look at a hold is then told as a failure naming
// the place and saying that it does not answer, never "in use" nor "free":
// the dialog's opening of the job, a look at a job held or never made, the
// setup's test whether the system is in use. The holder's save finds its
// hold lost, never standing.
TEST(JobLocksOnAShopsShare, AServerGoneIsToldAsAFailureNamingThePlaceNeverInUseNorFree) {
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
  SmbShare share(SmbShare::ShopSettings{users.Group(), users.First(), users.Second()});
  if (!share.Ready()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(share.Reason());
  FakeSleeper sleeper{kPausesOnAShare};
  OpenJob here, there;
  here.RootDir = share.Path() + "/Shop";
  there.RootDir = share.SecondClientPath() + "/Shop";
  ForceDirectoriesWithRetries(here.RootDir + "/Data");
  test::CreateFolderDirectory(here.RootDir, 7);
  WriteEmptyJobTypes(here.RootDir, 7, 1, 'E');
  FileVariable held;
  HeldLockFileMark mark;
  ASSERT_FALSE(OpenExistingJob(here, 7, 1, {}, held, mark).Refused());
  DialogOpening opening;
  ASSERT_TRUE(opening.ReadList(there.RootDir, 7));

  ASSERT_GT(share.KillServer(), 0);
  const std::string notAnswering = ServerNotAnsweringNote(EIO);

  FileVariable lock;
  opening.Open(there.RootDir, 7, 1, lock);
  EXPECT_FALSE(opening.Opened());
  ASSERT_EQ(opening.TextsTold().size(), 1u);
  EXPECT_TRUE(Has(opening.TextsTold()[0], HolderProbeFailedText(JobLockFilePathUnder(there.RootDir, 7, 1))) &&
              Has(opening.TextsTold()[0], notAnswering))
      << opening.TextsTold()[0];

  // The job held, by the other member and by this one, a job never made,
  // a name never made.
  for (const auto& [root, job] :
       {std::pair{there.RootDir, 1}, std::pair{here.RootDir, 1}, std::pair{there.RootDir, 2}}) {
    const std::string told = Raised([&] { JobIsLocked(root, 7, job); });
    EXPECT_TRUE(Has(told, HolderProbeFailedText(JobLockFilePathUnder(root, 7, job))) &&
                Has(told, notAnswering))
        << told;
  }
  const std::string never = there.RootDir + "/Never.Lck";
  const std::string toldOfNever = Raised([&] { LockFileHolder(never); });
  EXPECT_TRUE(Has(toldOfNever, HolderProbeFailedText(never)) && Has(toldOfNever, notAnswering))
      << toldOfNever;

  const std::string toldOfUse = Raised([&] { SystemIsNotInUse(there.RootDir); });
  EXPECT_TRUE(
      Has(toldOfUse, "Whether Kelvatro is in use could not be found out with the following file: \r\n" +
                         SystemInUseFilePath(there.RootDir)) &&
      Has(toldOfUse, notAnswering))
      << toldOfUse;

  // A dialog opened only now cannot read the folder's list: told naming
  // what it could not reach, never in use.
  DialogOpening later;
  EXPECT_FALSE(later.ReadList(there.RootDir, 7));
  ASSERT_FALSE(later.TextsTold().empty());
  EXPECT_FALSE(later.ToldOnlyInUse());
  for (const std::string& text : later.TextsTold()) EXPECT_TRUE(Has(text, there.RootDir)) << text;

  // Whether the hold stands cannot be found out: told so naming the lease,
  // and the hold is kept, never let go on a doubt.
  const std::string toldOfHold = Raised([&] { (void)HeldLockFileStands(held, mark); });
  EXPECT_TRUE(Has(toldOfHold, HolderProbeFailedText(held.Name()))) << toldOfHold;
  EXPECT_TRUE(held.IsOpen());
}

}  // namespace
}  // namespace kv::test
