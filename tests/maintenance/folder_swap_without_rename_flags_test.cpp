// A restore and an upgrade of a folder on a file system whose renameat2
// refuses every flag (the injector answers EINVAL, as the NFS client does,
// and no link is allowed either): the folders move by plain renames, the
// swap takes two steps, and each run, also one whose renames fail from any
// point on, ends with the new folder or the old one whole once a job of it
// was opened, with nothing left beside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "maintenance/folder_restore.h"
#include "maintenance/folder_upgrade_swap.h"
#include "old_folder_fixture.h"
#include "platform/posix_io.h"
#include "restorable_folder_fixture.h"
#include "shared/kv_error.h"
#include "support/busy_open_files.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = test::kRestoredFolder;

void RefuseRenameFlags(posix::FaultInjector& faults) {
  faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1 << 30).Fail(posix::Call::Link, EPERM, 1 << 30);
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class SwapWithoutRenameFlags : public ::testing::Test {
 protected:
  const std::string& Root() const { return root_.Path(); }
  std::string Folder() const { return GetFolderDirectory(Root(), kFolder); }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
};

TEST_F(SwapWithoutRenameFlags, ARestoreSwapsInTwoRenamesAndEndsWholeWhereverItsRenamesFail) {
  const test::RestorableFolder folder(Root());
  auto restore = [&](const std::function<void(posix::FaultInjector&)>& more, int& renames) {
    folder.PutBack();
    posix::FaultInjector faults;
    RefuseRenameFlags(faults);
    more(faults);
    const RestoreOutcome outcome =
        RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion, Root(), kFolder, "Shop");
    renames = faults.Calls(posix::Call::Rename);
    EXPECT_EQ(faults.Calls(posix::Call::Link), 0);
    return outcome;
  };

  int renames = 0;
  const RestoreOutcome clean = restore([](posix::FaultInjector&) {}, renames);
  ASSERT_EQ(clean.Result, RestoreResult::Done) << clean.Details;
  EXPECT_EQ(test::TreeOf(Folder()), folder.Restored());
  EXPECT_TRUE(test::SpareNamesBesideFolder(Root()).empty());
  // The save of the staged copy's mark, the staged copy to .Upgraded, the
  // save of the folder's mark, a save of the swap's record, the refused
  // exchange, a save, the folder to .Replaced, a save and the copy into its
  // place.
  ASSERT_EQ(renames, 9);

  test::OpeningTally tally;
  for (int from = 0; from < renames; ++from) {
    for (const bool pretend : {false, true}) {
      SCOPED_TRACE(std::to_string(from) + (pretend ? " acknowledged, never made" : " failing"));
      int calls = 0;
      const RestoreOutcome outcome = restore(
          [&](posix::FaultInjector& faults) {
            if (pretend)
              faults.Pretend(posix::Call::Rename, 1 << 30, from);
            else
              faults.Fail(posix::Call::Rename, EIO, 1 << 30, from);
          },
          calls);
      // Stopped between the swap's renames with the old folder not put back
      // (its record cannot be saved either), the folder is missing until the
      // next opening: possibly corrupted.
      EXPECT_EQ(outcome.Result,
                from >= renames - 2 ? RestoreResult::PossiblyCorrupted : RestoreResult::Failed);
      EXPECT_FALSE(Contains(outcome.Details, "Operation not permitted")) << outcome.Details;
      tally.Check(Root(), folder.Old(), folder.Restored());
    }
  }
  EXPECT_GT(tally.before, 0);
  // Stopped between the swap's renames, the folder is finished from the copy.
  EXPECT_GT(tally.after, 0);
}

// As on an SMB share reached through a userspace client: besides the flags
// and links, a folder with an open file in it cannot move, nor an open file.
// The restore lets the job list it holds go for the swap; the upgrade, which
// holds the folder's lock, renames its files plainly.
TEST_F(SwapWithoutRenameFlags, ARestoreAndAnUpgradeWorkWhereOpenFilesCannotMove) {
  const test::RestorableFolder folder(Root());
  {
    posix::FaultInjector faults;
    RefuseRenameFlags(faults);
    test::RefuseBusyFiles(faults);
    const RestoreOutcome outcome =
        RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion, Root(), kFolder, "Shop");
    ASSERT_EQ(outcome.Result, RestoreResult::Done) << outcome.Details;
    EXPECT_GT(faults.Failed(), 0) << "a folder with the held list in it was kept from moving";
  }
  EXPECT_EQ(test::TreeOf(Folder()), folder.Restored());
  EXPECT_TRUE(test::SpareNamesBesideFolder(Root()).empty());

  test::FolderTree converted;
  {
    test::TempFolder other;
    test::WriteVersion120Folder(other.Path(), kFolder);
    UpgradeFolder(120, other.Path(), kFolder, "Shop");
    converted = test::TreeOf(GetFolderDirectory(other.Path(), kFolder));
  }
  std::filesystem::remove_all(Folder());
  test::WriteVersion120Folder(Root(), kFolder);
  {
    posix::FaultInjector faults;
    RefuseRenameFlags(faults);
    test::RefuseBusyFiles(faults);
    EXPECT_EQ(UpgradeFolder(120, Root(), kFolder, "Shop").ConvertedJobs, 2);
  }
  EXPECT_EQ(test::TreeOf(Folder()), converted);
  EXPECT_TRUE(test::SpareNamesBesideFolder(Root()).empty());
}

TEST_F(SwapWithoutRenameFlags, AnUpgradeGivesTheFolderItGivesWithTheFlagsAndEndsWholeWhereverItsRenamesFail) {
  test::FolderTree converted;
  int renames = 0;
  {
    test::TempFolder other;
    test::WriteVersion120Folder(other.Path(), kFolder);
    posix::FaultInjector counter;
    UpgradeFolder(120, other.Path(), kFolder, "Shop");
    converted = test::TreeOf(GetFolderDirectory(other.Path(), kFolder));
    renames = counter.Calls(posix::Call::Rename);
  }
  const std::string data = Root() + "/Data";
  auto fresh = [&] {
    std::filesystem::remove_all(data);
    test::WriteVersion120Folder(Root(), kFolder);
  };
  fresh();
  const auto old = test::TreeOf(Folder());
  {
    posix::FaultInjector faults;
    faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1 << 30);
    UpgradeFolder(120, Root(), kFolder, "Shop");
    // The upgrade renames files too, by a link; the folders move without.
    EXPECT_GT(faults.Calls(posix::Call::Link), 0);
    // The exchange is refused and two renames take its place, each after a
    // save of the swap's record.
    EXPECT_EQ(faults.Calls(posix::Call::Rename), renames + 4);
    renames = faults.Calls(posix::Call::Rename);
  }
  EXPECT_EQ(test::TreeOf(Folder()), converted);
  EXPECT_TRUE(test::SpareNamesBesideFolder(Root()).empty());

  test::OpeningTally tally;
  for (int from = 0; from < renames; ++from) {
    SCOPED_TRACE(from);
    fresh();
    {
      posix::FaultInjector faults;
      faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1 << 30)
          .Fail(posix::Call::Rename, EIO, 1 << 30, from);
      EXPECT_THROW(UpgradeFolder(120, Root(), kFolder, "Shop"), KvError);
    }
    tally.Check(Root(), old, converted);
  }
  EXPECT_GT(tally.before, 0);
  EXPECT_GT(tally.after, 0);
}

}  // namespace
}  // namespace kv
