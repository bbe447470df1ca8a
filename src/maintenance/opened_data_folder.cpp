#include "maintenance/opened_data_folder.h"

#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "store/job_paths.h"

namespace kv {
namespace {

// Data/Data_0007: the folder's path below the system folder.
std::string FolderBelowSystem(const std::string& dataRoot, int folderNumber) {
  const std::string folder = GetFolderDirectory(dataRoot, folderNumber);
  return folder.substr(folder.rfind("/Data/") + 1);
}

}  // namespace

OpenedDataFolder::OpenedDataFolder(const std::string& dataRoot, int folderNumber)
    : system_(dataRoot), folder_(system_, FolderBelowSystem(dataRoot, folderNumber)) {}

void OpenedDataFolder::RaiseUnlessOpened() const {
  if (folder_.Opened()) return;
  const OpenedFolder& notOpened = system_.Opened() ? folder_ : system_;
  throw KvFolderMovedError(
      "The folder " + notOpened.Path() +
      " could not be opened: it is missing, or a link or a file stands at its name or at a "
      "folder's on the way, which is not followed. Nothing has been changed.");
}

std::string OpenedDataFolder::PathThroughIt() const {
  return posix::PathThroughDescriptor(folder_.Descriptor());
}

std::string OpenedDataFolder::StoppedText(const std::string& reason, const std::string& run,
                                          bool copyLeft) const {
  std::string text =
      reason + " This " + run +
      " stopped there and deleted nothing outside the folder it had opened, which now lies at " +
      folder_.CurrentPath() + ".";
  if (copyLeft)
    text += " The copy it had made beside the folder stays there until the next " + run +
            " or opening of one of the folder's jobs removes it.";
  return text;
}

}  // namespace kv
