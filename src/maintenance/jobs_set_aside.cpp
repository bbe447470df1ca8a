#include "maintenance/jobs_set_aside.h"

#include <cerrno>
#include <charconv>
#include <optional>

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

const std::string kLineBreak = "\r\n";
const std::string kCopyLabel = "Converted folder: ";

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

bool ParseNumber(std::string_view text, std::uint64_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Only a plain name inside the folder of kept jobs is ever removed.
bool IsPlaceName(const std::string& name) {
  return name.compare(0, 4, "Job_") == 0 && name.find('/') == std::string::npos;
}

struct RecordRead {
  posix::FileStatus convertedCopy;
  std::vector<std::string> places;
};

// The record as written; nothing when it is missing or does not read as one
// (then nothing is known about the places, and nothing is removed).
std::optional<RecordRead> ReadRecord(const std::string& path) {
  if (FileExists(path).Absent()) return std::nullopt;
  const std::string text = ReadWholeUpgradeFile(path, 1 << 20);
  RecordRead record;
  std::size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    std::size_t end = text.find(kLineBreak, at);
    if (end == std::string::npos) return std::nullopt;  // every line ends with a line break
    const std::string line = text.substr(at, end - at);
    at = end + kLineBreak.size();
    if (first) {
      first = false;
      const std::size_t blank = line.find(' ', kCopyLabel.size());
      if (line.compare(0, kCopyLabel.size(), kCopyLabel) != 0 || blank == std::string::npos ||
          !ParseNumber(std::string_view(line).substr(kCopyLabel.size(), blank - kCopyLabel.size()),
                       record.convertedCopy.device) ||
          !ParseNumber(std::string_view(line).substr(blank + 1), record.convertedCopy.inode)) {
        return std::nullopt;
      }
      record.convertedCopy.type = posix::FileType::Directory;
    } else if (IsPlaceName(line)) {
      record.places.push_back(line);
    } else {
      return std::nullopt;
    }
  }
  if (first) return std::nullopt;
  return record;
}

}  // namespace

JobsSetAsideRecord::JobsSetAsideRecord(std::string dataRoot, int folderNumber,
                                       const posix::FileStatus& convertedCopy)
    : dataRoot_(std::move(dataRoot)), folderNumber_(folderNumber), convertedCopy_(convertedCopy) {}

void JobsSetAsideRecord::Save() const {
  std::string text = kCopyLabel + std::to_string(convertedCopy_.device) + " " +
                     std::to_string(convertedCopy_.inode) + kLineBreak;
  for (const std::string& place : places_) text += place + kLineBreak;
  SaveFileAtomically(FolderUpgradeSetAsideRecordPath(dataRoot_, folderNumber_), text);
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

void RemoveJobsSetAsideByUnfinishedUpgrade(const std::string& dataRoot, int folderNumber) {
  const std::optional<RecordRead> record =
      ReadRecord(FolderUpgradeSetAsideRecordPath(dataRoot, folderNumber));
  if (!record) return;
  const std::string live = GetFolderDirectory(dataRoot, folderNumber);
  if (FolderExists(live).Absent() || NameHoldsFolder(live, record->convertedCopy)) return;
  const std::string kept = UnconvertedJobsFolder(dataRoot, folderNumber);
  for (const std::string& place : record->places) {
    if (FolderExists(kept + "/" + place).Present()) DeleteFolderTree(kept + "/" + place);
  }
  if (FolderExists(kept).Present() && FolderIsEmpty(kept)) RemoveDirectoryVerified(kept);
}

}  // namespace kv
