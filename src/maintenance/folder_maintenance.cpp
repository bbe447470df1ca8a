#include "maintenance/folder_maintenance.h"

#include <memory>

#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/file_variable.h"
#include "files/opened_folder.h"
#include "files/retrying_file_ops.h"
#include "files/share_locks.h"
#include "hold/lock_file_hold.h"
#include "maintenance/jobs_in_use.h"
#include "shared/ansi_codec.h"
#include "shared/blank_line.h"
#include "shared/file_error_messages.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/data_tree.h"
#include "store/folder_restore_lock.h"
#include "store/folder_swap.h"
#include "store/job_files.h"
#include "store/job_list_name.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "store/lists_in_opened_folder.h"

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
  // nothing of it stays beside to stand in the way of a new folder. A share's
  // client may let go of the lock without a word: it is asked again before
  // anything is deleted.
  FolderRestoreLock restoreLock;
  HeldLockFileMark restoreMark;
  const FolderRestoreLockLetGoAtEnd unlockRestore(restoreLock);
  const std::string directory = GetFolderDirectory(dataRoot, folderNumber);
  // The data root, the folder of folders and the folder, opened once and
  // never through a link: the lists are held, and the jobs and the directory
  // deleted, in the folder checked, whatever another member puts at a name
  // on the way meanwhile.
  std::unique_ptr<const OpenedFolderBelowData> opened;
  try {
    if (!LockFolderRestore(dataRoot, folderNumber, restoreLock)) {
      ShowErrorMessage(FolderRestoreLockHeldText());
      return false;
    }
    restoreMark = MarkOfHeldLockFile(restoreLock.File());
    (void)FinishInterruptedFolderSwap(dataRoot, folderNumber, SpareRemoval::Waited);
    opened = std::make_unique<const OpenedFolderBelowData>(dataRoot, directory);
  } catch (const KvError& e) {
    ShowErrorMessage("This folder cannot be deleted now." + kBlankLine + e.what());
    return false;
  }
  const OpenedFolder& folder = opened->Folder();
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
  if (ReportListOpenFailure(ReadJobListIn(jobListFile, folder, jobs, jobCount, freeJobs, true), kJobListName))
    return false;
  const ScopeExit closeJobList([&jobListFile] { CloseFileIgnoringErrors(jobListFile); });

  // Whatever the list says: a new job's lock is taken before its name is
  // listed, and another computer's job list hold does not reach this one
  // through every client.
  if (AnyJobHeldInFolderRemovingFreeLocks(folder)) {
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
  if (jobCount > 0) {
    if (AskYesNoCancel(DeleteFolderFirstQuestion(jobCount)) != MessageButton::Yes) return false;
    if (AskYesNoCancel(DeleteFolderSecondQuestion(jobCount)) != MessageButton::Yes) return false;
  } else {
    CloseFileWithRetries(jobListFile);
  }

  FileVariable folderListFile(FileKind::Untyped);
  TFolderList folders;
  int used = 0;
  int free = 0;
  if (ReportListOpenFailure(
          ReadFolderListIn(folderListFile, opened->Above().system, folders, used, free, true),
          kFolderListName))
    return false;
  // The last look before the folder leaves the list: a folder moved away, or
  // a hold lost, stops the deletion with nothing changed.
  try {
    folder.StopUnlessAtItsName();
    if (!HeldLockFileStands(restoreLock.File(), restoreMark)) {
      CloseFileWithRetries(folderListFile);
      ShowErrorMessage(FolderDeletionHoldLostText(directory));
      return false;
    }
  } catch (const KvError& e) {
    CloseFileIgnoringErrors(folderListFile);
    ShowErrorMessage("This folder cannot be deleted now." + kBlankLine + e.what());
    return false;
  }
  folders[static_cast<std::size_t>(folderNumber - 1)].Name.clear();
  // A folder whose directory goes keeps the folder list held until the
  // directory is gone: a new folder given the number meanwhile would lose
  // its files to this deletion.
  const bool directoryGoes = folderNumber > kFoldersOfNewDataTree;
  try {
    WriteFolderListIn(folderListFile, folders, opened->Above().system, true, !directoryGoes);
  } catch (...) {
    CloseFileIgnoringErrors(folderListFile);
    throw;
  }

  if (directoryGoes) {
    const ScopeExit closeFolderList([&folderListFile] { CloseFileIgnoringErrors(folderListFile); });
    CloseFileIgnoringErrors(jobListFile);
    try {
      // From the folder of folders as opened, by the directory's name there
      // once that name is shown to still be the folder checked.
      const OpenedFolder& foldersFolder = opened->Above().folders;
      folder.StopUnlessAtItsName();
      DeleteFolderTreeAt(foldersFolder.Descriptor(), PathBelowFolders(foldersFolder, directory), directory);
    } catch (const std::exception& e) {
      // What could not be deleted stays, and goes when a new folder takes
      // the number. A directory left without its job list gets an empty one.
      // A job list that cannot be looked at may be there: it is not replaced.
      // Where a folder on the way was moved, nothing more is written.
      const bool moved = dynamic_cast<const KvFolderMovedError*>(&e) != nullptr;
      try {
        if (!moved && folder.IsAtItsName() &&
            LookUpNameAt(folder.Descriptor(), kJobListName, directory + "/" + kJobListName).Absent()) {
          FileVariable emptyList(FileKind::Untyped);
          WriteJobListIn(emptyList, TJobList(kListSlotCount), folder, false, true);
        }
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
    try {
      for (int jobNumber = 1; jobNumber <= kListSlotCount; ++jobNumber) {
        TJob& job = jobs[static_cast<std::size_t>(jobNumber - 1)];
        if (job.Name.empty()) continue;
        // The job leaves the list first; the list stays held until its files
        // are gone, so nobody makes a job in the slot meanwhile.
        folder.StopUnlessAtItsName();
        job.Name.clear();
        WriteJobListIn(jobListFile, jobs, folder, true, false);
        DeleteJobFilesIn(folder, jobNumber);
      }
    } catch (const KvError& e) {
      throw KvError(
          "The folder has left the folder list, but not every job in the following directory could be "
          "deleted; what stays there goes when a new folder takes the number:" +
          LineBreak + directory + LineBreak + e.what());
    }
    CloseFileWithRetries(jobListFile);
  }
  clearLeftovers();
  return true;
}

std::string FolderDeletionHoldLostText(const std::string& directory) {
  return "This folder was not deleted: its hold of the folder " + directory +
         " was lost on the network share, and another computer may be restoring or upgrading it.  Nothing "
         "was changed." +
         DoubleLineBreak + "The folder can be deleted again.";
}

}  // namespace kv
