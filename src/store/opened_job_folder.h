#pragma once
// A job's folder as a run that writes the job's files opens it: the data
// root, then the data tree's folder of folders, then the job's folder, each
// opened relative to the last and none through a link at its name. Every
// member of the shop may write the folder of folders and the job's folder,
// and so rename either away while a save goes on and put a link at its name,
// leading to a folder of another user's: a save that reached its files by
// paths made from those names would write there and say done, while the job
// at its name stayed as it was. So a save reaches each file, and the
// temporary names it makes, through the folder's descriptor (PathOf), and
// asks before its changes stand whether the names still lead to the folder
// it opened.
#include <memory>
#include <string>

#include "shared/opened_folder.h"
#include "store/data_tree.h"

namespace kv {

class OpenedJobFolder {
 public:
  // Opens the folder folderNumber under dataRoot. Raises KvFolderMovedError
  // (JobFolderNotOpenedText) when nothing, or something other than a folder,
  // stands at a name on the way; KvInOutError with the open's error when it
  // cannot be opened otherwise.
  OpenedJobFolder(const std::string& dataRoot, int folderNumber);

  const OpenedFolder& Folder() const { return opened_->Folder(); }
  // The folder's path by its name, for the user.
  const std::string& Path() const { return Folder().Path(); }
  // A path that leads to the opened folder itself (OpenedFolder::PathThroughIt).
  std::string Through() const { return Folder().PathThroughIt(); }
  // The path, through the opened folder, of the file that anyPath names in
  // any job folder (only its last part counts).
  std::string PathOf(const std::string& anyPath) const;

  // Whether the data root's, the folder of folders' and the folder's names
  // still lead to the folder opened; a look that fails raises.
  bool IsAtItsName() const { return Folder().IsAtItsName(); }
  // Raises KvFolderMovedError (JobFolderMovedText) unless it is at its name.
  void StopUnlessAtItsName() const;

  // text with every path through the folder named by the folder's path.
  std::string NamedByPath(const std::string& text) const { return Folder().NamedByPath(text); }

 private:
  std::unique_ptr<const OpenedFolderBelowData> opened_;
};

// What a run that works on a job's files tells when the job's folder could
// not be opened for a link, a file or nothing at a name on the way.
std::string JobFolderNotOpenedText(const std::string& folderPath);
// What it tells when the folder opened left its name part way; nowPath, when
// not empty, is where the folder opened lies now.
std::string JobFolderMovedText(const std::string& folderPath, const std::string& nowPath);

// Runs call, naming the job's folder by its path, not by the descriptor's,
// in what it raises.
template <typename Call>
decltype(auto) NamingTheJobFolder(const OpenedJobFolder& folder, const Call& call) {
  try {
    return call();
  } catch (KvError& e) {
    e.SetMessage(folder.NamedByPath(e.Message()));
    throw;
  }
}

}  // namespace kv
