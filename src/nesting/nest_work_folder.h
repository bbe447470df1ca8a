#pragma once
// The folder where a nest keeps its work files (the plate engine's) and its
// Stocks file, as ChooseNestingWorkFolder chose it: the job's folder, which
// every member of the shop may write and so rename away and put a link at,
// or the user's private temporary folder, which only this user can enter.
// In the job's folder a run reaches those files through the folder as it
// opened it, never by a path made from its name; in the private folder a
// path serves.
#include <memory>
#include <string>

#include "store/opened_job_folder.h"

namespace kv {

// The work folder at workFolder opened as a job's folder (OpenedJobFolder),
// or none where it is the user's private temporary folder (as
// GetUserTempFolder names it, having made sure only this user can enter
// it). Raises as OpenedJobFolder does, KvError for a folder that is neither.
std::unique_ptr<const OpenedJobFolder> OpenNestWorkFolder(const std::string& workFolder);
// The same where the folder may be gone: none also where nothing stands at
// the job's folder's name (OpenJobFolderWherePresent), so nothing of the
// nest is there. present tells which (true for the private folder).
std::unique_ptr<const OpenedJobFolder> OpenNestWorkFolderWherePresent(const std::string& workFolder,
                                                                      bool& present);

// The path by which a run reaches the file at path in the work folder as
// opened: through it (OpenedJobFolder::PathOf), or path itself where there
// is none (the private folder).
std::string NestWorkFilePath(const OpenedJobFolder* workFolder, const std::string& path);

// Deletes the nest's file at path (its Stocks file) where present, through
// the work folder opened for it; nothing where no folder stands at the job's
// folder's name. KvFolderMovedError, naming the folder, when it has left its
// name before the delete or by the end; the file layer's error, naming the
// file by its path, when the file cannot be deleted.
void DeleteNestWorkFileWherePresent(const std::string& path);

// Runs call, naming the work folder by its path in what it raises, where it
// is a job's folder.
template <typename Call>
decltype(auto) NamingTheNestWorkFolder(const OpenedJobFolder* workFolder, const Call& call) {
  if (workFolder == nullptr) return call();
  return NamingTheJobFolder(*workFolder, call);
}

}  // namespace kv
