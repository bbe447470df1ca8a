#include "store/folder_swap.h"

#include <cerrno>

#include "platform/posix_io.h"
#include "shared/file_folder_ops.h"
#include "shared/file_polling.h"
#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "shared/share_mode.h"
#include "store/folder_swap_record.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// A network drive may acknowledge a rename or an exchange it never carries
// out: the step counts as done only when the name is seen to hold the folder.
void ConfirmFolderAt(const std::string& name, const posix::FileStatus& folder) {
  if (!NameHoldsFolder(name, folder))
    throw KvInOutError("The folder was not moved, although the file system reported it done", EIO);
}

// Begins a step: the record says it before anything of it is done.
void BeginStep(const std::string& dataRoot, int folderNumber, FolderSwapRecord& record, FolderSwapStep step) {
  record.steps.push_back(step);
  SaveFolderSwapRecord(dataRoot, folderNumber, record);
}

// Whether name is an empty folder; a listing that fails raises.
bool IsEmptyFolder(const std::string& name) {
  const NameLook look = LookUpName(name, false);
  return look.IsFolder() && ListFolderEntries(name).empty();
}

// Removes the empty folder a rename without flags made to claim the name
// and left behind when it was cut short. A folder that is not empty (by now)
// is not a claim: false, and it stays.
bool RemoveClaim(const std::string& name) {
  const posix::Result r = posix::RemoveDirectory(name);
  if (r.error == ENOTEMPTY || r.error == EEXIST) return false;
  if (!r.Ok())
    throw KvInOutError("The empty folder " + name + " could not be removed. " + posix::ErrorText(r.error),
                       r.error);
  return true;
}

// Moves a folder into the folder's place, which the swap's record says is
// ours to fill (the restore lock is held): missing, or our own empty claim.
// An opening of a job may make its lock file in the claim for a moment (it
// then finds the restore lock held and lets it go): that is waited for as
// for a held file, and the claim is made again.
void MoveIntoPlace(const std::string& from, const std::string& live) {
  const posix::FileStatus moving = FolderStatus(from);
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The folder " + from + " could not be renamed to " + live + "."; },
      [&] {
        if (NameHoldsFolder(live, moving)) return;  // an earlier try did it after all
        if (EntryNamePresent(live).Present() && !RemoveClaim(live))
          throw KvInOutError(SharingViolationText(), SharingViolationError());
        if (posix::Result r = posix::RenameNoReplace(from, live); !r.Ok())
          throw KvInOutError(posix::ErrorText(r.error),
                             r.error == EEXIST ? SharingViolationError() : r.error);
        ConfirmFolderAt(live, moving);
      });
}

std::string KeptText(const std::string& live) {
  return " Nothing was moved or deleted; the folders beside " + live +
         " are kept until it is put right by hand.";
}

// After a swap that has a record: the names' devices and inodes say where
// the folder as it was and the copy are; an empty folder in the folder's
// place, left by a step that claims that name, is the claim.
void FinishRecordedSwap(const std::string& dataRoot, int folderNumber, FolderSwapRecord& record) {
  const std::string live = GetFolderDirectory(dataRoot, folderNumber);
  const std::string upgraded = UpgradedFolderPath(dataRoot, folderNumber);
  const std::string replaced = ReplacedFolderPath(dataRoot, folderNumber);
  if (!NameHoldsFolder(live, record.oldFolder) && !NameHoldsFolder(live, record.copy)) {
    if (EntryNamePresent(live).Present() && !(record.MayHaveClaimedTheName() && RemoveClaim(live)))
      throw KvError("The folder " + live + " holds neither the folder as it was before a swap nor its copy." +
                    KeptText(live));
    if (NameHoldsFolder(upgraded, record.copy)) {
      BeginStep(dataRoot, folderNumber, record, FolderSwapStep::CopyIntoPlace);
      MoveIntoPlace(upgraded, live);
    } else if (NameHoldsFolder(replaced, record.oldFolder)) {
      BeginStep(dataRoot, folderNumber, record, FolderSwapStep::FolderBack);
      MoveIntoPlace(replaced, live);
    } else {
      throw KvError("The folder " + live + " is missing, and neither " + upgraded + " nor " + replaced +
                    " holds the folder or its copy." + KeptText(live));
    }
  }
  // The folder in place is one of the two: the other is a spare copy. The
  // folder's way aside may have left its claim at .Replaced.
  const posix::FileStatus& spare = NameHoldsFolder(live, record.copy) ? record.oldFolder : record.copy;
  const bool setAsideLast = !record.steps.empty() && record.steps.back() == FolderSwapStep::FolderAside;
  for (const std::string& place : {upgraded, replaced}) {
    if (NameHoldsFolder(place, spare))
      DeleteFolderTree(place);
    else if (EntryNamePresent(place).Present() && !(place == replaced && setAsideLast && RemoveClaim(place)))
      throw KvError("The folder " + place + " is not a copy that a swap of " + live + " left." +
                    KeptText(live));
  }
  RemoveFolderSwapRecord(dataRoot, folderNumber);
}

// After a swap of an earlier release, which kept no record: it renamed a
// complete copy to .Upgraded, then exchanged it with the folder, or renamed
// the folder to .Replaced and the copy into its place, claiming the name by
// an empty folder first. Only what that order proves is acted on; anything
// else is kept and told.
void FinishSwapWithoutRecord(const std::string& dataRoot, int folderNumber) {
  const std::string live = GetFolderDirectory(dataRoot, folderNumber);
  const std::string upgraded = UpgradedFolderPath(dataRoot, folderNumber);
  const std::string replaced = ReplacedFolderPath(dataRoot, folderNumber);
  const bool copyThere = EntryNamePresent(upgraded).Present();
  const bool oldThere = EntryNamePresent(replaced).Present();
  if (!copyThere && !oldThere) return;
  const bool liveThere = EntryNamePresent(live).Present();
  if (liveThere && !IsEmptyFolder(live)) {
    // Whole, as every step leaves it: the old folder or the copy. Beside it
    // is the copy never swapped in or the folder swapped out, not both.
    if (copyThere && oldThere)
      throw KvError("Both " + upgraded + " and " + replaced + " lie beside the folder " + live + "." +
                    KeptText(live));
    // An empty one is the claim of a rename cut short, which may have no
    // rights to be looked into.
    const std::string& spare = copyThere ? upgraded : replaced;
    if (!RemoveClaim(spare)) DeleteFolderTree(spare);
    return;
  }
  if (liveThere) {
    // An empty folder in the folder's place, with the folder set aside: the
    // claim of a rename into its place, never the folder itself.
    if (!oldThere)
      throw KvError("The folder " + live + " is empty, and " + upgraded + " lies beside it." +
                    KeptText(live));
    if (!RemoveClaim(live)) throw KvError("The folder " + live + " is no longer empty." + KeptText(live));
  }
  RenameFolderConfirmed(copyThere ? upgraded : replaced, live);
  if (copyThere && oldThere) DeleteFolderTree(replaced);
}

}  // namespace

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

std::string SwapInUpgradedFolder(const std::string& dataRoot, int folderNumber) {
  const std::string live = GetFolderDirectory(dataRoot, folderNumber);
  const std::string upgraded = UpgradedFolderPath(dataRoot, folderNumber);
  FolderSwapRecord record;
  record.oldFolder = FolderStatus(live);
  record.copy = FolderStatus(upgraded);
  BeginStep(dataRoot, folderNumber, record, FolderSwapStep::Exchange);
  bool twoSteps = false;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The converted folder " + upgraded + " could not take the place of " + live + "."; },
      [&] {
        // Exchanging again after an exchange that was made would undo it.
        if (NameHoldsFolder(live, record.copy)) return;
        posix::Result r = posix::RenameExchange(upgraded, live);
        if (r.error == EINVAL || r.error == ENOSYS) {
          twoSteps = true;
        } else if (!r.Ok()) {
          throw KvInOutError(posix::ErrorText(r.error), r.error);
        } else {
          ConfirmFolderAt(live, record.copy);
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
  if (EntryNamePresent(live).Present() && !(record.MayHaveClaimedTheName() && RemoveClaim(live)))
    throw KvError("The folder " + live + " is not empty.");
  BeginStep(dataRoot, folderNumber, record, FolderSwapStep::FolderBack);
  MoveIntoPlace(ReplacedFolderPath(dataRoot, folderNumber), live);
}

void EndFolderSwap(const std::string& dataRoot, int folderNumber) {
  RemoveFolderSwapRecord(dataRoot, folderNumber);
}

void FinishInterruptedFolderSwap(const std::string& dataRoot, int folderNumber) {
  RemoveAbandonedFolderSwapRecordSaves(dataRoot, folderNumber);
  FolderSwapRecord record;
  switch (ReadFolderSwapRecord(dataRoot, folderNumber, record)) {
    case FolderSwapRecordState::Missing:
      FinishSwapWithoutRecord(dataRoot, folderNumber);
      return;
    case FolderSwapRecordState::Damaged:
      throw KvError("The record " + FolderSwapRecordPath(dataRoot, folderNumber) +
                    " of a swap of the folder " + GetFolderDirectory(dataRoot, folderNumber) +
                    " cannot be read." + KeptText(GetFolderDirectory(dataRoot, folderNumber)));
    case FolderSwapRecordState::Read:
      FinishRecordedSwap(dataRoot, folderNumber, record);
      return;
  }
}

}  // namespace kv
