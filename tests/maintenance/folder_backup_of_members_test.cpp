// A folder's backup, and the making and removal of its default destination,
// while another member of the group renames a folder on their way (the
// folder backed up, Data, Backups or the destination) away and puts at its
// name a link to a tree of theirs: nothing behind the link is written,
// renamed or deleted, nothing of theirs goes into the archive, and a backup
// whose destination has left its name before the archive takes it says so,
// naming the folder, never "done".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <filesystem>
#include <string>

#include "maintenance/folder_archive.h"
#include "maintenance/folder_backup.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "store/job_paths.h"
#include "support/members_link_at_every_call.h"
#include "support/required_tools.h"
#include "support/run_held_at_hand_over.h"
#include "support/shop_users.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

constexpr int kFolder = 12;
const std::string kArchive = "Oru172.MORVANE";

std::string Destination(const std::string& root) { return DefaultBackupDestination(root, "Shop"); }

// The folder with a file telling whose tree it lies in and an earlier
// archive lying inside it, and the destination with last week's archive.
void LayShop(const std::string& at, const std::string& whose) {
  const std::string folder = GetFolderDirectory(at, kFolder);
  fs::create_directories(folder);
  test::WriteFileBytes(folder + "/Ww_0001", whose);
  test::WriteFileBytes(folder + "/" + kArchive, whose + "'s archive inside the folder");
  fs::create_directories(Destination(at));
  test::WriteFileBytes(Destination(at) + "/" + kArchive, whose + "'s archive of last week");
}

// What the archive holds as the folder's file.
std::string FileInArchive(const std::string& archive) {
  test::TempFolder into;
  FolderArchiveReader(archive).ExtractInto(into.Path());
  return test::ReadFileBytes(into.Path() + "/Ww_0001");
}

TEST(FolderBackupOfMembers, NothingAMembersLinkLeadsToIsWrittenOrReadAndAMovedDestinationIsTold) {
  const struct {
    const char* linkAt;
    bool destination;  // on the destination's way rather than the folder's
  } cases[] = {{"Backups", true}, {"Backups/Shop", true}, {"Data", false}, {"Data/Data_0012", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("a link at ") + c.linkAt);
    bool lastLookBegun = false;
    bool linkedDuringLastLook = false;
    test::MembersLinkSweep sweep;
    sweep.lay = [](const std::string& root, const std::string& theirs) {
      LayShop(root, "ours");
      LayShop(theirs, "theirs");
    };
    sweep.linkAt = c.linkAt;
    sweep.linking = [&] { linkedDuringLastLook = lastLookBegun; };
    sweep.run = [&](const std::string& root) {
      lastLookBegun = linkedDuringLastLook = false;
      SetArchiveLastLookHook([&] { lastLookBegun = true; });
      const ScopeExit unhook([] { SetArchiveLastLookHook({}); });
      const BackupOutcome outcome =
          BackUpFolderToFile(Destination(root), kArchive, GetFolderDirectory(root, kFolder));
      if (outcome.Result != BackupResult::Done) throw KvError(outcome.Details);
    };
    sweep.undisturbed = [](const std::string& root, const std::string& message) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(FileInArchive(Destination(root) + "/" + kArchive), "ours");
      EXPECT_FALSE(fs::exists(GetFolderDirectory(root, kFolder) + "/" + kArchive));
    };
    sweep.check = [&](const std::string& place, const std::string& message) {
      const std::string root = place + "/Shop";
      if (!message.empty()) {
        // Refused, naming the folder on whose way the member acted.
        const std::string named = c.destination ? Destination(root) : GetFolderDirectory(root, kFolder);
        EXPECT_NE(message.find(named), std::string::npos) << message;
        return;
      }
      // Done: the folder was read as the backup opened it, and the archive
      // took its name in the destination it opened, which stood at its
      // name until the backup's last look began.
      if (c.destination) {
        EXPECT_TRUE(linkedDuringLastLook) << "done, though the destination had left its name";
        return;
      }
      EXPECT_EQ(FileInArchive(Destination(root) + "/" + kArchive), "ours");
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

// The dialog's default destination, made as a folder is chosen and removed
// again as the dialog closes while it is empty: made and removed in Backups
// as opened, never behind a member's link at Backups, whose tree keeps its
// own empty folder of that name.
TEST(FolderBackupOfMembers, TheDefaultDestinationIsMadeAndRemovedOnlyInBackupsAsOpened) {
  test::MembersLinkSweep sweep;
  sweep.lay = [](const std::string& root, const std::string& theirs) {
    fs::create_directories(root + "/Backups");
    fs::create_directories(Destination(theirs));
  };
  sweep.linkAt = "Backups";
  sweep.run = [](const std::string& root) {
    if (!MakeDefaultBackupDestination(root, "Shop")) throw KvError("not made");
    if (!fs::is_directory(fs::symlink_status(Destination(root)))) throw KvError("made elsewhere");
    RemoveDefaultBackupDestinationIfEmpty(root, "Shop");
  };
  sweep.undisturbed = [](const std::string& root, const std::string& message) {
    EXPECT_EQ(message, "");
    EXPECT_TRUE(fs::is_directory(root + "/Backups"));
    EXPECT_FALSE(fs::exists(Destination(root)));
  };
  test::AtEveryCallPutAMembersLink(sweep);
}

// Two real users of one shop's group on a local place, as README's shop
// steps make them: one backs a folder up, held just before the backup
// deletes the earlier archive inside the folder or makes the archive's
// temporary file, while the other renames the folder or the destination
// away and puts at its name a link to the first user's own 0700 folder that
// holds the same names. That folder keeps every byte; a backup whose
// destination left its name says so, naming it. Skipped, with the reason,
// without root, useradd or setpriv; with KV_REQUIRE_TEST_TOOLS=1 that fails
// instead.
TEST(FolderBackupOfShopMembers, AMembersLinkToTheRunnersOwnFolderGetsNothingOfTheBackup) {
  if (const std::string why = test::ShopUsers::Unavailable(); !why.empty())
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  test::ShopUsers users;
  ASSERT_TRUE(users.Made());
  const gid_t shop = users.GroupId();
  ASSERT_NE(shop, static_cast<gid_t>(-1));
  const uid_t runner = test::ShopUsers::IdOf(users.First());
  const struct {
    const char* call;
    std::string heldAt;  // the start of the name the run is held before
    bool destination;    // the member swaps the destination rather than the folder
    const char* told;    // the start of what the run prints
  } cases[] = {
      {"unlink", kArchive, false, "done"},
      {"open", "." + kArchive + ".~", true, "failed: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " of " + c.heldAt);
    test::TempFolder place;
    ASSERT_EQ(::chmod(place.Path().c_str(), 0755), 0);
    const std::string shared = place.Path() + "/Shared";
    const std::string root = shared + "/Shop";
    LayShop(root, "ours");
    test::GiveTreeToShop(shared, 0, shop);

    const std::string home = place.Path() + "/home-runner";
    const std::string membersHome = place.Path() + "/home-member";
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(::chown(home.c_str(), runner, static_cast<gid_t>(-1)), 0);
    const std::string mine = home + "/Mine";
    LayShop(mine, "mine");
    for (const auto& entry : fs::recursive_directory_iterator(mine))
      EXPECT_EQ(::lchown(entry.path().c_str(), runner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chown(mine.c_str(), runner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(mine.c_str(), 0700), 0);
    const auto minesBefore = test::EveryNameBelow(mine);
    const std::string handOver = place.Path() + "/handover";
    ASSERT_EQ(::mkdir(handOver.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(handOver.c_str(), 0777), 0);

    const std::string name = c.destination ? Destination(root) : GetFolderDirectory(root, kFolder);
    const std::string target = c.destination ? Destination(mine) : GetFolderDirectory(mine, kFolder);
    const test::ShopUsers::Run ran = test::RunWithMembersActAtHandOver(
        users.First(), home, QStringLiteral(KV_TEST_HELPERS_DIR "/kv_back_up_folder_at"),
        {QString::fromStdString(root), QString::number(kFolder), c.call, QString::fromStdString(c.heldAt),
         QString::fromStdString(handOver)},
        handOver, "came to " + c.heldAt, [&] {
          const test::ShopUsers::Run member =
              test::ShopUsers::RunAs(users.Second(), membersHome, "/bin/sh",
                                     {"-c", "mv \"$1\" \"$1 moved\" && ln -s \"$2\" \"$1\"", "sh",
                                      QString::fromStdString(name), QString::fromStdString(target)},
                                     60000);
          EXPECT_EQ(member.exitCode, 0) << member.errors;
        });
    EXPECT_TRUE(ran.ended) << ran.errors;
    EXPECT_EQ(test::EveryNameBelow(mine), minesBefore) << ran.output << ran.errors;
    EXPECT_EQ(ran.output.rfind(c.told, 0), 0u) << ran.output << ran.errors;
    if (c.destination) {
      EXPECT_NE(ran.output.find("The folder " + name + " is no longer the one this run opened"),
                std::string::npos)
          << ran.output;
    } else {
      // The folder was read as opened, and its earlier archive deleted there.
      EXPECT_EQ(FileInArchive(Destination(root) + "/" + kArchive), "ours");
      EXPECT_FALSE(fs::exists(GetFolderDirectory(root, kFolder) + " moved/" + kArchive));
    }
  }
}

}  // namespace
}  // namespace kv
