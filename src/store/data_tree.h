#pragma once
// The data tree under the data root: folder directories and their job lists,
// the checks that a chosen folder or job still exists, and the choice of
// folders that the folder drop-downs offer (their Qt side is in
// store/forms/folder_combo_box.h).
#include <string>
#include <vector>

#include "files/opened_folder.h"
#include "store/job_lists.h"
#include "store/store_types.h"

namespace kv {

// Creates the folder directory in the folder of data folders (<root>/Data)
// as opened, for a run that works in it while other members may write it
// (setup's new data tree, a new folder): the directory made where missing,
// never through a link at its name, and its empty job list saved through
// the directory opened beneath. A directory that cannot be made shows
// "Could not create directory <path>." and raises; a job list that cannot
// be written raises too, after its own message.
// Raises KvFolderMovedError, after no message, once either folder no longer
// stands at its name.
void CreateFolderDirectoryIn(const OpenedFolder& dataFolders, int folderNumber);

// The data tree's folder that holds its folders (<root>/Data) and what a
// restore or an upgrade sets beside them, opened beneath the system folder,
// which is opened first and never through a link at its name: a member who
// puts a link at either name leads a run that works in it nowhere.
struct OpenedFoldersFolder {
  explicit OpenedFoldersFolder(const std::string& dataRoot);
  const OpenedFolder system;
  const OpenedFolder folders;
};

// The part of path below the folder of folders as opened (folders), which
// it must lie in ("Data_0007.Restoring/Data/Data_0007"); raises KvError
// otherwise.
std::string PathBelowFolders(const OpenedFolder& folders, const std::string& path);

// A folder below that one (path: <root>/Data/Data_0007.Restoring/Data/Data_0007,
// say), opened from it with no link followed at any part, for a run that
// writes in it while other members may rename any folder on the way and put
// a link at its name. Raises KvFolderMovedError, naming the folder, when
// nothing or no folder stands at a name on the way (a link, a file), and
// KvInOutError when it cannot be opened.
class OpenedFolderBelowData {
 public:
  OpenedFolderBelowData(const std::string& dataRoot, const std::string& path);
  const OpenedFolder& Folder() const { return folder_; }
  // The data root and the folder of folders it was opened beneath.
  const OpenedFoldersFolder& Above() const { return opened_; }

 private:
  const OpenedFoldersFolder opened_;
  const OpenedFolder folder_;
};

// Raises unless the folder, opened below the folder of folders, was opened:
// KvFolderMovedError, naming it, when nothing or no folder stood at a name
// on the way, KvInOutError with the open's error otherwise.
void RaiseUnlessOpenedBelowData(const OpenedFolder& folder);

// Makes the directory of a free folder slot ready for a new folder: an empty
// job list and nothing else. What an earlier folder of the slot left there
// (a deletion or a creation cut short) is deleted; the directory itself
// stays, with its permissions, and is created when missing; what a restore
// or upgrade of that folder left beside it goes too, under the folder's
// restore lock (a restore or upgrade that runs makes this fail). The caller
// holds folders.txt, so nobody else takes the slot meanwhile. A failure is shown
// (the file and the reason) and raised; the caller then registers nothing.
// The directory is made, cleared and given its list through the folder of
// folders as opened, never through a link another member put at a name on
// the way; once the directory no longer stands at its name, nothing more of
// it is deleted. Where the restore lock was lost on a share before the
// clearing (NewFolderHoldLostText), nothing is changed.
void PrepareNewFolderDirectory(const std::string& dataRoot, int folderNumber);
// What the user is told then.
std::string NewFolderHoldLostText(const std::string& directory);

// Removes the temporary files that saves of the data root's own files
// (DataRootFilePaths) left behind when no open holds them; for the start of
// the program, and of an installation over the system (which writes them
// too). Nothing is raised: what cannot be removed stays for later.
void RemoveAbandonedDataRootTemporaries(const std::string& dataRoot);

// True, after telling the user, when the slot under dataRoot no longer holds
// exactly this name (another user renamed or deleted it). False when the list
// cannot be read (after its open-error message).
bool SelectedFolderNoLongerExists(const std::string& dataRoot, const std::string& folderName,
                                  int folderNumber);
bool SelectedJobNoLongerExists(const std::string& dataRoot, int folderNumber, const std::string& jobName,
                               int jobNumber);

// Warning beep, then the error dialog that every folder slot is taken.
void ShowMaximumFoldersReachedMessage();

// Makes the folder's working directory the process's current directory:
// the folder opened beneath the data tree (store/opened_job_folder.h), whose
// errors it raises; a link at a name on the way is never entered.
void EnterFolderDirectory(const TFolder& folder);

// What a folder drop-down shows: the used folders in natural order of their
// names, each with its folder number.
struct FolderChoice {
  std::string Name;
  int FolderNumber = 0;
};

// Reads the folder list under dataRoot into folders (slot order) and choices.
// selectedRow is the row of folderNumber, or row 0 when folderNumber is 0 or
// its folder is gone, in which case folderNumber and jobNumber become 0.
// Returns false, after the file-in-use or open-error message for
// "folders.txt" with a beep, when the list cannot be read; choices are empty then.
bool ReadFolderChoices(const std::string& dataRoot, TFolderList& folders, std::vector<FolderChoice>& choices,
                       int& folderNumber, int& jobNumber, int& selectedRow);

}  // namespace kv
