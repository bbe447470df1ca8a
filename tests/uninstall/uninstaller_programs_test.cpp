// The uninstaller's two programs themselves, started as a user who may not
// read the folders they look at first: each says so, naming the folder and
// the reason, and ends with an error code, or goes on where the folder only
// held the user's look; none aborts or waits for ever. And the second stage
// run by one member of a shop's group on the system the group shares.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/bindfs_mount.h"
#include "support/members_folder_swap.h"
#include "support/required_tools.h"
#include "support/run_as_nobody.h"
#include "support/scoped_environment.h"
#include "support/shop_users.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

class UninstallerPrograms : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = ProgramAsNobody::Unavailable(); !why.empty())
      KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
    ASSERT_EQ(chmod(place.Path().c_str(), 0755), 0);
  }
  TempFolder place;
  std::string system = place / "Kelvatro system";
};

// The second stage is handed the system folder; it reads nothing there
// before its check, and a check it may not make ends it as a refusal does.
TEST_F(UninstallerPrograms, TheSecondStageToldOfAFolderItMayNotReadSaysWhyAndEnds) {
  const struct {
    const char* what;
    mode_t systemMode;
    std::string told;
  } cases[] = {
      // Not even a look inside: the first file it looks for is named.
      {"system folder", 0700, system + "/"},
      // The user's settings give only the window's style: the check goes on
      // and finds no complete system here.
      {"settings folder", 0755,
       "A complete and up-to-date Kelvatro system could not be found at the following location:"},
  };
  ASSERT_EQ(mkdir(system.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((system + "/OruUsers").c_str(), 0700), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(chmod(system.c_str(), c.systemMode), 0);
    ProgramAsNobody dravik(KV_DRAVIK_PATH, {QString::fromStdString(system)});
    dravik.ExpectEndedCleanly();
    EXPECT_EQ(dravik.Process().exitCode(), 1);
    EXPECT_NE(dravik.Errors().find(c.told), std::string::npos) << dravik.Errors();
    EXPECT_NE(dravik.Errors().find(system), std::string::npos) << dravik.Errors();
    if (c.systemMode == 0700) {
      EXPECT_NE(dravik.Errors().find("Permission denied"), std::string::npos) << dravik.Errors();
    }
    EXPECT_TRUE(std::filesystem::exists(system + "/OruUsers"));
  }
}

// The first stage reads only the user's settings at its start, for the
// window's style: without them it shows its window in the default style
// and waits for the user, as it does with them.
TEST_F(UninstallerPrograms, TheFirstStageGoesOnWithoutSettingsItMayNotRead) {
  ASSERT_EQ(mkdir(system.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((system + "/OruUsers").c_str(), 0700), 0);
  std::filesystem::copy_file(KV_REMOVE_PATH, system + "/Remove.Exe");
  ProgramAsNobody remove(QString::fromStdString(system + "/Remove.Exe"), {});
  ASSERT_TRUE(remove.Process().waitForStarted(30000));
  EXPECT_FALSE(remove.Process().waitForFinished(5000))
      << "exit code " << remove.Process().exitCode() << ": " << remove.Errors();
  EXPECT_EQ(remove.Errors().find("terminate called"), std::string::npos) << remove.Errors();
  EXPECT_EQ(remove.Errors().find("Permission denied"), std::string::npos) << remove.Errors();
}

// The shipped second stage, started from the first stage's copy in the
// user's private folder, takes that copy along when it removes nothing: a
// refusal leaves nothing of the removal behind.
TEST_F(UninstallerPrograms, TheSecondStageThatRemovesNothingLeavesNoCopyOfItself) {
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
  const uid_t user = ShopUsers::IdOf(users.First());
  const std::string home = place / "home of the user";
  const std::string temporary = home + "/cache/kelvatro/temp";
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((home + "/cache").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((home + "/cache/kelvatro").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(temporary.c_str(), 0700), 0);
  const std::string copy = temporary + "/Dravik.Exe";
  std::filesystem::copy_file(KV_DRAVIK_PATH, copy);
  ASSERT_EQ(chmod(copy.c_str(), 0700), 0);
  for (const std::string& path : {home, home + "/cache", home + "/cache/kelvatro", temporary, copy})
    ASSERT_EQ(chown(path.c_str(), user, static_cast<gid_t>(-1)), 0) << path;
  // A folder that holds no system.
  ASSERT_EQ(mkdir(system.c_str(), 0755), 0);
  const ShopUsers::Run run = ShopUsers::RunAs(users.First(), home, QString::fromStdString(copy),
                                              {QString::fromStdString(system)}, 30000);
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  EXPECT_NE(run.errors.find("A complete and up-to-date Kelvatro system could not be found"),
            std::string::npos)
      << run.errors;
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_TRUE(std::filesystem::exists(system));
}

// A user's cache on a share's client, here a view that shows another
// user's folder as the user's own and closed to all, where that user made
// the program's temporary folder and left a program of theirs as
// Dravik.Exe: the first stage copies the shipped second stage into the
// user's runtime folder instead and starts it there; nothing is written into
// the other user's folder and nothing of theirs runs. Nor by the libraries
// the programs start: a font configuration whose fonts have no cache yet
// writes one as the toolkit starts, into the folder judged the user's own.
TEST_F(UninstallerPrograms, ACacheOnAShareClientGetsNoCopyAndRunsNothingOfAnotherUsers) {
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
  const uid_t other = ShopUsers::IdOf(users.Second());
  const std::string others = place / "folder of another user";
  const std::string mark = place / "the planted program ran";
  ASSERT_EQ(mkdir(others.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((others + "/kelvatro").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((others + "/kelvatro/temp").c_str(), 0755), 0);
  const std::string planted = others + "/kelvatro/temp/Dravik.Exe";
  WriteFileBytes(planted, "#!/bin/sh\ntouch '" + mark + "'\n");
  ASSERT_EQ(chmod(planted.c_str(), 0755), 0);
  for (const std::string& path : {others, others + "/kelvatro", others + "/kelvatro/temp", planted})
    ASSERT_EQ(chown(path.c_str(), other, static_cast<gid_t>(-1)), 0) << path;
  const std::string home = place / "home of the user";
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  ASSERT_EQ(chown(home.c_str(), ShopUsers::IdOf(users.First()), static_cast<gid_t>(-1)), 0);
  const QString viewer = QString::fromStdString(users.First());
  BindfsMount view(others, home + "/cache",
                   {"--force-user=" + viewer, "--force-group=" + viewer, "--perms=0700", "--chown-ignore",
                    "--chgrp-ignore"});
  if (!view.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view.SkipReason());
  // The system's fonts, with no cache but the user's: the font
  // configuration wants to write one at every start.
  const std::string fontsConf = place / "fonts.conf";
  WriteFileBytes(fontsConf,
                 "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                 "<fontconfig>\n  <dir>/usr/share/fonts</dir>\n"
                 "  <cachedir prefix=\"xdg\">fontconfig</cachedir>\n</fontconfig>\n");
  ASSERT_EQ(chmod(fontsConf.c_str(), 0644), 0);
  const ScopedEnvironment fonts("FONTCONFIG_FILE", fontsConf);
  // A folder that holds no system: the second stage refuses it.
  ASSERT_EQ(mkdir(system.c_str(), 0755), 0);
  std::filesystem::copy_file(KV_DRAVIK_PATH, system + "/Dravik.Exe");
  const ShopUsers::Run run =
      ShopUsers::RunAs(users.First(), home, KV_TEST_HELPERS_DIR "/kv_hand_over_removal",
                       {QString::fromStdString(system)}, 60000);
  const std::string copy = home + "/runtime/kelvatro/temp/Dravik.Exe";
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.output, copy + "\n1\n") << run.errors;
  EXPECT_NE(run.errors.find("A complete and up-to-date Kelvatro system could not be found"),
            std::string::npos)
      << run.errors;
  EXPECT_FALSE(std::filesystem::exists(copy));
  EXPECT_FALSE(std::filesystem::exists(mark));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(others)) {
    struct stat st {};
    ASSERT_EQ(lstat(entry.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, other) << entry.path();
  }
  EXPECT_EQ(ReadFileBytes(planted), "#!/bin/sh\ntouch '" + mark + "'\n");
  // The font cache was written, in the user's runtime folder.
  EXPECT_TRUE(std::filesystem::exists(home + "/runtime/kelvatro/cache/fontconfig/CACHEDIR.TAG"));
}

// A system a shop's group shares, installed by one member into the place the
// README's steps make (its group the shop's, group-writable and setgid), and
// started by both, each leaving settings behind as a normal exit does.
class SharedSystemRemoval : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
    users_ = std::make_unique<ShopUsers>();
    ASSERT_TRUE(users_->Made());
    ASSERT_EQ(chmod(place.Path().c_str(), 0755), 0);
    const group* shop = getgrnam(users_->Group().c_str());
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(mkdir(shopPlace.c_str(), 0755), 0);
    ASSERT_EQ(chown(shopPlace.c_str(), ShopUsers::IdOf(Installer()), shop->gr_gid), 0);
    ASSERT_EQ(chmod(shopPlace.c_str(), 02775), 0);
    const ShopUsers::Run installed =
        ShopUsers::RunAs(Installer(), HomeOf(Installer()), KV_TEST_HELPERS_DIR "/kv_write_used_system",
                         {QString::fromStdString(system)}, 100000);
    ASSERT_EQ(installed.exitCode, 0) << installed.errors;
    for (const std::string& user : {Installer(), Member()}) {
      const ShopUsers::Run session =
          ShopUsers::RunAs(user, HomeOf(user), KV_TEST_HELPERS_DIR "/kv_user_session",
                           {QString::fromStdString(system)}, 30000);
      ASSERT_EQ(session.exitCode, 0) << session.errors;
      settings[user] = QString::fromStdString(session.output).trimmed().toStdString();
      ASSERT_TRUE(std::filesystem::exists(settings[user] + "/StateInfo.Ini")) << settings[user];
    }
  }

  const std::string& Installer() const { return users_->First(); }
  const std::string& Member() const { return users_->Second(); }
  std::string HomeOf(const std::string& user) const { return place / (user + " home"); }
  ShopUsers::Run RemoveAs(const std::string& user) { return RemoveAs(user, system); }
  ShopUsers::Run RemoveAs(const std::string& user, const std::string& folder) {
    return ShopUsers::RunAs(user, HomeOf(user), KV_DRAVIK_PATH, {QString::fromStdString(folder)}, 30000);
  }
  // The installation keys the user holds, by path.
  std::set<std::string> KeysOf(const std::string& user) const {
    std::set<std::string> keys;
    const std::string folder = HomeOf(user) + "/config/Morvane/Installations";
    if (std::filesystem::exists(folder))
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        keys.insert(entry.path().string());
    return keys;
  }

  std::unique_ptr<ShopUsers> users_;
  TempFolder place;
  std::string shopPlace = place / "shop";
  std::string system = shopPlace + "/Morvane";
  std::map<std::string, std::string> settings;
};

// Each member's settings folder is the member's own and out of reach of
// users outside the group, but the group may remove it, as it may the data:
// the member who installed the system removes it whole, the other member's
// settings included.
TEST_F(SharedSystemRemoval, TheInstallerRemovesTheWholeSystemWithTheOtherMembersSettings) {
  for (const auto& [user, folder] : settings) {
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_uid, ShopUsers::IdOf(user)) << folder;
    EXPECT_EQ(st.st_mode & 07777, 02770u) << folder;
  }
  const ShopUsers::Run removal = RemoveAs(Installer());
  EXPECT_EQ(removal.exitCode, 0) << removal.errors;
  EXPECT_NE(removal.errors.find("Kelvatro has been successfully uninstalled."), std::string::npos)
      << removal.errors;
  EXPECT_FALSE(std::filesystem::exists(system));
}

// Folders of the remover's own named as the system's (in any letter case),
// each with a file: what a removal that followed a link at the system
// folder's name would empty.
std::vector<std::string> PlantRemoversFolders(const std::string& folder, uid_t owner) {
  std::vector<std::string> files;
  for (const char* file : {"Fonts/Kelvatro.ttf", "Styles/Cyan Dusk.Sty", "Document/UserGuide.Htm",
                           "Data/Data_0001/Job1.Job", "backups/keep.zip"}) {
    const std::string path = folder + "/" + file;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFileBytes(path, "mine");
    files.push_back(path);
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    EXPECT_EQ(lchown(entry.path().c_str(), owner, static_cast<gid_t>(-1)), 0) << entry.path();
  EXPECT_EQ(chown(folder.c_str(), owner, static_cast<gid_t>(-1)), 0);
  return files;
}

// What a removal said while a member swapped its folder for a link: when the
// swap came while it ran, that the folder (seen: as the remover named it)
// was moved, and where it lies now (which a FUSE view, whose folder was
// moved behind its back, cannot tell), never success; the remover's own
// folders where the link points are whole either way.
void ExpectNothingOutsideTouched(const std::string& system, const std::string& seen,
                                 const ShopUsers::Run& removal,
                                 const std::vector<std::string>& removersFiles) {
  for (const std::string& file : removersFiles) EXPECT_EQ(ReadFileBytes(file), "mine") << file;
  if (!std::filesystem::is_symlink(system)) {
    // The removal had ended before the member's move.
    std::cout << "the member's swap came after the removal\n";
    EXPECT_NE(removal.errors.find("Kelvatro has been successfully uninstalled."), std::string::npos)
        << removal.errors;
    return;
  }
  EXPECT_EQ(removal.errors.find("Kelvatro has been successfully uninstalled."), std::string::npos)
      << removal.errors;
  EXPECT_NE(
      removal.errors.find("the system folder " + seen + " was moved or replaced while the removal ran."),
      std::string::npos)
      << removal.errors;
  if (seen == system) {
    EXPECT_NE(removal.errors.find("That folder now lies at " + seen + " moved."), std::string::npos)
        << removal.errors;
  }
}

// The installer removes the system while another member, as soon as the
// launcher is gone, renames the system folder away and links its name to a
// folder of the installer's holding folders named like the system's; root's
// removal the same with a folder of root's. Neither follows the link.
TEST_F(SharedSystemRemoval, AMemberWhoSwapsTheFolderForALinkMidRunTurnsNoRemovalOutward) {
  const struct {
    std::string remover;
    uid_t owner;
  } cases[] = {{Installer(), ShopUsers::IdOf(Installer())}, {"root", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.remover);
    if (c.remover == "root") {
      // A system as the first case's began it.
      std::filesystem::remove_all(system + " moved");
      std::filesystem::remove_all(system);
      const ShopUsers::Run installed =
          ShopUsers::RunAs(Installer(), HomeOf(Installer()), KV_TEST_HELPERS_DIR "/kv_write_used_system",
                           {QString::fromStdString(system)}, 100000);
      ASSERT_EQ(installed.exitCode, 0) << installed.errors;
    }
    const std::string own = HomeOf(c.remover) + "/own";
    ASSERT_TRUE(std::filesystem::create_directories(own));
    const std::vector<std::string> files = PlantRemoversFolders(own, c.owner);
    MembersSwapOfTheSystemFolder swap(Member(), HomeOf(Member()), system, own);
    const ShopUsers::Run removal = RemoveAs(c.remover);
    EXPECT_EQ(swap.Ended().exitCode, 0);
    ExpectNothingOutsideTouched(system, system, removal, files);
  }
}

// The folder that holds the system need not be readable: removing the
// system takes only the rights to write and pass through it.
TEST_F(SharedSystemRemoval, TheInstallerRemovesTheSystemFromAPlaceItMayNotRead) {
  ASSERT_EQ(chmod(shopPlace.c_str(), 02373), 0);
  const ShopUsers::Run removal = RemoveAs(Installer());
  ASSERT_EQ(chmod(shopPlace.c_str(), 02775), 0);
  EXPECT_EQ(removal.exitCode, 0) << removal.errors;
  EXPECT_NE(removal.errors.find("Kelvatro has been successfully uninstalled."), std::string::npos)
      << removal.errors;
  EXPECT_FALSE(std::filesystem::exists(system));
}

// Every file and folder below the system, by its path below it.
std::set<std::string> EntriesBelow(const std::string& folder) {
  std::set<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    entries.insert(entry.path().string().substr(folder.size()));
  return entries;
}

// The user's own files outside the system: entries, menu files, the
// location file (the private folders' work files aside).
std::set<std::string> FilesOfUser(const std::string& home) {
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
    if (entry.is_regular_file()) files.insert(entry.path().string());
  return files;
}

// The entries below the system that a member's removal leaves: the
// programs with their folders, Ver.Txt and the installer record, and what
// belongs to the installation (the guide, styles and fonts). The in-use
// file is left out: where locks stay on the client (a view) the removal's
// hold deletes it once free, and the next program makes it again.
std::set<std::string> InstallationBelow(const std::string& system) {
  std::set<std::string> installation;
  for (const std::string& entry : EntriesBelow(system)) {
    const std::string top = entry.substr(1, entry.find('/', 1) - 1);
    for (const char* name : {"Oru.Exe", "Remove.Exe", "Dravik.Exe", "Ver.Txt", "Installer.Txt", "Oru32",
                             "Oru64", "Shadow", "Document", "Styles", "OpenSSL", "Fonts"})
      if (top == name) installation.insert(entry);
  }
  return installation;
}

// The entries below the system but the in-use file.
std::set<std::string> EntriesBelowButTheInUseFile(const std::string& system) {
  std::set<std::string> entries = EntriesBelow(system);
  entries.erase("/InUse.Lck");
  return entries;
}

// A member's removal (remove as that member) leaves the installation,
// naming the installer from the record; the installer's then takes the rest.
void ExpectTheMemberLeavesTheInstallationAndTheInstallerTakesIt(
    const std::string& system, const std::string& member, const std::string& installer,
    const std::function<ShopUsers::Run(const std::string& user)>& remove) {
  const std::set<std::string> installation = InstallationBelow(system);
  const ShopUsers::Run byMember = remove(member);
  EXPECT_EQ(byMember.exitCode, 0) << byMember.errors;
  EXPECT_NE(
      byMember.errors.find("The programs stay: they are " + installer + "'s, who installed the system."),
      std::string::npos)
      << byMember.errors;
  EXPECT_EQ(EntriesBelowButTheInUseFile(system), installation);

  const ShopUsers::Run byInstaller = remove(installer);
  EXPECT_EQ(byInstaller.exitCode, 0) << byInstaller.errors;
  EXPECT_NE(byInstaller.errors.find("Kelvatro has been successfully uninstalled."), std::string::npos)
      << byInstaller.errors;
  EXPECT_FALSE(std::filesystem::exists(system));
}

bool IsEntryOfSystem(const std::string& file) {
  for (const char* end : {".desktop", ".menu", ".directory"})
    if (file.ends_with(end)) return true;
  return file.find("/config/Morvane/") != std::string::npos;
}

// Another member's removal takes the data (a claim a crashed swap left,
// empty and mode 000, included) and every member's settings, and leaves the
// installer's programs and Ver.Txt where they are, so that the installer's
// entries still work; it says who finishes the removal. The installer's
// Uninstall then takes the rest and the installer's own entries.
TEST_F(SharedSystemRemoval, AMembersRemovalLeavesTheProgramsAndTheInstallersRemovalTakesTheRest) {
  const std::string claim = system + "/Data/Data_0019.Replaced";
  ASSERT_EQ(mkdir(claim.c_str(), 0), 0);
  ASSERT_EQ(chown(claim.c_str(), ShopUsers::IdOf(Installer()), static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(chmod(claim.c_str(), 0), 0);
  const std::set<std::string> installation = InstallationBelow(system);
  for (const char* program : {"/Oru.Exe", "/Remove.Exe", "/Dravik.Exe", "/Ver.Txt", "/Oru64/Oru64.Exe"})
    ASSERT_TRUE(installation.count(program)) << program;
  const std::set<std::string> installersFiles = FilesOfUser(HomeOf(Installer()));
  ASSERT_FALSE(installersFiles.empty());

  const ShopUsers::Run byMember = RemoveAs(Member());
  EXPECT_EQ(byMember.exitCode, 0) << byMember.errors;
  EXPECT_NE(byMember.errors.find("Kelvatro's data and every user's settings have been removed from " +
                                 system + "."),
            std::string::npos)
      << byMember.errors;
  EXPECT_NE(
      byMember.errors.find("The programs stay: they are " + Installer() + "'s, who installed the system.  " +
                           Installer() + " finishes the removal with the \"Uninstall\" entry"),
      std::string::npos)
      << byMember.errors;
  EXPECT_EQ(EntriesBelowButTheInUseFile(system), installation);
  EXPECT_EQ(FilesOfUser(HomeOf(Installer())), installersFiles);

  const ShopUsers::Run byInstaller = RemoveAs(Installer());
  EXPECT_EQ(byInstaller.exitCode, 0) << byInstaller.errors;
  EXPECT_NE(byInstaller.errors.find("Kelvatro has been successfully uninstalled."), std::string::npos)
      << byInstaller.errors;
  EXPECT_FALSE(std::filesystem::exists(system));
  // The installer's entries and menu files and the location file are gone;
  // nothing else of the installer's.
  std::set<std::string> othersOfInstaller;
  for (const std::string& file : installersFiles)
    if (!IsEntryOfSystem(file)) othersOfInstaller.insert(file);
  ASSERT_NE(othersOfInstaller.size(), installersFiles.size());
  EXPECT_EQ(FilesOfUser(HomeOf(Installer())), othersOfInstaller);
}

// What a member does in the group's folder with a shell, as that member.
ShopUsers::Run RunShellAs(const std::string& user, const std::string& home, const std::string& script,
                          const std::string& folder) {
  return ShopUsers::RunAs(user, home, "/bin/sh",
                          {"-c", QString::fromStdString(script), "sh", QString::fromStdString(folder)},
                          30000);
}

// The version file is one any member may replace by a copy of their own in
// the group's folder: where the system has its installer's record, that
// makes the member no installer (its removal leaves the installation, naming
// the installer from the record) and the installer no member (its removal
// takes all, its key with it).
TEST_F(SharedSystemRemoval, AMemberWhoReplacesTheVersionFileIsNoInstaller) {
  const ShopUsers::Run replaced = RunShellAs(
      Member(), HomeOf(Member()), "cp \"$1/Ver.Txt\" \"$1/v\" && mv -f \"$1/v\" \"$1/Ver.Txt\"", system);
  ASSERT_EQ(replaced.exitCode, 0) << replaced.errors;
  struct stat st {};
  ASSERT_EQ(stat((system + "/Ver.Txt").c_str(), &st), 0);
  ASSERT_EQ(st.st_uid, ShopUsers::IdOf(Member()));
  ExpectTheMemberLeavesTheInstallationAndTheInstallerTakesIt(
      system, Member(), Installer(), [this](const std::string& user) { return RemoveAs(user); });
  EXPECT_TRUE(KeysOf(Installer()).empty());
}

// Without the record (deleted, or a link at its name, which is never
// followed) the version file names nobody either: the member's Ver.Txt in
// its place changes nothing of whom the removals take for the installer.
// The system folder's owner, which no member can change, decides as the
// launcher's does.
TEST_F(SharedSystemRemoval, AMemberWhoDropsTheRecordAndReplacesTheVersionFileIsNoInstaller) {
  const std::string theirVersion = "cp \"$1/Ver.Txt\" \"$1/v\" && mv -f \"$1/v\" \"$1/Ver.Txt\"";
  const struct {
    const char* what;
    std::string script;
  } forgeries[] = {
      {"the record deleted", "rm -f \"$1/Installer.Txt\" && " + theirVersion},
      {"the record a dangling link", "ln -sfn \"$1/nothing\" \"$1/Installer.Txt\" && " + theirVersion},
  };
  for (const auto& forgery : forgeries) {
    SCOPED_TRACE(forgery.what);
    if (!std::filesystem::exists(system)) {
      const ShopUsers::Run installed =
          ShopUsers::RunAs(Installer(), HomeOf(Installer()), KV_TEST_HELPERS_DIR "/kv_write_used_system",
                           {QString::fromStdString(system)}, 100000);
      ASSERT_EQ(installed.exitCode, 0) << installed.errors;
    }
    ASSERT_FALSE(KeysOf(Installer()).empty());
    const ShopUsers::Run forged = RunShellAs(Member(), HomeOf(Member()), forgery.script, system);
    ASSERT_EQ(forged.exitCode, 0) << forged.errors;
    struct stat st {};
    ASSERT_EQ(stat((system + "/Ver.Txt").c_str(), &st), 0);
    ASSERT_EQ(st.st_uid, ShopUsers::IdOf(Member()));
    ExpectTheMemberLeavesTheInstallationAndTheInstallerTakesIt(
        system, Member(), Installer(), [this](const std::string& user) { return RemoveAs(user); });
    EXPECT_TRUE(KeysOf(Installer()).empty());
  }
}

// A member who spoils the record (a key that is no key) keeps nobody from
// the removal where the owners are true, and leaves no key of the
// installer's behind: the installer's removal takes every key it holds whose
// file names the folder, not only the one a record names.
TEST_F(SharedSystemRemoval, TheInstallersRemovalTakesItsKeyThoughAMemberSpoiledTheRecord) {
  ASSERT_EQ(KeysOf(Installer()).size(), 1u);
  const ShopUsers::Run spoiled = RunShellAs(
      Member(), HomeOf(Member()),
      "printf 'User=someone\\r\\nKey=no key\\r\\n' > \"$1/r\" && mv -f \"$1/r\" \"$1/Installer.Txt\"",
      system);
  ASSERT_EQ(spoiled.exitCode, 0) << spoiled.errors;
  ASSERT_EQ(ReadFileBytes(system + "/Installer.Txt"), "User=someone\r\nKey=no key\r\n");
  const ShopUsers::Run byInstaller = RemoveAs(Installer());
  EXPECT_EQ(byInstaller.exitCode, 0) << byInstaller.errors;
  EXPECT_NE(byInstaller.errors.find("Kelvatro has been successfully uninstalled."), std::string::npos)
      << byInstaller.errors;
  EXPECT_FALSE(std::filesystem::exists(system));
  EXPECT_TRUE(KeysOf(Installer()).empty());
}

// Every item below the system with its mode, owner and size.
std::map<std::string, std::tuple<unsigned, unsigned, long long>> StateBelow(const std::string& folder) {
  std::map<std::string, std::tuple<unsigned, unsigned, long long>> state;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat st {};
    EXPECT_EQ(lstat(entry.path().c_str(), &st), 0);
    state[entry.path().string().substr(folder.size())] = {st.st_mode & 07777, st.st_uid,
                                                          static_cast<long long>(st.st_size)};
  }
  return state;
}

// The system as a shop's SMB share (README step 2: create mask 0664) shows it
// to each member through that member's own client: every file the
// remover's own, Ver.Txt and the programs writable by the group. Owners
// and modes name nobody there; the installer record does.
class RemovalThroughAViewOfItsOwn : public SharedSystemRemoval {
 protected:
  void SetUp() override {
    SharedSystemRemoval::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    GiveModesOfTheShare(system);
  }
  static void GiveModesOfTheShare(const std::string& folder) {
    for (const char* file :
         {"Ver.Txt", "Installer.Txt", "Oru.Exe", "Remove.Exe", "Dravik.Exe", "Oru64/Oru64.Exe"})
      ASSERT_EQ(chmod((folder + "/" + file).c_str(), std::string(file).ends_with(".Txt") ? 0664 : 0775), 0)
          << file;
  }
  // Dravik run by user on the system (or another folder of the shop's place)
  // through a view that shows every item as that user's.
  ShopUsers::Run RemoveThroughOwnView(const std::string& user, const std::string& name = "Morvane") {
    BindfsMount view(shopPlace, place / (user + " view"), {QString::fromStdString("--force-user=" + user)});
    if (!view.Mounted()) {
      ADD_FAILURE() << view.SkipReason();
      return {};
    }
    const std::string seen = view.Path() + "/" + name;
    struct stat st {};
    EXPECT_EQ(stat((seen + "/Ver.Txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ShopUsers::IdOf(user));
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    return ShopUsers::RunAs(user, HomeOf(user), KV_DRAVIK_PATH, {QString::fromStdString(seen)}, 30000);
  }
  void SkipWithoutBindfs() {
    BindfsMount probe(shopPlace, place / "probe");
    if (!probe.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(probe.SkipReason());
  }
};

// The member's removal takes what it takes on a local place and leaves the
// installation, naming the installer from the record; the installer's, through
// a view of its own, takes the rest.
TEST_F(RemovalThroughAViewOfItsOwn, TheMemberLeavesTheInstallationAndTheInstallerTakesIt) {
  SkipWithoutBindfs();
  if (IsSkipped()) return;
  ExpectTheMemberLeavesTheInstallationAndTheInstallerTakesIt(
      system, Member(), Installer(), [this](const std::string& user) { return RemoveThroughOwnView(user); });
  EXPECT_FALSE(std::filesystem::exists(HomeOf(Installer()) + "/config/Morvane"))
      << "the installer's key stays";
}

// A record a member rewrote to name itself, with a key of its own making,
// makes it no installer: its removal still leaves the installation.
TEST_F(RemovalThroughAViewOfItsOwn, ARecordAMemberRewroteMakesItNoInstaller) {
  SkipWithoutBindfs();
  if (IsSkipped()) return;
  WriteFileBytes(system + "/Installer.Txt",
                 "User=" + Member() + "\r\nKey=0123456789abcdef0123456789abcdef\r\n");
  const ShopUsers::Run byMember = RemoveThroughOwnView(Member());
  EXPECT_EQ(byMember.exitCode, 0) << byMember.errors;
  EXPECT_NE(
      byMember.errors.find("The programs stay: the system's record names " + Member() + " as its installer"),
      std::string::npos)
      << byMember.errors;
  for (const char* program : {"/Oru.Exe", "/Remove.Exe", "/Dravik.Exe", "/Ver.Txt", "/Oru64/Oru64.Exe"})
    EXPECT_TRUE(std::filesystem::exists(system + program)) << program;
  EXPECT_FALSE(std::filesystem::exists(system + "/Data"));
}

// A copy of the system (cp -a, as a whole-system backup restored elsewhere
// is one) carries the installer's record, and a member may fill a record
// with the key of another system, which that system's record shows to every
// member. The installer's removal of either, on the folder itself and
// through the installer's own view, takes it whole and leaves every key to
// the system it was made for, whose removal then takes it.
TEST_F(RemovalThroughAViewOfItsOwn, TheRemovalOfACopyOrOfARecordGivenAnotherKeyLeavesThatKey) {
  SkipWithoutBindfs();
  if (IsSkipped()) return;
  const std::string other = shopPlace + "/Other";
  const ShopUsers::Run installed =
      ShopUsers::RunAs(Installer(), HomeOf(Installer()), KV_TEST_HELPERS_DIR "/kv_write_used_system",
                       {QString::fromStdString(other)}, 100000);
  ASSERT_EQ(installed.exitCode, 0) << installed.errors;
  GiveModesOfTheShare(other);
  const std::set<std::string> keys = KeysOf(Installer());
  ASSERT_EQ(keys.size(), 2u);
  const struct {
    const char* what;
    std::string record;
  } cases[] = {{"a copy", ReadFileBytes(system + "/Installer.Txt")},
               {"a record given another system's key", ReadFileBytes(other + "/Installer.Txt")}};
  for (const auto& c : cases) {
    for (const bool throughView : {false, true}) {
      SCOPED_TRACE(std::string(c.what) +
                   (throughView ? ", through the installer's view" : ", on the folder"));
      const std::string copy = shopPlace + "/Copy";
      const ShopUsers::Run copied =
          ShopUsers::RunAs(Installer(), HomeOf(Installer()), "/bin/cp",
                           {"-a", QString::fromStdString(system), QString::fromStdString(copy)}, 60000);
      ASSERT_EQ(copied.exitCode, 0) << copied.errors;
      WriteFileBytes(copy + "/Installer.Txt", c.record);
      const ShopUsers::Run removal =
          throughView ? RemoveThroughOwnView(Installer(), "Copy") : RemoveAs(Installer(), copy);
      EXPECT_EQ(removal.exitCode, 0) << removal.errors;
      EXPECT_NE(removal.errors.find("Kelvatro has been successfully uninstalled."), std::string::npos)
          << removal.errors;
      EXPECT_FALSE(std::filesystem::exists(copy));
      EXPECT_EQ(KeysOf(Installer()), keys);
    }
  }
  for (const char* name : {"Morvane", "Other"}) {
    SCOPED_TRACE(name);
    const ShopUsers::Run removal = RemoveThroughOwnView(Installer(), name);
    EXPECT_EQ(removal.exitCode, 0) << removal.errors;
    EXPECT_NE(removal.errors.find("Kelvatro has been successfully uninstalled."), std::string::npos)
        << removal.errors;
    EXPECT_FALSE(std::filesystem::exists(shopPlace + "/" + name));
  }
  EXPECT_TRUE(KeysOf(Installer()).empty());
}

// The installer copies the system and removes the original, whose removal
// takes the key; the copy's record names the installer, who holds no key of
// it now. The installer's removal of the copy, on the folder and through the
// installer's own view, leaves the programs and says what is true (the key
// the record names is not among the installer's on this computer, and how
// that comes about) and what works (installing over the copy once more),
// never that the key stays on the computer the installation ran on.
TEST_F(RemovalThroughAViewOfItsOwn, TheRemovalOfACopyWhoseKeyWentWithItsOriginalSaysWhatIsTrue) {
  SkipWithoutBindfs();
  if (IsSkipped()) return;
  const std::string copy = shopPlace + "/Copy";
  const ShopUsers::Run copied =
      ShopUsers::RunAs(Installer(), HomeOf(Installer()), "/bin/cp",
                       {"-a", QString::fromStdString(system), QString::fromStdString(copy)}, 60000);
  ASSERT_EQ(copied.exitCode, 0) << copied.errors;
  const ShopUsers::Run original = RemoveAs(Installer());
  ASSERT_NE(original.errors.find("Kelvatro has been successfully uninstalled."), std::string::npos)
      << original.errors;
  ASSERT_TRUE(KeysOf(Installer()).empty());
  for (const bool throughView : {false, true}) {
    SCOPED_TRACE(throughView ? "through the installer's view" : "on the folder");
    const std::string seen = throughView ? place / (Installer() + " view") + "/Copy" : copy;
    const ShopUsers::Run removal =
        throughView ? RemoveThroughOwnView(Installer(), "Copy") : RemoveAs(Installer(), copy);
    EXPECT_EQ(removal.exitCode, 0) << removal.errors;
    for (const std::string& told : std::vector<std::string>{
             "The programs stay: the system's record names " + Installer() +
                 " as its installer, but the key it names is not among your keys on this computer.",
             "copied or moved here from the folder it was installed in",
             "install all components over " + seen + " once more with the setup program"})
      EXPECT_NE(removal.errors.find(told), std::string::npos) << told << " in " << removal.errors;
    EXPECT_EQ(removal.errors.find("stays on the computer"), std::string::npos) << removal.errors;
    for (const char* program : {"/Oru.Exe", "/Remove.Exe", "/Dravik.Exe", "/Ver.Txt", "/Oru64/Oru64.Exe"})
      EXPECT_TRUE(std::filesystem::exists(copy + program)) << program;
  }
}

// A key counts only in a folder no other user controls: where the member's
// maker folder is the installer's, or a link to it, or the folder of keys or
// the key file is the installer's, all readable, the member holds no key,
// and its removal through its own view leaves the installation.
TEST_F(RemovalThroughAViewOfItsOwn, AKeyInAFolderAnotherUserControlsIsNoKey) {
  SkipWithoutBindfs();
  if (IsSkipped()) return;
  const uid_t installer = ShopUsers::IdOf(Installer());
  const uid_t member = ShopUsers::IdOf(Member());
  // The installer's maker folder, as readable as a careless umask leaves it.
  const std::string installers = place / "installer's maker folder";
  ASSERT_EQ(mkdir(installers.c_str(), 0755), 0);
  std::filesystem::copy(HomeOf(Installer()) + "/config/Morvane", installers + "/Morvane",
                        std::filesystem::copy_options::recursive);
  const auto giveTree = [](const std::string& path, uid_t owner, mode_t folderMode, mode_t fileMode) {
    const auto give = [&](const std::filesystem::path& item) {
      const bool folder = std::filesystem::is_directory(std::filesystem::symlink_status(item));
      ASSERT_EQ(lchown(item.c_str(), owner, static_cast<gid_t>(-1)), 0) << item;
      ASSERT_EQ(chmod(item.c_str(), folder ? folderMode : fileMode), 0) << item;
    };
    give(path);
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path)))
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) give(entry.path());
  };
  giveTree(installers + "/Morvane", installer, 0755, 0644);
  const std::string key = *KeysOf(Installer()).begin();
  const std::string keyName = key.substr(key.rfind('/') + 1);
  const std::string makers = HomeOf(Member()) + "/config/Morvane";
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"the maker folder the installer's",
       [&] {
         std::filesystem::copy(installers + "/Morvane", makers, std::filesystem::copy_options::recursive);
         giveTree(makers, installer, 0755, 0644);
       }},
      {"the maker folder a link to the installer's",
       [&] {
         ASSERT_EQ(symlink((installers + "/Morvane").c_str(), makers.c_str()), 0);
         ASSERT_EQ(lchown(makers.c_str(), member, static_cast<gid_t>(-1)), 0);
       }},
      {"the folder of keys the installer's",
       [&] {
         std::filesystem::copy(installers + "/Morvane", makers, std::filesystem::copy_options::recursive);
         giveTree(makers, member, 0700, 0600);
         giveTree(makers + "/Installations", installer, 0755, 0644);
       }},
      {"the key file the installer's",
       [&] {
         std::filesystem::copy(installers + "/Morvane", makers, std::filesystem::copy_options::recursive);
         giveTree(makers, member, 0700, 0600);
         giveTree(makers + "/Installations/" + keyName, installer, 0755, 0644);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(makers);
    c.make();
    ASSERT_TRUE(std::filesystem::exists(makers + "/Installations/" + keyName));
    const ShopUsers::Run byMember = RemoveThroughOwnView(Member());
    EXPECT_EQ(byMember.exitCode, 0) << byMember.errors;
    EXPECT_NE(byMember.errors.find("The programs stay"), std::string::npos) << byMember.errors;
    for (const char* program : {"/Oru.Exe", "/Remove.Exe", "/Dravik.Exe", "/Ver.Txt", "/Oru64/Oru64.Exe"})
      EXPECT_TRUE(std::filesystem::exists(system + program)) << program;
    EXPECT_FALSE(std::filesystem::exists(system + "/Data"));
  }
}

// A system an earlier release installed has no record: through such a view
// nobody but root is known as its installer, and nothing is removed, with
// the reason and what to do. On the folder itself, whose owners are true,
// the owner of Ver.Txt is the installer, as before.
TEST_F(RemovalThroughAViewOfItsOwn, WithoutARecordNothingIsRemovedThroughTheView) {
  SkipWithoutBindfs();
  if (IsSkipped()) return;
  ASSERT_EQ(unlink((system + "/Installer.Txt").c_str()), 0);
  const auto before = StateBelow(system);
  for (const std::string& user : {Member(), Installer()}) {
    SCOPED_TRACE(user);
    const ShopUsers::Run removal = RemoveThroughOwnView(user);
    EXPECT_EQ(removal.exitCode, 1) << removal.errors;
    EXPECT_NE(removal.errors.find("Nothing has been removed from " + place / (user + " view") +
                                  "/Morvane: the removal cannot tell who installed the system there."),
              std::string::npos)
        << removal.errors;
    EXPECT_EQ(StateBelow(system), before);
  }
  const ShopUsers::Run onTheFolder = RemoveAs(Installer());
  EXPECT_EQ(onTheFolder.exitCode, 0) << onTheFolder.errors;
  EXPECT_FALSE(std::filesystem::exists(system));
}

// Through a view of the installer's own (a FUSE client that reaches every
// item by its path), a member's swap on the place itself: the removal still
// turns nothing outward.
TEST_F(RemovalThroughAViewOfItsOwn, AMemberWhoSwapsTheFolderForALinkMidRunTurnsNoRemovalOutward) {
  SkipWithoutBindfs();
  if (IsSkipped()) return;
  const std::string own = shopPlace + "/" + Installer() + " own";
  ASSERT_TRUE(std::filesystem::create_directories(own));
  const std::vector<std::string> files = PlantRemoversFolders(own, ShopUsers::IdOf(Installer()));
  ASSERT_EQ(chmod(own.c_str(), 0700), 0);
  MembersSwapOfTheSystemFolder swap(Member(), HomeOf(Member()), system, own);
  BindfsMount view(shopPlace, place / "installer view",
                   {QString::fromStdString("--force-user=" + Installer())});
  ASSERT_TRUE(view.Mounted()) << view.SkipReason();
  const std::string seen = view.Path() + "/Morvane";
  // The removal through the view meets the member's renames at every step:
  // on a machine loaded by the whole suite it took over two minutes once.
  const ShopUsers::Run removal = ShopUsers::RunAs(Installer(), HomeOf(Installer()), KV_DRAVIK_PATH,
                                                  {QString::fromStdString(seen)}, 300000);
  EXPECT_TRUE(removal.ended) << "the removal did not end within five minutes";
  EXPECT_EQ(swap.Ended().exitCode, 0);
  ExpectNothingOutsideTouched(system, seen, removal, files);
}

// Where something blocks the installer's own removal (the other member's
// settings folder as an earlier release made it, private), the removal goes
// as far as it can, the remover's own folder and all the data included,
// and names each item left and whose it is.
TEST_F(SharedSystemRemoval, WhatTheRemoverMayNotDeleteIsNamedWithItsOwnerAndAllElseGoes) {
  const std::string kept = settings[Member()];
  ASSERT_EQ(chmod(kept.c_str(), 0700), 0);
  const ShopUsers::Run removal = RemoveAs(Installer());
  const std::string owner = " (owner: " + Member() + ")";
  EXPECT_NE(removal.errors.find("Kelvatro has not been uninstalled completely."), std::string::npos)
      << removal.errors;
  for (const std::string& line :
       {kept + owner + "\r\n", system + "/OruUsers (owner: " + Installer() + ")\r\n",
        system + " (owner: " + Installer() + ")"}) {
    EXPECT_NE(removal.errors.find(line), std::string::npos) << line << " in " << removal.errors;
  }
  const std::string keptName = kept.substr(system.size());
  EXPECT_EQ(EntriesBelow(system),
            (std::set<std::string>{"/OruUsers", keptName, keptName + "/StateInfo.Ini"}));
}

// A member who meets the installer's private settings folder takes all
// else of the data and settings, names that folder with its owner, and
// leaves the installation.
TEST_F(SharedSystemRemoval, AMemberNamesWhatItMayNotDeleteAndLeavesTheInstallation) {
  const std::string kept = settings[Installer()];
  ASSERT_EQ(chmod(kept.c_str(), 0700), 0);
  const ShopUsers::Run removal = RemoveAs(Member());
  const std::string owner = " (owner: " + Installer() + ")";
  EXPECT_NE(removal.errors.find("Kelvatro has not been uninstalled completely."), std::string::npos)
      << removal.errors;
  EXPECT_NE(removal.errors.find(kept + owner), std::string::npos) << removal.errors;
  EXPECT_NE(removal.errors.find(Installer() + " finishes the removal"), std::string::npos) << removal.errors;
  EXPECT_EQ(removal.errors.find("Oru64.Exe"), std::string::npos) << removal.errors;
  const std::set<std::string> left = EntriesBelow(system);
  for (const std::string& entry :
       {std::string("/OruUsers"), kept.substr(system.size()), std::string("/Oru.Exe"),
        std::string("/Remove.Exe"), std::string("/Dravik.Exe"), std::string("/Ver.Txt"),
        std::string("/Oru64/Oru64.Exe")})
    EXPECT_TRUE(left.count(entry)) << entry;
  EXPECT_FALSE(left.count("/Data"));
  EXPECT_FALSE(left.count("/Backups"));
  EXPECT_FALSE(left.count(settings[Member()].substr(system.size())));
}

}  // namespace
}  // namespace kv::test
