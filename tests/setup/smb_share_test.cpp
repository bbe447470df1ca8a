// The system on an SMB share reached through a userspace client (Debian's
// Samba on 127.0.0.1, mounted with smbnetfs): the client refuses to rename
// or delete an open file (EBUSY), to link files (EPERM) and every rename
// flag (EINVAL). A new system, a save of a job, a backup, a restore and an
// upgrade all work there as on a local disk; only the programs' modes are
// the server's, and setup's own installation names the mount first. A second
// smbnetfs client of the share is another computer: no lock reaches it, but
// the server refuses to delete or move a file while either client has it
// open. Skipped, with the reason, where samba, smbnetfs, root or /dev/fuse is
// missing; with KV_REQUIRE_TEST_TOOLS=1 that fails instead.
#include "support/smb_share.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include "files/environment.h"
#include "files/file_folder_ops.h"
#include "files/system_folder.h"
#include "maintenance/folder_restore.h"
#include "maintenance/folder_upgrade_swap.h"
#include "maintenance/old_folder_fixture.h"
#include "maintenance/restorable_folder_fixture.h"
#include "platform/file_system_facts.h"
#include "platform/mount_table.h"
#include "platform/posix_io.h"
#include "setup/install_command.h"
#include "setup/install_places.h"
#include "setup/installation_fixture.h"
#include "setup/second_installation_meanwhile.h"
#include "setup/system_folder_permissions.h"
#include "setup/system_version_probe.h"
#include "setup/unattended_installation.h"
#include "store/data_tree.h"
#include "store/helpers/store_fixtures.h"
#include "store/job_lists.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "support/fake_sleeper.h"
#include "support/folder_directory.h"
#include "support/required_tools.h"
#include "support/run_as_nobody.h"
#include "support/scoped_environment.h"
#include "support/scripted_user_messages.h"
#include "support/shop_users.h"
#include "support/standin_program.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;
constexpr int kFolder = kRestoredFolder;

class OnAnSmbShare : public ::testing::Test {
 protected:
  // One server and one mount for all the tests: starting them takes most
  // of the time.
  static void SetUpTestSuite() { share_ = new SmbShare; }
  static void TearDownTestSuite() {
    delete share_;
    share_ = nullptr;
  }
  void SetUp() override {
    if (!share_->Ready()) {
      KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(share_->Reason());
    }
    root_ = share_->Path() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code error;
    if (!root_.empty()) fs::remove_all(root_, error);
  }
  std::string Folder() const { return GetFolderDirectory(root_, kFolder); }
  // The test's root as the second client (another computer) reaches it.
  static std::string SecondClientRoot() {
    return share_->SecondClientPath() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  std::vector<std::string> TemporaryFilesInFolder() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(Folder()))
      if (entry.path().filename().string().ends_with(".tmp")) found.push_back(entry.path().filename());
    return found;
  }

  static SmbShare* share_;
  std::string root_;
  FakeSleeper sleeper_{kPausesOnAShare};
};

SmbShare* OnAnSmbShare::share_ = nullptr;

// What the share refuses, which is what the system must do without.
TEST_F(OnAnSmbShare, RefusesWhatTheSystemMustDoWithout) {
  WriteFileBytes(root_ + "/File", "x");
  WriteFileBytes(root_ + "/Second", "y");
  EXPECT_EQ(posix::RenameExchange(root_ + "/File", root_ + "/Second").error, EINVAL);
  EXPECT_EQ(::link((root_ + "/File").c_str(), (root_ + "/Link").c_str()), -1);
  EXPECT_EQ(errno, EPERM);
  const posix::Result open = posix::Open(root_ + "/File", posix::kOpenRead);
  ASSERT_TRUE(open.Ok());
  EXPECT_EQ(::rename((root_ + "/File").c_str(), (root_ + "/Other").c_str()), -1);
  EXPECT_EQ(errno, EBUSY);
  posix::Close(static_cast<int>(open.value));
}

TEST_F(OnAnSmbShare, ANewSystemIsInstalled) {
  InstallationMedia media;
  ScriptedUserMessages messages;
  const std::string system = root_ + "/System";
  ASSERT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 0);
  EXPECT_TRUE(IsValidSystemFolder(system));
  EXPECT_FALSE(FolderExists(system + ".partial").Present());
  EXPECT_EQ(ReadFileBytes(GetDefaultPieceMarkSchemePath(system)), "N");
  EXPECT_TRUE(messages.Shown().empty());
  // The programs' modes come from the server, and smbnetfs shows modes of
  // its own making: nothing of them is read back, and every program, the
  // launcher first, and the version file are named, as the client shows
  // them.
  const std::vector<TProgramMode> off = ProgramsWithoutTheirMode(system);
  ASSERT_EQ(off.size(), 8u);
  EXPECT_EQ(off[0].Path, system + "/Oru.Exe");
  EXPECT_EQ(off[7].Path, system + "/Ver.Txt");
  EXPECT_FALSE(off[7].Program);
  for (const TProgramMode& program : off) {
    EXPECT_TRUE(program.ShownByClient) << program.Path;
    EXPECT_FALSE(CannotBeStarted(program)) << program.Path;
  }
}

// Quillet --new-system through the second client while a run through the
// first builds the same system half-way: the folder and the mark of the
// first stop the second, which touches nothing of the first's build and
// says that another installation may be at work; the first then installs
// the whole system.
TEST_F(OnAnSmbShare, ASecondRunThroughAnotherClientTouchesNothingOfTheRunThatInstalls) {
  InstallationMedia media;
  TempFolder config;
  const ScopedEnvironment keys("XDG_CONFIG_HOME", config.Path());
  const int writes = WritesOfAWholeRun(media.folder.Path(), root_ + "/Counted");
  ASSERT_GT(writes, 2);
  SecondInstallationMeanwhile(media.folder.Path(), root_ + "/New", SecondClientRoot() + "/New",
                              root_ + "/New.partial", "write", writes / 2);
}

// The share is listed as a FUSE client's mount; its server carries the holds
// between computers, so setup does not warn of it as of a place that
// carries nothing.
TEST_F(OnAnSmbShare, SetupMarksTheMountAndNamesItFirst) {
  const std::vector<TInstallPlace> places =
      ListInstallPlaces(ReadMountTable(), "", false, true, [](const std::string&) { return false; });
  const auto mount = std::find_if(places.begin(), places.end(), [](const TInstallPlace& place) {
    return place.Path == SmbShare::BaseFolder() + "/mnt";
  });
  ASSERT_NE(mount, places.end());
  EXPECT_TRUE(mount->FuseClient);
  EXPECT_TRUE(mount->ServerCarriesHolds);
  EXPECT_EQ(InstallPlaceCaption(*mount), mount->Path);
  // Its top level holds the network's computers, never probed by name: the
  // share folders it lists are offered in its place. Without the network's
  // browsing it lists the server the user's client names visible, as
  // README step 2 has each user set it up, and so the share.
  EXPECT_TRUE(mount->SharesBelow);
  std::ostringstream shares;
  ASSERT_EQ(RunShareFolderListing(mount->Path, shares), 0);
  EXPECT_EQ(shares.str(), share_->Path() + "\n");
}

// smbnetfs tells no size at all (0 blocks, 0 free): such a share is not
// full. A full installation goes into a share folder setup offers, and a
// member's entries, which write no system files, follow it there.
TEST_F(OnAnSmbShare, AShareThatTellsNoSizeTakesAnInstallationAndAMembersEntries) {
  FileSystemSpace space;
  ASSERT_EQ(ReadFileSystemSpace(root_, space), 0);
  ASSERT_EQ(space.SizeBytes, 0);
  ASSERT_EQ(space.FreeBytes, 0);
  {
    ScriptedUserMessages messages;
    EXPECT_EQ(CheckDriveSpaceAndAccess(root_, true, false, "", kRequiredFreeBytes), 0);
    EXPECT_TRUE(messages.Shown().empty());
  }
  InitializeOperatingSystemValues();
  InstallationMedia media;
  const std::string target = root_ + "/Morvane";
  RecordingGauges gauges;
  TInstallSteps steps;
  steps.InstallFiles = [&gauges](int version, const std::string& source, const std::string& to,
                                 const OpenedFolder* made) {
    TInstallationContext context;
    context.Gauges = &gauges;
    context.System = made;
    InstallSystemFiles(context, version, source, to);
  };
  std::vector<std::string> entries;
  steps.CreateShortcuts = [&entries](const std::string& to, const std::string&, bool, bool) {
    entries.push_back(to);
    return std::vector<TEntryNotMade>{};
  };
  TInstallRequest request;
  request.Place = root_;
  request.SourceFolder = media.folder.Path();
  const std::string tooSmall = "does not contain at least 10 MB free space";
  {
    // The server carries the holds: nothing is asked about the mount.
    ScriptedUserMessages messages;
    EXPECT_TRUE(RunInstallCommand(request, steps));
    for (const std::string& text : messages.Texts())
      EXPECT_EQ(text.find(tooSmall), std::string::npos) << text;
    EXPECT_TRUE(IsValidSystemFolder(target));
  }
  {
    ScriptedUserMessages messages;
    messages.Answer(MessageButton::No);  // no backup of the system
    request.InstallationType = TInstallationTypes::NetworkClient;
    EXPECT_TRUE(RunInstallCommand(request, steps));
    for (const std::string& text : messages.Texts())
      EXPECT_EQ(text.find(tooSmall), std::string::npos) << text;
  }
  EXPECT_EQ(entries, (std::vector<std::string>{target, target}));
}

// Another user's smbnetfs mount, open only to whoever mounted it: setup
// run by this user leaves it out for that reason, not for listing no share.
TEST_F(OnAnSmbShare, AnotherUsersMountIsLeftOutForTheRealReason) {
  if (const std::string why = ProgramAsNobody::Unavailable(); !why.empty())
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  TempFolder programs;
  const std::string asNobody = programs / "probe-as-nobody";
  WriteFileBytes(asNobody,
                 std::string("#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups ") +
                     KV_TEST_HELPERS_DIR + "/kv_probe_system_version \"$@\"\n");
  ASSERT_EQ(::chmod(asNobody.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(programs.Path().c_str(), 0755), 0);
  const std::string mount = SmbShare::BaseFolder() + "/mnt";
  const std::optional<TShareFolderListing> listing = ListShareFolders(asNobody, mount, 10000);
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(listing->Error, EACCES);
  EXPECT_TRUE(listing->Folders.empty());
  EXPECT_EQ(
      NoShareFoldersText(mount, listing->Error),
      mount +
          " is not offered: this user may not enter it (Permission denied).  A FUSE mount such as "
          "smbnetfs is open only to the user who mounted it: a system goes into a share that a mount of "
          "this user's own reaches.");
}

// A job is opened (its lock file made and held), saved, its list written
// while held, and closed: the lock file goes, nothing is left beside.
TEST_F(OnAnSmbShare, AJobIsSavedAndItsListWrittenAndItsLockGoes) {
  ForceDirectoriesWithRetries(root_ + "/Data");
  test::CreateFolderDirectory(root_, kFolder);
  FileVariable lock;
  ASSERT_TRUE(LockJob(root_, kFolder, 1, lock));
  TMaterialList lines = SampleJobLines();
  TTypesPresent present{};
  TTypesPresent all{};
  all.fill(true);
  SaveJobMaterialFiles(root_, kFolder, 1, 'E', lines, static_cast<int>(lines.size()), present, all);
  TMaterialList loaded;
  int count = -1;
  TMaterialLineCount counts{};
  LoadJobMaterialFiles(root_, kFolder, 1, loaded, count, counts);
  EXPECT_EQ(count, static_cast<int>(SampleJobLines().size()));

  TJobList jobs(kListSlotCount);
  jobs[0].Name = "Bridge";
  FileVariable list;
  ASSERT_EQ(WriteJobDirectory(list, jobs, root_, kFolder, false, false), kFileOpenDone);
  jobs[1].Name = "Canopy";
  ASSERT_EQ(WriteJobDirectory(list, jobs, root_, kFolder, true, true), kFileOpenDone);
  TJobList read;
  int used = 0;
  int free = 0;
  ASSERT_EQ(ReadJobDirectory(list, root_, kFolder, read, used, free, false), kFileOpenDone);
  EXPECT_EQ(used, 2);

  TFolderAndJobCombo record;
  record.Folder.Index = kFolder;
  record.Job.Index = 1;
  UnlockJob(record, lock);
  EXPECT_FALSE(JobIsLocked(root_, kFolder, 1));
  for (const auto& entry : fs::directory_iterator(Folder())) {
    const std::string name = entry.path().filename();
    EXPECT_NE(name.front(), '.') << "left beside the job: " << name;
  }
}

// The fixture backs the folder up to the share; the restore swaps the
// archive's folder in.
TEST_F(OnAnSmbShare, AFolderIsBackedUpAndRestored) {
  const RestorableFolder folder(root_);
  ASSERT_TRUE(fs::exists(folder.Archive()));
  const RestoreOutcome outcome =
      RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion, root_, kFolder, "Shop");
  ASSERT_EQ(outcome.Result, RestoreResult::Done) << outcome.Details;
  EXPECT_EQ(TreeOf(Folder()), folder.Restored());
  EXPECT_EQ(SpareNamesBesideFolder(root_), std::vector<std::string>{});
}

// The upgrade renames old job files (plainly: it holds the folder's lock)
// and swaps the converted folder in by two renames.
TEST_F(OnAnSmbShare, AFolderIsUpgradedAsOnALocalDisk) {
  FolderTree converted;
  {
    TempFolder local;
    WriteVersion120Folder(local.Path(), kFolder);
    UpgradeFolder(120, local.Path(), kFolder, "Shop");
    converted = TreeOf(GetFolderDirectory(local.Path(), kFolder));
  }
  WriteVersion120Folder(root_, kFolder);
  const FolderUpgradeReport report = UpgradeFolder(120, root_, kFolder, "Shop");
  EXPECT_EQ(report.ConvertedJobs, 2);
  EXPECT_EQ(TreeOf(Folder()), converted);
  EXPECT_EQ(SpareNamesBesideFolder(root_), std::vector<std::string>{});
}

// Another computer holds a job of the folder: none of its locks reaches this
// one, but the server refuses to delete the open lock file. The restore
// refuses as for any job in use and changes nothing; once the job is let
// go, it restores.
TEST_F(OnAnSmbShare, ARestoreWhileAnotherComputerHoldsAJobIsRefusedAndChangesNothing) {
  const RestorableFolder folder(root_);
  FileVariable held;
  ASSERT_TRUE(LockJob(SecondClientRoot(), kFolder, 1, held));
  const FolderTree before = TreeOf(Folder());
  ASSERT_EQ(before.count("Job_0001.Lck"), 1u);

  const RestoreOutcome refused =
      RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion, root_, kFolder, "Shop");
  EXPECT_EQ(refused.Result, RestoreResult::JobsInUse) << refused.Details;
  EXPECT_EQ(TreeOf(Folder()), before);
  EXPECT_EQ(SpareNamesBesideFolder(root_), std::vector<std::string>{});

  TFolderAndJobCombo record;
  record.Folder.Index = kFolder;
  record.Job.Index = 1;
  UnlockJob(record, held);
  const RestoreOutcome restored =
      RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion, root_, kFolder, "Shop");
  ASSERT_EQ(restored.Result, RestoreResult::Done) << restored.Details;
  EXPECT_EQ(TreeOf(Folder()), folder.Restored());
  EXPECT_EQ(SpareNamesBesideFolder(root_), std::vector<std::string>{});
}

// Saves killed before one of their first renames leave temporary files; the
// next opening of the job removes them, although the server refuses to
// delete a file while it is open: each is let go before it is deleted.
TEST_F(OnAnSmbShare, TemporaryFilesOfKilledSavesGoAtTheNextOpening) {
  ForceDirectoriesWithRetries(root_ + "/Data");
  test::CreateFolderDirectory(root_, kFolder);
  int killsThatLeftTemporaryFiles = 0;
  for (int rename = 1; rename <= 3; ++rename) {
    SCOPED_TRACE("killed before rename " + std::to_string(rename));
    QProcess save;
    save.start(
        QStringLiteral(KV_TEST_HELPERS_DIR "/kv_storeop"),
        {"save-kill", QString::fromStdString(root_), QString::number(kFolder), "1", QString::number(rename)});
    ASSERT_TRUE(save.waitForFinished(60000));
    ASSERT_EQ(save.exitCode(), 0) << save.readAllStandardError().toStdString();
    killsThatLeftTemporaryFiles += !TemporaryFilesInFolder().empty();

    FileVariable lock;
    ASSERT_TRUE(LockJob(root_, kFolder, 1, lock));
    TFolderAndJobCombo record;
    record.Folder.Index = kFolder;
    record.Job.Index = 1;
    UnlockJob(record, lock);
    EXPECT_EQ(TemporaryFilesInFolder(), std::vector<std::string>{});
  }
  EXPECT_GT(killsThatLeftTemporaryFiles, 0) << "no kill fell inside a crash-safe save";
}

// The share exactly as README step 2 sets it up for a shop, each member with
// a Samba account and an smbnetfs client of their own, which shows every
// file as that member's with a mode of its own making: the installer's full
// installation does not take that mode for the server's. It names every
// program and the version file, says that this computer's client lets each
// program be started and that the share's settings let the group write into
// them (as the server has them), and sends nobody back to those settings.
TEST(SetupOnAShopsShare, TheFullInstallationSaysWhatItCanKnowOfTheProgramsModes) {
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
  SmbShare share(SmbShare::ShopSettings{users.Group(), users.First(), users.Second()});
  if (!share.Ready()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(share.Reason());
  InstallationMedia media;
  TempFolder local;
  ASSERT_EQ(::chmod(media.folder.Path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(local.Path().c_str(), 0755), 0);
  const ShopUsers::Run run = ShopUsers::RunAs(
      users.First(), local / "home", KV_TEST_HELPERS_DIR "/kv_member_setup",
      {"install", QString::fromStdString(media.folder.Path()), QString::fromStdString(share.Path())}, 150000);
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  const std::string system = share.Path() + "/Morvane";
  EXPECT_NE(run.output.find("complete: Installation is complete!  Kelvatro is installed in " + system),
            std::string::npos)
      << run.output;
  const std::string head = "Setup cannot tell the modes of the programs in " + system + ": ";
  const std::size_t told = run.output.find(head);
  ASSERT_NE(told, std::string::npos) << run.output;
  const std::string text = run.output.substr(told, run.output.find("\n--\n", told) - told);
  EXPECT_NE(text.find("every user of the shop's group may write into these files, not only you."),
            std::string::npos)
      << text;
  for (const char* program : {"Oru.Exe", "Remove.Exe", "Dravik.Exe", "Oru32/Oru32.Exe", "Oru64/Oru64.Exe",
                              "Shadow/Oru32/Oru32.Exe", "Shadow/Oru64/Oru64.Exe"})
    EXPECT_NE(text.find(system + "/" + program + ": this computer's client lets it be started."),
              std::string::npos)
        << program << " in " << text;
  EXPECT_NE(text.find(system + "/Ver.Txt"), std::string::npos) << text;
  for (const char* judged : {"has the mode", "only its owner", "install again", "must"})
    EXPECT_EQ(text.find(judged), std::string::npos) << judged << " in " << text;
  // What the text says of the share's settings is what the server keeps,
  // and the serving computer cannot start the programs, as it says.
  EXPECT_NE(text.find("With those settings the computer that serves the share does not start them"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("install the system on the serving computer itself, into the share's folder"),
            std::string::npos)
      << text;
  const std::string onServer = SmbShare::BaseFolder() + "/share/Morvane/";
  for (const char* file : {"Oru64/Oru64.Exe", "Ver.Txt"}) {
    struct stat st {};
    ASSERT_EQ(::stat((onServer + file).c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 0777, 0664u) << file;
  }
  const ShopUsers::Run started = ShopUsers::RunAs(users.Second(), local / "member's home",
                                                  QString::fromStdString(onServer + "Oru.Exe"), {}, 60000);
  EXPECT_NE(started.exitCode, 0);
  EXPECT_NE(started.errors.find("Permission denied"), std::string::npos) << started.errors;
}

// Media whose launcher is the real one and whose main programs are the
// stand-in, so that an installed system starts.
void PutRealProgramsIntoMedia(InstallationMedia& media) {
  TempFolder one;
  fs::copy_file(KV_ORU_PATH, one / "Oru.Exe");
  for (const char* program : {"Oru32.Exe", "Oru64.Exe"}) fs::copy_file(StandInProgramPath(), one / program);
  for (const char* program : {"Remove.Exe", "Dravik.Exe"})
    WriteProgram(one / program, std::string("program ") + program);
  WriteFileBytes(one / "Length.Tmp", "length values");
  WriteFileBytes(one / "Plate.Tmp", "plate values");
  WriteFileBytes(one / "MkScheme.Tmp", "N");
  fs::remove(media.folder / "One.Morvane");
  media.Archive(one, "One.Morvane");
}

// The serving computer as the third way in: the installer installs all
// components there, into the folder Samba shares, as README step 2 says, on
// a share with no system yet or over one installed through the installer's
// workstation client (which the serving computer cannot start). A member on
// the serving computer then starts the system there (the launcher judges
// the programs and their folders and starts the main program), the
// installation says nothing of modes, and through the member's own client of
// the share the programs and their folders take none of the member's writes,
// while the data does.
TEST(SetupOnAShopsShare, InstalledOnTheServingComputerItStartsThereAndMembersCannotChangeThePrograms) {
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
  SmbShare share(SmbShare::ShopSettings{users.Group(), users.First(), users.Second()});
  if (!share.Ready()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(share.Reason());
  InstallationMedia media;
  PutRealProgramsIntoMedia(media);
  TempFolder local;
  ASSERT_EQ(::chmod(media.folder.Path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(local.Path().c_str(), 0755), 0);
  const std::string served = SmbShare::BaseFolder() + "/share";
  const std::string system = served + "/Morvane";
  const auto install = [&](const std::string& place) {
    return ShopUsers::RunAs(
        users.First(), local / "installer's home", KV_TEST_HELPERS_DIR "/kv_member_setup",
        {"install", QString::fromStdString(media.folder.Path()), QString::fromStdString(place)}, 150000);
  };
  for (const bool throughClientFirst : {false, true}) {
    SCOPED_TRACE(throughClientFirst ? "over a system installed through a client" : "a new system");
    fs::remove_all(system);
    if (throughClientFirst) {
      const ShopUsers::Run first = install(share.Path());
      ASSERT_EQ(first.exitCode, 0) << first.output << first.errors;
      struct stat st {};
      ASSERT_EQ(::stat((system + "/Oru.Exe").c_str(), &st), 0);
      ASSERT_EQ(st.st_mode & 0777, 0664u);
    }
    const ShopUsers::Run installed = install(served);
    ASSERT_EQ(installed.exitCode, 0) << installed.output << installed.errors;
    // No message but the backup question an installation over a system asks.
    for (std::size_t at = 0, end; (end = installed.output.find("\n--\n", at)) != std::string::npos;
         at = end + 4)
      EXPECT_NE(installed.output.substr(at, end - at).find("backed up before"), std::string::npos)
          << "a message: " << installed.output.substr(at, end - at);
    EXPECT_NE(
        installed.output.find("complete: Installation is complete!  Kelvatro is installed in " + system),
        std::string::npos)
        << installed.output;

    const std::string home = local / "member's home";
    const std::string record = home + "/record";
    fs::remove(record);
    // The main program runs until the launcher has seen its signal and ended.
    const std::string release = local / "release";
    fs::remove(release);
    ScopedEnvironment standIn;
    standIn.Set("KV_STANDIN_MODE", "signal")
        .Set("KV_STANDIN_RECORD", record)
        .Set("KV_STANDIN_RELEASE", release);
    const ShopUsers::Run started =
        ShopUsers::RunAs(users.Second(), home, QString::fromStdString(system + "/Oru.Exe"), {}, 150000);
    WriteFileBytes(release, "");
    EXPECT_EQ(started.exitCode, 0) << started.output << started.errors;
    ASSERT_TRUE(fs::exists(record)) << started.errors;
    const std::string arguments = ReadFileBytes(record);
    EXPECT_EQ(arguments.substr(0, system.size() + 1), system + std::string(1, '\0')) << arguments;

    // The member's own client of the share: what the server lets that member do.
    const std::string throughShare = share.SecondClientPath() + "/Morvane";
    for (const char* program : {"Oru.Exe", "Oru64/Oru64.Exe", "Shadow/Oru64/Oru64.Exe"}) {
      const std::string before = ReadFileBytes(system + "/" + program);
      const int fd = ::open((throughShare + "/" + program).c_str(), O_WRONLY);
      EXPECT_LT(fd, 0) << program << " took the member's write";
      if (fd >= 0) ::close(fd);
      EXPECT_EQ(ReadFileBytes(system + "/" + program), before) << program;
    }
    for (const char* folder : {"Oru64", "Shadow/Oru64"}) {
      const std::string put = throughShare + "/" + folder + "/Member.Exe";
      const int fd = ::open(put.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      EXPECT_LT(fd, 0) << folder << " took the member's new file";
      if (fd >= 0) ::close(fd);
      EXPECT_FALSE(fs::exists(system + "/" + folder + "/Member.Exe")) << folder;
    }
    const std::string data = GetFolderDirectory(throughShare, 19) + "/Member.Txt";
    WriteFileBytes(data, "the member's");
    EXPECT_EQ(ReadFileBytes(GetFolderDirectory(system, 19) + "/Member.Txt"), "the member's");
  }
}

}  // namespace
}  // namespace kv::test
