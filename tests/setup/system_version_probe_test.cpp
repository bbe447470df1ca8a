// The drive probe in a child process: its answer, and a child that hangs.
#include "setup/system_version_probe.h"

#include <gtest/gtest.h>

#include <sstream>

#include "maintenance/new_system_folder.h"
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

}  // namespace
}  // namespace kv::test
