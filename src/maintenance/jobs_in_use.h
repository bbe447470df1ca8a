#pragma once
// Whether another running copy of the program has a job of a folder open:
// the folder dialogs and the restore refuse to touch such a folder.
#include <string>

#include "files/opened_folder.h"
#include "store/job_lists.h"

namespace kv {

// The number of the first used slot of jobs (the folder's list in slot
// order) whose job lock some program holds; 0 when none does.
int FirstLockedJob(const std::string& dataRoot, int folderNumber, const TJobList& jobs);

// Whether some program holds a job of the folder, opened once by the run
// that asks (a restore, an upgrade): a job lock file (Job_NNNN.Lck) in it
// that a probe finds held, whether the folder's list names that job or not
// (a job added or renamed since the list was read is open all the same). No
// lock reaches from one client of an SMB share to another; only the server
// knows their opens, and refuses to delete an open file. So each lock file
// nobody holds is deleted, by the probe of the one hold (shared/
// lock_file_hold.h), wherever locks cross too: for a restore or an upgrade,
// which replaces the folder, lock files and all, the next opening of a job
// makes its lock file anew. The folder is listed through its descriptor and
// each lock file probed and deleted relative to it; before each, the folder
// is asked whether its name still names it, and when not (another member
// moved it away and put something else there) KvFolderMovedError stops the
// look, nothing more deleted. A lock file that cannot be probed or deleted
// for another reason raises the file layer's failure naming it, as it may be
// held; a link, a FIFO or a folder at such a name is told naming it.
bool AnyJobHeldInFolderRemovingFreeLocks(const OpenedFolder& folder);

}  // namespace kv
