#include "store/folder_restore_lock.h"

#include <cerrno>

#include "platform/posix_io.h"
#include "shared/file_folder_ops.h"
#include "shared/file_polling.h"
#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "shared/share_mode.h"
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
  posix::FileStatus status;
  if (!posix::Status(staging, false, status).Ok() || status.type != posix::FileType::Directory) return;
  FileVariable lockFile(FileKind::Untyped);
  // A restore that runs holds the lock: its staging folder is its work.
  if (!TryLockFile(FolderRestoreLockPath(dataRoot, folderNumber), lockFile)) return;
  try {
    // A look that fails raises: nothing is decided from it.
    if (!EntryNamePresent(UnconvertedJobsFolder(staging, folderNumber))) DeleteFolderTree(staging);
  } catch (const KvError&) {
    // Stays for the next opening or the next restore of the folder.
  }
  UnlockFolderRestore(lockFile);
}

}  // namespace kv
