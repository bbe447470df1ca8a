#pragma once
// The record an upgrade of a folder keeps of the jobs it sets aside
// (maintenance/jobs_set_aside.h), in its staging root
// (FolderUpgradeSetAsideRecordPath): a first line "Converted folder: " with
// the mark (folder_swap_record.h) that the upgrade wrote into the converted
// copy that is to take the folder's place, then one line per place inside
// the folder of kept jobs, each ended by CR LF. A record of an earlier
// release names the copy by device and inode, which prove nothing on another
// computer or mount: its jobs are kept. It lives here, below the upgrade, because an opening of a job,
// which settles a swap cut short, must then act on it as the upgrade would.
#include <functional>
#include <string>
#include <vector>

namespace kv {

class OpenedFolder;

// The record's bytes.
std::string JobsSetAsideRecordText(const std::string& convertedMark, const std::vector<std::string>& places);

// When the folder is in place and is not the converted copy of the record
// (it lacks the copy's mark), removes every place the record names (and the
// folder of kept jobs when nothing else is left in it): the folder still
// holds those jobs. Once the folder in place is judged, the record goes, so
// that the judgement stands after the folder's mark goes. Nothing happens
// without a record, or with one that does not read as one, or while the
// folder is missing (the swap is not settled yet). Raises the file layer's
// failure.
// Every name is reached from the data tree's folder of folders as opened
// beneath the system folder, no link followed on the way, and the run stops,
// deleting nothing more, once it is no longer at its name.
void RemoveJobsSetAsideByUnfinishedUpgrade(const std::string& dataRoot, int folderNumber);
// The same in that folder as the caller opened it (folders);
// beforeEachDelete raises to stop before each place, and the record, goes.
void RemoveJobsSetAsideByUnfinishedUpgrade(const OpenedFolder& folders, const std::string& dataRoot,
                                           int folderNumber, const std::function<void()>& beforeEachDelete);

}  // namespace kv
