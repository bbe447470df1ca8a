// A job's lock when another member of the shop's group has put a file of
// their own, which only they may open, at the lock's name, or a link at the
// job's folder's name: the user who opens the job is told whose file stands
// in the way, not only that the system refused, and nothing is made where
// the link leads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "shared/lock_file_hold.h"
#include "store/data_tree.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/members_link_at_every_call.h"
#include "support/required_tools.h"
#include "support/shop_users.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

// The file holds bytes: an empty one would be an earlier version's lock
// file, which the opening deletes once nobody holds it.
TEST(JobLocksOfMembers, AMembersFileAtTheLocksNameIsToldWithItsOwner) {
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
  FakeSleeper sleeper;
  TempFolder place;
  ASSERT_EQ(::chmod(place.Path().c_str(), 0755), 0);
  const std::string root = place / "Shop";
  ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((root + "/Data").c_str(), 0755), 0);
  CreateFolderDirectory(root, 7);
  WriteEmptyJobTypes(root, 7, 1, 'E');
  GiveTreeToShop(root, ShopUsers::IdOf(users.First()), users.GroupId());
  const std::string lock = JobLockFilePathUnder(root, 7, 1);
  WriteFileBytes(lock, "theirs");
  ASSERT_EQ(::chown(lock.c_str(), ShopUsers::IdOf(users.Second()), users.GroupId()), 0);
  ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);

  const ShopUsers::Run run =
      ShopUsers::RunAs(users.First(), place / "home-first", KV_TEST_HELPERS_DIR "/kv_storeop",
                       {"try-lock-told", QString::fromStdString(root), "7", "1"}, 60000);
  EXPECT_TRUE(run.ended);
  EXPECT_NE(run.output.find("failed"), std::string::npos) << run.output << run.errors;
  EXPECT_NE(run.output.find(NotALockText(lock, users.Second())), std::string::npos) << run.output;
  EXPECT_EQ(ReadFileBytes(lock), "theirs");
}

// Two real users of one shop's group: the second renames the job's folder,
// or Data on its way, aside and puts at its name a link to the same names in
// the first user's own 0700 folder; then the first opens the job. No claim
// is made there, not even for a moment, and the opening is refused naming
// the link and its owner, the second user.
TEST(JobLocksOfMembers, AMembersLinkAtTheJobsFolderGetsNoClaimAndIsToldWithItsOwner) {
  namespace fs = std::filesystem;
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
  const uid_t opener = ShopUsers::IdOf(users.First());
  for (const std::string at : {"Data/Data_0007", "Data"}) {
    SCOPED_TRACE("a link at " + at);
    TempFolder place;
    ASSERT_EQ(::chmod(place.Path().c_str(), 0755), 0);
    const std::string shared = place / "Shared";
    const std::string root = shared + "/Shop";
    fs::create_directories(GetFolderDirectory(root, 7));
    CreateFolderDirectory(root, 7);
    WriteEmptyJobTypes(root, 7, 1, 'E');
    GiveTreeToShop(shared, 0, users.GroupId());

    const std::string home = place / "home-first";
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(::chown(home.c_str(), opener, static_cast<gid_t>(-1)), 0);
    const std::string mine = home + "/Mine";
    fs::create_directories(GetFolderDirectory(mine, 7));
    for (const auto& entry : fs::recursive_directory_iterator(mine))
      ASSERT_EQ(::lchown(entry.path().c_str(), opener, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chown(mine.c_str(), opener, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(mine.c_str(), 0700), 0);
    const std::string minesFolder = GetFolderDirectory(mine, 7);
    struct stat before {};
    ASSERT_EQ(::stat(minesFolder.c_str(), &before), 0);
    const auto minesBefore = EveryNameBelow(mine);

    const std::string name = root + "/" + at;
    const ShopUsers::Run member =
        ShopUsers::RunAs(users.Second(), place / "home-second", "/bin/sh",
                         {"-c", "mv \"$1\" \"$1 moved\" && ln -s \"$2\" \"$1\"", "sh",
                          QString::fromStdString(name), QString::fromStdString(mine + "/" + at)},
                         60000);
    ASSERT_EQ(member.exitCode, 0) << member.errors;

    const ShopUsers::Run run =
        ShopUsers::RunAs(users.First(), home, KV_TEST_HELPERS_DIR "/kv_storeop",
                         {"try-lock-told", QString::fromStdString(root), "7", "1"}, 60000);
    EXPECT_TRUE(run.ended);
    EXPECT_NE(run.output.find("failed"), std::string::npos) << run.output << run.errors;
    EXPECT_NE(run.output.find("The job's folder " + GetFolderDirectory(root, 7) +
                              " could not be opened: a link stands at "),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("It belongs to " + users.Second() + ".  Ask " + users.Second() +
                              " or the administrator of the computer to remove it."),
              std::string::npos)
        << run.output;
    struct stat after {};
    ASSERT_EQ(::stat(minesFolder.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(EveryNameBelow(mine), minesBefore);
  }
}

}  // namespace
}  // namespace kv::test
