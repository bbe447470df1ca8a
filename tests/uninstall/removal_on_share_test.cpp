// The removal of a system on an SMB share (Debian's Samba on 127.0.0.1,
// reached through smbnetfs, a FUSE client) by a user whose own folders are on
// the local disk: the server refuses to delete a file while it is open or
// runs, and the client shows every file as its own user's; and by the two
// members of a shop, each through a client of their own, on a share set up
// as the README says for a shop. Skipped, with the
// reason, where samba, smbnetfs, root or /dev/fuse is missing; with
// KV_REQUIRE_TEST_TOOLS=1 that fails instead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "files/drives.h"
#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "hold/system_in_use.h"
#include "hold/system_removal_hold.h"
#include "platform/posix_io.h"
#include "platform/posix_process.h"
#include "store/job_lists.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/required_tools.h"
#include "support/scoped_environment.h"
#include "support/scripted_user_messages.h"
#include "support/shop_users.h"
#include "support/smb_share.h"
#include "support/temp_folder.h"
#include "uninstall/first_stage.h"
#include "uninstall/forms/uninstall_form.h"
#include "uninstall/starts_during_removal.h"
#include "uninstall/system_data_count.h"
#include "uninstall/system_removal.h"

namespace kv::test {
namespace {

// A system on an SMB share, reached through smbnetfs, by a user whose own
// folders are on the local disk.
class RemovalOnAnSmbShare : public testing::Test {
 protected:
  void SetUp() override {
    if (!share.Ready()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(share.Reason());
    environment.Set("HOME", local.Path())
        .Set("XDG_CONFIG_HOME", local / "config")
        .Set("XDG_DATA_HOME", local / "share")
        .Set("XDG_CACHE_HOME", local / "cache")
        .Set("XDG_RUNTIME_DIR", local.Path());
  }
  SmbShare share;
  TempFolder local;
  ScopedEnvironment environment;
};

// The server will not delete a program file while it runs: the second stage,
// started from its copy in the user's private folder, removes the whole
// system folder on the share, its own Dravik.Exe included, and then its copy.
TEST_F(RemovalOnAnSmbShare, TheSecondStageRunFromTheUsersPrivateFolderRemovesTheWholeSystem) {
  const std::string system = share.Path() + "/Morvane";
  // The programs' retries wait for real, as they do for a shop.
  ScopedEnvironment realSleep("KV_FORBID_REAL_SLEEP", std::nullopt);
  // Written on the local disk, where it is quick, and copied to the share.
  TempFolder written;
  QProcess writer;
  writer.setProcessChannelMode(QProcess::MergedChannels);
  writer.start(QString::fromStdString(std::string(KV_TEST_HELPERS_DIR) + "/kv_write_used_system"),
               {QString::fromStdString(written / "Morvane")});
  ASSERT_TRUE(writer.waitForFinished(100000));
  ASSERT_EQ(writer.exitCode(), 0) << writer.readAll().toStdString();
  std::filesystem::copy(written / "Morvane", system, std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(KV_DRAVIK_PATH, system + "/Dravik.Exe",
                             std::filesystem::copy_options::overwrite_existing);
  const std::string copy = CopySecondStageToTemporaryFolder(system);
  ASSERT_EQ(copy, local / "cache/kelvatro/temp/Dravik.Exe");
  posix::ChildProcess dravik;
  ASSERT_EQ(StartSecondStage(copy, system, dravik), 0);
  ASSERT_TRUE(dravik.WaitForExit(150000));
  EXPECT_EQ(dravik.ExitCode(), 0);
  EXPECT_FALSE(std::filesystem::exists(system));
  EXPECT_FALSE(std::filesystem::exists(copy));
}

// smbnetfs shows every file as its own user's: what a removal could not
// delete there (a file another computer holds open) is named with no owner.
TEST_F(RemovalOnAnSmbShare, WhatIsLeftOnTheShareIsNamedWithoutAnOwner) {
  FakeSleeper sleeper{kPausesOnAShare};
  const std::string folder = share.Path() + "/Held";
  ASSERT_TRUE(std::filesystem::create_directories(folder + "/Data/Data_0019"));
  WriteFileBytes(folder + "/Data/Data_0019/Job_0001.Job", "held");
  const int held =
      ::open((share.SecondClientPath() + "/Held/Data/Data_0019/Job_0001.Job").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const TRemovalReport report = RemoveInstalledSystem(folder, TRemovalTargets{});
  ::close(held);
  ASSERT_FALSE(report.Complete());
  for (const TItemLeft& item : report.NotRemoved) EXPECT_EQ(item.Owner, "") << item.Path;
  EXPECT_EQ(report.NotRemoved.front().Path, folder + "/Data/Data_0019/Job_0001.Job");
  EXPECT_EQ(report.NotRemoved.back().Path, folder);
  // The folder goes with the share: the second client's close reaches the
  // server a moment after close() returns, and until then it refuses.
}

// Another computer runs the system and has a job open, through a client of
// its own: none of its locks reaches this computer, but the server refuses
// to delete the in-use lock file that its programs hold open. The removal
// first asks the server so, with nobody holding anything, and asks its
// question without a word on other computers (the server tells them); then,
// with the other computer's programs running, says that the system is in
// use, asks nothing and deletes nothing.
TEST_F(RemovalOnAnSmbShare, ASystemAnotherComputerRunsIsInUseAndStays) {
  FakeSleeper sleeper{kPausesOnAShare};
  const std::string system = share.Path() + "/Morvane";
  const std::string seenThere = share.SecondClientPath() + "/Morvane";
  ASSERT_TRUE(std::filesystem::create_directories(GetFolderDirectory(system, 9)));
  WriteFileBytes(GetJobTypesPath(system, 9, 1), "E000000000000000000000000");
  WriteFileBytes(GetJobDirectoryPath(system, 9), EncodeListSlotNames({"A JOB"}));
  WriteFileBytes(system + "/Ver.Txt", "172");
  ScriptedUserMessages messages;
  messages.Answer(MessageButton::No);
  {
    TfrmUninstall form(system);
    form.btnRemoveSystemClick();
  }
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].text, RemovalWarning(DriveIsRemote(system), system, CountSystemData(system)));

  SystemInUseLock running;
  ASSERT_TRUE(running.HoldShared(seenThere));
  FileVariable job;
  ASSERT_TRUE(LockJob(seenThere, 9, 1, job));
  TfrmUninstall form(system);
  form.btnRemoveSystemClick();
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{messages.Texts().front(), SystemInUseMessage()}));
  EXPECT_FALSE(form.SecondStageStarted());
  for (const std::string& kept :
       {SystemInUseFilePath(system), GetJobTypesPath(system, 9, 1), JobLockFilePathUnder(system, 9, 1)})
    EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
  CloseFileIgnoringErrors(job);
}

// The removal through this client holds the system to its end: a program
// that starts through the other client (another computer) at any deletion
// in the system folder has its hold refused and learns that the system is
// being removed, and the removal ends whole.
TEST_F(RemovalOnAnSmbShare, AProgramStartingOnAnotherComputerDuringTheRemovalIsToldTheSystemIsBeingRemoved) {
  FakeSleeper sleeper{kPausesOnAShare};
  const std::string system = share.Path() + "/Morvane";
  const std::string seenThere = share.SecondClientPath() + "/Morvane";
  ASSERT_TRUE(std::filesystem::create_directories(GetFolderDirectory(system, 9)));
  WriteFileBytes(GetJobTypesPath(system, 9, 1), "E000000000000000000000000");
  for (const char* file : {"/Ver.Txt", "/Oru.Exe", "/Remove.Exe", "/folders.txt"})
    WriteFileBytes(system + file, "x");
  int starts = 0;
  const TRemovalReport report = RemoveWithProgramsStarting(system, seenThere, TRemovalTargets{}, starts);
  EXPECT_GE(starts, 4);
  EXPECT_TRUE(report.Complete()) << testing::PrintToString(report.Paths());
  EXPECT_FALSE(std::filesystem::exists(system));
}

// Every file and folder below a folder, by its path below it.
std::set<std::string> EntriesBelow(const std::string& folder) {
  std::set<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    entries.insert(entry.path().string().substr(folder.size()));
  return entries;
}

// A shop of two on a share set up as README step 2 says, each member with a
// Samba account and a client of that member's own, which shows every file as
// that member's and lets the server decide; the server makes Ver.Txt and
// the programs writable by the group. The installer installed the system
// through the first client, and both have used it.
class RemovalOnAShopsShare : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
    users_ = std::make_unique<ShopUsers>();
    ASSERT_TRUE(users_->Made());
    share_ = std::make_unique<SmbShare>(SmbShare::ShopSettings{users_->Group(), Installer(), Member()});
    if (!share_->Ready()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(share_->Reason());
    ASSERT_EQ(::chmod(local.Path().c_str(), 0755), 0);
    const ShopUsers::Run installed =
        ShopUsers::RunAs(Installer(), HomeOf(Installer()), KV_TEST_HELPERS_DIR "/kv_write_used_system",
                         {QString::fromStdString(SystemSeenBy(Installer()))}, 150000);
    ASSERT_EQ(installed.exitCode, 0) << installed.errors;
    for (const std::string& user : {Installer(), Member()}) {
      const ShopUsers::Run session =
          ShopUsers::RunAs(user, HomeOf(user), KV_TEST_HELPERS_DIR "/kv_user_session",
                           {QString::fromStdString(SystemSeenBy(user))}, 30000);
      ASSERT_EQ(session.exitCode, 0) << session.errors;
    }
  }

  const std::string& Installer() const { return users_->First(); }
  const std::string& Member() const { return users_->Second(); }
  std::string HomeOf(const std::string& user) const { return local / (user + " home"); }
  std::string SystemSeenBy(const std::string& user) const {
    return (user == Installer() ? share_->Path() : share_->SecondClientPath()) + "/Morvane";
  }
  // The system as the server keeps it.
  static std::string SystemOnServer() { return SmbShare::BaseFolder() + "/share/Morvane"; }
  // The system as the network names it, which every member's own mount of
  // the share reaches: //<server>/<share>/Morvane.
  std::string SystemOnTheNetwork() const {
    const std::string mounted = SmbShare::BaseFolder() + "/mnt/";
    return "//" + share_->Path().substr(mounted.size()) + "/Morvane";
  }
  // What the first stage's "Remove System" tells the user, every question
  // answered No.
  std::string AskedOf(const std::string& user) const {
    const ShopUsers::Run asked =
        ShopUsers::RunAs(user, HomeOf(user), KV_TEST_HELPERS_DIR "/kv_removal_question",
                         {QString::fromStdString(SystemSeenBy(user))}, 60000);
    EXPECT_EQ(asked.exitCode, 0) << asked.output << asked.errors;
    return asked.output;
  }
  ShopUsers::Run RemoveAs(const std::string& user) const {
    // The programs' retries wait for real, as they do for a shop.
    return ShopUsers::RunAs(user, HomeOf(user), KV_DRAVIK_PATH, {QString::fromStdString(SystemSeenBy(user))},
                            120000);
  }

  std::unique_ptr<ShopUsers> users_;
  std::unique_ptr<SmbShare> share_;
  TempFolder local;
};

// What the share shows names nobody: the member's removal leaves the
// installation as it does on a local place, naming the installer, and the
// installer's removal through the installer's own client takes the rest.
TEST_F(RemovalOnAShopsShare, TheMembersRemovalLeavesTheInstallationAndTheInstallersTakesTheRest) {
  struct stat onServer {};
  ASSERT_EQ(::stat((SystemOnServer() + "/Ver.Txt").c_str(), &onServer), 0);
  EXPECT_EQ(onServer.st_mode & 0777, 0664u);
  struct stat seen {};
  ASSERT_EQ(::stat((SystemSeenBy(Member()) + "/Ver.Txt").c_str(), &seen), 0);
  EXPECT_EQ(seen.st_uid, ShopUsers::IdOf(Member()));
  std::set<std::string> installation;
  for (const std::string& entry : EntriesBelow(SystemOnServer())) {
    const std::string top = entry.substr(1, entry.find('/', 1) - 1);
    // The folder of the programs' leases stays with the installation whose
    // programs make their leases in it; the removal leaves no lease there.
    for (const char* name : {"Oru.Exe", "Remove.Exe", "Dravik.Exe", "Ver.Txt", "Installer.Txt", "Oru32",
                             "Oru64", "Shadow", "Document", "Styles", "OpenSSL", "Fonts", "InUse.Lck"})
      if (top == name) installation.insert(entry);
  }
  ASSERT_TRUE(installation.count("/Oru64/Oru64.Exe"));

  const ShopUsers::Run byMember = RemoveAs(Member());
  EXPECT_EQ(byMember.exitCode, 0) << byMember.errors;
  EXPECT_NE(byMember.errors.find("Kelvatro's data and every user's settings have been removed from " +
                                 SystemSeenBy(Member()) + "."),
            std::string::npos)
      << byMember.errors;
  EXPECT_NE(
      byMember.errors.find("The programs stay: they are " + Installer() + "'s, who installed the system."),
      std::string::npos)
      << byMember.errors;
  // The installer finds the system by the network's name for it, not by
  // the member's mount.
  EXPECT_NE(byMember.errors.find("(or Remove.Exe in the system folder, the folder Morvane of the share share "
                                 "on the server " +
                                 SystemOnTheNetwork().substr(2, SystemOnTheNetwork().find("/share") - 2) +
                                 ": " + SystemOnTheNetwork() + ")"),
            std::string::npos)
      << byMember.errors;
  EXPECT_EQ(byMember.errors.find(SystemSeenBy(Member()) + "/Remove.Exe"), std::string::npos)
      << byMember.errors;
  EXPECT_EQ(EntriesBelow(SystemOnServer()), installation);

  const ShopUsers::Run byInstaller = RemoveAs(Installer());
  EXPECT_EQ(byInstaller.exitCode, 0) << byInstaller.errors;
  EXPECT_NE(byInstaller.errors.find("Kelvatro has been successfully uninstalled."), std::string::npos)
      << byInstaller.errors;
  EXPECT_FALSE(std::filesystem::exists(SystemOnServer()));
  EXPECT_FALSE(std::filesystem::exists(HomeOf(Installer()) + "/config/Morvane"));
}

// The question asks about what this user's removal will do: the
// installer's takes everything; a member's takes the data and the settings
// and leaves the programs to the installer, whom it names with the system's
// name on the network; where the installer cannot be known (no record)
// nothing would be removed, and nothing is asked.
TEST_F(RemovalOnAShopsShare, TheQuestionAsksAboutWhatThisUsersRemovalWillDo) {
  const std::set<std::string> before = EntriesBelow(SystemOnServer());
  const std::string question = "Are you sure you want to remove the system?";
  const std::string membersQuestion = "Are you sure you want to remove the system's data and settings?";

  const std::string installer = AskedOf(Installer());
  EXPECT_NE(installer.find("Removing the system also deletes all of its data under " +
                           SystemSeenBy(Installer()) + ": "),
            std::string::npos)
      << installer;
  EXPECT_NE(installer.find(question), std::string::npos) << installer;

  const std::string member = AskedOf(Member());
  EXPECT_NE(
      member.find("Removing the system from here deletes its data under " + SystemSeenBy(Member()) + ": "),
      std::string::npos)
      << member;
  EXPECT_NE(member.find(", with every user's settings.  The programs stay: they are " + Installer() +
                        "'s, who installed the system."),
            std::string::npos)
      << member;
  EXPECT_NE(member.find(SystemOnTheNetwork() + ")"), std::string::npos) << member;
  EXPECT_NE(member.find(membersQuestion), std::string::npos) << member;
  EXPECT_EQ(member.find("also deletes all of its data"), std::string::npos) << member;

  ASSERT_EQ(::unlink((SystemOnServer() + "/Installer.Txt").c_str()), 0);
  const std::string unknown = AskedOf(Member());
  EXPECT_EQ(unknown.rfind("Nothing can be removed from " + SystemSeenBy(Member()) +
                              ": the removal cannot tell who installed the system there.",
                          0),
            0u)
      << unknown;
  EXPECT_EQ(unknown.find("Are you sure"), std::string::npos) << unknown;
  EXPECT_NE(unknown.find("not started"), std::string::npos) << unknown;
  std::set<std::string> after = before;
  after.erase("/Installer.Txt");
  // The in-use test takes its own claim and lets it go: the folder of the
  // programs' leases stays as it was.
  EXPECT_EQ(EntriesBelow(SystemOnServer()), after);
}

// README step 2's share: the member runs the system and has a sample job open
// through the member's own client; the installer, through the installer's,
// presses "Remove System": the in-use message, nothing asked, and everything
// on the server stays, the member's settings and the open job included.
TEST_F(RemovalOnAShopsShare, WhileAMemberRunsTheSystemTheInstallersRemovalSaysItIsInUse) {
  FakeSleeper sleeper{kPausesOnAShare};
  std::set<std::string> before = EntriesBelow(SystemOnServer());
  SystemInUseLock running;
  ASSERT_TRUE(running.HoldShared(SystemSeenBy(Member())));
  FileVariable job;
  ASSERT_TRUE(LockJob(SystemSeenBy(Member()), 9, 1, job));
  // The job's claim, which the member's opening makes, with its lease; and
  // the running program's lease in the folder of leases.
  const auto leafOf = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
  before.insert("/Data/Data_0009/Job_0001.Lck");
  before.insert("/Data/Data_0009/Job_0001.Lck/" + leafOf(job.Name()));
  before.insert("/InUse.Lck");
  std::set<std::string> leases;
  for (const std::string& entry : EntriesBelow(SystemOnServer()))
    if (entry.rfind("/InUse.Lck/", 0) == 0) leases.insert(entry);
  ASSERT_EQ(leases.size(), 1u);
  before.insert(*leases.begin());
  ScriptedUserMessages messages;
  TfrmUninstall form(SystemSeenBy(Installer()));
  form.btnRemoveSystemClick();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{SystemInUseMessage()});
  EXPECT_FALSE(form.SecondStageStarted());
  EXPECT_EQ(EntriesBelow(SystemOnServer()), before);
  CloseFileIgnoringErrors(job);
}

}  // namespace
}  // namespace kv::test
