#pragma once
// The steps that the swap of a folder and the recovery of a swap cut short
// both take (folder_swap.cpp, folder_swap_recovery.cpp), and only they: a
// step recorded before it is taken, a claim told from a folder, and a folder
// moved into the folder's place.
#include <string>

#include "store/folder_swap_record.h"

namespace kv {

// Begins a step: the record says it before anything of it is done.
void BeginStep(const std::string& dataRoot, int folderNumber, FolderSwapRecord& record, FolderSwapStep step);

// Whether name is an empty folder; a listing that fails raises.
bool IsEmptyFolder(const std::string& name);

// Removes the empty folder a rename without flags made to claim the name
// and left behind when it was cut short. A folder that is not empty (by now)
// is not a claim: false, and it stays.
bool RemoveClaim(const std::string& name);

// Whether the folder holds nothing of a folder of the data tree: only lock
// files of jobs, or a swap's mark, or both (or nothing at all). Every folder
// of the tree holds its job list, and every copy a swap makes holds the
// files of the folder, so such a folder is never the folder nor its copy,
// whatever mark it holds.
bool HoldsNothingOfAFolder(const std::string& folder);

// Moves a folder into the folder's place, which the swap's record says is
// ours to fill (the restore lock is held): missing, or our own claim.
void MoveIntoPlace(const std::string& from, const std::string& live);

}  // namespace kv
