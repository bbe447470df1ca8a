#pragma once
// The record an upgrade of a folder keeps of the jobs it sets aside
// (maintenance/jobs_set_aside.h), in its staging root
// (FolderUpgradeSetAsideRecordPath): a first line "Converted folder: " with
// the device and inode of the converted copy that is to take the folder's
// place, then one line per place inside the folder of kept jobs, each ended
// by CR LF. It lives here, below the upgrade, because an opening of a job,
// which settles a swap cut short, must then act on it as the upgrade would.
#include <string>
#include <vector>

#include "platform/posix_io.h"

namespace kv {

// The record's bytes.
std::string JobsSetAsideRecordText(const posix::FileStatus& convertedCopy,
                                   const std::vector<std::string>& places);

// When the folder is in place and is not the converted copy of the record,
// removes every place the record names (and the folder of kept jobs when
// nothing else is left in it): the folder still holds those jobs. Nothing
// happens without a record, or with one that does not read as one, or while
// the folder is missing (the swap is not settled yet). Raises the file
// layer's failure.
void RemoveJobsSetAsideByUnfinishedUpgrade(const std::string& dataRoot, int folderNumber);

}  // namespace kv
