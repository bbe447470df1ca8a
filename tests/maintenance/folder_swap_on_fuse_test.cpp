// A restore and an upgrade of a folder through a real FUSE mount (bindfs),
// whose file system refuses every rename flag, as a shop's network share may:
// both end as on a local disk, and a restore killed at each rename of its
// swap leaves, once a job is opened, the old folder or the restored one and
// nothing beside it. Skipped, with the reason, where no mount can be made.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iostream>

#include "maintenance/folder_restore.h"
#include "maintenance/folder_upgrade_swap.h"
#include "old_folder_fixture.h"
#include "platform/posix_io.h"
#include "restorable_folder_fixture.h"
#include "restore_race_steps.h"
#include "staged_dialog_openings.h"
#include "store/job_paths.h"
#include "support/bindfs_mount.h"
#include "support/fake_sleeper.h"
#include "support/required_tools.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = test::kRestoredFolder;

class FolderSwapOnFuse : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!mount_.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(mount_.SkipReason());
    // The case this is about: the exchange is refused, so the swap takes two renames.
    std::filesystem::create_directories(Root() + "/A");
    std::filesystem::create_directories(Root() + "/B");
    flagsRefused_ = posix::RenameExchange(Root() + "/A", Root() + "/B").error == EINVAL;
    std::filesystem::remove_all(Root() + "/A");
    std::filesystem::remove_all(Root() + "/B");
    std::cout << "bindfs mount at " << Root() << (flagsRefused_ ? " refuses" : " takes") << " rename flags"
              << std::endl;
  }
  const std::string& Root() const { return mount_.Path(); }
  std::string Folder() const { return GetFolderDirectory(Root(), kFolder); }

  test::TempFolder backing_;
  test::TempFolder mountPlace_;
  test::BindfsMount mount_{backing_.Path(), mountPlace_ / "Share"};
  test::FakeSleeper sleeper_;
  bool flagsRefused_ = false;
};

TEST_F(FolderSwapOnFuse, ARestoreAndAnUpgradeEndAsOnALocalDisk) {
  EXPECT_TRUE(flagsRefused_);
  const test::RestorableFolder folder(Root());
  const RestoreOutcome outcome =
      RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion, Root(), kFolder, "Shop");
  ASSERT_EQ(outcome.Result, RestoreResult::Done) << outcome.Details;
  EXPECT_EQ(test::TreeOf(Folder()), folder.Restored());
  EXPECT_EQ(test::SpareNamesBesideFolder(Root()), std::vector<std::string>{});
  std::cout << "restore on the mount: done, folder as in the archive" << std::endl;

  test::FolderTree converted;
  {
    test::TempFolder local;
    test::WriteVersion120Folder(local.Path(), kFolder);
    UpgradeFolder(120, local.Path(), kFolder, "Shop");
    converted = test::TreeOf(GetFolderDirectory(local.Path(), kFolder));
  }
  std::filesystem::remove_all(Folder());
  test::WriteVersion120Folder(Root(), kFolder);
  const FolderUpgradeReport report = UpgradeFolder(120, Root(), kFolder, "Shop");
  EXPECT_EQ(report.ConvertedJobs, 2);
  EXPECT_EQ(test::TreeOf(Folder()), converted);
  EXPECT_EQ(test::SpareNamesBesideFolder(Root()), std::vector<std::string>{});
  std::cout << "upgrade on the mount: done, folder as converted on a local disk" << std::endl;
}

// An opening as the Open Job dialog makes it, its read of the folder's job
// list before a call of a restore on the mount and its lock of the job
// before the next, for each call: it opens the job in the folder in place,
// or says that the job or the folder is in use, between the swap's two
// renames and at the claim of the folder's name too.
TEST_F(FolderSwapOnFuse, AnOpeningAtAnyCallOfARestoreOpensOrSaysInUse) {
  const test::RestorableFolder folder(Root());
  RestoreResult result = RestoreResult::Failed;
  test::StagedRun staged;
  staged.before = [&] { folder.PutBack(); };
  staged.run = [&] {
    result = RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion, Root(), kFolder, "Shop").Result;
  };
  const int calls = test::CountSteppingCalls(staged);
  ASSERT_EQ(result, RestoreResult::Done);
  staged.run = [&] {
    test::ScriptedUserMessages messages;
    messages.AnswerAllWithDefault();
    RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion, Root(), kFolder, "Shop");
  };
  const test::StagedOpeningTally tally = test::RunStagedDialogOpenings(Root(), kFolder, calls, staged);
  std::cout << "openings at " << calls << " calls of a restore on the mount: " << tally.opened << " opened, "
            << tally.toldInUse << " told the job or the folder is in use" << std::endl;
  EXPECT_GT(tally.opened, 0);
  EXPECT_GT(tally.toldInUse, 0);
}

TEST_F(FolderSwapOnFuse, AKilledRestoreIsPutRightByAnOpening) {
  const test::RestorableFolder folder(Root());
  test::OpeningTally tally;
  // The save of the staged copy's mark, the staged copy to .Upgraded, the
  // save of the folder's mark, a save of the swap's record, the refused
  // exchange, a save, the folder to .Replaced, a save, the copy into its
  // place.
  for (int killAt = 0; killAt < 9; ++killAt) {
    SCOPED_TRACE(killAt);
    const auto killed = folder.RunKilled("rename", killAt);
    EXPECT_FALSE(killed.finished) << killed.output;
    const std::size_t left = test::SpareNamesBesideFolder(Root()).size();
    const bool folderThere = std::filesystem::exists(Folder());
    const std::string found = tally.Check(Root(), folder.Old(), folder.Restored());
    std::cout << "restore on the mount killed at rename " << killAt << ": " << left
              << " names beside the folder" << (folderThere ? "" : ", folder missing")
              << "; after an opening the folder is the one " << found << " the restore" << std::endl;
  }
  EXPECT_GT(tally.before, 0);
  EXPECT_GT(tally.after, 0);
}

}  // namespace
}  // namespace kv
