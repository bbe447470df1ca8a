#include "store/folder_restore_lock.h"

#include <cerrno>

#include "platform/posix_io.h"
#include "shared/file_folder_ops.h"
#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "shared/share_mode.h"
#include "store/folder_swap.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// One attempt at the lock file, held with nobody else allowed; false when
// another open holds it or it cannot be opened at all.
bool TryLockFile(const std::string& path, FileVariable& lockFile) {
  try {
    AssignFile(lockFile, path);
    OpenFileWithSharing(lockFile, FileAccess::ReadWrite, FileSharing::DenyBoth, true, false, 1);
    return true;
  } catch (const KvError&) {
    CloseFileIgnoringErrors(lockFile);
    return false;
  }
}

// Whether the path names anything; a failure to look counts as there, so
// that nothing is decided from a look that failed.
bool MayBeThere(const std::string& path) {
  posix::FileStatus status;
  const posix::Result r = posix::Status(path, false, status);
  return r.Ok() || r.error != ENOENT;
}

}  // namespace

std::string FolderRestoreLockPath(const std::string& dataRoot, int folderNumber) {
  return FolderRestoreStagingRoot(dataRoot, folderNumber) + ".Lck";
}

bool LockFolderRestore(const std::string& dataRoot, int folderNumber, FileVariable& lockFile) {
  const std::string path = FolderRestoreLockPath(dataRoot, folderNumber);
  const RetryPolicy policy = CurrentRetryPolicy();
  for (int attempt = 1; attempt <= policy.probes; ++attempt) {
    if (TryLockFile(path, lockFile)) return true;
    if (attempt < policy.probes) {
      RetryPause(policy.probePauseMs);
      if (RetryStopRequested()) break;
    }
  }
  return false;
}

void UnlockFolderRestore(FileVariable& lockFile) {
  if (!lockFile.IsOpen()) return;
  try {
    EraseHeldFileAndClose(lockFile);
  } catch (const KvError&) {
    CloseFileIgnoringErrors(lockFile);
  }
}

void RemoveAbandonedFolderRestore(const std::string& dataRoot, int folderNumber) {
  const std::string staging = FolderRestoreStagingRoot(dataRoot, folderNumber);
  const std::string lockPath = FolderRestoreLockPath(dataRoot, folderNumber);
  const std::string upgradeStaging = FolderUpgradeStagingRoot(dataRoot, folderNumber);
  // Most openings find none of these and leave the lock file unmade.
  if (!MayBeThere(staging) && !MayBeThere(lockPath) && !MayBeThere(upgradeStaging) &&
      !MayBeThere(UpgradedFolderPath(dataRoot, folderNumber)) &&
      !MayBeThere(ReplacedFolderPath(dataRoot, folderNumber)))
    return;
  FileVariable lockFile(FileKind::Untyped);
  // A restore or upgrade that runs holds the lock: these are its work.
  if (!TryLockFile(lockPath, lockFile)) return;
  try {
    FinishInterruptedFolderSwap(dataRoot, folderNumber);
  } catch (const KvError&) {
    // Stays for the next opening or the next restore of the folder.
  }
  try {
    posix::FileStatus status;
    if (posix::Status(staging, false, status).Ok() && status.type == posix::FileType::Directory &&
        !MayBeThere(UnconvertedJobsFolder(staging, folderNumber)))
      DeleteFolderTree(staging);
    // An upgrade's copy half converted; the next upgrade starts afresh.
    if (MayBeThere(upgradeStaging)) DeleteFolderTree(upgradeStaging);
  } catch (const KvError&) {
  }
  UnlockFolderRestore(lockFile);
}

}  // namespace kv
