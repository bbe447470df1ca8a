// The shipped setup program's installation without windows, run by a real
// user of a shop's group as scripts/run and a shop's administrator run it:
// a folder named relative to where the user stands is installed and keyed
// absolute, with the record the installer's alone; no folder at all is
// refused before anything is made. scripts/test runs this after packaging,
// with KV_MEDIA_FOLDER naming the media.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "files/system_folder.h"
#include "start/installer_record.h"
#include "support/required_tools.h"
#include "support/scoped_environment.h"
#include "support/shop_users.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

TEST(InstalledNewSystem, TheShippedSetupKeysARelativeFolderAbsoluteAndRefusesNoFolder) {
  const char* media = std::getenv("KV_MEDIA_FOLDER");
  if (media == nullptr || *media == '\0')
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL("runs after scripts/package, with KV_MEDIA_FOLDER set");
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
  TempFolder place;
  ASSERT_EQ(::chmod(place.Path().c_str(), 0755), 0);
  const std::string home = place / "home";
  const QString quillet = QString::fromStdString(std::string(media) + "/Quillet");

  const ShopUsers::Run none = ShopUsers::RunAs(users.First(), home, quillet, {"--new-system", ""}, 60000);
  EXPECT_EQ(none.exitCode, 1) << none.errors;
  EXPECT_NE(none.errors.find("No folder was named for the new system"), std::string::npos) << none.errors;
  EXPECT_FALSE(std::filesystem::exists(home + "/.partial"));

  // The user stands in the home (ShopUsers::RunAs starts programs there).
  const ShopUsers::Run relative =
      ShopUsers::RunAs(users.First(), home, quillet, {"--new-system", "shop system"}, 120000);
  ASSERT_EQ(relative.exitCode, 0) << relative.errors;
  const std::string system = home + "/shop system";
  EXPECT_TRUE(IsValidSystemFolder(system));
  const std::optional<TInstallerRecord> record = ReadInstallerRecord(system);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->User, users.First());
  const std::string key = home + "/config/Morvane/Installations/" + record->Key;
  EXPECT_EQ(ReadFileBytes(key), system + "\r\n");
  struct stat st {};
  ASSERT_EQ(::stat((system + "/Installer.Txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ShopUsers::IdOf(users.First()));
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

}  // namespace
}  // namespace kv::test
