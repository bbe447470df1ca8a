// The installation without windows that scripts/run lays out its system
// with: the same files as a new installation from the media, put into place
// whole or not at all.
#include "setup/unattended_installation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QProcess>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/file_folder_ops.h"
#include "files/system_folder.h"
#include "platform/posix_io.h"
#include "setup/installation_fixture.h"
#include "setup/second_installation_meanwhile.h"
#include "start/installer_record.h"
#include "store/job_paths.h"
#include "support/bindfs_mount.h"
#include "support/fake_sleeper.h"
#include "support/kill_at_call.h"
#include "support/required_tools.h"
#include "support/run_as_nobody.h"
#include "support/scoped_environment.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

// The installer's keys in a config folder of the test's own.
class InstallersKeys {
 public:
  InstallersKeys() : environment_("XDG_CONFIG_HOME", config_.Path()) {}
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    if (std::filesystem::exists(config_ / "Morvane/Installations"))
      for (const auto& entry : std::filesystem::directory_iterator(config_ / "Morvane/Installations"))
        files.push_back(entry.path().string());
    return files;
  }
  void Clear() const {
    for (const std::string& file : Files()) std::filesystem::remove(file);
  }

 private:
  TempFolder config_;
  ScopedEnvironment environment_;
};

TEST(UnattendedInstallation, InstallsWhatANewInstallationHasAndLeavesAnExistingSystemAlone) {
  InstallationMedia media;
  TempFolder place;
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
  const std::string system = place / "system";
  ASSERT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 0);
  EXPECT_TRUE(IsValidSystemFolder(system));
  EXPECT_FALSE(FolderExists(system + ".partial").Present());
  // The nesting defaults and the piece-mark scheme from the templates, the
  // sample jobs of folders 9 and 19.
  EXPECT_EQ(ReadFileBytes(GetDefaultLengthNestingValuesPath(system)), "length values");
  EXPECT_EQ(ReadFileBytes(DefaultPlateStockFileName(system)), "plate values");
  EXPECT_EQ(ReadFileBytes(GetDefaultPieceMarkSchemePath(system)), "N");
  EXPECT_EQ(ReadFileBytes(GetFolderDirectory(system, 9) + "/Ww_0001"), "stock list");
  EXPECT_EQ(ReadFileBytes(GetFolderDirectory(system, 19) + "/Ww_0001"), "sample job");
  for (const char* program : {"Oru.Exe", "Oru64/Oru64.Exe", "Document/UserGuide.Pdf"})
    EXPECT_TRUE(FileExists(system + "/" + program).Present()) << program;
  EXPECT_FALSE(FileExists(system + "/SiteInfo.Txt").Present());
  EXPECT_TRUE(messages.Shown().empty());
}

// A local disk keeps the modes setup gives, whether the run makes the folder
// (closed to other users until the build gives the group its rights) or
// installs into an empty one: every program comes out runnable by all and
// writable by its owner alone, as the read-back at the end expects, and the
// run says nothing of the modes.
TEST(UnattendedInstallation, OnALocalDiskEveryProgramHasItsModeAndNothingIsSaidOfModes) {
  InstallationMedia media;
  TempFolder place;
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
  const InstallersKeys keys;
  const std::string empty = place / "empty";
  ASSERT_EQ(::mkdir(empty.c_str(), 0755), 0);
  for (const std::string& system : {place / "made by the run", empty}) {
    SCOPED_TRACE(system);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    for (const char* program : {"Oru.Exe", "Remove.Exe", "Dravik.Exe", "Oru32/Oru32.Exe", "Oru64/Oru64.Exe",
                                "Shadow/Oru32/Oru32.Exe", "Shadow/Oru64/Oru64.Exe"}) {
      struct stat st {};
      ASSERT_EQ(::stat((system + "/" + program).c_str(), &st), 0) << program;
      EXPECT_EQ(st.st_mode & 07777, 0755u) << program;
    }
  }
  EXPECT_TRUE(messages.Shown().empty());
}

// A folder that exists is installed into only when it is empty; any other
// is refused, with a message and an exit code that says so, and kept as it
// was: a second run keeps what the developer did with the first system.
TEST(UnattendedInstallation, AFolderThatIsNotEmptyIsRefusedAndKeptAsItWas) {
  InstallationMedia media;
  TempFolder place;
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
  const std::string system = place / "system";
  ASSERT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 0);
  WriteFileBytes(system + "/SiteInfo.Txt", "CompanyName=Kept\r\n");
  const std::string other = place / "other";
  ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
  WriteFileBytes(other + "/Notes.txt", "the shop's notes");
  for (const std::string& folder : {system, other}) {
    SCOPED_TRACE(folder);
    const auto before = ListFolderEntries(folder).size();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(InstallNewSystemUnattended(media.folder.Path(), folder), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "The system " + folder +
                  " could not be installed: the folder exists and is not empty.  A new system goes into a "
                  "folder that does not exist yet or into an empty one.\n");
    EXPECT_EQ(ListFolderEntries(folder).size(), before);
  }
  EXPECT_EQ(ReadFileBytes(system + "/SiteInfo.Txt"), "CompanyName=Kept\r\n");
  EXPECT_EQ(ReadFileBytes(other + "/Notes.txt"), "the shop's notes");
  EXPECT_TRUE(messages.Shown().empty());
}

// The system folder a shop made ready, empty, with its owner, the shop's
// group and the setgid bit: the system goes into it where it stands, and
// keeps all three; what is made inside is the group's. Media that cannot
// install a whole system leave it empty, as it was.
TEST(UnattendedInstallation, AnEmptyFolderIsInstalledIntoAndKeepsItsOwnerGroupAndSetgid) {
  InstallationMedia media;
  TempFolder place;
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
  const std::string system = place / "Morvane";
  constexpr uid_t kOwner = 65534;
  constexpr gid_t kShop = 65533;
  const auto prepare = [&] {
    ASSERT_EQ(::mkdir(system.c_str(), 0755), 0);
    // Root gives any owner and group; anyone else keeps their own.
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(system.c_str(), kOwner, kShop), 0);
    }
    ASSERT_EQ(::chmod(system.c_str(), 02775), 0);
  };
  prepare();
  struct stat before {};
  ASSERT_EQ(::stat(system.c_str(), &before), 0);
  ASSERT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 0);
  EXPECT_TRUE(IsValidSystemFolder(system));
  EXPECT_FALSE(FolderExists(system + ".partial").Present());
  struct stat after {};
  ASSERT_EQ(::stat(system.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_TRUE(after.st_mode & S_ISGID);
  struct stat data {};
  ASSERT_EQ(::stat(GetFolderDirectory(system, 19).c_str(), &data), 0);
  EXPECT_EQ(data.st_gid, before.st_gid);
  EXPECT_TRUE(messages.Shown().empty());

  std::filesystem::remove_all(system);
  prepare();
  WriteFileBytes(media.folder / "Sample-S.Morvane", "not an archive");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("The system " + system + " could not be installed"),
            std::string::npos);
  EXPECT_TRUE(ListFolderEntries(system).empty());
  ASSERT_EQ(::stat(system.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_TRUE(after.st_mode & S_ISGID);
}

// On a share whose file system refuses every rename flag (and any link of a
// folder), the finished system still takes its name.
TEST(UnattendedInstallation, InstallsOnAFileSystemWithoutRenameFlags) {
  InstallationMedia media;
  TempFolder place;
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
  const std::string system = place / "system";
  posix::FaultInjector faults;
  faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1 << 30).Fail(posix::Call::Link, EPERM, 1 << 30);
  ASSERT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 0);
  EXPECT_GT(faults.Calls(posix::Call::RenameWithFlags), 0);
  EXPECT_TRUE(IsValidSystemFolder(system));
  EXPECT_FALSE(FolderExists(system + ".partial").Present());
  EXPECT_TRUE(messages.Shown().empty());
}

// Media that cannot install a whole system leave no system behind, and no
// half one that a later run would take for whole, nor a key of its
// installer.
TEST(UnattendedInstallation, BrokenMediaLeaveNoSystem) {
  InstallationMedia media;
  WriteFileBytes(media.folder / "Sample-S.Morvane", "not an archive");
  TempFolder place;
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
  const InstallersKeys keys;
  const std::string system = place / "system";
  EXPECT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 1);
  EXPECT_FALSE(FolderExists(system).Present());
  EXPECT_FALSE(FolderExists(system + ".partial").Present());
  EXPECT_TRUE(messages.Shown().empty());  // told on standard error, not in a dialog
  EXPECT_TRUE(keys.Files().empty());
}

// The key of the installer names the folder the system stands in once
// installed, whether it was built beside it or in it.
TEST(UnattendedInstallation, TheInstallersKeyNamesTheFolderTheSystemStandsIn) {
  InstallationMedia media;
  TempFolder place;
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
  const InstallersKeys keys;
  const std::string built = place / "built beside";
  const std::string empty = place / "empty";
  ASSERT_EQ(::mkdir(empty.c_str(), 0755), 0);
  for (const std::string& system : {built, empty}) {
    SCOPED_TRACE(system);
    ASSERT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 0);
    const std::optional<TInstallerRecord> record = ReadInstallerRecord(system);
    ASSERT_TRUE(record);
    const std::string key = HeldInstallerKeyFile(record->Key);
    ASSERT_NE(key, "");
    EXPECT_EQ(ReadFileBytes(key), system + "\r\n");
  }
  EXPECT_EQ(keys.Files().size(), 2u);
}

// The record of the installer only serves a later removal: where the key
// cannot be kept (its place full), the system is installed whole all the
// same, and the run says so and why, and ends with success.
TEST(UnattendedInstallation, AKeyThatCannotBeKeptIsToldAndTheSystemIsWhole) {
  InstallationMedia media;
  TempFolder place;
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
  const InstallersKeys keys;
  const std::string system = place / "system";
  posix::FaultInjector faults;
  faults.Fail(posix::Call::Open, ENOSPC, 1 << 30, 0, "/Installations/");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 0);
  const std::string told = ::testing::internal::GetCapturedStderr();
  faults.ClearRules();
  EXPECT_TRUE(IsValidSystemFolder(system));
  EXPECT_FALSE(FolderExists(system + ".partial").Present());
  EXPECT_NE(told.find("The system in " + system +
                      " is installed, but setup could not record you as its installer:"),
            std::string::npos)
      << told;
  EXPECT_NE(told.find(posix::ErrorText(ENOSPC)), std::string::npos) << told;
  EXPECT_EQ(ReadInstallerRecord(system), std::nullopt);
  EXPECT_TRUE(keys.Files().empty());
  EXPECT_TRUE(messages.Shown().empty());
}

// A place that gives every file 0666 (a view like a share's that keeps
// modes of its own) takes the programs and lets nobody start them: the run
// fails, saying so, and leaves no system there.
TEST(UnattendedInstallation, ProgramsNobodyCanStartLeaveNoSystem) {
  InstallationMedia media;
  TempFolder place, mountPoint;
  BindfsMount view(place.Path(), mountPoint / "view", {"--perms=0666,a+D", "--chmod-ignore"});
  if (!view.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view.SkipReason());
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
  const InstallersKeys keys;
  const std::string system = view.Path() + "/system";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 1);
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("The system " + system +
                      " could not be installed: Oru.Exe (mode 0666) cannot be started: the file system there "
                      "gives the programs no permission to run."),
            std::string::npos)
      << told;
  EXPECT_FALSE(FolderExists(system).Present());
  EXPECT_FALSE(FolderExists(system + ".partial").Present());
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_TRUE(keys.Files().empty());
}

// A folder of the name the system is built under before it takes its own
// (FOLDER.partial) that the user made is never the run's to delete, empty
// or not: the run refuses, naming it, and leaves it as it was.
TEST(UnattendedInstallation, AFolderInThePlaceOfTheBuildThatItDidNotMakeIsKept) {
  InstallationMedia media;
  TempFolder place;
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
  const std::string system = place / "keep";
  const std::string partial = system + ".partial";
  for (const bool withFile : {true, false}) {
    SCOPED_TRACE(withFile ? "with the user's file" : "empty");
    std::filesystem::remove_all(partial);
    ASSERT_EQ(::mkdir(partial.c_str(), 0755), 0);
    if (withFile) WriteFileBytes(partial + "/mydata.txt", "precious");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 1);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("The system " + system + " could not be installed: the folder " + partial +
                        " is in the way"),
              std::string::npos)
        << told;
    EXPECT_EQ(ListFolderEntries(partial).size(), withFile ? 1u : 0u);
    if (withFile) {
      EXPECT_EQ(ReadFileBytes(partial + "/mydata.txt"), "precious");
    }
    EXPECT_FALSE(FolderExists(system).Present());
  }
  EXPECT_TRUE(messages.Shown().empty());
}

// A run killed at any step leaves a folder beside the name that the next run
// refuses, never builds in again, and says what to do with: done as told,
// the user has the whole system. Either way the system stands
// under its name with its installer's record, and the installer holds one
// key, which names it: none is left that no record names.
TEST(UnattendedInstallation, ARunKilledAtAnyStepIsFollowedByAWholeSystemWithItsRecord) {
  InstallationMedia media;
  const InstallersKeys keys;
  TempFolder place;
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
  const std::string system = place / "system";
  const std::string partial = system + ".partial";
  auto run = [&](const std::string& kind, int killAt) {
    QProcess helper;
    helper.start(QString(KV_TEST_HELPERS_DIR) + "/kv_new_system",
                 {QString::fromStdString(media.folder.Path()), QString::fromStdString(system),
                  QString::fromStdString(kind), QString::number(killAt)});
    EXPECT_TRUE(helper.waitForFinished(60000));
    return std::pair{helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0,
                     helper.readAllStandardOutput().toStdString()};
  };
  const auto [finished, output] = run("rename", -1);
  ASSERT_TRUE(finished) << output;
  const std::map<std::string, int> calls = CallCountsOf(output.substr(output.rfind("done")));
  std::vector<std::pair<std::string, int>> kills;
  // The first and last folders (the build's own), the first opens (the
  // mark, the key), the first renames (the key's save) and the last few (the
  // record's save, the rename into place), and one kill part-way through
  // each kind.
  const int folders = calls.at("mkdir");
  for (int at : {0, 1, folders / 2, folders - 1}) kills.emplace_back("mkdir", at);
  for (int at = 0; at < 4; ++at) kills.emplace_back("open", at);
  const int renames = calls.at("rename");
  for (int at : {0, 1, renames / 2}) kills.emplace_back("rename", at);
  for (int at = std::max(renames / 2 + 1, renames - 4); at < renames; ++at) kills.emplace_back("rename", at);
  for (const char* kind : {"unlink", "write"}) kills.emplace_back(kind, calls.at(kind) / 2);
  int leftWhole = 0;
  int leftEmpty = 0;
  int leftPartWay = 0;
  for (const auto& [kind, at] : kills) {
    SCOPED_TRACE(kind + " " + std::to_string(at));
    // Each killed run makes its key, as the counted one did.
    std::filesystem::remove_all(system);
    std::filesystem::remove_all(partial);
    keys.Clear();
    EXPECT_FALSE(run(kind, at).first);
    const bool left = FolderExists(partial).Present();
    EXPECT_FALSE(FolderExists(system).Present()) << "under its name before the run ended";
    // A run killed between making its mark and the lease in it leaves a
    // mark that stands for the lease's time, as a run at that step holds
    // it: the next run here comes once that time has passed.
    const std::string mark = partial + "/Quillet-New-System.Lck";
    if (std::filesystem::is_directory(mark))
      std::filesystem::last_write_time(mark, std::filesystem::last_write_time(mark) - std::chrono::hours(1));
    ::testing::internal::CaptureStderr();
    int code = InstallNewSystemUnattended(media.folder.Path(), system);
    std::string told = ::testing::internal::GetCapturedStderr();
    if (left) {
      // Never built in again, whatever it holds: the run says what to do.
      EXPECT_EQ(code, 1);
      EXPECT_NE(told.find("the folder " + partial + " is in the way"), std::string::npos) << told;
      if (told.find("It holds a whole system") != std::string::npos) {
        // As told: the folder renamed to the system's name.
        EXPECT_NE(told.find("rename the folder to " + system), std::string::npos) << told;
        std::filesystem::rename(partial, system);
        ++leftWhole;
        if (told.find("then run again, which records you as its installer") != std::string::npos) {
          ::testing::internal::CaptureStderr();
          code = InstallNewSystemUnattended(media.folder.Path(), system);
          told = ::testing::internal::GetCapturedStderr();
          EXPECT_EQ(code, 0) << told;
        }
      } else {
        if (told.find("It is empty") != std::string::npos) {
          EXPECT_NE(told.find("It is empty: a run broken off right after it made the folder leaves it so.  "
                              "Unless another installation into " +
                              system + " is starting, delete it (rmdir \"" + partial + "\") and run again."),
                    std::string::npos)
              << told;
          ASSERT_EQ(::rmdir(partial.c_str()), 0);
          ++leftEmpty;
        } else {
          EXPECT_NE(told.find("(rm -r \"" + partial + "\") and run again"), std::string::npos) << told;
          std::filesystem::remove_all(partial);
          ++leftPartWay;
        }
        ::testing::internal::CaptureStderr();
        code = InstallNewSystemUnattended(media.folder.Path(), system);
        told = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 0) << told;
      }
    } else {
      EXPECT_EQ(code, 0) << told;
    }
    EXPECT_TRUE(IsValidSystemFolder(system));
    EXPECT_FALSE(FolderExists(partial).Present());
    const std::optional<TInstallerRecord> record = ReadInstallerRecord(system);
    ASSERT_TRUE(record);
    const std::string key = HeldInstallerKeyFile(record->Key);
    EXPECT_EQ(keys.Files(), std::vector<std::string>{key});
    EXPECT_EQ(ReadFileBytes(key), system + "\r\n");
  }
  // Between taking the mark away and the rename into place; between making
  // the folder and marking it; anywhere between.
  EXPECT_GE(leftWhole, 1);
  EXPECT_GE(leftEmpty, 1);
  EXPECT_GE(leftPartWay, 1);
  EXPECT_TRUE(messages.Shown().empty());
}

// A system installed into an empty folder by a run broken off after the
// installation and before its record (the key kept already) stands whole
// without the record: the next run records the installer with that key and
// ends with success, and builds nothing over the system.
TEST(UnattendedInstallation, ASystemInstalledIntoAFolderWithoutItsRecordIsRecordedByTheNextRun) {
  InstallationMedia media;
  const InstallersKeys keys;
  TempFolder place;
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
  const std::string system = place / "system";
  ASSERT_EQ(::mkdir(system.c_str(), 0755), 0);
  ASSERT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 0);
  const std::optional<TInstallerRecord> installed = ReadInstallerRecord(system);
  ASSERT_TRUE(installed);
  ASSERT_EQ(::unlink((system + "/Installer.Txt").c_str()), 0);
  WriteFileBytes(system + "/SiteInfo.Txt", "CompanyName=Kept\r\n");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 0);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find(
                "The system " + system +
                " was installed by an earlier run that was broken off before it recorded its installer: you "
                "are recorded as its installer now."),
            std::string::npos);
  const std::optional<TInstallerRecord> recorded = ReadInstallerRecord(system);
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->Key, installed->Key);
  EXPECT_EQ(keys.Files().size(), 1u);
  EXPECT_EQ(ReadFileBytes(system + "/SiteInfo.Txt"), "CompanyName=Kept\r\n");
  struct stat st {};
  ASSERT_EQ(::stat((system + "/Installer.Txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Without a key of the user's naming it, such a system is refused as any
  // folder that is not empty.
  ASSERT_EQ(::unlink((system + "/Installer.Txt").c_str()), 0);
  for (const std::string& file : keys.Files()) ASSERT_EQ(::unlink(file.c_str()), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("the folder exists and is not empty"),
            std::string::npos);
  EXPECT_EQ(ReadInstallerRecord(system), std::nullopt);
  EXPECT_TRUE(messages.Shown().empty());
}

// The folder named relative to the current folder is the one the key names,
// absolute; no name at all is refused before anything is made.
TEST(UnattendedInstallation, ARelativeNameIsKeyedAbsoluteAndNoNameBuildsNothing) {
  InstallationMedia media;
  const InstallersKeys keys;
  TempFolder place;
  auto run = [&](const QString& folder) {
    QProcess helper;
    helper.setWorkingDirectory(QString::fromStdString(place.Path()));
    helper.start(QString(KV_TEST_HELPERS_DIR) + "/kv_new_system",
                 {QString::fromStdString(media.folder.Path()), folder});
    EXPECT_TRUE(helper.waitForFinished(60000));
    return std::pair{helper.exitCode(), helper.readAllStandardError().toStdString()};
  };
  const auto [none, noneTold] = run("");
  EXPECT_EQ(none, 1);
  EXPECT_NE(noneTold.find("No folder was named for the new system"), std::string::npos) << noneTold;
  EXPECT_TRUE(ListFolderEntries(place.Path()).empty());
  EXPECT_TRUE(keys.Files().empty());

  const auto [relative, relativeTold] = run("rel/");
  EXPECT_EQ(relative, 0) << relativeTold;
  const std::string system = place / "rel";
  EXPECT_TRUE(IsValidSystemFolder(system));
  const std::optional<TInstallerRecord> record = ReadInstallerRecord(system);
  ASSERT_TRUE(record);
  EXPECT_EQ(ReadFileBytes(HeldInstallerKeyFile(record->Key)), system + "\r\n");
}

// On a place whose client shows modes of its own making (a FUSE view, as a
// share's client is), the run says what the setup window says of the
// programs' modes: that it cannot tell them, and which the client lets be
// started.
TEST(UnattendedInstallation, OnAShareTheRunSaysWhatTheSetupWindowSaysOfTheProgramsModes) {
  InstallationMedia media;
  TempFolder place, mountPoint;
  BindfsMount view(place.Path(), mountPoint / "view");
  if (!view.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view.SkipReason());
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
  const InstallersKeys keys;
  const std::string system = view.Path() + "/system";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 0);
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("Setup cannot tell the modes of the programs in " + system + ": "), std::string::npos)
      << told;
  EXPECT_NE(told.find(system + "/Oru.Exe: this computer's client lets it be started."), std::string::npos)
      << told;
  EXPECT_TRUE(IsValidSystemFolder(system));
  EXPECT_TRUE(messages.Shown().empty());
}

// Two runs into one folder on one computer, into a folder that does not
// exist yet and into an existing empty one: the second stops at the mark
// of the first, which is still at work, says so and touches nothing of it;
// the first then installs the whole system.
TEST(UnattendedInstallation, ASecondRunIntoAFolderAnotherRunInstallsIntoTouchesNothingOfIt) {
  InstallationMedia media;
  const InstallersKeys keys;
  TempFolder place;
  const int writes = WritesOfAWholeRun(media.folder.Path(), place / "counted");
  ASSERT_GT(writes, 2);
  // The first run paused at the first folder it makes once it holds its
  // mark (a new folder's build beside it is made, then marked; the mark is
  // a claim, a folder made in it), and half-way.
  for (const bool halfWay : {false, true}) {
    for (const bool empty : {false, true}) {
      const std::string kind = halfWay ? "write" : "mkdir";
      const int pauseAt = halfWay ? writes / 2 : empty ? 1 : 2;
      SCOPED_TRACE(std::string(empty ? "into an empty folder" : "into a folder that does not exist yet") +
                   ", the first run paused at " + kind + " " + std::to_string(pauseAt));
      const std::string system = place / (empty ? "empty" : "new");
      std::filesystem::remove_all(system);
      if (empty) std::filesystem::create_directories(system);
      SecondInstallationMeanwhile(media.folder.Path(), system, system, empty ? system : system + ".partial",
                                  kind, pauseAt);
    }
  }
}

// The default ACL of a folder as its extended attribute holds it; empty
// when it has none.
std::string DefaultAclOf(const std::string& folder) {
  std::string bytes(1024, '\0');
  const ssize_t size = ::getxattr(folder.c_str(), "system.posix_acl_default", bytes.data(), bytes.size());
  return size < 0 ? std::string() : bytes.substr(0, static_cast<std::size_t>(size));
}

// A default ACL in the form of its extended attribute: the owner, group and
// others with the rights given (read 4, write 2, search 1).
std::string DefaultAcl(int owner, int group, int other) {
  std::string acl;
  auto le = [&acl](unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  le(2, 4);  // the version of the layout
  for (const auto& [tag, perm] : {std::pair{0x01, owner}, std::pair{0x04, group}, std::pair{0x20, other}}) {
    le(static_cast<unsigned>(tag), 2);
    le(static_cast<unsigned>(perm), 2);
    le(0xFFFFFFFFu, 4);
  }
  return acl;
}

// A user's own empty folder that the user may not write in (mkdir ro;
// chmod 555 ro): the run fails, and leaves the folder as it was, its mode
// and its access lists too, with or without a default ACL of its own. And
// a run into a place whose folder the user may not write in says why.
TEST(UnattendedInstallation, AFailedRunLeavesTheUsersFolderWithItsModeAndAccessLists) {
  if (const std::string why = ProgramAsNobody::Unavailable(); !why.empty())
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  InstallationMedia media;
  TempFolder place;
  ASSERT_EQ(::chmod(place.Path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(media.folder.Path().c_str(), 0755), 0);
  const std::string folder = place / "ro";
  for (const bool withAcl : {false, true}) {
    SCOPED_TRACE(withAcl ? "with a default ACL" : "without ACLs");
    std::filesystem::remove_all(folder);
    ASSERT_EQ(::mkdir(folder.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    if (withAcl) {
      const std::string acl = DefaultAcl(7, 5, 5);
      if (::setxattr(folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "the file system here keeps no ACLs";
    }
    const std::string aclBefore = DefaultAclOf(folder);
    ProgramAsNobody run(QString(KV_TEST_HELPERS_DIR) + "/kv_new_system",
                        {QString::fromStdString(media.folder.Path()), QString::fromStdString(folder)});
    run.ExpectEndedCleanly();
    EXPECT_EQ(run.Process().exitCode(), 1) << run.Errors();
    EXPECT_NE(run.Errors().find("The system " + folder + " could not be installed"), std::string::npos)
        << run.Errors();
    struct stat after {};
    ASSERT_EQ(::stat(folder.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0555u);
    EXPECT_EQ(DefaultAclOf(folder), aclBefore);
    EXPECT_TRUE(ListFolderEntries(folder).empty());
  }
  const std::string below = folder + "/system";
  ProgramAsNobody run(QString(KV_TEST_HELPERS_DIR) + "/kv_new_system",
                      {QString::fromStdString(media.folder.Path()), QString::fromStdString(below)});
  run.ExpectEndedCleanly();
  EXPECT_EQ(run.Process().exitCode(), 1) << run.Errors();
  EXPECT_NE(run.Errors().find("Permission denied"), std::string::npos) << run.Errors();
  EXPECT_FALSE(FolderExists(below + ".partial").Present());
}

// A view that refuses every change of mode (a share's client may): the run
// fails, and its message names the file it could not give its mode.
TEST(UnattendedInstallation, APlaceThatRefusesModesIsToldNamingTheFile) {
  InstallationMedia media;
  TempFolder place, mountPoint;
  BindfsMount view(place.Path(), mountPoint / "view", {"--chmod-deny"});
  if (!view.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view.SkipReason());
  ScriptedUserMessages messages;
  FakeSleeper sleeper;
  const std::string system = view.Path() + "/system";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(InstallNewSystemUnattended(media.folder.Path(), system), 1);
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("Operation not permitted"), std::string::npos) << told;
  EXPECT_NE(told.find(system + ".partial/"), std::string::npos) << told;
  EXPECT_FALSE(FolderExists(system).Present());
  EXPECT_FALSE(FolderExists(system + ".partial").Present());
  EXPECT_TRUE(messages.Shown().empty());
}

}  // namespace
}  // namespace kv::test
