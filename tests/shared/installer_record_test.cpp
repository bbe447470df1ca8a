// The record of who installed a system and the installer's key: a
// reinstallation by the same user keeps its key, another user's makes a new
// one, a record that is no plain file or holds no key is nobody's, and a
// user without a private folder leaves no record behind.
#include "shared/installer_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/posix_environment.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

class InstallerRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(system.c_str(), 0755), 0);
    environment.Set("XDG_CONFIG_HOME", Config("ann"));
  }
  std::string Config(const std::string& user) const { return root / (user + " config"); }
  std::string KeysOf(const std::string& user) const { return Config(user) + "/Morvane/Installations"; }
  std::size_t KeyCount(const std::string& user) const {
    std::size_t count = 0;
    if (std::filesystem::exists(KeysOf(user)))
      for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(KeysOf(user))) ++count;
    return count;
  }

  TempFolder root;
  std::string system = root / "Morvane";
  ScopedEnvironment environment;
};

TEST_F(InstallerRecordTest, TheInstallerHoldsTheKeyOfTheRecordAndKeepsItWhenInstallingAgain) {
  EXPECT_EQ(ReadInstallerRecord(system), std::nullopt);
  RecordInstallerOfSystem(system);
  const std::optional<TInstallerRecord> record = ReadInstallerRecord(system);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->User, posix::UserNameOfId(posix::EffectiveUserId()));
  EXPECT_EQ(record->Key.size(), 32u);
  const std::string key = HeldInstallerKeyFile(record->Key);
  EXPECT_EQ(key, KeysOf("ann") + "/" + record->Key);
  EXPECT_EQ(ReadFileBytes(key), system + "\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(KeysOf("ann").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The same user installs again: the same key, no second one.
  RecordInstallerOfSystem(system);
  EXPECT_EQ(ReadInstallerRecord(system)->Key, record->Key);
  EXPECT_EQ(KeyCount("ann"), 1u);

  // Another user installs over it: a key of its own, which the first does
  // not hold.
  environment.Set("XDG_CONFIG_HOME", Config("bob"));
  EXPECT_EQ(HeldInstallerKeyFile(record->Key), "");
  RecordInstallerOfSystem(system);
  const std::string bobs = ReadInstallerRecord(system)->Key;
  EXPECT_NE(bobs, record->Key);
  EXPECT_NE(HeldInstallerKeyFile(bobs), "");
  environment.Set("XDG_CONFIG_HOME", Config("ann"));
  EXPECT_EQ(HeldInstallerKeyFile(bobs), "");
}

// A record made into something else is nobody's: read without waiting on a
// pipe, without following a link, and no key in it is held. A key that
// is not 32 hexadecimal digits never names a file (no path through it).
TEST_F(InstallerRecordTest, ARecordThatIsNoPlainFileOrHoldsNoKeyIsNobodys) {
  RecordInstallerOfSystem(system);
  const std::string key = ReadInstallerRecord(system)->Key;
  const std::string record = system + "/Installer.Txt";
  const std::string copy = root / "elsewhere";
  std::filesystem::copy_file(record, copy);
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(record.c_str(), 0644), 0); }},
      {"a link to the record", [&] { ASSERT_EQ(::symlink(copy.c_str(), record.c_str()), 0); }},
      {"a path for a key", [&] { WriteFileBytes(record, "User=ann\r\nKey=../Kelvatro.ini\r\n"); }},
      {"a key in capitals",
       [&] { WriteFileBytes(record, "User=ann\r\nKey=" + key.substr(0, 31) + "A\r\n"); }},
      {"too long",
       [&] { WriteFileBytes(record, "User=ann\r\nKey=" + key + "\r\n" + std::string(2000, 'x')); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(record);
    c.make();
    const std::optional<TInstallerRecord> read = ReadInstallerRecord(system);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Key, "");
    EXPECT_EQ(HeldInstallerKeyFile(read->Key), "");
  }
  WriteFileBytes(KeysOf("ann") + "/../Kelvatro.ini", "Location=" + system + "\r\n");
  EXPECT_EQ(HeldInstallerKeyFile("../Kelvatro.ini"), "");
}

// Without a private folder to keep a key in, no record stays: the one there
// named someone else.
TEST_F(InstallerRecordTest, WithoutAPrivateFolderNoRecordIsLeft) {
  RecordInstallerOfSystem(system);
  ASSERT_TRUE(ReadInstallerRecord(system));
  environment.Set("XDG_CONFIG_HOME", std::nullopt).Set("HOME", std::nullopt);
  EXPECT_EQ(InstallerKeyFolder(), "");
  RecordInstallerOfSystem(system);
  EXPECT_EQ(ReadInstallerRecord(system), std::nullopt);
}

}  // namespace
}  // namespace kv::test
