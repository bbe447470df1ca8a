// A restore or an upgrade killed (kill -9, in a process of its own) at each
// rename of its swap and at the removal of the old copy, with and without
// the file system's rename flags, then a job of the folder opened: the
// folder is the old one or the new one, whole, and nothing is left beside
// it: no staging folder, no spare copy, no lock file.
#include <gtest/gtest.h>

#include <QProcess>
#include <cerrno>
#include <filesystem>
#include <sstream>

#include "maintenance/folder_upgrade_swap.h"
#include "old_folder_fixture.h"
#include "platform/posix_io.h"
#include "restorable_folder_fixture.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = test::kRestoredFolder;

class KilledFolderSwap : public ::testing::TestWithParam<bool> {
 protected:
  bool WithoutFlags() const { return GetParam(); }
  const std::string& Root() const { return root_.Path(); }
  std::string Folder() const { return GetFolderDirectory(Root(), kFolder); }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
};

TEST_P(KilledFolderSwap, AnOpeningAfterAKilledRestoreFindsTheOldFolderOrTheRestoredOneAndNothingElse) {
  const test::RestorableFolder folder(Root());
  const QStringList flags = WithoutFlags() ? QStringList{"no-flags"} : QStringList{};
  const auto counting = folder.RunKilled("rename", -1, flags);
  ASSERT_TRUE(counting.finished);
  ASSERT_EQ(counting.output.rfind("done", 0), 0u) << counting.output;
  std::map<std::string, int> calls;
  {
    std::istringstream words(counting.output.substr(4));
    std::string kind;
    int count = 0;
    while (words >> kind >> count) calls[kind] = count;
  }
  // The staged copy to .Upgraded, then the exchange; where it is refused,
  // the folder to .Replaced and the copy into its place.
  ASSERT_EQ(calls["rename"], WithoutFlags() ? 4 : 2);
  std::vector<std::pair<std::string, int>> kills;
  for (int rename = 0; rename < calls["rename"]; ++rename) kills.emplace_back("rename", rename);
  // The old copy half removed, and the last removal: the lock file.
  kills.emplace_back("unlink", calls["unlink"] / 2);
  kills.emplace_back("unlink", calls["unlink"] - 1);

  test::OpeningTally tally;
  for (const auto& [kind, killAt] : kills) {
    SCOPED_TRACE(kind + " " + std::to_string(killAt));
    const auto killed = folder.RunKilled(kind, killAt, flags);
    EXPECT_FALSE(killed.finished) << killed.output;
    EXPECT_FALSE(test::SpareNamesBesideFolder(Root()).empty());
    tally.Check(Root(), folder.Old(), folder.Restored());
  }
  EXPECT_GT(tally.before, 0);
  EXPECT_GT(tally.after, 0);
}

TEST_P(KilledFolderSwap, AnOpeningAfterAKilledUpgradeFindsTheOldFolderOrTheConvertedOneAndNothingElse) {
  auto run = [&](int killAt) {
    std::filesystem::remove_all(Root() + "/Data");
    test::WriteVersion120Folder(Root(), kFolder);
    QStringList arguments = {QString::fromStdString(Root()), QString::number(kFolder), "120",
                             QString::number(killAt)};
    if (WithoutFlags()) arguments << "two-step";
    QProcess helper;
    helper.start(QString(KV_TEST_HELPERS_DIR) + "/kv_upgrade_folder", arguments);
    EXPECT_TRUE(helper.waitForFinished(60000));
    return helper.exitStatus() == QProcess::NormalExit;
  };
  int renames = 0;
  {
    posix::FaultInjector counter;
    if (WithoutFlags()) counter.Fail(posix::Call::RenameWithFlags, EINVAL, 1 << 30);
    std::filesystem::remove_all(Root() + "/Data");
    test::WriteVersion120Folder(Root(), kFolder);
    UpgradeFolder(120, Root(), kFolder, "Shop");
    renames = counter.Calls(posix::Call::Rename);
  }
  const auto converted = test::TreeOf(Folder());
  std::filesystem::remove_all(Root() + "/Data");
  test::WriteVersion120Folder(Root(), kFolder);
  const auto old = test::TreeOf(Folder());

  test::OpeningTally tally;
  // The swap's renames are the last ones: the copy to .Upgraded, then the
  // exchange or the two renames that take its place.
  const int swapRenames = WithoutFlags() ? 4 : 2;
  for (int killAt = renames - swapRenames; killAt < renames; ++killAt) {
    SCOPED_TRACE(killAt);
    EXPECT_FALSE(run(killAt));
    tally.Check(Root(), old, converted);
  }
  EXPECT_GT(tally.before, 0);
  // Killed between the two renames, the swap is finished from the copy.
  EXPECT_EQ(tally.after > 0, WithoutFlags());
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutRenameFlags, KilledFolderSwap, ::testing::Bool());

}  // namespace
}  // namespace kv
