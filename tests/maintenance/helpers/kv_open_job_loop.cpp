// Opens one job over and over in a process of its own, as a user does while
// another restores its folder:
//   kv_open_job_loop ROOT FOLDER JOB RUNMS [PAUSEUS]
// reads the folder's job list and closes it, as Open Job does before it
// opens, locks the job, reads the list again while it holds the job, and
// unlocks it, for RUNMS. After each lock taken, and again before it is let
// go, the job's lock file must be the one at the job's name in the folder in
// place: a lock file a swap carried away is a job held in a folder nobody
// uses. Prints "openings N held H lost L failed F": F counts the openings
// refused for anything but the job or the folder being in use (the job's
// lock held, or a restore or upgrade of the folder running), and the first
// such message follows. A "." goes to standard error after each opening,
// for a test that waits for openings between its steps. The pauses of the
// file layer only yield, so that the processes contend for real as often as
// they can; with PAUSEUS, each millisecond of them lasts that many
// microseconds, for a test whose other side waits on that scale too, and a
// failure that can pass is retried over the program's own real time.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "files/retry_policy.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "store/job_lists.h"
#include "store/job_locks.h"
#include "store/job_opening.h"
#include "store/job_paths.h"

namespace {

class SilentMessages final : public kv::UserMessages {
 public:
  kv::MessageButton Show(const kv::MessageRequest& request) override {
    const bool inUse =
        request.text.rfind("This Job could not be accessed.", 0) == 0 ||
        (request.text.rfind("Job could not be locked.\r\n\r\nClose the Kelvatro program", 0) == 0);
    if (!inUse && failed++ == 0) firstFailure = request.text;
    return request.defaultButton;
  }
  void Beep() override {}

  int failed = 0;
  std::string firstFailure;
};

// Whether the job's claim in the folder holds the lease we hold: the
// lease's name is one in the claim at path, and it names the file held.
bool LockFileInPlace(const std::string& path, const kv::FileVariable& lock) {
  const std::string lease = lock.Name();
  if (lease.rfind(path + "/", 0) != 0 || lease.find('/', path.size() + 1) != std::string::npos) return false;
  kv::posix::FileStatus claim;
  kv::posix::FileStatus mine;
  kv::posix::FileStatus there;
  return kv::posix::Status(path, false, claim).Ok() && claim.type == kv::posix::FileType::Directory &&
         kv::posix::StatusOfDescriptor(lock.Handle(), mine).Ok() &&
         kv::posix::Status(lease, false, there).Ok() && mine.device == there.device &&
         mine.inode == there.inode;
}

// The list read as the Open Job dialog reads it; an error it raises is
// shown to the user as the dialog shows it.
void ReadList(const std::string& root, int folder) {
  kv::FileVariable list(kv::FileKind::Untyped);
  kv::TJobList jobs;
  int used = 0;
  int free = 0;
  try {
    kv::ReadJobListForOpening(list, root, folder, jobs, used, free, false);
  } catch (const kv::KvError& error) {
    kv::ShowErrorMessage(error.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) return 2;
  const std::string root = argv[1];
  const int folder = std::atoi(argv[2]);
  const int job = std::atoi(argv[3]);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(argv[4]));
  SilentMessages messages;
  kv::SetUserMessages(&messages);
  kv::RetryPolicy policy = kv::RetryPolicy::Defaults();
  if (argc == 6) {
    const int pauseMicroseconds = std::atoi(argv[5]);
    policy.sleep = [pauseMicroseconds](int milliseconds) {
      std::this_thread::sleep_for(std::chrono::microseconds(milliseconds * pauseMicroseconds));
    };
    // A failure that can pass is waited out as long as the program waits
    // it out: a share's client that dropped its connection answers EIO for
    // a couple of seconds of real time, whatever scale the other side keeps.
    const kv::RetryPolicy program = kv::RetryPolicy::Defaults();
    policy.shortPauseMs = program.shortPauseMs * 1000 / pauseMicroseconds;
    policy.longPauseMs = program.longPauseMs * 1000 / pauseMicroseconds;
  } else {
    policy.sleep = [](int) { std::this_thread::yield(); };
  }
  kv::ScopedRetryPolicy scopedPolicy(policy);
  const std::string path = kv::JobLockFilePathUnder(root, folder, job);
  int openings = 0;
  int held = 0;
  int lost = 0;
  while (std::chrono::steady_clock::now() < end) {
    ReadList(root, folder);
    kv::FileVariable lock;
    ++openings;
    if (!kv::LockJob(root, folder, job, lock)) {
      std::cerr << '.' << std::flush;
      continue;
    }
    ++held;
    bool inPlace = LockFileInPlace(path, lock);
    ReadList(root, folder);
    inPlace = LockFileInPlace(path, lock) && inPlace;
    if (!inPlace) ++lost;
    kv::TFolderAndJobCombo record;
    record.Folder.Index = folder;
    record.Job.Index = job;
    kv::UnlockJob(record, lock);
    std::cerr << '.' << std::flush;
  }
  std::cout << "openings " << openings << " held " << held << " lost " << lost << " failed "
            << messages.failed << std::endl;
  if (messages.failed > 0) std::cout << "first failure: " << messages.firstFailure << std::endl;
  return 0;
}
