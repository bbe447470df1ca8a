#include "store/staging_folder_clearing.h"

#include <cerrno>

#include "files/call_failure.h"
#include "files/file_folder_ops.h"
#include "files/opened_folder.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/random_mark.h"
#include "store/folder_swap.h"
#include "store/jobs_set_aside_record.h"

namespace kv {

bool RefusedForRights(const KvError& e) { return RefusedForRights(e.ErrorCode()); }

namespace {

// Deletes the folder at path, below the folder of folders, when it is there;
// false when the deletion is refused for rights (another user's folder, kept
// from this user). Any other failure is raised.
bool DeletedUnlessRefused(const std::string& dataRoot, const std::string& path) {
  try {
    DeleteFolderBesideFolder(dataRoot, path);
    return true;
  } catch (const KvError& e) {
    if (!RefusedForRights(e)) throw;
    return false;
  }
}

}  // namespace

void RemoveJobsSetAsideUnlessStagingKept(const std::string& dataRoot, int folderNumber) {
  try {
    RemoveJobsSetAsideByUnfinishedUpgrade(dataRoot, folderNumber);
  } catch (const KvError& e) {
    if (!RefusedForRights(e)) throw;
  }
}

bool IsStagingFolderSetAside(std::string_view stagingName, std::string_view name) {
  return name.size() == stagingName.size() + 1 + kRandomMarkDigits &&
         name.substr(0, stagingName.size()) == stagingName && name[stagingName.size()] == '.' &&
         IsRandomMark(name.substr(stagingName.size() + 1));
}

void RemoveStagingFoldersSetAside(const std::string& dataRoot, const std::string& path) {
  std::string foldersPath;
  bool noParent = false;
  SplitParentFolder(path, foldersPath, noParent);
  const std::string name = FileNameOfPath(path);
  // Looked for in the folder of folders as opened; each is deleted through
  // it again. Other users' stay where they were set aside.
  const OpenedFolder system(dataRoot);
  const OpenedFolder folders(system, FileNameOfPath(foldersPath));
  if (!folders.Opened()) return;
  for (const FolderEntry& entry : ListFolderEntriesAt(folders.Descriptor(), folders.Path()))
    if (IsStagingFolderSetAside(name, entry.name))
      (void)DeletedUnlessRefused(dataRoot, foldersPath + "/" + entry.name);
}

std::string ClearStagingFolder(const std::string& dataRoot, const std::string& path) {
  RemoveStagingFoldersSetAside(dataRoot, path);
  if (DeletedUnlessRefused(dataRoot, path)) return {};
  const std::string aside = path + "." + NewRandomMark();
  MoveFolderWithinDataTree(dataRoot, path, aside);
  return "The staging folder " + path +
         ", which another user's restore or upgrade of the folder left, may be deleted by that user only.  "
         "It was moved aside to " +
         aside + ", where that user's next restore, upgrade or opening of a job of the folder deletes it.";
}

}  // namespace kv
