#include "store/opened_job_folder.h"

#include <cerrno>
#include <utility>

#include "files/atomic_file_save.h"
#include "files/file_folder_ops.h"
#include "files/file_polling.h"
#include "platform/file_system_facts.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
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

namespace {

std::string OwnerName(unsigned owner) {
  const std::string name = posix::UserNameOfId(owner);
  return name.empty() ? "the user numbered " + std::to_string(owner) : name;
}

// What stands at the name at, where the way to the job's folder (folderPath)
// needs a folder: a link, which is not followed, a file, or something else;
// with its owner where the place shows true owners.
std::string InTheWayText(const std::string& folderPath, const std::string& at, const NameLook& look,
                         bool ownersShown) {
  const posix::FileType type = look.Status().type;
  std::string text = "The job's folder " + folderPath + " could not be opened: " +
                     (type == posix::FileType::Link      ? "a link"
                      : type == posix::FileType::Regular ? "a file"
                                                         : "something other than a folder") +
                     " stands at " + (at == folderPath ? "its name" : at + ", a folder on its way") +
                     (type == posix::FileType::Link ? ", which is not followed." : ".");
  if (ownersShown) {
    const std::string owner = OwnerName(look.Status().owner);
    text += "  It belongs to " + owner + ".  Ask " + owner +
            " or the administrator of the computer to remove it.";
  }
  return text + "  Nothing of the job has been written.";
}

// Why the job's folder at path could not be opened beneath the data root,
// told as KvFolderMovedError: naming what stands at the first name on the
// way that holds no folder (ELOOP for a link, ENOTDIR for anything else),
// or, where nothing stands there or the look fails, JobFolderNotOpenedText
// (ENOENT, or the failed look's error). Looked at with no link followed,
// only for the telling.
[[noreturn]] void RaiseNotOpened(const std::string& dataRoot, const std::string& path) {
  std::string at;
  NameLook look = NameLook::NotFound();
  bool ownersShown = false;
  try {
    const OpenedFoldersFolder above(dataRoot);
    const OpenedFolder& folders = above.folders;
    if (!above.system.Opened()) {
      std::string parent;
      bool noParent = false;
      SplitParentFolder(dataRoot, parent, noParent);
      at = dataRoot;
      look = LookUpName(dataRoot, false);
      ownersShown = PathShowsTrueOwners(noParent ? "." : parent);
    } else if (!folders.Opened()) {
      at = folders.Path();
      look = LookUpNameAt(above.system.Descriptor(), FileNameOfPath(at), at);
      ownersShown = OpenItemShowsTrueOwners(above.system.Descriptor());
    } else {
      const std::string below = PathBelowFolders(folders, path);
      at = folders.Path() + "/" + below.substr(0, below.find('/'));
      look = LookUpNameAt(folders.Descriptor(), FileNameOfPath(at), at);
      ownersShown = OpenItemShowsTrueOwners(folders.Descriptor());
    }
  } catch (const KvError& error) {
    throw KvFolderMovedError(JobFolderNotOpenedText(path), error.ErrorCode() != 0 ? error.ErrorCode() : EIO);
  }
  if (look.Absent() || look.IsFolder()) throw KvFolderMovedError(JobFolderNotOpenedText(path), ENOENT);
  throw KvFolderMovedError(InTheWayText(path, at, look, ownersShown),
                           look.Status().type == posix::FileType::Link ? ELOOP : ENOTDIR);
}

// The data root two folders above a job's folder; empty for none.
std::string DataRootAbove(const std::string& folderPath) {
  const std::size_t folderSlash = folderPath.rfind('/');
  if (folderSlash == std::string::npos || folderSlash == 0) return {};
  const std::size_t foldersSlash = folderPath.rfind('/', folderSlash - 1);
  if (foldersSlash == std::string::npos) return {};
  return folderPath.substr(0, foldersSlash);
}

std::unique_ptr<const OpenedFolderBelowData> OpenBelowData(const std::string& dataRoot,
                                                           const std::string& path) {
  try {
    return std::make_unique<const OpenedFolderBelowData>(dataRoot, path);
  } catch (const KvFolderMovedError&) {
    RaiseNotOpened(dataRoot, path);
  }
}

std::function<void()>& LastLookHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

// Done only where the folder's names still lead to what was written.
void LookLastAtJobFolder(const OpenedJobFolder& folder) {
  if (LastLookHook()) LastLookHook()();
  folder.StopUnlessAtItsName();
}

std::string JobFolderOfFile(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0)
    throw KvError("The file " + path + " does not lie in a job's folder.");
  return path.substr(0, slash);
}

OpenedJobFolder::OpenedJobFolder(const std::string& dataRoot, int folderNumber)
    : opened_(OpenBelowData(dataRoot, GetFolderDirectory(dataRoot, folderNumber))) {}

OpenedJobFolder::OpenedJobFolder(const std::string& folderPath)
    : opened_(OpenBelowData(DataRootAbove(folderPath), folderPath)) {}

namespace {

// The folder as the constructor given args opens it; none where nothing
// stands at its name or at a folder's on the way.
template <typename... Args>
std::unique_ptr<const OpenedJobFolder> OpenedWherePresent(const Args&... args) {
  try {
    return std::make_unique<const OpenedJobFolder>(args...);
  } catch (const KvFolderMovedError& error) {
    if (error.ErrorCode() == ENOENT) return nullptr;
    throw;
  }
}

}  // namespace

std::unique_ptr<const OpenedJobFolder> OpenJobFolderWherePresent(const std::string& dataRoot,
                                                                 int folderNumber) {
  return OpenedWherePresent(dataRoot, folderNumber);
}

std::unique_ptr<const OpenedJobFolder> OpenJobFolderWherePresent(const std::string& folderPath) {
  return OpenedWherePresent(folderPath);
}

std::string OpenedJobFolder::PathOf(const std::string& anyPath) const {
  return Through() + "/" + FileNameOfPath(anyPath);
}

void OpenedJobFolder::StopUnlessAtItsName() const {
  if (!IsAtItsName()) throw KvFolderMovedError(JobFolderMovedText(Path(), Folder().CurrentPath()));
}

void SetJobFolderLastLookHook(std::function<void()> hook) { LastLookHook() = std::move(hook); }

void SaveFileInJobFolder(const std::string& path, std::string_view bytes) {
  const OpenedJobFolder folder(JobFolderOfFile(path));
  NamingTheJobFolder(folder, [&] {
    SaveFileAtomically(folder.PathOf(path), bytes);
    LookLastAtJobFolder(folder);
  });
}

void DeleteFileInJobFolderWherePresent(const std::string& path) {
  const OpenedJobFolder folder(JobFolderOfFile(path));
  NamingTheJobFolder(folder, [&] {
    const std::string through = folder.PathOf(path);
    if (FileExists(through).Present()) DeleteFileVerified(through, true);
    LookLastAtJobFolder(folder);
  });
}

}  // namespace kv
