// The rights setup gives an installed system: the group works in the data,
// only whoever installs changes the programs, nobody else writes anything.
#include "setup/system_folder_permissions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QApplication>
#include <cerrno>

#include "setup/forms/set_file_permissions_form.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

bool HasDefaultAcl(const std::string& path) {
  return ::getxattr(path.c_str(), "system.posix_acl_default", nullptr, 0) > 0;
}

class SystemFolderPermissionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::umask(old_ = ::umask(0022));
    for (const char* folder : {"Data", "Data/Data_0001", "Oru64", "Shadow", "Shadow/Oru64"})
      ASSERT_EQ(::mkdir((system / folder).c_str(), 0755), 0);
    WriteFileBytes(system / "Data/Data_0001/Ww_0001", "job");
    WriteFileBytes(system / "folders.txt", "folders");
    for (const char* program : {"Oru.Exe", "Remove.Exe", "Oru64/Oru64.Exe", "Shadow/Oru64/Oru64.Exe"}) {
      WriteFileBytes(system / program, "program");
      ASSERT_EQ(::chmod((system / program).c_str(), 0775), 0);
    }
  }
  mode_t old_ = 0;
  TempFolder system;
};

TEST_F(SystemFolderPermissionsTest, TheGroupWritesDataButNotPrograms) {
  ASSERT_EQ(SetSystemFolderPermissions(system.Path()), 0);
  for (const char* data : {"Data/Data_0001/Ww_0001", "folders.txt"}) {
    EXPECT_TRUE(ModeOf(system / data) & S_IWGRP) << data;
    EXPECT_FALSE(ModeOf(system / data) & S_IWOTH) << data;
  }
  for (const char* folder : {"Data", "Data/Data_0001"}) {
    EXPECT_TRUE(ModeOf(system / folder) & S_IWGRP) << folder;
    EXPECT_TRUE(ModeOf(system / folder) & S_ISGID) << folder;
  }
  for (const char* program :
       {"Oru.Exe", "Remove.Exe", "Oru64", "Oru64/Oru64.Exe", "Shadow", "Shadow/Oru64/Oru64.Exe"}) {
    EXPECT_FALSE(ModeOf(system / program) & (S_IWGRP | S_IWOTH)) << program;
    EXPECT_TRUE(ModeOf(system / program) & S_IWUSR) << program;
  }
  // A program folder hands no group writes on to what is copied into it later.
  EXPECT_FALSE(HasDefaultAcl(system / "Oru64"));
  EXPECT_FALSE(HasDefaultAcl(system / "Shadow/Oru64"));
  EXPECT_TRUE(ModeOf(system / "Oru64/Oru64.Exe") & S_IXGRP);
}

TEST_F(SystemFolderPermissionsTest, ALinkNamedLikeAProgramIsNotFollowed) {
  TempFolder outside;
  WriteFileBytes(outside / "Elsewhere.Exe", "someone else's");
  ASSERT_EQ(::chmod((outside / "Elsewhere.Exe").c_str(), 0775), 0);
  ASSERT_EQ(::symlink((outside / "Elsewhere.Exe").c_str(), (system / "Dravik.Exe").c_str()), 0);
  EXPECT_EQ(SetSystemFolderPermissions(system.Path()), ELOOP);
  EXPECT_EQ(ModeOf(outside / "Elsewhere.Exe"), 0775u);
  EXPECT_NE(SystemFolderPermissionsFailureText(system.Path(), ELOOP).find(system.Path()), std::string::npos);
}

TEST_F(SystemFolderPermissionsTest, TheWindowSetsTheRightsAndClosesItself) {
  ScriptedUserMessages messages;
  TfrmSetFilePermissions form;
  form.DestinationDriveAndPath = system.Path();
  form.StartDelayMs = 0;
  EXPECT_FALSE(form.close());  // not before the work has ended
  form.exec();
  EXPECT_TRUE(ModeOf(system / "Data/Data_0001/Ww_0001") & S_IWGRP);
  EXPECT_FALSE(ModeOf(system / "Oru.Exe") & S_IWGRP);
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(SystemFolderPermissionsTest, TheWindowShowsAFailureAndStillCloses) {
  ScriptedUserMessages messages;
  TfrmSetFilePermissions form;
  form.DestinationDriveAndPath = system / "missing";
  form.StartDelayMs = 0;
  form.exec();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(
      messages.Texts()[0].rfind("The file permissions of " + system / "missing" + " could not be set: ", 0),
      0u);
}

}  // namespace
}  // namespace kv::test
