// The system's in-use lock: the running programs' shared holds and the
// setup's and uninstaller's test. Open-file-description locks of two opens
// meet within one process as between two, so one test program plays both.
#include "hold/system_in_use.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "files/retry_policy.h"
#include "platform/posix_environment.h"
#include "shared/kv_error.h"
#include "support/bindfs_mount.h"
#include "support/fake_sleeper.h"
#include "support/required_tools.h"
#include "support/shop_users.h"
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

TEST(SystemInUseTest, TheFolderOfLeasesAndEachLeaseAreOpenToTheGroupWhateverTheUmask) {
  TempFolder system;
  const mode_t old = umask(077);
  SystemInUseLock program;
  const bool held = program.HoldShared(system.Path());
  umask(old);
  ASSERT_TRUE(held);
  struct stat st {};
  ASSERT_EQ(stat(SystemInUseFilePath(system.Path()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0770u);
  std::vector<std::string> leases;
  for (const auto& entry : std::filesystem::directory_iterator(SystemInUseFilePath(system.Path()))) {
    leases.push_back(entry.path().string());
    ASSERT_EQ(stat(leases.back().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
  }
  EXPECT_EQ(leases.size(), 1u);
}

// What a member may put at InUse.Lck: a link, a FIFO, a file with bytes. The test
// tells it naming the file, every time, rather than call the system in use
// for good; nothing is followed, no program holds it, nothing waits on the
// FIFO.
TEST(SystemInUseTest, ANameThatIsNoFileIsToldNamingItAndNeverHeld) {
  TempFolder elsewhere;
  const std::string target = elsewhere / "target";
  const std::vector<std::pair<const char*, std::function<int(const std::string&)>>> planted = {
      {"a link", [&](const std::string& at) { return symlink(target.c_str(), at.c_str()); }},
      {"a FIFO", [](const std::string& at) { return mkfifo(at.c_str(), 0666); }},
      {"a file with bytes",
       [](const std::string& at) {
         WriteFileBytes(at, "a member's");
         return 0;
       }},
  };
  for (const auto& [name, make] : planted) {
    SCOPED_TRACE(name);
    TempFolder system;
    const std::string path = SystemInUseFilePath(system.Path());
    ASSERT_EQ(make(path), 0);
    SystemInUseLock program;
    EXPECT_FALSE(program.HoldShared(system.Path()));
    EXPECT_FALSE(program.HoldExclusive(system.Path()));
    for (int test = 0; test < 2; ++test) {
      try {
        (void)FindSystemUse(system.Path());
        ADD_FAILURE() << "an answer";
      } catch (const KvError& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
      }
    }
    EXPECT_NE(access(target.c_str(), F_OK), 0) << "the link's target was created";
  }
}

// A program that starts while setup's test holds the system waits for it
// (through the file layer's pauses) and holds the system once the test lets
// go; one that the test, or a removal, keeps out through every pause holds
// nothing and is told so.
TEST(SystemInUseTest, AProgramStartingDuringATestHoldsOnceItEndsAndIsToldWhenItLasts) {
  TempFolder system;
  SystemInUseLock setup;
  ASSERT_TRUE(setup.HoldExclusive(system.Path()));
  SystemInUseLock program;
  {
    FakeSleeper sleeper;
    sleeper.After(2, [&] { setup.Release(); });
    EXPECT_EQ(program.HoldSharedForProgram(system.Path()), TProgramHold::Held);
    EXPECT_EQ(sleeper.Count(), 2);
  }
  EXPECT_FALSE(SystemIsNotInUse(system.Path()));
  program.Release();

  ASSERT_TRUE(setup.HoldExclusive(system.Path()));
  {
    FakeSleeper sleeper;
    EXPECT_EQ(program.HoldSharedForProgram(system.Path()), TProgramHold::HeldBySetupOrRemoval);
    EXPECT_EQ(sleeper.Count(), RetryPolicy::Defaults().attempts - 1);
  }
  EXPECT_FALSE(program.Held());
  // Once the removal gave up, the program's next look takes the hold.
  setup.Release();
  EXPECT_TRUE(program.RenewIfLost());
  EXPECT_FALSE(SystemIsNotInUse(system.Path()));
}

// A program whose lease went from under it (another way in broke it while
// the machine slept) makes a new one at its next look, and the system is in
// use again.
TEST(SystemInUseTest, AProgramWhoseLeaseWentMakesANewOne) {
  TempFolder system;
  SystemInUseLock program;
  ASSERT_EQ(program.HoldSharedForProgram(system.Path()), TProgramHold::Held);
  EXPECT_TRUE(program.RenewIfLost());
  std::filesystem::remove_all(SystemInUseFilePath(system.Path()));
  EXPECT_TRUE(SystemIsNotInUse(system.Path()));
  EXPECT_TRUE(program.RenewIfLost());
  EXPECT_FALSE(SystemIsNotInUse(system.Path()));
  program.Release();
  EXPECT_TRUE(SystemIsNotInUse(system.Path()));
}

// Setup's test through a view of the folder, as through another computer's
// client, sees a program that runs through the folder itself, and the
// other way round; nothing of the program's is deleted by the look.
TEST(SystemInUseTest, AProgramIsSeenThroughEveryWayIn) {
  FakeSleeper sleeper;
  TempFolder system, mountPlace;
  BindfsMount view(system.Path(), mountPlace / "View");
  if (!view.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view.SkipReason());
  for (const bool runsInView : {false, true}) {
    SCOPED_TRACE(runsInView ? "the program runs through the view" : "the program runs through the folder");
    SystemInUseLock program;
    ASSERT_EQ(program.HoldSharedForProgram(runsInView ? view.Path() : system.Path()), TProgramHold::Held);
    EXPECT_EQ(FindSystemUse(runsInView ? system.Path() : view.Path()), TSystemUse::InUse);
    EXPECT_TRUE(program.RenewIfLost());
    program.Release();
    EXPECT_EQ(FindSystemUse(runsInView ? system.Path() : view.Path()), TSystemUse::NotInUse);
  }
}

// A program kept out through every wait by the claim that setup's test and
// the uninstaller take is told who holds it, whoever that is: a program of
// this user's, or one of another member's on another computer (its lease
// renewed there, and the name in the lease's own name not the owner's: the
// place shows who made it). Once nobody holds it, nobody is named.
TEST(SystemInUseTest, AProgramKeptOutIsToldWhoHoldsTheClaimOfSetupAndTheUninstaller) {
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
  TempFolder system;
  const std::string claim = system / "InUseTest.Lck";
  const std::string me = posix::UserNameOfId(posix::EffectiveUserId());
  ASSERT_FALSE(me.empty());
  struct Case {
    const char* holder;
    std::function<void(SystemInUseLock&)> take;
    std::string told;
  };
  const Case cases[] = {
      {"a program of this user's",
       [&](SystemInUseLock& setup) { ASSERT_TRUE(setup.HoldExclusive(system.Path())); }, me},
      {"another member's program on another computer",
       [&](SystemInUseLock&) {
         ASSERT_EQ(::mkdir(claim.c_str(), 0770), 0);
         const std::string lease = claim + "/H.0000000000000000.0123456789abcdef." + users.First();
         WriteFileBytes(lease, "Kelvatro hold\r\n");
         ASSERT_EQ(::chown(lease.c_str(), ShopUsers::IdOf(users.Second()), users.GroupId()), 0);
       },
       users.Second()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder);
    SystemInUseLock setup;
    c.take(setup);
    SystemInUseLock program;
    {
      FakeSleeper sleeper;
      EXPECT_EQ(program.HoldSharedForProgram(system.Path()), TProgramHold::HeldBySetupOrRemoval);
    }
    EXPECT_EQ(SystemTestClaimHeldText(system.Path()),
              "Kelvatro cannot be started now: " + c.told +
                  " holds this Kelvatro system with the claim that setup and the uninstaller take while they "
                  "work on it (" +
                  claim + ").  Please try again once " + c.told + " has let it go.");
    setup.Release();
    std::filesystem::remove_all(claim);
    EXPECT_EQ(
        SystemTestClaimHeldText(system.Path()),
        "Kelvatro cannot be started now: the claim that setup and the uninstaller take while they work on "
        "this Kelvatro system (" +
            claim + ") stayed held while Kelvatro waited.  Please try again once it has been let go.");
  }
}

}  // namespace
}  // namespace kv::test
