#pragma once
// Whether another running copy of the program has a job of a folder open:
// the folder dialogs and the restore refuse to touch such a folder.
#include <string>

#include "store/job_lists.h"

namespace kv {

// The number of the first used slot of jobs (the folder's list in slot
// order) whose job lock some program holds; 0 when none does.
int FirstLockedJob(const std::string& dataRoot, int folderNumber, const TJobList& jobs);

// Whether some program holds a job of the folder: a job lock file
// (Job_NNNN.Lck) in it that a probe finds held, whether the folder's list
// names that job or not (a job added or renamed since the list was read is
// open all the same). No lock reaches from one client of an SMB share to
// another; only the server knows their opens, and refuses to delete an open
// file. So each lock file nobody holds is deleted, and a delete refused for
// an open file (EBUSY) is a holder too. Like any lock file, it is deleted
// only while taken here with everybody else kept out, its name still naming
// it: an opener that takes it meanwhile is refused, or finds the name gone
// and makes the file anew. For a restore, which
// replaces the folder, lock files and all: the next opening of a job makes
// its lock file anew. A lock file that cannot be probed or deleted for
// another reason raises the file layer's failure naming it, as it may be held.
bool AnyJobHeldInFolderRemovingFreeLocks(const std::string& dataRoot, int folderNumber);

}  // namespace kv
