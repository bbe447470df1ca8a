// The record of who installed a system and the installer's key: a
// reinstallation by the same user keeps its key, another user's makes a new
// one, a record that is no plain file or holds no key is nobody's, and a
// user without a private folder leaves no record behind. The key names the
// folder it was made for and stands while that folder holds its record; a
// copy of the system gets a key of its own when installed over; a key in a
// folder another user controls is none; and a key that cannot be kept
// leaves neither a key nor a record, and says why.
#include "start/installer_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/atomic_file_save.h"
#include "platform/group_access.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "support/fake_sleeper.h"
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
// named someone else; and the installation is told why.
TEST_F(InstallerRecordTest, WithoutAPrivateFolderNoRecordIsLeft) {
  RecordInstallerOfSystem(system);
  ASSERT_TRUE(ReadInstallerRecord(system));
  environment.Set("XDG_CONFIG_HOME", std::nullopt).Set("HOME", std::nullopt);
  EXPECT_EQ(InstallerKeyFolder(), "");
  EXPECT_THROW(RecordInstallerOfSystem(system), KvError);
  EXPECT_EQ(ReadInstallerRecord(system), std::nullopt);
}

// The key file names the folder the key was made for. An installation over
// that folder, by any spelling, keeps the key; one over a copy of the
// system, which carries the record, makes the copy a key of its own.
TEST_F(InstallerRecordTest, TheKeyNamesItsFolderAndACopyInstalledOverGetsAKeyOfItsOwn) {
  RecordInstallerOfSystem(system);
  const std::string key = ReadInstallerRecord(system)->Key;
  const std::string keyFile = HeldInstallerKeyFile(key);
  ASSERT_EQ(ReadFileBytes(keyFile), system + "\r\n");
  const std::string spelling = root / "link to the system";
  ASSERT_EQ(::symlink(system.c_str(), spelling.c_str()), 0);
  RecordInstallerOfSystem(spelling);
  EXPECT_EQ(ReadInstallerRecord(system)->Key, key);
  EXPECT_EQ(KeyCount("ann"), 1u);

  const std::string copy = root / "copy";
  std::filesystem::copy(system, copy, std::filesystem::copy_options::recursive);
  ASSERT_EQ(ReadInstallerRecord(copy)->Key, key);
  RecordInstallerOfSystem(copy);
  const std::string copysKey = ReadInstallerRecord(copy)->Key;
  EXPECT_NE(copysKey, key);
  EXPECT_EQ(ReadFileBytes(HeldInstallerKeyFile(copysKey)), copy + "\r\n");
  EXPECT_EQ(ReadInstallerRecord(system)->Key, key);
  EXPECT_EQ(ReadFileBytes(keyFile), system + "\r\n");
}

// A key of the user's that names the folder with no record naming it (what
// a run broken off before its record, or a member's edit of the record,
// leaves) is taken up by the next installation over the folder, so no key
// is left that no record names; and it is the one the removal finds for the
// folder. A key names the folder absolute, whatever name it was given.
TEST_F(InstallerRecordTest, AKeyWithoutItsRecordIsTakenUpByTheNextInstallationOverItsFolder) {
  RecordInstallerOfSystem(system);
  const std::string key = ReadInstallerRecord(system)->Key;
  const std::string keyFile = HeldInstallerKeyFile(key);
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"the record gone", [&] { ASSERT_EQ(::unlink((system + "/Installer.Txt").c_str()), 0); }},
      {"the record a member edited",
       [&] {
         WriteFileBytes(system + "/Installer.Txt", "User=bob\r\nKey=0123456789abcdef0123456789abcdef\r\n");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    EXPECT_EQ(HeldInstallerKeyFilesNaming(system), std::vector<std::string>{keyFile});
    RecordInstallerOfSystem(system);
    EXPECT_EQ(ReadInstallerRecord(system)->Key, key);
    EXPECT_EQ(KeyCount("ann"), 1u);
  }
  EXPECT_TRUE(HeldInstallerKeyFilesNaming(root / "copy").empty());

  char current[4096];
  ASSERT_NE(::getcwd(current, sizeof current), nullptr);
  EXPECT_EQ(InstallerKeyName("rel/"), std::string(current) + "/rel");
  EXPECT_EQ(InstallerKeyName(system + "/"), system);
}

// The record is the installer's alone, though the system folder passes its
// group's rights on to what is made in it.
TEST_F(InstallerRecordTest, TheRecordIsWritableByItsWriterOnly) {
  ASSERT_EQ(GrantGroupAccessToPath(system), 0);
  SaveFileAtomically(system + "/shared.txt", "a file of the group");
  struct stat st {};
  ASSERT_EQ(::stat((system + "/shared.txt").c_str(), &st), 0);
  ASSERT_NE(st.st_mode & S_IWGRP, 0u) << "the folder passes no group rights on here";
  RecordInstallerOfSystem(system);
  ASSERT_EQ(::stat((system + "/Installer.Txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A key stands for its system while the folder its file names holds a
// record of it: not once that record is gone, names another key, or the
// folder is gone. A record that cannot be looked at is no answer.
TEST_F(InstallerRecordTest, AKeyStandsWhileTheFolderItNamesHoldsItsRecord) {
  FakeSleeper sleeper;
  RecordInstallerOfSystem(system);
  const std::string key = ReadInstallerRecord(system)->Key;
  const std::string keyFile = HeldInstallerKeyFile(key);
  const std::string record = system + "/Installer.Txt";
  const std::string kept = ReadFileBytes(record);
  EXPECT_TRUE(SystemOfInstallerKeyStands(keyFile));
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"its record gone", [&] { std::filesystem::remove(record); }},
      {"its record naming another key",
       [&] { WriteFileBytes(record, "User=ann\r\nKey=0123456789abcdef0123456789abcdef\r\n"); }},
      {"its folder gone", [&] { std::filesystem::rename(system, root / "elsewhere"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    EXPECT_FALSE(SystemOfInstallerKeyStands(keyFile));
    if (std::filesystem::exists(root / "elsewhere")) std::filesystem::rename(root / "elsewhere", system);
    WriteFileBytes(record, kept);
    EXPECT_TRUE(SystemOfInstallerKeyStands(keyFile));
  }
  posix::FaultInjector faults;
  faults.Fail(posix::Call::Status, EACCES, 1 << 30, 0, "Installer.Txt");
  EXPECT_THROW(SystemOfInstallerKeyStands(keyFile), KvError);
}

// A key file counts only in a folder no other user may change, reached
// through none: where the maker's folder or the folder of keys is another
// user's, or a link to one, or the key file is, the user holds no key.
TEST_F(InstallerRecordTest, AKeyInAFolderAnotherUserControlsIsNoKey) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give folders to another user";
  constexpr uid_t kOther = 65534;
  RecordInstallerOfSystem(system);
  const std::string key = ReadInstallerRecord(system)->Key;
  const std::string maker = Config("ann") + "/Morvane";
  const std::string others = root / "other's";
  ASSERT_EQ(::mkdir(others.c_str(), 0755), 0);
  std::filesystem::copy(maker, others + "/Morvane", std::filesystem::copy_options::recursive);
  const auto chownTree = [&](const std::string& path, uid_t owner) {
    ASSERT_EQ(::lchown(path.c_str(), owner, static_cast<gid_t>(-1)), 0) << path;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path))) return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
      ASSERT_EQ(::lchown(entry.path().c_str(), owner, static_cast<gid_t>(-1)), 0) << entry.path();
    }
  };
  chownTree(others + "/Morvane", kOther);
  const std::string backup = root / "own keys";
  std::filesystem::rename(maker, backup);
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"the maker's folder another user's",
       [&] {
         std::filesystem::copy(others + "/Morvane", maker, std::filesystem::copy_options::recursive);
         chownTree(maker, kOther);
       }},
      {"the maker's folder a link to another user's",
       [&] { ASSERT_EQ(::symlink((others + "/Morvane").c_str(), maker.c_str()), 0); }},
      {"the folder of keys another user's",
       [&] {
         std::filesystem::copy(backup, maker, std::filesystem::copy_options::recursive);
         chownTree(KeysOf("ann"), kOther);
       }},
      {"the key file another user's",
       [&] {
         std::filesystem::copy(backup, maker, std::filesystem::copy_options::recursive);
         chownTree(KeysOf("ann") + "/" + key, kOther);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(maker);
    c.make();
    ASSERT_TRUE(std::filesystem::exists(KeysOf("ann") + "/" + key));
    EXPECT_EQ(HeldInstallerKeyFile(key), "");
  }
  std::filesystem::remove_all(maker);
  std::filesystem::rename(backup, maker);
  EXPECT_EQ(HeldInstallerKeyFile(key), KeysOf("ann") + "/" + key);
}

// A key that cannot be kept (its place full) leaves no key and no record,
// not even the one there before, which named someone else; nor does a
// record that cannot be written leave its new key. Each says why.
TEST_F(InstallerRecordTest, AKeyOrRecordThatCannotBeKeptLeavesNeither) {
  FakeSleeper sleeper;
  const std::string record = system + "/Installer.Txt";
  for (const char* full : {"/Installations/", "/.Installer.Txt.~"}) {
    SCOPED_TRACE(full);
    WriteFileBytes(record, "User=bob\r\nKey=0123456789abcdef0123456789abcdef\r\n");
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Open, ENOSPC, 1 << 30, 0, full);
    try {
      RecordInstallerOfSystem(system);
      ADD_FAILURE() << "recorded";
    } catch (const KvError& e) {
      EXPECT_NE(e.Message().find(posix::ErrorText(ENOSPC)), std::string::npos) << e.Message();
    }
    faults.ClearRules();
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_EQ(KeyCount("ann"), 0u);
  }
}

}  // namespace
}  // namespace kv::test
