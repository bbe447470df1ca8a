// A restore or an upgrade killed (kill -9, in a process of its own) at each
// step of its swap, with and without the file system's rename flags: at each
// rename (the swap's own and the saves of its record), between the claim of
// a name and the move onto it where there are no flags, and at the removal of
// the old copy. Each is then followed by an opening of a job, and without the
// flags also by the upgrade's recovery or by a second restore: the folder is
// the old one or the new one, whole, never empty, and nothing is left beside
// it once a job was opened: no staging folder, no spare copy, no record, no
// lock file.
#include <gtest/gtest.h>

#include <QProcess>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "maintenance/folder_restore.h"
#include "maintenance/folder_upgrade_swap.h"
#include "old_folder_fixture.h"
#include "platform/posix_io.h"
#include "restorable_folder_fixture.h"
#include "store/folder_restore_lock.h"
#include "support/fake_sleeper.h"
#include "support/kill_at_call.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = test::kRestoredFolder;

// What follows the killed run: all three where the file system has no
// rename flags (the swap has its most steps there), an opening elsewhere.
enum class FollowUp { Opening, Recovery, SecondRun };
const std::vector<FollowUp> kAllFollowUps = {FollowUp::Opening, FollowUp::Recovery, FollowUp::SecondRun};
const std::vector<FollowUp> kOpeningOnly = {FollowUp::Opening};
const char* const kFollowUpNames[] = {"an opening", "the upgrade's recovery", "a second restore"};

class KilledFolderSwap : public ::testing::TestWithParam<bool> {
 protected:
  bool WithoutFlags() const { return GetParam(); }
  const std::vector<FollowUp>& FollowUps() const { return WithoutFlags() ? kAllFollowUps : kOpeningOnly; }
  const std::string& Root() const { return root_.Path(); }
  std::string Folder() const { return GetFolderDirectory(Root(), kFolder); }

  // The upgrade's recovery, under the lock the upgrade holds for it.
  void RecoverAsTheUpgradeDoes() {
    FolderRestoreLock lock;
    ASSERT_TRUE(LockFolderRestore(Root(), kFolder, lock));
    RecoverInterruptedFolderUpgrade(Root(), kFolder);
    UnlockFolderRestore(lock);
    EXPECT_FALSE(std::filesystem::exists(UpgradedFolderPath(Root(), kFolder)));
    EXPECT_FALSE(std::filesystem::exists(ReplacedFolderPath(Root(), kFolder)));
    EXPECT_FALSE(std::filesystem::exists(FolderSwapRecordPath(Root(), kFolder)));
  }

  // After the follow-up the folder is one of the two, whole; a second
  // restore ends with the new one. Then a job is opened and nothing stays beside.
  void Check(FollowUp followUp, const std::function<void()>& secondRun, const test::FolderTree& before,
             const test::FolderTree& after, test::OpeningTally& tally) {
    SCOPED_TRACE(kFollowUpNames[static_cast<int>(followUp)]);
    switch (followUp) {
      case FollowUp::Opening:
        tally.Check(Root(), before, after);
        return;
      case FollowUp::Recovery:
        RecoverAsTheUpgradeDoes();
        break;
      case FollowUp::SecondRun:
        secondRun();
        EXPECT_EQ(test::TreeOf(Folder()), after);
        break;
    }
    tally.Check(Root(), before, after);
  }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
  test::ScriptedUserMessages messages_;
};

TEST_P(KilledFolderSwap, AfterAKilledRestoreTheFolderIsTheOldOneOrTheRestoredOneAndNothingElse) {
  const test::RestorableFolder folder(Root());
  const QStringList flags = WithoutFlags() ? QStringList{"no-flags"} : QStringList{};
  const auto counting = folder.RunKilled("rename", -1, flags);
  ASSERT_TRUE(counting.finished);
  const std::map<std::string, int> calls = test::CallCountsOf(counting.output);
  ASSERT_FALSE(calls.empty()) << counting.output;
  // The save of the staged copy's mark, the staged copy to .Upgraded, the
  // save of the folder's mark, a save of the record, then the exchange; where
  // it is refused, a save, the folder to .Replaced, a save and the copy into
  // its place, each of the three folder renames claiming its name first.
  ASSERT_EQ(calls.at("rename"), WithoutFlags() ? 9 : 5);
  ASSERT_EQ(calls.at("step"), WithoutFlags() ? 3 : 0);
  std::vector<std::pair<std::string, int>> kills;
  for (int rename = 0; rename < calls.at("rename"); ++rename) kills.emplace_back("rename", rename);
  for (int step = 0; step < calls.at("step"); ++step) kills.emplace_back("step", step);
  // The old copy half removed, and the last removal: the lock file.
  kills.emplace_back("unlink", calls.at("unlink") / 2);
  kills.emplace_back("unlink", calls.at("unlink") - 1);

  auto secondRestore = [&] {
    const RestoreOutcome outcome =
        RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion, Root(), kFolder, "Shop");
    EXPECT_EQ(outcome.Result, RestoreResult::Done) << outcome.Details;
  };
  test::OpeningTally tally;
  for (const auto& [kind, killAt] : kills) {
    SCOPED_TRACE(kind + " " + std::to_string(killAt));
    for (FollowUp followUp : FollowUps()) {
      const auto killed = folder.RunKilled(kind, killAt, flags);
      EXPECT_FALSE(killed.finished) << killed.output;
      EXPECT_FALSE(test::SpareNamesBesideFolder(Root()).empty());
      Check(followUp, secondRestore, folder.Old(), folder.Restored(), tally);
    }
  }
  EXPECT_GT(tally.before, 0);
  EXPECT_GT(tally.after, 0);
}

TEST_P(KilledFolderSwap, AfterAKilledUpgradeTheFolderIsTheOldOneOrTheConvertedOneAndNothingElse) {
  auto fresh = [&] {
    std::filesystem::remove_all(Root() + "/Data");
    test::WriteVersion120Folder(Root(), kFolder);
  };
  auto run = [&](const std::string& killAt) {
    fresh();
    QStringList arguments = {QString::fromStdString(Root()), QString::number(kFolder), "120",
                             QString::fromStdString(killAt)};
    if (WithoutFlags()) arguments << "two-step";
    QProcess helper;
    helper.start(QString(KV_TEST_HELPERS_DIR) + "/kv_upgrade_folder", arguments);
    EXPECT_TRUE(helper.waitForFinished(60000));
    return helper.exitStatus() == QProcess::NormalExit;
  };
  int renames = 0;
  int steps = 0;
  {
    posix::FaultInjector counter;
    if (WithoutFlags()) counter.Fail(posix::Call::RenameWithFlags, EINVAL, 1 << 30);
    fresh();
    UpgradeFolder(120, Root(), kFolder, "Shop");
    renames = counter.Calls(posix::Call::Rename);
    steps = counter.Calls(posix::Call::RenameStep);
  }
  const auto converted = test::TreeOf(Folder());
  // The second run after a killed upgrade is a restore of the converted folder.
  const std::string backups = Root() + "/Backups";
  std::filesystem::create_directories(backups);
  ASSERT_EQ(BackUpFolderToFile(backups, "Oru172.MORVANE", Folder()).Result, BackupResult::Done);
  fresh();
  const auto old = test::TreeOf(Folder());

  // The swap's renames are the last ones: the copy to .Upgraded, the save of
  // the folder's mark, a save of the record, then the exchange or the five
  // renames that take its place. Its claims are the last three steps where
  // there are no flags.
  std::vector<std::string> kills;
  const int swapRenames = WithoutFlags() ? 8 : 4;
  for (int killAt = renames - swapRenames; killAt < renames; ++killAt)
    kills.push_back(std::to_string(killAt));
  if (WithoutFlags()) {
    ASSERT_GE(steps, 3);
    for (int killAt = steps - 3; killAt < steps; ++killAt) kills.push_back("step:" + std::to_string(killAt));
  }
  auto secondRestore = [&] {
    const RestoreOutcome outcome =
        RestoreFolderFromArchive(backups + "/Oru172.MORVANE", kCurrentDataVersion, Root(), kFolder, "Shop");
    EXPECT_EQ(outcome.Result, RestoreResult::Done) << outcome.Details;
  };
  test::OpeningTally tally;
  for (const std::string& killAt : kills) {
    SCOPED_TRACE(killAt);
    for (FollowUp followUp : FollowUps()) {
      EXPECT_FALSE(run(killAt));
      Check(followUp, secondRestore, old, converted, tally);
    }
  }
  EXPECT_GT(tally.before, 0);
  // Killed between the two renames, the swap is finished from the copy
  // (and a second restore always ends with it).
  EXPECT_EQ(tally.after > 0, WithoutFlags());
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutRenameFlags, KilledFolderSwap, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "TwoRenames" : "Exchange";
                         });

}  // namespace
}  // namespace kv
