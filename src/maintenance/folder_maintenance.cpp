#include "maintenance/folder_maintenance.h"

#include "maintenance/jobs_in_use.h"
#include "shared/ansi_codec.h"
#include "shared/blank_line.h"
#include "shared/file_error_messages.h"
#include "shared/file_folder_ops.h"
#include "shared/file_variable.h"
#include "shared/kv_error.h"
#include "shared/opened_folder.h"
#include "shared/retrying_file_ops.h"
#include "shared/scope_exit.h"
#include "shared/share_locks.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/data_tree.h"
#include "store/folder_restore_lock.h"
#include "store/folder_swap.h"
#include "store/job_files.h"
#include "store/job_list_name.h"
#include "store/job_lists.h"
#include "store/job_paths.h"

namespace kv {
namespace {

const char* const kFolderListName = "folders.txt";
// Folders up to this number are laid out with the data tree and keep their
// directory when deleted.
constexpr int kFoldersOfNewDataTree = 52;

// The file-layer dialog for a list that could not be opened; false for code 0.
bool ReportListOpenFailure(int code, const std::string& listName) {
  if (code == kFileOpenDone) return false;
  if (code == kFileOpenInUse)
    ShowFileInUseMessage(listName);
  else
    ShowFileOpenError(listName, code);
  return true;
}

}  // namespace

bool RenameFolderOfDataTree(const std::string& dataRoot, int folderNumber, const std::string& shownName,
                            const std::string& typedName, TFolderAndJobCombo& openJob) {
  const std::string name = TrimSpaces(typedName);
  if (name.empty()) {
    ShowErrorMessage("A blank folder name is not acceptable.");
    return false;
  }
  if (name.size() > static_cast<std::size_t>(kMaxFolderNameLength)) {
    ShowErrorMessage("This name exceeds the maximum of " + std::to_string(kMaxFolderNameLength) +
                     " characters.");
    return false;
  }
  if (folderNumber == kReservedFolderNumber) {
    ShowErrorMessage("Sorry...Inventory / Prices is a reserved folder that cannot be renamed.");
    return false;
  }
  if (!ListNameIsStorable(name)) {
    ShowErrorMessage(
        "The folder name contains a character that cannot be stored in a folder name.  Please choose another "
        "name.");
    return false;
  }
  if (SelectedFolderNoLongerExists(dataRoot, shownName, folderNumber)) return false;

  FileVariable file(FileKind::Untyped);
  TFolderList folders;
  int used = 0;
  int free = 0;
  if (ReportListOpenFailure(ReadFolderList(file, dataRoot, folders, used, free, true), kFolderListName))
    return false;
  const std::string upperName = AnsiUpperCase(name);
  for (int slot = 1; slot <= kListSlotCount; ++slot) {
    if (slot == folderNumber) continue;
    if (AnsiUpperCase(folders[static_cast<std::size_t>(slot - 1)].Name) == upperName) {
      CloseFileWithRetries(file);
      ShowErrorMessage("This name is already assigned to another folder.");
      return false;
    }
  }
  TFolder& folder = folders[static_cast<std::size_t>(folderNumber - 1)];
  if (folder.Name == name) {
    CloseFileWithRetries(file);
    return false;
  }
  folder.Name = name;
  try {
    WriteFolderList(file, folders, dataRoot, true, true);
  } catch (...) {
    CloseFileIgnoringErrors(file);
    throw;
  }
  if (openJob.Folder.Index == folderNumber) openJob.Folder.Name = name;
  return true;
}

std::string DeleteFolderFirstQuestion(int jobCount) {
  std::string text;
  if (jobCount == 1)
    text = "This folder contains a job.  If you delete the folder, that job will be deleted.";
  else if (jobCount == 2)
    text = "This folder contains (2) jobs.  If you delete the folder, both of those jobs will be deleted.";
  else
    text = "This folder contains " + std::to_string(jobCount) +
           " jobs.  If you delete the folder, all of those jobs will be deleted.";
  return text + kBlankLine + "Do you want to proceed with deleting the folder?";
}

std::string DeleteFolderSecondQuestion(int jobCount) {
  if (jobCount == 1)
    return "Are you absolutely sure you want to delete this folder and the job that it contains?";
  return "Are you absolutely sure you want to delete this folder and the " + std::to_string(jobCount) +
         " jobs it contains?";
}

bool DeleteFolderOfDataTree(const std::string& dataRoot, int folderNumber, const std::string& shownName,
                            const TFolderAndJobCombo& openJob) {
  if (folderNumber == kReservedFolderNumber) {
    ShowErrorMessage("Sorry...Inventory / Prices is a reserved folder that cannot be deleted.");
    return false;
  }
  if (SelectedFolderNoLongerExists(dataRoot, shownName, folderNumber)) return false;
  if (openJob.Folder.Index == folderNumber) {
    ShowErrorMessage(
        "This folder cannot be deleted because the currently-open job is located within it.  Close this job "
        "first "
        "if you intend to delete this folder and all jobs within it.");
    return false;
  }

  // No restore or upgrade of the folder may run meanwhile, and what one cut
  // short is settled first: the folder deleted is the one in place, and
  // nothing of it stays beside to stand in the way of a new folder.
  FolderRestoreLock restoreLock;
  const ScopeExit unlockRestore([&restoreLock] { UnlockFolderRestore(restoreLock); });
  try {
    if (!LockFolderRestore(dataRoot, folderNumber, restoreLock)) {
      ShowErrorMessage(FolderRestoreLockHeldText());
      return false;
    }
    (void)FinishInterruptedFolderSwap(dataRoot, folderNumber, SpareRemoval::Waited);
  } catch (const KvError& e) {
    ShowErrorMessage("This folder cannot be deleted now." + kBlankLine + e.what());
    return false;
  }
  // What cannot go now goes when a new folder takes the number.
  auto clearLeftovers = [&] {
    try {
      ClearLeftoversOfFolderRestores(dataRoot, folderNumber);
    } catch (const KvError&) {
    }
  };

  FileVariable jobListFile(FileKind::Untyped);
  TJobList jobs;
  int jobCount = 0;
  int freeJobs = 0;
  if (ReportListOpenFailure(
          ReadJobDirectory(jobListFile, dataRoot, folderNumber, jobs, jobCount, freeJobs, true),
          kJobListName))
    return false;
  const ScopeExit closeJobList([&jobListFile] { CloseFileIgnoringErrors(jobListFile); });

  if (jobCount > 0) {
    if (FirstLockedJob(dataRoot, folderNumber, jobs) != 0) {
      CloseFileWithRetries(jobListFile);
      ShowErrorMessage(
          "This folder cannot be deleted because one or more of the jobs located within it are locked in "
          "use.  In a "
          "network environment, this almost certainly means that other users are accessing the job(s).  In a "
          "single-user environment, another instance of Kelvatro might have a job open on your own PC.  In "
          "any "
          "event, the folder cannot be deleted while jobs it contains are being accessed.");
      return false;
    }
    if (AskYesNoCancel(DeleteFolderFirstQuestion(jobCount)) != MessageButton::Yes) return false;
    if (AskYesNoCancel(DeleteFolderSecondQuestion(jobCount)) != MessageButton::Yes) return false;
  } else {
    CloseFileWithRetries(jobListFile);
  }

  FileVariable folderListFile(FileKind::Untyped);
  TFolderList folders;
  int used = 0;
  int free = 0;
  if (ReportListOpenFailure(ReadFolderList(folderListFile, dataRoot, folders, used, free, true),
                            kFolderListName))
    return false;
  folders[static_cast<std::size_t>(folderNumber - 1)].Name.clear();
  // A folder whose directory goes keeps the folder list held until the
  // directory is gone: a new folder given the number meanwhile would lose
  // its files to this deletion.
  const bool directoryGoes = folderNumber > kFoldersOfNewDataTree;
  try {
    WriteFolderList(folderListFile, folders, dataRoot, true, !directoryGoes);
  } catch (...) {
    CloseFileIgnoringErrors(folderListFile);
    throw;
  }

  const std::string directory = GetFolderDirectory(dataRoot, folderNumber);
  if (directoryGoes) {
    const ScopeExit closeFolderList([&folderListFile] { CloseFileIgnoringErrors(folderListFile); });
    CloseFileIgnoringErrors(jobListFile);
    try {
      // From the folder of folders as opened beneath the system folder,
      // never through a link another member put at either name: the
      // directory goes from there, and nothing behind such a link.
      const OpenedFoldersFolder opened(dataRoot);
      RaiseUnlessOpenedBelowData(opened.folders);
      DeleteFolderTreeAt(opened.folders.Descriptor(), PathBelowFolders(opened.folders, directory), directory);
    } catch (const std::exception& e) {
      // What could not be deleted stays, and goes when a new folder takes
      // the number. A directory left without its job list gets an empty one.
      // A job list that cannot be looked at may be there: it is not replaced.
      // Where a folder on the way was moved, its names may lead elsewhere:
      // nothing is written by them.
      const bool moved = dynamic_cast<const KvFolderMovedError*>(&e) != nullptr;
      try {
        if (!moved && FolderExists(directory).Present() &&
            FileExists(GetJobDirectoryPath(dataRoot, folderNumber)).Absent())
          CreateEmptyJobDirectory(dataRoot, folderNumber);
      } catch (const std::exception&) {
      }
      throw KvError(
          "The folder has left the folder list, but the following directory could not be deleted "
          "whole:" +
          LineBreak + directory + LineBreak + e.what());
    }
    clearLeftovers();
    return true;
  }
  if (jobCount > 0) {
    for (int jobNumber = 1; jobNumber <= kListSlotCount; ++jobNumber) {
      if (jobs[static_cast<std::size_t>(jobNumber - 1)].Name.empty()) continue;
      DeleteJob(dataRoot, jobListFile, folderNumber, jobs, jobNumber, true, false);
    }
    CloseFileWithRetries(jobListFile);
  }
  clearLeftovers();
  return true;
}

}  // namespace kv
