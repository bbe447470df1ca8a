#include "maintenance/jobs_set_aside.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "files/copy_into_opened_folder.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/retry_loop.h"
#include "files/retry_policy.h"
#include "files/save_in_opened_folder.h"
#include "maintenance/folder_upgrade_swap.h"
#include "maintenance/old_job_names.h"
#include "maintenance/upgrade_files.h"
#include "platform/group_access.h"
#include "platform/posix_io.h"
#include "shared/ansi_codec.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "store/data_tree.h"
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

// The names of the folder of kept jobs beside the folder, and of a job's
// place in it, for the attempt-th place of that job.
std::string KeptJobsFolderName(int folderNumber) {
  return FileNameOfPath(UnconvertedJobsFolder("", folderNumber));
}
std::string PlaceName(int folderNumber, int jobNumber, int attempt) {
  return FileNameOfPath(UnconvertedJobFolderPath("", folderNumber, jobNumber, attempt));
}

// The job's files in the folder as they are before the upgrade, listed in
// the folder as opened: by their suffix, and for versions that named them by
// a job character by those names.
std::vector<KeptJobFile> OriginalJobFiles(int dataVersion, const OpenedFolder& folder, int folderNumber,
                                          int jobNumber) {
  folder.StopUnlessAtItsName();
  const FolderFileNames files(folder.Path(), ListFolderEntriesAt(folder.Descriptor(), folder.Path()));
  std::vector<KeptJobFile> kept;
  for (const std::string& name : files.Names()) {
    if (JobNumberOfFileName(name) == jobNumber && !IsJobLockFileName(name)) kept.push_back({name, name});
  }
  const FolderUpgradeSteps steps = UpgradeStepsForVersion(dataVersion);
  if (steps.RenameOldJobFiles && jobNumber <= steps.JobSlots) {
    // Only the files' names count: the tree they are built in is any.
    for (const std::string& current : JobFileNamesOfOldVersions("", folderNumber, jobNumber)) {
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

std::string JobSetAsideNoteText(int dataVersion, const std::string& folderName, int folderNumber,
                                const UnconvertedJob& job) {
  return "Job: " + job.JobName + "\r\nFolder: " + folderName + " (" +
         FileNameOfPath(GetFolderDirectory("", folderNumber)) +
         ")\r\nData version: " + std::to_string(dataVersion) + "\r\nReason: " + job.Reason + "\r\n";
}

// The folder of kept jobs in the folder of folders as opened, made there
// when missing; never through a link at its name.
std::unique_ptr<OpenedFolder> OpenKeptJobsFolder(const OpenedFolder& folders, int folderNumber) {
  const std::string name = KeptJobsFolderName(folderNumber);
  folders.StopUnlessAtItsName();
  folders.MakeFolderIfMissing(name);
  auto kept = std::make_unique<OpenedFolder>(folders, name);
  RaiseUnlessOpenedBelowData(*kept);
  return kept;
}

// The first place of the job at whose name nothing stands in the folder of
// kept jobs (kept: null while that folder is missing).
std::string FreePlace(const OpenedFolder* kept, int folderNumber, int jobNumber) {
  for (int attempt = 1;; ++attempt) {
    const std::string place = PlaceName(folderNumber, jobNumber, attempt);
    if (kept == nullptr || LookUpNameAt(kept->Descriptor(), place, kept->Path() + "/" + place).Absent())
      return place;
  }
}

// Makes the place in the folder of kept jobs, where nothing may stand: a
// name another user took meanwhile is theirs, and nothing is written in it.
void MakePlace(const OpenedFolder& kept, const std::string& place) {
  const std::string shown = kept.Path() + "/" + place;
  RetryWhileFailureCanPass(&RetryPolicy::shortPauseMs, [&] {
    kept.StopUnlessAtItsName();
    const posix::Result made = posix::MakeDirectoryAt(kept.Descriptor(), place);
    if (!made.Ok())
      throw KvInOutError("Could not create directory " + shown + ": " + posix::ErrorText(made.error),
                         made.error);
  });
}

// Moves the folder name out of from into to as place, never over anything
// that stands there, and seen done: a network drive may acknowledge a rename
// it never carried out. Before each try it stops once to no longer stands
// at its name.
void MoveFolderInto(const OpenedFolder& from, const std::string& name, const OpenedFolder& to,
                    const std::string& place) {
  const std::string source = from.Path() + "/" + name;
  const std::string target = to.Path() + "/" + place;
  const NameLook moving = LookUpNameAt(from.Descriptor(), name, source);
  if (!moving.IsFolder()) throw KvInOutError("The folder " + source + " does not exist.", ENOENT);
  const auto holdsIt = [&] {
    const posix::FileStatus there = LookUpNameOnceAt(to.Descriptor(), place, target).Status();
    return there.type == posix::FileType::Directory && there.device == moving.Status().device &&
           there.inode == moving.Status().inode;
  };
  try {
    RetryWhileFailureCanPass(&RetryPolicy::shortPauseMs, [&] {
      to.StopUnlessAtItsName();
      if (holdsIt()) return;  // an earlier try did it after all
      if (const posix::Result r = posix::RenameNoReplaceAt(from.Descriptor(), name, to.Descriptor(), place);
          !r.Ok())
        throw KvInOutError(posix::ErrorText(r.error), r.error);
      if (!holdsIt())
        throw KvInOutError("The folder was not moved, although the file system reported it done", EIO);
    });
  } catch (const KvFolderMovedError&) {
    throw;
  } catch (KvError& e) {
    e.SetMessage("The folder " + source + " could not be renamed to " + target + ". " + e.Message());
    throw;
  }
}

}  // namespace

JobsSetAsideRecord::JobsSetAsideRecord(const OpenedFolder& folders, const OpenedFolder& folder,
                                       const OpenedFolder& stagingRoot, int folderNumber,
                                       std::string convertedMark)
    : folders_(folders),
      folder_(folder),
      stagingRoot_(stagingRoot),
      folderNumber_(folderNumber),
      convertedMark_(std::move(convertedMark)) {}

void JobsSetAsideRecord::Save() const {
  SaveFileIntoOpenedFolder(stagingRoot_, FileNameOfPath(FolderUpgradeSetAsideRecordPath("", folderNumber_)),
                           JobsSetAsideRecordText(convertedMark_, places_));
}

std::string JobsSetAsideRecord::KeepJobAside(int dataVersion, const std::string& folderName,
                                             UnconvertedJob& job) {
  // The place is chosen free in the folder of kept jobs as it stands (any
  // while it is missing), looked at through no link.
  if (!kept_) {
    const std::string name = KeptJobsFolderName(folderNumber_);
    folders_.StopUnlessAtItsName();
    if (LookUpNameAt(folders_.Descriptor(), name, folders_.Path() + "/" + name).IsFolder()) {
      kept_ = std::make_unique<OpenedFolder>(folders_, name);
      RaiseUnlessOpenedBelowData(*kept_);
    }
  }
  const std::string place = FreePlace(kept_.get(), folderNumber_, job.JobNumber);
  // Recorded before anything of it exists, the folder of kept jobs included:
  // a copy cut short is never left unrecorded.
  places_.push_back(place);
  Save();
  if (!kept_) kept_ = OpenKeptJobsFolder(folders_, folderNumber_);
  MakePlace(*kept_, place);
  const OpenedFolder aside(*kept_, place);
  RaiseUnlessOpenedBelowData(aside);
  const std::vector<KeptJobFile> files = OriginalJobFiles(dataVersion, folder_, folderNumber_, job.JobNumber);
  for (const KeptJobFile& file : files) {
    RetryWhileFailureCanPass(&RetryPolicy::longPauseMs, [&] {
      CopyFileBetweenOpenedFolders(folder_, file.Name, aside, file.Name, GroupSharedMode(0644, false));
    });
  }
  job.Reason = ReasonNamingKeptFiles(job.Reason, GetFolderDirectory(stagingRoot_.Path(), folderNumber_),
                                     aside.Path(), files);
  SaveFileIntoOpenedFolder(aside, "Job.Txt",
                           JobSetAsideNoteText(dataVersion, folderName, folderNumber_, job));
  return aside.Path();
}

std::string JobsSetAsideRecord::LeftText() const {
  if (places_.empty() || !kept_) return {};
  return "  The copies of the jobs it had begun to set aside stay in " + kept_->CurrentPath() + ".";
}

void DeleteJobsSetAsideRecord(const OpenedFolder& stagingRoot, int folderNumber) {
  RaiseUnlessOpenedBelowData(stagingRoot);
  DeleteFileInFolderAt(stagingRoot.Descriptor(), stagingRoot.Path(),
                       FileNameOfPath(FolderUpgradeSetAsideRecordPath("", folderNumber)),
                       [&stagingRoot] { stagingRoot.StopUnlessAtItsName(); });
}

void WriteJobSetAsideNote(const std::string& dataRoot, const std::string& place, int dataVersion,
                          const std::string& folderName, int folderNumber, const UnconvertedJob& job) {
  const OpenedFolderBelowData aside(dataRoot, place);
  SaveFileIntoOpenedFolder(aside.Folder(), "Job.Txt",
                           JobSetAsideNoteText(dataVersion, folderName, folderNumber, job));
}

void MoveJobsSetAsideBesideFolder(const OpenedFolder& folders, const OpenedFolder& stagingRoot,
                                  int folderNumber, const std::string& folderName,
                                  FolderUpgradeReport& report) {
  if (report.JobsSetAside.empty()) return;
  // The last messages are those about the jobs set aside, naming where the
  // staging root kept them; they are made again with the new place.
  const std::size_t messages = std::min(report.Messages.size(), report.JobsSetAside.size());
  report.Messages.resize(report.Messages.size() - messages);
  // Where the restore's conversion kept them, in the staging root as made.
  const OpenedFolder staged(
      stagingRoot,
      UnconvertedJobsFolder(stagingRoot.Path(), folderNumber).substr(stagingRoot.Path().size() + 1));
  RaiseUnlessOpenedBelowData(staged);
  const std::unique_ptr<OpenedFolder> kept = OpenKeptJobsFolder(folders, folderNumber);
  for (UnconvertedJob& job : report.JobsSetAside) {
    const std::string name = FileNameOfPath(job.KeptIn);
    if (job.KeptIn == staged.Path() + "/" + name &&
        LookUpNameAt(staged.Descriptor(), name, staged.Path() + "/" + name).Present()) {
      const std::string place = FreePlace(kept.get(), folderNumber, job.JobNumber);
      MoveFolderInto(staged, name, *kept, place);
      const OpenedFolder aside(*kept, place);
      RaiseUnlessOpenedBelowData(aside);
      const std::string from = job.KeptIn + "/";
      for (std::size_t at = job.Reason.find(from); at != std::string::npos; at = job.Reason.find(from, at)) {
        job.Reason.replace(at, from.size(), aside.Path() + "/");
        at += aside.Path().size() + 1;
      }
      job.KeptIn = aside.Path();
      SaveFileIntoOpenedFolder(aside, "Job.Txt",
                               JobSetAsideNoteText(report.DataVersion, folderName, folderNumber, job));
    }
    report.Messages.push_back(JobSetAsideText(job, folderName));
  }
}

}  // namespace kv
