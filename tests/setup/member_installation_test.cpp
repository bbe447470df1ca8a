// Setup run by two real members of one shop's group on the system one of
// them installed, as the README's steps lay it out (the place the group's,
// group-writable and setgid): the other member's full installation is
// refused before anything changes, naming the installer; a network client's
// permissions step leaves a system in use alone; the installer's
// permissions step goes on past the other member's folder, names it with
// its owner, and leaves the programs writable by their owner only.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "hold/system_in_use.h"
#include "setup/installation_fixture.h"
#include "support/bindfs_mount.h"
#include "support/file_modes.h"
#include "support/required_tools.h"
#include "support/run_held_at_hand_over.h"
#include "support/shop_users.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

// Every item of a tree with its mode, owner, size and time of last change.
using TreeState = std::map<std::string, std::tuple<unsigned, unsigned, long long, long long>>;

TreeState StateOf(const std::string& folder);

// The rights alone: mode and owner of every item.
std::map<std::string, std::pair<unsigned, unsigned>> RightsOf(const std::string& folder) {
  std::map<std::string, std::pair<unsigned, unsigned>> rights;
  for (const auto& [path, state] : StateOf(folder)) rights[path] = {std::get<0>(state), std::get<1>(state)};
  return rights;
}

TreeState StateOf(const std::string& folder) {
  TreeState state;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat st {};
    EXPECT_EQ(::lstat(entry.path().c_str(), &st), 0);
    state[entry.path().string()] = {
        st.st_mode & 07777, st.st_uid, static_cast<long long>(st.st_size),
        static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
  }
  return state;
}

class MemberInstallation : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
    users_ = std::make_unique<ShopUsers>();
    ASSERT_TRUE(users_->Made());
    const group* shop = ::getgrnam(users_->Group().c_str());
    ASSERT_NE(shop, nullptr);
    shopGroup_ = shop->gr_gid;
    ASSERT_EQ(::chmod(place_.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(media_.folder.Path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(shopPlace_.c_str(), 0755), 0);
    ASSERT_EQ(::chown(shopPlace_.c_str(), ShopUsers::IdOf(Installer()), shopGroup_), 0);
    ASSERT_EQ(::chmod(shopPlace_.c_str(), 02775), 0);
    const std::string installed = Run(Installer(), {"install", media_.folder.Path(), shopPlace_});
    ASSERT_NE(installed.find("complete: Installation is complete!  Kelvatro is installed in " + system_),
              std::string::npos)
        << installed;
    // The other member has used the system: a settings folder of its own.
    memberSettings_ = system_ + "/OruUsers/" + Member();
    ASSERT_EQ(::mkdir(memberSettings_.c_str(), 0700), 0);
    ASSERT_EQ(::chown(memberSettings_.c_str(), ShopUsers::IdOf(Member()), shopGroup_), 0);
    ASSERT_EQ(::chmod(memberSettings_.c_str(), 02770), 0);
  }

  const std::string& Installer() const { return users_->First(); }
  const std::string& Member() const { return users_->Second(); }

  // What the helper said; it must end by itself, well within the time a
  // wait of the file layer would take.
  std::string Run(const std::string& user, const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    const ShopUsers::Run run = ShopUsers::RunAs(user, place_ / (user + " home"),
                                                KV_TEST_HELPERS_DIR "/kv_member_setup", list, 60000);
    EXPECT_TRUE(run.ended) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    return run.output;
  }

  std::unique_ptr<ShopUsers> users_;
  gid_t shopGroup_ = 0;
  InstallationMedia media_;
  TempFolder place_;
  std::string shopPlace_ = place_ / "shop";
  std::string system_ = shopPlace_ + "/Morvane";
  std::string memberSettings_;
};

// The member may not replace the installer's programs: told at once, naming
// the installer (on a FUSE mount, whose owners cannot be trusted, the
// kernel's refusal to let the member write them, and no owner) and what to
// do, with nothing changed and nothing left; the installer's own
// reinstallation then goes through, leaving no temporary.
TEST_F(MemberInstallation, AMembersFullInstallationIsRefusedBeforeAnythingChanges) {
  for (const bool throughFuse : {false, true}) {
    SCOPED_TRACE(throughFuse ? "through a bindfs mount" : "on the folder itself");
    std::unique_ptr<BindfsMount> mount;
    std::string seen = shopPlace_;
    if (throughFuse) {
      mount = std::make_unique<BindfsMount>(shopPlace_, place_ / "mount");
      if (!mount->Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(mount->SkipReason());
      seen = mount->Path();
    }
    const std::string system = seen + "/Morvane";
    const TreeState before = StateOf(shopPlace_);
    const std::string said = Run(Member(), {"install", media_.folder.Path(), seen});
    const std::string refused =
        throughFuse ? ": Permission denied" : " (owner: " + Installer() + "): not yours";
    for (const std::string& line :
         {"Setup cannot install Kelvatro over the system in " + system +
              ", because it may not replace these of its files:\r\n",
          system + "/Oru.Exe" + refused, system + "/Oru32" + refused, system + "/Ver.Txt" + refused,
          "The system's record names " + Installer() + " as its installer: ask " + Installer() +
              " to run this setup program.  Nothing has been changed.\n--\nnot complete\n"})
      EXPECT_NE(said.find(line), std::string::npos) << line << " in " << said;
    // Through a client whose locks stay on this computer, setup's in-use test
    // asks the place by deleting the in-use lock file that no program holds
    // (the next program to start makes it again): that, and the system
    // folder's time with it, is all that may differ.
    auto kept = [&](TreeState state) {
      if (throughFuse) {
        state.erase(system_ + "/InUse.Lck");
        std::get<3>(state[system_]) = 0;
      }
      return state;
    };
    EXPECT_EQ(kept(StateOf(shopPlace_)), kept(before));
  }

  const std::string again = Run(Installer(), {"install", media_.folder.Path(), shopPlace_});
  EXPECT_NE(again.find("complete: Installation is complete!"), std::string::npos) << again;
  for (const char* temporary : {"Oru32.Exe", "Oru64.Exe", "Length.Tmp", "Plate.Tmp", "MkScheme.Tmp"})
    EXPECT_FALSE(std::filesystem::exists(system_ + "/" + temporary)) << temporary;
  for (const char* program : {"Oru.Exe", "Oru32/Oru32.Exe", "Oru64/Oru64.Exe", "Shadow/Oru64/Oru64.Exe"}) {
    EXPECT_EQ(ModeText(system_ + "/" + program), "0755") << program;
  }
}

// A member who renames a program away and puts a link of theirs, or a
// folder of theirs, at its name keeps the installer's installation from
// replacing it: setup names the member as the owner of what stands in the
// way, asks the member to remove it, and asks only the installer the
// system's record names to run setup, never the member.
TEST_F(MemberInstallation, AMembersLinkOrFolderAtAProgramsNameIsNamedAsInTheWayNotAsTheInstaller) {
  const ShopUsers::Run planted =
      ShopUsers::RunAs(Member(), place_ / (Member() + " home"), "/bin/sh",
                       {"-c",
                        "mv \"$1/Oru.Exe\" \"$1/Oru.Exe moved\" && ln -s /bin/true \"$1/Oru.Exe\" && "
                        "mv \"$1/Oru64\" \"$1/Oru64 moved\" && mkdir \"$1/Oru64\"",
                        "sh", QString::fromStdString(system_)},
                       30000);
  ASSERT_EQ(planted.exitCode, 0) << planted.errors;
  const TreeState before = StateOf(shopPlace_);
  const std::string said = Run(Installer(), {"install", media_.folder.Path(), shopPlace_});
  for (const std::string& line :
       {system_ + "/Oru.Exe (owner: " + Member() + "): not yours",
        system_ + "/Oru64 (owner: " + Member() + "): not yours",
        "The system's record names " + Installer() + " as its installer: ask " + Installer() +
            " to run this setup program.  What " + Member() +
            " owns among these stands where only the installer's files belong: ask " + Member() +
            ", or the system's administrator, to remove it first.  Nothing has been changed."})
    EXPECT_NE(said.find(line), std::string::npos) << line << " in " << said;
  EXPECT_EQ(said.find("Ask " + Member()), std::string::npos) << said;
  EXPECT_EQ(StateOf(shopPlace_), before);
}

// A network client's permissions step, ticked by the member while the
// system runs, changes nothing there; the end says what was not set.
TEST_F(MemberInstallation, ANetworkClientLeavesTheRightsOfASystemInUseAlone) {
  ASSERT_EQ(::chmod((system_ + "/Oru64/Oru64.Exe").c_str(), 0775), 0);  // to be mended later, not now
  SystemInUseLock running;
  ASSERT_TRUE(running.HoldShared(system_));
  // The write test that follows creates a file and deletes it; the rights
  // are what must stay.
  const auto before = RightsOf(shopPlace_);
  const std::string said = Run(Member(), {"client", media_.folder.Path(), shopPlace_});
  EXPECT_NE(
      said.find("The file permissions of " + system_ + " were not set: Kelvatro is probably in use there"),
      std::string::npos)
      << said;
  EXPECT_NE(said.find("complete: Installation is complete, except for the file permissions of " + system_ +
                      ", which setup could not set."),
            std::string::npos)
      << said;
  EXPECT_EQ(RightsOf(shopPlace_), before);
}

// The installer's permissions step after the member has worked in the
// system: the member's folder, whose rights differ (its setgid bit lost),
// cannot be changed by the installer, and is named with its owner (on a
// FUSE mount, whose owners cannot be trusted, with none); everything else
// is set, the programs and the version file writable by the installer only.
TEST_F(MemberInstallation, ThePermissionsStepGoesOnPastAMembersFolder) {
  for (const bool throughFuse : {false, true}) {
    SCOPED_TRACE(throughFuse ? "through a bindfs mount" : "on the folder itself");
    const std::string samples = system_ + "/Data/Data_0019";
    ASSERT_EQ(::chmod(samples.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(memberSettings_.c_str(), 0770), 0);
    for (const char* program : {"Oru64/Oru64.Exe", "Remove.Exe"})
      ASSERT_EQ(::chmod((system_ + "/" + program).c_str(), 0775), 0);
    ASSERT_EQ(::chmod((system_ + "/Ver.Txt").c_str(), 0664), 0);
    std::unique_ptr<BindfsMount> mount;
    std::string seen = system_;
    if (throughFuse) {
      mount = std::make_unique<BindfsMount>(system_, place_ / "mount");
      if (!mount->Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(mount->SkipReason());
      seen = mount->Path();
    }
    const std::string said = Run(Installer(), {"permissions", seen});
    EXPECT_NE(said.find("Setup could not set the file permissions of these items in " + seen + ":"),
              std::string::npos)
        << said;
    const std::string memberFolder = seen + memberSettings_.substr(system_.size());
    const std::string owner = throughFuse ? "" : " (owner: " + Member() + ")";
    EXPECT_NE(said.find(memberFolder + owner + ": Operation not permitted"), std::string::npos) << said;
    if (throughFuse) {
      EXPECT_EQ(said.find("(owner: "), std::string::npos) << said;
    }
    EXPECT_EQ(ModeText(samples), "2775");
    EXPECT_EQ(ModeText(system_ + "/Oru64/Oru64.Exe"), "0755");
    EXPECT_EQ(ModeText(system_ + "/Remove.Exe"), "0755");
    EXPECT_EQ(ModeText(system_ + "/Ver.Txt"), "0644");
  }
}

// The time of the last change of every item's rights or content (ctime),
// the system folder itself aside: the write test of the install command
// makes a file in it and deletes it.
std::map<std::string, long long> ChangeTimesBelow(const std::string& folder) {
  std::map<std::string, long long> times;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat st {};
    EXPECT_EQ(::lstat(entry.path().c_str(), &st), 0);
    times[entry.path().string()] =
        static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
  }
  return times;
}

// A permissions step on a tree whose rights are already what the step
// gives changes nothing, not even for a moment (a program made
// group-writable and back, a folder's default ACL written again), and names
// nothing, whoever runs it: the installer, or the member with the entries
// only and the box ticked.
TEST_F(MemberInstallation, APermissionsStepOnATreeAlreadyRightChangesAndNamesNothing) {
  const std::string first = Run(Installer(), {"permissions", system_});
  EXPECT_EQ(first.find("Setup could not set"), std::string::npos) << first;
  const auto rights = RightsOf(shopPlace_);
  const auto times = ChangeTimesBelow(system_);
  const std::string again = Run(Installer(), {"permissions", system_});
  EXPECT_EQ(again, "");
  EXPECT_EQ(ChangeTimesBelow(system_), times);
  // The member is asked only whether to back the system up (No).
  const std::string said = Run(Member(), {"client", media_.folder.Path(), shopPlace_});
  EXPECT_EQ(said.find("could not"), std::string::npos) << said;
  EXPECT_TRUE(
      said.ends_with("?\n--\ncomplete: Installation is complete!  Kelvatro's shortcuts start the system in " +
                     system_ + ".\n"))
      << said;
  EXPECT_EQ(RightsOf(shopPlace_), rights);
  EXPECT_EQ(ChangeTimesBelow(system_), times);
}

// Of a tree where some items differ, the member's step mends what is the
// member's own and names exactly what differs and is not: the installer's
// file the group may not write.
TEST_F(MemberInstallation, AMembersPermissionsStepNamesOnlyWhatDiffersAndIsNotTheirs) {
  Run(Installer(), {"permissions", system_});
  const std::string installersFile = system_ + "/Data/Data_0019/Directry";
  ASSERT_EQ(ModeText(installersFile), "0664");
  ASSERT_EQ(::chmod(installersFile.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(memberSettings_.c_str(), 0770), 0);
  const std::string said = Run(Member(), {"client", media_.folder.Path(), shopPlace_});
  EXPECT_NE(said.find("Setup could not set the file permissions of these items in " + system_ + ":\r\n\r\n" +
                      installersFile + " (owner: " + Installer() +
                      "): Operation not permitted\r\n\r\nEverything else has its permissions."),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("complete: Installation is complete, except for the file permissions of " +
                      installersFile + ", which setup could not set."),
            std::string::npos)
      << said;
  EXPECT_EQ(ModeText(installersFile), "0644");
  EXPECT_EQ(ModeText(memberSettings_), "2770");
}

// The record of the installer is the installer's alone, as the programs are,
// from the installation on: a member's entries-only run with the box ticked
// names nothing, and names the record not even where an earlier release left
// it writable by the group (the installer's next installation mends that,
// and puts the installer's record back where a member put one of its own).
TEST_F(MemberInstallation, TheInstallersRecordIsTheInstallersAloneAndNoMembersStepNamesIt) {
  const std::string record = system_ + "/Installer.Txt";
  EXPECT_EQ(ModeText(record), "0644");
  for (const bool leftByAnEarlierRelease : {false, true}) {
    SCOPED_TRACE(leftByAnEarlierRelease ? "a record the group may write" : "as installed");
    if (leftByAnEarlierRelease) {
      ASSERT_EQ(::chmod(record.c_str(), 0664), 0);
    }
    const std::string said = Run(Member(), {"client", media_.folder.Path(), shopPlace_});
    EXPECT_EQ(said.find("Installer.Txt"), std::string::npos) << said;
    EXPECT_NE(said.find("complete: Installation is complete!  Kelvatro's shortcuts start the system in " +
                        system_ + ".\n"),
              std::string::npos)
        << said;
  }
  // A member puts a record of its own in the record's place: the
  // installer's next installation replaces it, keeping the installer's key.
  const std::string installersRecord = ReadFileBytes(record);
  const ShopUsers::Run replaced =
      ShopUsers::RunAs(Member(), place_ / (Member() + " home"), "/bin/sh",
                       {"-c",
                        "printf 'User=me\\r\\nKey=0123456789abcdef0123456789abcdef\\r\\n' > \"$1.new\" && mv "
                        "-f \"$1.new\" \"$1\"",
                        "sh", QString::fromStdString(record)},
                       30000);
  ASSERT_EQ(replaced.exitCode, 0) << replaced.errors;
  ASSERT_NE(ReadFileBytes(record), installersRecord);
  const std::string again = Run(Installer(), {"install", media_.folder.Path(), shopPlace_});
  EXPECT_NE(again.find("complete: Installation is complete!"), std::string::npos) << again;
  EXPECT_EQ(ReadFileBytes(record), installersRecord);
  EXPECT_EQ(ModeText(record), "0644");
}

// The installer installs again while another member, once the installation's
// first step has deleted the launcher (the run held there, at the status
// line of the primary archive's extraction), renames the system folder away and
// puts at its name a link to a folder of the installer's holding files and
// folders named like the system's: the installation writes, deletes and
// grants nothing there, stops, and says where the folder lies now.
TEST_F(MemberInstallation, AMemberWhoSwapsTheFolderForALinkMidRunTurnsNoInstallationOutward) {
  const std::string own = place_ / (Installer() + " own");
  for (const char* folder : {"", "/Document", "/Oru32", "/Shadow/Oru32", "/OruUsers", "/Data/Data_0009"})
    std::filesystem::create_directories(own + folder);
  for (const char* file : {"/Oru.Exe", "/Ver.Txt", "/Installer.Txt", "/Length.Tmp", "/Document/UserGuide.Htm",
                           "/Oru32/Oru32.Exe", "/Shadow/Oru32/Oru32.Exe", "/Data/Data_0009/Directry"})
    WriteFileBytes(own + file, "mine");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(own))
    ASSERT_EQ(::lchown(entry.path().c_str(), ShopUsers::IdOf(Installer()), static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chown(own.c_str(), ShopUsers::IdOf(Installer()), static_cast<gid_t>(-1)), 0);
  const TreeState before = StateOf(own);
  const std::string handOver = place_ / "handover";
  ASSERT_EQ(::mkdir(handOver.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(handOver.c_str(), 0777), 0);
  ShopUsers::Run swap;
  // The stop ends the install command, as it ends the setup window's run
  // with its message.
  const ShopUsers::Run run = RunWithMembersActAtHandOver(
      Installer(), place_ / (Installer() + " home"), KV_TEST_HELPERS_DIR "/kv_member_setup",
      {"install", QString::fromStdString(media_.folder.Path()), QString::fromStdString(shopPlace_), "wait",
       "Decompressing One.Morvane...", QString::fromStdString(handOver)},
      handOver, "began the primary archive's extraction", [&] {
        EXPECT_FALSE(std::filesystem::exists(system_ + "/Oru.Exe"));
        swap = ShopUsers::RunAs(Member(), place_ / (Member() + " home"), "/bin/sh",
                                {"-c", "mv \"$1\" \"$1 moved\" && ln -s \"$2\" \"$1\"", "sh",
                                 QString::fromStdString(system_), QString::fromStdString(own)},
                                60000);
      });
  const std::string said = run.output;
  EXPECT_EQ(swap.exitCode, 0) << swap.errors;
  EXPECT_EQ(StateOf(own), before);
  ASSERT_TRUE(std::filesystem::exists(system_ + " moved")) << said;
  // Nothing made a folder anew at the name, under the member's link.
  EXPECT_TRUE(std::filesystem::is_symlink(system_));
  EXPECT_EQ(run.exitCode, 1) << said << run.errors;
  EXPECT_EQ(said.find("complete: Installation is complete!"), std::string::npos) << said;
  EXPECT_NE(said.find("raised: Kelvatro has not been installed: the system folder " + system_ +
                      " was moved or replaced while setup installed into it.  Setup stopped there and wrote "
                      "nothing outside the folder it had opened.  That folder now lies at " +
                      system_ + " moved, with what setup had installed into it so far."),
            std::string::npos)
      << said;
}

// A new installation into a place of the shop's with no system in it yet,
// held right after setup made the system folder there, or once it has
// checked it and goes on to install, while another member renames the new
// folder away and puts a folder of their own (open to all), or a link to a
// folder of the installer's, at its name: setup builds nothing in the
// member's folder and changes nothing in the installer's, and says the
// folder it had made was replaced.
TEST_F(MemberInstallation, AMembersFolderOrLinkAtTheNewSystemFoldersNameGetsNothingBuiltOrChanged) {
  const std::string own = place_ / (Installer() + " private");
  std::filesystem::create_directories(own + "/Data");
  for (const char* file : {"/Ver.Txt", "/folders.txt", "/Data/Directry"}) WriteFileBytes(own + file, "mine");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(own))
    ASSERT_EQ(::lchown(entry.path().c_str(), ShopUsers::IdOf(Installer()), static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chown(own.c_str(), ShopUsers::IdOf(Installer()), static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chmod(own.c_str(), 0700), 0);
  const TreeState ownBefore = StateOf(own);
  const struct {
    const char* what;
    const char* act;  // $1: the system folder's name, $2: the installer's folder
  } acts[] = {
      {"a folder of the member's", "mv \"$1\" \"$1 moved\" && mkdir \"$1\" && chmod 2777 \"$1\""},
      {"a link to a folder of the installer's", "mv \"$1\" \"$1 moved\" && ln -s \"$2\" \"$1\""},
  };
  const struct {
    const char* when;
    QStringList hold;  // kv_member_setup's arguments after the place, before the hand-over
    bool madeFolderOpened;
  } moments[] = {
      {"right after setup made the folder", {"made"}, false},
      {"as setup goes on to install", {"wait", "Now installing; please wait..."}, true},
  };
  for (const auto& moment : moments)
    for (const auto& c : acts) {
      SCOPED_TRACE(std::string(moment.when) + ": " + c.what);
      TempFolder fresh;
      ASSERT_EQ(::chmod(fresh.Path().c_str(), 0755), 0);
      const std::string shop = fresh / "new shop";
      ASSERT_EQ(::mkdir(shop.c_str(), 0755), 0);
      ASSERT_EQ(::chown(shop.c_str(), ShopUsers::IdOf(Installer()), shopGroup_), 0);
      ASSERT_EQ(::chmod(shop.c_str(), 02775), 0);
      const std::string system = shop + "/Morvane";
      const std::string handOver = fresh / "handover";
      ASSERT_EQ(::mkdir(handOver.c_str(), 0777), 0);
      ASSERT_EQ(::chmod(handOver.c_str(), 0777), 0);
      ShopUsers::Run member;
      const ShopUsers::Run run = RunWithMembersActAtHandOver(
          Installer(), place_ / (Installer() + " home"), KV_TEST_HELPERS_DIR "/kv_member_setup",
          QStringList{"install", QString::fromStdString(media_.folder.Path()), QString::fromStdString(shop)} +
              moment.hold + QStringList{QString::fromStdString(handOver)},
          handOver, "made the system folder", [&] {
            member = ShopUsers::RunAs(
                Member(), place_ / (Member() + " home"), "/bin/sh",
                {"-c", c.act, "sh", QString::fromStdString(system), QString::fromStdString(own)}, 60000);
          });
      const std::string said = run.output;
      EXPECT_EQ(member.exitCode, 0) << member.errors;
      if (moment.madeFolderOpened) {
        // Installed into the folder it made, where that lies now, and stopped
        // once it found it had left its name.
        EXPECT_EQ(run.exitCode, 1) << said << run.errors;
        EXPECT_NE(said.find("raised: Kelvatro has not been installed: the system folder " + system +
                            " was moved or replaced while setup installed into it."),
                  std::string::npos)
            << said;
      } else {
        EXPECT_EQ(run.exitCode, 0) << said << run.errors;
        EXPECT_NE(said.find("Kelvatro has not been installed: the folder " + system +
                            " that setup had just made was moved away or replaced before setup opened it: "
                            "another user has put something else at its name.  Nothing was built, and "
                            "nothing there was changed."),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("not complete"), std::string::npos) << said;
      }
      EXPECT_EQ(StateOf(own), ownBefore);
      if (std::filesystem::is_symlink(system)) continue;
      // The member's, as they made it.
      struct stat theirs {};
      ASSERT_EQ(::lstat(system.c_str(), &theirs), 0);
      EXPECT_EQ(theirs.st_uid, ShopUsers::IdOf(Member()));
      EXPECT_EQ(theirs.st_mode & 07777, 02777u);
      EXPECT_TRUE(std::filesystem::is_empty(system));
    }
}

// A system whose version file its installer cannot read (mode 000), or with
// a folder in the version file's place, is no empty place: setup says so,
// naming the file and the reason, and changes nothing (the shop's folder
// list and job lists above all).
TEST_F(MemberInstallation, ASystemWhoseVersionCannotBeReadIsToldAndNothingChanges) {
  const std::string version = system_ + "/Ver.Txt";
  const std::string kept = ReadFileBytes(version);
  WriteFileBytes(system_ + "/folders.txt", "the shop's folder list");
  const struct {
    const char* what;
    std::function<void()> make;
    std::string why;
  } cases[] = {
      {"mode 000", [&] { ASSERT_EQ(::chmod(version.c_str(), 0), 0); }, "Permission denied"},
      {"a folder in its place",
       [&] {
         ASSERT_EQ(::unlink(version.c_str()), 0);
         ASSERT_EQ(::mkdir(version.c_str(), 0755), 0);
         ASSERT_EQ(::chown(version.c_str(), ShopUsers::IdOf(Installer()), shopGroup_), 0);
       },
       "it is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const TreeState before = StateOf(shopPlace_);
    const std::string said = Run(Installer(), {"install", media_.folder.Path(), shopPlace_});
    EXPECT_NE(said.find("Setup cannot read the version of the system in " + system_ + ":"), std::string::npos)
        << said;
    EXPECT_NE(said.find(version), std::string::npos) << said;
    EXPECT_NE(said.find(c.why), std::string::npos) << said;
    EXPECT_NE(said.find("Nothing has been changed."), std::string::npos) << said;
    EXPECT_TRUE(said.ends_with("not complete\n")) << said;
    EXPECT_EQ(StateOf(shopPlace_), before);
    EXPECT_EQ(ReadFileBytes(system_ + "/folders.txt"), "the shop's folder list");
    std::filesystem::remove_all(version);
    WriteFileBytes(version, kept);
  }
}

}  // namespace
}  // namespace kv::test
