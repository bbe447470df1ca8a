/*
 * Readies the directory of a folder slot, reaches folders below the data tree through opened
 * folders instead of by path, and tells whether a chosen folder or job is still in its list.
 * PrepareNewFolderDirectory leads the work on a slot: under the restore lock it clears what lies
 * beside the slot, then either has CreateFolderDirectoryIn make a missing directory or empties the
 * present one while its job list is held. Errors are shown where they are caught and then raised
 * again, so callers need no message of their own. The lists are in slot order, slot n at element n
 * - 1, which the checks at the end rely on.
 */
#include "store/data_tree.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>

#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "files/opened_folder.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "files/save_in_opened_folder.h"
#include "files/share_locks.h"
#include "hold/lock_file_hold.h"
#include "platform/posix_io.h"
#include "shared/file_error_messages.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/string_routines.h"
#include "shared/user_messages.h"
#include "store/folder_restore_lock.h"
#include "store/job_list_name.h"
#include "store/job_paths.h"
#include "store/lists_in_opened_folder.h"
#include "store/opened_job_folder.h"

namespace kv {
namespace {

// Slots count from 1 and elements from 0, so slot 1 fills element 0. Each entry gets its number
// and file suffix although it has no job yet.
TJobList EmptyJobList() {
  TJobList jobs(kListSlotCount);
  for (int slot = 1; slot <= kListSlotCount; ++slot) {
    jobs[static_cast<std::size_t>(slot - 1)].Index = slot;
    jobs[static_cast<std::size_t>(slot - 1)].FilenameSuffix = GetJobFileSuffix(slot);
  }
  return jobs;
}

std::string JobListNotCreatedText(const std::string& directory) {
  return "The " + directory + " folder was successfully created, but " +
         "an attempt to create the initial directory file within " + directory + " failed.";
}

// The folder that holds the data tree's folders.
std::string FoldersFolderName(const std::string& dataRoot) {
  // The name is taken from the path of folder 1, so the layout stays known to GetFolderDirectory
  // alone: /srv/kv/Data/Data_0001 has the parent /srv/kv/Data, which gives "Data".
  const std::string first = GetFolderDirectory(dataRoot, 1);
  std::string parent;
  bool noParent = false;
  SplitParentFolder(first, parent, noParent);
  return FileNameOfPath(parent);
}

}  // namespace

// Relies on system being declared before folders in the struct: members are built in that order,
// and folders is opened from system. A failed open is not raised here, so users of the struct call
// RaiseUnlessOpenedBelowData before working in it.
OpenedFoldersFolder::OpenedFoldersFolder(const std::string& dataRoot)
    : system(dataRoot), folders(system, FoldersFolderName(dataRoot)) {}

// Compares text only, so path must be spelled with the same data root as the opened folder.
std::string PathBelowFolders(const OpenedFolder& folders, const std::string& path) {
  // The slash belongs to the prefix, so that /srv/kv/Data2/x is not taken to lie in /srv/kv/Data.
  // For /srv/kv/Data/Data_0007 the rest is "Data_0007"; a path that ends at the slash has no rest
  // and is refused.
  const std::string prefix = folders.Path() + "/";
  if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size())
    throw KvError("The folder " + path + " does not lie in " + folders.Path() + ".");
  return path.substr(prefix.size());
}

void RaiseUnlessOpenedBelowData(const OpenedFolder& folder) {
  if (folder.Opened()) return;
  // Raises KvFolderMovedError, naming it.
  if (folder.OpenFailedForMove()) folder.StopUnlessAtItsName();
  // Also reached after a failed open that looked like a move, when the check above finds the
  // folder at its name again and returns.
  throw KvInOutError("The folder " + folder.Path() + " could not be opened.", folder.OpenError());
}

OpenedFolderBelowData::OpenedFolderBelowData(const std::string& dataRoot, const std::string& path)
    : opened_(dataRoot), folder_(opened_.folders, PathBelowFolders(opened_.folders, path)) {
  // Both opens have been tried by now, in the initializer list. The upper folder is checked first,
  // so that its failure is raised instead of the one it causes below.
  RaiseUnlessOpenedBelowData(opened_.folders);
  RaiseUnlessOpenedBelowData(folder_);
}

void CreateFolderDirectoryIn(const OpenedFolder& dataFolders, int folderNumber) {
  // An empty data root will do, as only the last part of the path is used.
  const std::string name = FileNameOfPath(GetFolderDirectory("", folderNumber));
  const std::string path = dataFolders.Path() + "/" + name;
  try {
    dataFolders.StopUnlessAtItsName();
    dataFolders.MakeFolderIfMissing(name);
  } catch (const KvFolderMovedError&) {
    // Passed on without a message: PrepareNewFolderDirectory shows this error with its own
    // introduction. The handler must stand before the one for KvError, which would otherwise show
    // it a second time.
    throw;
  } catch (const KvError&) {
    ShowErrorMessage("Could not create directory " + path + ".");
    throw;
  }
  // Opened from dataFolders by name, not by the full path. If the save below fails, the directory
  // is not removed here; a later PrepareNewFolderDirectory finds it present and takes the clearing
  // branch.
  const OpenedFolder directory(dataFolders, name);
  try {
    SaveJobListInto(directory, EmptyJobList());
  } catch (const KvFolderMovedError&) {
    throw;
  } catch (const KvError&) {
    ShowErrorMessage(JobListNotCreatedText(path));
    throw;
  }
}

void PrepareNewFolderDirectory(const std::string& dataRoot, int folderNumber) {
  const std::string directory = GetFolderDirectory(dataRoot, folderNumber);
  // What a restore or an upgrade of an earlier folder of the slot left beside
  // it goes first, under the folder's restore lock: it would keep every job
  // of the new folder from opening. A share's client may let go of the lock
  // without a word: it is asked again before anything of the slot is deleted.
  FolderRestoreLock restoreLock;
  // The mark is taken right after locking and compared just before the clearing, to notice a lock
  // lost in between.
  HeldLockFileMark restoreMark;
  // Declared after restoreLock, so it is destroyed first, while the lock object still exists. The
  // lock is thus held through every return and raise below.
  const FolderRestoreLockLetGoAtEnd unlockRestore(restoreLock);
  bool present = false;
  try {
    // A lock held elsewhere is raised inside the try, so that it is shown by the same handler as
    // the other failures.
    if (!LockFolderRestore(dataRoot, folderNumber, restoreLock)) throw KvError(FolderRestoreLockHeldText());
    restoreMark = MarkOfHeldLockFile(restoreLock.File());
    ClearLeftoversOfFolderRestores(dataRoot, folderNumber);
    // Looked up only once the lock is held and the leftovers are gone; the answer decides between
    // making the directory and clearing it.
    present = FolderNamePresent(directory).Present();
  } catch (const KvError& e) {
    ShowErrorMessage(e.what());
    throw;
  }
  // The directory is made, cleared and given its job list in the folder of
  // folders as opened beneath the system folder, never through a link
  // another member put at a name on the way.
  if (!present) {
    const std::string notCreated = "Could not create directory " + directory + "." + LineBreak;
    // A pointer, so that the opening can fail inside its own try while the opened folders live on
    // for the steps after it.
    std::unique_ptr<const OpenedFoldersFolder> opened;
    try {
      opened = std::make_unique<const OpenedFoldersFolder>(dataRoot);
      // The constructor of OpenedFoldersFolder does not raise for a failed open, unlike
      // OpenedFolderBelowData further down, which checks itself.
      RaiseUnlessOpenedBelowData(opened->folders);
    } catch (const KvError& e) {
      ShowErrorMessage(notCreated + e.what());
      throw;
    }
    try {
      CreateFolderDirectoryIn(opened->folders, folderNumber);
    } catch (const KvFolderMovedError& e) {
      // The other failures it has told.
      ShowErrorMessage(notCreated + e.what());
      throw;
    }
    return;
  }
  const std::string clearingFailed = "The folder cannot be created in " + directory +
                                     ", because files of an earlier folder there could not " +
                                     "be deleted:" + LineBreak;
  std::unique_ptr<const OpenedFolderBelowData> opened;
  try {
    opened = std::make_unique<const OpenedFolderBelowData>(dataRoot, directory);
  } catch (const KvError& e) {
    ShowErrorMessage(clearingFailed + e.what());
    throw;
  }
  // Refers into *opened, which must therefore outlive every use of slot.
  const OpenedFolder& slot = opened->Folder();
  // The job list is held while the directory is cleared, so a deletion of
  // the earlier folder that still holds it ends first.
  const std::string listPath = GetJobDirectoryPath(dataRoot, folderNumber);
  FileVariable list(FileKind::Untyped);
  // Opened through the folder already opened, while messages name the ordinary path in listPath.
  const int code = OpenFileExclusivelyShown(slot.PathThroughIt() + "/" + kJobListName, listPath, 1, list);
  if (code == kFileOpenInUse) {
    ShowFileInUseMessage(kJobListName);
    throw KvInOutError("The job list " + listPath + " is in use.");
  }
  // A missing job list is no failure: a creation cut short may have left the directory without
  // one. list then stays closed, which the last part of this method tests.
  if (code != kFileOpenDone && code != kFileOpenNotFound) {
    ShowFileOpenError(kJobListName, code);
    throw KvInOutError("The job list " + listPath + " cannot be opened.");
  }
  bool held = false;
  try {
    // The last step before anything in the directory is deleted. The look can fail by raising or
    // by answering false, and both end the run here.
    held = HeldLockFileStands(restoreLock.File(), restoreMark);
  } catch (const KvError& e) {
    ShowErrorMessage(clearingFailed + e.what());
    throw;
  }
  if (!held) {
    ShowErrorMessage(NewFolderHoldLostText(directory));
    throw KvError(NewFolderHoldLostText(directory));
  }
  try {
    // Checked on both sides of the deletion: the first check keeps a moved folder from being
    // emptied, the second keeps the new job list from being written into one that moved meanwhile.
    slot.StopUnlessAtItsName();
    DeleteFolderContentsAt(slot.Descriptor(), directory, kJobListName);
    slot.StopUnlessAtItsName();
  } catch (const KvError& e) {
    ShowErrorMessage(clearingFailed + slot.NamedByPath(e.what()));
    throw;
  }
  // No job list was found above, so there is no held file to write into and a new one is saved.
  if (!list.IsOpen()) {
    try {
      SaveJobListInto(slot, EmptyJobList());
    } catch (const KvError&) {
      ShowErrorMessage(JobListNotCreatedText(directory));
      throw;
    }
    return;
  }
  try {
    // The list held since before the clearing is handed on still open, so this method never lets
    // go of it between clearing and writing.
    WriteJobListIn(list, EmptyJobList(), slot, true, true);
  } catch (const KvError& e) {
    ShowErrorMessage("The job list " + listPath + " of the new folder could not be written:" + LineBreak +
                     slot.NamedByPath(e.what()));
    throw;
  }
}

std::string NewFolderHoldLostText(const std::string& directory) {
  return "The folder cannot be created in " + directory +
         " now: its hold of the folder's place was lost on the network share, and another computer may be "
         "restoring or upgrading a folder there.  Nothing was changed." +
         DoubleLineBreak + "The folder can be created again.";
}

void RemoveAbandonedDataRootTemporaries(const std::string& dataRoot) {
  std::set<std::string> names;
  // Cut down to bare names, because the cleaning below matches by name within the opened root:
  // /srv/kv/folders.txt gives "folders.txt". A path without a slash stays whole, since npos + 1 is
  // 0.
  for (const std::string& path : DataRootFilePaths(dataRoot)) names.insert(path.substr(path.rfind('/') + 1));
  // Through the data root as opened: its name may lead elsewhere by the time
  // each file is deleted. Nothing opened, nothing is cleaned.
  const OpenedFolder root(dataRoot);
  if (!root.Opened()) return;
  // The filter limits the removal to saves of the root's own files; temporaries of other names are
  // left alone.
  RemoveAbandonedSavesInFolderAt(root.Descriptor(), root.Path(), [&names](const std::string& savedName) {
    return names.count(savedName) > 0;
  });
}

bool SelectedFolderNoLongerExists(const std::string& dataRoot, const std::string& folderName,
                                  int folderNumber) {
  FileVariable file;
  TFolderList folders;
  int used = 0;
  int free = 0;
  // Any code but done, a list in use included, ends in false: a caller cannot tell an unreadable
  // list from a folder that still exists.
  const int code = ReadFolderList(file, dataRoot, folders, used, free, false);
  if (code != kFileOpenDone) {
    ShowFileOpenError("folders.txt", code, true);
    return false;
  }
  // The range is tested before the list is indexed. A number outside it, such as 0, counts as a
  // folder that is gone.
  const bool inRange = folderNumber >= 1 && folderNumber <= kListSlotCount;
  if (inRange && folders[static_cast<std::size_t>(folderNumber - 1)].Name == folderName) return false;
  ShowErrorMessage("The selected folder no longer exists." + DoubleLineBreak +
                   "It is possible that another network user has renamed or deleted it.");
  return true;
}

bool SelectedJobNoLongerExists(const std::string& dataRoot, int folderNumber, const std::string& jobName,
                               int jobNumber) {
  FileVariable file;
  TJobList jobs;
  int used = 0;
  int free = 0;
  const int code = ReadJobDirectory(file, dataRoot, folderNumber, jobs, used, free, false);
  if (code != kFileOpenDone) {
    ShowFileOpenError(kJobListName, code, true);
    return false;
  }
  // Works like the folder check: job 5 is compared with element 4, and a number out of range
  // counts as gone without touching the list.
  const bool inRange = jobNumber >= 1 && jobNumber <= kListSlotCount;
  if (inRange && jobs[static_cast<std::size_t>(jobNumber - 1)].Name == jobName) return false;
  ShowErrorMessage(
      "The selected job no longer exists.  It is possible that another network user has renamed or deleted "
      "it.");
  return true;
}

void ShowMaximumFoldersReachedMessage() {
  BeepOnce();
  Messages().Show({MessageKind::Error,
                   "The maximum number of folders" + LineBreak + "permitted by Kelvatro" + LineBreak +
                       "has already been reached." + DoubleLineBreak + "Please try again after deleting " +
                       LineBreak + "one or more unnecessary folders.",
                   {MessageButton::Cancel},
                   {},
                   MessageButton::Cancel});
}

void EnterFolderDirectory(const TFolder& folder) {
  // Any member may rename the folder away and put a link at its name: the
  // folder made current is the one opened beneath the data tree with no
  // link followed on the way.
  const OpenedJobFolder opened(folder.WorkingDirectory);
  ChangeDirectoryIntoOpenedFolder(opened.Folder());
}

bool ReadFolderChoices(const std::string& dataRoot, TFolderList& folders, std::vector<FolderChoice>& choices,
                       int& folderNumber, int& jobNumber, int& selectedRow) {
  // Emptied before the reading, so that both failure returns leave no choices. folders,
  // folderNumber and jobNumber keep their values on those returns.
  choices.clear();
  selectedRow = 0;
  FileVariable file;
  TFolderList read;
  int used = 0;
  int free = 0;
  const int code = ReadFolderList(file, dataRoot, read, used, free, false);
  if (code == kFileOpenInUse) {
    ShowFileInUseMessage("folders.txt", true);
    return false;
  }
  if (code != kFileOpenDone) {
    ShowFileOpenError("folders.txt", code, true);
    return false;
  }
  // Copied before the sorting, because the caller's list must stay in slot order. In the sorted
  // one the position no longer gives the slot, so the choices take it from Index.
  folders = read;
  SortFoldersByName(read);
  for (const TFolder& folder : read)
    if (!folder.Name.empty()) choices.push_back({folder.Name, folder.Index});
  // Finds the row by number, not by name. With Beta in slot 3 and Delta in slot 1 the rows are
  // Beta, Delta, so folderNumber 1 selects row 1.
  if (folderNumber != 0) {
    const auto found = std::find_if(choices.begin(), choices.end(), [&](const FolderChoice& choice) {
      return choice.FolderNumber == folderNumber;
    });
    if (found == choices.end()) {
      folderNumber = 0;
      // The job number only has meaning within its folder, so it goes with it.
      jobNumber = 0;
    } else {
      selectedRow = static_cast<int>(found - choices.begin());
    }
  }
  return true;
}

}  // namespace kv
