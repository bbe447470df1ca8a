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

struct HelperRun {
  bool finished = false;
  std::string output;
};

HelperRun RunHelper(const QString& path, const QStringList& arguments) {
  QProcess helper;
  helper.start(path, arguments);
  EXPECT_TRUE(helper.waitForFinished(60000));
  return {helper.exitStatus() == QProcess::NormalExit, helper.readAllStandardOutput().toStdString()};
}

class KilledFolderSwap : public ::testing::TestWithParam<bool> {
 protected:
  bool WithoutFlags() const { return GetParam(); }
  const std::string& Root() const { return root_.Path(); }
  std::string Folder() const { return GetFolderDirectory(Root(), kFolder); }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
};

TEST_P(KilledFolderSwap, AnOpeningAfterAKilledRestoreFindsTheOldFolderOrTheRestoredOneAndNothingElse) {
  std::map<std::string, std::string> restored, old;
  const std::string archive = test::WriteRestorableFolder(Root(), restored, old);
  const std::string data = Root() + "/Data";
  const std::string pristine = Root() + "/Pristine";
  std::filesystem::copy(data, pristine, std::filesystem::copy_options::recursive);
  auto run = [&](const std::string& kind, int killAt) {
    std::filesystem::remove_all(data);
    std::filesystem::copy(pristine, data, std::filesystem::copy_options::recursive);
    QStringList arguments = {QString::fromStdString(archive), QString::fromStdString(Root()),
                             QString::number(kFolder), QString::fromStdString(kind), QString::number(killAt)};
    if (WithoutFlags()) arguments << "no-flags";
    return RunHelper(QString(KV_TEST_HELPERS_DIR) + "/kv_restore_folder", arguments);
  };
  const HelperRun counting = run("rename", -1);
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

  int sawOld = 0, sawRestored = 0, leftBeside = 0;
  for (const auto& [kind, killAt] : kills) {
    SCOPED_TRACE(kind + " " + std::to_string(killAt));
    const HelperRun killed = run(kind, killAt);
    EXPECT_FALSE(killed.finished) << killed.output;
    leftBeside += !test::SpareNamesBesideFolder(Root()).empty();
    test::OpenAndCloseJobOne(Root());
    const auto now = test::TreeOf(Folder());
    EXPECT_TRUE(now == old || now == restored);
    sawOld += now == old;
    sawRestored += now == restored;
    EXPECT_EQ(test::SpareNamesBesideFolder(Root()), std::vector<std::string>{});
  }
  EXPECT_EQ(leftBeside, static_cast<int>(kills.size()));
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawRestored, 0);
}

TEST_P(KilledFolderSwap, AnOpeningAfterAKilledUpgradeFindsTheOldFolderOrTheConvertedOneAndNothingElse) {
  const QString helper = QString(KV_TEST_HELPERS_DIR) + "/kv_upgrade_folder";
  auto run = [&](int killAt) {
    std::filesystem::remove_all(Root() + "/Data");
    test::WriteVersion120Folder(Root(), kFolder);
    QStringList arguments = {QString::fromStdString(Root()), QString::number(kFolder), "120",
                             QString::number(killAt)};
    if (WithoutFlags()) arguments << "two-step";
    return RunHelper(helper, arguments);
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

  int sawOld = 0, sawConverted = 0;
  // The swap's renames are the last ones: the copy to .Upgraded, then the
  // exchange or the two renames that take its place.
  const int swapRenames = WithoutFlags() ? 4 : 2;
  for (int killAt = renames - swapRenames; killAt < renames; ++killAt) {
    SCOPED_TRACE(killAt);
    EXPECT_FALSE(run(killAt).finished);
    test::OpenAndCloseJobOne(Root());
    const auto now = test::TreeOf(Folder());
    EXPECT_TRUE(now == old || now == converted);
    sawOld += now == old;
    sawConverted += now == converted;
    EXPECT_EQ(test::SpareNamesBesideFolder(Root()), std::vector<std::string>{});
  }
  EXPECT_GT(sawOld, 0);
  // Killed between the two renames, the swap is finished from the copy.
  EXPECT_EQ(sawConverted > 0, WithoutFlags());
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutRenameFlags, KilledFolderSwap, ::testing::Bool());

}  // namespace
}  // namespace kv
