// Two real users of one shop's group on a local place, as README's shop steps
// make them: one restores or upgrades a folder of the data tree while the
// other, at the very moment the run looks at the folder's jobs, renames the
// system folder, the data tree's Data or the folder itself away and puts at
// its name a link to a folder of the first user's own that holds the same
// names (a job list, a job file, free lock files). The run then deletes,
// holds and writes nothing behind the link, says that the folder is no
// longer the one it opened, and never that it is done. Skipped, with the
// reason, without root, useradd or setpriv; with KV_REQUIRE_TEST_TOOLS=1
// that fails instead.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringList>
#include <chrono>
#include <filesystem>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "maintenance/folder_restore.h"
#include "old_folder_fixture.h"
#include "restorable_folder_fixture.h"
#include "store/job_paths.h"
#include "support/required_tools.h"
#include "support/run_held_at_hand_over.h"
#include "support/shop_users.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;
constexpr int kFolder = kRestoredFolder;

// The runner's own folder, with the names the restore's look at the jobs
// works on: a job list, a job's file and two lock files nobody holds; a
// file of a subfolder and one of an old layout, which a carry-over or an
// upgrade's copy reads; and the staging folders' copies, with the same names
// and an old folder to convert, where those write.
void LayOwnFolder(const std::string& mine, const std::string& jobList, uid_t owner) {
  const std::string folder = GetFolderDirectory(mine, kFolder);
  fs::create_directories(folder + "/Notes");
  fs::copy_file(jobList, GetJobDirectoryPath(mine, kFolder));
  WriteFileBytes(folder + "/Ww_0001", "mine");
  WriteFileBytes(folder + "/Job_0001.Lck", "");
  WriteFileBytes(folder + "/Job_0002.Lck", "");
  WriteFileBytes(folder + "/Notes/Later.Txt", "mine");
  WriteFileBytes(folder + "/TypesA", "mine");
  const std::string restoring = GetFolderDirectory(FolderRestoreStagingRoot(mine, kFolder), kFolder);
  fs::create_directories(restoring + "/Notes");
  WriteFileBytes(restoring + "/Ww_0001", "mine");
  WriteVersion120Folder(FolderUpgradeStagingRoot(mine, kFolder), kFolder);
  for (const auto& entry : fs::recursive_directory_iterator(mine))
    EXPECT_EQ(::lchown(entry.path().c_str(), owner, static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(::chown(mine.c_str(), owner, static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(::chmod(mine.c_str(), 0700), 0);
}

// Which run, which name the member swaps for a link, and when.
enum class Run { Restore, Upgrade };
enum class Swapped { SystemFolder, DataFolder, TheFolder, StagingRoot };
struct MembersLink {
  const char* label;
  Run run;
  Swapped swapped;
  // The run's open, counted from 1, of a name that ends so, just before
  // which the member acts (each reading of the job list opens it twice: a
  // look for holders, then the open that reads it); "staged:" counts the
  // opens in the staging folder's copy only (hand_over_at_open.h).
  const char* openedName;
  int openNumber;
  // Whether the run's copy stood beside the folder when the run stopped.
  bool copyBeside;
};

TEST(JobsLookOfMembers, AMembersLinkPutAtTheFolderAsARunLooksAtItsJobsTurnsNothingOntoTheRunnersFiles) {
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
  const gid_t shop = users.GroupId();
  ASSERT_NE(shop, static_cast<gid_t>(-1));
  const uid_t runner = ShopUsers::IdOf(users.First());

  const MembersLink cases[] = {
      {"restore: the folder, as its job list is read", Run::Restore, Swapped::TheFolder, "/Directry", 1,
       false},
      {"restore: Data, as the job list is read", Run::Restore, Swapped::DataFolder, "/Directry", 1, false},
      {"restore: the system folder, as the job list is read", Run::Restore, Swapped::SystemFolder,
       "/Directry", 1, false},
      {"restore: the folder, as its first free lock file is probed", Run::Restore, Swapped::TheFolder,
       "Job_0001.Lck", 1, false},
      {"restore: Data, as the first free lock file is probed", Run::Restore, Swapped::DataFolder,
       "Job_0001.Lck", 1, false},
      {"restore: the system folder, as the first free lock file is probed", Run::Restore,
       Swapped::SystemFolder, "Job_0001.Lck", 1, false},
      {"restore: the folder, as the job list is held before the swap", Run::Restore, Swapped::TheFolder,
       "/Directry", 4, true},
      {"restore: Data, as the job list is held before the swap", Run::Restore, Swapped::DataFolder,
       "/Directry", 4, true},
      {"restore: the system folder, as the job list is held before the swap", Run::Restore,
       Swapped::SystemFolder, "/Directry", 4, true},
      {"upgrade: the folder, as its first free lock file is probed", Run::Upgrade, Swapped::TheFolder,
       "Job_0001.Lck", 1, true},
      {"upgrade: Data, as the first free lock file is probed", Run::Upgrade, Swapped::DataFolder,
       "Job_0001.Lck", 1, true},
      {"upgrade: the system folder, as the first free lock file is probed", Run::Upgrade,
       Swapped::SystemFolder, "Job_0001.Lck", 1, true},
      {"restore: the system folder, as the archive's first file is extracted", Run::Restore,
       Swapped::SystemFolder, "Types_0001", 1, false},
      {"restore: the staging folder, as the archive's first file is extracted", Run::Restore,
       Swapped::StagingRoot, "Types_0001", 1, false},
      {"restore: the system folder, as a subfolder's file is carried over", Run::Restore,
       Swapped::SystemFolder, "Later.Txt", 1, false},
      {"upgrade: the system folder, as the folder is copied", Run::Upgrade, Swapped::SystemFolder, "TypesA",
       1, false},
      {"upgrade: the system folder, as the copy is converted", Run::Upgrade, Swapped::SystemFolder,
       "staged:/Directry", 1, false},
      {"upgrade: the staging folder, as the copy is converted", Run::Upgrade, Swapped::StagingRoot,
       "staged:/Directry", 1, false},
  };
  for (const MembersLink& link : cases) {
    SCOPED_TRACE(link.label);
    TempFolder place;
    ASSERT_EQ(::chmod(place.Path().c_str(), 0755), 0);
    // The shop's shared place, where every member may rename the system
    // folder.
    const std::string shared = place.Path() + "/Shared";
    const std::string root = shared + "/Shop";
    fs::create_directories(root);
    std::optional<RestorableFolder> restorable;
    if (link.run == Run::Restore)
      restorable.emplace(root);
    else
      WriteVersion120Folder(root, kFolder);
    const std::string live = GetFolderDirectory(root, kFolder);
    // A lock file that a user's job left when it ended: free.
    WriteFileBytes(live + "/Job_0001.Lck", "");
    // Written since the backup, in a subfolder: the restore carries it over.
    if (link.run == Run::Restore) WriteFileBytes(live + "/Notes/Later.Txt", "since the backup");
    GiveTreeToShop(shared, 0, shop);

    const std::string runnersHome = place.Path() + "/home-runner";
    const std::string membersHome = place.Path() + "/home-member";
    ASSERT_EQ(::mkdir(runnersHome.c_str(), 0700), 0);
    ASSERT_EQ(::chown(runnersHome.c_str(), runner, static_cast<gid_t>(-1)), 0);
    const std::string mine = runnersHome + "/Mine";
    LayOwnFolder(mine, GetJobDirectoryPath(root, kFolder), runner);
    const FolderTree minesBefore = TreeOf(mine);
    const std::string handOver = place.Path() + "/handover";
    ASSERT_EQ(::mkdir(handOver.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(handOver.c_str(), 0777), 0);

    std::string name = live;
    std::string target = GetFolderDirectory(mine, kFolder);
    if (link.swapped == Swapped::DataFolder) {
      name = root + "/Data";
      target = mine + "/Data";
    } else if (link.swapped == Swapped::SystemFolder) {
      name = root;
      target = mine;
    } else if (link.swapped == Swapped::StagingRoot) {
      const auto staging = link.run == Run::Restore ? FolderRestoreStagingRoot : FolderUpgradeStagingRoot;
      name = staging(root, kFolder);
      target = staging(mine, kFolder);
    }

    const QStringList handOverAt = {"wait", link.openedName, QString::number(link.openNumber),
                                    QString::fromStdString(handOver)};
    const QStringList arguments =
        link.run == Run::Restore
            ? QStringList{QString::fromStdString(restorable->Archive()), QString::fromStdString(root),
                          QString::number(kFolder)} +
                  handOverAt
            : QStringList{QString::fromStdString(root), QString::number(kFolder), "120"} + handOverAt;
    const QString program = QString(KV_TEST_HELPERS_DIR) +
                            (link.run == Run::Restore ? "/kv_restore_folder" : "/kv_upgrade_folder");
    const ShopUsers::Run ran = RunWithMembersActAtHandOver(
        users.First(), runnersHome, program, arguments, handOver, "came to that open", [&] {
          const ShopUsers::Run member =
              ShopUsers::RunAs(users.Second(), membersHome, "/bin/sh",
                               {"-c", "mv \"$1\" \"$1 moved\" && ln -s \"$2\" \"$1\"", "sh",
                                QString::fromStdString(name), QString::fromStdString(target)},
                               60000);
          EXPECT_EQ(member.exitCode, 0) << member.errors;
        });
    EXPECT_TRUE(ran.ended) << ran.errors;

    EXPECT_EQ(TreeOf(mine), minesBefore) << ran.output << ran.errors;
    EXPECT_EQ(ran.output.rfind("done", 0), std::string::npos) << ran.output;
    // "... the one this run opened", or the copy's "... the one the copy
    // opened".
    EXPECT_NE(ran.output.find(" is no longer the one "), std::string::npos) << ran.output << ran.errors;
    // Once its copy stood beside the folder, the run says that it stays.
    EXPECT_EQ(ran.output.find("The copy it had made beside the folder stays") != std::string::npos,
              link.copyBeside)
        << ran.output;
    EXPECT_NE(ran.output.find("stopped there and deleted nothing outside the folder it had opened"),
              std::string::npos)
        << ran.output;
    std::cout << link.label << ": the run said: " << ran.output << std::flush;
  }
}

// A link at the system folder's name, at Data's or at the folder's when the
// restore begins (one a member put there, say) is never followed: the
// restore refuses, naming it, and what the link leads to keeps everything.
TEST(JobsLookOfMembers, ARestoreOfAFolderReachedThroughALinkIsRefused) {
  const Swapped linked[] = {Swapped::SystemFolder, Swapped::DataFolder, Swapped::TheFolder};
  for (const Swapped swapped : linked) {
    SCOPED_TRACE(static_cast<int>(swapped));
    TempFolder place;
    const std::string root = place.Path() + "/Shop";
    const std::string elsewhere = place.Path() + "/Elsewhere";
    fs::create_directories(root);
    const RestorableFolder folder(root);
    // The tree the link leads to: the data tree as it was, with a free lock
    // file, at the place the link stands for.
    std::string name = GetFolderDirectory(root, kFolder);
    if (swapped == Swapped::DataFolder) name = root + "/Data";
    if (swapped == Swapped::SystemFolder) name = root;
    fs::copy(root, elsewhere, fs::copy_options::recursive);
    WriteFileBytes(GetFolderDirectory(elsewhere, kFolder) + "/Job_0001.Lck", "");
    const std::string target = elsewhere + name.substr(root.size());
    const std::string archive = place.Path() + "/Oru172.MORVANE";
    fs::copy_file(folder.Archive(), archive);
    fs::remove_all(name);
    fs::create_directory_symlink(target, name);
    const FolderTree before = TreeOf(elsewhere);

    const RestoreOutcome outcome =
        RestoreFolderFromArchive(archive, kCurrentDataVersion, root, kFolder, "Shop");
    EXPECT_EQ(outcome.Result, RestoreResult::Failed) << outcome.Details;
    // Told by the look at the jobs, or by the clearing of what an earlier
    // run left beside the folder, which comes first and meets a link at Data.
    EXPECT_TRUE(outcome.Details.find("could not be opened") != std::string::npos ||
                outcome.Details.find("is no longer a folder") != std::string::npos)
        << outcome.Details;
    EXPECT_EQ(TreeOf(elsewhere), before);
  }
}

}  // namespace
}  // namespace kv::test
