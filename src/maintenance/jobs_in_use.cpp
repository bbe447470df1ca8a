#include "maintenance/jobs_in_use.h"

#include "files/file_folder_ops.h"
#include "files/opened_folder.h"
#include "hold/lock_file_hold.h"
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

bool AnyJobHeldInFolderRemovingFreeLocks(const OpenedFolder& folder) {
  for (const FolderEntry& entry : ListFolderEntriesAt(folder.Descriptor(), folder.Path())) {
    if (!IsJobLockFileName(entry.name)) continue;
    // Another member may have moved the folder away and put a link, or a
    // folder of somebody else's, at its name: the lock files of the folder
    // this run opened are no longer the ones the run is about, and nothing
    // more goes.
    folder.StopUnlessAtItsName();
    if (DeleteLockFileUnlessHeldAt(folder.Descriptor(), entry.name, folder.Path() + "/" + entry.name).Held())
      return true;
  }
  // A listing of a folder moved away says nothing of the jobs at its name.
  folder.StopUnlessAtItsName();
  return false;
}

}  // namespace kv
