#include "files/read_in_system_folder.h"

#include <cerrno>

#include "shared/file_name_of_path.h"

namespace kv {
namespace {

std::string FolderOfFile(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".")
         : slash == 0               ? std::string("/")
                                    : path.substr(0, slash);
}

}  // namespace

SystemFolderForReading::SystemFolderForReading(const std::string& path) : folder_(FolderOfFile(path)) {
  if (folder_.Opened()) {
    through_ = folder_.PathThroughIt() + "/" + FileNameOfPath(path);
    return;
  }
  if (folder_.OpenError() == ENOENT) {
    through_ = path;
    return;
  }
  // A link or a file at the folder's name: told as what it is, with its
  // owner (KvFolderMovedError).
  if (folder_.OpenError() == ELOOP || folder_.OpenError() == ENOTDIR) folder_.StopUnlessAtItsName();
  throw KvInOutError("The folder " + folder_.Path() + " could not be opened: " + folder_.WhyNotOpened(),
                     folder_.OpenError());
}

}  // namespace kv
