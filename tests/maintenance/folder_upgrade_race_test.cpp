// Two processes open one job of a folder over and over while this one
// upgrades the folder over and over, with the exchange and with the two
// renames of a file system without rename flags. An opener whose look at the
// folder's name came just before a swap makes its lock file in the folder
// that the swap then takes beside as its spare copy, even after the
// upgrade's last listing of it. Every upgrade is done or refused for a job
// or the folder in use, every opening opens or is refused for the same, no
// opener holds a lock file that the folder's name no longer leads to, and
// nothing a swap leaves keeps a later opening out. A short run in every test
// run; KV_SWAP_RACE_MS gives a longer one.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/retry_policy.h"
#include "maintenance/folder_upgrade_swap.h"
#include "open_job_loops.h"
#include "platform/posix_io.h"
#include "restorable_folder_fixture.h"
#include "restore_race_steps.h"
#include "shared/kv_error.h"
#include "staged_dialog_openings.h"
#include "store/folder_restore_lock.h"
#include "store/job_files.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = test::kRestoredFolder;
// A folder of jobs without item files converts from 17.1 to itself, so the
// same folder can be upgraded again and again, once the mark of its layout,
// which keeps a converted folder from being converted again, is taken away.
constexpr int kVersion = 171;
// The pauses of the file layer here last a hundredth of the program's.
constexpr int kPauseMicroseconds = 10;

class UpgradeRace : public ::testing::TestWithParam<bool> {
 protected:
  bool WithoutFlags() const { return GetParam(); }
  const std::string& Root() const { return root_.Path(); }
  std::string Folder() const { return GetFolderDirectory(Root(), kFolder); }

  // Two jobs with no material, and a subfolder.
  void WriteFolder() const {
    std::filesystem::create_directories(Folder() + "/Notes");
    std::vector<std::string> jobNames(kListSlotCount);
    jobNames[0] = "Bridge";
    jobNames[1] = "Canopy";
    test::WriteFileBytes(GetJobDirectoryPath(Root(), kFolder), EncodeListSlotNames(jobNames));
    for (int job : {1, 2})
      test::WriteFileBytes(GetJobTypesPath(Root(), kFolder, job), JobTypesFileBytes('E', {}));
    test::WriteFileBytes(Folder() + "/Notes/Drawing.Txt", "bay 4\r\n");
  }

  test::TempFolder root_;
};

TEST_P(UpgradeRace, TwoOpenersOfAJobAndUpgradesRacingLeaveNothingThatKeepsAnOpeningOut) {
  WriteFolder();
  const test::FolderTree folder = test::TreeOf(Folder());
  test::OpenJobLoops openers(Root(), kFolder, 1, 2);
  ASSERT_TRUE(openers.Started());
  // The processes wait for each other for real: the openers' pauses only
  // yield, so that they come at the folder as often as they can, and the
  // upgrade's last a hundredth of the program's, so that an opener the
  // machine sets aside for a moment, its lock file in a folder being deleted
  // or in the claim of a rename, is still waited for, as the program's own
  // pauses wait for it.
  RetryPolicy shortened = RetryPolicy::Defaults();
  shortened.sleep = [](int milliseconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(milliseconds * kPauseMicroseconds));
  };
  const ScopedRetryPolicy scopedPolicy(shortened);
  test::ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  const std::string inUse =
      "This Job could not be accessed.  It is probably being used by another network user.";
  int done = 0;
  int spareLeft = 0;
  int refused = 0;
  int failed = 0;
  // Each try takes the mark away first, so the last try alone tells whether
  // the folder ends with one: a refused upgrade writes none.
  bool lastDone = false;
  while (openers.RunningAfterAnOpening()) {
    posix::FaultInjector faults;
    if (WithoutFlags()) faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1 << 30);
    faults.Pretend(posix::Call::Sync, 1 << 30);
    std::filesystem::remove(FolderLayoutMarkPath(Root(), kFolder));
    lastDone = false;
    try {
      const FolderUpgradeReport report = UpgradeFolder(kVersion, Root(), kFolder, "Shop");
      ++done;
      lastDone = true;
      // A spare that an opener's lock file kept is told, and goes later.
      spareLeft += report.Messages.empty() ? 0 : 1;
      for (const std::string& message : report.Messages)
        EXPECT_NE(message.find("The spare copy "), std::string::npos) << message;
    } catch (const KvError& e) {
      const std::string text = e.what();
      if (text == inUse || text == FolderRestoreLockHeldText()) {
        ++refused;
      } else {
        ADD_FAILURE() << text;
        ++failed;
      }
    }
  }
  const test::OpenJobLoops::Tally tally = openers.Ended();
  EXPECT_GT(done, 0);
  std::cout << "openings " << tally.openings << " (taken " << tally.taken << "), upgrades "
            << done + refused + failed << " (done " << done << ", of them with a spare left " << spareLeft
            << ", refused for a job or the "
            << "folder in use " << refused << ", failed " << failed << ")" << std::endl;
  test::OpenAndCloseJobOne(Root());
  EXPECT_EQ(test::SpareNamesBesideFolder(Root()), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(FolderSwapRecordPath(Root(), kFolder)));
  test::FolderTree now = test::TreeOf(Folder());
  now.erase("Job_0001.Lck");
  EXPECT_EQ(now.erase("Layout.Ver"), lastDone ? 1u : 0u);
  EXPECT_EQ(now, folder);
}

// An opening as the Open Job dialog makes it, its read of the folder's job
// list before a call of an upgrade and its lock of the job before the next,
// for each call: it opens the job in the folder in place, or says that the
// job or the folder is in use, and nothing else, also between the two
// renames of a file system without rename flags and at the claim of the
// folder's name.
TEST_P(UpgradeRace, AnOpeningAsTheOpenJobDialogMakesItAtAnyCallOfAnUpgradeOpensOrSaysInUse) {
  const test::FakeSleeper sleeper;
  WriteFolder();
  const test::FolderTree folder = test::TreeOf(Folder());
  test::StagedRun staged;
  staged.install = [this](posix::FaultInjector& faults) {
    if (WithoutFlags()) faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1 << 30);
    faults.Pretend(posix::Call::Sync, 1 << 30);
  };
  staged.run = [this] { UpgradeFolder(kVersion, Root(), kFolder, "Shop"); };
  int calls = 0;
  const std::vector<int> stagedAt = test::StagedCallsOf(Root(), staged, &calls);
  // Each run below upgrades the folder again, as if it were still old.
  staged.before = [this] { std::filesystem::remove(FolderLayoutMarkPath(Root(), kFolder)); };
  staged.run = [this] {
    try {
      UpgradeFolder(kVersion, Root(), kFolder, "Shop");
    } catch (const KvError& e) {
      EXPECT_EQ(std::string(e.what()),
                "This Job could not be accessed.  It is probably being used by another network user.");
    }
  };
  staged.after = [&](const test::DialogOpening&) {
    test::FolderTree now = test::TreeOf(Folder());
    now.erase("Job_0001.Lck");
    now.erase("Layout.Ver");
    EXPECT_EQ(now, folder);
  };
  const test::StagedOpeningTally tally =
      test::RunStagedDialogOpenings(Root(), kFolder, calls, stagedAt, staged);
  EXPECT_GT(tally.opened, 0);
  EXPECT_GT(tally.toldInUse, 0);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutRenameFlags, UpgradeRace, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "TwoRenames" : "Exchange";
                         });

}  // namespace
}  // namespace kv
