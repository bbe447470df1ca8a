#pragma once
// The work files a nest leaves in the job's folder when the program is
// killed during it: the plate engine's attempt, best and non-nestable files
// and the Stocks file. Nothing reads them once their nest has ended, so the
// next holder of the job removes them when it opens the job.
#include <string>

namespace kv {

// The caller holds the job's lock, so no nest of the job is running. A file
// that another open holds, or that cannot be removed, stays for the next
// time; nothing is raised.
// folderDirectory is the job's folder as opened (a path through its
// descriptor), so that nothing is removed where a link at its name leads.
void RemoveStaleNestingWorkFiles(const std::string& folderDirectory, int jobNumber);

}  // namespace kv
