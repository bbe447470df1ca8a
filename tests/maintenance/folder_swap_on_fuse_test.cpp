// A restore and an upgrade of a folder through a real FUSE mount (bindfs),
// whose file system refuses every rename flag, as a shop's network share may:
// both end as on a local disk, and a restore killed at each rename of its
// swap leaves, once a job is opened, the old folder or the restored one and
// nothing beside it. Skipped, with the reason, where no mount can be made.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "maintenance/folder_restore.h"
#include "maintenance/folder_upgrade_swap.h"
#include "old_folder_fixture.h"
#include "platform/posix_io.h"
#include "restorable_folder_fixture.h"
#include "restore_race_steps.h"
#include "shared/kv_error.h"
#include "staged_dialog_openings.h"
#include "store/folder_restore_lock.h"
#include "store/job_paths.h"
#include "support/bindfs_mount.h"
#include "support/fake_sleeper.h"
#include "support/required_tools.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = test::kRestoredFolder;

// A folder as the disk under the view holds it, without what the view keeps
// of a file replaced or deleted while open (.fuse_hidden...), which goes once
// the view's client lets it go.
test::FolderTree TreeOnDisk(const std::string& folder) {
  test::FolderTree tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".fuse_hidden")) continue;
    const std::string name = std::filesystem::relative(entry.path(), folder).string();
    tree[name] = entry.is_directory() ? "/" : test::ReadFileBytes(entry.path().string());
  }
  return tree;
}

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
  std::string LocalFolder() const { return GetFolderDirectory(backing_.Path(), kFolder); }

  // How a run's hold of the folder goes: its lock file deleted the local
  // way (a program reaching the folder otherwise, as another computer may),
  // or every look at it failing from then on.
  enum class Meanwhile { LockFileDeleted, LooksFail };
  static std::string Named(FolderRun run, Meanwhile meanwhile) {
    return std::string(run == FolderRun::Restore ? "restore, " : "upgrade, ") +
           (meanwhile == Meanwhile::LooksFail ? "its looks at the lock file fail" : "its lock file deleted");
  }
  // Each run with each loss, on the view cleared and laid out for the run: a
  // folder and its archive for a restore, a release-12.0 folder for an upgrade.
  void ForEachRunAndLoss(const std::function<void(FolderRun, Meanwhile)>& body) {
    for (const Meanwhile meanwhile : {Meanwhile::LockFileDeleted, Meanwhile::LooksFail}) {
      for (const FolderRun run : {FolderRun::Restore, FolderRun::Upgrade}) {
        SCOPED_TRACE(Named(run, meanwhile));
        for (const auto& entry : std::filesystem::directory_iterator(Root()))
          std::filesystem::remove_all(entry.path());
        restorable_.reset();
        if (run == FolderRun::Restore)
          restorable_.emplace(Root());
        else
          test::WriteVersion120Folder(Root(), kFolder);
        body(run, meanwhile);
      }
    }
  }
  void LoseHold(posix::FaultInjector& calls, Meanwhile meanwhile) const {
    if (meanwhile == Meanwhile::LockFileDeleted)
      ASSERT_EQ(::unlink(FolderRestoreLockPath(backing_.Path(), kFolder).c_str()), 0);
    else
      calls.Fail(posix::Call::Status, EIO, 1 << 30, 0, FolderRestoreLockPath(Root(), kFolder));
  }
  struct RunEnd {
    bool done = false;
    std::string told;  // the restore's details, the upgrade's error or its last message
  };
  RunEnd Run(FolderRun run) const {
    RunEnd end;
    if (run == FolderRun::Restore) {
      const RestoreOutcome outcome =
          RestoreFolderFromArchive(restorable_->Archive(), kCurrentDataVersion, Root(), kFolder, "Shop");
      end.done = outcome.Result == RestoreResult::Done;
      end.told = outcome.Details;
      return end;
    }
    try {
      // The jobs the upgrade set aside are told first.
      const FolderUpgradeReport report = UpgradeFolder(120, Root(), kFolder, "Shop");
      end.done = true;
      if (!report.Messages.empty()) end.told = report.Messages.back();
    } catch (const KvError& e) {
      end.told = e.what();
    }
    return end;
  }

  test::TempFolder backing_;
  test::TempFolder mountPlace_;
  test::BindfsMount mount_{backing_.Path(), mountPlace_ / "Share"};
  test::FakeSleeper sleeper_;
  bool flagsRefused_ = false;
  std::optional<test::RestorableFolder> restorable_;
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
  int calls = 0;
  const std::vector<int> stagedAt = test::StagedCallsOf(Root(), staged, &calls);
  ASSERT_EQ(result, RestoreResult::Done);
  staged.run = [&] {
    test::ScriptedUserMessages messages;
    messages.AnswerAllWithDefault();
    RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion, Root(), kFolder, "Shop");
  };
  const test::StagedOpeningTally tally =
      test::RunStagedDialogOpenings(Root(), kFolder, calls, stagedAt, staged);
  std::cout << "openings at " << stagedAt.size() << " of " << calls
            << " calls of a restore on the mount: " << tally.opened << " opened, " << tally.toldInUse
            << " told the job or the folder is in use" << std::endl;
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

// Through a view, whose place deletes open files, the restore's and the
// upgrade's hold of the folder is its lock file as marked at the take. With
// the copy moved beside the folder, the lock file is deleted the local way
// (a program reaching the folder otherwise, as another computer may), or
// every look at it fails from then on: the run stops before its swap with
// the folder as it was and its copy left beside, as a killed run's, which
// the next opening removes. A lost hold is told in the run's own message; a
// look that fails is told naming the lock file.
TEST_F(FolderSwapOnFuse, ARunWhoseHoldIsLostOrCannotBeAskedStopsBeforeItsSwap) {
  ForEachRunAndLoss([&](FolderRun run, Meanwhile meanwhile) {
    const test::FolderTree before = TreeOnDisk(LocalFolder());
    const std::string staged =
        (run == FolderRun::Restore ? FolderRestoreStagingRoot(backing_.Path(), kFolder)
                                   : FolderUpgradeStagingRoot(backing_.Path(), kFolder)) +
        "/Data/Data_0007";
    RunEnd end;
    {
      posix::FaultInjector calls;
      bool handedOver = false;
      // The look for jobs held, the last step before the swap, lists the
      // folder once the copy has moved beside it.
      calls.Watch(posix::Call::ListDirectory, [&](const std::string&) {
        if (handedOver || !std::filesystem::exists(UpgradedFolderPath(backing_.Path(), kFolder)) ||
            std::filesystem::exists(staged))
          return;
        handedOver = true;
        LoseHold(calls, meanwhile);
      });
      end = Run(run);
      EXPECT_TRUE(handedOver) << "the run never stood with its copy beside the folder";
    }
    EXPECT_FALSE(end.done) << "the run swapped without its hold";
    if (meanwhile == Meanwhile::LockFileDeleted)
      EXPECT_EQ(end.told, FolderHoldLostText(run, Folder()));
    else
      EXPECT_NE(end.told.find(FolderRestoreLockPath(Root(), kFolder)), std::string::npos) << end.told;
    EXPECT_EQ(TreeOnDisk(LocalFolder()), before);
    EXPECT_TRUE(std::filesystem::exists(UpgradedFolderPath(backing_.Path(), kFolder)))
        << "the run deleted its copy without its hold";
    test::OpenAndCloseJobOne(Root());
    EXPECT_EQ(test::SpareNamesBesideFolder(backing_.Path()), std::vector<std::string>{});
    EXPECT_EQ(TreeOnDisk(LocalFolder()), before);
  });
}

// The same hold lost, or its looks failing, once the swap has made the copy
// the folder: the run is done, deletes nothing more (another computer may be
// putting the folder right by now) and says where the folder as it was
// stays; the next opening removes it and keeps the new folder.
TEST_F(FolderSwapOnFuse, ARunWhoseHoldIsLostOnceItsSwapIsMadeSaysWhereTheOldFolderStays) {
  // Both folders carry the swap's mark until the swap is settled.
  const auto unmarked = [](test::FolderTree tree) {
    tree.erase("Swap.Id");
    return tree;
  };
  const auto inodeOf = [](const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : ino_t{0};
  };
  ForEachRunAndLoss([&](FolderRun run, Meanwhile meanwhile) {
    const test::FolderTree before = TreeOnDisk(LocalFolder());
    const ino_t oldInode = inodeOf(LocalFolder());
    RunEnd end;
    {
      posix::FaultInjector calls;
      bool lost = false;
      // The first look at the lock file once another folder stands at the
      // folder's name.
      calls.Watch(posix::Call::Status, [&](const std::string& path) {
        const ino_t now = inodeOf(LocalFolder());
        if (lost || path.find(FolderRestoreLockPath(Root(), kFolder)) == std::string::npos || now == 0 ||
            now == oldInode)
          return;
        lost = true;
        LoseHold(calls, meanwhile);
      });
      end = Run(run);
      EXPECT_TRUE(lost) << "the run never asked about its hold once swapped";
    }
    EXPECT_TRUE(end.done) << end.told;
    const test::FolderTree after = unmarked(TreeOnDisk(LocalFolder()));
    EXPECT_NE(after, before);
    // The message names the folder as it was, which stays whole.
    const std::size_t at = end.told.find("stays at ");
    ASSERT_NE(at, std::string::npos) << end.told;
    const std::string old = end.told.substr(at + 9, end.told.find(": ", at) - at - 9);
    EXPECT_EQ(end.told, HoldLostAfterSwapText(run, old));
    EXPECT_EQ(unmarked(TreeOnDisk(old)), before);
    test::OpenAndCloseJobOne(Root());
    EXPECT_EQ(test::SpareNamesBesideFolder(backing_.Path()), std::vector<std::string>{});
    EXPECT_EQ(unmarked(TreeOnDisk(LocalFolder())), after);
  });
}

}  // namespace
}  // namespace kv
