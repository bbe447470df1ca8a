// The install command's checks, in the order a user meets them, and the
// version rules of an installation over an existing system.
#include "setup/install_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "files/environment.h"
#include "hold/system_in_use.h"
#include "hold/system_removal_hold.h"
#include "platform/posix_io.h"
#include "setup/installation_fixture.h"
#include "shared/scope_exit.h"
#include "start/startup_checks.h"
#include "store/job_paths.h"
#include "support/bindfs_mount.h"
#include "support/renewals_stopped.h"
#include "support/required_tools.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

class InstallCommandTest : public ::testing::Test {
 public:
  void SetUp() override {
    InitializeOperatingSystemValues();
    WriteFileBytes(media / "One.Morvane", "archive");
    request.Place = place.Path();
    request.SourceFolder = media.Path();
    steps.SetPermissions = [this](const std::string& target) {
      permissionsSetOn = target;
      return std::vector<TItemNotSet>{};
    };
    steps.SystemInUse = [this](const std::string&) { return inUse; };
    steps.HoldSystem = [this](const std::string&) {
      return inUse ? nullptr : std::make_unique<SystemInstallationHold>();
    };
    steps.BackupFolder = [] { return std::string("/home/shop/Documents"); };
    steps.BackupArchiveName = [](const std::string& versionText) {
      return "Oru" + versionText + "Backup.Zip";
    };
    steps.BackUpSystem = [this](const std::string& target, const std::string& folder,
                                const std::string& name) {
      backups.push_back(target + " -> " + folder + "/" + name);
      return backupSucceeds;
    };
    steps.InstallFiles = [this](int version, const std::string& source, const std::string& target,
                                const OpenedFolder*) {
      installs.push_back(std::to_string(version) + " " + source + " " + target);
    };
    steps.CreateShortcuts = [this](const std::string& target, const std::string& name, bool startMenu,
                                   bool desktop) {
      shortcuts.push_back(target + " " + name + (startMenu ? " menu" : "") + (desktop ? " desktop" : ""));
      return entriesNotMade;
    };
  }
  std::string Target() const { return place / "Morvane"; }
  void InstallVersion(int version, const std::string& text) {
    ASSERT_EQ(::mkdir(Target().c_str(), 0755), 0);
    WriteFileBytes(Target() + "/Ver.Txt", std::to_string(version) + "\r\n" + text + "\r\nSome day\r\n");
  }

  TempFolder place, media;
  TInstallRequest request;
  TInstallSteps steps;
  ScriptedUserMessages messages;
  std::string permissionsSetOn;
  bool inUse = false;
  bool backupSucceeds = true;
  std::vector<std::string> backups, installs, shortcuts;
  std::vector<TEntryNotMade> entriesNotMade;
};

TEST_F(InstallCommandTest, ANewInstallationCreatesTheFolderAndAsksNothing) {
  EXPECT_TRUE(RunInstallCommand(request, steps));
  EXPECT_TRUE(messages.Shown().empty());
  struct stat st {};
  ASSERT_EQ(::stat(Target().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(installs, std::vector<std::string>{"0 " + media.Path() + " " + Target()});
  EXPECT_EQ(shortcuts, std::vector<std::string>{Target() + " Kelvatro menu desktop"});
  EXPECT_TRUE(backups.empty());
}

// The system folder of a new installation is made in the place as opened
// and given the group's access through the folder as made: a plain file an
// earlier installation left at its name goes first. Another member who,
// right after the folder was made, renames it away and puts a folder with
// anything in it, or a link, at its name gets nothing installed there and
// no rights changed, and the installation says so.
TEST_F(InstallCommandTest, TheNewSystemFolderIsTheOneSetupMadeOrNothingIsInstalled) {
  const std::string refused =
      "Kelvatro has not been installed: the folder " + Target() +
      " that setup had just made was moved away or replaced before setup opened it: another user has put "
      "something else at its name.  Nothing was built, and nothing there was changed.";
  TempFolder outside;
  WriteFileBytes(outside / "Theirs.Txt", "theirs");
  ASSERT_EQ(::chmod(outside.Path().c_str(), 0700), 0);
  const struct {
    const char* what;
    bool fileLeft;               // a plain file at the name before
    std::function<void()> swap;  // right after the folder was made; empty: none
    bool installed;
  } cases[] = {
      {"a plain file left at the name", true, {}, true},
      {"a folder with something in it put at the name", false,
       [&] {
         std::filesystem::rename(Target(), Target() + " moved");
         ASSERT_EQ(::mkdir(Target().c_str(), 0777), 0);
         WriteFileBytes(Target() + "/Theirs.Txt", "theirs");
       },
       false},
      {"a link put at the name", false,
       [&] {
         std::filesystem::rename(Target(), Target() + " moved");
         std::filesystem::create_directory_symlink(outside.Path(), Target());
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Target());
    std::filesystem::remove_all(Target() + " moved");
    installs.clear();
    messages.Clear();
    if (c.fileLeft) WriteFileBytes(Target(), "left");
    TInstallOutcome outcome;
    {
      posix::FaultInjector faults;
      if (c.swap)
        faults.Before(
            posix::Call::MakeDirectory,
            [&] {
              // The member acts once the folder is made, before setup's next call.
              faults.Before(posix::Call::Open, c.swap, 0, "Morvane");
            },
            0, "Morvane");
      outcome = RunInstallCommand(request, steps);
    }
    EXPECT_EQ(outcome.Complete, c.installed);
    struct stat outsideNow {};
    ASSERT_EQ(::stat(outside.Path().c_str(), &outsideNow), 0);
    EXPECT_EQ(outsideNow.st_mode & 07777, 0700u);
    EXPECT_EQ(ReadFileBytes(outside / "Theirs.Txt"), "theirs");
    if (!c.installed) {
      EXPECT_TRUE(installs.empty());
      EXPECT_EQ(messages.Texts(), std::vector<std::string>{refused});
      continue;
    }
    EXPECT_TRUE(messages.Shown().empty());
    EXPECT_EQ(installs, std::vector<std::string>{"0 " + media.Path() + " " + Target()});
    struct stat made {};
    ASSERT_EQ(::lstat(Target().c_str(), &made), 0);
    EXPECT_TRUE(S_ISDIR(made.st_mode));
    // The group's access, passed on to what is made in it.
    EXPECT_EQ(made.st_mode & 02070, 02070u);
  }
}

TEST_F(InstallCommandTest, VersionRules) {
  struct Case {
    int version;
    const char* firstMessageStart;  // empty: no version message
    bool installs;
  } cases[] = {
      {172, "", true},
      {171, "An existing Kelvatro system is already installed.", true},
      {124, "An existing Kelvatro system is already installed.", true},
      {123, "Upgrading to the new version removes the \"classic\"", true},
      {80, "Upgrading to the new version removes the \"classic\"", true},
      {79, "An older Kelvatro system is already installed.", false},
      {1, "An older Kelvatro system is already installed.", false},
      {173,
       "A Kelvatro system is already present on the selected drive, and the system you are attempting to "
       "install is older",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TempFolder fresh;
    request.Place = fresh.Path();
    ASSERT_EQ(::mkdir((fresh / "Morvane").c_str(), 0755), 0);
    WriteFileBytes(fresh / "Morvane/Ver.Txt", std::to_string(c.version) + "\r\n1.xx\r\nSome day\r\n");
    messages.Clear();
    installs.clear();
    if (std::string(c.firstMessageStart).empty())
      messages.Answer(MessageButton::No);  // no backup
    else if (c.installs)
      messages.Answer(MessageButton::Ok).Answer(MessageButton::No);  // the confirmation, then no backup
    else
      messages.Answer(MessageButton::Ok);  // the refusal
    EXPECT_EQ(RunInstallCommand(request, steps).Complete, c.installs);
    EXPECT_EQ(installs.size(), c.installs ? 1u : 0u);
    const std::vector<std::string> texts = messages.Texts();
    ASSERT_FALSE(texts.empty());
    if (std::string(c.firstMessageStart).empty()) {
      EXPECT_EQ(texts[0].rfind("This setup program can create a backup archive", 0), 0u);
    } else {
      EXPECT_EQ(texts[0].rfind(c.firstMessageStart, 0), 0u) << texts[0];
      EXPECT_EQ(messages.Beeps() > 0, true);
    }
  }
}

// Cancel at either upgrade question (a newer 1.x system, or one from
// before the classic screens went) ends the attempt before anything is
// backed up, installed or linked.
TEST_F(InstallCommandTest, CancellingTheUpgradeLeavesTheSystemAlone) {
  for (const int version : {150, 100}) {
    SCOPED_TRACE(version);
    TempFolder fresh;
    request.Place = fresh.Path();
    ASSERT_EQ(::mkdir((fresh / "Morvane").c_str(), 0755), 0);
    const std::string versionFile = std::to_string(version) + "\r\n1.xx\r\nSome day\r\n";
    WriteFileBytes(fresh / "Morvane/Ver.Txt", versionFile);
    messages.Clear();
    messages.Answer(MessageButton::Cancel);
    EXPECT_FALSE(RunInstallCommand(request, steps));
    EXPECT_EQ(messages.Texts().size(), 1u);
    EXPECT_TRUE(installs.empty());
    EXPECT_TRUE(backups.empty());
    EXPECT_TRUE(shortcuts.empty());
    EXPECT_EQ(ReadFileBytes(fresh / "Morvane/Ver.Txt"), versionFile);
  }
}

TEST_F(InstallCommandTest, AFailedBackupCancelsTheInstallation) {
  InstallVersion(172, "1.72");
  backupSucceeds = false;
  messages.Answer(MessageButton::Yes);
  EXPECT_FALSE(RunInstallCommand(request, steps));
  EXPECT_EQ(backups, std::vector<std::string>{Target() + " -> /home/shop/Documents/Oru1.72Backup.Zip"});
  EXPECT_EQ(
      messages.Texts().back(),
      "Installation has been canceled since the backup failed.  Your existing system has not been altered.");
  EXPECT_TRUE(installs.empty());
}

// An installation over a system removes what saves of the data root's files
// left when they were cut short, before it backs the system up; a system in
// use keeps them (its users may be saving), and so does a file of another name.
TEST_F(InstallCommandTest, AnInstallationRemovesWhatCutShortSavesOfTheDataRootsFilesLeft) {
  InstallVersion(172, "1.72");
  auto temporaryOf = [this](const std::string& path) {
    return Target() + "/." + path.substr(path.rfind('/') + 1) + ".~0123abcd.tmp";
  };
  const std::string siteInformation = temporaryOf(SiteInformationFileName(Target()));
  const std::string folderList = temporaryOf(GetFolderListPath(Target()));
  const std::string other = temporaryOf(Target() + "/Notes.Txt");
  for (const std::string& path : {siteInformation, folderList, other}) WriteFileBytes(path, "half");
  bool seenAtBackup = true;
  steps.BackUpSystem = [&](const std::string&, const std::string&, const std::string&) {
    seenAtBackup = std::filesystem::exists(siteInformation);
    return true;
  };

  inUse = true;
  messages.Answer(MessageButton::Ok);
  EXPECT_FALSE(RunInstallCommand(request, steps));
  for (const std::string& path : {siteInformation, folderList, other})
    EXPECT_TRUE(std::filesystem::exists(path));

  inUse = false;
  messages.Clear();
  messages.Answer(MessageButton::Yes);  // the backup
  EXPECT_TRUE(RunInstallCommand(request, steps));
  EXPECT_FALSE(seenAtBackup);
  EXPECT_FALSE(std::filesystem::exists(siteInformation));
  EXPECT_FALSE(std::filesystem::exists(folderList));
  EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(InstallCommandTest, ChecksThatEndAnAttempt) {
  struct Case {
    const char* what;
    std::function<void(InstallCommandTest&)> arrange;
    std::string expectedStart;
    bool createsNothing = false;  // the target folder is not made either
  };
  const std::vector<Case> cases = {
      {"no place", [](InstallCommandTest& t) { t.request.Place.clear(); },
       "No valid drives onto which Kelvatro can be installed could be found.", true},
      {"started from the target", [](InstallCommandTest& t) { t.request.SourceFolder = t.Target(); },
       "The setup program has been invoked from "},
      {"second folder is the target", [](InstallCommandTest& t) { t.request.SecondFolder = t.Target(); },
       "The setup program has been invoked from "},
      {"blank shortcut name", [](InstallCommandTest& t) { t.request.ShortcutName = "  "; },
       "The shortcut name you have specified is blank."},
      {"illegal shortcut name", [](InstallCommandTest& t) { t.request.ShortcutName = "Kel?vatro"; },
       "The shortcut name you have specified contains illegal characters."},
      {"in use",
       [](InstallCommandTest& t) {
         t.inUse = true;
         ::mkdir(t.Target().c_str(), 0755);
       },
       "An existing Kelvatro is probably in use"},
      {"incomplete media", [](InstallCommandTest& t) { ::unlink((t.media / "One.Morvane").c_str()); },
       " does not contain all necessary installation components!", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Target());
    InstallCommandTest& t = *this;
    TInstallRequest saved = request;
    c.arrange(t);
    messages.Clear();
    EXPECT_FALSE(RunInstallCommand(request, steps));
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_NE(messages.Texts()[0].find(c.expectedStart), std::string::npos) << messages.Texts()[0];
    EXPECT_TRUE(installs.empty());
    if (c.createsNothing) {
      EXPECT_FALSE(std::filesystem::exists(Target()));
    }
    request = saved;
    inUse = false;
    WriteFileBytes(media / "One.Morvane", "archive");
  }
}

// A place that tells its size and has less than 10 MB free (a tmpfs of
// 4 MB; mounting one needs root) is refused before anything is made there,
// and a system folder there is refused as it stands; a member's entries,
// which write no system files, are not held to the room.
TEST_F(InstallCommandTest, APlaceWithoutRoomIsRefusedBeforeAnythingIsMadeThere) {
  if (::geteuid() != 0) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL("mounting a small file system needs root");
  QProcess mount;
  mount.start("mount", {"-t", "tmpfs", "-o", "size=4m", "tmpfs", QString::fromStdString(place.Path())});
  if (!mount.waitForFinished(30000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(
        "tmpfs could not be mounted: " << mount.readAllStandardError().toStdString());
  const ScopeExit unmount([this] {
    QProcess umount;
    umount.start("umount", {QString::fromStdString(place.Path())});
    umount.waitForFinished(30000);
  });
  const std::string tooSmall =
      "The drive onto which you are installing Kelvatro does not contain at least 10 MB free space.";

  EXPECT_FALSE(RunInstallCommand(request, steps));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{tooSmall});
  EXPECT_TRUE(std::filesystem::is_empty(place.Path()));

  messages.Clear();
  InstallVersion(172, "1.72");
  const std::string version = ReadFileBytes(Target() + "/Ver.Txt");
  EXPECT_FALSE(RunInstallCommand(request, steps));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{tooSmall});
  EXPECT_EQ(ReadFileBytes(Target() + "/Ver.Txt"), version);
  EXPECT_TRUE(installs.empty());
  EXPECT_TRUE(shortcuts.empty());

  messages.Clear();
  request.InstallationType = TInstallationTypes::NetworkClient;
  messages.Answer(MessageButton::No);  // no backup of the system
  EXPECT_TRUE(RunInstallCommand(request, steps));
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0], tooSmall);
  EXPECT_EQ(shortcuts, std::vector<std::string>{Target() + " Kelvatro menu desktop"});
}

// A FUSE client's place is installed to without a question: the holds are
// claims its server keeps, which reach every computer.
TEST_F(InstallCommandTest, AFuseMountIsInstalledToWithoutAQuestion) {
  TempFolder views;
  BindfsMount view(place.Path(), views / "view");
  if (!view.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view.SkipReason());
  request.Place = view.Path();
  messages.Clear();
  EXPECT_TRUE(RunInstallCommand(request, steps).Complete);
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts()[0];
  EXPECT_EQ(installs.size(), 1u);
}

// The programs' mode is read back after the installation: one the file
// system kept for itself (an SMB share's server) is told with what it lets
// users do, and the system is installed all the same; a look that fails is
// told too, and the shortcuts are still made.
TEST_F(InstallCommandTest, AProgramModeTheFileSystemKeptIsTold) {
  const std::string head = "Setup could not give the programs in ";
  const std::string tail =
      "The share must let every user of the shop's group read and run the programs, and keep them writable "
      "by "
      "their installer only: then install again.  Section 3-7 of the User's Guide names the settings a "
      "shop's "
      "SMB share needs.";
  const std::string notStarted =
      "Kelvatro cannot be started from there by every user until that is mended.  ";
  const struct {
    const char* program;
    unsigned mode;
    const char* told;  // empty: nothing told
    bool startedByAll;
  } cases[] = {
      {"Oru64/Oru64.Exe", 0755, "", true},
      {"Oru64/Oru64.Exe", 0775, "it can be started, but others than its owner may write into it", true},
      {"Oru32/Oru32.Exe", 0744, "only its owner can start it", false},
      {"Shadow/Oru64/Oru64.Exe", 0664, "it cannot be started", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + std::to_string(c.mode));
    std::filesystem::remove_all(Target());
    steps.InstallFiles = [&](int, const std::string&, const std::string& target, const OpenedFolder*) {
      const std::string path = target + "/" + c.program;
      std::filesystem::create_directories(path.substr(0, path.rfind('/')));
      WriteFileBytes(path, "program");
      ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    };
    messages.Clear();
    shortcuts.clear();
    EXPECT_TRUE(RunInstallCommand(request, steps));
    EXPECT_EQ(shortcuts.size(), 1u);
    const bool told = std::string(c.told) != "";
    ASSERT_EQ(messages.Texts().size(), told ? 1u : 0u);
    if (!told) continue;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", c.mode);
    EXPECT_EQ(messages.Texts()[0],
              head + Target() +
                  " their modes: it set them to 0755 (writable by you only), but the file system there keeps "
                  "modes of its own; on an SMB share the server sets them.\r\n\r\n" +
                  Target() + "/" + c.program + " has the mode " + mode + ": " + c.told + ".\r\n\r\n" +
                  (c.startedByAll ? "" : notStarted) + tail);
    EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Warning);
  }

  // The look itself refused: told with its reason, and the shortcuts follow.
  std::filesystem::remove_all(Target());
  steps.InstallFiles = [](int, const std::string&, const std::string& target, const OpenedFolder*) {
    std::filesystem::create_directories(target + "/Oru64");
    WriteFileBytes(target + "/Oru64/Oru64.Exe", "program");
  };
  messages.Clear();
  shortcuts.clear();
  {
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Status, EACCES, 1 << 30, 0, "Oru64/Oru64.Exe");
    EXPECT_TRUE(RunInstallCommand(request, steps));
  }
  EXPECT_EQ(shortcuts, std::vector<std::string>{Target() + " Kelvatro menu desktop"});
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0].rfind(
                "Setup could not read back the modes of the programs in " + Target() + ":", 0),
            0u);
  EXPECT_NE(messages.Texts()[0].find("Permission denied"), std::string::npos) << messages.Texts()[0];
}

TEST_F(InstallCommandTest, ShortcutNameRulesAndANetworkClient) {
  EXPECT_EQ(ShortcutNameProblem("Kelvatro Shop"), "");
  EXPECT_EQ(ShortcutNameProblem("Kelvatro \xDC"), "");  // a letter above 127 is a letter
  EXPECT_EQ(
      ShortcutNameProblem("a/b").rfind("The shortcut name you have specified contains illegal characters.  "
                                       "The following characters may not appear in a shortcut name:\r\n"
                                       "\\  /  :  *  ?  \"  <  >  |",
                                       0),
      0u);
  // Without shortcuts the name is not looked at; a network client installs
  // no files and does not mind a running system.
  request.StartMenuShortcut = request.DesktopShortcut = false;
  request.ShortcutName = "";
  request.InstallationType = TInstallationTypes::NetworkClient;
  inUse = true;
  EXPECT_TRUE(RunInstallCommand(request, steps));
  EXPECT_TRUE(installs.empty());
  EXPECT_EQ(shortcuts, std::vector<std::string>{Target() + " "});
}

// A network client installs no files, but its permissions step would change
// the system: on a system in use it is left out and told, and the end of the
// installation says so; the shortcuts are made all the same.
TEST_F(InstallCommandTest, ANetworkClientLeavesTheRightsOfASystemInUseAlone) {
  InstallVersion(172, "1.72");
  request.InstallationType = TInstallationTypes::NetworkClient;
  request.SetFilePermissions = true;
  inUse = true;
  messages.Answer(MessageButton::Ok).Answer(MessageButton::No);  // the warning, then no backup
  const TInstallOutcome outcome = RunInstallCommand(request, steps);
  EXPECT_TRUE(outcome.Complete);
  EXPECT_TRUE(permissionsSetOn.empty());
  ASSERT_FALSE(messages.Texts().empty());
  EXPECT_EQ(messages.Texts()[0],
            "The file permissions of " + Target() +
                " were not set: Kelvatro is probably in use there, and setup changes nothing of a system in "
                "use.\r\n\r\nRun setup again with the box for file permissions ticked once all users have "
                "closed Kelvatro.");
  EXPECT_EQ(shortcuts.size(), 1u);
  EXPECT_EQ(InstallationCompleteText(request.InstallationType, Target(), outcome.PermissionsNotSet),
            "Installation is complete, except for the file permissions of " + Target() +
                ", which setup could not set.  Kelvatro's shortcuts start the system in " + Target() + ".");

  // Not in use, the step runs.
  inUse = false;
  messages.Clear();
  messages.Answer(MessageButton::No);
  EXPECT_TRUE(RunInstallCommand(request, steps).PermissionsNotSet.empty());
  EXPECT_EQ(permissionsSetOn, Target());
}

// What the permissions step could not set stays in the outcome, and the end
// of the installation names it rather than saying it is complete.
TEST_F(InstallCommandTest, WhatThePermissionsStepCouldNotSetIsNamedAtTheEnd) {
  InstallVersion(172, "1.72");
  request.SetFilePermissions = true;
  const std::vector<TItemNotSet> notSet = {{Target() + "/OruUsers/kvB", EPERM, "kvB"},
                                           {Target() + "/Data/Data_0019", EPERM, "kvB"},
                                           {Target() + "/Oru64", EPERM, "kvB"}};
  steps.SetPermissions = [&](const std::string&) { return notSet; };
  messages.Answer(MessageButton::No);  // no backup
  const TInstallOutcome outcome = RunInstallCommand(request, steps);
  EXPECT_TRUE(outcome.Complete);
  EXPECT_EQ(outcome.PermissionsNotSet, notSet);
  EXPECT_EQ(InstallationCompleteText(TInstallationTypes::Full, Target(), outcome.PermissionsNotSet),
            "Installation is complete, except for the file permissions of " + Target() +
                "/OruUsers/kvB and 2 other items, which setup could not set.  Kelvatro is installed in " +
                Target() + ".");
  EXPECT_EQ(InstallationCompleteText(TInstallationTypes::Full, Target()),
            "Installation is complete!  Kelvatro is installed in " + Target() + ".");
}

// A network client's permissions step through a share's client that shows
// rights of its own making (here a bindfs view; an SMB share through
// smbnetfs alike) cannot see them take hold: the end says so, and where to
// look, instead of a bare "complete"; on a place that keeps its rights the
// end says nothing of them.
TEST_F(InstallCommandTest, APermissionsStepOnAShareClientSaysAtTheEndThatItCannotTellTheRights) {
  InstallVersion(172, "1.72");
  TempFolder views;
  BindfsMount view(place.Path(), views / "view");
  if (!view.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view.SkipReason());
  request.InstallationType = TInstallationTypes::NetworkClient;
  request.SetFilePermissions = true;
  for (const bool throughView : {false, true}) {
    SCOPED_TRACE(throughView ? "through a view" : "on the place itself");
    request.Place = throughView ? view.Path() : place.Path();
    const std::string target = request.Place + "/Morvane";
    messages.Clear();
    messages.Answer(MessageButton::No);  // no backup
    permissionsSetOn.clear();
    const TInstallOutcome outcome = RunInstallCommand(request, steps);
    ASSERT_TRUE(outcome.Complete);
    EXPECT_EQ(permissionsSetOn, target);
    const std::string end = InstallationEndText(TInstallationTypes::NetworkClient, target, outcome);
    const std::string complete = InstallationCompleteText(TInstallationTypes::NetworkClient, target);
    if (!throughView) {
      EXPECT_EQ(end, complete);
      continue;
    }
    EXPECT_EQ(end, complete + "  " + PermissionsShownByClientText(target));
    EXPECT_NE(end.find("Setup cannot tell whether the file permissions it was allowed to set took hold: " +
                       target + " lies on a share's client"),
              std::string::npos)
        << end;
  }
}

// The write test refuses what the kernel refuses this user, and root writes
// everywhere: as root, the command runs as user 65534, who owns the system
// folder and its files, while the object lives.
class ActingAsOwnerOf {
 public:
  explicit ActingAsOwnerOf(const std::string& folder) {
    if (::geteuid() != 0) return;
    EXPECT_EQ(::chown(folder.c_str(), kUser, kUser), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      EXPECT_EQ(::chown(entry.path().c_str(), kUser, kUser), 0);
    acting_ = ::seteuid(kUser) == 0;
    EXPECT_TRUE(acting_);
  }
  ~ActingAsOwnerOf() {
    if (acting_) {
      EXPECT_EQ(::seteuid(0), 0);
    }
  }
  ActingAsOwnerOf(const ActingAsOwnerOf&) = delete;
  ActingAsOwnerOf& operator=(const ActingAsOwnerOf&) = delete;

 private:
  static constexpr uid_t kUser = 65534;
  bool acting_ = false;
};

TEST_F(InstallCommandTest, AnUnwritableSystemFolderAsksForPermissions) {
  InstallVersion(172, "1.72");
  ASSERT_EQ(::chmod(Target().c_str(), 0555), 0);
  for (const std::string& folder : {place.Path(), media.Path()}) ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ActingAsOwnerOf owner(Target());
  messages.Answer(MessageButton::No);  // no permissions
  EXPECT_FALSE(RunInstallCommand(request, steps));
  EXPECT_TRUE(permissionsSetOn.empty());
  ASSERT_GE(messages.Texts().size(), 2u);
  EXPECT_EQ(messages.Texts()[0].rfind(
                "The checkbox allowing the setup program to set file permissions was cleared.", 0),
            0u);

  messages.Clear();
  steps.SetPermissions = [this](const std::string& target) {
    permissionsSetOn = target;
    EXPECT_EQ(::chmod(target.c_str(), 0775), 0);
    return std::vector<TItemNotSet>{};
  };
  messages.Answer(MessageButton::Yes).Answer(MessageButton::No);  // permissions, then no backup
  EXPECT_TRUE(RunInstallCommand(request, steps));
  EXPECT_EQ(permissionsSetOn, Target());
  EXPECT_EQ(installs.size(), 1u);
}

// A system in use is refused before its permissions are touched, whether
// the box is ticked or the question would be asked.
// Setup holds the system from its in-use test to the end of an installation
// over it: a program that starts meanwhile is told at its start-up checks
// that setup installs over the system (never that its files cannot be
// located) and gets no hold; at the end the hold goes with its files. A
// program that runs at the test keeps setup out.
TEST_F(InstallCommandTest, AProgramStartedDuringAnInstallationOverTheSystemIsToldSo) {
  InstallVersion(172, "1.72");
  steps.HoldSystem = HoldSystemForInstallation;
  steps.InstallFiles = [this](int, const std::string&, const std::string& target, const OpenedFolder*) {
    ScriptedUserMessages told;
    std::string dataRoot;
    EXPECT_TRUE(PerformStartupChecks({"", target}, target + "/Oru64/Oru64", dataRoot));
    EXPECT_EQ(told.Texts(), (std::vector<std::string>{SystemBeingInstalledText(target), kShutDownNotice}));
    SystemInUseLock starting;
    EXPECT_FALSE(starting.HoldShared(target));
    installs.push_back("started meanwhile");
  };
  messages.Answer(MessageButton::No);  // no backup
  EXPECT_TRUE(RunInstallCommand(request, steps));
  EXPECT_EQ(installs, std::vector<std::string>{"started meanwhile"});
  EXPECT_TRUE(SystemIsNotInUse(Target()));
  EXPECT_FALSE(std::filesystem::exists(Target() + "/" + kSystemInstallationFileName));

  SystemInUseLock running;
  ASSERT_TRUE(running.HoldShared(Target()));
  installs.clear();
  messages.Clear();
  EXPECT_FALSE(RunInstallCommand(request, steps));
  EXPECT_TRUE(installs.empty());
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0].rfind("An existing Kelvatro is probably in use", 0), 0u)
      << messages.Texts()[0];
}

// Setup's hold lost before it installs (its renewals no longer reach the
// system folder, as for a computer that slept past the lease during the
// backup): it installs nothing, says so, and keeps no program from starting.
TEST_F(InstallCommandTest, AnInstallationWhoseHoldWasLostInstallsNothing) {
  InstallVersion(172, "1.72");
  steps.HoldSystem = HoldSystemForInstallation;
  int stopped = 0;
  steps.BackUpSystem = [&](const std::string& target, const std::string&, const std::string&) {
    stopped = StopRenewingLeasesIn(target + "/" + kSystemInstallationFileName);
    return true;
  };
  messages.Answer(MessageButton::Yes);  // the backup
  EXPECT_FALSE(RunInstallCommand(request, steps));
  EXPECT_EQ(stopped, 1) << "setup's mark held no lease";
  EXPECT_TRUE(installs.empty());
  EXPECT_EQ(messages.Texts().back(), InstallationHoldLostText(Target()));
  SystemInUseLock starting;
  EXPECT_TRUE(starting.HoldShared(Target()));
}

TEST_F(InstallCommandTest, ASystemInUseIsRefusedBeforeItsPermissionsAreSet) {
  InstallVersion(172, "1.72");
  for (const std::string& folder : {place.Path(), media.Path()}) ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  inUse = true;
  for (const bool ticked : {true, false}) {
    SCOPED_TRACE(ticked);
    request.SetFilePermissions = ticked;
    ASSERT_EQ(::chmod(Target().c_str(), ticked ? 0755 : 0555), 0);
    ActingAsOwnerOf owner(Target());
    messages.Clear();
    EXPECT_FALSE(RunInstallCommand(request, steps));
    EXPECT_TRUE(permissionsSetOn.empty());
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0].rfind("An existing Kelvatro is probably in use", 0), 0u)
        << messages.Texts()[0];
  }
}

// A real installation, on a place that keeps the modes setup gives and
// through a view that gives every file 0666 and answers a change of mode
// with success but keeps its own (as an SMB share's server may). There every
// program a user or the removal starts is named with its mode, Ver.Txt
// with it (every user may write it), the launcher indeed cannot be started,
// and the end says the installation is not usable, why, and what to do; a
// member's entries-only installation says so too.
TEST(InstalledProgramModes, AnInstallationWhoseProgramsCannotStartIsNotCalledComplete) {
  InitializeOperatingSystemValues();
  InstallationMedia media;
  for (const bool everyFile0666 : {false, true}) {
    SCOPED_TRACE(everyFile0666 ? "through a view giving every file 0666" : "on a place that keeps modes");
    TempFolder place, mountPoint;
    std::unique_ptr<BindfsMount> view;
    std::string seen = place.Path();
    if (everyFile0666) {
      view = std::make_unique<BindfsMount>(place.Path(), mountPoint / "view",
                                           QStringList{"--perms=0666,a+D", "--chmod-ignore"});
      if (!view->Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view->SkipReason());
      seen = view->Path();
    }
    const std::string target = seen + "/Morvane";
    RecordingGauges gauges;
    TInstallSteps steps;
    steps.InstallFiles = [&](int version, const std::string& source, const std::string& into,
                             const OpenedFolder* made) {
      TInstallationContext context;
      context.Gauges = &gauges;
      context.System = made;
      InstallSystemFiles(context, version, source, into);
    };
    TInstallRequest request;
    request.Place = seen;
    request.SourceFolder = media.folder.Path();
    request.StartMenuShortcut = request.DesktopShortcut = false;
    ScriptedUserMessages messages;
    const TInstallOutcome outcome = RunInstallCommand(request, steps);
    ASSERT_TRUE(outcome.Complete);
    if (!everyFile0666) {
      EXPECT_TRUE(messages.Texts().empty()) << testing::PrintToString(messages.Texts());
      EXPECT_TRUE(outcome.ProgramsNotStartable.empty());
      EXPECT_EQ(InstallationEndText(TInstallationTypes::Full, target, outcome),
                "Installation is complete!  Kelvatro is installed in " + target + ".");
      continue;
    }
    // The view makes the modes up: what it shows is not judged as the
    // modes the files have, only as what this client lets be started.
    ASSERT_EQ(messages.Texts().size(), 1u);
    const std::string told = messages.Texts()[0];
    EXPECT_EQ(told.rfind("Setup cannot tell the modes of the programs in " + target + ": ", 0), 0u) << told;
    for (const char* program : {"Oru.Exe", "Remove.Exe", "Dravik.Exe", "Oru32/Oru32.Exe", "Oru64/Oru64.Exe",
                                "Shadow/Oru32/Oru32.Exe", "Shadow/Oru64/Oru64.Exe"})
      EXPECT_NE(told.find(target + "/" + program +
                          ": this computer's client does not let it be started (it shows the mode 0666)."),
                std::string::npos)
          << program << " in " << told;
    EXPECT_NE(told.find("\r\n" + target + "/Ver.Txt"), std::string::npos) << told;
    EXPECT_EQ(told.find("has the mode"), std::string::npos) << told;
    EXPECT_EQ(::access((target + "/Oru.Exe").c_str(), X_OK), -1);
    EXPECT_EQ(errno, EACCES);
    ASSERT_EQ(outcome.ProgramsNotStartable.size(), 7u);
    const std::string why = "Installation is not usable: " + target +
                            "/Oru.Exe (mode 0666) and 6 other programs cannot be started, because the file "
                            "system there gives no permission to run them.  ";
    EXPECT_EQ(InstallationEndText(TInstallationTypes::Full, target, outcome),
              why +
                  "Install to a place that keeps the modes setup gives, or have the share keep them (section "
                  "3-7 of the User's Guide), and install again.");

    // A member's entries only: nothing installed, nothing told on the way,
    // the same end.
    request.InstallationType = TInstallationTypes::NetworkClient;
    messages.Clear();
    messages.Answer(MessageButton::No);  // no backup
    const TInstallOutcome entries = RunInstallCommand(request, steps);
    ASSERT_TRUE(entries.Complete);
    EXPECT_EQ(entries.ProgramsNotStartable.size(), 7u);
    EXPECT_EQ(InstallationEndText(TInstallationTypes::NetworkClient, target, entries),
              why +
                  "The user who installed the system installs it again where the programs keep their modes "
                  "(section 3-7 of the User's Guide).");
  }
}

}  // namespace
}  // namespace kv::test
