// The rights setup gives an installed system: the group works in the data,
// only whoever installs writes into the programs and the version file,
// nobody else writes anything. The system folder itself stays the group's,
// so a member can still rename a program and put another in its place.
#include "setup/system_folder_permissions.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QApplication>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <optional>

#include "platform/posix_io.h"
#include "setup/forms/set_file_permissions_form.h"
#include "support/required_tools.h"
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
    WriteFileBytes(system / "Ver.Txt", "172\r\n17.2a\r\nDecember 14, 2026\r\n");
    for (const char* program : {"Oru.Exe", "Remove.Exe", "Oru64/Oru64.Exe", "Shadow/Oru64/Oru64.Exe"}) {
      WriteFileBytes(system / program, "program");
      ASSERT_EQ(::chmod((system / program).c_str(), 0775), 0);
    }
  }
  mode_t old_ = 0;
  TempFolder system;
};

// What a second member of the shop's group (another user, the folder's
// group among its groups) can do to one path, tried as that user in a
// child process. Needs root to become that user.
struct MemberTries {
  bool opensForWriting = false;
  bool renames = false;  // the path renamed away and back
};

std::optional<MemberTries> TryAsAnotherMember(const std::string& path, gid_t group) {
  constexpr uid_t kOtherMember = 64123;
  const std::string aside = path + ".aside";
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    // Only system calls here: the child of a threaded process.
    if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 || ::setuid(kOtherMember) != 0) ::_exit(100);
    int result = 0;
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd >= 0) {
      result |= 1;
      ::close(fd);
    }
    if (::rename(path.c_str(), aside.c_str()) == 0) {
      result |= 2;
      if (::rename(aside.c_str(), path.c_str()) != 0) ::_exit(101);
    }
    ::_exit(result);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) >= 100)
    return std::nullopt;
  return MemberTries{(WEXITSTATUS(status) & 1) != 0, (WEXITSTATUS(status) & 2) != 0};
}

TEST_F(SystemFolderPermissionsTest, TheGroupWritesDataButNotPrograms) {
  ASSERT_EQ(SetSystemFolderPermissions(system.Path()), std::vector<TItemNotSet>{});
  for (const char* data : {"Data/Data_0001/Ww_0001", "folders.txt"}) {
    EXPECT_TRUE(ModeOf(system / data) & S_IWGRP) << data;
    EXPECT_FALSE(ModeOf(system / data) & S_IWOTH) << data;
  }
  for (const char* folder : {"Data", "Data/Data_0001"}) {
    EXPECT_TRUE(ModeOf(system / folder) & S_IWGRP) << folder;
    EXPECT_TRUE(ModeOf(system / folder) & S_ISGID) << folder;
  }
  for (const char* program :
       {"Oru.Exe", "Remove.Exe", "Oru64", "Oru64/Oru64.Exe", "Shadow", "Shadow/Oru64/Oru64.Exe", "Ver.Txt"}) {
    EXPECT_FALSE(ModeOf(system / program) & (S_IWGRP | S_IWOTH)) << program;
    EXPECT_TRUE(ModeOf(system / program) & S_IWUSR) << program;
  }
  // A program folder hands no group writes on to what is copied into it later.
  EXPECT_FALSE(HasDefaultAcl(system / "Oru64"));
  EXPECT_FALSE(HasDefaultAcl(system / "Shadow/Oru64"));
  EXPECT_TRUE(ModeOf(system / "Oru64/Oru64.Exe") & S_IXGRP);
}

// The same rights as another member of the group meets them.
TEST_F(SystemFolderPermissionsTest, ASecondMemberWritesDataButNotIntoAProgram) {
  if (::geteuid() != 0) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL("needs root to act as another member of the group");
  constexpr gid_t kShopGroup = 64120;
  // The tree belongs to the installer (this user) and the shop's group.
  ASSERT_EQ(::chown(system.Path().c_str(), ::geteuid(), kShopGroup), 0);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(system.Path()))
    ASSERT_EQ(::lchown(entry.path().c_str(), ::geteuid(), kShopGroup), 0) << entry.path();
  ASSERT_EQ(::chmod(system.Path().c_str(), 0755), 0);
  ASSERT_EQ(SetSystemFolderPermissions(system.Path()), std::vector<TItemNotSet>{});
  const std::optional<MemberTries> data = TryAsAnotherMember(system / "Data/Data_0001/Ww_0001", kShopGroup);
  if (!data) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL("this machine does not let root act as another user");
  EXPECT_TRUE(data->opensForWriting);
  for (const char* program : {"Oru.Exe", "Oru64/Oru64.Exe", "Shadow/Oru64/Oru64.Exe", "Ver.Txt"}) {
    const std::optional<MemberTries> tries = TryAsAnotherMember(system / program, kShopGroup);
    ASSERT_TRUE(tries) << program;
    EXPECT_FALSE(tries->opensForWriting) << program;
  }
  // What does not hold: the program folders are the installer's, but the
  // system folder stays the group's (users replace the shared files at its
  // root by renaming), so a member can rename a program or the version file
  // there and put another file in its place. Only trusted users belong to
  // the group; this check says so until the folder's rights change.
  for (const char* rootFile : {"Oru.Exe", "Ver.Txt"}) {
    const std::optional<MemberTries> tries = TryAsAnotherMember(system / rootFile, kShopGroup);
    ASSERT_TRUE(tries) << rootFile;
    EXPECT_TRUE(tries->renames) << rootFile;
  }
  const std::optional<MemberTries> inProgramFolder =
      TryAsAnotherMember(system / "Oru64/Oru64.Exe", kShopGroup);
  ASSERT_TRUE(inProgramFolder);
  EXPECT_FALSE(inProgramFolder->renames);
}

// Any member may move a program into a data folder before the step and
// back after it, by its name or another: wherever the step meets a program
// it keeps it writable by its owner only, and the data around it still
// becomes the group's.
TEST_F(SystemFolderPermissionsTest, AProgramMovedIntoTheDataIsNotMadeTheGroupsThere) {
  const struct {
    const char* program;
    const char* movedTo;
    const char* checked;  // below the program's own name
  } cases[] = {
      {"Oru.Exe", "Data/Oru.Exe", ""},
      {"Oru.Exe", "Data/Data_0001/Ww_0002", ""},
      {"Oru64", "Data/Data_0001/Oru64", "/Oru64.Exe"},
      {"Ver.Txt", "Data/Ver.Txt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " moved to " + c.movedTo);
    std::filesystem::rename(system / c.program, system / c.movedTo);
    ASSERT_EQ(SetSystemFolderPermissions(system.Path()), std::vector<TItemNotSet>{});
    std::filesystem::rename(system / c.movedTo, system / c.program);
    for (const std::string item : {std::string(c.program), std::string(c.program) + c.checked}) {
      EXPECT_FALSE(ModeOf(system / item) & (S_IWGRP | S_IWOTH)) << item;
      EXPECT_TRUE(ModeOf(system / item) & S_IWUSR) << item;
    }
    EXPECT_FALSE(HasDefaultAcl(system / "Oru64"));
    EXPECT_TRUE(ModeOf(system / "Data/Data_0001/Ww_0001") & S_IWGRP);
    EXPECT_TRUE(ModeOf(system / "Data/Data_0001") & S_IWGRP);
    // As an earlier release left it: writable by the group.
    const std::string item = system / (std::string(c.program) + c.checked);
    ASSERT_EQ(::chmod(item.c_str(), ModeOf(item) | S_IWGRP), 0);
  }
}

TEST_F(SystemFolderPermissionsTest, ALinkNamedLikeAProgramIsNotFollowed) {
  TempFolder outside;
  WriteFileBytes(outside / "Elsewhere.Exe", "someone else's");
  ASSERT_EQ(::chmod((outside / "Elsewhere.Exe").c_str(), 0775), 0);
  ASSERT_EQ(::symlink((outside / "Elsewhere.Exe").c_str(), (system / "Dravik.Exe").c_str()), 0);
  const std::vector<TItemNotSet> notSet = SetSystemFolderPermissions(system.Path());
  ASSERT_EQ(notSet.size(), 1u);
  EXPECT_EQ(notSet[0].Path, system / "Dravik.Exe");
  EXPECT_EQ(notSet[0].Error, ELOOP);
  EXPECT_EQ(ModeOf(outside / "Elsewhere.Exe"), 0775u);
  // Everything else was set all the same.
  EXPECT_FALSE(ModeOf(system / "Oru64/Oru64.Exe") & S_IWGRP);
  EXPECT_TRUE(ModeOf(system / "Data/Data_0001/Ww_0001") & S_IWGRP);
}

// Another member renames the system folder away and puts a link to a
// private folder of the installer's at its name while setup sets the rights:
// before setup opens the folder, before it enters the first folder below
// and part way through the tree. The rights go to the folder setup opened,
// or setup names the folder as not set, and nothing is ever given through
// the link.
TEST_F(SystemFolderPermissionsTest, AFolderSwappedForALinkMidRunGivesNothingThroughTheLink) {
  TempFolder own;
  ASSERT_EQ(::mkdir((own / "Data").c_str(), 0700), 0);
  WriteFileBytes(own / "Data/Job", "private");
  ASSERT_EQ(::chmod((own / "Data/Job").c_str(), 0600), 0);
  ASSERT_EQ(::chmod(own.Path().c_str(), 0700), 0);
  const std::string path = system.Path();
  const std::string moved = path + " moved";
  bool swapped = false;
  const auto swap = [&] {
    if (swapped) return;
    ASSERT_EQ(::rename(path.c_str(), moved.c_str()), 0);
    ASSERT_EQ(::symlink(own.Path().c_str(), path.c_str()), 0);
    swapped = true;
  };
  // -1: before the folder is opened; n: before the folder below number n
  // (from 0) is entered.
  for (const int at : {-1, 0, 1}) {
    SCOPED_TRACE(at < 0 ? std::string("before the folder is opened")
                        : "before folder " + std::to_string(at) + " below is entered");
    swapped = false;
    std::vector<TItemNotSet> notSet;
    {
      posix::FaultInjector faults;
      if (at < 0) faults.Before(posix::Call::Open, swap);
      int entered = 0;
      notSet = SetSystemFolderPermissions(path, [&] {
        if (entered++ == at) swap();
      });
    }
    ASSERT_TRUE(swapped) << "the run never came to the step";
    for (const TItemNotSet& item : notSet) EXPECT_EQ(item.Path, path) << posix::ErrorText(item.Error);
    if (at < 0) EXPECT_FALSE(notSet.empty());
    EXPECT_EQ(ModeOf(own.Path()), 0700u);
    EXPECT_EQ(ModeOf(own / "Data"), 0700u);
    EXPECT_EQ(ModeOf(own / "Data/Job"), 0600u);
    EXPECT_FALSE(HasDefaultAcl(own.Path()));
    EXPECT_FALSE(HasDefaultAcl(own / "Data"));
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::rename(moved.c_str(), path.c_str()), 0);
  }
  // Once the member stops, the rights are set whole.
  EXPECT_TRUE(SetSystemFolderPermissions(path).empty());
  EXPECT_EQ(ModeOf(path + "/Data") & 02070, 02070u);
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
  EXPECT_EQ(messages.Texts()[0],
            "Setup could not set the file permissions of these items in " + system / "missing" + ":\r\n\r\n" +
                system / "missing" +
                ": No such file or directory\r\n\r\nEverything else has its permissions.  Only the owner of "
                "an item (or the system's administrator) may change its permissions.");
  EXPECT_EQ(form.ItemsNotSet, (std::vector<TItemNotSet>{{system / "missing", ENOENT, ""}}));
}

}  // namespace
}  // namespace kv::test
