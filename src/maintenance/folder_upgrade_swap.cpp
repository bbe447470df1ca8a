#include "maintenance/folder_upgrade_swap.h"

#include <cerrno>

#include "maintenance/jobs_set_aside.h"
#include "platform/posix_io.h"
#include "shared/file_folder_ops.h"
#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "store/job_paths.h"

namespace kv {
namespace {

bool PathExists(const std::string& path) {
  posix::FileStatus status;
  return posix::Status(path, false, status).Ok();
}

posix::FileStatus FolderStatus(const std::string& folder) {
  posix::FileStatus status;
  if (posix::Result r = posix::Status(folder, false, status); !r.Ok())
    throw KvInOutError(posix::ErrorText(r.error), r.error);
  return status;
}

// A network drive may acknowledge a rename or an exchange it never carries
// out: the step counts as done only when the name is seen to hold the folder.
void ConfirmFolderAt(const std::string& name, const posix::FileStatus& folder) {
  if (!NameHoldsFolder(name, folder))
    throw KvInOutError("The folder was not moved, although the file system reported it done", EIO);
}

void DeleteFolderTreeIfPresent(const std::string& folder) {
  if (PathExists(folder)) DeleteFolderTree(folder);
}

// Files and subfolders; a link is refused rather than followed or copied as
// a link that the converted folder would then share.
void CopyFolderTree(const std::string& from, const std::string& to) {
  CreateDirectoryVerified(to);
  for (const FolderEntry& entry : ListFolderEntries(from)) {
    const std::string source = from + "/" + entry.name;
    if (entry.isLink) throw KvError("The folder holds a link, which the upgrade does not follow: " + source);
    if (entry.isFolder)
      CopyFolderTree(source, to + "/" + entry.name);
    else
      CopyFileWithRetries(source, to + "/" + entry.name);
  }
}

}  // namespace

bool NameHoldsFolder(const std::string& name, const posix::FileStatus& folder) {
  posix::FileStatus there;
  if (posix::Result r = posix::Status(name, false, there); !r.Ok()) {
    if (r.error == ENOENT) return false;
    throw KvInOutError(posix::ErrorText(r.error), r.error);
  }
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
  const posix::FileStatus complete = FolderStatus(upgraded);
  bool twoSteps = false;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs,
      [&] { return "The converted folder " + upgraded + " could not take the place of " + live + "."; },
      [&] {
        // Exchanging again after an exchange that was made would undo it.
        if (NameHoldsFolder(live, complete)) return;
        posix::Result r = posix::RenameExchange(upgraded, live);
        if (r.error == EINVAL || r.error == ENOSYS) {
          twoSteps = true;
        } else if (!r.Ok()) {
          throw KvInOutError(posix::ErrorText(r.error), r.error);
        } else {
          ConfirmFolderAt(live, complete);
        }
      });
  if (!twoSteps) return upgraded;
  // Between these two renames the folder is missing; RecoverInterruptedFolderUpgrade
  // finishes the swap from the complete copy.
  const std::string replaced = ReplacedFolderPath(dataRoot, folderNumber);
  RenameFolderConfirmed(live, replaced);
  RenameFolderConfirmed(upgraded, live);
  return replaced;
}

void RecoverInterruptedFolderUpgrade(const std::string& dataRoot, int folderNumber) {
  const std::string live = GetFolderDirectory(dataRoot, folderNumber);
  const std::string upgraded = UpgradedFolderPath(dataRoot, folderNumber);
  const std::string replaced = ReplacedFolderPath(dataRoot, folderNumber);
  if (!PathExists(live)) {
    if (PathExists(upgraded))
      RenameFolderConfirmed(upgraded, live);
    else if (PathExists(replaced))
      RenameFolderConfirmed(replaced, live);
  }
  // Jobs set aside by an upgrade whose copy never became the folder are
  // still in the folder.
  RemoveJobsSetAsideByUnfinishedUpgrade(dataRoot, folderNumber);
  // With the folder in place, what is left is either a copy that was never
  // swapped in or the old folder after the swap: neither is needed.
  DeleteFolderTreeIfPresent(upgraded);
  DeleteFolderTreeIfPresent(replaced);
  DeleteFolderTreeIfPresent(FolderUpgradeStagingRoot(dataRoot, folderNumber));
}

FolderUpgradeReport UpgradeFolder(int dataVersion, const std::string& dataRoot, int folderNumber,
                                  const std::string& folderName, const FolderUpgradeControl& control) {
  RecoverInterruptedFolderUpgrade(dataRoot, folderNumber);
  FolderUpgradeReport report;
  report.DataVersion = dataVersion;
  if (dataVersion >= kCurrentDataVersion) return report;

  const std::string live = GetFolderDirectory(dataRoot, folderNumber);
  if (!FolderExists(live)) throw KvError("The folder to be upgraded does not exist: " + live);
  const std::string stagingRoot = FolderUpgradeStagingRoot(dataRoot, folderNumber);
  const std::string upgraded = UpgradedFolderPath(dataRoot, folderNumber);
  std::string old;
  try {
    ForceDirectoriesWithRetries(stagingRoot + "/Data");
    CopyFolderTree(live, GetFolderDirectory(stagingRoot, folderNumber));
    report = ConvertFolderInPlace(dataVersion, stagingRoot, folderNumber, folderName, control);
    if (report.Cancelled) {
      DeleteFolderTree(stagingRoot);
      return report;
    }
    if (!report.JobsSetAside.empty()) {
      JobsSetAsideRecord record(dataRoot, folderNumber,
                                FolderStatus(GetFolderDirectory(stagingRoot, folderNumber)));
      for (UnconvertedJob& job : report.JobsSetAside) {
        job.KeptIn = record.KeepJobAside(dataVersion, folderName, job);
        report.Messages.push_back(JobSetAsideText(job, folderName));
      }
    }
    RenameFolderConfirmed(GetFolderDirectory(stagingRoot, folderNumber), upgraded);
    old = SwapInUpgradedFolder(dataRoot, folderNumber);
  } catch (...) {
    // The folder as it was, and nothing of this attempt beside it.
    try {
      const std::string replaced = ReplacedFolderPath(dataRoot, folderNumber);
      if (!PathExists(live) && PathExists(replaced)) RenameFolderConfirmed(replaced, live);
      // Before the staging root, which holds the record of them.
      RemoveJobsSetAsideByUnfinishedUpgrade(dataRoot, folderNumber);
      DeleteFolderTreeIfPresent(stagingRoot);
      DeleteFolderTreeIfPresent(upgraded);
    } catch (const std::exception&) {
      // RecoverInterruptedFolderUpgrade puts it right on the next attempt.
    }
    throw;
  }
  try {
    DeleteFolderTree(old);
    DeleteFolderTree(stagingRoot);
  } catch (const std::exception&) {
    // The converted folder is in place; the next upgrade removes what is left.
  }
  return report;
}

}  // namespace kv
