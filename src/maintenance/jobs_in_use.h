#pragma once
// Whether another running copy of the program has a job of a folder open:
// the folder dialogs and the restore refuse to touch such a folder.
#include <string>

#include "store/job_lists.h"

namespace kv {

// The number of the first used slot of jobs (the folder's list in slot
// order) whose job lock some program holds; 0 when none does.
int FirstLockedJob(const std::string& dataRoot, int folderNumber, const TJobList& jobs);

// Whether some program holds any job lock file (Job_NNNN.Lck) in the folder,
// whether the folder's list names that job or not: a job added or renamed
// since the list was read is open all the same. A lock file that cannot be
// probed raises the file layer's failure naming it, as it may be held.
bool AnyJobLockHeldInFolder(const std::string& dataRoot, int folderNumber);

}  // namespace kv
