// The main program keeps its system in use for as long as its window is
// open, so that the setup program and the uninstaller leave it alone: taken
// once setup's test lets go, refused while setup or a removal keeps it, and
// made again when it was deleted under the running program.
#include <unistd.h>

#include <QTimer>
#include <filesystem>
#include <system_error>

#include "hold/system_in_use.h"
#include "main/main_window_fixture.h"
#include "platform/posix_environment.h"

namespace kv::test {
namespace {

TEST_F(MainWindowTest, TheSystemIsInUseWhileTheWindowIsOpen) {
  SeedQuietSettings();
  EXPECT_TRUE(SystemIsNotInUse(root.Path()));
  StartWithoutAJob(LauncherEnvironment());
  EXPECT_FALSE(SystemIsNotInUse(root.Path()));
  window->close();
  window.reset();
  EXPECT_TRUE(SystemIsNotInUse(root.Path()));
}

// A start during setup's in-use test waits for it, and then holds.
TEST_F(MainWindowTest, AStartDuringSetupsTestHoldsTheSystemOnceTheTestLetsGo) {
  SeedQuietSettings();
  SystemInUseLock setup;
  ASSERT_TRUE(setup.HoldExclusive(root.Path()));
  sleeper.After(1, [&] { setup.Release(); });
  StartWithoutAJob(LauncherEnvironment());
  EXPECT_FALSE(window->AbortApp());
  EXPECT_FALSE(SystemIsNotInUse(root.Path()));
}

// A start that setup or a removal keeps out through every wait is told why
// and closes, holding nothing.
TEST_F(MainWindowTest, AStartThatSetupKeepsOutIsToldAndCloses) {
  ScriptedUserMessages messages;
  SystemInUseLock removal;
  ASSERT_TRUE(removal.HoldExclusive(root.Path()));
  window = std::make_unique<TfrmMain>(LauncherEnvironment());
  EXPECT_TRUE(window->AbortApp());
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{SystemTestClaimHeldText(
                                  root.Path(), posix::UserNameOfId(posix::EffectiveUserId()))});
  window->show();
  ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
  removal.Release();
  EXPECT_TRUE(SystemIsNotInUse(root.Path()));
}

// A test through a view of the folder deleted the program's lease and the
// folder of leases InUse.Lck: the program's next look makes them again.
TEST_F(MainWindowTest, AnInUseFileDeletedUnderTheProgramIsMadeAgain) {
  SeedQuietSettings();
  StartWithoutAJob(LauncherEnvironment());
  std::error_code error;
  ASSERT_GE(std::filesystem::remove_all(SystemInUseFilePath(root.Path()), error), 2u) << error.message();
  EXPECT_TRUE(SystemIsNotInUse(root.Path()));
  auto* look = window->findChild<QTimer*>(QStringLiteral("tmrSystemHold"));
  ASSERT_NE(look, nullptr);
  EXPECT_TRUE(look->isActive());
  ASSERT_TRUE(QMetaObject::invokeMethod(look, "timeout"));
  EXPECT_FALSE(SystemIsNotInUse(root.Path()));
}

}  // namespace
}  // namespace kv::test
