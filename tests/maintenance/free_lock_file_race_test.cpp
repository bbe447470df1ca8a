// A restore deletes the job lock files of its folder that nobody holds (left
// by programs that ended without unlocking, or let go a moment ago), while
// users open those jobs. Whether the restore ends Done or refuses because
// another job of the folder is held: a job that is opened holds the lock
// file its name leads to, so that nobody else can open it and no later
// restore replaces the folder under it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files/retry_policy.h"
#include "maintenance/folder_restore.h"
#include "open_job_loops.h"
#include "platform/posix_io.h"
#include "restorable_folder_fixture.h"
#include "restore_race_steps.h"
#include "shared/user_messages.h"
#include "store/folder_restore_lock.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = test::kRestoredFolder;

void Unlock(int job, FileVariable& lock) {
  TFolderAndJobCombo record;
  record.Folder.Index = kFolder;
  record.Job.Index = job;
  UnlockJob(record, lock);
}

RestoreOutcome Restore(const test::RestorableFolder& folder, const std::string& root) {
  return RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion, root, kFolder, "Shop");
}

// Flushes to the disk only cost time here.
void PretendFlushes(posix::FaultInjector& faults) { faults.Pretend(posix::Call::Sync, 1 << 30); }

// What an opening in a thread of its own tells: its thread owns the
// messages while it runs (the restore shows none).
class OpenerMessages final : public UserMessages {
 public:
  MessageButton Show(const MessageRequest& request) override { return request.defaultButton; }
  void Beep() override {}
};

// An opening of a job in a thread of its own, started from within a call of
// the restore, which goes on once the opening has either ended or taken the
// job's lock file and come to its probe of the folder's restore lock. That
// probe waits until the restore has ended: the slowest opening there can be.
class OpenerAtACall {
 public:
  OpenerAtACall(std::string root, int job, UserMessages& testMessages)
      : root_(std::move(root)),
        job_(job),
        jobLockPath_(JobLockFilePathUnder(root_, kFolder, job)),
        restoreLockName_(std::filesystem::path(FolderRestoreLockPath(root_, kFolder)).filename()),
        testMessages_(testMessages) {}
  ~OpenerAtACall() { Opened(); }

  // In the restore's thread.
  void Start() {
    started_ = true;
    thread_ = std::thread([this] {
      SetUserMessages(&messages_);
      const bool opened = LockJob(root_, kFolder, job_, lock_);
      const std::lock_guard guard(mutex_);
      opened_ = opened;
      ended_ = true;
      changed_.notify_all();
    });
    std::unique_lock guard(mutex_);
    changed_.wait(guard, [this] { return atProbe_ || ended_; });
  }
  bool Started() const { return started_; }

  // In the opener's thread, before each open and each look at a name. The
  // probe of the restore lock opens it first, by its name in the folder of
  // folders as opened.
  void Calling(posix::Call call, const std::string& path) {
    if (call == posix::Call::Open && path == jobLockPath_) lockFileOpened_ = true;
    if (path != restoreLockName_ || !lockFileOpened_) return;
    std::unique_lock guard(mutex_);
    if (atProbe_) return;
    atProbe_ = true;
    changed_.notify_all();
    changed_.wait(guard, [this] { return restoreEnded_; });
  }

  void RestoreEnded() {
    const std::lock_guard guard(mutex_);
    restoreEnded_ = true;
    changed_.notify_all();
  }
  // After the restore ended: whether the opening had the job.
  bool Opened() {
    RestoreEnded();
    if (thread_.joinable()) {
      thread_.join();
      SetUserMessages(&testMessages_);
    }
    return opened_;
  }
  FileVariable& Lock() { return lock_; }

 private:
  std::string root_;
  int job_;
  std::string jobLockPath_;
  std::string restoreLockName_;
  UserMessages& testMessages_;
  OpenerMessages messages_;
  FileVariable lock_;
  std::thread thread_;
  bool started_ = false;
  bool lockFileOpened_ = false;  // the opener's thread only
  std::mutex mutex_;
  std::condition_variable changed_;
  bool atProbe_ = false;
  bool ended_ = false;
  bool opened_ = false;
  bool restoreEnded_ = false;
};

class FreeLockFileRace : public ::testing::TestWithParam<bool> {
 protected:
  // Another job of the folder is held all along: the restore refuses.
  bool AnotherJobHeld() const { return GetParam(); }
  const std::string& Root() const { return root_.Path(); }
  std::string Folder() const { return GetFolderDirectory(Root(), kFolder); }

  // Leaves both jobs' lock files free in the folder and returns the job
  // whose lock file the restore comes to first (it goes through them as the
  // folder lists them): with the other one held, that is the only one it
  // deletes before it refuses.
  int LeaveFreeLockFiles() const {
    for (int job : {1, 2}) test::WriteFileBytes(JobLockFilePathUnder(Root(), kFolder, job), "");
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      const std::string name = entry.path().filename().string();
      if (name == "Job_0001.Lck") return 1;
      if (name == "Job_0002.Lck") return 2;
    }
    ADD_FAILURE() << "no lock file listed";
    return 1;
  }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
};

TEST_P(FreeLockFileRace, AnOpeningBesideAnyCallOfARestoreIsTheJobsOnlyHolder) {
  const test::RestorableFolder folder(Root());
  test::ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  int calls = 0;
  // Counted on the second clean run: what a process reads once (this
  // computer's identity, for its holds) the first run read already.
  for (int run = 0; run < 2; ++run) {
    calls = 0;
    folder.PutBack();
    const int job = LeaveFreeLockFiles();
    FileVariable other;
    if (AnotherJobHeld()) {
      ASSERT_TRUE(LockJob(Root(), kFolder, 3 - job, other));
    }
    {
      posix::FaultInjector counter;
      PretendFlushes(counter);
      // The restore's own calls: a hold's keeper renews its lease from a
      // thread of its own, when the clock says.
      const std::thread::id restoring = std::this_thread::get_id();
      for (posix::Call call : test::kRestoreSteppingCalls)
        counter.Watch(call, [&](const std::string&) { calls += std::this_thread::get_id() == restoring; });
      const RestoreOutcome clean = Restore(folder, Root());
      EXPECT_EQ(clean.Result, AnotherJobHeld() ? RestoreResult::JobsInUse : RestoreResult::Done)
          << clean.Details;
    }
    Unlock(3 - job, other);
  }
  std::map<std::string, int> tally;
  for (int at = 0; at < calls; ++at) {
    SCOPED_TRACE("opening started at call " + std::to_string(at) + " of " + std::to_string(calls));
    folder.PutBack();
    const int job = LeaveFreeLockFiles();
    FileVariable other;
    if (AnotherJobHeld()) {
      ASSERT_TRUE(LockJob(Root(), kFolder, 3 - job, other));
    }
    const std::thread::id restoring = std::this_thread::get_id();
    OpenerAtACall opener(Root(), job, messages);
    RestoreOutcome outcome;
    bool opened = false;
    {
      posix::FaultInjector faults;
      PretendFlushes(faults);
      int seen = 0;
      for (posix::Call call : test::kRestoreSteppingCalls) {
        faults.Watch(call, [&, call](const std::string& path) {
          if (std::this_thread::get_id() != restoring) return opener.Calling(call, path);
          if (seen++ == at && !opener.Started()) opener.Start();
        });
      }
      faults.Watch(posix::Call::Status, [&](const std::string& path) {
        if (std::this_thread::get_id() != restoring) opener.Calling(posix::Call::Status, path);
      });
      outcome = Restore(folder, Root());
      opened = opener.Opened();
    }
    ASSERT_TRUE(opener.Started());
    if (AnotherJobHeld()) {
      EXPECT_EQ(outcome.Result, RestoreResult::JobsInUse) << outcome.Details;
    }
    // The swap's mark stays in the folder only while a spare copy that the
    // restore could not delete (the opener held a lock file in it) stays
    // beside it; the next opening takes both away.
    const test::FolderTree tree = test::WithoutJobClaims(test::TreeOf(Folder()));
    if (tree.count("Swap.Id")) {
      EXPECT_NE(test::SpareNamesBesideFolder(Root()), std::vector<std::string>{});
    }
    const test::FolderTree now = test::Unmarked(tree);
    EXPECT_EQ(now, outcome.Result == RestoreResult::Done ? folder.Restored() : folder.Old())
        << outcome.Details;
    if (opened) {
      EXPECT_TRUE(test::LockFileInPlace(JobLockFilePathUnder(Root(), kFolder, job), opener.Lock()));
      // A third user is kept out, and so is a later restore.
      FileVariable third;
      EXPECT_FALSE(LockJob(Root(), kFolder, job, third));
      Unlock(job, third);
      if (!AnotherJobHeld()) {
        const RestoreOutcome later = Restore(folder, Root());
        EXPECT_EQ(later.Result, RestoreResult::JobsInUse) << later.Details;
      }
    }
    tally[std::string(opened ? "opened" : "refused") + ", restore " +
          (outcome.Result == RestoreResult::Done ? "done" : "refused")]++;
    Unlock(job, opener.Lock());
    Unlock(3 - job, other);
    // Whatever the restore left beside the folder goes with the next opening.
    test::OpenAndCloseJobOne(Root());
    EXPECT_EQ(test::SpareNamesBesideFolder(Root()), std::vector<std::string>{});
  }
  for (const auto& [what, count] : tally) std::cout << what << ": " << count << std::endl;
  // The sweep met openings that kept the restore from deleting their lock
  // file, openings refused while it deleted one, and (with no other job
  // held) openings that came after the restore had swapped the folder.
  const std::string restore = AnotherJobHeld() ? "restore refused" : "restore done";
  EXPECT_GT((tally["opened, restore refused"]), 0);
  EXPECT_GT((tally["refused, " + restore]), 0);
  if (!AnotherJobHeld()) {
    EXPECT_GT((tally["opened, restore done"]), 0);
  }
}

// Two processes open one job over and over while this one restores the
// folder over and over, holding the other job (whose lock file the restore
// comes to second) or not. Each opener checks, after each lock it takes and
// again before it lets it go, that the folder's name for the lock file still
// leads to the file it holds. A short run in every test run; KV_SWAP_RACE_MS
// gives a longer one.
TEST_P(FreeLockFileRace, TwoOpenersOfAJobAndRestoresRacingNeverHoldALockFileNoNameLeadsTo) {
  const test::RestorableFolder folder(Root());
  const int job = LeaveFreeLockFiles();
  FileVariable other;
  if (AnotherJobHeld()) {
    ASSERT_TRUE(LockJob(Root(), kFolder, 3 - job, other));
  }
  test::OpenJobLoops openers(Root(), kFolder, job, 2);
  ASSERT_TRUE(openers.Started());
  // The processes wait for each other for real here: the pauses of the file
  // layer yield instead of returning at once.
  RetryPolicy yielding = RetryPolicy::Defaults();
  yielding.sleep = [](int) { std::this_thread::yield(); };
  const ScopedRetryPolicy scopedPolicy(yielding);
  test::ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  std::map<RestoreResult, int> results;
  while (openers.RunningAfterAnOpening()) {
    posix::FaultInjector faults;
    PretendFlushes(faults);
    const RestoreOutcome outcome = Restore(folder, Root());
    ++results[outcome.Result];
    EXPECT_NE(outcome.Result, RestoreResult::PossiblyCorrupted) << outcome.Details;
    // Refused beside the openers for anything but a job, it says the folder is in use.
    if (outcome.Result == RestoreResult::Failed) {
      EXPECT_EQ(outcome.Details, FolderRestoreLockHeldText());
    }
  }
  const test::OpenJobLoops::Tally tally = openers.Ended();
  int restores = 0;
  for (const auto& [result, count] : results) restores += count;
  if (AnotherJobHeld()) {
    EXPECT_EQ(results[RestoreResult::Done], 0);
  } else {
    EXPECT_GT(results[RestoreResult::Done], 0);
  }
  std::cout << "openings " << tally.openings << " (taken " << tally.taken << "), lost locks " << tally.lost
            << ", restores " << restores << " (done " << results[RestoreResult::Done]
            << ", refused for a job " << results[RestoreResult::JobsInUse] << ", refused otherwise "
            << results[RestoreResult::Failed] << ")" << std::endl;
  Unlock(3 - job, other);
  test::OpenAndCloseJobOne(Root());
  EXPECT_EQ(test::WithoutJobClaims(test::TreeOf(Folder())),
            AnotherJobHeld() ? folder.Old() : folder.Restored());
}

INSTANTIATE_TEST_SUITE_P(RestoreDoneOrRefused, FreeLockFileRace, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "AnotherJobHeld" : "NoOtherJobHeld";
                         });

}  // namespace
}  // namespace kv
