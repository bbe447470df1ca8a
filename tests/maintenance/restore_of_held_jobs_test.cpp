// A restore and the jobs of the folder held elsewhere. Where no lock reaches
// from one computer to another (two clients of an SMB share), the server's
// refusal to delete an open lock file is the only sign of a holder: the
// restore refuses as for any job in use and changes nothing. A lock file
// that cannot be deleted for another reason fails the restore, naming it.
// A user reading the folder's job list, as an opening of a job does first,
// is a user of the folder whenever the restore meets the list held.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "files/retrying_file_ops.h"
#include "files/share_locks.h"
#include "maintenance/folder_restore.h"
#include "maintenance/restorable_folder_fixture.h"
#include "platform/posix_io.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "support/call_reaches_file.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

TEST(RestoreOfHeldJobs, ALockFileTheServerWillNotDeleteIsAJobInUse) {
  struct Case {
    int refusal;
    RestoreResult result;
  };
  const Case cases[] = {{EBUSY, RestoreResult::JobsInUse}, {EACCES, RestoreResult::Failed}};
  for (const Case& c : cases) {
    SCOPED_TRACE("unlink refused with errno " + std::to_string(c.refusal));
    TempFolder root;
    const RestorableFolder folder(root.Path());
    const std::string live = GetFolderDirectory(root.Path(), kRestoredFolder);
    const std::string lockFile = JobLockFilePathUnder(root.Path(), kRestoredFolder, 1);
    WriteFileBytes(lockFile, "");
    const FolderTree before = TreeOf(live);
    FakeSleeper sleeper;
    {
      posix::FaultInjector faults;
      faults.Fail(posix::Call::Unlink, c.refusal, 1 << 20, 0, "Job_0001.Lck");
      const RestoreOutcome refused = RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion,
                                                              root.Path(), kRestoredFolder, "Shop");
      EXPECT_EQ(refused.Result, c.result) << refused.Details;
      if (c.result == RestoreResult::Failed) {
        EXPECT_NE(refused.Details.find(lockFile), std::string::npos) << refused.Details;
      }
    }
    EXPECT_EQ(TreeOf(live), before);
    EXPECT_EQ(SpareNamesBesideFolder(root.Path()), std::vector<std::string>{});

    // Let go, the lock file is nobody's: the restore is had.
    const RestoreOutcome restored =
        RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion, root.Path(), kRestoredFolder, "Shop");
    ASSERT_EQ(restored.Result, RestoreResult::Done) << restored.Details;
    EXPECT_EQ(TreeOf(live), folder.Restored());
  }
}

// An opener reads the folder's job list (as Open Job does before it locks a
// job) right before each open of the list by the restore, and the machine
// sets it aside with the list open: it keeps it for the rest of the restore,
// or lets go after the restore's third pause. Before the last of those opens
// the restore's probe has just found the list free: its open then meets the
// opener's through all of the open's retries, which once ended the restore
// with the job list's "exact nature of the error could not be determined"
// text. Whichever open it meets, the restore says a job of the folder is in
// use and changes nothing, or, once the opener lets go, restores.
TEST(RestoreOfHeldJobs, AnOpenerReadingTheJobListBesideAnyOpenOfItIsAUserOfTheFolder) {
  TempFolder root;
  const RestorableFolder folder(root.Path());
  const std::string live = GetFolderDirectory(root.Path(), kRestoredFolder);
  const std::string list = GetJobDirectoryPath(root.Path(), kRestoredFolder);
  FakeSleeper sleeper;
  int opens = 0;
  // The opens of the list itself, not of the restored folder's copy.
  {
    folder.PutBack();
    posix::FaultInjector counter;
    counter.Pretend(posix::Call::Sync, 1 << 30);
    counter.Watch(posix::Call::Open, [&](const std::string& path) { opens += CallReachesFile(path, list); });
    ASSERT_EQ(
        RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion, root.Path(), kRestoredFolder, "Shop")
            .Result,
        RestoreResult::Done);
  }
  ASSERT_GE(opens, 2);
  for (int at = 0; at < opens; ++at) {
    for (const bool letsGo : {false, true}) {
      SCOPED_TRACE("the opener reads the list before its open " + std::to_string(at) + " of " +
                   std::to_string(opens) + (letsGo ? ", and lets go after three pauses" : ""));
      folder.PutBack();
      sleeper.Clear();
      FileVariable opener(FileKind::Untyped);
      if (letsGo) sleeper.After(3, [&] { CloseFileIgnoringErrors(opener); });
      RestoreOutcome outcome;
      {
        posix::FaultInjector faults;
        faults.Pretend(posix::Call::Sync, 1 << 30);
        // However the restore reaches the list; the opener's own open is
        // not one of the restore's.
        int seen = 0;
        bool opening = false;
        faults.Watch(posix::Call::Open, [&](const std::string& path) {
          if (opening || !CallReachesFile(path, list) || seen++ != at) return;
          opening = true;
          EXPECT_EQ(OpenFileForSharedReading(list, 1, opener), kFileOpenDone);
          opening = false;
        });
        outcome = RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion, root.Path(),
                                           kRestoredFolder, "Shop");
      }
      CloseFileIgnoringErrors(opener);
      if (letsGo) {
        EXPECT_EQ(outcome.Result, RestoreResult::Done) << outcome.Details;
        EXPECT_EQ(TreeOf(live), folder.Restored());
      } else {
        EXPECT_EQ(outcome.Result, RestoreResult::JobsInUse) << outcome.Details;
        EXPECT_EQ(TreeOf(live), folder.Old());
      }
      // Before the last open the probe had found the list free: the open's
      // own retries met the opener, not the probe's.
      if (at == opens - 1 && !letsGo) {
        EXPECT_EQ(sleeper.Pauses(), std::vector<int>(17, 1000));
      }
      EXPECT_EQ(SpareNamesBesideFolder(root.Path()), std::vector<std::string>{});
    }
  }
}

// Another member renames the folder aside and puts at its name a link to a
// copy of theirs just as the restore comes to read its job list, which a
// user adding a job to the folder holds. The list read and held is the one
// in the folder the restore opened, never the copy's behind the link: the
// restore meets the user's hold and says a job of the folder is in use, and
// changes nothing, here or behind the link.
TEST(RestoreOfHeldJobs, TheJobListReadIsTheFoldersAsOpenedNotOneWhereAMembersLinkLeads) {
  namespace fs = std::filesystem;
  TempFolder root;
  TempFolder elsewhere;
  const RestorableFolder folder(root.Path());
  const std::string live = GetFolderDirectory(root.Path(), kRestoredFolder);
  const std::string list = GetJobDirectoryPath(root.Path(), kRestoredFolder);
  const std::string theirs = elsewhere.Path() + "/" + fs::path(live).filename().string();
  fs::copy(live, theirs, fs::copy_options::recursive);
  const FolderTree theirsBefore = TreeOf(theirs);
  FakeSleeper sleeper;
  FileVariable adder(FileKind::Untyped);
  ASSERT_EQ(OpenFileExclusively(list, 1, false, false, adder), kFileOpenDone);
  bool linked = false;
  RestoreOutcome outcome;
  {
    posix::FaultInjector faults;
    faults.Pretend(posix::Call::Sync, 1 << 30);
    faults.Watch(posix::Call::Open, [&](const std::string& path) {
      if (linked || !CallReachesFile(path, list)) return;
      linked = true;
      fs::rename(live, live + " moved");
      fs::create_directory_symlink(theirs, live);
    });
    outcome =
        RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion, root.Path(), kRestoredFolder, "Shop");
  }
  CloseFileIgnoringErrors(adder);
  ASSERT_TRUE(linked);
  EXPECT_EQ(outcome.Result, RestoreResult::JobsInUse) << outcome.Details;
  EXPECT_EQ(TreeOf(live + " moved"), folder.Old());
  EXPECT_EQ(TreeOf(theirs), theirsBefore);
}

}  // namespace
}  // namespace kv::test
