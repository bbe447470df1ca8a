// A restore and the jobs of the folder held elsewhere. Where no lock reaches
// from one computer to another (two clients of an SMB share), the server's
// refusal to delete an open lock file is the only sign of a holder: the
// restore refuses as for any job in use and changes nothing. A lock file
// that cannot be deleted for another reason fails the restore, naming it.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "maintenance/folder_restore.h"
#include "maintenance/restorable_folder_fixture.h"
#include "platform/posix_io.h"
#include "store/job_paths.h"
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
      if (c.result == RestoreResult::Failed)
        EXPECT_NE(refused.Details.find(lockFile), std::string::npos) << refused.Details;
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

}  // namespace
}  // namespace kv::test
