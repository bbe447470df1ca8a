#pragma once
// The open job as a command finds it, for the tests of the areas' commands:
// slot 1 naming a job of the data tree, and a job chosen into another slot
// as the Open Job dialog leaves it (named there and locked).
#include <string>

#include "files/file_folder_ops.h"
#include "store/data_tree.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "store/open_job.h"
#include "support/folder_directory.h"

namespace kv::test {

// The data tree with the folder made where missing.
inline void OpenJobInFolder(OpenJob& openJob, const std::string& root, int folder, int job) {
  if (FileExists(GetFolderDirectory(root, folder)).Absent()) {
    ForceDirectoriesWithRetries(root + "/Data");
    test::CreateFolderDirectory(root, folder);
  }
  openJob.RootDir = root;
  openJob.FolderAndJobSlots[kOpenJobSlot].Folder.Index = folder;
  openJob.FolderAndJobSlots[kOpenJobSlot].Job.Index = job;
}

// True when the job was locked.
inline bool ChooseJobIntoSlot(OpenJob& openJob, int slot, int folder, int job) {
  const auto index = static_cast<std::size_t>(slot);
  openJob.FolderAndJobSlots[index].Folder.Index = folder;
  openJob.FolderAndJobSlots[index].Job.Index = job;
  return LockJob(openJob.RootDir, folder, job, openJob.JobLockFiles[index]);
}

}  // namespace kv::test
