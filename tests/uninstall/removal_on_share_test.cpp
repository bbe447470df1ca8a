// The removal of a system on an SMB share (Debian's Samba on 127.0.0.1,
// reached through smbnetfs, a FUSE client) by a user whose own folders are on
// the local disk: the server refuses to delete a file while it is open or
// runs, and the client shows every file as its own user's. Skipped, with the
// reason, where samba, smbnetfs, root or /dev/fuse is missing; with
// KV_REQUIRE_TEST_TOOLS=1 that fails instead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/posix_process.h"
#include "support/fake_sleeper.h"
#include "support/required_tools.h"
#include "support/scoped_environment.h"
#include "support/smb_share.h"
#include "support/temp_folder.h"
#include "uninstall/first_stage.h"
#include "uninstall/system_removal.h"

namespace kv::test {
namespace {

// A system on an SMB share, reached through smbnetfs, by a user whose own
// folders are on the local disk.
class RemovalOnAnSmbShare : public testing::Test {
 protected:
  void SetUp() override {
    if (!share.Ready()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(share.Reason());
    environment.Set("HOME", local.Path())
        .Set("XDG_CONFIG_HOME", local / "config")
        .Set("XDG_DATA_HOME", local / "share")
        .Set("XDG_CACHE_HOME", local / "cache")
        .Set("XDG_RUNTIME_DIR", local.Path());
  }
  SmbShare share;
  TempFolder local;
  ScopedEnvironment environment;
};

// The server will not delete a program file while it runs: the second stage,
// started from its copy in the user's private folder, removes the whole
// system folder on the share, its own Dravik.Exe included, and then its copy.
TEST_F(RemovalOnAnSmbShare, TheSecondStageRunFromTheUsersPrivateFolderRemovesTheWholeSystem) {
  const std::string system = share.Path() + "/Morvane";
  // The programs' retries wait for real, as they do for a shop.
  ScopedEnvironment realSleep("KV_FORBID_REAL_SLEEP", std::nullopt);
  // Written on the local disk, where it is quick, and copied to the share.
  TempFolder written;
  QProcess writer;
  writer.setProcessChannelMode(QProcess::MergedChannels);
  writer.start(QString::fromStdString(std::string(KV_TEST_HELPERS_DIR) + "/kv_write_used_system"),
               {QString::fromStdString(written / "Morvane")});
  ASSERT_TRUE(writer.waitForFinished(100000));
  ASSERT_EQ(writer.exitCode(), 0) << writer.readAll().toStdString();
  std::filesystem::copy(written / "Morvane", system, std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(KV_DRAVIK_PATH, system + "/Dravik.Exe",
                             std::filesystem::copy_options::overwrite_existing);
  const std::string copy = CopySecondStageToTemporaryFolder(system);
  ASSERT_EQ(copy, local / "cache/kelvatro/temp/Dravik.Exe");
  posix::ChildProcess dravik;
  ASSERT_EQ(StartSecondStage(copy, system, dravik), 0);
  ASSERT_TRUE(dravik.WaitForExit(150000));
  EXPECT_EQ(dravik.ExitCode(), 0);
  EXPECT_FALSE(std::filesystem::exists(system));
  EXPECT_FALSE(std::filesystem::exists(copy));
}

// smbnetfs shows every file as its own user's: what a removal could not
// delete there (a file another computer holds open) is named with no owner.
TEST_F(RemovalOnAnSmbShare, WhatIsLeftOnTheShareIsNamedWithoutAnOwner) {
  FakeSleeper sleeper;
  const std::string folder = share.Path() + "/Held";
  ASSERT_TRUE(std::filesystem::create_directories(folder + "/Data/Data_0019"));
  WriteFileBytes(folder + "/Data/Data_0019/Job_0001.Job", "held");
  const int held =
      ::open((share.SecondClientPath() + "/Held/Data/Data_0019/Job_0001.Job").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const TRemovalReport report = RemoveInstalledSystem(folder, TRemovalTargets{});
  ::close(held);
  ASSERT_FALSE(report.Complete());
  for (const TItemLeft& item : report.NotRemoved) EXPECT_EQ(item.Owner, "") << item.Path;
  EXPECT_EQ(report.NotRemoved.front().Path, folder + "/Data/Data_0019/Job_0001.Job");
  EXPECT_EQ(report.NotRemoved.back().Path, folder);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kv::test
