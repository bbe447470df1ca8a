// The second stage's removal of an installed system and the check of its
// argument, and what the first stage's warning says is deleted with it.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <utility>
#include <vector>

#include "files/file_folder_ops.h"
#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "files/share_locks.h"
#include "files/system_folder.h"
#include "hold/system_in_use.h"
#include "hold/system_removal_hold.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "store/job_paths.h"
#include "support/renewals_stopped.h"
#include "support/required_tools.h"
#include "support/stat_fault_sweep.h"
#include "uninstall/first_stage.h"
#include "uninstall/second_stage.h"
#include "uninstall/starts_during_removal.h"
#include "uninstall/system_data_count.h"
#include "uninstall/uninstall_fixture.h"

namespace kv::test {
namespace {

TEST_F(InstalledSystemTest, TheWholeSystemItsEntriesTheLocationAndTheEmptyPrivateFoldersGo) {
  const TRemovalTargets targets = DefaultRemovalTargets();
  // Every file the store keeps at the root was written, BuyList.Def among them.
  for (const std::string& file : DataRootFilePaths(system)) ASSERT_TRUE(Exists(file)) << file;
  // Another program's entry in the user's menu and desktop stays.
  WriteFileBytes(home + "/.local/share/applications/other.desktop", "[Desktop Entry]\n");
  WriteFileBytes(home + "/Desktop/Kelvatro 2.desktop", "[Desktop Entry]\n");
  // The guide and its picture as setup's "View User's Guide (HTML)" and
  // the PDF button left them in the user's private folder.
  for (const char* copy : {"UserGuide.Htm", "main-window.png", "UserGuide.Pdf"})
    WriteFileBytes(targets.GuideCopiesFolder + "/" + copy, "shown");
  // The copy of the second stage that the first one started there.
  WriteFileBytes(targets.SecondStageCopy, "running");
  ASSERT_EQ(targets.SecondStageCopy, targets.GuideCopiesFolder + "/Dravik.Exe");

  // The installation kept its key in this user's private folder; it goes
  // with the system.
  const TRemoverOfSystem remover = RemoverOfSystem(system);
  ASSERT_EQ(remover.Role, TRemover::Installer);
  ASSERT_TRUE(Exists(remover.InstallerKeyFile)) << remover.InstallerKeyFile;
  const TRemovalReport report = RemoveInstalledSystem(system, targets, remover);
  EXPECT_TRUE(report.Complete()) << testing::PrintToString(report.Paths());
  EXPECT_FALSE(Exists(system));
  EXPECT_FALSE(Exists(remover.InstallerKeyFile));
  EXPECT_FALSE(Exists(targets.DesktopShortcut));
  EXPECT_FALSE(Exists(targets.MenuGroupFolder));
  ASSERT_EQ(targets.MenuFiles.size(), 4u);
  for (const std::string& file : targets.MenuFiles) EXPECT_FALSE(Exists(file)) << file;
  EXPECT_FALSE(Exists(targets.LocationFile));
  EXPECT_TRUE(Exists(home + "/.local/share/applications/other.desktop"));
  EXPECT_TRUE(Exists(home + "/Desktop/Kelvatro 2.desktop"));
  for (const char* folder : {"/.config/Morvane", "/.cache/kelvatro", "/runtime/kelvatro"})
    EXPECT_FALSE(Exists(home + folder)) << folder;
  EXPECT_TRUE(Exists(home + "/.config"));
  EXPECT_TRUE(Exists(home + "/runtime"));
}

// The removal holds the system from its last look to its end. A program
// that runs at that look keeps the whole system, and the removal says it
// is in use; a program that starts at any deletion of the removal has its
// hold refused and learns that the system is being removed.
TEST_F(InstalledSystemTest, TheRemovalHoldsTheSystemFromItsLastLookToItsEnd) {
  const TRemovalTargets targets = DefaultRemovalTargets();
  {
    SystemInUseLock running;
    ASSERT_TRUE(running.HoldShared(system));
    const TRemovalReport report = RemoveInstalledSystem(system, targets);
    EXPECT_TRUE(report.InUse);
    EXPECT_FALSE(report.Complete());
    for (const std::string& file : DataRootFilePaths(system)) EXPECT_TRUE(Exists(file)) << file;
    EXPECT_TRUE(Exists(system + "/Oru.Exe"));
    EXPECT_NE(RemovalOutcomeMessage(system, report).find(SystemInUseMessage()), std::string::npos);
  }
  // A start at every file the removal deletes in the system folder.
  int starts = 0;
  const TRemovalReport report = RemoveWithProgramsStarting(system, system, targets, starts);
  EXPECT_GT(starts, 10);
  EXPECT_TRUE(report.Complete()) << testing::PrintToString(report.Paths());
  EXPECT_FALSE(Exists(system));
}

// The removal's hold lost part way (its renewals no longer reach the
// system folder, as for a computer that slept past the lease): the removal
// deletes nothing more, says so and names what stays, the data with it,
// and nothing of its hold keeps a program from starting on the system.
TEST_F(InstalledSystemTest, AHoldLostPartWayStopsTheRemovalBeforeItsNextDeletion) {
  const TRemovalTargets targets = DefaultRemovalTargets();
  int stopped = 0;
  TRemovalReport report;
  {
    posix::FaultInjector calls;
    calls.Before(
        posix::Call::Unlink, [&] { stopped = StopRenewingLeasesIn(system + "/" + kSystemRemovalFileName); },
        0, "Ver.Txt");
    report = RemoveInstalledSystem(system, targets, RemoverOfSystem(system));
  }
  ASSERT_EQ(stopped, 1) << "the removal's mark held no lease";
  EXPECT_TRUE(report.HoldLost);
  EXPECT_FALSE(report.Complete());
  EXPECT_FALSE(Exists(system + "/Ver.Txt")) << "the deletion under way was not taken back";
  EXPECT_TRUE(Exists(system + "/Data"));
  EXPECT_TRUE(Exists(system + "/Oru.Exe")) << "the launcher the entries start goes last";
  const std::vector<std::string> left = report.Paths();
  EXPECT_NE(std::find(left.begin(), left.end(), system), left.end()) << testing::PrintToString(left);
  EXPECT_NE(RemovalOutcomeMessage(system, report).find("this computer's hold on the system was lost"),
            std::string::npos);
  SystemInUseLock starting;
  EXPECT_TRUE(starting.HoldShared(system));
}

// A member moves the system folder away, the removal's lease with it, and
// the removal's hold runs out meanwhile: what is told is the move, where
// the folder now lies, never that the computer lost its hold.
TEST_F(InstalledSystemTest, AHoldLostWithTheFolderMovedAwayIsToldAsTheMove) {
  const TRemovalTargets targets = DefaultRemovalTargets();
  const std::string moved = system + " moved";
  int stopped = 0;
  TRemovalReport report;
  {
    posix::FaultInjector calls;
    calls.Before(
        posix::Call::Unlink,
        [&] {
          stopped = StopRenewingLeasesIn(system + "/" + kSystemRemovalFileName);
          std::filesystem::rename(system, moved);
        },
        0, "Ver.Txt");
    report = RemoveInstalledSystem(system, targets, RemoverOfSystem(system));
  }
  ASSERT_EQ(stopped, 1) << "the removal's mark held no lease";
  EXPECT_TRUE(report.FolderMovedAway);
  EXPECT_EQ(report.FolderNow, moved);
  const std::string told = RemovalOutcomeMessage(system, report);
  EXPECT_NE(told.find("the system folder " + system + " was moved or replaced while the removal ran."),
            std::string::npos)
      << told;
  EXPECT_EQ(told.find("hold on the system was lost"), std::string::npos) << told;
  EXPECT_TRUE(Exists(moved + "/Data"));
  EXPECT_TRUE(Exists(moved + "/Oru.Exe"));
}

TEST_F(InstalledSystemTest, APrivateFolderThatHoldsAnythingStaysWithWhatItHolds) {
  WriteFileBytes(home + "/.config/Morvane/Other.ini", "another program of the maker");
  mkdir((home + "/.cache/kelvatro/temp/Oru64").c_str(), 0700);
  WriteFileBytes(home + "/.cache/kelvatro/temp/Oru64/Oru64.Exe", "a local copy");
  WriteFileBytes(home + "/.cache/kelvatro/temp/UserGuide.Htm", "shown");
  TempFolder outside;
  rmdir((home + "/runtime/kelvatro").c_str());
  ASSERT_EQ(symlink(outside.Path().c_str(), (home + "/runtime/kelvatro").c_str()), 0);

  const TRemovalReport report = RemoveInstalledSystem(system, DefaultRemovalTargets());
  EXPECT_TRUE(report.Complete()) << testing::PrintToString(report.Paths());
  EXPECT_EQ(ReadFileBytes(home + "/.config/Morvane/Other.ini"), "another program of the maker");
  EXPECT_EQ(ReadFileBytes(home + "/.cache/kelvatro/temp/Oru64/Oru64.Exe"), "a local copy");
  EXPECT_FALSE(Exists(home + "/.cache/kelvatro/temp/UserGuide.Htm"));
  EXPECT_TRUE(Exists(home + "/runtime/kelvatro"));
  EXPECT_TRUE(Exists(outside.Path()));
}

// Another member of the shop removes what the group shares, the data and
// every member's settings, and that member's own entries; the installation
// stays as it was, for the installer's removal, which then takes the rest.
TEST_F(InstalledSystemTest, AMembersRemovalLeavesTheInstallationWholeForTheInstallersToTakeTheRest) {
  const std::set<std::string> installation = [&] {
    std::set<std::string> names;
    for (const auto* list : {&InstallationRootFileNames(), &InstallationSubfolderNames()})
      for (const std::string& name : *list)
        if (Exists(system + "/" + name)) names.insert(name);
    return names;
  }();
  for (const char* name : {"Oru.Exe", "Remove.Exe", "Dravik.Exe", "Ver.Txt", "Installer.Txt", "Oru32",
                           "Oru64", "Shadow", "Document", "Styles"})
    ASSERT_TRUE(installation.count(name)) << name;
  const FileTree before = ReadFileTree(system);
  const TRemovalTargets targets = DefaultRemovalTargets();

  const TRemovalReport byMember = RemoveInstalledSystem(system, targets, {TRemover::Member, "ann", "", {}});
  EXPECT_TRUE(byMember.Complete()) << testing::PrintToString(byMember.Paths());
  EXPECT_TRUE(byMember.InstallationLeft);
  EXPECT_EQ(byMember.Installer, "ann");
  std::set<std::string> left;
  for (const FolderEntry& entry : ListFolderEntries(system)) left.insert(entry.name);
  EXPECT_EQ(left, installation);
  // Every file of the installation as it was, byte for byte.
  const FileTree after = ReadFileTree(system);
  for (const auto& [name, bytes] : before) {
    const bool kept = installation.count(name.substr(0, name.find('/')));
    EXPECT_EQ(after.count(name), kept ? 1u : 0u) << name;
    if (kept && after.count(name)) {
      EXPECT_EQ(after.at(name), bytes) << name;
    }
  }
  EXPECT_FALSE(Exists(targets.DesktopShortcut));
  EXPECT_FALSE(Exists(targets.LocationFile));
  // The second stage takes what is left as a system to remove.
  EXPECT_FALSE(IsValidSystemFolder(system));
  EXPECT_TRUE(SystemFolderMayBeRemoved(system));

  const TRemovalReport byInstaller = RemoveInstalledSystem(system, targets);
  EXPECT_TRUE(byInstaller.Complete()) << testing::PrintToString(byInstaller.Paths());
  EXPECT_FALSE(byInstaller.InstallationLeft);
  EXPECT_FALSE(Exists(system));
}

// A complete system, or one whose data and settings a member's removal
// took; nothing that looks like a system in another way.
TEST_F(InstalledSystemTest, TheSecondStageRemovesACompleteSystemOrOneAMemberEmptied) {
  const struct {
    const char* what;
    std::function<void()> change;
    bool removable;
  } cases[] = {
      {"complete", [] {}, true},
      {"emptied by a member", [&] { std::filesystem::remove_all(system + "/Data"); }, true},
      {"data folder damaged", [&] { std::filesystem::remove_all(system + "/Data/Data_0001"); }, false},
      {"older version",
       [&] {
         std::filesystem::remove_all(system + "/Data");
         WriteFileBytes(system + "/Ver.Txt", "171\r\n");
       },
       false},
      {"no launcher",
       [&] {
         std::filesystem::remove_all(system + "/Data");
         unlink((system + "/Oru.Exe").c_str());
       },
       false},
  };
  const FileTree whole = ReadFileTree(system);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(system);
    std::filesystem::create_directory(system);
    RestoreFileTree(system, whole);
    c.change();
    EXPECT_EQ(SystemFolderMayBeRemoved(system), c.removable);
  }
}

// What the second stage says at the end: the member is told who finishes the
// removal and how, by name where the owner is known.
TEST_F(InstalledSystemTest, TheClosingMessageTellsAMemberWhoFinishesTheRemoval) {
  const std::string uninstall = "with the \"Uninstall\" entry of the menu group \"Kelvatro\" (or " + system +
                                "/Remove.Exe), which also removes ";
  TRemovalReport installer;
  TRemovalReport member{{}, true, "ann"};
  TRemovalReport unknown{{}, true, ""};
  TRemovalReport leftByMember{{{system + "/OruUsers/ann_1", "ann"}}, true, "ann"};
  // The remover's own name on the record, without a key of it here.
  const std::string me = posix::UserNameOfId(posix::EffectiveUserId());
  TRemovalReport elsewhere{{}, true, me};
  TRemovalReport notKnown{{}, false, "", true};
  const struct {
    const TRemovalReport& report;
    std::string text;
  } cases[] = {
      {installer, kSuccessfullyUninstalledMessage},
      {member, "Kelvatro's data and every user's settings have been removed from " + system +
                   ".\r\n\r\nThe programs stay: they are ann's, who installed the system.  ann finishes the "
                   "removal " +
                   uninstall + "ann's own menu and desktop entries."},
      {unknown, "Kelvatro's data and every user's settings have been removed from " + system +
                    ".\r\n\r\nThe programs stay: they belong to the user who installed the system, who "
                    "finishes the removal " +
                    uninstall + "that user's own menu and desktop entries."},
      {leftByMember, IncompleteRemovalMessage(leftByMember.NotRemoved) +
                         "\r\n\r\nThe programs stay: they are ann's, who installed the system.  ann finishes "
                         "the removal " +
                         uninstall + "ann's own menu and desktop entries."},
      {elsewhere, "Kelvatro's data and every user's settings have been removed from " + system +
                      ".\r\n\r\nThe programs stay: the system's record names " + me +
                      " as its installer, but the key it names is not among your keys on this computer.  So "
                      "it is when the system was copied or moved here from the folder it was installed in, "
                      "and the key went with the removal of that folder or of another copy, or stays with "
                      "that folder; or when it was installed on another computer, where you can finish the "
                      "removal.  To finish it from here, install all components over " +
                      system +
                      " once more with the setup program (the jobs and the site information stay), which "
                      "records you as its installer, and then remove the system again " +
                      uninstall + me + "'s own menu and desktop entries."},
      {notKnown,
       "Nothing has been removed from " + system +
           ": the removal cannot tell who installed the system there.  The folder lies on a network "
           "share whose client shows every file with an owner and permissions of its own making, and "
           "the system there has no record of its installer (an earlier release installed it, or the "
           "record was damaged).\r\n\r\nThe user who installed the system runs the setup program "
           "once more and chooses \"Install all components\" (the jobs and the site information stay), "
           "which records the installer, and then removes the system; or the computer's "
           "administrator (root) removes it."},
  };
  for (const auto& c : cases) EXPECT_EQ(RemovalOutcomeMessage(system, c.report), c.text);
  EXPECT_FALSE(notKnown.Complete());
}

// Root removes every system as its installer.
TEST_F(InstalledSystemTest, RootIsTheInstallerOfEverySystem) {
  if (!posix::EffectiveUserIsRoot())
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL("only root is the installer of every system");
  EXPECT_EQ(RemoverOfSystem(system).Role, TRemover::Installer);
  unlink((system + "/Ver.Txt").c_str());
  EXPECT_THROW(RemoverOfSystem(system), KvError);
}

// The jobs and backups go with the system: the warning says how many.
TEST_F(InstalledSystemTest, TheWarningNamesWhatIsDeletedWithTheSystem) {
  const TSystemDataCount counted = CountSystemData(system);
  // Two sample jobs in each of folders 9 and 19, one backup of folder 19.
  EXPECT_EQ(counted.Jobs, 4);
  EXPECT_EQ(counted.BackupArchives, 1);
  const struct {
    TSystemDataCount data;
    const char* sentence;
  } cases[] = {
      {counted, "4 jobs and 1 backup archive."},
      {{0, 0}, "0 jobs and 0 backup archives."},
      {{1, 12}, "1 job and 12 backup archives."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    for (const bool remote : {false, true}) {
      const std::string warning = RemovalWarning(remote, system, c.data);
      const std::string tail = "Removing the system also deletes all of its data under " + system + ": " +
                               c.sentence + "\r\n\r\nAre you sure you want to remove the system?";
      ASSERT_GE(warning.size(), tail.size());
      EXPECT_EQ(warning.substr(warning.size() - tail.size()), tail);
      // The warning's own texts come first, whole.
      const char* opening = remote ? "You are removing the system from a network drive."
                                   : "You are removing Kelvatro from a local drive.";
      EXPECT_EQ(warning.rfind(opening, 0), 0u);
    }
  }
}

// The removal deletes every data folder whole: one whose job list cannot be
// read is named with the reason, never counted as holding no job. A folder
// left empty without a list holds none.
TEST_F(InstalledSystemTest, ADataFolderWhoseJobsCannotBeCountedIsNamedNeverCountedAsEmpty) {
  ASSERT_EQ(mkdir((system + "/Data/Data_0077").c_str(), 0775), 0);
  EXPECT_EQ(CountSystemData(system).Jobs, 4);
  const std::string folder = system + "/Data/Data_0019";
  const std::string list = folder + "/Directry";
  const std::string aside = folder + "/Directry.aside";
  FileVariable holder(FileKind::Untyped);
  const struct {
    const char* what;
    std::function<void()> damage;
    std::function<void()> repair;
    std::string why;
  } cases[] = {
      {"a list that is a folder",
       [&] {
         ASSERT_EQ(rename(list.c_str(), aside.c_str()), 0);
         ASSERT_EQ(mkdir(list.c_str(), 0775), 0);
       },
       [&] {
         ASSERT_EQ(rmdir(list.c_str()), 0);
         ASSERT_EQ(rename(aside.c_str(), list.c_str()), 0);
       },
       "its job list " + list + " is not a file"},
      {"a list another program holds",
       [&] { ASSERT_EQ(OpenFileExclusively(list, 1, false, false, holder), 0); },
       [&] { CloseFileIgnoringErrors(holder); }, "its job list " + list + " is held by another program"},
      {"job files without a list",
       [&] { ASSERT_EQ(rename(list.c_str(), (system + "/Directry.aside").c_str()), 0); },
       [&] { ASSERT_EQ(rename((system + "/Directry.aside").c_str(), list.c_str()), 0); },
       "it holds files but no job list " + list},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage();
    try {
      const TSystemDataCount counted = CountSystemData(system);
      ADD_FAILURE() << "counted " << counted.Jobs << " jobs";
    } catch (const KvError& e) {
      EXPECT_EQ(e.Message(), "The jobs in the folder " + folder + " cannot be counted: " + c.why +
                                 ".  The removal would delete them with the folder, so it does not ask "
                                 "without knowing how many there are.");
    }
    c.repair();
  }
  EXPECT_EQ(CountSystemData(system).Jobs, 4);
}

TEST_F(InstalledSystemTest, LinksAreRemovedNeverFollowedAndForeignNamesStay) {
  TempFolder outside;
  WriteFileBytes(outside / "precious.txt", "keep");
  mkdir((outside / "tree").c_str(), 0755);
  WriteFileBytes(outside / "tree/job", "keep");
  // Links under the system's own names: a root file, a subfolder, a
  // temporary file, a desktop entry.
  unlink((system + "/Oru.Pdf").c_str());
  ASSERT_EQ(symlink((outside / "precious.txt").c_str(), (system + "/Oru.Pdf").c_str()), 0);
  std::filesystem::remove_all(system + "/Backups");
  ASSERT_EQ(symlink((outside / "tree").c_str(), (system + "/Backups").c_str()), 0);
  ASSERT_EQ(symlink((outside / "precious.txt").c_str(), (system + "/TempQ1.Dat").c_str()), 0);
  // A link inside a subfolder.
  ASSERT_EQ(symlink((outside / "tree").c_str(), (system + "/Data/Data_0009/linked").c_str()), 0);
  // A name the system does not know, inside and at the root.
  WriteFileBytes(system + "/Notes.txt", "mine");
  const TRemovalTargets targets = DefaultRemovalTargets();

  const TRemovalReport report = RemoveInstalledSystem(system, targets);
  // What keeps the folder is named, then the folder.
  EXPECT_EQ(report.Paths(), (std::vector<std::string>{system + "/Notes.txt", system}));
  EXPECT_EQ(ReadFileBytes(outside / "precious.txt"), "keep");
  EXPECT_EQ(ReadFileBytes(outside / "tree/job"), "keep");
  for (const char* gone :
       {"/Oru.Pdf", "/Backups", "/TempQ1.Dat", "/Data", "/Ver.Txt", "/Oru.Exe", "/Dravik.Exe"})
    EXPECT_FALSE(Exists(system + gone)) << gone;
  EXPECT_TRUE(Exists(system + "/Notes.txt"));
  // The entries and the location go all the same.
  EXPECT_FALSE(Exists(targets.DesktopShortcut));
  EXPECT_FALSE(Exists(targets.LocationFile));
}

// Another member renames the system folder away while the removal runs and
// puts a link to a folder of the remover's (root's, here) at its name, or a
// folder of their own: the removal stops, touches nothing outside the folder
// it opened, nor the user's entries of a system that still stands, and says
// which folder was moved and what it left there. Whenever the swap comes:
// after the first program went, as a subfolder's removal begins, inside the
// data, or just before the folder itself goes.
TEST_F(InstalledSystemTest, AFolderMovedAwayMidRunStopsTheRemovalAndNothingOutsideItIsTouched) {
  TempFolder outside;
  // Folders named as the system's, in any letter case.
  const std::vector<std::string> planted{"Fonts/Kelvatro.ttf",     "Styles/Cyan Dusk.Sty",
                                         "Document/UserGuide.Htm", "Data/Data_0001/Job1.Job",
                                         "backups/keep.zip",       "Ver.Txt"};
  const auto plant = [&](const std::string& folder) {
    for (const std::string& file : planted) {
      std::filesystem::create_directories(std::filesystem::path(folder + "/" + file).parent_path());
      WriteFileBytes(folder + "/" + file, "theirs");
    }
  };
  const std::string moved = system + " moved";
  const struct {
    const char* what;
    bool link;  // a link to the outside folder, else a folder of the member's
    posix::Call call;
    const char* at;
  } cases[] = {
      {"link after the launcher", true, posix::Call::Unlink, "Oru.Exe"},
      {"folder after the launcher", false, posix::Call::Unlink, "Oru.Exe"},
      {"link as the backups go", true, posix::Call::Open, "Backups"},
      {"link inside the data", true, posix::Call::Open, "Data_0001"},
      {"link before the folder goes", true, posix::Call::RemoveDirectory, "Kelvatro system"},
      {"folder before the folder goes", false, posix::Call::RemoveDirectory, "Kelvatro system"},
  };
  const FileTree whole = ReadFileTree(system);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(outside.Path());
    std::filesystem::create_directory(outside.Path());
    plant(outside.Path());
    std::filesystem::remove_all(system);
    std::filesystem::remove_all(moved);
    std::filesystem::create_directory(system);
    RestoreFileTree(system, whole);
    MakeEntries();
    const TRemovalTargets targets = DefaultRemovalTargets();
    const TRemoverOfSystem remover = RemoverOfSystem(system);
    bool swapped = false;
    TRemovalReport report;
    {
      posix::FaultInjector faults;
      faults.Before(
          c.call,
          [&] {
            ASSERT_EQ(rename(system.c_str(), moved.c_str()), 0);
            if (c.link) {
              ASSERT_EQ(symlink(outside.Path().c_str(), system.c_str()), 0);
            } else {
              std::filesystem::create_directory(system);
              plant(system);
            }
            swapped = true;
          },
          0, c.at);
      report = RemoveInstalledSystem(system, targets, remover);
    }
    ASSERT_TRUE(swapped);
    for (const std::string& file : planted) {
      EXPECT_EQ(ReadFileBytes(outside / file), "theirs") << file;
      if (!c.link) {
        EXPECT_EQ(ReadFileBytes(system + "/" + file), "theirs") << file;
      }
    }
    EXPECT_TRUE(report.FolderMovedAway);
    EXPECT_FALSE(report.Complete());
    EXPECT_EQ(report.FolderNow, moved);
    ASSERT_FALSE(report.NotRemoved.empty());
    for (const TItemLeft& item : report.NotRemoved) EXPECT_TRUE(item.Path.starts_with(moved)) << item.Path;
    EXPECT_EQ(report.NotRemoved.back().Path, moved);
    // The system stands on elsewhere: its entries and location stay.
    EXPECT_TRUE(Exists(targets.DesktopShortcut));
    EXPECT_TRUE(Exists(targets.LocationFile));
    EXPECT_TRUE(Exists(remover.InstallerKeyFile));
    const std::string message = RemovalOutcomeMessage(system, report);
    EXPECT_EQ(message.find(kSuccessfullyUninstalledMessage), std::string::npos) << message;
    EXPECT_TRUE(message.starts_with("Kelvatro has not been uninstalled: the system folder " + system +
                                    " was moved or replaced while the removal ran."))
        << message;
    EXPECT_NE(message.find("That folder now lies at " + moved + "."), std::string::npos) << message;
  }
}

TEST_F(InstalledSystemTest, NamesAreFoundInAnyLetterCaseAndAGroupWithOtherEntriesStays) {
  rename((system + "/Ver.Txt").c_str(), (system + "/VER.TXT").c_str());
  rename((system + "/Data").c_str(), (system + "/DATA").c_str());
  const TRemovalTargets targets = DefaultRemovalTargets();
  WriteFileBytes(targets.MenuGroupFolder + "/Handbook.desktop", "[Desktop Entry]\n");

  const TRemovalReport report = RemoveInstalledSystem(system, targets);
  EXPECT_TRUE(report.Complete()) << testing::PrintToString(report.Paths());
  EXPECT_FALSE(Exists(system));
  for (const std::string& entry : targets.MenuShortcuts) EXPECT_FALSE(Exists(entry)) << entry;
  EXPECT_TRUE(Exists(targets.MenuGroupFolder + "/Handbook.desktop"));
}

TEST_F(InstalledSystemTest, AMenuGroupThatIsALinkIsNotEntered) {
  TempFolder outside;
  WriteFileBytes(outside / "Kelvatro.desktop", "theirs");
  const TRemovalTargets targets = DefaultRemovalTargets();
  for (const std::string& entry : targets.MenuShortcuts) unlink(entry.c_str());
  rmdir(targets.MenuGroupFolder.c_str());
  ASSERT_EQ(symlink(outside.Path().c_str(), targets.MenuGroupFolder.c_str()), 0);

  RemoveInstalledSystem(system, targets);
  EXPECT_EQ(ReadFileBytes(outside / "Kelvatro.desktop"), "theirs");
}

// A look at an entry that fails, whether the error cannot pass or does not
// pass in time, says nothing of whether the entry went: it is left alone and
// reported as not removed, never taken for gone.
TEST_F(InstalledSystemTest, AnEntryThatCannotBeLookedAtIsReportedAsNotRemoved) {
  const TRemovalTargets targets = DefaultRemovalTargets();
  const std::pair<std::string, int> looked[] = {
      {targets.DesktopShortcut, EACCES}, {targets.LocationFile, EIO}, {targets.MenuGroupFolder, EACCES}};
  TRemovalReport report;
  {
    posix::FaultInjector faults;
    for (const auto& [entry, error] : looked) faults.Fail(posix::Call::Status, error, 1 << 30, 0, entry);
    report = RemoveInstalledSystem(system, targets);
  }
  for (const auto& [entry, error] : looked) {
    const std::vector<std::string> paths = report.Paths();
    EXPECT_NE(std::find(paths.begin(), paths.end(), entry), paths.end())
        << entry << " " << testing::PrintToString(paths);
    EXPECT_TRUE(Exists(entry)) << entry;
  }
  EXPECT_FALSE(report.Complete());
  EXPECT_FALSE(Exists(system));
}

// One look of each kind failing alone, with an error that passes and with
// one that does not: the removal ends as a clean one did, or lists what it
// left as not removed. It never reports the system removed with a file of
// it left.
TEST_F(InstalledSystemTest, EachLookFailingOnceEndsAsACleanRemovalOrListsWhatIsLeft) {
  const TRemovalTargets targets = DefaultRemovalTargets();
  TRemovalReport report;
  const FileTree before = ReadFileTree(root.Path());
  const auto leftIsListed = [&](const FileTree& clean, const FileTree& got) {
    // The removal's hold not to be had: nothing removed, and why, naming the file.
    if (!report.NotStarted.empty())
      return got == before && report.NotStarted.find(system) != std::string::npos && !report.Complete();
    for (const auto& [name, bytes] : got) {
      if (clean.count(name)) continue;
      const std::string path = root / name;
      const bool listed = std::any_of(
          report.NotRemoved.begin(), report.NotRemoved.end(),
          [&](const TItemLeft& entry) { return path == entry.Path || path.starts_with(entry.Path + "/"); });
      EXPECT_TRUE(listed) << path << " is left and not listed: " << testing::PrintToString(report.Paths());
      if (!listed) return false;
    }
    return !report.Complete();
  };
  for (const int error : {EIO, EACCES}) {
    const StatSweepCounts counts =
        SweepEachLookFailingOnce(root.Path(), error, [&] { report = RemoveInstalledSystem(system, targets); },
                                 {.acceptedOtherwise = leftIsListed});
    if (error == EIO) {
      EXPECT_EQ(counts.otherwise, 0);
    }
    std::cout << "removal: " << counts.cases << " of " << counts.looks << " looks failing once with "
              << posix::ErrorText(error) << ", " << counts.otherwise << " listed what was left\n";
  }
}

// A folder that cannot be looked at is not shown to be other than root or
// home: the argument is refused, nothing removed.
TEST_F(InstalledSystemTest, AnArgumentThatCannotBeLookedAtIsRefused) {
  for (const int error : {EACCES, EIO}) {
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Status, error, 1 << 30, 0, home);
    std::string folder;
    EXPECT_EQ(CheckSecondStageArgument({system}, folder), TSecondStageArgument::Bad) << error;
  }
}

TEST_F(InstalledSystemTest, OnlyAnAbsolutePathToARealFolderOtherThanRootAndHomeIsAccepted) {
  ASSERT_EQ(symlink(system.c_str(), (root / "link to system").c_str()), 0);
  const struct {
    std::vector<std::string> arguments;
    TSecondStageArgument expected;
  } cases[] = {
      {{}, TSecondStageArgument::Missing},
      {{""}, TSecondStageArgument::Missing},
      {{system}, TSecondStageArgument::Good},
      {{system + "/", "ignored"}, TSecondStageArgument::Good},
      {{"C:"}, TSecondStageArgument::Bad},
      {{"relative/system"}, TSecondStageArgument::Bad},
      {{"/"}, TSecondStageArgument::Bad},
      {{"//"}, TSecondStageArgument::Bad},
      {{home}, TSecondStageArgument::Bad},
      {{home + "/../home"}, TSecondStageArgument::Bad},
      {{root / "home/."}, TSecondStageArgument::Bad},
      // A link or a file at the name now is told as that, not as a bad parameter.
      {{root / "link to system"}, TSecondStageArgument::NotAFolderNow},
      {{system + "/Ver.Txt"}, TSecondStageArgument::NotAFolderNow},
      // Not there: the folder check refuses it.
      {{root / "gone"}, TSecondStageArgument::Good},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    std::string folder;
    EXPECT_EQ(CheckSecondStageArgument(c.arguments, folder), c.expected);
    if (c.expected == TSecondStageArgument::Good) {
      EXPECT_EQ(folder, c.arguments.front().substr(0, system.size()));
    }
  }
}

}  // namespace
}  // namespace kv::test
