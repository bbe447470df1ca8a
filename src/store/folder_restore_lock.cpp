#include "store/folder_restore_lock.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "platform/file_system_facts.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "shared/call_failure.h"
#include "shared/file_folder_ops.h"
#include "shared/file_name_of_path.h"
#include "shared/file_polling.h"
#include "shared/kv_error.h"
#include "shared/lock_file_hold.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "shared/scope_exit.h"
#include "shared/share_locks.h"
#include "shared/share_mode.h"
#include "store/folder_swap.h"
#include "store/job_paths.h"
#include "store/jobs_set_aside_record.h"
#include "store/lock_file_try.h"
#include "store/staging_folder_clearing.h"

namespace kv {
namespace {

// Whether anything a restore or an upgrade of the folder leaves may lie
// beside it, the staging folders set aside under a random mark
// (staging_folder_clearing.h) among them: one listing of the folder of
// folders, which finds those as no look at a name can. It is on the way of
// every opening of a job, so it opens no more than it lists, reached with
// no link followed at the system folder's name or at its own: the work
// behind the lock opens them again as it needs them. A call that fails
// counts as something there, so that the lock is taken and nothing is
// decided from it; where no folder of folders stands, nothing lies in it.
bool AnythingMayLieBeside(const std::string& dataRoot, int folderNumber) {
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
  const auto noFolderThere = [](int error) { return LookTakesAsAbsent(ClassifyCallFailure(error)); };
  // A path through a descriptor leads to the folder this process holds open,
  // whatever its name now.
  std::string systemPath = dataRoot;
  while (systemPath.size() > 1 && systemPath.back() == '/') systemPath.pop_back();
  const posix::Result system =
      posix::Open(systemPath, posix::kOpenPathOnly | posix::kOpenDirectory |
                                  (posix::IsPathThroughDescriptor(systemPath) ? 0u : posix::kOpenNoFollow));
  if (!system.Ok()) return !noFolderThere(system.error);
  const ScopeExit closeSystem([&system] { posix::Close(static_cast<int>(system.value)); });
  const posix::Result folders =
      posix::OpenAt(static_cast<int>(system.value), FileNameOfPath(foldersPath),
                    posix::kOpenRead | posix::kOpenDirectory | posix::kOpenNoFollow);
  if (!folders.Ok()) return !noFolderThere(folders.error);
  const int foldersFd = static_cast<int>(folders.value);
  const ScopeExit closeFolders([foldersFd] { posix::Close(foldersFd); });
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

}  // namespace

std::string FolderRestoreLockPath(const std::string& dataRoot, int folderNumber) {
  return FolderRestoreStagingRoot(dataRoot, folderNumber) + ".Lck";
}

std::string FolderRestoreLockHeldText() {
  return "Another restore or upgrade of this folder is running, or a job of it is being opened and what an "
         "earlier restore or upgrade left is being put right. Please try again later.";
}

bool FolderRestoreLockHeld(const std::string& dataRoot, int folderNumber) {
  // Through the hold's own probe: a restore on another computer of a share
  // whose client keeps byte-range locks to itself holds it all the same.
  return LockFileHolder(FolderRestoreLockPath(dataRoot, folderNumber)).Held();
}

bool LockFolderRestore(const std::string& dataRoot, int folderNumber, FileVariable& lockFile) {
  const std::string path = FolderRestoreLockPath(dataRoot, folderNumber);
  const RetryPolicy policy = CurrentRetryPolicy();
  for (int attempt = 1; attempt <= policy.probes; ++attempt) {
    if (TryLockFile(path, lockFile)) return true;
    if (attempt < policy.probes) {
      RetryPause(policy.probePauseMs);
      if (RetryStopRequested()) break;
    }
  }
  return false;
}

void UnlockFolderRestore(FileVariable& lockFile) {
  if (lockFile.IsOpen()) ReleaseLockFile(lockFile);
}

void RemoveAbandonedFolderRestore(const std::string& dataRoot, int folderNumber) {
  const std::string staging = FolderRestoreStagingRoot(dataRoot, folderNumber);
  const std::string lockPath = FolderRestoreLockPath(dataRoot, folderNumber);
  const std::string upgradeStaging = FolderUpgradeStagingRoot(dataRoot, folderNumber);
  // Most openings find nothing and leave the lock file unmade.
  if (!AnythingMayLieBeside(dataRoot, folderNumber)) return;
  FileVariable lockFile(FileKind::Untyped);
  // A restore or upgrade that runs holds the lock: these are its work.
  if (!TryLockFile(lockPath, lockFile)) return;
  const ScopeExit unlock([&lockFile] { UnlockFolderRestore(lockFile); });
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
      keepsJobs = FolderNamePresent(staging).Present() &&
                  EntryNamePresent(UnconvertedJobsFolder(staging, folderNumber)).Present();
    } catch (const KvError& e) {
      if (!RefusedForRights(e)) throw;
    }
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
