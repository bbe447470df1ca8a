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
// Before its first step the swap writes a mark into each of the two
// folders, and before each step it saves its record (folder_swap_record.h):
// which mark is the folder as it was and which the copy, and the step begun.
// What a crash left is put right from that record and the marks, which read
// the same on every computer and through every mount of a share, never from
// which names exist alone: an empty folder in the folder's place is the
// claim of a rename cut short, never the folder. The record and the mark go
// once the swap is settled (EndFolderSwap, or the recovery).
//
// The swap's steps are in folder_swap.cpp; the recovery, with the table of
// every state a swap cut short can leave and what the recovery does with
// it, in folder_swap_recovery.cpp.
//
// Whoever swaps holds the folder's restore lock (folder_restore_lock.h), so
// that nobody else renames or removes these names meanwhile.
#include <string>

#include "files/opened_folder.h"
#include "hold/hold_deadline.h"
#include "platform/posix_io.h"

namespace kv {

// Puts the complete copy at UpgradedFolderPath in the folder's place and
// returns where the old folder is now (for the caller to delete, then to call
// EndFolderSwap). Each step is seen done before the next: the name must hold
// the folder moved to it (same device and inode), so an exchange or rename
// that a network drive acknowledged but did not carry out is tried again and
// then raised, and the caller never deletes the copy it meant to swap in.
// copyMark: the mark (folder_swap_record.h) the caller wrote into the copy
// while it was built, before it took the name .Upgraded. fence, the
// caller's hold of the folder (hold_deadline.h), is passed before the swap
// begins and before each record of a step, and asked again before each
// rename: where it raises, the swap stops there as for a failure of that
// step.
std::string SwapInUpgradedFolder(const std::string& dataRoot, int folderNumber, const std::string& copyMark,
                                 const HoldFence& fence = {});

// Stopped between the two renames: puts the folder as it was back from
// .Replaced (removing the claim the failed rename may have left), recorded
// as a step first. Raises when it cannot.
void PutFolderBackAfterFailedSwap(const std::string& dataRoot, int folderNumber);

// The swap is settled (the spare copy gone, or the copy removed unswapped):
// the mark of the folder in place goes, then the record. Raises the file
// layer's failure; what is left behind is removed by the next recovery.
void EndFolderSwap(const std::string& dataRoot, int folderNumber);

// After a swap that was made: deletes the spare copy (the folder as it was,
// at spare; nothing when empty), with the file layer's waits, its mark once
// nothing else is left in it, and ends the swap. What cannot be deleted
// stays, and every later opening of a job of the folder, which the folder in
// place serves meanwhile, tries again: the answer says what stays and why,
// for the user of the restore or upgrade; empty when nothing stays. It works
// through the folder of folders as opened, as FinishInterruptedFolderSwap,
// and a stop there is told as what stays.
std::string RemoveSpareFolderAfterSwap(const std::string& dataRoot, int folderNumber,
                                       const std::string& spare);

// Moves the complete copy built in stagingRoot, a staging folder beside the
// folder (Data_0007.Upgrading, Data_0007.Restoring) that the run opened, from
// its Data folder to UpgradedFolderPath, confirmed as RenameFolderConfirmed.
// The copy is reached through the staging root as opened, the new name from
// the data tree's folder of folders as opened, no link followed, and the
// move stops, raising KvError that says so and where the copy stays, once
// that folder no longer stands at its name.
void MoveStagedCopyBesideFolder(const std::string& dataRoot, int folderNumber,
                                const OpenedFolder& stagingRoot);

// Moves the folder from to to, both below the data tree's folder of folders
// (a job an upgrade set aside, from a restore's staging folder to beside the
// folder), seen done as the swap's steps are: every part below that folder
// is opened without following a link, and the move stops, raising KvError
// that says so and where the folder stays, once the folder of folders no
// longer stands at its name.
void MoveFolderWithinDataTree(const std::string& dataRoot, const std::string& from, const std::string& to);

// Writes the mark (folder_swap_record.h) into the complete copy a restore
// or an upgrade built, through the copy as the run opened it: a member who
// swapped the copy, its staging folder, the folder of folders or the system
// folder for a link has nothing written where the link leads. Such a stop
// raises KvFolderMovedError, naming the folder no longer at its name.
void MarkStagedCopyForSwap(const OpenedFolder& staged, const std::string& mark);

// Deletes the folder at path, below the data tree's folder of folders (a
// staging folder, a copy beside the folder), with everything in it, when it
// is there: reached from that folder opened without following a link at its
// name, so that nothing is deleted where a link another member put there
// leads. Raises KvError, deleting nothing, once that name holds no folder.
void DeleteFolderBesideFolder(const std::string& dataRoot, const std::string& path);

// Deletes name, in the data tree's folder of folders as the run opened it,
// with everything in it, when it holds made, a folder this run made and
// opened (same device and inode; a link at name is not followed): what is in
// it is reached through its descriptor, and the name goes from folders. A
// name that holds nothing is left so. Once folders no longer stands at its
// name, or name holds anything else (another member's folder, a link), it
// stops, raising KvFolderMovedError that says so, and deletes nothing.
void DeleteFolderThisRunMade(const OpenedFolder& folders, const std::string& name, const OpenedFolder& made);

// The swap's first look: the status of the folder at path, a name in the
// data tree's folder of folders, looked at through that folder as the run
// opened it (folders; no link followed at path's own name either). Once
// the folder of folders no longer stands at its name it stops
// (KvFolderMovedError, naming it), having changed nothing; one that was not
// opened, and a failure to look, raise.
posix::FileStatus FolderStatus(const OpenedFolder& folders, const std::string& folder);

// Whether name, in the folder of folders as the run opened it, is that very
// folder (same device and inode; a link at name is not followed) while the
// folder of folders stands at its name. A missing name gives false; a
// failure to look raises KvInOutError.
bool NameHoldsFolder(const OpenedFolder& folders, const std::string& name, const posix::FileStatus& folder);

// How what lies beside the folder in place is deleted once the folder is
// whole: with the file layer's waits (a restore or an upgrade, whose user
// waits for it anyway), or each call tried once (an opening of a job, which
// another user may be waiting behind): what stays is tried at the next.
enum class SpareRemoval { Waited, TriedOnce };

// After a crash, from the swap's record and the folders' marks: when the
// folder is missing, or only the claim of a rename stands in its place, it
// becomes the complete copy if that is still at .Upgraded, else the folder as
// it was from .Replaced; then the other of the two, the spare copy, goes,
// and so do the mark and the record. A folder beside that holds lock files
// of jobs and nothing else (an opener made them there after the swap) holds
// nothing of either and goes too. Where no name holds either mark (a
// record of an earlier release, or a tree whose marks were lost), the
// record's steps and the names decide, as for a swap that kept no record.
// Without a record (a swap of an earlier release, or none), only what that
// release's order of steps proves is done: a whole folder in place keeps it
// and the one copy beside it goes; an empty folder in place with the old
// folder set aside is a claim, and the swap is finished. Anything that is
// neither (a name holding something else, a damaged record, both copies
// beside a whole folder) raises before anything is moved or deleted, naming
// what each name was found to hold, and the record, and saying what the user
// can do: only what lies beside where the folder in place is whole, else
// which folder goes in place. A rename or a look that fails raises the file
// layer's error; what is left then stays for the next time. Once the folder
// in place is whole, a spare copy that cannot be deleted raises nothing: it
// stays, and the answer says so, as what an earlier restore or upgrade left
// (empty when nothing stays). A folder that holds only lock files of jobs, or
// only a mark, or both, is never taken for the folder or its copy, whatever
// the record says: at the folder's name it is a claim, beside it a spare.
// Never deletes the folder in place, nor the one folder that holds the jobs.
// Every look, move and deletion goes through the data tree's folder of
// folders opened beneath the system folder, no link followed; once that
// folder no longer stands at its name (or no longer holds the record as
// read), it stops with the swap's refusal ("... is no longer the one this
// swap began in ..."), having changed nothing outside what it opened. A
// link or a file at either name when it begins is refused; nothing at all
// there is nothing to settle.
// Call it only while holding the restore lock.
std::string FinishInterruptedFolderSwap(const std::string& dataRoot, int folderNumber, SpareRemoval removal);

// Before a folder is deleted or a new one is made at its number: removes
// whatever a swap of the folder that is gone left (the record, .Upgraded,
// .Replaced), without a look at what they hold, through the folder of
// folders as opened, as FinishInterruptedFolderSwap. Raises the file layer's
// failure. Call it only while holding the restore lock.
void ClearFolderSwapLeftovers(const std::string& dataRoot, int folderNumber);

}  // namespace kv
