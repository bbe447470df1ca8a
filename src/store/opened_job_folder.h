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
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "files/opened_folder.h"
#include "store/data_tree.h"

namespace kv {

class OpenedJobFolder {
 public:
  // Opens the folder folderNumber under dataRoot. Raises KvFolderMovedError
  // when nothing, or something other than a folder, stands at a name on the
  // way: naming what stands there (a link, a file) and, where the place shows
  // true owners, its owner, its error code ELOOP for a link and ENOTDIR for
  // anything else; JobFolderNotOpenedText, with ENOENT, where nothing stands
  // there (with the look's error where that look failed). KvInOutError with
  // the open's error when it cannot be opened otherwise.
  OpenedJobFolder(const std::string& dataRoot, int folderNumber);
  // The same for the job folder at folderPath (<root>/Data/Data_0007), the
  // data root being the folder two above it; a path that lies in no data
  // tree's folder of folders raises KvError.
  explicit OpenedJobFolder(const std::string& folderPath);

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

// The folder opened as above for a run that deletes or reads only what is
// there: none when nothing stands at its name or at a folder's on the way,
// so nothing of the job is there. Anything else that keeps it from being
// opened so (a link, a file at a name) raises as the constructor does.
std::unique_ptr<const OpenedJobFolder> OpenJobFolderWherePresent(const std::string& dataRoot,
                                                                 int folderNumber);
// The same for the job folder at folderPath, as the constructor above that
// takes one.
std::unique_ptr<const OpenedJobFolder> OpenJobFolderWherePresent(const std::string& folderPath);

// Saves the file at path, one of a job's folder (<root>/Data/Data_0007/<name>:
// a setting the open job's dialogs write), as SaveFileAtomically does, but
// through that folder opened beneath the data tree for it, never by a path
// made from its name; done only when the folder's names still lead to it
// afterwards. Raises KvFolderMovedError, naming the folder, when it cannot
// be opened so or has left its name (nothing is written outside it), and the
// save's failures naming the file by its path.
void SaveFileInJobFolder(const std::string& path, std::string_view bytes);
// Deletes the file at path, one of a job's folder, where present, the same way.
void DeleteFileInJobFolderWherePresent(const std::string& path);
// Test seam: called as those two, and every other run on a job's files
// through LookLastAtJobFolder, begin their last look at whether the
// folder's names still lead to it.
void SetJobFolderLastLookHook(std::function<void()> hook);
// A run's last look before its changes stand: StopUnlessAtItsName, the
// hook above called first.
void LookLastAtJobFolder(const OpenedJobFolder& folder);
// The job's folder that holds the file at path (<root>/Data/Data_0007/<name>);
// raises KvError for a path without a folder.
std::string JobFolderOfFile(const std::string& path);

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
