#pragma once
// Renaming and deleting jobs of a folder (its Directry). Like the folder
// routines (folder_maintenance.h) they read the lists again and hold the job
// list, nobody else allowed, while it is changed; notice a folder or job
// that another user renamed or removed meanwhile; and leave alone a job
// that another running copy of the program has open.
//
// These are the work of the dialogs' buttons: each asks and tells through
// the dialog seam and answers what it did.
#include <string>

#include "store/store_types.h"

namespace kv {

constexpr int kMaxJobNameLength = 40;

// Gives job jobNumber of folder folderNumber (shown as the two names) the
// typed name, leading and trailing blanks removed; a change of letter case
// alone is carried out. The open job (openJob, numbers 0 when none) is not
// tested for its lock, and its record takes the new name. jobNumber below 1
// (no job chosen) only beeps. True when the job list was written.
bool RenameJobOfFolder(const std::string& dataRoot, int folderNumber, const std::string& shownFolderName,
                       int jobNumber, const std::string& shownJobName, const std::string& typedName,
                       TFolderAndJobCombo& openJob);

// Deletes the job with all its files after one question. The open job and a
// job open elsewhere are refused. True when the job was deleted.
// Both hold the job list and take the job's own lock (the open job's rename
// excepted, which this program holds already), keeping it from before the
// question until the list is written and the files are gone, so that no
// program opens the job meanwhile; both write or delete in the folder as
// opened beneath the folder of folders, never through a link
// another member put at a name on the way; once the folder no longer stands
// at its name they stop (KvFolderMovedError), writing and deleting nothing
// more.
bool DeleteJobOfFolder(const std::string& dataRoot, int folderNumber, const std::string& shownFolderName,
                       int jobNumber, const std::string& shownJobName, const TFolderAndJobCombo& openJob);

}  // namespace kv
