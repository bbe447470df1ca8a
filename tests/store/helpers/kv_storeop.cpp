// Runs one store operation in a process of its own, for the tests of locks
// and lists shared between users, and reports on standard output:
//   hold-lock ROOT FOLDER JOB            locks, prints "locked" or "failed", holds
//                                        until standard input ends, then unlocks
//   hold-lock-at ROOT FOLDER JOB HANDOVER
//                                        locks, prints "locked" or "failed", stands
//                                        at the hand-over (support/hand_over_point.h)
//                                        while another user acts, then unlocks and
//                                        prints "unlocked"
//   try-lock ROOT FOLDER JOB             prints "locked" or "failed"
//   try-lock-told ROOT FOLDER JOB        the same, each message shown first
//                                        printed after "told: "
//   lock-stress ROOT FOLDER JOB N MARKER locks and unlocks N times; while it holds
//                                        the lock it creates MARKER, which must not
//                                        exist; prints "holds H overlaps V"
//   create-jobs ROOT FOLDER PREFIX N     adds jobs PREFIX1..PREFIXN to the folder's
//                                        list; prints "created N"
//   read-lists ROOT FOLDER N             reads the folder's list N times, and on
//                                        until one read got through; prints
//                                        "reads R bad B" (B: a read that went back)
//   save-crash ROOT FOLDER JOB STEP      saves ChangedJobLines over the job and ends
//                                        the process at once at save step STEP, as
//                                        a crash would; prints "saved" when the save
//                                        has fewer steps
//   save-kill ROOT FOLDER JOB N          the same, ending the process just before the
//                                        save's Nth rename, as a kill would: inside
//                                        the crash-safe saves of the staged files too
//   create-job ROOT FOLDER NAME          creates the job as the Open Job dialog does;
//                                        when its dimension system is asked it
//                                        prints "asked" and waits on standard input
//                                        (a test kills it there), then answers 'M'
//   write-kill ROOT WHAT CALL N          writes the new version of WHAT (a write of
//                                        data_root_writes.h) and ends the process at
//                                        once before its Nth call of kind CALL (the
//                                        number of a posix::Call); prints "written"
//                                        when the write has fewer such calls
//   at-hand-over ROOT WHAT NAME DIR      runs WHAT on the data root, held just before
//                                        its first open of a path holding NAME: there
//                                        it makes DIR/ready and waits up to a minute
//                                        for DIR/go. WHAT is "write-site" (the site
//                                        information, company "Written"), "read-site"
//                                        (prints "company " and the name read),
//                                        "hold-job-list" (folder 7's list held for a
//                                        change, then let go), "save-job-list" (held,
//                                        slot 1 named "Written", written back),
//                                        "read-job-list" (prints "job " and slot 1's
//                                        name), "read-folder-list" (prints "folder "
//                                        and slot 7's name) or "read-version"
//                                        (prints "version ", the number and the text
//                                        read);
//                                        prints "done" after, or the error raised
// The pauses of the file layer only yield: the processes contend for real.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "files/file_folder_ops.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "files/system_folder.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "store/helpers/data_root_writes.h"
#include "store/helpers/store_fixtures.h"
#include "store/job_files.h"
#include "store/job_lists.h"
#include "store/job_locks.h"
#include "store/job_opening.h"
#include "store/job_save.h"
#include "store/site_info.h"
#include "support/hand_over_point.h"

namespace {

// The data root named on the command line; set once before any operation.
std::string dataRoot;

class SilentMessages final : public kv::UserMessages {
 public:
  kv::MessageButton Show(const kv::MessageRequest& request) override {
    if (told) std::cout << "told: " << request.text << std::endl;
    return request.defaultButton;
  }
  void Beep() override {}
  bool told = false;
};

void Say(const std::string& line) { std::cout << line << std::endl; }

// Folder 7's job list, read through file: held there for a change with
// keepOpen.
kv::TJobList ReadListOfFolder7(kv::FileVariable& file, bool keepOpen) {
  kv::TJobList jobs;
  int used = 0;
  int free = 0;
  if (kv::ReadJobDirectory(file, dataRoot, 7, jobs, used, free, keepOpen) != kv::kFileOpenDone)
    throw kv::KvError("The job list could not be opened.");
  return jobs;
}

int HoldLock(int folder, int job) {
  kv::FileVariable lock;
  if (!kv::LockJob(dataRoot, folder, job, lock)) {
    Say("failed");
    return 1;
  }
  Say("locked");
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  kv::TFolderAndJobCombo record = kv::test::JobRecord(folder, job);
  kv::UnlockJob(record, lock);
  return 0;
}

int HoldLockAtHandOver(int folder, int job, const std::string& handOver) {
  kv::FileVariable lock;
  if (!kv::LockJob(dataRoot, folder, job, lock)) {
    Say("failed");
    return 1;
  }
  Say("locked");
  kv::test::StandAtHandOver(handOver);
  kv::TFolderAndJobCombo record = kv::test::JobRecord(folder, job);
  kv::UnlockJob(record, lock);
  Say(lock.IsOpen() ? "still open" : "unlocked");
  return 0;
}

int TryLock(int folder, int job) {
  kv::FileVariable lock;
  const bool locked = kv::LockJob(dataRoot, folder, job, lock);
  Say(locked ? "locked" : "failed");
  kv::TFolderAndJobCombo record = kv::test::JobRecord(folder, job);
  if (locked) kv::UnlockJob(record, lock);
  return 0;
}

int LockStress(int folder, int job, int iterations, const std::string& marker) {
  int holds = 0;
  int overlaps = 0;
  for (int i = 0; i < iterations; ++i) {
    kv::FileVariable lock;
    if (!kv::LockJob(dataRoot, folder, job, lock)) continue;
    ++holds;
    kv::FileVariable mark;
    kv::AssignFile(mark, marker);
    try {
      kv::CreateNewFileWithSharing(mark, kv::FileAccess::ReadWrite, kv::FileSharing::DenyNone, 1);
      kv::CloseFile(mark);
      for (int spin = 0; spin < 20; ++spin) std::this_thread::yield();
      kv::DeleteFileVerified(marker, true);
    } catch (const kv::KvError& error) {
      // The marker is there: another process holds the lock as well.
      if (error.ErrorCode() == EEXIST) ++overlaps;
    }
    kv::TFolderAndJobCombo record = kv::test::JobRecord(folder, job);
    kv::UnlockJob(record, lock);
  }
  Say("holds " + std::to_string(holds) + " overlaps " + std::to_string(overlaps));
  return 0;
}

bool CreateOneJob(int folder, const std::string& name) {
  kv::FileVariable list;
  kv::TJobList jobs;
  int used = 0;
  int free = 0;
  if (kv::ReadJobDirectory(list, dataRoot, folder, jobs, used, free, true) != kv::kFileOpenDone) return false;
  for (kv::TJob& job : jobs) {
    if (!job.Name.empty()) continue;
    job.Name = name;
    return kv::WriteJobDirectory(list, jobs, dataRoot, folder, true, true) == kv::kFileOpenDone;
  }
  kv::CloseFileWithRetries(list);
  return false;
}

int CreateJobs(int folder, const std::string& prefix, int count) {
  int created = 0;
  for (int n = 1; n <= count; ++n) {
    for (int attempt = 0; attempt < 100000; ++attempt) {
      if (CreateOneJob(folder, prefix + std::to_string(n))) {
        ++created;
        break;
      }
    }
  }
  Say("created " + std::to_string(created));
  return 0;
}

int ReadLists(int folder, int iterations) {
  int reads = 0;
  int bad = 0;
  int lastUsed = 0;
  // Four creators can keep the list held for all N tries on a busy machine:
  // the reader goes on (bounded) until it has read once.
  for (int i = 0; i < iterations || (reads == 0 && i < 25 * iterations); ++i) {
    kv::FileVariable list;
    kv::TJobList jobs;
    int used = 0;
    int free = 0;
    if (kv::ReadJobDirectory(list, dataRoot, folder, jobs, used, free, false) != kv::kFileOpenDone) continue;
    ++reads;
    if (used < lastUsed || used + free != kv::kListSlotCount) ++bad;
    lastUsed = used;
  }
  Say("reads " + std::to_string(reads) + " bad " + std::to_string(bad));
  return 0;
}

void SaveChangedLines(int folder, int job) {
  kv::TMaterialList lines = kv::test::ChangedJobLines();
  kv::TTypesPresent before{};
  for (const kv::TMaterialItem& line : kv::test::SampleJobLines()) before[line.MaterialType] = true;
  kv::TTypesPresent all;
  all.fill(true);
  kv::SaveJobMaterialFiles(dataRoot, folder, job, 'E', lines, static_cast<int>(lines.size()), before, all);
  Say("saved");
}

int SaveCrash(int folder, int job, int crashStep) {
  kv::FileVariable lock;
  if (!kv::LockJob(dataRoot, folder, job, lock)) {
    Say("failed");
    return 1;
  }
  int step = 0;
  kv::SetJobSaveStepHook([&](const std::string&) {
    if (++step == crashStep) std::_Exit(0);
  });
  SaveChangedLines(folder, job);
  return 0;
}

int SaveKill(int folder, int job, int n) {
  kv::FileVariable lock;
  if (!kv::LockJob(dataRoot, folder, job, lock)) {
    Say("failed");
    return 1;
  }
  kv::posix::FaultInjector faults;
  faults.Before(
      kv::posix::Call::Rename, [] { std::_Exit(0); }, n - 1);
  SaveChangedLines(folder, job);
  return 0;
}

int WriteKill(const std::string& what, int call, int n) {
  for (const kv::test::DataRootWrite& write : kv::test::DataRootWrites()) {
    if (what != write.name) continue;
    kv::posix::FaultInjector faults;
    faults.Before(
        static_cast<kv::posix::Call>(call), [] { std::_Exit(0); }, n - 1);
    write.write(dataRoot, true);
    Say("written");
    return 0;
  }
  std::cerr << "unknown write " << what << '\n';
  return 2;
}

int CreateJob(int folder, const std::string& name) {
  kv::HeldJobList held;
  kv::TJobList jobs;
  int used = 0;
  int free = 0;
  if (kv::ReadJobDirectory(held.File(), dataRoot, folder, jobs, used, free, true) != kv::kFileOpenDone) {
    Say("failed");
    return 1;
  }
  kv::FileVariable lock;
  kv::HeldLockFileMark mark;
  int jobNumber = 0;
  const auto ask = [] {
    Say("asked");
    std::string ignored;
    std::getline(std::cin, ignored);
    return 'M';
  };
  if (kv::EnterNewJob(dataRoot, held, jobs, folder, name, ask, lock, mark, jobNumber).Refused()) {
    Say("failed");
    return 1;
  }
  Say("created " + std::to_string(jobNumber));
  return 0;
}

int AtHandOver(const std::string& what, const std::string& name, const std::string& handOver) {
  const std::map<std::string, std::function<void()>> runs = {
      {"write-site",
       [] {
         kv::TOruSystemInfo info;
         info.CompanyName = "Written";
         kv::WriteSiteInformation(dataRoot, info);
       }},
      {"read-site",
       [] {
         kv::TOruSystemInfo info;
         kv::ReadSiteInformation(dataRoot, info);
         Say("company " + info.CompanyName);
       }},
      {"hold-job-list",
       [] {
         kv::FileVariable held(kv::FileKind::Untyped);
         ReadListOfFolder7(held, true);
         kv::CloseFileWithRetries(held);
       }},
      {"save-job-list",
       [] {
         kv::FileVariable held(kv::FileKind::Untyped);
         kv::TJobList jobs = ReadListOfFolder7(held, true);
         jobs[0].Name = "Written";
         kv::WriteJobDirectory(held, jobs, dataRoot, 7, true, true);
       }},
      {"read-job-list",
       [] {
         kv::FileVariable file(kv::FileKind::Untyped);
         Say("job " + ReadListOfFolder7(file, false)[0].Name);
       }},
      {"read-folder-list",
       [] {
         kv::FileVariable file(kv::FileKind::Untyped);
         kv::TFolderList folders;
         int used = 0;
         int free = 0;
         if (kv::ReadFolderList(file, dataRoot, folders, used, free, false) != kv::kFileOpenDone)
           throw kv::KvError("The folder list could not be opened.");
         Say("folder " + folders[6].Name);
       }},
      {"read-version",
       [] {
         const kv::TSystemVersion version = kv::ReadSystemVersion(dataRoot);
         Say("version " + std::to_string(version.Version) + " " + version.VersionText);
       }},
  };
  const auto run = runs.find(what);
  if (run == runs.end()) {
    std::cerr << "unknown run " << what << '\n';
    return 2;
  }
  try {
    kv::posix::FaultInjector faults;
    faults.Before(
        kv::posix::Call::Open, [&] { kv::test::StandAtHandOver(handOver); }, 0, name);
    run->second();
    Say("done");
  } catch (const kv::KvError& error) {
    Say(error.what());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: kv_storeop OPERATION ROOT FOLDER ...\n";
    return 2;
  }
  SilentMessages messages;
  kv::SetUserMessages(&messages);
  kv::RetryPolicy policy = kv::RetryPolicy::Defaults();
  policy.sleep = [](int) { std::this_thread::yield(); };
  kv::ScopedRetryPolicy scopedPolicy(policy);

  const std::string op = argv[1];
  dataRoot = argv[2];
  const int folder = std::atoi(argv[3]);
  try {
    if (op == "hold-lock") return HoldLock(folder, std::atoi(argv[4]));
    if (op == "hold-lock-at" && argc == 6) return HoldLockAtHandOver(folder, std::atoi(argv[4]), argv[5]);
    if (op == "try-lock") return TryLock(folder, std::atoi(argv[4]));
    if (op == "try-lock-told") {
      messages.told = true;
      return TryLock(folder, std::atoi(argv[4]));
    }
    if (op == "lock-stress" && argc == 7)
      return LockStress(folder, std::atoi(argv[4]), std::atoi(argv[5]), argv[6]);
    if (op == "create-jobs" && argc == 6) return CreateJobs(folder, argv[4], std::atoi(argv[5]));
    if (op == "read-lists") return ReadLists(folder, std::atoi(argv[4]));
    if (op == "create-job") return CreateJob(folder, argv[4]);
    if (op == "save-crash" && argc == 6) return SaveCrash(folder, std::atoi(argv[4]), std::atoi(argv[5]));
    if (op == "save-kill" && argc == 6) return SaveKill(folder, std::atoi(argv[4]), std::atoi(argv[5]));
    if (op == "at-hand-over" && argc == 6) return AtHandOver(argv[3], argv[4], argv[5]);
    if (op == "write-kill" && argc == 6) return WriteKill(argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
  } catch (const kv::KvError& error) {
    std::cerr << error.what() << '\n';
    return 3;
  }
  std::cerr << "unknown operation " << op << '\n';
  return 2;
}
