#include "maintenance/jobs_set_aside.h"

#include "maintenance/folder_upgrade_swap.h"
#include "maintenance/old_job_names.h"
#include "maintenance/upgrade_files.h"
#include "shared/ansi_codec.h"
#include "shared/atomic_file_save.h"
#include "shared/file_folder_ops.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/retrying_file_ops.h"
#include "shared/save_in_opened_folder.h"
#include "store/data_tree.h"
#include "store/folder_swap.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// One of the job's files as it was before the upgrade, and the name the
// conversion gave it in the staging copy (another for the names of versions
// that named job files by a job character).
struct KeptJobFile {
  std::string Name;
  std::string StagedName;
};

// The job's files in the folder as they are before the upgrade: by their
// suffix, and for versions that named them by a job character by those names.
std::vector<KeptJobFile> OriginalJobFiles(int dataVersion, const std::string& dataRoot, int folderNumber,
                                          int jobNumber) {
  const FolderFileNames files(GetFolderDirectory(dataRoot, folderNumber));
  std::vector<KeptJobFile> kept;
  for (const std::string& name : files.Names()) {
    if (JobNumberOfFileName(name) == jobNumber && !IsJobLockFileName(name)) kept.push_back({name, name});
  }
  const FolderUpgradeSteps steps = UpgradeStepsForVersion(dataVersion);
  if (steps.RenameOldJobFiles && jobNumber <= steps.JobSlots) {
    for (const std::string& current : JobFileNamesOfOldVersions(dataRoot, folderNumber, jobNumber)) {
      const std::string old = files.Find(FileNameOfPath(OldStyleJobFileName(current, jobNumber)));
      if (!old.empty()) kept.push_back({old, FileNameOfPath(current)});
    }
  }
  return kept;
}

bool EndsFileName(char c) { return c == ' ' || c == ':' || c == ',' || c == '"' || c == '\r' || c == '\n'; }

// The reason names the job's files where the conversion read them, in the
// staging folder, which is gone once the upgrade ends: each such file is
// named where it is kept instead, under its name from before.
std::string ReasonNamingKeptFiles(std::string reason, const std::string& stagedFolder,
                                  const std::string& aside, const std::vector<KeptJobFile>& files) {
  const std::string prefix = stagedFolder + "/";
  for (std::size_t at = reason.find(prefix); at != std::string::npos; at = reason.find(prefix, at)) {
    std::size_t end = at + prefix.size();
    while (end < reason.size() && !EndsFileName(reason[end])) ++end;
    // A trailing full stop ends the sentence, not the name.
    if (end > at + prefix.size() && reason[end - 1] == '.') --end;
    const std::string staged = reason.substr(at + prefix.size(), end - at - prefix.size());
    std::string kept = staged;
    for (const KeptJobFile& file : files)
      if (AsciiLowerCase(file.StagedName) == AsciiLowerCase(staged)) kept = file.Name;
    const std::string named = aside + "/" + kept;
    reason.replace(at, end - at, named);
    at += named.size();
  }
  return reason;
}

}  // namespace

JobsSetAsideRecord::JobsSetAsideRecord(std::string dataRoot, int folderNumber, std::string convertedMark)
    : dataRoot_(std::move(dataRoot)), folderNumber_(folderNumber), convertedMark_(std::move(convertedMark)) {}

void JobsSetAsideRecord::Save() const {
  SaveFileAtomically(FolderUpgradeSetAsideRecordPath(dataRoot_, folderNumber_),
                     JobsSetAsideRecordText(convertedMark_, places_));
}

std::string JobsSetAsideRecord::KeepJobAside(int dataVersion, const std::string& folderName,
                                             UnconvertedJob& job) {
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
  const std::vector<KeptJobFile> files =
      OriginalJobFiles(dataVersion, dataRoot_, folderNumber_, job.JobNumber);
  for (const KeptJobFile& file : files)
    CopyFileWithRetries(folder + "/" + file.Name, aside + "/" + file.Name);
  job.Reason = ReasonNamingKeptFiles(
      job.Reason, GetFolderDirectory(FolderUpgradeStagingRoot(dataRoot_, folderNumber_), folderNumber_),
      aside, files);
  WriteJobSetAsideNote(dataRoot_, aside, dataVersion, folderName, folderNumber_, job);
  return aside;
}

void WriteJobSetAsideNote(const std::string& dataRoot, const std::string& place, int dataVersion,
                          const std::string& folderName, int folderNumber, const UnconvertedJob& job) {
  const OpenedFolderBelowData aside(dataRoot, place);
  SaveFileInFolderAt(aside.Folder().Descriptor(), place, "Job.Txt",
                     "Job: " + job.JobName + "\r\nFolder: " + folderName + " (" +
                         FileNameOfPath(GetFolderDirectory("", folderNumber)) + ")\r\nData version: " +
                         std::to_string(dataVersion) + "\r\nReason: " + job.Reason + "\r\n",
                     [&] { aside.Folder().StopUnlessAtItsName(); });
}

void MoveJobSetAside(const std::string& dataRoot, UnconvertedJob& job, const std::string& place,
                     int dataVersion, const std::string& folderName, int folderNumber) {
  // Both places lie below the data tree's folder of folders, which every
  // member may write: the move goes between the folders as opened from it.
  MoveFolderWithinDataTree(dataRoot, job.KeptIn, place);
  const std::string from = job.KeptIn + "/";
  for (std::size_t at = job.Reason.find(from); at != std::string::npos; at = job.Reason.find(from, at)) {
    job.Reason.replace(at, from.size(), place + "/");
    at += place.size() + 1;
  }
  job.KeptIn = place;
  WriteJobSetAsideNote(dataRoot, place, dataVersion, folderName, folderNumber, job);
}

}  // namespace kv
