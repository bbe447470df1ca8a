#include "store/folder_restore_lock.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <iterator>
#include <string>

#include "files/call_failure.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "files/share_locks.h"
#include "files/share_mode.h"
#include "hold/lock_file_hold.h"
#include "platform/file_system_facts.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "shared/blank_line.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "store/folder_swap.h"
#include "store/folder_swap_steps.h"
#include "store/job_paths.h"
#include "store/jobs_set_aside_record.h"
#include "store/lock_file_try.h"
#include "store/staging_folder_clearing.h"

namespace kv {
namespace {

// What stands at path, below the opened folder of folders, reached with no
// link followed at any part: a part on the way that is missing or no folder
// (a link, a file) leaves nothing there. A look that fails otherwise raises.
NameLook LookBelow(const OpenedFolder& folders, const std::string& path) {
  const std::string relative = PathBelowFolders(folders, path);
  const std::size_t slash = relative.rfind('/');
  if (slash == std::string::npos) return LookUpNameAt(folders.Descriptor(), relative, path);
  const posix::Result holder = posix::OpenBeneath(folders.Descriptor(), relative.substr(0, slash),
                                                  posix::kOpenPathOnly | posix::kOpenDirectory);
  if (!holder.Ok()) {
    if (LookTakesAsAbsent(ClassifyCallFailure(holder.error))) return NameLook::NotFound();
    throw KvInOutError(FileLookFailedText(path) + "\r\n" + posix::ErrorText(holder.error), holder.error);
  }
  const int fd = static_cast<int>(holder.value);
  const ScopeExit closer([fd] { posix::Close(fd); });
  return LookUpNameAt(fd, relative.substr(slash + 1), path);
}

// Whether anything a restore or an upgrade of the folder leaves may lie
// beside it, the staging folders set aside under a random mark
// (staging_folder_clearing.h) among them: one listing of the folder of
// folders as opened, which finds those as no look at a name can. It is on
// the way of every opening of a job. A listing that fails counts as
// something there, so that the lock is taken and nothing is decided from
// it.
bool AnythingMayLieBeside(const OpenedFolder& folders, const std::string& dataRoot, int folderNumber) {
  const std::string staging = FolderRestoreStagingRoot(dataRoot, folderNumber);
  const std::string stagingName = FileNameOfPath(staging);
  const std::string upgradeStaging = FileNameOfPath(FolderUpgradeStagingRoot(dataRoot, folderNumber));
  const std::string left[] = {stagingName,
                              FileNameOfPath(FolderRestoreLockPath(dataRoot, folderNumber)),
                              upgradeStaging,
                              FileNameOfPath(UpgradedFolderPath(dataRoot, folderNumber)),
                              FileNameOfPath(ReplacedFolderPath(dataRoot, folderNumber)),
                              FileNameOfPath(FolderSwapRecordPath(dataRoot, folderNumber))};
  std::string foldersPath;
  bool noParent = false;
  SplitParentFolder(staging, foldersPath, noParent);
  const int foldersFd = folders.Descriptor();
  // One set aside that another user owns, where the place shows the owners
  // its files have, is that user's to delete: this opening leaves it. Where
  // owners are made up (a share's client), or the look fails, it may be
  // this user's, and the lock is taken to try.
  const auto mayBeThisUsers = [foldersFd](const std::string& name) {
    posix::FileStatus status;
    return !OpenItemShowsTrueOwners(foldersFd) || !posix::StatusAt(foldersFd, name, false, status).Ok() ||
           status.owner == posix::EffectiveUserId();
  };
  try {
    for (const FolderEntry& entry : ListFolderEntriesAt(foldersFd, foldersPath))
      if (std::find(std::begin(left), std::end(left), entry.name) != std::end(left) ||
          ((IsStagingFolderSetAside(stagingName, entry.name) ||
            IsStagingFolderSetAside(upgradeStaging, entry.name)) &&
           mayBeThisUsers(entry.name)))
        return true;
    return false;
  } catch (const KvError&) {
    return true;
  }
}

// Whether nothing at all stands at the name of the data tree's folder of
// folders (or of the system folder above it): no restore of the folder has
// left anything there, nor holds a lock in it. Looked at first, so that an
// opening of a missing folder never waits as for a failure that may pass;
// a link there is something, which the opening then refuses.
bool NoFoldersFolder(const std::string& dataRoot, int folderNumber) {
  std::string folders;
  bool noParent = false;
  SplitParentFolder(FolderRestoreStagingRoot(dataRoot, folderNumber), folders, noParent);
  return LookUpName(folders, false).Absent();
}

}  // namespace

std::string FolderRestoreLockPath(const std::string& dataRoot, int folderNumber) {
  return FolderRestoreStagingRoot(dataRoot, folderNumber) + ".Lck";
}

std::string FolderRestoreLockHeldText() {
  return "Another restore or upgrade of this folder is running, or a job of it is being opened and what an "
         "earlier restore or upgrade left is being put right.  Please try again later.";
}

FolderRestoreLock::~FolderRestoreLock() { Release(); }

bool FolderRestoreLock::Take(std::shared_ptr<const OpenedFoldersFolder> folders, const std::string& dataRoot,
                             int folderNumber, bool waitWhileHeld) {
  Release();
  const OpenedFolder& data = folders->folders;
  RaiseUnlessOpened(data, "Nothing was changed.");
  const std::string shown = FolderRestoreLockPath(dataRoot, folderNumber);
  name_ = FileNameOfPath(shown);
  const RetryPolicy policy = CurrentRetryPolicy();
  const int attempts = waitWhileHeld ? policy.probes : 1;
  bool taken = false;
  for (int attempt = 1; attempt <= attempts && !taken; ++attempt) {
    taken = TryLockFileAt(data.Descriptor(), name_, shown, file_);
    if (!taken && attempt < attempts) {
      RetryPause(policy.probePauseMs);
      if (RetryStopRequested()) break;
    }
  }
  if (!taken) return false;
  folders_ = std::move(folders);
  // Taken in the folder as opened: once another member has moved it from
  // its name, the run would go on in whatever stands there now.
  try {
    data.StopUnlessAtItsName();
  } catch (const KvFolderMovedError& e) {
    Release();
    throw KvFolderMovedError(std::string(e.what()) + "  Nothing was changed.");
  } catch (const KvError&) {
    Release();
    throw;
  }
  return true;
}

std::string FolderRestoreLock::Release() {
  std::string left;
  if (folders_ && file_.IsOpen()) left = ReleaseLockFileAt(folders_->folders.Descriptor(), name_, file_);
  CloseFileIgnoringErrors(file_);
  folders_.reset();
  return left;
}

bool LockFolderRestore(const std::string& dataRoot, int folderNumber, FolderRestoreLock& lock) {
  return lock.Take(std::make_shared<const OpenedFoldersFolder>(dataRoot), dataRoot, folderNumber, true);
}

bool FolderRestoreLockHeld(const std::string& dataRoot, int folderNumber) {
  const std::string shown = FolderRestoreLockPath(dataRoot, folderNumber);
  if (NoFoldersFolder(dataRoot, folderNumber)) return false;
  const OpenedFoldersFolder opened(dataRoot);
  if (!opened.folders.Opened()) {
    try {
      RaiseUnlessOpened(opened.folders, "");
    } catch (const KvError& e) {
      throw KvInOutError(HolderProbeFailedText(shown) + kBlankLine + e.what(), opened.folders.OpenError());
    }
  }
  // Through the hold's own probe: a restore on another computer of a share
  // whose client keeps byte-range locks to itself holds it all the same.
  return LockFileHolderAt(opened.folders.Descriptor(), FileNameOfPath(shown), shown).Held();
}

std::string UnlockFolderRestore(FolderRestoreLock& lock) { return lock.Release(); }

FolderRestoreLockLetGoAtEnd::FolderRestoreLockLetGoAtEnd(FolderRestoreLock& lock) : lock_(lock) {}

FolderRestoreLockLetGoAtEnd::~FolderRestoreLockLetGoAtEnd() {
  try {
    end_.Tell(lock_.Release());
  } catch (const std::exception&) {
  }
}

void RemoveAbandonedFolderRestore(const std::string& dataRoot, int folderNumber) {
  if (NoFoldersFolder(dataRoot, folderNumber)) return;
  const auto opened = std::make_shared<const OpenedFoldersFolder>(dataRoot);
  const OpenedFolder& folders = opened->folders;
  // Nothing at all, or no folder (a link a member put there), at the name
  // of the system folder or of the folder of folders: nothing of a restore
  // lies in it that this opening may reach.
  if (!folders.Opened() && folders.OpenFailedForMove()) return;
  RaiseUnlessOpened(folders, "Nothing was changed.");
  const std::string staging = FolderRestoreStagingRoot(dataRoot, folderNumber);
  const std::string upgradeStaging = FolderUpgradeStagingRoot(dataRoot, folderNumber);
  // Most openings find nothing and leave the lock file unmade.
  if (!AnythingMayLieBeside(folders, dataRoot, folderNumber)) return;
  FolderRestoreLock lock;
  // A restore or upgrade that runs holds the lock: these are its work.
  if (!lock.Take(opened, dataRoot, folderNumber, false)) return;
  // A swap that cannot be settled leaves the folder unfit to open: raised.
  // A spare copy that stays does not: the folder in place serves, and the
  // next opening tries again. Once the folder is whole, what lies beside it
  // is tried once, without the file layer's waits: this user, and any other
  // opening a job of the folder behind our lock, wait for nothing of it.
  (void)FinishInterruptedFolderSwap(dataRoot, folderNumber, SpareRemoval::TriedOnce);
  const ScopedSingleTries once;
  try {
    // A look that fails raises: nothing is decided from it. One kept from
    // this user is another user's, made to convert an old archive: it
    // keeps nothing this user was sent to fetch, and it goes aside.
    bool keepsJobs = false;
    try {
      keepsJobs = LookBelow(folders, staging).IsFolder() &&
                  LookBelow(folders, UnconvertedJobsFolder(staging, folderNumber)).Present();
    } catch (const KvError& e) {
      if (!RefusedForRights(e)) throw;
    }
    // Decided from the folder as opened: cleared only while it stands at
    // its name.
    folders.StopUnlessAtItsName();
    if (!keepsJobs)
      (void)ClearStagingFolder(dataRoot, staging);
    else
      RemoveStagingFoldersSetAside(dataRoot, staging);
  } catch (const KvError&) {
  }
  // The upgrade's staging root holds the record of the jobs it set aside,
  // which tells, once the swap is settled, whether their kept files are the
  // only copy (the folder is the converted one) or copies of jobs the folder
  // still holds, which go. After that it goes, with any copy half converted
  // (the next upgrade starts afresh).
  try {
    folders.StopUnlessAtItsName();
    RemoveJobsSetAsideUnlessStagingKept(dataRoot, folderNumber);
    (void)ClearStagingFolder(dataRoot, upgradeStaging);
  } catch (const KvError&) {
  }
}

void ClearLeftoversOfFolderRestores(const std::string& dataRoot, int folderNumber) {
  ClearFolderSwapLeftovers(dataRoot, folderNumber);
  for (const std::string& staging :
       {FolderRestoreStagingRoot(dataRoot, folderNumber), FolderUpgradeStagingRoot(dataRoot, folderNumber)})
    (void)ClearStagingFolder(dataRoot, staging);
}

}  // namespace kv
