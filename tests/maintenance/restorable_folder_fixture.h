#pragma once
// A folder of the current version with an archive of it, for tests of the
// restore's swap: folder 7 of a data root holds a job list naming two jobs,
// their files and a subfolder; it is backed up, then one job file changes,
// so that the folder before and after a restore can be told apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "maintenance/folder_backup.h"
#include "shared/file_variable.h"
#include "store/folder_restore_lock.h"
#include "store/job_lists.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "support/temp_folder.h"

namespace kv::test {

constexpr int kRestoredFolder = 7;

// Files with their bytes and folders as "/", by their path below folder.
inline std::map<std::string, std::string> TreeOf(const std::string& folder) {
  std::map<std::string, std::string> tree;
  if (!std::filesystem::exists(folder)) return tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(entry.path(), folder).string();
    tree[name] = entry.is_directory() ? "/" : ReadFileBytes(entry.path().string());
  }
  return tree;
}

// Writes the folder, backs it up to root/Backups and changes it; returns
// the archive's path. restored and old get the folder's tree as the archive
// holds it and as it is now.
inline std::string WriteRestorableFolder(const std::string& root,
                                         std::map<std::string, std::string>& restored,
                                         std::map<std::string, std::string>& old) {
  const std::string folder = GetFolderDirectory(root, kRestoredFolder);
  std::filesystem::create_directories(folder + "/Notes");
  std::vector<std::string> jobNames(kListSlotCount);
  jobNames[0] = "Bridge";
  jobNames[1] = "Canopy";
  WriteFileBytes(GetJobDirectoryPath(root, kRestoredFolder), EncodeListSlotNames(jobNames));
  for (const char* name : {"Types_0001", "Ww_0001", "Types_0002", "Ww_0002"})
    WriteFileBytes(folder + "/" + name, std::string(name) + " as backed up\r\n");
  WriteFileBytes(folder + "/Notes/Drawing.Txt", "bay 4\r\n");
  restored = TreeOf(folder);
  const std::string destination = root + "/Backups";
  std::filesystem::create_directories(destination);
  const BackupOutcome outcome = BackUpFolderToFile(destination, "Oru172.MORVANE", folder);
  EXPECT_EQ(outcome.Result, BackupResult::Done) << outcome.Details;
  WriteFileBytes(folder + "/Ww_0001", "changed since the backup");
  old = TreeOf(folder);
  return destination + "/Oru172.MORVANE";
}

// The names a restore or an upgrade of the folder may leave beside it while
// it runs; none may stay once it ended or a job was opened after it.
inline std::vector<std::string> SpareNamesBesideFolder(const std::string& root) {
  std::vector<std::string> found;
  for (const std::string& path :
       {FolderRestoreStagingRoot(root, kRestoredFolder), FolderRestoreLockPath(root, kRestoredFolder),
        UpgradedFolderPath(root, kRestoredFolder), ReplacedFolderPath(root, kRestoredFolder),
        FolderUpgradeStagingRoot(root, kRestoredFolder)}) {
    if (std::filesystem::exists(std::filesystem::symlink_status(path))) found.push_back(path);
  }
  return found;
}

// Opens job 1 of the folder and closes it again, as a user's open does.
inline void OpenAndCloseJobOne(const std::string& root) {
  FileVariable lock;
  ASSERT_TRUE(LockJob(root, kRestoredFolder, 1, lock));
  TFolderAndJobCombo record;
  record.Folder.Index = kRestoredFolder;
  record.Job.Index = 1;
  UnlockJob(record, lock);
}

}  // namespace kv::test
