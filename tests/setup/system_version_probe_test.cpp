// The drive probe in a child process: its answer, and a child that hangs.
#include "setup/system_version_probe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <sstream>

#include "maintenance/new_system_folder.h"
#include "platform/posix_io.h"
#include "support/required_tools.h"
#include "support/run_as_nobody.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

const std::string kProbe = std::string(KV_TEST_HELPERS_DIR) + "/kv_probe_system_version";

TEST(SystemVersionProbe, ReadsTheSystemThroughAChild) {
  TempFolder place;
  LayOutNewSystemFolder(place / "Morvane", {172, "1.72", "December 2026"});
  WriteFileBytes(place / "Morvane/Oru.Exe", "launcher");
  const auto probe = ProbeSystemFolder(kProbe, place / "Morvane", 10000);
  ASSERT_TRUE(probe.has_value());
  EXPECT_TRUE(probe->ValidSystemFolder);
  EXPECT_EQ(probe->Version.Version, 172);
  EXPECT_EQ(probe->Version.VersionText, "1.72");
  EXPECT_EQ(probe->Version.ReleaseText, "December 2026");

  const auto none = ProbeSystemFolder(kProbe, place / "Nothing", 10000);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->ValidSystemFolder);
  EXPECT_EQ(none->Version.Version, 0);
}

TEST(SystemVersionProbe, AChildThatDoesNotAnswerIsGivenUp) {
  EXPECT_FALSE(ProbeSystemFolder(kProbe, "hang", 300).has_value());
  EXPECT_FALSE(ProbeSystemFolder("/nonexistent/program", "/srv", 300).has_value());
}

TEST(SystemVersionProbe, TheChildsLines) {
  TempFolder place;
  std::ostringstream out;
  EXPECT_EQ(RunSystemVersionProbe(place / "Morvane", out), 0);
  EXPECT_EQ(out.str(), "0\n0\n\n\n");
}

// A mount this user may not enter (another user's FUSE mount, open only to
// whoever mounted it) is told with the errno of its top level, never as a
// mount that lists no share.
TEST(ShareFolderListing, AMountThisUserMayNotEnterIsToldWithItsError) {
  TempFolder mount;
  {
    posix::FaultInjector faults;
    faults.Fail(posix::Call::ListDirectory, EACCES, 1000, 0, mount.Path());
    std::ostringstream out;
    EXPECT_EQ(RunShareFolderListing(mount.Path(), out), 0);
    EXPECT_EQ(out.str(), "error 13\n");
  }
  // The same through the child, started as another user whom the kernel
  // refuses the folder.
  if (const std::string why = ProgramAsNobody::Unavailable(); !why.empty())
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  TempFolder programs;
  const std::string asNobody = programs / "probe-as-nobody";
  WriteFileBytes(
      asNobody, "#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups " + kProbe + " \"$@\"\n");
  ASSERT_EQ(::chmod(asNobody.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(programs.Path().c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((mount / "127.0.0.1").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((mount / "127.0.0.1/shop").c_str(), 0755), 0);
  for (const mode_t mode : {0755, 0700}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(mount.Path().c_str(), mode), 0);
    const std::optional<TShareFolderListing> listing = ListShareFolders(asNobody, mount.Path(), 10000);
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(listing->Error, mode == 0700 ? EACCES : 0);
    EXPECT_EQ(listing->Folders,
              mode == 0700 ? std::vector<std::string>{} : std::vector<std::string>{mount / "127.0.0.1/shop"});
  }
}

}  // namespace
}  // namespace kv::test
