// Two real users of one shop's group on a local place, as README's shop steps
// make them: one restores or upgrades a folder of the data tree while the
// other, just as the run reads its swap's record for the last times (the
// folder changed, the run settling and removing the record), renames the
// system folder, the data tree's Data or the folder itself away and puts at
// its name a link to a folder of the first user's own, or a folder of their
// own. The folder at the name is then not the one the run changed: the run
// never says it is done, but that it changed the folder, where that folder
// lies now, and what of the member's stands at the name; and it writes
// nothing behind the link.
// Skipped, with the reason, without root, useradd or setpriv; with
// KV_REQUIRE_TEST_TOOLS=1 that fails instead.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringList>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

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
// The swap's record, in Data beside the folder.
constexpr const char* kRecordName = "Data_0007.Swap.Txt";

enum class Runs { Restore, Upgrade };
enum class Swapped { SystemFolder, DataFolder, TheFolder };

// A shop's system folder in a place every member may write, with the folder
// to restore or to upgrade; the runner's own tree, a copy of its data tree,
// where the member's link is to lead.
struct Shop {
  Shop(Runs run, const ShopUsers& users, const std::string& placePath)
      : root(placePath + "/Shared/Shop"), runnersHome(placePath + "/home-runner") {
    fs::create_directories(root);
    if (run == Runs::Restore)
      restorable.emplace(root);
    else
      WriteVersion120Folder(root, kFolder);
    GiveTreeToShop(placePath + "/Shared", 0, users.GroupId());
    const uid_t runner = ShopUsers::IdOf(users.First());
    EXPECT_EQ(::mkdir(runnersHome.c_str(), 0700), 0);
    EXPECT_EQ(::chown(runnersHome.c_str(), runner, static_cast<gid_t>(-1)), 0);
    mine = runnersHome + "/Mine";
    fs::create_directories(mine);
    fs::copy(root + "/Data", mine + "/Data", fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(mine))
      EXPECT_EQ(::lchown(entry.path().c_str(), runner, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(::chown(mine.c_str(), runner, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(::chmod(mine.c_str(), 0700), 0);
  }

  QStringList Arguments(Runs run, int at, const std::string& handOver) const {
    const QStringList handOverAt = {"wait", kRecordName, QString::number(at),
                                    QString::fromStdString(handOver)};
    if (run == Runs::Restore)
      return QStringList{QString::fromStdString(restorable->Archive()), QString::fromStdString(root),
                         QString::number(kFolder)} +
             handOverAt;
    return QStringList{QString::fromStdString(root), QString::number(kFolder), "120"} + handOverAt;
  }

  std::string root;
  std::string runnersHome;
  std::string mine;
  std::optional<RestorableFolder> restorable;
};

QString Program(Runs run) {
  return QString(KV_TEST_HELPERS_DIR) + (run == Runs::Restore ? "/kv_restore_folder" : "/kv_upgrade_folder");
}

// How many opens of the record a run undisturbed makes, as its helper tells.
int OpensOfTheRecord(Runs run, const ShopUsers& users) {
  TempFolder place;
  EXPECT_EQ(::chmod(place.Path().c_str(), 0755), 0);
  const Shop shop(run, users, place.Path());
  const ShopUsers::Run ran = ShopUsers::RunAs(users.First(), shop.runnersHome, Program(run),
                                              shop.Arguments(run, 1 << 30, place.Path()), 120000);
  EXPECT_EQ(ran.output.rfind("done", 0), 0u) << ran.output << ran.errors;
  const std::size_t told = ran.errors.rfind("opens ");
  EXPECT_NE(told, std::string::npos) << ran.errors;
  return told == std::string::npos ? 0 : std::stoi(ran.errors.substr(told + 6));
}

TEST(SwapEndOfMembers, AMembersRenameAtTheLastReadsOfTheSwapsRecordIsToldNeverDone) {
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
  ASSERT_NE(users.GroupId(), static_cast<gid_t>(-1));
  for (const Runs run : {Runs::Restore, Runs::Upgrade}) {
    const int opens = OpensOfTheRecord(run, users);
    // The swap saves and reads its record at each step, then the run's end
    // reads it as it settles the swap and once more as it removes it.
    ASSERT_GE(opens, 3);
    for (const Swapped swapped : {Swapped::SystemFolder, Swapped::DataFolder, Swapped::TheFolder}) {
      // A link to the runner's own folder, at each of the last reads; and,
      // at the last, an empty folder of the member's own.
      const struct {
        int at;
        bool link;
      } moments[] = {{opens - 2, true}, {opens - 1, true}, {opens, true}, {opens, false}};
      for (const auto& [at, link] : moments) {
        SCOPED_TRACE(std::string(run == Runs::Restore ? "restore" : "upgrade") + ", swapped " +
                     std::to_string(static_cast<int>(swapped)) + ", before open " + std::to_string(at) +
                     " of " + std::to_string(opens) + " of the record" + (link ? ", a link" : ", a folder"));
        TempFolder place;
        ASSERT_EQ(::chmod(place.Path().c_str(), 0755), 0);
        const Shop shop(run, users, place.Path());
        const FolderTree minesBefore = TreeOf(shop.mine);
        const std::string handOver = place.Path() + "/handover";
        ASSERT_EQ(::mkdir(handOver.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(handOver.c_str(), 0777), 0);
        const std::string live = GetFolderDirectory(shop.root, kFolder);
        std::string name = live;
        std::string target = GetFolderDirectory(shop.mine, kFolder);
        std::string nowAt = live + " moved";
        if (swapped == Swapped::DataFolder) {
          name = shop.root + "/Data";
          target = shop.mine + "/Data";
          nowAt = shop.root + "/Data moved/" + fs::path(live).filename().string();
        } else if (swapped == Swapped::SystemFolder) {
          name = shop.root;
          target = shop.mine;
          nowAt = shop.root + " moved" + live.substr(shop.root.size());
        }
        const ShopUsers::Run ran = RunWithMembersActAtHandOver(
            users.First(), shop.runnersHome, Program(run), shop.Arguments(run, at, handOver), handOver,
            "read the record so often", [&] {
              const ShopUsers::Run member =
                  ShopUsers::RunAs(users.Second(), place.Path() + "/home-member", "/bin/sh",
                                   {"-c",
                                    link ? "mv \"$1\" \"$1 moved\" && ln -s \"$2\" \"$1\""
                                         : "mv \"$1\" \"$1 moved\" && mkdir \"$1\"",
                                    "sh", QString::fromStdString(name), QString::fromStdString(target)},
                                   60000);
              EXPECT_EQ(member.exitCode, 0) << member.errors;
            });
        EXPECT_TRUE(ran.ended) << ran.errors;
        EXPECT_EQ(ran.output.rfind("done", 0), std::string::npos) << ran.output;
        EXPECT_NE(ran.output.find("This " + std::string(run == Runs::Restore ? "restore" : "upgrade") +
                                  " changed the folder " + live + ", but"),
                  std::string::npos)
            << ran.output;
        EXPECT_NE(ran.output.find(" folder now lies at " + nowAt + "."), std::string::npos) << ran.output;
        const std::string where = name == live ? "its name" : name + ", a folder on its way";
        EXPECT_NE(ran.output.find(std::string(link ? "A link" : "Another folder") + " stands at " + where +
                                  (link ? ", which is not followed." : ".") + "  It belongs to " +
                                  users.Second() + "."),
                  std::string::npos)
            << ran.output;
        // What the link leads to is the runner's own, and keeps every byte.
        EXPECT_EQ(TreeOf(shop.mine), minesBefore) << ran.output << ran.errors;
        std::cout << "the run said: " << ran.output << std::flush;
      }
    }
  }
}

// Once the swap is settled the run deletes the staging folder it made. A
// member who, just before, renamed Data or the system folder away and put a
// folder of their own at its name, or a link to the runner's own folder,
// holding a folder of the staging folder's name with a file in it, keeps
// every file of theirs, and so does the runner behind the link: the run
// deletes only the staging folder it made, through the folders as it opened
// them, and tells where that stays.
TEST(SwapEndOfMembers, TheStagingFolderIsDeletedOnlyWhereTheRunMadeIt) {
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
  ASSERT_NE(users.GroupId(), static_cast<gid_t>(-1));
  for (const Runs run : {Runs::Restore, Runs::Upgrade}) {
    const int opens = OpensOfTheRecord(run, users);
    ASSERT_GE(opens, 3);
    for (const Swapped swapped : {Swapped::DataFolder, Swapped::SystemFolder}) {
      for (const bool link : {false, true}) {
        SCOPED_TRACE(std::string(run == Runs::Restore ? "restore" : "upgrade") +
                     (swapped == Swapped::DataFolder ? ", Data" : ", the system folder") +
                     (link ? " swapped for a link" : " swapped for a member's folder"));
        TempFolder place;
        ASSERT_EQ(::chmod(place.Path().c_str(), 0755), 0);
        const Shop shop(run, users, place.Path());
        const std::string handOver = place.Path() + "/handover";
        ASSERT_EQ(::mkdir(handOver.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(handOver.c_str(), 0777), 0);
        const std::string staging = run == Runs::Restore ? FolderRestoreStagingRoot(shop.root, kFolder)
                                                         : FolderUpgradeStagingRoot(shop.root, kFolder);
        const std::string stagingName = fs::path(staging).filename().string();
        const bool data = swapped == Swapped::DataFolder;
        const std::string name = data ? shop.root + "/Data" : shop.root;
        const std::string target = data ? shop.mine + "/Data" : shop.mine;
        // Where the run's own staging folder lies once the name is swapped.
        const std::string nowAt =
            data ? shop.root + "/Data moved/" + stagingName : shop.root + " moved/Data/" + stagingName;
        // The runner's own folder holds one of the staging folder's name too.
        const std::string minesStaging = shop.mine + "/Data/" + stagingName;
        ASSERT_TRUE(fs::create_directory(minesStaging));
        WriteFileBytes(minesStaging + "/Mine.Txt", "the runner's own");
        const uid_t runner = ShopUsers::IdOf(users.First());
        for (const std::string& made : {minesStaging, minesStaging + "/Mine.Txt"})
          ASSERT_EQ(::lchown(made.c_str(), runner, static_cast<gid_t>(-1)), 0);
        const FolderTree minesBefore = TreeOf(shop.mine);
        const std::string membersStaging = name + (data ? "/" : "/Data/") + stagingName;
        FolderTree membersBefore;
        const ShopUsers::Run ran = RunWithMembersActAtHandOver(
            users.First(), shop.runnersHome, Program(run), shop.Arguments(run, opens, handOver), handOver,
            "read the record so often", [&] {
              const ShopUsers::Run member =
                  ShopUsers::RunAs(users.Second(), place.Path() + "/home-member", "/bin/sh",
                                   {"-c",
                                    link ? "mv \"$1\" \"$1 moved\" && ln -s \"$2\" \"$1\""
                                         : "umask 002 && mv \"$1\" \"$1 moved\" && mkdir -p \"$3\" && echo "
                                           "member > \"$3/Members.Txt\"",
                                    "sh", QString::fromStdString(name), QString::fromStdString(target),
                                    QString::fromStdString(membersStaging)},
                                   60000);
              EXPECT_EQ(member.exitCode, 0) << member.errors;
              if (!link) membersBefore = TreeOf(name);
            });
        EXPECT_TRUE(ran.ended) << ran.errors;
        EXPECT_EQ(ran.output.rfind("done", 0), std::string::npos) << ran.output;
        // Every file of the member's and of the runner's own stays.
        EXPECT_EQ(TreeOf(shop.mine), minesBefore) << ran.output << ran.errors;
        if (!link) {
          EXPECT_TRUE(membersBefore.contains(fs::relative(membersStaging, name).string() + "/Members.Txt"));
          EXPECT_EQ(TreeOf(name), membersBefore) << ran.output << ran.errors;
        }
        // The run's own staging folder stays where the names lead no more,
        // and the run says so.
        EXPECT_TRUE(fs::is_directory(nowAt)) << ran.output;
        EXPECT_NE(
            ran.output.find(" deleted nothing there: what it made beside the folder stays in " + nowAt + "."),
            std::string::npos)
            << ran.output;
      }
    }
  }
}

}  // namespace
}  // namespace kv::test
