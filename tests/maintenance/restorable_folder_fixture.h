#pragma once
// A folder of the current version with an archive of it, for tests of the
// restore's swap: folder 7 of a data root holds a job list naming two jobs,
// their files and a subfolder; it is backed up, then one job file changes,
// so that the folder before and after a restore can be told apart. Also how
// such a test runs a restore in a process of its own and checks what an
// opening of a job finds afterwards.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/file_variable.h"
#include "maintenance/folder_backup.h"
#include "store/folder_restore_lock.h"
#include "store/job_lists.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "support/temp_folder.h"

namespace kv::test {

constexpr int kRestoredFolder = 7;

// Files with their bytes and folders as "/", by their path below folder.
using FolderTree = std::map<std::string, std::string>;

inline FolderTree TreeOf(const std::string& folder) {
  FolderTree tree;
  if (!std::filesystem::exists(folder)) return tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(entry.path(), folder).string();
    tree[name] = entry.is_directory() ? "/" : ReadFileBytes(entry.path().string());
  }
  return tree;
}

// A folder without its jobs' claims (the folder at a job's lock name and the
// lease in it), which an opening adds and a restore leaves where they are.
inline FolderTree WithoutJobClaims(FolderTree tree) {
  std::erase_if(tree, [](const auto& entry) {
    return IsJobLockFileName(entry.first.substr(0, entry.first.find('/')));
  });
  return tree;
}

// A folder as a swap that is not settled left it, without the mark the swap
// wrote into it to know it by (store/folder_swap_record.h).
inline FolderTree Unmarked(FolderTree tree) {
  tree.erase("Swap.Id");
  return tree;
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

// Opens a job after a run that may have been cut short: the folder must
// then be the one from before the run or the one after it, whole, with
// nothing beside it. Counts which one it was.
struct OpeningTally {
  int before = 0;
  int after = 0;
  // Returns "before", "after" or "neither", for a log of the runs.
  std::string Check(const std::string& root, const FolderTree& whenBefore, const FolderTree& whenAfter) {
    OpenAndCloseJobOne(root);
    const FolderTree now = TreeOf(GetFolderDirectory(root, kRestoredFolder));
    EXPECT_TRUE(now == whenBefore || now == whenAfter);
    EXPECT_EQ(SpareNamesBesideFolder(root), std::vector<std::string>{});
    before += now == whenBefore;
    after += now == whenAfter;
    return now == whenAfter ? "after" : now == whenBefore ? "before" : "neither";
  }
};

class RestorableFolder {
 public:
  // Writes the folder under root, backs it up to root/Backups, changes it and
  // keeps a copy of the data tree as it is then.
  explicit RestorableFolder(std::string root) : root_(std::move(root)) {
    const std::string folder = GetFolderDirectory(root_, kRestoredFolder);
    std::filesystem::create_directories(folder + "/Notes");
    std::vector<std::string> jobNames(kListSlotCount);
    jobNames[0] = "Bridge";
    jobNames[1] = "Canopy";
    WriteFileBytes(GetJobDirectoryPath(root_, kRestoredFolder), EncodeListSlotNames(jobNames));
    for (const char* name : {"Types_0001", "Ww_0001", "Types_0002", "Ww_0002"})
      WriteFileBytes(folder + "/" + name, std::string(name) + " as backed up\r\n");
    WriteFileBytes(folder + "/Notes/Drawing.Txt", "bay 4\r\n");
    restored_ = TreeOf(folder);
    const std::string destination = root_ + "/Backups";
    std::filesystem::create_directories(destination);
    const BackupOutcome outcome = BackUpFolderToFile(destination, "Oru172.MORVANE", folder);
    EXPECT_EQ(outcome.Result, BackupResult::Done) << outcome.Details;
    archive_ = destination + "/Oru172.MORVANE";
    WriteFileBytes(folder + "/Ww_0001", "changed since the backup");
    old_ = TreeOf(folder);
    std::filesystem::copy(root_ + "/Data", root_ + "/Pristine", std::filesystem::copy_options::recursive);
  }

  const std::string& Archive() const { return archive_; }
  // The folder as the archive holds it, and as it is before a restore.
  const FolderTree& Restored() const { return restored_; }
  const FolderTree& Old() const { return old_; }

  // The data tree as it was before the first restore.
  void PutBack() const {
    std::filesystem::remove_all(root_ + "/Data");
    std::filesystem::copy(root_ + "/Pristine", root_ + "/Data", std::filesystem::copy_options::recursive);
  }

  // Puts the data tree back and restores it in the kv_restore_folder helper,
  // killed before its call number killAt of the kind (-1: never).
  // finished is false when it was killed; output is what it printed.
  struct HelperRun {
    bool finished = false;
    std::string output;
  };
  HelperRun RunKilled(const std::string& kind, int killAt, const QStringList& more = {}) const {
    PutBack();
    QProcess helper;
    helper.start(
        QString(KV_TEST_HELPERS_DIR) + "/kv_restore_folder",
        QStringList{QString::fromStdString(archive_), QString::fromStdString(root_),
                    QString::number(kRestoredFolder), QString::fromStdString(kind), QString::number(killAt)} +
            more);
    EXPECT_TRUE(helper.waitForFinished(60000));
    const bool finished = helper.exitStatus() == QProcess::NormalExit;
    std::string output = helper.readAllStandardOutput().toStdString();
    // A run that ended otherwise than by its planned kill tells why.
    if (!finished && killAt < 0) output += helper.readAllStandardError().toStdString();
    return {finished, output};
  }

 private:
  std::string root_;
  std::string archive_;
  FolderTree restored_;
  FolderTree old_;
};

}  // namespace kv::test
