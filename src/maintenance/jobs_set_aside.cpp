#include "maintenance/jobs_set_aside.h"

#include "maintenance/folder_upgrade_swap.h"
#include "maintenance/old_job_names.h"
#include "maintenance/upgrade_files.h"
#include "shared/atomic_file_save.h"
#include "shared/file_folder_ops.h"
#include "shared/kv_error.h"
#include "shared/retrying_file_ops.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// The job's files in the folder as they are before the upgrade: by their
// suffix, and for versions that named them by a job character by those names.
std::vector<std::string> OriginalJobFileNames(int dataVersion, const std::string& dataRoot, int folderNumber,
                                              int jobNumber) {
  const FolderFileNames files(GetFolderDirectory(dataRoot, folderNumber));
  std::vector<std::string> names;
  for (const std::string& name : files.Names()) {
    if (JobNumberOfFileName(name) == jobNumber && !IsJobLockFileName(name)) names.push_back(name);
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

}  // namespace

JobsSetAsideRecord::JobsSetAsideRecord(std::string dataRoot, int folderNumber,
                                       const posix::FileStatus& convertedCopy)
    : dataRoot_(std::move(dataRoot)), folderNumber_(folderNumber), convertedCopy_(convertedCopy) {}

void JobsSetAsideRecord::Save() const {
  SaveFileAtomically(FolderUpgradeSetAsideRecordPath(dataRoot_, folderNumber_),
                     JobsSetAsideRecordText(convertedCopy_, places_));
}

std::string JobsSetAsideRecord::KeepJobAside(int dataVersion, const std::string& folderName,
                                             const UnconvertedJob& job) {
  std::string aside;
  for (int attempt = 1;; ++attempt) {
    aside = UnconvertedJobFolderPath(dataRoot_, folderNumber_, job.JobNumber, attempt);
    if (FolderExists(aside).Absent() && FileExists(aside).Absent()) break;
  }
  // Recorded before anything of it exists, the folder of kept jobs included:
  // a copy cut short is never left unrecorded.
  places_.push_back(FileNameOfPath(aside));
  Save();
  ForceDirectoriesWithRetries(UnconvertedJobsFolder(dataRoot_, folderNumber_));
  CreateDirectoryVerified(aside);
  const std::string folder = GetFolderDirectory(dataRoot_, folderNumber_);
  for (const std::string& name : OriginalJobFileNames(dataVersion, dataRoot_, folderNumber_, job.JobNumber)) {
    CopyFileWithRetries(folder + "/" + name, aside + "/" + name);
  }
  SaveFileAtomically(aside + "/Job.Txt", "Job: " + job.JobName + "\r\nFolder: " + folderName + " (" +
                                             FileNameOfPath(folder) +
                                             ")\r\nData version: " + std::to_string(dataVersion) +
                                             "\r\nReason: " + job.Reason + "\r\n");
  return aside;
}

}  // namespace kv
