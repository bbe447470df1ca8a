// Two real users of one shop's group on a local place, as README's shop steps
// make them: one restores a folder of the data tree, with and without rename
// flags, while the other, as soon as the restore's record of its swap
// appears, renames the data tree's folder of folders away and puts at its
// name a link to a folder of the restorer's own that holds the same names;
// or, as the restore reads the record of an earlier swap it is to settle
// first, renames the system folder, the folder of folders or the folder
// away and puts such a link there. Whatever the restore then does, it
// writes, renames and deletes nothing in the restorer's folder behind the
// link. Skipped, with the
// reason, without root, useradd or setpriv; with KV_REQUIRE_TEST_TOOLS=1
// that fails instead.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringList>
#include <chrono>
#include <filesystem>
#include <future>
#include <iostream>
#include <string>
#include <thread>

#include "restorable_folder_fixture.h"
#include "store/folder_swap_record.h"
#include "store/job_paths.h"
#include "support/required_tools.h"
#include "support/run_held_at_hand_over.h"
#include "support/shop_users.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;
constexpr int kFolder = kRestoredFolder;

// The restorer's own folder, with the names a swap works on in it.
void LayOwnFolder(const std::string& mine, uid_t owner) {
  fs::remove_all(mine);
  const std::string live = GetFolderDirectory(mine, kFolder);
  fs::create_directories(live);
  fs::create_directories(UpgradedFolderPath(mine, kFolder));
  fs::create_directories(ReplacedFolderPath(mine, kFolder));
  WriteFileBytes(live + "/Ww_0001", "mine");
  WriteFileBytes(live + "/Job_0001.Lck", "");
  WriteFileBytes(FolderSwapMarkPath(live), "mine\r\n");
  WriteFileBytes(UpgradedFolderPath(mine, kFolder) + "/Ww_0001", "mine too");
  WriteFileBytes(FolderSwapRecordPath(mine, kFolder), "mine\r\n");
  for (const auto& entry : fs::recursive_directory_iterator(mine))
    EXPECT_EQ(::lchown(entry.path().c_str(), owner, static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(::chown(mine.c_str(), owner, static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(::chmod(mine.c_str(), 0700), 0);
}

TEST(FolderSwapOfMembers, AMembersLinkPutAtTheDataFolderDuringARestoreTurnsNothingOntoTheRestorersFiles) {
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
  const gid_t shop = users.GroupId();
  ASSERT_NE(shop, static_cast<gid_t>(-1));
  const uid_t restorer = ShopUsers::IdOf(users.First());
  TempFolder place;
  ASSERT_EQ(::chmod(place.Path().c_str(), 0755), 0);
  const std::string root = place.Path() + "/Shop";
  fs::create_directories(root);
  const RestorableFolder folder(root);
  GiveTreeToShop(root + "/Backups", 0, shop);
  const std::string restorersHome = place.Path() + "/home-restorer";
  const std::string membersHome = place.Path() + "/home-member";
  const std::string mine = restorersHome + "/Mine";
  // The member's loop, as fast as a process of theirs looks (the shell's
  // mv and ln each take a program's start, longer than the whole swap):
  // once the record appears, the folder of folders goes and a link to the
  // restorer's folder takes its name.
  const QString loop = QStringLiteral(
      "my ($root, $mine, $trigger) = @ARGV; my $n = 0; "
      "until (-e \"$root/Data/$trigger\") { exit 3 if ++$n > 50000000; } "
      "rename(\"$root/Data\", \"$root/Data moved\") and symlink(\"$mine/Data\", \"$root/Data\") or exit 4;");
  int landed = 0;
  int told = 0;
  for (int run = 0; run < 8; ++run) {
    const bool withoutFlags = run % 2 == 1;
    const std::string trigger = "Data_0007.Swap.Txt";
    SCOPED_TRACE("run " + std::to_string(run) + (withoutFlags ? ", without rename flags" : ""));
    fs::remove_all(root + "/Data moved");
    folder.PutBack();
    GiveTreeToShop(root, 0, shop);
    ::mkdir(restorersHome.c_str(), 0700);
    ASSERT_EQ(::chown(restorersHome.c_str(), restorer, static_cast<gid_t>(-1)), 0);
    LayOwnFolder(mine, restorer);
    const FolderTree minesBefore = TreeOf(mine);
    auto member = std::async(std::launch::async, [&] {
      return ShopUsers::RunAs(users.Second(), membersHome, "/usr/bin/perl",
                              {"-e", loop, QString::fromStdString(root), QString::fromStdString(mine),
                               QString::fromStdString(trigger)},
                              120000);
    });
    // Real time: the member's shell starts in a process of its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    QStringList arguments = {QString::fromStdString(folder.Archive()), QString::fromStdString(root),
                             QString::number(kFolder), "rename", "-1"};
    if (withoutFlags) arguments << "no-flags";
    const ShopUsers::Run restore = ShopUsers::RunAs(
        users.First(), restorersHome, KV_TEST_HELPERS_DIR "/kv_restore_folder", arguments, 120000);
    const ShopUsers::Run swapped = member.get();
    EXPECT_TRUE(restore.ended) << restore.errors;
    // The member's loop ends once its trigger appeared, or it gives up.
    const bool memberActed = swapped.exitCode == 0;
    landed += memberActed && restore.output.rfind("done", 0) != 0;
    told += restore.output.find("no longer the one") != std::string::npos;
    EXPECT_EQ(TreeOf(mine), minesBefore) << restore.output << restore.errors;
    std::cout << "run " << run << ": the member " << (memberActed ? "put the link" : "did not act")
              << "; the restore said: " << restore.output.substr(0, 300) << std::endl;
  }
  std::cout << landed << " run(s) of 8 met the member's link before they ended; " << told
            << " said the folder was no longer the one the swap began in" << std::endl;
}

// What an earlier restore or upgrade of the folder, cut short, left for the
// next one to settle first, laid out from the folder as it stands.
enum class LeftByACrash { SpareToDelete, CopyToMoveIn, ClaimToRemove };

void LaySwapCutShort(const std::string& root, LeftByACrash left, const FolderSwapRecord& marks) {
  const std::string live = GetFolderDirectory(root, kFolder);
  const std::string upgraded = UpgradedFolderPath(root, kFolder);
  const std::string replaced = ReplacedFolderPath(root, kFolder);
  FolderSwapRecord record = marks;
  if (left == LeftByACrash::SpareToDelete) {
    fs::copy(live, upgraded, fs::copy_options::recursive);
    WriteFileBytes(upgraded + "/Ww_0001", "the folder as it was");
    MarkFolderForSwap(live, marks.copyMark);
    MarkFolderForSwap(upgraded, marks.folderMark);
    record.steps = {FolderSwapStep::Exchange};
  } else {
    fs::rename(live, upgraded);
    fs::copy(upgraded, replaced, fs::copy_options::recursive);
    WriteFileBytes(replaced + "/Ww_0001", "the folder as it was");
    MarkFolderForSwap(upgraded, marks.copyMark);
    MarkFolderForSwap(replaced, marks.folderMark);
    record.steps = {FolderSwapStep::Exchange, FolderSwapStep::FolderAside};
    if (left == LeftByACrash::ClaimToRemove) {
      record.steps.push_back(FolderSwapStep::CopyIntoPlace);
      fs::create_directories(live);
      WriteFileBytes(live + "/Job_0001.Lck", "");
    }
  }
  SaveFolderSwapRecord(root, kFolder, record);
}

TEST(FolderSwapOfMembers, AMembersLinkPutAsARestoreSettlesAnEarlierSwapTurnsNothingOntoTheRestorersFiles) {
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
  const gid_t shop = users.GroupId();
  ASSERT_NE(shop, static_cast<gid_t>(-1));
  const uid_t restorer = ShopUsers::IdOf(users.First());
  enum class Swapped { SystemFolder, DataFolder, TheFolder };
  struct Case {
    const char* label;
    LeftByACrash left;
    Swapped swapped;
  };
  const Case cases[] = {
      {"a spare to delete; the system folder", LeftByACrash::SpareToDelete, Swapped::SystemFolder},
      {"a spare to delete; Data", LeftByACrash::SpareToDelete, Swapped::DataFolder},
      {"a spare to delete; the folder", LeftByACrash::SpareToDelete, Swapped::TheFolder},
      {"a copy to move in; the system folder", LeftByACrash::CopyToMoveIn, Swapped::SystemFolder},
      {"a copy to move in; Data", LeftByACrash::CopyToMoveIn, Swapped::DataFolder},
      {"a copy to move in; the folder's name", LeftByACrash::CopyToMoveIn, Swapped::TheFolder},
      {"a claim to remove; the system folder", LeftByACrash::ClaimToRemove, Swapped::SystemFolder},
      {"a claim to remove; Data", LeftByACrash::ClaimToRemove, Swapped::DataFolder},
      {"a claim to remove; the claim", LeftByACrash::ClaimToRemove, Swapped::TheFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder place;
    ASSERT_EQ(::chmod(place.Path().c_str(), 0755), 0);
    const std::string shared = place.Path() + "/Shared";
    const std::string root = shared + "/Shop";
    fs::create_directories(root);
    const RestorableFolder folder(root);
    FolderSwapRecord marks;
    marks.folderMark = NewFolderSwapMark();
    marks.copyMark = NewFolderSwapMark();
    LaySwapCutShort(root, c.left, marks);
    GiveTreeToShop(shared, 0, shop);
    // The restorer's own tree: the same names, marks and record (any member
    // may read and copy them).
    const std::string restorersHome = place.Path() + "/home-restorer";
    const std::string membersHome = place.Path() + "/home-member";
    ASSERT_EQ(::mkdir(restorersHome.c_str(), 0700), 0);
    ASSERT_EQ(::chown(restorersHome.c_str(), restorer, static_cast<gid_t>(-1)), 0);
    const std::string mine = restorersHome + "/Mine";
    fs::create_directories(mine);
    fs::copy(root + "/Data", mine + "/Data", fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(mine))
      EXPECT_EQ(::lchown(entry.path().c_str(), restorer, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chown(mine.c_str(), restorer, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(mine.c_str(), 0700), 0);
    const FolderTree minesBefore = TreeOf(mine);
    const std::string handOver = place.Path() + "/handover";
    ASSERT_EQ(::mkdir(handOver.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(handOver.c_str(), 0777), 0);

    std::string name = GetFolderDirectory(root, kFolder);
    std::string target = GetFolderDirectory(mine, kFolder);
    if (c.swapped == Swapped::DataFolder) {
      name = root + "/Data";
      target = mine + "/Data";
    } else if (c.swapped == Swapped::SystemFolder) {
      name = root;
      target = mine;
    }
    // The restore settles the earlier swap first: the member acts as it
    // reads that swap's record.
    const QStringList arguments = {QString::fromStdString(folder.Archive()),
                                   QString::fromStdString(root),
                                   QString::number(kFolder),
                                   "wait",
                                   "Data_0007.Swap.Txt",
                                   "1",
                                   QString::fromStdString(handOver)};
    const ShopUsers::Run ran = RunWithMembersActAtHandOver(
        users.First(), restorersHome, KV_TEST_HELPERS_DIR "/kv_restore_folder", arguments, handOver,
        "read the record", [&] {
          // Where the folder's name holds nothing (the copy was to move in),
          // the link alone is put there.
          const ShopUsers::Run member =
              ShopUsers::RunAs(users.Second(), membersHome, "/bin/sh",
                               {"-c", "{ [ ! -e \"$1\" ] || mv \"$1\" \"$1 moved\"; } && ln -s \"$2\" \"$1\"",
                                "sh", QString::fromStdString(name), QString::fromStdString(target)},
                               60000);
          EXPECT_EQ(member.exitCode, 0) << member.errors;
        });
    EXPECT_TRUE(ran.ended) << ran.errors;
    EXPECT_EQ(TreeOf(mine), minesBefore) << ran.output << ran.errors;
    EXPECT_EQ(ran.output.rfind("done", 0), std::string::npos) << ran.output;
    // A link at the folder's own name is no folder of the swap's, and is
    // told as such; one on the way to it stops the recovery.
    if (c.swapped != Swapped::TheFolder) {
      EXPECT_NE(ran.output.find("no longer the one this swap began in"), std::string::npos) << ran.output;
    }
    std::cout << c.label << ": the restore said: " << ran.output.substr(0, 400) << std::endl;
  }
}

}  // namespace
}  // namespace kv::test
