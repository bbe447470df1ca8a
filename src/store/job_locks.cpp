#include "store/job_locks.h"

#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "shared/share_locks.h"
#include "shared/share_mode.h"
#include "shared/user_messages.h"
#include "store/folder_restore_lock.h"
#include "store/item_errors.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/stale_nest_files.h"

namespace kv {

namespace {

// Opens the lock file, creating it when missing but never deleting or
// emptying one, held with nobody else allowed. A file another user holds
// makes it wait like the file layer's exclusive opens. The lock is ours only
// while the name still names the file we hold: a holder that unlocked in
// between removed the name, and whoever created it anew holds a different
// file; the open refuses such a file as held, and we try again.
bool TakeLockFile(const std::string& path, FileVariable& lockFile) {
  const RetryPolicy policy = CurrentRetryPolicy();
  for (int attempt = 1; attempt <= policy.probes; ++attempt) {
    try {
      AssignFile(lockFile, path);
      OpenFileWithSharing(lockFile, FileAccess::ReadWrite, FileSharing::DenyBoth, true, false, 1);
      return true;
    } catch (const KvError& error) {
      CloseFileIgnoringErrors(lockFile);
      // Only another user's hold is worth waiting for; a missing folder or
      // a refused create stays so.
      if (error.ErrorCode() != SharingViolationError()) return false;
    }
    if (attempt < policy.probes) {
      RetryPause(policy.probePauseMs);
      if (RetryStopRequested()) break;
    }
  }
  return false;
}

}  // namespace

bool JobIsLocked(const std::string& dataRoot, int folderNumber, int jobNumber) {
  return FileIsLockedInShareExclusiveMode(JobLockFilePathUnder(dataRoot, folderNumber, jobNumber));
}

bool LockJob(const std::string& dataRoot, int folderNumber, int jobNumber, FileVariable& lockFile) {
  if (lockFile.IsOpen()) CloseFileIgnoringErrors(lockFile);
  // First: a swap of the folder cut short between its renames left no
  // folder to hold the job's lock file.
  RemoveAbandonedFolderRestore(dataRoot, folderNumber);
  if (!TakeLockFile(JobLockFilePathUnder(dataRoot, folderNumber, jobNumber), lockFile)) {
    ShowErrorWithRestartAdvice("Job could not be locked.", true);
    return false;
  }
  // A failure here is met again, and reported, by the job's next read or save.
  try {
    CompleteInterruptedJobSave(dataRoot, folderNumber, jobNumber);
    RemoveAbandonedJobSaveFiles(dataRoot, folderNumber, jobNumber);
  } catch (const KvError&) {
  }
  RemoveStaleNestingWorkFiles(dataRoot, folderNumber, jobNumber);
  return true;
}

void UnlockJob(TFolderAndJobCombo& record, FileVariable& lockFile) {
  if (record.Folder.Index == 0 || record.Job.Index == 0) return;
  if (lockFile.IsOpen()) {
    try {
      EraseHeldFileAndClose(lockFile);
    } catch (const KvError&) {
      CloseFileIgnoringErrors(lockFile);
    }
  }
  record.Folder.Index = 0;
  record.Job.Index = 0;
}

void ShowJobInUseMessage() {
  ShowErrorMessage("This Job could not be accessed.  It is probably being used by another network user.");
}

}  // namespace kv
