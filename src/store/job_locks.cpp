#include "store/job_locks.h"

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "files/call_failure.h"
#include "files/file_polling.h"
#include "files/retry_loop.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "files/share_mode.h"
#include "hold/lock_file_hold.h"
#include "platform/fresh_status.h"
#include "platform/posix_io.h"
#include "shared/blank_line.h"
#include "shared/errno_error.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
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

// The job's folder, opened beneath the data tree for one try at its lock,
// that try alone: the take's own retry rule waits for a folder that may be
// back in a moment. One missing (between a swap's two renames) raises
// ENOENT, as a lock in it would, and a look that failed its error; a link, a
// file or anything else a member put at a name on the way raises
// KvFolderMovedError naming it and its owner, and nothing is made behind it.
std::unique_ptr<const OpenedJobFolder> OpenFolderForOneTry(const std::string& dataRoot, int folderNumber) {
  const ScopedSingleTries once;
  try {
    return std::make_unique<const OpenedJobFolder>(dataRoot, folderNumber);
  } catch (const KvFolderMovedError& error) {
    // Only what stands at a name refuses at once; a missing folder, or a
    // look at the name that failed, goes through the take's retry rule.
    if (error.ErrorCode() != ELOOP && error.ErrorCode() != ENOTDIR) RaiseErrno(error.ErrorCode());
    throw;
  }
}

// Whether a restore or an upgrade holds the folder, for what stands at a
// name on the way: a look that fails there (a link at Data leads the look
// elsewhere) is no holder, and what stands in the way is told.
bool SwapHoldsTheFolder(const std::string& dataRoot, int folderNumber) {
  try {
    return FolderRestoreLockHeld(dataRoot, folderNumber);
  } catch (const KvError&) {
    return false;
  }
}

// The text of a failure, and after it that of a release of the lock just
// taken that could not remove it.
std::string WithReleaseFailure(const std::string& failure, const std::string& release) {
  return release.empty() ? failure : failure + kBlankLine + release;
}

// Whether the lock's name in the job's folder as opened still leads to the
// lease we hold, and the folder's names to that folder. A look that fails
// goes through the file layer's retry rule, as every other look does: one
// that may pass is tried again, and one that cannot, or does not pass, is
// raised.
bool LeaseStillNamed(const OpenedJobFolder& folder, const std::string& claim, const FileVariable& lockFile) {
  const std::string lease = FileNameOfPath(lockFile.Name());
  bool named = false;
  RetryWhileFailureCanPass(&RetryPolicy::shortPauseMs, [&] {
    named = false;
    posix::FileStatus held;
    if (const posix::Result looked = posix::FreshStatusOfDescriptor(lockFile.Handle(), held); !looked.Ok()) {
      if (LookTakesAsAbsent(ClassifyCallFailure(looked.error))) return;
      RaiseErrno(looked.error);
    }
    const posix::Result opened =
        posix::OpenAt(folder.Folder().Descriptor(), claim,
                      posix::kOpenPathOnly | posix::kOpenDirectory | posix::kOpenNoFollow);
    if (!opened.Ok()) {
      if (LookTakesAsAbsent(ClassifyCallFailure(opened.error))) return;
      RaiseErrno(opened.error);
    }
    const int claimFd = static_cast<int>(opened.value);
    const ScopeExit closer([claimFd] { posix::Close(claimFd); });
    posix::FileStatus there;
    if (const posix::Result looked = posix::FreshStatusAt(claimFd, lease, false, there); !looked.Ok()) {
      if (LookTakesAsAbsent(ClassifyCallFailure(looked.error))) return;
      throw KvInOutError(FileLookFailedText(lockFile.Name()) + "\r\n" + posix::ErrorText(looked.error),
                         looked.error);
    }
    named = there.device == held.device && there.inode == held.inode && folder.IsAtItsName();
  });
  return named;
}

// Takes the job's lock into lockFile, in the job's folder opened beneath the
// data tree (folder receives it), never where a link a member put at a name
// on the way leads: one found there refuses the opening at once, naming it
// and its owner, with no claim made. Another user's hold is waited for like
// the file layer's exclusive opens; any other failure goes through the file
// layer's retry rule (one that may pass is tried again, one that cannot ends
// it at once), and failure then names the lock file and the reason. The lock
// is ours only while the name still names the lease we hold, in the folder
// that still stands at its name.
//
// A restore or an upgrade of the folder swaps the whole folder while it holds
// the folder's restore lock, after its last probe of the job locks. So the
// job lock is taken first and the restore lock probed after: a swap that
// begins after our lock sees it and refuses, and one that holds the folder's
// lock now makes us let ours go and wait as for a held job. A missing folder
// (between a swap's two renames) is that too while the lock is held. The lock
// counts as taken only when, after that probe, the name still names the lease
// we hold: a restore that deleted the claim as free between our take and our
// probe, or carried it away in its swap, has let go of the folder by then,
// and the next try opens the folder that stands at the name now.
LockOutcome TakeLockFile(const std::string& dataRoot, int folderNumber, int jobNumber, FileVariable& lockFile,
                         HeldLockFileMark& mark, std::unique_ptr<const OpenedJobFolder>& folder,
                         std::string& failure) {
  const RetryPolicy policy = CurrentRetryPolicy();
  const std::string path = JobLockFilePathUnder(dataRoot, folderNumber, jobNumber);
  const std::string claim = FileNameOfPath(path);
  for (int held = 0;;) {
    bool taken = false;
    LockOutcome wait = LockOutcome::Held;
    std::string inTheWay;
    try {
      RetryFileOperation(
          policy.shortPauseMs,
          [&] { return "The following file could not be opened with Rewrite: \r\n" + path; },
          [&] {
            wait = LockOutcome::Held;
            folder.reset();
            try {
              folder = OpenFolderForOneTry(dataRoot, folderNumber);
              TakeLockFileOnceAt(folder->Folder().Descriptor(), claim, path, lockFile);
              taken = true;
            } catch (const KvFolderMovedError& error) {
              // A restore's or an upgrade's swap on a place without rename
              // flags claims the folder's name with a mark of its own between
              // its two renames: while it holds the folder, that is the
              // folder in use, waited for as such.
              if (SwapHoldsTheFolder(dataRoot, folderNumber)) {
                wait = LockOutcome::FolderInUse;
                return;
              }
              inTheWay = error.Message();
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
    if (!inTheWay.empty()) {
      folder.reset();
      failure = inTheWay;
      return LockOutcome::Failed;
    }
    if (taken) {
      bool folderInUse = false;
      bool probed = false;
      try {
        folderInUse = FolderRestoreLockHeld(dataRoot, folderNumber);
        probed = true;
        // Only now is it known that no restore or upgrade of the folder can
        // still delete or carry away the claim we took: one that deleted
        // it while we took it has let the folder go since. A lease that the
        // name no longer leads to keeps nobody out.
        // The mark is read while the name is known to lead to our lease:
        // what a save asks later (HeldLockFileStands).
        if (!folderInUse && LeaseStillNamed(*folder, claim, lockFile)) {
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
        failure =
            WithReleaseFailure(failure, ReleaseLockFileAt(folder->Folder().Descriptor(), claim, lockFile));
        folder.reset();
        return LockOutcome::Failed;
      }
      // Let go through the folder as opened; a lease that is no longer at
      // the claim's name there is not deleted. A claim that stays would keep
      // the others out while this one waits: told at once.
      if (std::string left = ReleaseLockFileAt(folder->Folder().Descriptor(), claim, lockFile);
          !left.empty()) {
        folder.reset();
        failure = std::move(left);
        return LockOutcome::Failed;
      }
      wait = folderInUse ? LockOutcome::FolderInUse : LockOutcome::Held;
    }
    folder.reset();
    if (++held >= policy.probes || RetryStopRequested()) return wait;
    RetryPause(policy.probePauseMs);
  }
}

// Lets go of the job's lock through the job's folder opened beneath the data
// tree with no link followed at any part, never where a link another member
// put at a name on the way leads: the lease, and then the claim, are deleted
// there only while the claim's name in that folder still leads to the lease
// held. Where the folder cannot be opened so at the first try, the lease is
// let go and nothing is deleted. Closed, the lease keeps this computer out no
// longer, but a claim left at its name keeps the other computers out until
// its lease has run out: empty when the claim went or no longer stands at
// its name (a link, a file or nothing there), else the text, naming it, of
// what kept it.
std::string ReleaseJobLock(FileVariable& lockFile) {
  if (!lockFile.IsOpen()) return {};
  const std::string claim = JobFolderOfFile(lockFile.Name());
  std::unique_ptr<const OpenedJobFolder> folder;
  try {
    const ScopedSingleTries once;
    folder = std::make_unique<const OpenedJobFolder>(JobFolderOfFile(claim));
  } catch (const KvError& error) {
    LetGoOfLockFileOnly(lockFile);
    if (LookTakesAsAbsent(ClassifyCallFailure(error.ErrorCode()))) return {};
    return LockReleaseFailedText(claim, error.Message());
  }
  return ReleaseLockFileAt(folder->Folder().Descriptor(), FileNameOfPath(claim), lockFile);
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
  std::unique_ptr<const OpenedJobFolder> folder;
  switch (TakeLockFile(dataRoot, folderNumber, jobNumber, lockFile, mark, folder, failure)) {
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
  // opened for the lock, never where a link at its name leads. A failure
  // here is met again, and reported, by the job's next read or save.
  try {
    CompleteInterruptedJobSave(*folder, jobNumber);
    RemoveAbandonedJobSaveFiles(*folder, jobNumber);
    RemoveStaleNestingWorkFiles(folder->Through(), jobNumber);
  } catch (const KvError&) {
  }
  return true;
}

void UnlockJob(TFolderAndJobCombo& record, FileVariable& lockFile) {
  if (record.Folder.Index == 0 || record.Job.Index == 0) return;
  const std::string left = ReleaseJobLock(lockFile);
  record.Folder.Index = 0;
  record.Job.Index = 0;
  if (!left.empty()) ShowErrorMessage(left);
}

void ShowJobInUseMessage() {
  ShowErrorMessage("This Job could not be accessed.  It is probably being used by another network user.");
}

}  // namespace kv
