#include "store/job_locks.h"

#include <cerrno>
#include <string>

#include "shared/file_polling.h"
#include "shared/kv_error.h"
#include "shared/lock_file_hold.h"
#include "shared/retry_loop.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "shared/share_mode.h"
#include "shared/user_messages.h"
#include "store/folder_restore_lock.h"
#include "store/item_errors.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/lock_file_try.h"
#include "store/opened_job_folder.h"
#include "store/stale_nest_files.h"

namespace kv {

namespace {

enum class LockOutcome { Taken, Held, FolderInUse, Failed };

// Whether the lock file's name still leads to the file we hold. A look that
// fails goes through the file layer's retry rule, as every other look does:
// one that may pass is tried again, and one that cannot, or does not pass,
// is raised.
bool LockFileStillNamed(const FileVariable& lockFile) {
  bool named = false;
  RetryWhileFailureCanPass(&RetryPolicy::shortPauseMs, [&] { named = NameStillNamesOpenFile(lockFile); });
  return named;
}

// Takes the lock file into lockFile. Another user's hold is waited for like
// the file layer's exclusive opens; any other failure goes through the file
// layer's retry rule (one that may pass is tried again, one that cannot ends
// it at once), and failure then names the lock file and the reason. The lock
// is ours only while the name still names the file we hold: the open refuses
// any other file as held.
//
// A restore or an upgrade of the folder swaps the whole folder while it holds
// the folder's restore lock, after its last probe of the job locks. So the
// job lock is taken first and the restore lock probed after: a swap that
// begins after our lock sees it and refuses, and one that holds the folder's
// lock now makes us let ours go and wait as for a held job. A missing folder
// (between a swap's two renames) is that too while the lock is held. The lock
// counts as taken only when, after that probe, the name still names the file
// we hold: a restore that deleted the lock file as free between our open and
// our locks, or carried it away in its swap, has let go of the folder by then.
LockOutcome TakeLockFile(const std::string& dataRoot, int folderNumber, const std::string& path,
                         FileVariable& lockFile, HeldLockFileMark& mark, std::string& failure) {
  const RetryPolicy policy = CurrentRetryPolicy();
  for (int held = 0;;) {
    bool taken = false;
    LockOutcome wait = LockOutcome::Held;
    try {
      RetryFileOperation(
          policy.shortPauseMs,
          [&] { return "The following file could not be opened with Rewrite: \r\n" + path; },
          [&] {
            wait = LockOutcome::Held;
            try {
              OpenLockFileOnce(path, lockFile);
              taken = true;
            } catch (const KvError& error) {
              CloseFileIgnoringErrors(lockFile);
              // A holder is waited for below, not retried as a failure.
              if (error.ErrorCode() == SharingViolationError()) return;
              if (!FolderRestoreLockHeld(dataRoot, folderNumber)) throw;
              wait = LockOutcome::FolderInUse;
            }
          });
    } catch (const KvError& error) {
      failure = WithOwnerOfRefusedLockFile(error.Message(), error.ErrorCode(), path);
      return LockOutcome::Failed;
    }
    if (taken) {
      bool folderInUse = false;
      bool probed = false;
      try {
        folderInUse = FolderRestoreLockHeld(dataRoot, folderNumber);
        probed = true;
        // Only now is it known that no restore or upgrade of the folder can
        // still delete or carry away the lock file we took: one that
        // deleted it while we opened it has let the folder go since. A lock
        // on a file that the name no longer leads to keeps nobody out.
        // The mark is read while the name is known to lead to our file:
        // what a save asks later (HeldLockFileStands).
        if (!folderInUse && LockFileStillNamed(lockFile)) {
          mark = MarkOfHeldLockFile(lockFile);
          return LockOutcome::Taken;
        }
      } catch (KvError& error) {
        // A failed probe names the restore lock file; a failed look at our
        // own lock file is told here, naming it, with the reason.
        if (probed) error.SetMessage(FailureReason(error));
        failure = AppendExceptionDetails(
            probed ? "Job could not be locked while its lock file could not be looked at.\r\n" + path
                   : std::string(
                         "Job could not be locked while the folder's restore lock could not be probed."));
        ReleaseLockFile(lockFile);
        return LockOutcome::Failed;
      }
      // Let go; a file that is no longer the lock file at the name is not deleted.
      ReleaseLockFile(lockFile);
      wait = folderInUse ? LockOutcome::FolderInUse : LockOutcome::Held;
    }
    if (++held >= policy.probes || RetryStopRequested()) return wait;
    RetryPause(policy.probePauseMs);
  }
}

}  // namespace

bool JobIsLocked(const std::string& dataRoot, int folderNumber, int jobNumber) {
  return LockFileHolder(JobLockFilePathUnder(dataRoot, folderNumber, jobNumber)).Held();
}

bool LockJob(const std::string& dataRoot, int folderNumber, int jobNumber, FileVariable& lockFile) {
  HeldLockFileMark unasked;
  return LockJob(dataRoot, folderNumber, jobNumber, lockFile, unasked);
}

bool LockJob(const std::string& dataRoot, int folderNumber, int jobNumber, FileVariable& lockFile,
             HeldLockFileMark& mark) {
  if (lockFile.IsOpen()) CloseFileIgnoringErrors(lockFile);
  mark = {};
  // First: a swap of the folder cut short between its renames left no
  // folder to hold the job's lock file. One that cannot be settled leaves
  // nothing fit to open.
  try {
    RemoveAbandonedFolderRestore(dataRoot, folderNumber);
  } catch (const KvError& error) {
    BeepOnce();
    ShowErrorMessage("Job could not be locked.\r\n\r\n" + std::string(error.what()));
    return false;
  }
  std::string failure;
  switch (TakeLockFile(dataRoot, folderNumber, JobLockFilePathUnder(dataRoot, folderNumber, jobNumber),
                       lockFile, mark, failure)) {
    case LockOutcome::Taken:
      break;
    case LockOutcome::Held:
      ShowErrorWithRestartAdvice("Job could not be locked.", true);
      return false;
    case LockOutcome::FolderInUse:
      ShowJobInUseMessage();
      return false;
    case LockOutcome::Failed:
      BeepOnce();
      ShowErrorMessage("Job could not be locked.\r\n\r\n" + failure);
      return false;
  }
  // What cut-short saves and nests left is put right in the job's folder as
  // opened beneath the data tree, never where a link at its name leads. A
  // failure here is met again, and reported, by the job's next read or save.
  try {
    const OpenedJobFolder folder(dataRoot, folderNumber);
    CompleteInterruptedJobSave(folder, jobNumber);
    RemoveAbandonedJobSaveFiles(folder, jobNumber);
    RemoveStaleNestingWorkFiles(folder.Through(), jobNumber);
  } catch (const KvError&) {
  }
  return true;
}

void UnlockJob(TFolderAndJobCombo& record, FileVariable& lockFile) {
  if (record.Folder.Index == 0 || record.Job.Index == 0) return;
  ReleaseLockFile(lockFile);
  record.Folder.Index = 0;
  record.Job.Index = 0;
}

void ShowJobInUseMessage() {
  ShowErrorMessage("This Job could not be accessed.  It is probably being used by another network user.");
}

}  // namespace kv
