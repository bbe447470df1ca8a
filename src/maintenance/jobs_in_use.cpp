#include "maintenance/jobs_in_use.h"

#include "shared/file_folder_ops.h"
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

bool AnyJobLockHeldInFolder(const std::string& dataRoot, int folderNumber) {
  const std::string folder = GetFolderDirectory(dataRoot, folderNumber);
  for (const FolderEntry& entry : ListFolderEntries(folder)) {
    if (entry.isFolder || !IsJobLockFileName(entry.name)) continue;
    if (FileIsLockedInShareExclusiveMode(folder + "/" + entry.name)) return true;
  }
  return false;
}

}  // namespace kv
