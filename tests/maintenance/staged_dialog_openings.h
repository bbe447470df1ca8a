#pragma once
// Openings as the Open Job dialog makes them, staged at each call of a run
// of a restore or an upgrade of a folder that another user can meet: the
// folder's job list read before one call and job 1 locked before the next,
// and the list read before the run began and the job locked before each
// call. Each opening must open the job in the folder in place or tell the
// user only that the job or the folder is in use; the job is then let go and
// opened once more, and the openings that opened and those told "in use"
// are counted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "dialog_opening.h"
#include "files/file_variable.h"
#include "platform/posix_io.h"
#include "restorable_folder_fixture.h"
#include "restore_race_steps.h"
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

// A path through a descriptor this process holds (/proc/self/fd/N/...) as
// the path of what it leads to.
inline std::string RealPathOf(const std::string& path) {
  const std::string through = "/proc/self/fd/";
  if (!path.starts_with(through)) return path;
  const std::size_t end = path.find('/', through.size());
  char target[4096];
  const ssize_t length = ::readlink(path.substr(0, end).c_str(), target, sizeof target - 1);
  if (length <= 0) return path;
  return std::string(target, static_cast<std::size_t>(length)) +
         (end == std::string::npos ? std::string() : path.substr(end));
}

// Whether a call of the run reaches nothing an opening of a job meets or
// makes: an open of a folder on the way (the data root and the folders
// above it, Data, the folder, a folder beside it or in it, by a path or by
// a name beneath a folder the run opened), for an opening neither makes nor
// moves nor removes a folder; an open of a job's data file by its name; or
// an open of a file of the run's own copy,
// below a folder of its staging root (Data_0007.Restoring/Data/...), which
// no opening reaches. A stretch of such calls changes nothing the opening
// meets, and the run sees nothing of the opening in it. What the run makes,
// deletes, renames or lists, and every other file it opens (a lock file, a
// job list, a mark, a record), are not so.
inline bool ReachesNothingAnOpeningMeets(const std::string& root, posix::Call call, const std::string& path) {
  if (call != posix::Call::Open) return false;
  const std::string real = RealPathOf(path);
  if (real.starts_with("/")) {
    struct stat status {};
    if (::stat(real.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return true;
    for (const std::string staging : {".Restoring/", ".Upgrading/"}) {
      const std::size_t at = real.find(staging);
      if (at == std::string::npos) continue;
      const std::size_t below = real.find('/', at + staging.size());
      if (below != std::string::npos && below + 1 < real.size()) return true;
    }
    return false;
  }
  static const std::regex folders(
      R"((|\.|Data|Notes|Data_[0-9]{4}(\.(Restoring|Upgrading|Upgraded|Replaced))?))");
  if (std::regex_match(real, folders)) return true;
  // A job's data file (Ww_0001, Types_0002): an opening locks the job and
  // reads the job list, never these.
  static const std::regex jobData(R"([A-Za-z]+_[0-9]{4})");
  if (std::regex_match(real, jobData)) return true;
  // A folder the data root lies in, by its name.
  return !real.empty() && (root + "/").find("/" + real + "/") != std::string::npos;
}

// The calls of one run, made as each staged one is, at which an opening is
// staged: every call but those that reach nothing an opening meets; the last
// call always. Such a stretch of calls is always followed by a call that is
// staged, or by the run's end, which is staged as its last call, and the
// stretch changes nothing the opening meets nor meets anything of the
// opening: an opening before its first call meets what one before the call
// after it meets, and leaves the run the same, so that call stands for the
// stretch.
// A job's lock is taken and let go first, so that what a process does only
// at its first hold (its read of the machine's identity) is not counted as a
// call of the run that no later run makes.
inline std::vector<int> StagedCallsOf(const std::string& root, const StagedRun& staged,
                                      int* allCalls = nullptr) {
  OpenAndCloseJobOne(root);
  std::vector<int> chosen;
  int calls = 0;
  staged.before();
  {
    posix::FaultInjector counter;
    staged.install(counter);
    for (posix::Call call : kRestoreSteppingCalls) {
      counter.Watch(call, [&, call](const std::string& path) {
        const int at = calls++;
        if (!ReachesNothingAnOpeningMeets(root, call, path)) chosen.push_back(at);
      });
    }
    staged.run();
  }
  if (calls > 0 && (chosen.empty() || chosen.back() != calls - 1)) chosen.push_back(calls - 1);
  if (allCalls != nullptr) *allCalls = calls;
  return chosen;
}

struct StagedOpeningTally {
  int opened = 0;
  int toldInUse = 0;
};

inline StagedOpeningTally RunStagedDialogOpenings(const std::string& root, int folderNumber, int calls,
                                                  const std::vector<int>& stagedAt, const StagedRun& staged) {
  const std::string lockPath = JobLockFilePathUnder(root, folderNumber, 1);
  StagedOpeningTally tally;
  // The list read before each call and the job locked before the next; and
  // the list read before the run began and the job locked before each call.
  for (std::size_t step = 0; step < 2 * stagedAt.size(); ++step) {
    const int at = stagedAt[step / 2];
    const int listAt = step % 2 == 0 ? at : 0;
    const int lockAt = step % 2 == 0 ? at + 1 : at;
    SCOPED_TRACE("list read before call " + std::to_string(listAt) + " of " + std::to_string(calls) +
                 ", the job locked before call " + std::to_string(lockAt));
    staged.before();
    FileVariable lock;
    DialogOpening opening;
    bool lockReached = false;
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
          lockReached = lockReached || now == lockAt;
        });
      }
      staged.run();
    }
    if (lockAt == calls) {
      opening.Open(root, folderNumber, 1, lock);
    } else {
      // Up to the lock the run makes the calls of the one counted: the list
      // read before it changed nothing the run meets.
      EXPECT_TRUE(lockReached) << "the run ended before its call " << lockAt;
    }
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
