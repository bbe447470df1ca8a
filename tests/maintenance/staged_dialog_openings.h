#pragma once
// Openings as the Open Job dialog makes them, staged at each call of a run
// of a restore or an upgrade of a folder: the folder's job list read before
// one call and job 1 locked before the next, and the list read before the
// run began and the job locked before each call. Each opening must open the
// job in the folder in place or tell the user only that the job or the
// folder is in use; the job is then let go and opened once more, and the
// openings that opened and those told "in use" are counted.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialog_opening.h"
#include "platform/posix_io.h"
#include "restorable_folder_fixture.h"
#include "restore_race_steps.h"
#include "shared/file_variable.h"
#include "store/job_locks.h"
#include "store/job_paths.h"

namespace kv::test {

// One run staged against: what puts the folder back before it, the faults
// it runs under (rename flags refused, flushes pretended), the run itself,
// and what is checked once the opening is over and job 1 opened again.
struct StagedRun {
  std::function<void()> before = [] {};
  std::function<void(posix::FaultInjector&)> install = [](posix::FaultInjector&) {};
  std::function<void()> run;
  std::function<void(const DialogOpening&)> after = [](const DialogOpening&) {};
};

// The calls of the run at which an opening is staged, counted over one run
// made as each staged one is.
inline int CountSteppingCalls(const StagedRun& staged) {
  int calls = 0;
  staged.before();
  posix::FaultInjector counter;
  staged.install(counter);
  for (posix::Call call : kRestoreSteppingCalls) counter.Watch(call, [&](const std::string&) { ++calls; });
  staged.run();
  return calls;
}

struct StagedOpeningTally {
  int opened = 0;
  int toldInUse = 0;
};

inline StagedOpeningTally RunStagedDialogOpenings(const std::string& root, int folderNumber, int calls,
                                                  const StagedRun& staged) {
  const std::string lockPath = JobLockFilePathUnder(root, folderNumber, 1);
  StagedOpeningTally tally;
  // The list read before each call and the job locked before the next; and
  // the list read before the run began and the job locked before each call.
  for (int step = 0; step < 2 * calls; ++step) {
    const int at = step / 2;
    const int listAt = step % 2 == 0 ? at : 0;
    const int lockAt = step % 2 == 0 ? at + 1 : at;
    SCOPED_TRACE("list read before call " + std::to_string(listAt) + " of " + std::to_string(calls) +
                 ", the job locked before call " + std::to_string(lockAt));
    staged.before();
    FileVariable lock;
    DialogOpening opening;
    {
      posix::FaultInjector faults;
      staged.install(faults);
      int seen = 0;
      bool inOpening = false;  // the opening's own calls are not the run's
      for (posix::Call call : kRestoreSteppingCalls) {
        faults.Watch(call, [&](const std::string&) {
          if (inOpening) return;
          const int now = seen++;
          inOpening = true;
          if (now == listAt) opening.ReadList(root, folderNumber);
          if (now == lockAt) opening.Open(root, folderNumber, 1, lock);
          inOpening = false;
        });
      }
      staged.run();
    }
    if (lockAt == calls) opening.Open(root, folderNumber, 1, lock);
    EXPECT_TRUE(opening.ToldOnlyInUse()) << ::testing::PrintToString(opening.TextsTold());
    if (opening.Opened()) {
      EXPECT_TRUE(LockFileInPlace(lockPath, lock));
      ++tally.opened;
    } else {
      EXPECT_FALSE(opening.TextsTold().empty());
      ++tally.toldInUse;
    }
    TFolderAndJobCombo record;
    record.Folder.Index = folderNumber;
    record.Job.Index = 1;
    UnlockJob(record, lock);
    OpenAndCloseJobOne(root);
    staged.after(opening);
  }
  return tally;
}

}  // namespace kv::test
