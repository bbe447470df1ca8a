#pragma once
// Who may remove what a restore of a folder left behind. A restore builds
// the folder in <root>/Data/Data_0007.Restoring (FolderRestoreStagingRoot)
// before it takes the folder's place; while it runs it holds the lock file
// Data_0007.Restoring.Lck beside it, open with nobody else allowed (an
// upgrade of the folder holds it too, for its swap), through the one hold
// (shared/lock_file_hold.h), which reaches the other computers of a share
// whose client keeps byte-range locks to itself: an opening on another
// computer then neither settles nor deletes what it is doing. A staging
// folder whose lock nobody holds belongs to a restore that was killed part
// way: it is a whole copy of the folder that nothing will use, and whoever
// finds it removes it (opening a job does, as it removes what a killed save
// left). The system lets the lock go with the process, so a killed restore
// never keeps it.
#include <string>

#include "shared/file_variable.h"

namespace kv {

// <root>/Data/Data_0007.Restoring.Lck.
std::string FolderRestoreLockPath(const std::string& dataRoot, int folderNumber);

// Takes the folder's restore lock into lockFile and keeps it open, waiting
// within the file layer's limits while another holds it. False when it stays
// held: by another restore or upgrade of the folder, or for a moment by an
// opening of one of its jobs that puts right what one of them left. A lock
// file that cannot be made or opened raises the file layer's failure naming
// it.
bool LockFolderRestore(const std::string& dataRoot, int folderNumber, FileVariable& lockFile);
// What a restore or upgrade tells when LockFolderRestore stays false.
std::string FolderRestoreLockHeldText();
// Whether some open holds the folder's restore lock, this program's own
// included. A probe that fails raises, naming the lock file.
bool FolderRestoreLockHeld(const std::string& dataRoot, int folderNumber);
// Removes the lock file while it is still held, then lets it go.
void UnlockFolderRestore(FileVariable& lockFile);

// Puts right what a killed restore or upgrade of the folder left, when no
// restore or upgrade holds the folder's lock: a swap cut short is finished or
// undone from its record and a spare copy beside the folder goes
// (folder_swap.h), the staging folders of the restore and of an upgrade go,
// and so does the lock file. Jobs that the upgrade of an old archive set
// aside are kept in the restore's staging folder when they could not be
// moved beside the folder, and a message named that place: a staging folder
// that holds them stays. The upgrade's staging folder holds the record of
// the jobs it set aside beside the folder; once the swap is settled, those
// jobs go when the folder is the old one, as after an upgrade that failed,
// and stay when it is the converted one, as after a finished upgrade
// (jobs_set_aside_record.h). A swap that cannot be settled, or a lock file
// that cannot be opened, raises: the folder is then not fit to open, and
// what is left stays for the next time. Once the folder is whole, what lies
// beside it is tried once, each call without the file layer's waits, and
// what cannot be removed so (a spare copy beside a folder that is whole
// included) stays for the next time without a word. A staging folder of
// another user's that this user may not delete goes aside, as a restore's
// or an upgrade's clearing sets it (staging_folder_clearing.h), and what
// was set aside of this user's goes, found by the one listing of the folder
// of folders with which each call begins.
void RemoveAbandonedFolderRestore(const std::string& dataRoot, int folderNumber);

// Before a folder is deleted or a new folder made at its number, with the
// folder's restore lock held: removes whatever a restore or upgrade of the
// folder left beside it (the swap's record and spare copies, the staging
// folders), so that nothing of the folder that is gone stands in the way of
// the next one; a staging folder this user may not delete goes aside
// (staging_folder_clearing.h). Raises the file layer's failure.
void ClearLeftoversOfFolderRestores(const std::string& dataRoot, int folderNumber);

}  // namespace kv
