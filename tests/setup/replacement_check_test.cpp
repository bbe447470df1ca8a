// What setup may replace over an existing system, asked of the kernel as
// the user who runs it: the programs must be that user's, the other files it
// writes writable, the files it deletes deletable (a sticky folder keeps
// another user's). The test acts as user 65534 (its groups stay root's, so
// group 0 stands for the shop's group) over items of another user.
#include "setup/replacement_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "setup/installation_fixture.h"
#include "support/required_tools.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

constexpr uid_t kInstalling = 65534;
constexpr uid_t kOtherUser = 64131;  // no entry in the password database

class ReplacementCheck : public ::testing::Test {
 public:
  void SetUp() override {
    if (::geteuid() != 0)
      KV_SKIP_OR_FAIL_FOR_MISSING_TOOL("needs root to act as one user over another's files");
    ASSERT_EQ(::chmod(place_.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(media_.folder.Path().c_str(), 0755), 0);
  }

  // The user's own system: folders the group's, setgid, group 0 here.
  void LayOutSystem() {
    ASSERT_EQ(::mkdir(target_.c_str(), 02775), 0);
    for (const char* folder : {"Oru64", "Document"})
      ASSERT_EQ(::mkdir((target_ + "/" + folder).c_str(), 02775), 0);
    for (const char* file : {"Oru.Exe", "Oru64/Oru64.Exe", "Ver.Txt", "Document/UserGuide.Htm", "Old.Dll"})
      WriteFileBytes(target_ + "/" + file, "installed");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(target_))
      ASSERT_EQ(::lchown(entry.path().c_str(), kInstalling, 0), 0);
    ASSERT_EQ(::chown(target_.c_str(), kInstalling, 0), 0);
  }

  std::vector<TItemNotReplaceable> CheckAsTheInstallingUser() {
    EXPECT_EQ(::seteuid(kInstalling), 0);
    std::vector<TItemNotReplaceable> items = ItemsSetupMayNotReplace(media_.folder.Path(), target_);
    EXPECT_EQ(::seteuid(0), 0);
    return items;
  }

  void GiveToOtherUser(const std::string& name, mode_t mode) {
    const std::string path = name.empty() ? target_ : target_ + "/" + name;
    ASSERT_EQ(::chown(path.c_str(), kOtherUser, 0), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }

  InstallationMedia media_;
  TempFolder place_;
  std::string target_ = place_ / "Morvane";
};

TEST_F(ReplacementCheck, WhatAnotherUserKeepsIsNamedWithItsOwnerAndTheReason) {
  const std::string owner = "user " + std::to_string(kOtherUser);
  const struct {
    const char* what;
    std::function<void(ReplacementCheck&)> arrange;
    std::vector<TItemNotReplaceable> refused;
  } cases[] = {
      {"the user's own system", [](ReplacementCheck&) {}, {}},
      {"a program folder another user installed, group-writable",
       [](ReplacementCheck& t) { t.GiveToOtherUser("Oru64", 02775); },
       {{target_ + "/Oru64", owner, "not yours"}}},
      {"a file of the guide the group may write",
       [](ReplacementCheck& t) { t.GiveToOtherUser("Document/UserGuide.Htm", 0664); },
       {}},
      {"a file of the guide only its owner may write",
       [](ReplacementCheck& t) { t.GiveToOtherUser("Document/UserGuide.Htm", 0644); },
       {{target_ + "/Document/UserGuide.Htm", owner, "Permission denied"}}},
      {"an old program of another user in the group's folder",
       [](ReplacementCheck& t) { t.GiveToOtherUser("Old.Dll", 0644); },
       {}},
      {"an old program of another user in a sticky folder",
       [](ReplacementCheck& t) {
         t.GiveToOtherUser("Old.Dll", 0644);
         t.GiveToOtherUser("", 01777);
       },
       {{target_ + "/Old.Dll", owner, "Operation not permitted"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LayOutSystem();
    c.arrange(*this);
    EXPECT_EQ(CheckAsTheInstallingUser(), c.refused);
    std::filesystem::remove_all(target_);
  }
}

}  // namespace
}  // namespace kv::test
