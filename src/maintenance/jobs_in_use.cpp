#include "maintenance/jobs_in_use.h"

#include <cerrno>

#include "platform/posix_io.h"
#include "shared/file_folder_ops.h"
#include "shared/file_polling.h"
#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "shared/share_locks.h"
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

// Deletes a lock file nobody is seen to hold; true when the file system
// refuses it because the file is open. Our own probe's close may reach such
// a share a moment after it returned: the refusal is looked at again as long
// as a deleted name is waited for.
bool DeleteRefusedAsOpen(const std::string& path) {
  bool refused = false;
  RetryFileOperation(
      CurrentRetryPolicy().longPauseMs, [&] { return "Could not delete the file " + path + "."; },
      [&] {
        int error = 0;
        PollUntil([&] {
          error = posix::Unlink(path).error;
          return error != EBUSY;
        });
        refused = error == EBUSY;
        if (error != 0 && error != ENOENT && !refused) throw KvInOutError(posix::ErrorText(error), error);
      });
  return refused;
}

}  // namespace

bool AnyJobHeldInFolderRemovingFreeLocks(const std::string& dataRoot, int folderNumber) {
  const std::string folder = GetFolderDirectory(dataRoot, folderNumber);
  for (const FolderEntry& entry : ListFolderEntries(folder)) {
    if (entry.isFolder || !IsJobLockFileName(entry.name)) continue;
    const std::string path = folder + "/" + entry.name;
    if (FileIsLockedInShareExclusiveMode(path) || DeleteRefusedAsOpen(path)) return true;
  }
  return false;
}

}  // namespace kv
