// A job opened while a restore of its folder runs: whatever call of the
// restore the opening comes before, and with two processes racing for real,
// either the opening is refused or the restore is, and a job that is opened
// is held in the folder in place, never in one a swap carried away. With the
// exchange, and with the two renames of a file system without rename flags.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "files/retry_policy.h"
#include "maintenance/folder_restore.h"
#include "open_job_loops.h"
#include "platform/posix_io.h"
#include "restorable_folder_fixture.h"
#include "restore_race_steps.h"
#include "staged_dialog_openings.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = test::kRestoredFolder;

// The folder without the job's claim and the lease in it, which an opening
// adds.
test::FolderTree WithoutLockFile(test::FolderTree tree) {
  std::erase_if(tree, [](const auto& entry) {
    return entry.first == "Job_0001.Lck" || entry.first.starts_with("Job_0001.Lck/");
  });
  return tree;
}

class SwapRace : public ::testing::TestWithParam<bool> {
 protected:
  bool WithoutFlags() const { return GetParam(); }
  // Flushes to the disk only cost time here.
  void Install(posix::FaultInjector& faults) const {
    if (WithoutFlags()) faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1 << 30);
    faults.Pretend(posix::Call::Sync, 1 << 30);
  }
  const std::string& Root() const { return root_.Path(); }
  std::string Folder() const { return GetFolderDirectory(Root(), kFolder); }

  // A restore of the folder put back, under the faults above.
  test::StagedRun StagedRestore(const test::RestorableFolder& folder) const {
    test::StagedRun staged;
    staged.before = [&folder] { folder.PutBack(); };
    staged.install = [this](posix::FaultInjector& faults) { Install(faults); };
    staged.run = [this, &folder] {
      test::ScriptedUserMessages messages;
      messages.AnswerAllWithDefault();
      RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion, Root(), kFolder, "Shop");
    };
    return staged;
  }
  // The calls of one such restore, which must be done, and those at which
  // an opening is staged (test::StagedCallsOf).
  std::vector<int> RestoreSteppingCalls(const test::RestorableFolder& folder, int& calls) const {
    test::StagedRun staged = StagedRestore(folder);
    RestoreResult result = RestoreResult::Failed;
    staged.run = [&] {
      result =
          RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion, Root(), kFolder, "Shop").Result;
    };
    const std::vector<int> stagedAt = test::StagedCallsOf(Root(), staged, &calls);
    EXPECT_EQ(result, RestoreResult::Done);
    return stagedAt;
  }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
};

TEST_P(SwapRace, AnOpeningBeforeAnyCallOfARestoreIsRefusedOrKeepsTheRestoreFromSwapping) {
  const test::RestorableFolder folder(Root());
  int calls = 0;
  const std::vector<int> stagedAt = RestoreSteppingCalls(folder, calls);
  ASSERT_FALSE(HasFailure());
  const std::string lockPath = JobLockFilePathUnder(Root(), kFolder, 1);
  std::map<std::string, int> tally;
  for (const int at : stagedAt) {
    SCOPED_TRACE("opened before call " + std::to_string(at) + " of " + std::to_string(calls));
    folder.PutBack();
    test::ScriptedUserMessages messages;
    messages.AnswerAllWithDefault();
    FileVariable lock;
    bool tried = false;
    bool opened = false;
    RestoreOutcome outcome;
    {
      posix::FaultInjector faults;
      Install(faults);
      int seen = 0;
      for (posix::Call call : test::kRestoreSteppingCalls) {
        faults.Watch(call, [&](const std::string&) {
          if (seen++ != at || tried) return;
          tried = true;
          opened = LockJob(Root(), kFolder, 1, lock);
        });
      }
      outcome = RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion, Root(), kFolder, "Shop");
    }
    ASSERT_TRUE(tried);
    if (opened) {
      EXPECT_TRUE(test::LockFileInPlace(lockPath, lock));
    }
    const test::FolderTree now = WithoutLockFile(test::TreeOf(Folder()));
    if (outcome.Result == RestoreResult::Done) {
      EXPECT_EQ(now, folder.Restored());
    } else {
      EXPECT_TRUE(outcome.Result == RestoreResult::JobsInUse || outcome.Result == RestoreResult::Failed)
          << outcome.Details;
      EXPECT_EQ(now, folder.Old());
    }
    tally[std::string(opened ? "opened" : "refused") + ", restore " +
          (outcome.Result == RestoreResult::Done ? "done" : "refused")]++;
    TFolderAndJobCombo record;
    record.Folder.Index = kFolder;
    record.Job.Index = 1;
    UnlockJob(record, lock);
    // Whatever the restore left beside the folder goes with the next opening.
    test::OpenAndCloseJobOne(Root());
    EXPECT_EQ(test::SpareNamesBesideFolder(Root()), std::vector<std::string>{});
  }
  // Each side has refused the other somewhere along the restore.
  EXPECT_GT((tally["refused, restore done"]), 0);
  EXPECT_GT((tally["opened, restore refused"]), 0);
  EXPECT_EQ((tally["opened, restore done"] + tally["refused, restore done"] +
             tally["opened, restore refused"] + tally["refused, restore refused"]),
            static_cast<int>(stagedAt.size()));
}

// An opening as the Open Job dialog makes it: its read of the folder's job
// list before a call of a restore, its lock of the job before the next call,
// for each call. It opens the job in the folder in place, or tells the user
// that the job or the folder is in use, and nothing else, also between the
// two renames of a file system without rename flags and at the claim of the
// folder's name.
TEST_P(SwapRace, AnOpeningAsTheOpenJobDialogMakesItAtAnyCallOfARestoreOpensOrSaysInUse) {
  const test::RestorableFolder folder(Root());
  int calls = 0;
  const std::vector<int> stagedAt = RestoreSteppingCalls(folder, calls);
  ASSERT_FALSE(HasFailure());
  test::StagedRun staged = StagedRestore(folder);
  staged.after = [](const test::DialogOpening& opening) {
    if (opening.Opened()) {
      EXPECT_EQ(opening.TextsTold(), std::vector<std::string>{});
    }
  };
  const test::StagedOpeningTally tally =
      test::RunStagedDialogOpenings(Root(), kFolder, calls, stagedAt, staged);
  EXPECT_GT(tally.opened, 0);
  EXPECT_GT(tally.toldInUse, 0);
}

// Two processes for real: this one restores the folder over and over while
// a helper opens a job of it over and over. A short run in every test run;
// KV_SWAP_RACE_MS gives a longer one.
TEST_P(SwapRace, ARestoreAndAnOpenerRacingNeverLeaveAJobHeldInAFolderSwappedOut) {
  const test::RestorableFolder folder(Root());
  test::OpenJobLoops opener(Root(), kFolder, 1, 1);
  ASSERT_TRUE(opener.Started());
  // The two processes wait for each other for real here: the pauses of the
  // file layer last a hundredth of the program's, so that an opener the
  // machine sets aside for a moment, its lock file in the restore's claim,
  // is still waited for, as the program's own pauses wait for it.
  RetryPolicy shortened = RetryPolicy::Defaults();
  shortened.sleep = [](int milliseconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(milliseconds * 10));
  };
  const ScopedRetryPolicy scopedPolicy(shortened);
  std::map<RestoreResult, int> results;
  test::ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  while (opener.RunningAfterAnOpening()) {
    posix::FaultInjector faults;
    Install(faults);
    const RestoreOutcome outcome =
        RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion, Root(), kFolder, "Shop");
    ++results[outcome.Result];
    EXPECT_NE(outcome.Result, RestoreResult::PossiblyCorrupted) << outcome.Details;
    // Refused beside the openers for anything but a job, it says the folder is in use.
    if (outcome.Result == RestoreResult::Failed) {
      EXPECT_EQ(outcome.Details, FolderRestoreLockHeldText());
    }
  }
  const test::OpenJobLoops::Tally tally = opener.Ended();
  EXPECT_GT(results[RestoreResult::Done], 0);
  std::cout << "openings " << tally.openings << " held " << tally.taken << ", restores done "
            << results[RestoreResult::Done] << ", refused for a job " << results[RestoreResult::JobsInUse]
            << ", refused otherwise " << results[RestoreResult::Failed] << std::endl;
  test::OpenAndCloseJobOne(Root());
  EXPECT_EQ(WithoutLockFile(test::TreeOf(Folder())), folder.Restored());
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutRenameFlags, SwapRace, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "TwoRenames" : "Exchange";
                         });

}  // namespace
}  // namespace kv
