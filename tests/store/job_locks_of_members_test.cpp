// A job's lock when another member of the shop's group has put a file of
// their own, which only they may open, at the lock's name: the user who
// opens the job is told whose file stands in the way, not only that the
// system refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
  WriteFileBytes(lock, "");
  ASSERT_EQ(::chown(lock.c_str(), ShopUsers::IdOf(users.Second()), users.GroupId()), 0);
  ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);

  const ShopUsers::Run run =
      ShopUsers::RunAs(users.First(), place / "home-first", KV_TEST_HELPERS_DIR "/kv_storeop",
                       {"try-lock-told", QString::fromStdString(root), "7", "1"}, 60000);
  EXPECT_TRUE(run.ended);
  EXPECT_NE(run.output.find("failed"), std::string::npos) << run.output << run.errors;
  EXPECT_NE(run.output.find(lock), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Permission denied"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("The file at that name belongs to " + users.Second() +
                            ", not to you, and may not be opened by you: ask " + users.Second() +
                            ", or the system's administrator, to delete it."),
            std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace kv::test
