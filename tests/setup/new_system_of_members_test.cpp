// The installation without windows (Quillet --new-system) run by one user of
// the shop in a folder of the shop's, while another member of the shop's
// group puts a folder of theirs in the build's place, or renames the folder
// the run builds in away and puts a link to a folder of the installer's at
// its name: the run builds in, and empties, only the folder it made (or the
// empty one it was given) as it opened it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "setup/installation_fixture.h"
#include "support/kill_at_call.h"
#include "support/members_link_at_every_call.h"
#include "support/required_tools.h"
#include "support/run_held_at_hand_over.h"
#include "support/shop_users.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// The shop's place (the member may write it), the installer's home with a
// private folder, and media every user may read.
class MembersAroundANewSystem {
 public:
  explicit MembersAroundANewSystem(const ShopUsers& users) : users_(users) {
    installer_ = ShopUsers::IdOf(users.First());
    EXPECT_EQ(::chmod(place_.Path().c_str(), 0755), 0);
    EXPECT_EQ(::chmod(media_.folder.Path().c_str(), 0755), 0);
    EXPECT_EQ(::mkdir(Shop().c_str(), 0755), 0);
    GiveTreeToShop(Shop(), installer_, users.GroupId());
    EXPECT_EQ(::mkdir(InstallersHome().c_str(), 0700), 0);
    EXPECT_EQ(::mkdir(Private().c_str(), 0700), 0);
    WriteFileBytes(Private() + "/Keep.Txt", "kept");
    for (const std::string& item : {InstallersHome(), Private(), Private() + "/Keep.Txt"})
      EXPECT_EQ(::chown(item.c_str(), installer_, static_cast<gid_t>(-1)), 0) << item;
  }

  std::string Shop() const { return place_ / "Shop"; }
  std::string System() const { return Shop() + "/System"; }
  std::string InstallersHome() const { return place_ / "home-installer"; }
  std::string MembersHome() const { return place_ / "home-member"; }
  std::string Private() const { return InstallersHome() + "/Private"; }
  const std::string& Media() const { return media_.folder.Path(); }
  void BreakTheMedia() const { WriteFileBytes(media_.folder / "Sample-S.Morvane", "not an archive"); }

  // The shop's empty folder made ready for the system, as README's steps make it.
  void PrepareTheEmptyFolder() const {
    ASSERT_EQ(::mkdir(System().c_str(), 0755), 0);
    GiveTreeToShop(System(), installer_, users_.GroupId());
  }
  // Everything in the shop's place gone again.
  void Clear() const {
    for (const auto& entry : fs::directory_iterator(Shop())) fs::remove_all(entry.path());
  }

  ShopUsers::Run Install(const QStringList& more = {}) const {
    return ShopUsers::RunAs(
        users_.First(), InstallersHome(), KV_TEST_HELPERS_DIR "/kv_new_system",
        QStringList{QString::fromStdString(Media()), QString::fromStdString(System())} + more, 120000);
  }

 private:
  const ShopUsers& users_;
  uid_t installer_ = 0;
  TempFolder place_;
  InstallationMedia media_;
};

// A folder a member made in the build's place (open to all, with a mark of
// an installation nobody holds) is never built in nor emptied: the run
// refuses it, naming the member, and it stays as the member left it.
TEST(NewSystemOfMembers, AFolderAMemberMadeInTheBuildsPlaceIsRefusedNamingThem) {
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
  const MembersAroundANewSystem shop(users);
  const std::string partial = shop.System() + ".partial";
  const ShopUsers::Run made =
      ShopUsers::RunAs(users.Second(), shop.MembersHome(), "/bin/sh",
                       {"-c",
                        "mkdir \"$1\" && chmod 2777 \"$1\" && : > \"$1/Quillet-New-System.Lck\" && "
                        "chmod 666 \"$1/Quillet-New-System.Lck\"",
                        "sh", QString::fromStdString(partial)},
                       60000);
  ASSERT_EQ(made.exitCode, 0) << made.errors;
  const auto membersBefore = EveryNameBelow(partial);

  const ShopUsers::Run run = shop.Install();
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  EXPECT_NE(run.errors.find("the folder " + partial + " is in the way"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("It belongs to " + users.Second() + ", not to you.  Ask them to move it away"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(EveryNameBelow(partial), membersBefore);
  EXPECT_FALSE(fs::exists(fs::symlink_status(shop.System())));
  struct stat status {};
  ASSERT_EQ(::stat(partial.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, ShopUsers::IdOf(users.Second()));
  EXPECT_EQ(status.st_mode & 07777, 02777u);
}

// A run whose media break part-way, held at its first opens, after it made
// and marked its folder, at its clean-up's first, middle and last folder
// removals and at its last file deletion, while the member renames the
// folder it builds in (FOLDER.partial, or the shop's empty folder it was
// given) away and puts a link to the installer's private folder at its
// name: the private folder keeps all it held, and the run ends refused.
TEST(NewSystemOfMembers, AMembersLinkAtTheFolderItBuildsInLeadsNeitherTheBuildNorTheCleanUpAnywhere) {
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
  const MembersAroundANewSystem shop(users);
  shop.BreakTheMedia();
  const auto privateBefore = EveryNameBelow(shop.Private());
  const std::string handOver = shop.Shop() + "/../handover";
  for (const bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "into the shop's empty folder" : "into a folder of its own beside the name");
    const std::string swapped = prepared ? shop.System() : shop.System() + ".partial";
    shop.Clear();
    if (prepared) shop.PrepareTheEmptyFolder();
    const ShopUsers::Run counted = shop.Install({"unlink", "-1"});
    ASSERT_EQ(counted.exitCode, 1) << counted.errors;
    const std::map<std::string, int> calls =
        CallCountsOf(counted.output.substr(counted.output.rfind("done")));
    const int removals = calls.at("rmdir");
    ASSERT_GT(removals, 2) << counted.output;
    const std::vector<std::pair<std::string, int>> holds = {{"open", 0},
                                                            {"open", 1},
                                                            {"open", 2},
                                                            {"open", 3},
                                                            {"mkdir", 1},
                                                            {"rmdir", 0},
                                                            {"rmdir", removals / 2},
                                                            {"rmdir", removals - 1},
                                                            {"unlink", calls.at("unlink") - 1}};
    for (const auto& [kind, at] : holds) {
      SCOPED_TRACE("held before " + kind + " " + std::to_string(at));
      shop.Clear();
      if (prepared) shop.PrepareTheEmptyFolder();
      fs::remove_all(handOver);
      ASSERT_EQ(::mkdir(handOver.c_str(), 0777), 0);
      ASSERT_EQ(::chmod(handOver.c_str(), 0777), 0);
      const ShopUsers::Run ran = RunWithMembersActAtHandOver(
          users.First(), shop.InstallersHome(), KV_TEST_HELPERS_DIR "/kv_new_system",
          {QString::fromStdString(shop.Media()), QString::fromStdString(shop.System()),
           QString::fromStdString("hold:" + kind), QString::number(at), QString::fromStdString(handOver)},
          handOver, "came to " + kind + " " + std::to_string(at), [&] {
            const ShopUsers::Run member = ShopUsers::RunAs(
                users.Second(), shop.MembersHome(), "/bin/sh",
                {"-c", "{ [ ! -e \"$1\" ] || mv \"$1\" \"$1 moved\"; } && ln -s \"$2\" \"$1\"", "sh",
                 QString::fromStdString(swapped), QString::fromStdString(shop.Private())},
                60000);
            EXPECT_EQ(member.exitCode, 0) << member.errors;
          });
      EXPECT_TRUE(ran.ended) << ran.errors;
      EXPECT_EQ(ran.exitCode, 1) << ran.errors;
      EXPECT_EQ(EveryNameBelow(shop.Private()), privateBefore) << ran.errors;
      EXPECT_NE(ran.errors.find("could not be installed"), std::string::npos) << ran.errors;
      // The folder left its name at every hold, and the run says so.
      EXPECT_TRUE(ran.errors.find(" was moved away or replaced ") != std::string::npos ||
                  ran.errors.find("it is a link or no folder any more") != std::string::npos)
          << ran.errors;
      std::cout << kind << " " << at << ": the run said: " << ran.errors.substr(0, 600) << std::endl;
    }
  }
}

}  // namespace
}  // namespace kv::test
