#pragma once
// Job locks. A job is in use while some program holds its lock file
// (Job_NNNN.Lck in its folder) open with nobody else allowed, through the
// one hold of lock_file_hold.h. The holder is
// whoever holds that open: a lock file left behind by a program that ended
// without unlocking is free, and the next user simply locks it. Only the
// holder removes a lock file, and only while it still holds it.
#include <array>
#include <string>

#include "files/file_variable.h"
#include "hold/lock_file_hold.h"
#include "store/store_types.h"

namespace kv {

// The open job keeps the lock file of each of its slots (OpenJob::JobLockFiles).

// True when some program, this one included, holds the job's lock file
// under dataRoot, on any computer the place lets a hold reach
// (lock_file_hold.h: where it is the server's refusal to delete an open
// file, a lock file nobody holds is deleted by the look).
bool JobIsLocked(const std::string& dataRoot, int folderNumber, int jobNumber);

// Takes the job's lock into lockFile and keeps it open, in the job's folder
// opened beneath the data tree with no link followed at any part: a link, a
// file or anything else another member put at the folder's name or at
// Data's gets no claim, and the opening returns false at once after "Job
// could not be locked." and a text naming what stands there and its owner,
// with a beep. Waits while another
// user holds it, within the file layer's limits, and returns false after the
// restart advice "Job could not be locked." with a beep when it stays held.
// The folder's restore lock is probed after the job's lock is taken: while a
// restore or upgrade of the folder holds it (it may swap the folder), the
// job's lock is let go and waited for the same way, and false is returned
// after the in-use message (ShowJobInUseMessage) when it stays held. After
// that probe the lock file's name must still name the file held (a restore
// may have deleted it as free meanwhile); otherwise it is let go and taken
// again as for a held job. A probe or a look that fails is tried again while
// it may pass, as every look is; otherwise it lets the lock go and returns
// false, naming the file it could not probe or look at, as a failure below.
// A failure to make or open the lock file is tried again while it may pass
// (a stalled network share); otherwise, or when it does not pass, it returns
// false after "Job could not be locked." with the lock file and the reason,
// with a beep, and a lock file it made is not left behind. Callers must not
// open the job when it returns false. A lockFile that still
// holds another lock is released first. Once locked, a save of the job that
// a crash interrupted is completed, and what saves and nests cut short left
// behind is removed (job_save.h, stale_nest_files.h). Before the lock is
// taken, what a killed restore or upgrade of the folder left is put right:
// its swap is finished or undone from its record, its spare copies and its
// lock file go (folder_restore_lock.h); a swap that cannot be settled
// returns false after "Job could not be locked." and the reason, with a beep.
// mark receives what the hold is known by (lock_file_hold.h), read at the
// take while the name still leads to the file held: the open job's save
// asks with it whether the hold still stands (OpenJob::SaveLines). A look
// for it that fails is told as a failed look at the lock file.
bool LockJob(const std::string& dataRoot, int folderNumber, int jobNumber, FileVariable& lockFile,
             HeldLockFileMark& mark);
// The same, the mark not kept: for a holder that never asks whether its
// hold stands.
bool LockJob(const std::string& dataRoot, int folderNumber, int jobNumber, FileVariable& lockFile);

// Releases the lock held for the record: when its folder and job numbers are
// both non-zero, removes the lock file (only while it is still ours) and
// closes it, then sets both numbers to 0. Names, directory and suffix stay.
// A record whose lock was never taken (lockFile closed) removes nothing: the
// lock file there may be another user's. A lock file that cannot be removed
// (or not found out to be still ours) is left behind closed: this computer
// may take it again at once, the others only once its lease has run out, and
// that is told (ShowErrorMessage) naming it and the time. It is removed
// through the job's folder opened beneath the data tree, never through a link
// at a name on the way: where one stands there now, the lock file is only
// closed.
void UnlockJob(TFolderAndJobCombo& record, FileVariable& lockFile);

// Error dialog for a job that another user has open.
void ShowJobInUseMessage();

}  // namespace kv
