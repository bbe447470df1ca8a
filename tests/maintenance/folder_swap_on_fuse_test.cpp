// A restore and an upgrade of a folder through a real FUSE mount (bindfs),
// whose file system refuses every rename flag, as a shop's network share may:
// both end as on a local disk, and a restore killed at each rename of its
// swap leaves, once a job is opened, the old folder or the restored one and
// nothing beside it. Skipped, with the reason, where no mount can be made.
#include <gtest/gtest.h>

#include <QProcess>
#include <cerrno>
#include <filesystem>
#include <iostream>

#include "maintenance/folder_restore.h"
#include "maintenance/folder_upgrade_swap.h"
#include "old_folder_fixture.h"
#include "platform/posix_io.h"
#include "restorable_folder_fixture.h"
#include "support/bindfs_mount.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = test::kRestoredFolder;

class FolderSwapOnFuse : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!mount_.SkipReason().empty()) GTEST_SKIP() << mount_.SkipReason();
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

  test::BindfsMount mount_;
  test::FakeSleeper sleeper_;
  bool flagsRefused_ = false;
};

TEST_F(FolderSwapOnFuse, ARestoreAndAnUpgradeEndAsOnALocalDisk) {
  EXPECT_TRUE(flagsRefused_);
  std::map<std::string, std::string> restored, old;
  const std::string archive = test::WriteRestorableFolder(Root(), restored, old);
  const RestoreOutcome outcome =
      RestoreFolderFromArchive(archive, kCurrentDataVersion, Root(), kFolder, "Shop");
  ASSERT_EQ(outcome.Result, RestoreResult::Done) << outcome.Details;
  EXPECT_EQ(test::TreeOf(Folder()), restored);
  EXPECT_EQ(test::SpareNamesBesideFolder(Root()), std::vector<std::string>{});
  std::cout << "restore on the mount: done, folder as in the archive" << std::endl;

  std::map<std::string, std::string> converted;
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

TEST_F(FolderSwapOnFuse, AKilledRestoreIsPutRightByAnOpening) {
  std::map<std::string, std::string> restored, old;
  const std::string archive = test::WriteRestorableFolder(Root(), restored, old);
  const std::string data = Root() + "/Data";
  const std::string pristine = Root() + "/Pristine";
  std::filesystem::copy(data, pristine, std::filesystem::copy_options::recursive);
  int sawOld = 0, sawRestored = 0;
  // The staged copy to .Upgraded, the refused exchange, the folder to
  // .Replaced, the copy into its place.
  for (int killAt = 0; killAt < 4; ++killAt) {
    SCOPED_TRACE(killAt);
    std::filesystem::remove_all(data);
    std::filesystem::copy(pristine, data, std::filesystem::copy_options::recursive);
    QProcess helper;
    helper.start(QString(KV_TEST_HELPERS_DIR) + "/kv_restore_folder",
                 {QString::fromStdString(archive), QString::fromStdString(Root()), QString::number(kFolder),
                  "rename", QString::number(killAt)});
    ASSERT_TRUE(helper.waitForFinished(60000));
    EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit) << helper.readAllStandardOutput().toStdString();
    const std::size_t left = test::SpareNamesBesideFolder(Root()).size();
    const bool folderThere = std::filesystem::exists(Folder());
    test::OpenAndCloseJobOne(Root());
    const auto now = test::TreeOf(Folder());
    EXPECT_TRUE(now == old || now == restored);
    sawOld += now == old;
    sawRestored += now == restored;
    EXPECT_EQ(test::SpareNamesBesideFolder(Root()), std::vector<std::string>{});
    std::cout << "restore on the mount killed at rename " << killAt << ": " << left
              << " names beside the folder" << (folderThere ? "" : ", folder missing")
              << "; after an opening the folder is the "
              << (now == restored ? "restored"
                  : now == old    ? "old"
                                  : "WRONG")
              << " one, nothing beside it" << std::endl;
  }
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawRestored, 0);
}

}  // namespace
}  // namespace kv
