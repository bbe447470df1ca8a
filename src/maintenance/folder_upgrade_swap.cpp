#include "maintenance/folder_upgrade_swap.h"

#include <cerrno>

#include "maintenance/old_job_names.h"
#include "maintenance/upgrade_files.h"
#include "platform/posix_io.h"
#include "shared/atomic_file_save.h"
#include "shared/file_folder_ops.h"
#include "shared/file_polling.h"
#include "shared/kv_error.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "store/job_paths.h"

namespace kv {
namespace {

posix::FileStatus FolderStatus(const std::string& folder) {
  posix::FileStatus status;
  if (!LookUpName(folder, false, status))
    throw KvInOutError("The folder " + folder + " does not exist.", ENOENT);
  return status;
}

// Whether name (not followed if a link) is that very folder: same device
// and inode. A missing name gives false; a failure to look raises, once:
// the callers' retries try again.
bool NameHoldsFolder(const std::string& name, const posix::FileStatus& folder) {
  posix::FileStatus there;
  if (posix::Result r = posix::Status(name, false, there); !r.Ok()) {
    if (ClassifyLookFailure(r.error) == LookFailure::Absent) return false;
    throw KvInOutError(FileLookFailedText(name) + ": " + posix::ErrorText(r.error), r.error);
  }
  return there.type == posix::FileType::Directory && there.device == folder.device &&
         there.inode == folder.inode;
}

// A network drive may acknowledge a rename or an exchange it never carries
// out: the step counts as done only when the name is seen to hold the folder.
void ConfirmFolderAt(const std::string& name, const posix::FileStatus& folder) {
  if (!NameHoldsFolder(name, folder))
    throw KvInOutError("The folder was not moved, although the file system reported it done", EIO);
}

void DeleteFolderTreeIfPresent(const std::string& folder) {
  if (EntryNamePresent(folder)) DeleteFolderTree(folder);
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

bool IsJobLockFile(const std::string& name) {
  return name.size() == 12 && name.compare(0, 4, "Job_") == 0 && name.compare(8, 4, ".Lck") == 0;
}

// The job's files in the folder as they are before the upgrade: by their
// suffix, and for versions that named them by a job character by those names.
std::vector<std::string> OriginalJobFileNames(int dataVersion, const std::string& dataRoot, int folderNumber,
                                              int jobNumber) {
  const FolderFileNames files(GetFolderDirectory(dataRoot, folderNumber));
  std::vector<std::string> names;
  for (const std::string& name : files.Names()) {
    if (JobNumberOfFileName(name) == jobNumber && !IsJobLockFile(name)) names.push_back(name);
  }
  const FolderUpgradeSteps steps = UpgradeStepsForVersion(dataVersion);
  if (steps.RenameOldJobFiles && jobNumber <= steps.JobSlots) {
    for (const std::string& current : JobFileNamesOfOldVersions(dataRoot, folderNumber, jobNumber)) {
      const std::string old = files.Find(FileNameOfPath(OldStyleJobFileName(current, jobNumber)));
      if (!old.empty()) names.push_back(old);
    }
  }
  return names;
}

// Copies the job's files from before the upgrade beside the folder, with a
// note of what they are; returns the folder they are in.
std::string KeepJobAside(int dataVersion, const std::string& dataRoot, int folderNumber,
                         const std::string& folderName, const UnconvertedJob& job) {
  ForceDirectoriesWithRetries(UnconvertedJobsFolder(dataRoot, folderNumber));
  std::string aside;
  for (int attempt = 1;; ++attempt) {
    aside = UnconvertedJobFolderPath(dataRoot, folderNumber, job.JobNumber, attempt);
    if (!EntryNamePresent(aside)) break;
  }
  CreateDirectoryVerified(aside);
  const std::string folder = GetFolderDirectory(dataRoot, folderNumber);
  for (const std::string& name : OriginalJobFileNames(dataVersion, dataRoot, folderNumber, job.JobNumber)) {
    CopyFileWithRetries(folder + "/" + name, aside + "/" + name);
  }
  SaveFileAtomically(aside + "/Job.Txt", "Job: " + job.JobName + "\r\nFolder: " + folderName + " (" +
                                             FileNameOfPath(folder) +
                                             ")\r\nData version: " + std::to_string(dataVersion) +
                                             "\r\nReason: " + job.Reason + "\r\n");
  return aside;
}

}  // namespace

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
  if (!EntryNamePresent(live)) {
    if (EntryNamePresent(upgraded))
      RenameFolderConfirmed(upgraded, live);
    else if (EntryNamePresent(replaced))
      RenameFolderConfirmed(replaced, live);
  }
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
    for (UnconvertedJob& job : report.JobsSetAside) {
      job.KeptIn = KeepJobAside(dataVersion, dataRoot, folderNumber, folderName, job);
      report.Messages.push_back(JobSetAsideText(job, folderName));
    }
    RenameFolderConfirmed(GetFolderDirectory(stagingRoot, folderNumber), upgraded);
    old = SwapInUpgradedFolder(dataRoot, folderNumber);
  } catch (...) {
    // The folder as it was, and nothing of this attempt beside it.
    try {
      const std::string replaced = ReplacedFolderPath(dataRoot, folderNumber);
      if (!EntryNamePresent(live) && EntryNamePresent(replaced)) RenameFolderConfirmed(replaced, live);
      DeleteFolderTreeIfPresent(stagingRoot);
      DeleteFolderTreeIfPresent(upgraded);
      for (const UnconvertedJob& job : report.JobsSetAside) {
        if (!job.KeptIn.empty()) DeleteFolderTreeIfPresent(job.KeptIn);
      }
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
