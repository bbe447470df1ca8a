// Two members of the shop's group working in one system folder, each with
// the usual umask 022, where the file system passes no default ACLs on: a
// local folder whose default ACLs are gone, and a FUSE mount (bindfs), as
// NFSv3, CIFS and FUSE shares behave. What one member creates, the other
// must be able to change: replace a backup, clear a killed restore's staging
// folder by opening a job, save and delete a job. Each member is a process
// of its own (kv_group_member) running as another user, so root is needed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QProcess>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/file_variable.h"
#include "maintenance/folder_backup.h"
#include "maintenance/folder_upgrade.h"
#include "maintenance/new_system_folder.h"
#include "old_folder_fixture.h"
#include "shared/file_name_of_path.h"
#include "store/folder_restore_lock.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "store/material_item.h"
#include "support/bindfs_mount.h"
#include "support/fake_sleeper.h"
#include "support/file_modes.h"
#include "support/required_tools.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr gid_t kShopGroup = 64120;
constexpr uid_t kFirstMember = 64121;
constexpr uid_t kSecondMember = 64122;
constexpr int kFolder = 7;

uid_t OwnerOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_uid;
}

enum class Share { LocalWithoutDefaultAcls, BindfsMount };

std::string NameOf(const ::testing::TestParamInfo<Share>& info) {
  return info.param == Share::BindfsMount ? "BindfsMount" : "LocalWithoutDefaultAcls";
}

struct Outcome {
  bool exited = false;  // false: killed, or never started
  int code = -1;
  std::string said;
};

// A system folder as setup lays it out, owned by the shop's group; members
// reach it at Root().
class GroupMembersShare : public ::testing::TestWithParam<Share> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL("needs root to act as two members of one group");
    ASSERT_EQ(::chmod(backing_.Path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(System().c_str(), 0755), 0);
    ASSERT_EQ(::chown(System().c_str(), 0, kShopGroup), 0);
    LayOutNewSystemFolder(System(), ThisBuildsSystemVersion());
    NameTheFolder();
    if (GetParam() == Share::LocalWithoutDefaultAcls) {
      root_ = System();
      RemoveDefaultAcls();
    } else {
      mount_ = std::make_unique<test::BindfsMount>(System(), backing_ / "Share");
      if (!mount_->Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(mount_->SkipReason());
      root_ = mount_->Path();
    }
  }

  std::string System() const { return backing_ / "System"; }
  const std::string& Root() const { return root_; }
  std::string Destination() const { return DefaultBackupDestination(Root(), "Shop"); }
  std::string Archive() const { return Destination() + "/" + BackupArchiveName(kCurrentDataVersion); }
  std::string Staging() const { return FolderRestoreStagingRoot(Root(), kFolder); }

  // The backups of a folder are kept under its name.
  void NameTheFolder() {
    FileVariable file;
    TFolderList folders;
    int used = 0;
    int free = 0;
    ASSERT_EQ(ReadFolderList(file, System(), folders, used, free, true), kFileOpenDone);
    folders[kFolder - 1].Name = "Shop";
    ASSERT_EQ(WriteFolderList(file, folders, System(), true, true), kFileOpenDone);
  }

  void RemoveDefaultAcls() {
    auto remove = [](const std::string& folder) {
      if (::removexattr(folder.c_str(), "system.posix_acl_default") != 0)
        ASSERT_TRUE(errno == ENODATA || errno == ENOTSUP) << folder;
    };
    remove(System());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(System()))
      if (entry.is_directory()) remove(entry.path());
  }

  Outcome Run(uid_t member, const std::string& action, const std::string& arg) {
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(KV_TEST_HELPERS_DIR "/kv_group_member"),
                 {QString::number(member), QString::number(kShopGroup), QString::fromStdString(action),
                  QString::fromStdString(Root()), QString::number(kFolder), QString::fromStdString(arg)});
    Outcome outcome;
    if (!helper.waitForFinished(100000)) {
      helper.kill();
      helper.waitForFinished(10000);
      return outcome;
    }
    outcome.exited = helper.exitStatus() == QProcess::NormalExit;
    outcome.code = helper.exitCode();
    outcome.said = helper.readAllStandardOutput().trimmed().toStdString();
    return outcome;
  }

  // Runs an action that must succeed; its output.
  std::string Done(uid_t member, const std::string& action, const std::string& arg) {
    const Outcome outcome = Run(member, action, arg);
    EXPECT_TRUE(outcome.exited && outcome.code == 0) << action << ": " << outcome.said;
    return outcome.said;
  }

  // Each kind of item the programs create in the system folder and the mode
  // it must have: the group reads and writes (and a folder passes that on),
  // nobody else writes. Then every other item of the tree likewise.
  void ExpectTheGroupsRightsOnWhatWasMade(int job) {
    const std::string stagedFolder = GetFolderDirectory(Staging(), kFolder);
    std::string extracted;
    for (const auto& entry : std::filesystem::directory_iterator(stagedFolder))
      if (entry.is_regular_file()) extracted = entry.path().string();
    ASSERT_FALSE(extracted.empty()) << "the restore was killed before it extracted a file";
    const struct {
      const char* kind;
      std::string path;
      const char* mode;
    } items[] = {
        {"folder a backup makes", Root() + "/Backups", "2775"},
        {"folder of one data folder's backups", Destination(), "2775"},
        {"archive libzip wrote", Archive(), "0664"},
        {"job file saved through a temporary file", GetJobTypesPath(Root(), kFolder, job), "0664"},
        {"item file of a job", GetMaterialFilePath(kTypeW, Root(), kFolder, job), "0664"},
        {"job list rewritten", GetJobDirectoryPath(Root(), kFolder), "0664"},
        {"restore's staging folder", Staging(), "2775"},
        {"folder inside the staging folder", stagedFolder, "2775"},
        {"file extracted into the staging folder", extracted, "0664"},
        {"restore's claim", FolderRestoreLockPath(Root(), kFolder), "2770"},
    };
    for (const auto& item : items)
      EXPECT_EQ(test::ModeText(item.path), item.mode) << item.kind << ": " << item.path;

    for (const auto& entry : std::filesystem::recursive_directory_iterator(Root())) {
      const std::string path = entry.path().string();
      struct stat st {};
      ASSERT_EQ(::lstat(path.c_str(), &st), 0);
      const mode_t want = S_ISDIR(st.st_mode) ? (S_ISGID | S_IRWXG) : (S_IRGRP | S_IWGRP);
      EXPECT_EQ(st.st_mode & want, want) << test::ModeText(path) << " " << path;
      EXPECT_EQ(st.st_mode & S_IWOTH, 0u) << test::ModeText(path) << " " << path;
      EXPECT_EQ(st.st_gid, kShopGroup) << path;
    }
  }

  // A folder of release 12.0, the group's, written where the members reach
  // it: a FUSE mount would not see a folder replaced behind it at once.
  void WriteOldFolder() {
    const std::string folder = GetFolderDirectory(Root(), kFolder);
    std::filesystem::remove_all(folder);
    test::WriteVersion120Folder(Root(), kFolder);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      ASSERT_EQ(::chown(entry.path().c_str(), 0, kShopGroup), 0);
      ASSERT_EQ(::chmod(entry.path().c_str(), entry.is_directory() ? 02775 : 0664), 0);
    }
    ASSERT_EQ(::chown(folder.c_str(), 0, kShopGroup), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
  }

  // The names beside the folder that run on from the upgrade's staging
  // folder's: the staging folders set aside.
  std::vector<std::string> SetAside() const {
    const std::string staging = FileNameOfPath(FolderUpgradeStagingRoot(Root(), kFolder));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Root() + "/Data")) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(staging + ".")) names.push_back(entry.path().string());
    }
    return names;
  }

  // The first member's upgrade killed during its conversion leaves its
  // staging folder, which only that member may enter.
  void KillTheFirstMembersUpgrade() {
    const std::string staging = FolderUpgradeStagingRoot(Root(), kFolder);
    const Outcome killed = Run(kFirstMember, "kill-upgrade", "120");
    ASSERT_FALSE(killed.exited) << killed.said;
    ASSERT_TRUE(std::filesystem::is_directory(staging));
    ASSERT_EQ(OwnerOf(staging), kFirstMember);
    ASSERT_EQ(std::stoi(test::ModeText(staging), nullptr, 8) & 077, 0) << test::ModeText(staging);
  }

  test::TempFolder backing_;
  test::FakeSleeper sleeper_;
  std::unique_ptr<test::BindfsMount> mount_;
  std::string root_;
};

TEST_P(GroupMembersShare, TheSecondMemberChangesWhatTheFirstMade) {
  // The first member makes a job, backs the folder up and starts a restore
  // that is killed part way, leaving its staging folder.
  const std::string created = Done(kFirstMember, "create-job", "Girder");
  ASSERT_EQ(created.rfind("job ", 0), 0u) << created;
  const int job = std::stoi(created.substr(4));
  ASSERT_EQ(Done(kFirstMember, "back-up", "Shop"), "done");
  ASSERT_EQ(OwnerOf(Archive()), kFirstMember);
  const Outcome killed = Run(kFirstMember, "kill-restore", Archive());
  ASSERT_FALSE(killed.exited) << killed.said;
  ASSERT_TRUE(std::filesystem::exists(Staging()));
  ExpectTheGroupsRightsOnWhatWasMade(job);

  // The second member's backup takes the place of the first one's archive,
  // in the folders the first one's backup made.
  EXPECT_EQ(Done(kSecondMember, "back-up", "Shop"), "done");
  EXPECT_EQ(OwnerOf(Archive()), kSecondMember);

  // The second member's opening of a job clears the killed restore.
  EXPECT_EQ(Done(kSecondMember, "open-job", std::to_string(job)), "done");
  EXPECT_FALSE(std::filesystem::exists(Staging()));
  EXPECT_FALSE(std::filesystem::exists(FolderRestoreLockPath(Root(), kFolder)));

  // The first member's job saved and deleted by the second.
  EXPECT_EQ(Done(kSecondMember, "save-job", std::to_string(job)), "done");
  EXPECT_EQ(OwnerOf(GetJobTypesPath(Root(), kFolder, job)), kSecondMember);
  EXPECT_EQ(Done(kSecondMember, "delete-job", std::to_string(job)), "done");
  FileVariable list;
  TJobList jobs;
  int used = 0;
  int free = 0;
  ASSERT_EQ(ReadJobDirectory(list, Root(), kFolder, jobs, used, free, false), kFileOpenDone);
  EXPECT_EQ(used, 0);
  EXPECT_FALSE(std::filesystem::exists(GetJobTypesPath(Root(), kFolder, job)));
}

// The first member's upgrade is killed while it converts the folder's copy
// in a staging folder that only that member may enter. The second member's
// upgrade, restore or opening of a job is done all the same, moving that
// folder aside, and a run tells where it lies; the second member's next run passes it by, and the
// first member's next upgrade removes it.
TEST_P(GroupMembersShare, AStagingFolderOnlyItsKilledMakerMayRemoveIsMovedAsideAndRemovedByItsMaker) {
  const std::string staging = FolderUpgradeStagingRoot(Root(), kFolder);
  const auto writeOldFolder = [&] { WriteOldFolder(); };
  const auto setAside = [&] { return SetAside(); };
  writeOldFolder();
  ASSERT_EQ(Done(kSecondMember, "back-up", "Shop"), "done");

  // An opening of a job clears what it finds as a run does, and tells
  // nobody.
  const struct {
    const char* action;
    std::string arg;
    bool tells;
  } secondMembersRuns[] = {{"upgrade", "120", true}, {"restore", Archive(), true}, {"open-job", "1", false}};
  for (const auto& run : secondMembersRuns) {
    SCOPED_TRACE(run.action);
    writeOldFolder();
    const Outcome killed = Run(kFirstMember, "kill-upgrade", "120");
    ASSERT_FALSE(killed.exited) << killed.said;
    ASSERT_TRUE(std::filesystem::is_directory(staging));
    ASSERT_EQ(OwnerOf(staging), kFirstMember);
    ASSERT_EQ(std::stoi(test::ModeText(staging), nullptr, 8) & 077, 0) << test::ModeText(staging);

    const std::string said = Done(kSecondMember, run.action, run.arg);
    ASSERT_EQ(said.rfind("done", 0), 0u) << said;
    EXPECT_FALSE(std::filesystem::exists(staging));
    const std::vector<std::string> aside = setAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(OwnerOf(aside[0]), kFirstMember);
    if (run.tells) EXPECT_NE(said.find("moved aside to " + aside[0]), std::string::npos) << said;

    EXPECT_EQ(Done(kSecondMember, "upgrade", "120").rfind("done", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(FolderLayoutMarkPath(Root(), kFolder)));
    EXPECT_EQ(setAside(), aside);

    EXPECT_EQ(Done(kFirstMember, "upgrade", "120"), "done");
    EXPECT_TRUE(setAside().empty());
    EXPECT_FALSE(std::filesystem::exists(staging));
  }
}

// A member whose killed upgrade left a staging folder that another member's
// opening of a job moved aside, and who then only opens jobs: their first
// opening removes it (a whole copy of the folder), though nothing else of
// a restore or an upgrade lies beside the folder. The other member's
// openings pass it by.
TEST_P(GroupMembersShare, AMakerWhoOnlyOpensJobsRemovesTheirStagingFolderSetAside) {
  WriteOldFolder();
  KillTheFirstMembersUpgrade();
  EXPECT_EQ(Done(kSecondMember, "open-job", "1"), "done");
  const std::vector<std::string> aside = SetAside();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(OwnerOf(aside[0]), kFirstMember);
  EXPECT_EQ(Done(kSecondMember, "open-job", "1"), "done");
  EXPECT_EQ(SetAside(), aside);

  EXPECT_EQ(Done(kFirstMember, "open-job", "1"), "done");
  EXPECT_TRUE(SetAside().empty());
  EXPECT_FALSE(std::filesystem::exists(FolderRestoreLockPath(Root(), kFolder)));
}

// The second member's restore or upgrade that moved the first member's
// staging folder aside and then ended otherwise than done (cancelled, its
// archive gone, refused for a link in the folder) tells where it lies.
TEST_P(GroupMembersShare, WhereAnotherMembersStagingFolderWentIsToldHoweverARunEnds) {
  WriteOldFolder();
  ASSERT_EQ(Done(kSecondMember, "back-up", "Shop"), "done");
  const std::string link = GetFolderDirectory(Root(), kFolder) + "/Elsewhere";
  const struct {
    const char* end;
    const char* action;
    std::string arg;
    const char* said;  // how the run's output begins
  } runs[] = {
      {"a restore cancelled", "cancel-restore", Archive(), "cancelled"},
      {"a restore whose archive is gone", "restore-ending", Destination() + "/Gone.Morvane", "open failed"},
      {"an upgrade refused for a link in the folder", "upgrade", "120", "failed: "},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.end);
    WriteOldFolder();
    KillTheFirstMembersUpgrade();
    if (run.action == std::string("upgrade")) {
      ASSERT_EQ(::symlink("/etc", link.c_str()), 0);
    }
    const std::string said = Run(kSecondMember, run.action, run.arg).said;
    EXPECT_EQ(said.rfind(run.said, 0), 0u) << said;
    const std::vector<std::string> aside = SetAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(OwnerOf(aside[0]), kFirstMember);
    EXPECT_NE(said.find("moved aside to " + aside[0] + ","), std::string::npos) << said;
    std::filesystem::remove_all(System() + "/Data/" + FileNameOfPath(aside[0]));
  }
}

INSTANTIATE_TEST_SUITE_P(Shares, GroupMembersShare,
                         ::testing::Values(Share::LocalWithoutDefaultAcls, Share::BindfsMount), NameOf);

}  // namespace
}  // namespace kv
