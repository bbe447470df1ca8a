#include "store/folder_swap.h"

#include <cerrno>
#include <vector>

#include "platform/posix_io.h"
#include "shared/file_folder_ops.h"
#include "shared/file_polling.h"
#include "shared/file_variable.h"
#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "shared/share_mode.h"
#include "shared/string_routines.h"
#include "store/folder_swap_record.h"
#include "store/folder_swap_steps.h"
#include "store/job_paths.h"
#include "store/lock_file_try.h"

namespace kv {
namespace {

// A network drive may acknowledge a rename or an exchange it never carries
// out: the step counts as done only when the name is seen to hold the folder.
void ConfirmFolderAt(const std::string& name, const posix::FileStatus& folder) {
  if (!NameHoldsFolder(name, folder))
    throw KvInOutError("The folder was not moved, although the file system reported it done", EIO);
}

// Removes the claim of the folder's name: an empty folder, or one that holds
// nothing of a folder (the lock files of openers, a mark copied into it).
// Each lock file that nobody holds is taken and deleted while held, as only
// a lock file's holder may delete it (its opener was killed before it let
// go); one that an opener holds stays, and the claim with it: false, for the
// caller to wait as for a held file.
bool RemoveClaimOfTheName(const std::string& live) {
  if (RemoveClaim(live)) return true;
  if (!LookUpName(live, false).IsFolder() || !HoldsNothingOfAFolder(live)) return false;
  for (const FolderEntry& entry : ListFolderEntries(live)) {
    if (!IsJobLockFileName(entry.name)) continue;
    FileVariable lockFile(FileKind::Untyped);
    if (TryLockFile(live + "/" + entry.name, lockFile)) EraseHeldFileAndClose(lockFile);
  }
  RemoveFolderSwapMark(live);
  return RemoveClaim(live);
}

}  // namespace

void BeginStep(const std::string& dataRoot, int folderNumber, FolderSwapRecord& record, FolderSwapStep step) {
  record.steps.push_back(step);
  SaveFolderSwapRecord(dataRoot, folderNumber, record);
}

bool IsEmptyFolder(const std::string& name) {
  const NameLook look = LookUpName(name, false);
  return look.IsFolder() && ListFolderEntries(name).empty();
}

bool RemoveClaim(const std::string& name) {
  const posix::Result r = posix::RemoveDirectory(name);
  if (r.error == ENOTEMPTY || r.error == EEXIST) return false;
  if (!r.Ok())
    throw KvInOutError("The empty folder " + name + " could not be removed. " + posix::ErrorText(r.error),
                       r.error);
  return true;
}

// An opener whose look at the folder's name came just before a step of the
// swap makes its lock file in the folder that has since gone beside, and
// may do so after the last listing of a deletion of the spare; and one may
// make its lock file in the claim of the folder's name. No job is held
// through a name beside the folder, nor in a claim (the opener finds the
// restore lock held and lets go), so such a folder holds nothing of any
// job, whichever folder it once was; nor does one that holds a mark and no
// more (a spare whose deletion was cut short, a mark copied by hand).
bool HoldsNothingOfAFolder(const std::string& folder) {
  for (const FolderEntry& entry : ListFolderEntries(folder)) {
    if (entry.isFolder || entry.isLink) return false;
    if (!IsJobLockFileName(entry.name) && !IsFolderSwapMarkFileName(entry.name)) return false;
  }
  return true;
}

// Moves a folder into the folder's place, which the swap's record says is
// ours to fill (the restore lock is held): missing, or our own claim. An
// opening of a job may make its lock file in the claim for a moment (it
// then finds the restore lock held and lets it go): that is waited for as
// for a held file, and the claim is made again.
void MoveIntoPlace(const std::string& from, const std::string& live) {
  const posix::FileStatus moving = FolderStatus(from);
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The folder " + from + " could not be renamed to " + live + "."; },
      [&] {
        if (NameHoldsFolder(live, moving)) return;  // an earlier try did it after all
        if (EntryNamePresent(live).Present() && !RemoveClaimOfTheName(live))
          throw KvInOutError(SharingViolationText(), SharingViolationError());
        if (posix::Result r = posix::RenameNoReplace(from, live); !r.Ok())
          throw KvInOutError(posix::ErrorText(r.error),
                             r.error == EEXIST ? SharingViolationError() : r.error);
        ConfirmFolderAt(live, moving);
      });
}

posix::FileStatus FolderStatus(const std::string& folder) {
  const NameLook look = LookUpName(folder, false);
  if (look.Absent()) throw KvInOutError("The folder " + folder + " does not exist.", ENOENT);
  return look.Status();
}

bool NameHoldsFolder(const std::string& name, const posix::FileStatus& folder) {
  // Looked at once: the callers' retries try again.
  const NameLook look = LookUpNameOnce(name, false);
  const posix::FileStatus& there = look.Status();
  return there.type == posix::FileType::Directory && there.device == folder.device &&
         there.inode == folder.inode;
}

void RenameFolderConfirmed(const std::string& from, const std::string& to) {
  const posix::FileStatus moving = FolderStatus(from);
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The folder " + from + " could not be renamed to " + to + "."; },
      [&] {
        if (NameHoldsFolder(to, moving)) return;  // an earlier try did it after all
        if (posix::Result r = posix::RenameNoReplace(from, to); !r.Ok())
          throw KvInOutError(posix::ErrorText(r.error), r.error);
        ConfirmFolderAt(to, moving);
      });
}

std::string SwapInUpgradedFolder(const std::string& dataRoot, int folderNumber, const std::string& copyMark) {
  const std::string live = GetFolderDirectory(dataRoot, folderNumber);
  const std::string upgraded = UpgradedFolderPath(dataRoot, folderNumber);
  // The marks go in first: a record names only folders that hold them. A
  // swap tried again keeps the folder's mark, which the record of the first
  // try may name.
  FolderSwapRecord record;
  record.folderMark = ReadFolderSwapMark(live);
  record.copyMark = copyMark;
  if (record.folderMark.empty() || record.folderMark == copyMark) {
    record.folderMark = NewFolderSwapMark();
    MarkFolderForSwap(live, record.folderMark);
  }
  const posix::FileStatus copy = FolderStatus(upgraded);
  BeginStep(dataRoot, folderNumber, record, FolderSwapStep::Exchange);
  bool twoSteps = false;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The converted folder " + upgraded + " could not take the place of " + live + "."; },
      [&] {
        // Exchanging again after an exchange that was made would undo it.
        if (NameHoldsFolder(live, copy)) return;
        posix::Result r = posix::RenameExchange(upgraded, live);
        if (r.error == EINVAL || r.error == ENOSYS) {
          twoSteps = true;
        } else if (!r.Ok()) {
          throw KvInOutError(posix::ErrorText(r.error), r.error);
        } else {
          ConfirmFolderAt(live, copy);
        }
      });
  if (!twoSteps) return upgraded;
  // Between these two renames the folder is missing; FinishInterruptedFolderSwap
  // finishes the swap from the complete copy.
  const std::string replaced = ReplacedFolderPath(dataRoot, folderNumber);
  BeginStep(dataRoot, folderNumber, record, FolderSwapStep::FolderAside);
  RenameFolderConfirmed(live, replaced);
  BeginStep(dataRoot, folderNumber, record, FolderSwapStep::CopyIntoPlace);
  MoveIntoPlace(upgraded, live);
  return replaced;
}

void PutFolderBackAfterFailedSwap(const std::string& dataRoot, int folderNumber) {
  FolderSwapRecord record;
  if (ReadFolderSwapRecord(dataRoot, folderNumber, record) != FolderSwapRecordState::Read)
    throw KvError("The record of the swap of " + GetFolderDirectory(dataRoot, folderNumber) +
                  " cannot be read.");
  const std::string live = GetFolderDirectory(dataRoot, folderNumber);
  if (EntryNamePresent(live).Present() && !(record.MayHaveClaimedTheName() && RemoveClaimOfTheName(live)))
    throw KvError("The folder " + live + " is not empty.");
  BeginStep(dataRoot, folderNumber, record, FolderSwapStep::FolderBack);
  MoveIntoPlace(ReplacedFolderPath(dataRoot, folderNumber), live);
}

void EndFolderSwap(const std::string& dataRoot, int folderNumber) {
  const std::string live = GetFolderDirectory(dataRoot, folderNumber);
  if (FolderNamePresent(live).Present()) RemoveFolderSwapMark(live);
  RemoveFolderSwapRecord(dataRoot, folderNumber);
}

}  // namespace kv
