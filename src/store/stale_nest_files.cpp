/*
 * Goes through the job folder once and removes the given job's nesting work files, returning
 * quietly when the folder cannot be listed.
 */
#include "store/stale_nest_files.h"

#include <vector>

#include "files/atomic_file_save.h"
#include "platform/posix_io.h"
#include "store/job_paths.h"

namespace kv {

void RemoveStaleNestingWorkFiles(const std::string& folder, int jobNumber) {
  std::vector<posix::DirectoryEntry> entries;
  if (!posix::ListDirectory(folder, entries).Ok()) return;
  for (const posix::DirectoryEntry& entry : entries) {
    // Links and directories are passed over even when their names match.
    if (entry.type != posix::FileType::Regular || !IsNestingWorkFileNameOfJob(entry.name, jobNumber))
      continue;
    const std::string path = folder + "/" + entry.name;
    RemoveFileNobodyHolds(path);
  }
}

}  // namespace kv
