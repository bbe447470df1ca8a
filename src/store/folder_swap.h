#pragma once
// How a complete copy of a folder of the data tree takes the folder's place
// (a restore's extracted folder, an upgrade's converted one), and how a swap
// that a crash cut short is put right. The copy waits complete beside the
// folder as Data_0007.Upgraded; the swap exchanges the two names in one step
// where the file system can, else (NFS, CIFS, many FUSE file systems) in two
// renames: the folder to Data_0007.Replaced, then the copy to Data_0007.
// Between those two the folder is missing; the copy under .Upgraded is
// always complete, so the swap can be finished from it.
//
// Before each step the swap saves its record (folder_swap_record.h): which
// folder (device and inode) is the folder as it was and which the copy, and
// the step begun. What a crash left is put right from that record, never
// from which names exist: an empty folder in the folder's place is the claim
// of a rename cut short, never the folder. The record goes once the swap is
// settled (EndFolderSwap, or the recovery).
//
// Whoever swaps holds the folder's restore lock (folder_restore_lock.h), so
// that nobody else renames or removes these names meanwhile.
#include <string>

#include "platform/posix_io.h"

namespace kv {

// Puts the complete copy at UpgradedFolderPath in the folder's place and
// returns where the old folder is now (for the caller to delete, then to call
// EndFolderSwap). Each step is seen done before the next: the name must hold
// the folder moved to it (same device and inode), so an exchange or rename
// that a network drive acknowledged but did not carry out is tried again and
// then raised, and the caller never deletes the copy it meant to swap in.
std::string SwapInUpgradedFolder(const std::string& dataRoot, int folderNumber);

// Stopped between the two renames: puts the folder as it was back from
// .Replaced (removing the claim the failed rename may have left), recorded
// as a step first. Raises when it cannot.
void PutFolderBackAfterFailedSwap(const std::string& dataRoot, int folderNumber);

// The swap is settled (the spare copy gone, or the copy removed unswapped):
// its record goes. Raises the file layer's failure; a record left behind is
// removed by the next recovery.
void EndFolderSwap(const std::string& dataRoot, int folderNumber);

// The folder's status, its link not followed; a failure to look raises
// KvInOutError.
posix::FileStatus FolderStatus(const std::string& folder);

// Whether name (not followed if a link) is that very folder: same device
// and inode. A missing name gives false; a failure to look raises
// KvInOutError.
bool NameHoldsFolder(const std::string& name, const posix::FileStatus& folder);

// Renames a folder without replacing a name already taken (and without the
// file layer's holder probe, which is for files), confirmed as the swap's
// steps are. Raises the file layer's error after its retries.
void RenameFolderConfirmed(const std::string& from, const std::string& to);

// After a crash, from the swap's record: when the folder is missing, or
// only the claim of a rename stands in its place, it becomes the complete
// copy if that is still at .Upgraded, else the folder as it was from
// .Replaced; then the other of the two, the spare copy, goes, and so does
// the record. Without a record (a swap of an earlier release, or none), only
// what that release's order of steps proves is done: a whole folder in place
// keeps it and the one copy beside it goes; an empty folder in place with
// the old folder set aside is a claim, and the swap is finished. Anything
// that is neither (a name holding neither folder, a damaged record, both
// copies beside a whole folder) raises, naming the folders, with nothing
// moved or deleted. Raises the file layer's error when a rename, removal or
// look fails; what is left then stays for the next time. Call it only while
// holding the restore lock.
void FinishInterruptedFolderSwap(const std::string& dataRoot, int folderNumber);

}  // namespace kv
