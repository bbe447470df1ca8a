// Acts as one member of the shop's group in a process of its own, for the
// tests of a system folder that several users share:
//   kv_group_member UID GID ACTION ROOT FOLDER [ARG]
// becomes user UID with GID as its only group and umask 022 (it must be
// started by root), then works in data root ROOT, folder FOLDER:
//   create-job NAME       creates the job as the Open Job dialog does and saves
//                         lines in it; prints "job N"
//   back-up NAME          backs the folder up to its default destination under
//                         the folder name NAME; prints "done"
//   kill-restore ARCHIVE  restores the folder from ARCHIVE and ends the process
//                         at once, as a kill would, once it has written half
//                         the folder into its staging folder
//   kill-upgrade VERSION  upgrades the folder, written by VERSION, and ends
//                         the process at once, as a kill would, once the
//                         conversion of its copy has begun
//   upgrade VERSION       upgrades the folder, written by VERSION; prints
//                         "done", then each message of the upgrade on a line
//   restore ARCHIVE       restores the folder from ARCHIVE, of this version;
//                         prints "done", then what the restore tells
//   restore-ending ARCHIVE  restores the folder from ARCHIVE, of this version,
//                         and prints how the restore ended ("done",
//                         "cancelled", "failed" and so on), then what it
//                         tells, however it ended
//   cancel-restore ARCHIVE  the same, cancelled by its user as it begins
//   open-job JOB          opens the job and closes it again; prints "done"
//   save-job JOB          saves other lines over the job; prints "done"
//   delete-job JOB        deletes the job, answering its question with Yes;
//                         prints "done"
// A failure prints "failed: " and the reason and ends with 1; a message the
// system shows meanwhile counts as a failure.
#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "files/file_folder_ops.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "hold/hold_timing.h"
#include "maintenance/folder_backup.h"
#include "maintenance/folder_restore.h"
#include "maintenance/folder_upgrade.h"
#include "maintenance/folder_upgrade_swap.h"
#include "maintenance/job_maintenance.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "store/helpers/store_fixtures.h"
#include "store/job_lists.h"
#include "store/job_locks.h"
#include "store/job_opening.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "support/short_hold_timing.h"

namespace {

std::string shownMessages;

// Says Yes where it is offered; anything else shown is remembered.
class MemberMessages final : public kv::UserMessages {
 public:
  kv::MessageButton Show(const kv::MessageRequest& request) override {
    for (kv::MessageButton button : request.buttons)
      if (button == kv::MessageButton::Yes) return button;
    shownMessages += request.text + "\n";
    return request.defaultButton;
  }
  void Beep() override {}
};

void SaveLines(const std::string& root, int folder, int job, kv::TMaterialList lines) {
  kv::TTypesPresent before{};
  kv::TTypesPresent all;
  all.fill(true);
  kv::SaveJobMaterialFiles(root, folder, job, 'E', lines, static_cast<int>(lines.size()), before, all);
}

std::string CreateJob(const std::string& root, int folder, const std::string& name) {
  kv::HeldJobList held;
  kv::TJobList jobs;
  int used = 0;
  int free = 0;
  if (kv::ReadJobDirectory(held.File(), root, folder, jobs, used, free, true) != kv::kFileOpenDone)
    throw kv::KvError("the job list cannot be read");
  kv::FileVariable lock;
  kv::HeldLockFileMark mark;
  int job = 0;
  if (kv::EnterNewJob(
          root, held, jobs, folder, name, [] { return 'E'; }, lock, mark, job)
          .Refused())
    throw kv::KvError("the job was refused");
  SaveLines(root, folder, job, kv::test::SampleJobLines());
  kv::TFolderAndJobCombo record = kv::test::JobRecord(folder, job);
  kv::UnlockJob(record, lock);
  return "job " + std::to_string(job);
}

std::string BackUp(const std::string& root, int folder, const std::string& name) {
  const std::string destination = kv::DefaultBackupDestination(root, name);
  kv::MakeDefaultBackupDestination(root, name);
  const kv::BackupOutcome outcome = kv::BackUpFolderToFile(
      destination, kv::BackupArchiveName(kv::kCurrentDataVersion), kv::GetFolderDirectory(root, folder));
  if (outcome.Result != kv::BackupResult::Done) throw kv::KvError(outcome.Details);
  return "done";
}

std::string KillRestore(const std::string& root, int folder, const std::string& archive) {
  bool restoring = false;
  kv::RestoreControl control;
  control.PhaseChanged = [&restoring](kv::RestorePhase phase) {
    restoring = phase == kv::RestorePhase::Restoring;
  };
  control.Progress = [&restoring](double percent) {
    if (restoring && percent >= 50) ::kill(::getpid(), SIGKILL);
  };
  const kv::RestoreOutcome outcome =
      kv::RestoreFolderFromArchive(archive, kv::kCurrentDataVersion, root, folder, "Shop", control);
  throw kv::KvError("the restore ended before it was killed: " + outcome.Details);
}

std::string KillUpgrade(const std::string& root, int folder, int version) {
  kv::posix::FaultInjector faults;
  // The conversion reads the copy's job list by a path through its staging
  // folder; the copy into it went through descriptors.
  faults.Watch(kv::posix::Call::Open, [](const std::string& path) {
    if (path.ends_with("/Directry") &&
        (path.starts_with("/proc/self/fd/") || path.find(".Upgrading/") != std::string::npos))
      ::kill(::getpid(), SIGKILL);
  });
  kv::UpgradeFolder(version, root, folder, "Shop");
  throw kv::KvError("the upgrade ended before it was killed");
}

std::string Upgrade(const std::string& root, int folder, int version) {
  std::string said = "done";
  for (const std::string& message : kv::UpgradeFolder(version, root, folder, "Shop").Messages)
    said += "\n" + message;
  return said;
}

std::string Restore(const std::string& root, int folder, const std::string& archive) {
  const kv::RestoreOutcome outcome =
      kv::RestoreFolderFromArchive(archive, kv::kCurrentDataVersion, root, folder, "Shop");
  if (outcome.Result != kv::RestoreResult::Done) throw kv::KvError("the restore failed: " + outcome.Details);
  return outcome.Details.empty() ? "done" : "done\n" + outcome.Details;
}

// However the restore ends.
std::string RestoreEnding(const std::string& root, int folder, const std::string& archive, bool cancelled) {
  std::atomic<bool> cancel{cancelled};
  kv::RestoreControl control;
  control.Cancel = &cancel;
  const kv::RestoreOutcome outcome =
      kv::RestoreFolderFromArchive(archive, kv::kCurrentDataVersion, root, folder, "Shop", control);
  const char* const ends[] = {"done",        "cancelled", "jobs in use",       "open failed",
                              "test failed", "failed",    "possibly corrupted"};
  return std::string(ends[static_cast<int>(outcome.Result)]) + "\n" + outcome.Details;
}

std::string OpenJob(const std::string& root, int folder, int job) {
  kv::FileVariable lock;
  if (!kv::LockJob(root, folder, job, lock)) throw kv::KvError("the job cannot be locked");
  kv::TFolderAndJobCombo record = kv::test::JobRecord(folder, job);
  kv::UnlockJob(record, lock);
  return "done";
}

std::string SaveJob(const std::string& root, int folder, int job) {
  kv::FileVariable lock;
  if (!kv::LockJob(root, folder, job, lock)) throw kv::KvError("the job cannot be locked");
  SaveLines(root, folder, job, kv::test::ChangedJobLines());
  kv::TFolderAndJobCombo record = kv::test::JobRecord(folder, job);
  kv::UnlockJob(record, lock);
  return "done";
}

// The names the dialog shows, as the lists give them.
std::string FolderName(const std::string& root, int folder) {
  kv::FileVariable file;
  kv::TFolderList folders;
  int used = 0;
  int free = 0;
  if (kv::ReadFolderList(file, root, folders, used, free, false) != kv::kFileOpenDone)
    throw kv::KvError("the folder list cannot be read");
  return folders[static_cast<std::size_t>(folder - 1)].Name;
}

std::string JobName(const std::string& root, int folder, int job) {
  kv::FileVariable file;
  kv::TJobList jobs;
  int used = 0;
  int free = 0;
  if (kv::ReadJobDirectory(file, root, folder, jobs, used, free, false) != kv::kFileOpenDone)
    throw kv::KvError("the job list cannot be read");
  return jobs[static_cast<std::size_t>(job - 1)].Name;
}

std::string DeleteJob(const std::string& root, int folder, int job) {
  const kv::TFolderAndJobCombo noOpenJob;
  if (!kv::DeleteJobOfFolder(root, folder, FolderName(root, folder), job, JobName(root, folder, job),
                             noOpenJob))
    throw kv::KvError("the job was not deleted");
  return "done";
}

std::string Act(const std::string& action, const std::string& root, int folder, const std::string& arg) {
  if (action == "create-job") return CreateJob(root, folder, arg);
  if (action == "back-up") return BackUp(root, folder, arg);
  if (action == "kill-restore") return KillRestore(root, folder, arg);
  if (action == "kill-upgrade") return KillUpgrade(root, folder, std::atoi(arg.c_str()));
  if (action == "restore") return Restore(root, folder, arg);
  if (action == "upgrade") return Upgrade(root, folder, std::atoi(arg.c_str()));
  if (action == "restore-ending") return RestoreEnding(root, folder, arg, false);
  if (action == "cancel-restore") return RestoreEnding(root, folder, arg, true);
  if (action == "open-job") return OpenJob(root, folder, std::atoi(arg.c_str()));
  if (action == "save-job") return SaveJob(root, folder, std::atoi(arg.c_str()));
  if (action == "delete-job") return DeleteJob(root, folder, std::atoi(arg.c_str()));
  throw kv::KvError("unknown action " + action);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::cerr << "usage: kv_group_member UID GID ACTION ROOT FOLDER ARG\n";
    return 2;
  }
  const uid_t user = static_cast<uid_t>(std::atol(argv[1]));
  const gid_t group = static_cast<gid_t>(std::atol(argv[2]));
  if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0) {
    std::cout << "failed: cannot become user " << user << std::endl;
    return 1;
  }
  // The leak check at the end looks at the process, which a change of user
  // forbids unless allowed again.
  ::prctl(PR_SET_DUMPABLE, 1);
  ::umask(022);
  // The test's short leases, so that the claims of a run it kills run out within it.
  const kv::ScopedHoldTiming timing(kv::test::HoldTimingOfTest());

  MemberMessages messages;
  kv::SetUserMessages(&messages);
  kv::RetryPolicy policy = kv::RetryPolicy::Defaults();
  policy.sleep = [](int) { std::this_thread::yield(); };
  kv::ScopedRetryPolicy scopedPolicy(policy);
  try {
    const std::string said = Act(argv[3], argv[4], std::atoi(argv[5]), argv[6]);
    if (!shownMessages.empty()) throw kv::KvError("it showed: " + shownMessages);
    std::cout << said << std::endl;
    return 0;
  } catch (const std::exception& error) {
    std::cout << "failed: " << error.what()
              << (shownMessages.empty() ? "" : " (shown: " + shownMessages + ")") << std::endl;
    return 1;
  }
}
