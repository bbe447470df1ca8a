#pragma once
// The shop's default files lie directly in the system folder, which every
// member of the group may write: a member can put a link at the folder's
// name, or at a default file's own, leading to another user's private file
// or to a device. A read of a default therefore goes through the system
// folder opened with no link followed at its name, and reaches the file by
// its name there, where a link is refused too (the path through the
// folder's descriptor, posix::LiesBelowPathThroughDescriptor).
#include <string>

#include "files/opened_folder.h"
#include "shared/kv_error.h"

namespace kv {

class SystemFolderForReading {
 public:
  // Opens the folder that holds path, a file directly in the system folder.
  // Raises KvFolderMovedError when a link or a file stands at the folder's
  // name (naming what stands there, and its owner), KvInOutError when it
  // cannot be opened otherwise. A folder that is not there holds nothing to
  // read: the file is then reached by its path, where nothing stands.
  explicit SystemFolderForReading(const std::string& path);
  SystemFolderForReading(const SystemFolderForReading&) = delete;
  SystemFolderForReading& operator=(const SystemFolderForReading&) = delete;

  // The path of the file through the folder as opened.
  const std::string& Through() const { return through_; }
  // text with the path through the folder named by the folder's path.
  std::string NamedByPath(const std::string& text) const { return folder_.NamedByPath(text); }

 private:
  const OpenedFolder folder_;
  std::string through_;
};

// Runs read with the path of the default file at path through the system
// folder as opened (SystemFolderForReading), naming the file by its path in
// what it raises.
template <typename Read>
decltype(auto) ReadInSystemFolder(const std::string& path, const Read& read) {
  const SystemFolderForReading folder(path);
  try {
    return read(folder.Through());
  } catch (KvError& e) {
    e.SetMessage(folder.NamedByPath(e.Message()));
    throw;
  }
}

}  // namespace kv
