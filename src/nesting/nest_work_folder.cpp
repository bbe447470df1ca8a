/*
 * Decides whether a nest's work files are reached through an opened job folder or by plain path. A
 * null folder stands for plain paths, and NestWorkFilePath covers both cases, so a run carries one
 * pointer throughout. A delete opens the folder, maps the path, checks the folder's name, deletes
 * and looks once more.
 */
#include "nesting/nest_work_folder.h"

#include <cerrno>

#include "files/environment.h"
#include "files/file_folder_ops.h"

namespace kv {
namespace {

// Asked of the folder by its name first, so that a job's folder makes no
// private folder; then GetUserTempFolder makes sure it is this user's alone.
bool IsUsersPrivateTempFolder(const std::string& folder) {
  const std::string named = UserTempFolderPath();
  return !named.empty() && folder == named && GetUserTempFolder() == named;
}

}  // namespace

std::unique_ptr<const OpenedJobFolder> OpenNestWorkFolder(const std::string& workFolder) {
  if (IsUsersPrivateTempFolder(workFolder)) return nullptr;
  return std::make_unique<const OpenedJobFolder>(workFolder);
}

std::unique_ptr<const OpenedJobFolder> OpenNestWorkFolderWherePresent(const std::string& workFolder,
                                                                      bool& present) {
  present = true;
  if (IsUsersPrivateTempFolder(workFolder)) return nullptr;
  try {
    return std::make_unique<const OpenedJobFolder>(workFolder);
  } catch (const KvFolderMovedError& error) {
    // Only a missing folder counts as absence; other failures go on to the caller. Null here does
    // not mean the private folder, so present must be read before the pointer is used.
    if (error.ErrorCode() != ENOENT) throw;
    present = false;
    return nullptr;
  }
}

std::string NestWorkFilePath(const OpenedJobFolder* workFolder, const std::string& path) {
  return workFolder != nullptr ? workFolder->PathOf(path) : path;
}

void DeleteNestWorkFileWherePresent(const std::string& path) {
  bool present = true;
  const auto work = OpenNestWorkFolderWherePresent(JobFolderOfFile(path), present);
  if (!present) return;
  NamingTheNestWorkFolder(work.get(), [&] {
    const std::string file = NestWorkFilePath(work.get(), path);
    if (FileExists(file).Present()) {
      // Asked just before the delete, so that a folder no longer at its name stops it.
      if (work) work->StopUnlessAtItsName();
      DeleteFileVerified(file, true);
    }
    if (work) LookLastAtJobFolder(*work);
  });
}

}  // namespace kv
