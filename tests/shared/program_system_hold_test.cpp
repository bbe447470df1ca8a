// A program's start on a system whose in-use file it cannot hold: something
// another member put at InUse.Lck (a link, a FIFO, a folder, a file of theirs
// this user may not open). The program tells the user what stands there and
// whose it is, and why that matters, rather than running unseen. Run as a
// real member of the shop's group, with the thing another member's, so that
// the kernel decides what the program may open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/lock_name_junk.h"
#include "shared/system_in_use.h"
#include "support/required_tools.h"
#include "support/shop_users.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

enum class Junk { Link, Fifo, Folder, OtherMembersFile };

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
  }

  std::string System() const { return root_ / "Morvane"; }
  std::string InUse() const { return SystemInUseFilePath(System()); }

  void Put(Junk junk) {
    const std::string path = InUse();
    switch (junk) {
      case Junk::Link:
        ASSERT_EQ(::symlink((root_ / "elsewhere").c_str(), path.c_str()), 0);
        break;
      case Junk::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0660), 0);
        break;
      case Junk::Folder:
        ASSERT_EQ(::mkdir(path.c_str(), 0775), 0);
        break;
      case Junk::OtherMembersFile:
        WriteFileBytes(path, "");
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        break;
    }
    ASSERT_EQ(::lchown(path.c_str(), ShopUsers::IdOf(users_->Second()), users_->GroupId()), 0);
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
  // Nothing there: the program holds the system and tells nothing.
  EXPECT_EQ(Start(), std::vector<std::string>{"runs"});
  ASSERT_EQ(::unlink(InUse().c_str()), 0);
  const struct {
    Junk junk;
    const char* kind;
  } cases[] = {
      {Junk::Link, "a link"},
      {Junk::Fifo, "a FIFO or another special file"},
      {Junk::Folder, "a folder"},
      {Junk::OtherMembersFile, "a file this user may not open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Put(c.junk);
    const std::string what = std::string(c.kind) + ", owned by " + users_->Second();
    EXPECT_EQ(WhatStandsAtLockName(InUse()), what);
    const std::vector<std::string> told = Start();
    ASSERT_EQ(told.size(), 2u) << testing::PrintToString(told);
    EXPECT_EQ(told[0], SystemHoldNotHadText(System()));
    EXPECT_EQ(told[0].rfind("Kelvatro cannot mark its system in use: where its file " + InUse() +
                                " belongs stands " + what +
                                ".  While it runs without that mark, the setup "
                                "program and the uninstaller cannot see that it runs",
                            0),
              0u)
        << told[0];
    EXPECT_EQ(told[1], "runs");
    std::filesystem::remove(InUse());
  }
}

}  // namespace
}  // namespace kv::test
