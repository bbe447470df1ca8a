// A job's lock when another member of the shop's group has put something of
// their own at the lock's name, in a job folder the user may write. What the
// user may not look into cannot be judged free: the job is refused and the
// user told whose it is, and it stays. An earlier version's empty lock file
// the user may open, and which nobody holds, is no one's hold: it goes, and
// the job opens. A link at the job's folder's name gets no claim: the
// opening is refused naming it and its owner.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "store/data_tree.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/folder_directory.h"
#include "support/members_link_at_every_call.h"
#include "support/required_tools.h"
#include "support/run_held_at_hand_over.h"
#include "support/shop_users.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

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
  test::CreateFolderDirectory(root, 7);
  WriteEmptyJobTypes(root, 7, 1, 'E');
  GiveTreeToShop(root, ShopUsers::IdOf(users.First()), users.GroupId());
  const std::string lock = JobLockFilePathUnder(root, 7, 1);
  const std::string second = users.Second();

  const struct {
    const char* what;
    bool folder;
    mode_t mode;
    // Empty where the job opens; otherwise what follows the reason.
    std::string told;
  } cases[] = {
      // Whether an earlier version's holder has it open cannot be asked by
      // a user who may not open it.
      {"an empty file for its owner only", false, 0600,
       "The file at that name belongs to " + second + ", not to you, and may not be opened by you: ask " +
           second + ", or the system's administrator, to delete it."},
      // No lease in it can be asked, nor one of ours made: neither held by
      // another user nor free.
      {"a folder for its owner only", true, 0700,
       "The folder at that name belongs to " + second + ", not to you, and may not be opened by you: ask " +
           second + ", or the system's administrator, to delete it."},
      // An earlier version's lock file that nobody holds.
      {"an empty file the group may open", false, 0664, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.folder)
      ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0);
    else
      WriteFileBytes(lock, "");
    ASSERT_EQ(::chown(lock.c_str(), ShopUsers::IdOf(second), users.GroupId()), 0);
    ASSERT_EQ(::chmod(lock.c_str(), c.mode), 0);

    const ShopUsers::Run run =
        ShopUsers::RunAs(users.First(), place / "home-first", KV_TEST_HELPERS_DIR "/kv_storeop",
                         {"try-lock-told", QString::fromStdString(root), "7", "1"}, 60000);
    EXPECT_TRUE(run.ended);
    if (c.told.empty()) {
      EXPECT_EQ(run.output, "locked\n") << run.errors;
      // Gone with the hold that took its place.
      EXPECT_FALSE(fs::exists(fs::symlink_status(lock)));
      continue;
    }
    EXPECT_NE(run.output.find("told: Job could not be locked."), std::string::npos)
        << run.output << run.errors;
    EXPECT_NE(run.output.find(lock), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Permission denied"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.told), std::string::npos) << run.output;
    EXPECT_EQ(run.output.substr(run.output.size() - 7), "failed\n") << run.output;
    // The member's, left as it was.
    const fs::file_status there = fs::symlink_status(lock);
    EXPECT_EQ(there.type(), c.folder ? fs::file_type::directory : fs::file_type::regular);
    struct stat status {};
    EXPECT_EQ(::lstat(lock.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, ShopUsers::IdOf(second));
    fs::remove(lock);
  }
}

// Two real users of one shop's group: the second renames the job's folder,
// or Data on its way, aside and puts at its name a link to the same names in
// the first user's own 0700 folder; then the first opens the job. No claim
// is made there, not even for a moment, and the opening is refused naming
// the link and its owner, the second user.
TEST(JobLocksOfMembers, AMembersLinkAtTheJobsFolderGetsNoClaimAndIsToldWithItsOwner) {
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
    test::CreateFolderDirectory(root, 7);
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

// Two real users of one shop's group: while the first holds the job open,
// the second renames the job's folder, or Data on its way, aside and puts at
// its name a link to what they moved. The first then closes the job: its
// lock is let go, and nothing is deleted or changed through the link, so the
// claim stays where the folder now lies, with the lease in it as it was
// (closed, it keeps nobody out).
TEST(JobLocksOfMembers, AMembersLinkPutAtTheJobsFolderWhileItIsOpenGetsNothingDeletedAtItsClosing) {
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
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
    const std::string handOver = place / "handover";
    ASSERT_EQ(::mkdir(handOver.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(handOver.c_str(), 0777), 0);
    const std::string name = root + "/" + at;
    const std::string claim = JobLockFilePathUnder(root, 7, 1);
    // Where the claim lies once the member moved the folder on its way.
    const std::string movedClaim = name + " moved" + claim.substr(name.size());
    std::map<std::string, std::string> claimBefore;

    const ShopUsers::Run run = RunWithMembersActAtHandOver(
        users.First(), place / "home-first", KV_TEST_HELPERS_DIR "/kv_storeop",
        {"hold-lock-at", QString::fromStdString(root), "7", "1", QString::fromStdString(handOver)}, handOver,
        "held the job's lock", [&] {
          const ShopUsers::Run member =
              ShopUsers::RunAs(users.Second(), place / "home-second", "/bin/sh",
                               {"-c", "mv \"$1\" \"$1 moved\" && ln -s \"$1 moved\" \"$1\"", "sh",
                                QString::fromStdString(name)},
                               60000);
          ASSERT_EQ(member.exitCode, 0) << member.errors;
          claimBefore = EveryNameBelow(movedClaim);
        });
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.output, "locked\nunlocked\n") << run.errors;
    ASSERT_EQ(claimBefore.size(), 1u);
    ASSERT_TRUE(fs::is_directory(fs::symlink_status(movedClaim)));
    EXPECT_EQ(EveryNameBelow(movedClaim), claimBefore);
    EXPECT_TRUE(fs::is_symlink(name));
  }
}

}  // namespace
}  // namespace kv::test
