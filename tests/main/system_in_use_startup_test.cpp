// The main program keeps its system in use for as long as its window is
// open, so that the setup program and the uninstaller leave it alone.
#include "main/main_window_fixture.h"
#include "shared/system_in_use.h"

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

}  // namespace
}  // namespace kv::test
