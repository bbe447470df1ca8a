// The three places the version text of this build is read: the title
// screen shows it whole, the restore's refusal names the release without
// its last character, and the whole-system backup's archive name carries it
// without its point. Each must read right for the text the media carry.
#include <gtest/gtest.h>

#include <ctime>

#include "files/system_folder.h"
#include "maintenance/folder_restore.h"
#include "maintenance/new_system_folder.h"
#include "setup/whole_system_backup.h"

namespace kv::test {
namespace {

TEST(VersionTexts, EachPlaceReadsTheReleaseOfThisBuild) {
  const TSystemVersion version = ThisBuildsSystemVersion();
  ASSERT_EQ(version.Version, 172);
  std::tm time{};
  time.tm_year = 2026 - 1900;
  time.tm_mon = 0;
  time.tm_mday = 6;
  time.tm_wday = 2;
  time.tm_hour = 9;
  time.tm_min = 5;
  const std::string refusal =
      RestoreRefusalText(ArchiveNameVerdict::NotABackup, version.VersionText, version.Version);
  const struct {
    const char* place;
    std::string text;
    std::string expected;
  } cases[] = {
      {"title screen", VersionCaption(version.VersionText), "64-bit Version 17.2a"},
      {"restore refusal", refusal.substr(refusal.find("Kelvatro Versions"), 51),
       "Kelvatro Versions 8.0 through 17.2.  Such archive f"},
      {"whole-system archive", WholeSystemBackupArchiveName(version.VersionText, time),
       "Oru172aBackupTueJan6of2026at9_05_00_AM.Zip"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected) << c.place;
}

}  // namespace
}  // namespace kv::test
