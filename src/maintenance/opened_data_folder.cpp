#include "maintenance/opened_data_folder.h"

#include "shared/call_failure.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// Data, of Data/Data_0007: the folder of folders below the system folder.
std::string FoldersName(const std::string& dataRoot, int folderNumber) {
  const std::string folder = GetFolderDirectory(dataRoot, folderNumber);
  return FileNameOfPath(folder.substr(0, folder.rfind('/')));
}

}  // namespace

OpenedDataFolder::OpenedDataFolder(const std::string& dataRoot, int folderNumber)
    : system_(dataRoot),
      folders_(system_, FoldersName(dataRoot, folderNumber)),
      folder_(folders_, FileNameOfPath(GetFolderDirectory(dataRoot, folderNumber))) {}

void OpenedDataFolder::RaiseUnlessOpened() const {
  if (folder_.Opened()) return;
  const OpenedFolder& notOpened = !system_.Opened() ? system_ : !folders_.Opened() ? folders_ : folder_;
  const std::string text = "The folder " + notOpened.Path() +
                           " could not be opened: " + notOpened.WhyNotOpened() +
                           "  Nothing has been changed.";
  // A folder kept from this user is no folder moved away: it is told as
  // the refusal it is.
  if (RefusedForRights(notOpened.OpenError())) throw KvInOutError(text, notOpened.OpenError());
  throw KvFolderMovedError(text);
}

std::string OpenedDataFolder::PathThroughIt() const { return folder_.PathThroughIt(); }

std::string OpenedDataFolder::StoppedText(const std::string& reason, const std::string& run,
                                          bool copyLeft) const {
  std::string text =
      reason + "  This " + run +
      " stopped there and deleted nothing outside the folder it had opened, which now lies at " +
      folder_.CurrentPath() + ".";
  if (copyLeft)
    text += "  The copy it had made beside the folder stays there until the next " + run +
            " or opening of one of the folder's jobs removes it.";
  return text;
}

}  // namespace kv
