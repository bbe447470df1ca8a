#include "maintenance/jobs_in_use.h"

#include <cerrno>

#include "platform/posix_io.h"
#include "shared/file_folder_ops.h"
#include "shared/file_variable.h"
#include "shared/kv_error.h"
#include "shared/let_go_file_delete.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "shared/share_mode.h"
#include "store/job_locks.h"
#include "store/job_paths.h"

namespace kv {

int FirstLockedJob(const std::string& dataRoot, int folderNumber, const TJobList& jobs) {
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].Name.empty()) continue;
    const int jobNumber = static_cast<int>(i) + 1;
    if (JobIsLocked(dataRoot, folderNumber, jobNumber)) return jobNumber;
  }
  return 0;
}

namespace {

// Deletes the lock file unless another open holds it; true when one does.
// It is taken first with everybody else kept out, and deleted while so held:
// the open makes sure the name names the file taken, and an opener that got
// the file open meanwhile is kept out until the name is gone, so it never
// holds a lock file that no name leads to (its own check of the name after
// its locks then fails, and it makes the file anew). A sharing violation is
// a holder, or somebody putting a new file at the name just now. Where open
// files cannot be deleted, our hold is let go first; the share then refuses
// the delete for another's hold, which is a holder too.
bool HeldElseDeleted(const std::string& path) {
  const std::string failure = "Could not delete the file " + path + ".";
  bool held = false;
  bool refusedWhileOpen = false;
  RetryFileOperation(
      CurrentRetryPolicy().longPauseMs, [&] { return failure; },
      [&] {
        FileVariable lockFile(FileKind::Untyped);
        AssignFile(lockFile, path);
        try {
          OpenFileWithSharing(lockFile, FileAccess::Read, FileSharing::DenyBoth, false, false, 1);
        } catch (const KvError& error) {
          // Gone, or let go and deleted by its holder: nothing to delete.
          if (error.ErrorCode() == ENOENT) return;
          if (error.ErrorCode() != SharingViolationError()) throw;
          held = true;
          return;
        }
        const posix::Result r = posix::Unlink(path);
        CloseFileIgnoringErrors(lockFile);
        refusedWhileOpen = r.error == EBUSY;
        if (!r.Ok() && r.error != ENOENT && !refusedWhileOpen)
          throw KvInOutError(posix::ErrorText(r.error), r.error);
      });
  return held || (refusedWhileOpen && DeleteFileLetGo(path, failure) == LetGoDelete::KeptByHolder);
}

}  // namespace

bool AnyJobHeldInFolderRemovingFreeLocks(const std::string& dataRoot, int folderNumber) {
  const std::string folder = GetFolderDirectory(dataRoot, folderNumber);
  for (const FolderEntry& entry : ListFolderEntries(folder)) {
    if (entry.isFolder || !IsJobLockFileName(entry.name)) continue;
    if (HeldElseDeleted(folder + "/" + entry.name)) return true;
  }
  return false;
}

}  // namespace kv
