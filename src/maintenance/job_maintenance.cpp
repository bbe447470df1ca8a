#include "maintenance/job_maintenance.h"

#include <exception>
#include <memory>
#include <string>

#include "files/file_variable.h"
#include "files/opened_folder.h"
#include "files/retrying_file_ops.h"
#include "files/share_locks.h"
#include "hold/lock_file_hold.h"
#include "shared/ansi_codec.h"
#include "shared/blank_line.h"
#include "shared/file_error_messages.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "shared/string_routines.h"
#include "shared/told_at_normal_end.h"
#include "shared/user_messages.h"
#include "store/data_tree.h"
#include "store/job_files.h"
#include "store/job_list_name.h"
#include "store/job_lists.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "store/lists_in_opened_folder.h"
#include "store/lock_file_try.h"

namespace kv {
namespace {

bool IsOpenJob(const TFolderAndJobCombo& openJob, int folderNumber, int jobNumber) {
  return openJob.Folder.Index == folderNumber && openJob.Job.Index == jobNumber;
}

// The folder, opened beneath the data root's folder of folders with no link
// followed: the job list is held, and a job's files deleted, in the folder
// checked, never where a link another member put at a name on the way
// leads. Null after the error dialog when it cannot be opened.
std::unique_ptr<const OpenedFolderBelowData> OpenFolderOfJobs(const std::string& dataRoot, int folderNumber) {
  try {
    return std::make_unique<const OpenedFolderBelowData>(dataRoot,
                                                         GetFolderDirectory(dataRoot, folderNumber));
  } catch (const KvError& e) {
    ShowErrorMessage(e.what());
    return nullptr;
  }
}

// Reads the folder's job list and holds it; false after the file layer's
// dialog when it cannot be had.
bool HoldJobList(const OpenedFolder& folder, FileVariable& file, TJobList& jobs) {
  int used = 0;
  int free = 0;
  const int code = ReadJobListIn(file, folder, jobs, used, free, true);
  if (code == kFileOpenDone) return true;
  if (code == kFileOpenInUse)
    ShowFileInUseMessage(kJobListName);
  else
    ShowFileOpenError(kJobListName, code);
  return false;
}

// The job's hold, taken in the folder as opened and kept while the job's
// name or files change: a program that opens the job meanwhile finds it
// held and is refused, rather than opening a job whose files then go or
// whose name changes under it. Let go of (its lock file deleted while still
// ours) when the work ends, however it ends. A lock file that could not be
// removed keeps the other computers out until its lease has run out: told
// to the user when the work ends normally. While a failure ends it, that
// failure is what the user is told, and the release keeps quiet.
class JobHeldForChange {
 public:
  JobHeldForChange(const OpenedFolder& folder, int jobNumber)
      : folder_(folder), name_(FileNameOfPath(JobLockFilePathUnder({}, 0, jobNumber))) {}
  ~JobHeldForChange() {
    if (!lock_.IsOpen()) return;
    std::string left;
    try {
      left = ReleaseLockFileAt(folder_.Descriptor(), name_, lock_);
    } catch (const std::exception&) {
      CloseFileIgnoringErrors(lock_);
    }
    end_.Tell(left);
  }
  JobHeldForChange(const JobHeldForChange&) = delete;
  JobHeldForChange& operator=(const JobHeldForChange&) = delete;

  // One try through the file layer's retry rule: false while a program
  // holds the job; a failure that does not pass raises naming the lock file.
  bool Take() { return TryLockFileAt(folder_.Descriptor(), name_, folder_.Path() + "/" + name_, lock_); }

 private:
  const OpenedFolder& folder_;
  std::string name_;
  FileVariable lock_{FileKind::Untyped};
  const ToldAtNormalEnd end_;
};

}  // namespace

bool RenameJobOfFolder(const std::string& dataRoot, int folderNumber, const std::string& shownFolderName,
                       int jobNumber, const std::string& shownJobName, const std::string& typedName,
                       TFolderAndJobCombo& openJob) {
  const std::string name = TrimSpaces(typedName);
  if (name.empty()) {
    ShowErrorMessage("A blank job name is not acceptable.");
    return false;
  }
  if (name.size() > static_cast<std::size_t>(kMaxJobNameLength)) {
    ShowErrorMessage("This name exceeds the maximum of " + std::to_string(kMaxJobNameLength) +
                     " characters.");
    return false;
  }
  if (!ListNameIsStorable(name)) {
    ShowErrorMessage(
        "The job name contains a character that cannot be stored in a job name.  Please choose another "
        "name.");
    return false;
  }
  if (SelectedFolderNoLongerExists(dataRoot, shownFolderName, folderNumber)) return false;
  if (jobNumber < 1) {
    BeepOnce();
    return false;
  }
  if (SelectedJobNoLongerExists(dataRoot, folderNumber, shownJobName, jobNumber)) return false;

  const auto opened = OpenFolderOfJobs(dataRoot, folderNumber);
  if (!opened) return false;
  const OpenedFolder& folder = opened->Folder();
  FileVariable file(FileKind::Untyped);
  TJobList jobs;
  if (!HoldJobList(folder, file, jobs)) return false;
  // The held list is closed at the end unless a writer already did.
  const ScopeExit closeAtEnd([&file] { CloseFileIgnoringErrors(file); });
  // The open job is ours and already held; any other is held until the list
  // is written.
  JobHeldForChange held(folder, jobNumber);
  if (!IsOpenJob(openJob, folderNumber, jobNumber) && !held.Take()) {
    ShowJobInUseMessage();
    return false;
  }
  const std::string upperName = AnsiUpperCase(name);
  for (int slot = 1; slot <= kListSlotCount; ++slot) {
    if (slot == jobNumber) continue;
    if (AnsiUpperCase(jobs[static_cast<std::size_t>(slot - 1)].Name) == upperName) {
      ShowErrorMessage("This name is already assigned to another job in this folder.");
      return false;
    }
  }
  TJob& job = jobs[static_cast<std::size_t>(jobNumber - 1)];
  if (job.Name == name) return false;
  job.Name = name;
  folder.StopUnlessAtItsName();
  WriteJobListIn(file, jobs, folder, true, true);
  if (IsOpenJob(openJob, folderNumber, jobNumber)) openJob.Job.Name = name;
  return true;
}

bool DeleteJobOfFolder(const std::string& dataRoot, int folderNumber, const std::string& shownFolderName,
                       int jobNumber, const std::string& shownJobName, const TFolderAndJobCombo& openJob) {
  if (SelectedFolderNoLongerExists(dataRoot, shownFolderName, folderNumber)) return false;
  if (jobNumber < 1) {
    BeepOnce();
    return false;
  }
  if (SelectedJobNoLongerExists(dataRoot, folderNumber, shownJobName, jobNumber)) return false;

  const auto opened = OpenFolderOfJobs(dataRoot, folderNumber);
  if (!opened) return false;
  const OpenedFolder& folder = opened->Folder();
  FileVariable file(FileKind::Untyped);
  TJobList jobs;
  if (!HoldJobList(folder, file, jobs)) return false;
  // The held list is closed at the end unless a writer already did.
  const ScopeExit closeAtEnd([&file] { CloseFileIgnoringErrors(file); });
  if (IsOpenJob(openJob, folderNumber, jobNumber)) {
    ShowErrorMessage("You cannot delete the currently-open job.");
    return false;
  }
  // Held from before the question until its files are gone.
  JobHeldForChange held(folder, jobNumber);
  if (!held.Take()) {
    ShowJobInUseMessage();
    return false;
  }
  const std::string jobName = jobs[static_cast<std::size_t>(jobNumber - 1)].Name;
  if (!AskYesNo("The job " + jobName + " is about to be deleted." + kBlankLine +
                    "Are you sure you want to delete it?",
                MessageButton::No))
    return false;
  // The job leaves the list first; the list stays held until its files are
  // gone, so nobody makes a job in the slot meanwhile.
  folder.StopUnlessAtItsName();
  jobs[static_cast<std::size_t>(jobNumber - 1)].Name.clear();
  WriteJobListIn(file, jobs, folder, true, false);
  DeleteJobFilesIn(folder, jobNumber);
  CloseFileWithRetries(file);
  return true;
}

}  // namespace kv
