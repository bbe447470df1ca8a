#include "store/folder_swap.h"

#include <cerrno>
#include <functional>
#include <vector>

#include "platform/posix_io.h"
#include "shared/file_folder_ops.h"
#include "shared/file_polling.h"
#include "shared/file_variable.h"
#include "shared/kv_error.h"
#include "shared/opened_folder.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "shared/scope_exit.h"
#include "shared/share_mode.h"
#include "shared/string_routines.h"
#include "store/folder_swap_record.h"
#include "store/folder_swap_steps.h"
#include "store/job_paths.h"
#include "store/lock_file_try.h"

namespace kv {
namespace {

// The last part of a path: a name in the folder that holds it.
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Where a swap's renames and looks go. Every member may write the data
// tree's folder of folders, and so rename it away and put a link at its name
// while a swap runs: the swap opens it once and reaches the names in it
// through that descriptor. The recovery, which opens none, goes by path.
class SwapFolders {
 public:
  SwapFolders() = default;
  // sourceFd: the folder, below the folder of folders, that the folder moved
  // comes from (a staging folder's); -1: the folder of folders itself.
  explicit SwapFolders(const OpenedFolder& folders, int sourceFd = -1)
      : folders_(&folders), sourceFd_(sourceFd < 0 ? folders.Descriptor() : sourceFd) {}

  // The folder about to be moved.
  posix::FileStatus FolderStatus(const std::string& folder) const {
    if (folders_ == nullptr) return kv::FolderStatus(folder);
    const NameLook look = LookUpNameAt(sourceFd_, NameOf(folder), folder);
    if (look.Absent()) throw KvInOutError("The folder " + folder + " does not exist.", ENOENT);
    return look.Status();
  }
  bool Holds(const std::string& name, const posix::FileStatus& folder) const {
    if (folders_ == nullptr) return NameHoldsFolder(name, folder);
    const NameLook look = LookUpNameOnceAt(folders_->Descriptor(), NameOf(name), name);
    const posix::FileStatus& there = look.Status();
    return there.type == posix::FileType::Directory && there.device == folder.device &&
           there.inode == folder.inode;
  }
  posix::Result RenameNoReplace(const std::string& from, const std::string& to) const {
    if (folders_ == nullptr) return posix::RenameNoReplace(from, to);
    return posix::RenameNoReplaceAt(sourceFd_, NameOf(from), folders_->Descriptor(), NameOf(to));
  }
  posix::Result RenameExchange(const std::string& first, const std::string& second) const {
    if (folders_ == nullptr) return posix::RenameExchange(first, second);
    return posix::RenameExchangeAt(folders_->Descriptor(), NameOf(first), NameOf(second));
  }
  // Stops the swap, before a step, once its name no longer names the folder
  // it opened; left says what the swap leaves, as it stands now.
  void StopUnlessInPlace(const std::function<std::string()>& left) const {
    if (folders_ == nullptr || folders_->IsAtItsName()) return;
    throw KvError("The folder " + folders_->Path() +
                  " is no longer the one this swap began in: another user has moved it away or put "
                  "something else at its name. The swap stopped there and changed nothing outside it. " +
                  left());
  }

 private:
  const OpenedFolder* folders_ = nullptr;
  int sourceFd_ = -1;
};

// A network drive may acknowledge a rename or an exchange it never carries
// out: the step counts as done only when the name is seen to hold the folder.
void ConfirmFolderAt(const SwapFolders& names, const std::string& name, const posix::FileStatus& folder) {
  if (!names.Holds(name, folder))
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
namespace {

// Tried again while a failure can pass; before each try, the swap stops once
// the folder of folders is no longer the one it opened.
void MoveIntoPlaceThrough(const SwapFolders& names, const std::string& from, const std::string& live,
                          const std::function<std::string()>& left) {
  names.StopUnlessInPlace(left);
  const posix::FileStatus moving = names.FolderStatus(from);
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The folder " + from + " could not be renamed to " + live + "."; },
      [&] {
        names.StopUnlessInPlace(left);
        if (names.Holds(live, moving)) return;  // an earlier try did it after all
        if (EntryNamePresent(live).Present() && !RemoveClaimOfTheName(live))
          throw KvInOutError(SharingViolationText(), SharingViolationError());
        if (posix::Result r = names.RenameNoReplace(from, live); !r.Ok())
          throw KvInOutError(posix::ErrorText(r.error),
                             r.error == EEXIST ? SharingViolationError() : r.error);
        ConfirmFolderAt(names, live, moving);
      });
}

void RenameFolderConfirmedThrough(const SwapFolders& names, const std::string& from, const std::string& to,
                                  const std::function<std::string()>& left) {
  names.StopUnlessInPlace(left);
  const posix::FileStatus moving = names.FolderStatus(from);
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The folder " + from + " could not be renamed to " + to + "."; },
      [&] {
        names.StopUnlessInPlace(left);
        if (names.Holds(to, moving)) return;  // an earlier try did it after all
        if (posix::Result r = names.RenameNoReplace(from, to); !r.Ok())
          throw KvInOutError(posix::ErrorText(r.error), r.error);
        ConfirmFolderAt(names, to, moving);
      });
}

std::string NothingLeft() { return {}; }

void RaiseUnlessOpened(const OpenedFolder& folders) {
  if (folders.Opened()) return;
  if (folders.OpenFailedForMove())
    throw KvError("The folder " + folders.Path() +
                  " is no longer a folder: another user has moved it away or put something else at "
                  "its name. The swap did not begin.");
  throw KvInOutError("The folder " + folders.Path() + " could not be opened. The swap did not begin.", EIO);
}

// A folder below an open one, each part opened without following a link; -1
// with the errno of the open that failed.
int OpenFolderBelow(int folderFd, const std::vector<std::string>& parts, int& error) {
  int fd = folderFd;
  for (const std::string& part : parts) {
    const posix::Result opened =
        posix::OpenAt(fd, part, posix::kOpenPathOnly | posix::kOpenDirectory | posix::kOpenNoFollow);
    if (fd != folderFd) posix::Close(fd);
    if (!opened.Ok()) {
      error = opened.error;
      return -1;
    }
    fd = static_cast<int>(opened.value);
  }
  return fd;
}

// The data tree's folder that holds its folders and what a swap sets beside
// them.
std::string FoldersFolder(const std::string& dataRoot) {
  std::string parent;
  bool noParent = false;
  SplitParentFolder(GetFolderDirectory(dataRoot, 1), parent, noParent);
  return parent;
}

}  // namespace

void MoveIntoPlace(const std::string& from, const std::string& live) {
  MoveIntoPlaceThrough(SwapFolders(), from, live, NothingLeft);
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
  RenameFolderConfirmedThrough(SwapFolders(), from, to, NothingLeft);
}

void MoveStagedCopyBesideFolder(const std::string& dataRoot, int folderNumber,
                                const std::string& stagingRoot) {
  const std::string staged = GetFolderDirectory(stagingRoot, folderNumber);
  const std::string upgraded = UpgradedFolderPath(dataRoot, folderNumber);
  const OpenedFolder folders(FoldersFolder(dataRoot));
  RaiseUnlessOpened(folders);
  int error = 0;
  const int source = OpenFolderBelow(folders.Descriptor(), {NameOf(stagingRoot), "Data"}, error);
  if (source < 0)
    throw KvInOutError("The folder " + staged + " could not be reached. " + posix::ErrorText(error), error);
  const ScopeExit closeSource([source] { posix::Close(source); });
  RenameFolderConfirmedThrough(SwapFolders(folders, source), staged, upgraded, [&] {
    return "The copy stays in " + NameOf(stagingRoot) + ", in " + folders.CurrentPath() + ".";
  });
}

std::string SwapInUpgradedFolder(const std::string& dataRoot, int folderNumber, const std::string& copyMark) {
  const std::string live = GetFolderDirectory(dataRoot, folderNumber);
  const std::string upgraded = UpgradedFolderPath(dataRoot, folderNumber);
  const OpenedFolder folders(FoldersFolder(dataRoot));
  // What the swap leaves where it stops, named where the folders lie now.
  const auto untouched = [&] {
    return "The folder " + NameOf(live) + " and its new copy " + NameOf(upgraded) + " are as they were, in " +
           folders.CurrentPath() + ".";
  };
  RaiseUnlessOpened(folders);
  const SwapFolders names(folders);
  // The marks go in first: a record names only folders that hold them. A
  // swap tried again keeps the folder's mark, which the record of the first
  // try may name.
  FolderSwapRecord record;
  names.StopUnlessInPlace(untouched);
  record.folderMark = ReadFolderSwapMark(live);
  record.copyMark = copyMark;
  if (record.folderMark.empty() || record.folderMark == copyMark) {
    record.folderMark = NewFolderSwapMark();
    MarkFolderForSwap(live, record.folderMark);
  }
  const posix::FileStatus copy = names.FolderStatus(upgraded);
  names.StopUnlessInPlace(untouched);
  BeginStep(dataRoot, folderNumber, record, FolderSwapStep::Exchange);
  bool twoSteps = false;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The converted folder " + upgraded + " could not take the place of " + live + "."; },
      [&] {
        names.StopUnlessInPlace(untouched);
        // Exchanging again after an exchange that was made would undo it.
        if (names.Holds(live, copy)) return;
        posix::Result r = names.RenameExchange(upgraded, live);
        if (r.error == EINVAL || r.error == ENOSYS) {
          twoSteps = true;
        } else if (!r.Ok()) {
          throw KvInOutError(posix::ErrorText(r.error), r.error);
        } else {
          ConfirmFolderAt(names, live, copy);
        }
      });
  if (!twoSteps) return upgraded;
  // Between these two renames the folder is missing; FinishInterruptedFolderSwap
  // finishes the swap from the complete copy.
  const std::string replaced = ReplacedFolderPath(dataRoot, folderNumber);
  const auto setAside = [&] {
    return "The folder as it was is " + NameOf(replaced) + " and its new copy " + NameOf(upgraded) + ", in " +
           folders.CurrentPath() + "; " + NameOf(live) + " is missing until the next opening of a job of it.";
  };
  names.StopUnlessInPlace(untouched);
  BeginStep(dataRoot, folderNumber, record, FolderSwapStep::FolderAside);
  RenameFolderConfirmedThrough(names, live, replaced, untouched);
  names.StopUnlessInPlace(setAside);
  BeginStep(dataRoot, folderNumber, record, FolderSwapStep::CopyIntoPlace);
  MoveIntoPlaceThrough(names, upgraded, live, setAside);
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
