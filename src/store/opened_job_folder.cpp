#include "store/opened_job_folder.h"

#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "store/job_paths.h"

namespace kv {

std::string JobFolderNotOpenedText(const std::string& folderPath) {
  return "The job's folder " + folderPath +
         " could not be opened: it is missing, or a link or a file stands at its name or at a folder's on "
         "the way, which is not followed.  Nothing of the job has been written.";
}

std::string JobFolderMovedText(const std::string& folderPath, const std::string& nowPath) {
  std::string text = "The job's folder " + folderPath +
                     " is no longer the one opened for the job's files: another user has moved it or a "
                     "folder on its way, or put something else at its name.  The job's files have not been "
                     "saved there, and nothing was written outside the folder as opened";
  if (!nowPath.empty() && nowPath != folderPath) text += ", which now lies at " + nowPath;
  return text + ".";
}

OpenedJobFolder::OpenedJobFolder(const std::string& dataRoot, int folderNumber) {
  const std::string path = GetFolderDirectory(dataRoot, folderNumber);
  try {
    opened_ = std::make_unique<const OpenedFolderBelowData>(dataRoot, path);
  } catch (const KvFolderMovedError&) {
    throw KvFolderMovedError(JobFolderNotOpenedText(path));
  }
}

std::string OpenedJobFolder::PathOf(const std::string& anyPath) const {
  return Through() + "/" + FileNameOfPath(anyPath);
}

void OpenedJobFolder::StopUnlessAtItsName() const {
  if (!IsAtItsName()) throw KvFolderMovedError(JobFolderMovedText(Path(), Folder().CurrentPath()));
}

}  // namespace kv
