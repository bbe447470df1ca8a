// A program's start on a system whose in-use mark it cannot make: something
// another member put at InUse.Lck (a link, a FIFO, a file of theirs that is
// no free lock of an earlier version, a folder of theirs this user cannot
// make a lease in). The program tells the user what stands there and whose
// it is, and why that matters, rather than running unseen; a folder of
// leases the group may write, or an earlier version's lock file nobody
// holds, is no junk: the program holds the system and tells nothing. Run as
// a real member of the shop's group, with the thing another member's, so
// that the kernel decides what the program may open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hold/lock_name_junk.h"
#include "hold/system_in_use.h"
#include "support/required_tools.h"
#include "support/shop_users.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

enum class Put { Link, Fifo, EmptyFileOfTheMembersOwn, FileWithBytes, PrivateFolder, ClosedFolder };

class ProgramSystemHoldOfAMember : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
    users_ = std::make_unique<ShopUsers>();
    ASSERT_TRUE(users_->Made());
    ASSERT_EQ(::chmod(root_.Path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(System().c_str(), 02775), 0);
    ASSERT_EQ(::chown(System().c_str(), 0, users_->GroupId()), 0);
    ASSERT_EQ(::chmod(System().c_str(), 02775), 0);
    // Where a link at the name leads: a folder the first member may write,
    // so that a take that followed the link would leave its lease there.
    ASSERT_EQ(::mkdir(Elsewhere().c_str(), 0700), 0);
    ASSERT_EQ(::chown(Elsewhere().c_str(), ShopUsers::IdOf(users_->First()), users_->GroupId()), 0);
  }

  std::string System() const { return root_ / "Morvane"; }
  std::string Elsewhere() const { return root_ / "elsewhere"; }
  std::string InUse() const { return SystemInUseFilePath(System()); }

  // Puts thing at InUse.Lck as the second member's, with mode.
  void PutMembers(Put thing) {
    const std::string path = InUse();
    mode_t mode = 0;
    switch (thing) {
      case Put::Link:
        ASSERT_EQ(::symlink(Elsewhere().c_str(), path.c_str()), 0);
        break;
      case Put::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0660), 0);
        mode = 0660;
        break;
      case Put::EmptyFileOfTheMembersOwn:
        WriteFileBytes(path, "");
        mode = 0600;
        break;
      case Put::FileWithBytes:
        WriteFileBytes(path, "notes of the member's\n");
        mode = 0664;
        break;
      case Put::PrivateFolder:
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        mode = 0700;
        break;
      case Put::ClosedFolder:
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        mode = 0755;
        break;
    }
    ASSERT_EQ(::lchown(path.c_str(), ShopUsers::IdOf(users_->Second()), users_->GroupId()), 0);
    if (mode != 0) ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }

  // The start as the first member: the lines it printed.
  std::vector<std::string> Start() {
    const ShopUsers::Run run = ShopUsers::RunAs(users_->First(), root_ / "home of the member",
                                                KV_TEST_HELPERS_DIR "/kv_program_system_hold",
                                                {QString::fromStdString(System())}, 30000);
    EXPECT_TRUE(run.ended) << "the start hung";
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = run.output.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(run.output.substr(start, end - start));
    return lines;
  }

  TempFolder root_;
  std::unique_ptr<ShopUsers> users_;
};

TEST_F(ProgramSystemHoldOfAMember, WhatStandsAtTheInUseFileIsToldWithItsOwnerAndTheProgramRunsSeen) {
  // Nothing there: the program makes the folder of leases, holds the system
  // and tells nothing; its lease goes with it, the folder stays.
  EXPECT_EQ(Start(), std::vector<std::string>{"runs"});
  ASSERT_TRUE(fs::is_directory(fs::symlink_status(InUse())));
  EXPECT_TRUE(fs::is_empty(InUse()));
  fs::remove(InUse());

  const struct {
    Put thing;
    const char* kind;
  } cases[] = {
      {Put::Link, "a link"},
      {Put::Fifo, "a FIFO or another special file"},
      // Empty, as an earlier version's lock file, but whether one of its
      // holders has it open cannot be asked by a user who may not open it.
      {Put::EmptyFileOfTheMembersOwn, "a file this user may not open"},
      {Put::FileWithBytes, "a file that is no lock of Kelvatro's"},
      // A folder at the name is the folder of leases, but one this user may
      // not look into, or make a lease in, cannot carry this program's.
      {Put::PrivateFolder, "a folder"},
      {Put::ClosedFolder, "a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    PutMembers(c.thing);
    const fs::file_status before = fs::symlink_status(InUse());
    const std::string what = std::string(c.kind) + ", owned by " + users_->Second();
    EXPECT_EQ(WhatStandsAtLockName(InUse()), what);
    std::vector<std::string> told = Start();
    EXPECT_EQ(told.size(), 2u) << testing::PrintToString(told);
    told.resize(2);
    EXPECT_EQ(told[0], SystemHoldNotHadText(System()));
    EXPECT_EQ(told[0].rfind("Kelvatro cannot mark its system in use: where its file " + InUse() +
                                " belongs stands " + what +
                                ".  While it runs without that mark, the setup "
                                "program and the uninstaller cannot see that it runs",
                            0),
              0u)
        << told[0];
    EXPECT_EQ(told[1], "runs");
    // What stands there is the member's to remove: left as it was, and
    // nothing made where a link leads.
    EXPECT_EQ(fs::symlink_status(InUse()).type(), before.type());
    EXPECT_EQ(WhatStandsAtLockName(InUse()), what);
    EXPECT_TRUE(fs::is_empty(Elsewhere()));
    fs::remove(InUse());
  }
}

// What a member leaves at the name in the normal course: the folder of
// leases another member's program made, the group's to write in, and an
// earlier version's empty lock file the group may open, which nobody holds.
// The program holds the system through either and tells nothing.
TEST_F(ProgramSystemHoldOfAMember, AMembersFolderOfLeasesOrFreeEarlierLockFileIsNoJunk) {
  const struct {
    const char* what;
    bool folder;
    mode_t mode;
  } cases[] = {
      {"the folder of leases, passing its group on", true, 02770},
      {"the folder of leases", true, 0770},
      {"an earlier version's lock file", false, 0664},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.folder)
      ASSERT_EQ(::mkdir(InUse().c_str(), 0700), 0);
    else
      WriteFileBytes(InUse(), "");
    ASSERT_EQ(::chown(InUse().c_str(), ShopUsers::IdOf(users_->Second()), users_->GroupId()), 0);
    ASSERT_EQ(::chmod(InUse().c_str(), c.mode), 0);
    EXPECT_EQ(Start(), std::vector<std::string>{"runs"});
    // The program's lease went with it; the folder of leases stands.
    ASSERT_TRUE(fs::is_directory(fs::symlink_status(InUse())));
    EXPECT_TRUE(fs::is_empty(InUse()));
    fs::remove(InUse());
  }
}

// A member's folder this user may not look into at InUseTest.Lck, the claim
// of setup and the uninstaller: the program names it and its owner, and
// says nothing against InUse.Lck, which holds every running program's
// mark; the folder of leases and the member's folder stay as they were.
TEST_F(ProgramSystemHoldOfAMember, AMembersPrivateFolderAtTheTestClaimIsToldByItsOwnNameAndOwner) {
  const std::string testClaim = System() + "/" + kSystemInUseTestFileName;
  ASSERT_EQ(::mkdir(testClaim.c_str(), 0700), 0);
  ASSERT_EQ(::chown(testClaim.c_str(), ShopUsers::IdOf(users_->Second()), users_->GroupId()), 0);
  ASSERT_EQ(::chmod(testClaim.c_str(), 0700), 0);
  std::vector<std::string> told = Start();
  ASSERT_EQ(told.size(), 2u) << testing::PrintToString(told);
  EXPECT_NE(told[0].find(testClaim), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("It is a folder of " + users_->Second() + "'s"), std::string::npos) << told[0];
  EXPECT_EQ(told[0].find("where its file " + InUse()), std::string::npos) << told[0];
  EXPECT_EQ(told[0].find("Exception occurred"), std::string::npos) << told[0];
  EXPECT_EQ(told[1], "runs");
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(InUse())));
  EXPECT_TRUE(fs::is_empty(InUse())) << "the program's lease stayed";
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(testClaim)));
}

}  // namespace
}  // namespace kv::test
