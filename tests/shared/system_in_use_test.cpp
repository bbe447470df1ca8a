// The system's in-use lock: the running programs' shared holds and the
// setup's and uninstaller's test. Open-file-description locks of two opens
// meet within one process as between two, so one test program plays both.
#include "shared/system_in_use.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_folder.h"

namespace kv::test {
namespace {

TEST(SystemInUseTest, SharedHoldsCoexistAndEachKeepsTheSystemInUseUntilTheLastIsGone) {
  TempFolder system;
  EXPECT_TRUE(SystemIsNotInUse(system.Path()));
  // The test does not leave a lock file behind.
  EXPECT_NE(access(SystemInUseFilePath(system.Path()).c_str(), F_OK), 0);

  SystemInUseLock launcher, mainProgram;
  ASSERT_TRUE(launcher.HoldShared(system.Path()));
  ASSERT_TRUE(mainProgram.HoldShared(system.Path() + "/"));
  EXPECT_FALSE(SystemIsNotInUse(system.Path()));
  launcher.Release();
  EXPECT_FALSE(SystemIsNotInUse(system.Path()));
  mainProgram.Release();
  EXPECT_TRUE(SystemIsNotInUse(system.Path()));
}

TEST(SystemInUseTest, AnExclusiveHoldKeepsProgramsOutAndFailsWhileOneRuns) {
  TempFolder system;
  SystemInUseLock setup;
  ASSERT_TRUE(setup.HoldExclusive(system.Path()));
  SystemInUseLock program;
  EXPECT_FALSE(program.HoldShared(system.Path()));
  EXPECT_FALSE(SystemIsNotInUse(system.Path()));
  setup.Release();

  ASSERT_TRUE(program.HoldShared(system.Path()));
  EXPECT_FALSE(setup.HoldExclusive(system.Path()));
  EXPECT_FALSE(setup.Held());
}

TEST(SystemInUseTest, TheLockFileIsOpenToTheGroupWhateverTheUmask) {
  TempFolder system;
  const mode_t old = umask(077);
  SystemInUseLock program;
  const bool held = program.HoldShared(system.Path());
  umask(old);
  ASSERT_TRUE(held);
  struct stat st {};
  ASSERT_EQ(stat(SystemInUseFilePath(system.Path()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
}

TEST(SystemInUseTest, ALinkInPlaceOfTheLockFileIsNeverFollowedAndCountsAsInUse) {
  TempFolder system, elsewhere;
  const std::string target = elsewhere / "target";
  ASSERT_EQ(symlink(target.c_str(), SystemInUseFilePath(system.Path()).c_str()), 0);
  SystemInUseLock program;
  EXPECT_FALSE(program.HoldShared(system.Path()));
  EXPECT_FALSE(program.HoldExclusive(system.Path()));
  EXPECT_FALSE(SystemIsNotInUse(system.Path()));
  EXPECT_NE(access(target.c_str(), F_OK), 0) << "the link's target was created";
}

}  // namespace
}  // namespace kv::test
