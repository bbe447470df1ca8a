// A job's lock when another member of the shop's group has put something of
// their own at the lock's name, in a job folder the user may write. What the
// user may not look into cannot be judged free: the job is refused and the
// user told whose it is, and it stays. An earlier version's empty lock file
// the user may open, and which nobody holds, is no one's hold: it goes, and
// the job opens.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "store/data_tree.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/required_tools.h"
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
  CreateFolderDirectory(root, 7);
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

}  // namespace
}  // namespace kv::test
