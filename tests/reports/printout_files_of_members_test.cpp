// A job's printout options read and written while another member of the
// group renames the job's folder (or Data) away and puts a link to a tree of
// theirs at its name, just before any one call of the run: nothing behind
// the link is written, nothing of theirs is read as the job's, and a write
// says the folder is no longer the one opened unless the member acted once
// its last look began.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <filesystem>
#include <functional>
#include <string>

#include "reports/printout_info.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "start/app_state.h"
#include "store/job_paths.h"
#include "support/job_folder_last_look_watch.h"
#include "support/members_link_at_every_call.h"
#include "support/required_tools.h"
#include "support/run_held_at_hand_over.h"
#include "support/shop_users.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = 12;
constexpr int kJob = 2;

std::string Contract(bool ours) { return ours ? "OURS-1" : "THEIRS-9"; }

// The job's printout options, their contract telling whose tree they lie in.
void LayJob(const std::string& at, bool ours) {
  std::filesystem::create_directories(GetFolderDirectory(at, kFolder));
  TPrintoutInfo info;
  SetPrintoutInfoDefaults(at, info, true, false);
  info.Contract = Contract(ours);
  test::WriteFileBytes(PrintoutInfoFileNameForJob(at, kFolder, kJob), PrintoutInfoFileBytes(info));
}

std::string ContractIn(const std::string& root) {
  TPrintoutInfo info;
  ReadPrintoutInfoFile(root, PrintoutInfoFileNameForJob(root, kFolder, kJob), info, false);
  return info.Contract;
}

TEST(PrintoutFilesOfMembers, NothingAMembersLinkLeadsToIsChangedOrReadAndTheRunSaysSo) {
  // The font the defaults take is the user's, outside the data tree.
  test::TempFolder settings;
  const std::string savedSettings = UserSettingsFolder;
  UserSettingsFolder = settings / "Settings";
  std::filesystem::create_directories(UserSettingsFolder);
  const ScopeExit restore([&] { UserSettingsFolder = savedSettings; });
  struct Case {
    const char* what;
    const char* linkAt;
    bool changes;  // a run that changes files, which must tell a folder that left its name
    // What the run read (the contract), and what it reads or leaves in the tree as laid.
    std::function<std::string(const std::string& root)> run;
    std::string ours;
  };
  const auto read = [](const std::string& root) { return ContractIn(root); };
  const auto write = [](const std::string& root) {
    TPrintoutInfo info;
    SetPrintoutInfoDefaults(root, info, true, false);
    info.Contract = "WRITTEN";
    WritePrintoutInfoFile(info, PrintoutInfoFileNameForJob(root, kFolder, kJob));
    return info.Contract;
  };
  const Case cases[] = {
      {"the printout options read", "Data/Data_0012", false, read, Contract(true)},
      {"the printout options read", "Data", false, read, Contract(true)},
      {"the printout options written", "Data/Data_0012", true, write, "WRITTEN"},
      {"the printout options written", "Data", true, write, "WRITTEN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", a link at " + c.linkAt);
    std::string got;
    test::JobFolderLastLookWatch lastLook;
    test::MembersLinkSweep sweep;
    sweep.lay = [](const std::string& root, const std::string& theirs) {
      LayJob(root, true);
      LayJob(theirs, false);
    };
    sweep.linkAt = c.linkAt;
    lastLook.Watch(sweep, [&](const std::string& root) {
      got.clear();
      got = c.run(root);
    });
    sweep.undisturbed = [&](const std::string& root, const std::string& message) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(got, c.ours);
      EXPECT_EQ(ContractIn(root), c.ours);
    };
    sweep.check = [&](const std::string& place, const std::string& message) {
      if (message.empty() && (!c.changes || lastLook.LinkedDuringLastLook())) {
        EXPECT_EQ(got, c.ours);
        return;
      }
      // Refused, naming the job's folder.
      EXPECT_NE(message.find("The job's folder " + place + "/Shop/Data/Data_0012"), std::string::npos)
          << message;
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

// Two real users of one shop's group on a local place, as README's shop
// steps make them: one writes a job's printout options, held just before
// its first open of a file of that name, while the other renames the job's
// folder away and puts at its name a link to the first user's own 0700
// folder that holds the same names. That folder keeps every byte, and the
// run says the job's folder is no longer the one opened, never "done".
// Skipped, with the reason, without root, useradd or setpriv; with
// KV_REQUIRE_TEST_TOOLS=1 that fails instead.
TEST(PrintoutFilesOfShopMembers, AMembersLinkToTheRunnersOwnFolderGetsNothingOfTheRun) {
  if (const std::string why = test::ShopUsers::Unavailable(); !why.empty())
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  test::ShopUsers users;
  ASSERT_TRUE(users.Made());
  const gid_t shop = users.GroupId();
  ASSERT_NE(shop, static_cast<gid_t>(-1));
  const uid_t runner = test::ShopUsers::IdOf(users.First());
  test::TempFolder settings;
  const std::string savedSettings = UserSettingsFolder;
  UserSettingsFolder = settings / "Settings";
  std::filesystem::create_directories(UserSettingsFolder);
  const ScopeExit restore([&] { UserSettingsFolder = savedSettings; });

  test::TempFolder place;
  ASSERT_EQ(::chmod(place.Path().c_str(), 0755), 0);
  const std::string shared = place.Path() + "/Shared";
  const std::string root = shared + "/Shop";
  LayJob(root, true);
  test::GiveTreeToShop(shared, 0, shop);

  const std::string home = place.Path() + "/home-runner";
  const std::string membersHome = place.Path() + "/home-member";
  ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
  ASSERT_EQ(::chown(home.c_str(), runner, static_cast<gid_t>(-1)), 0);
  const std::string mine = home + "/Mine";
  LayJob(mine, false);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(mine))
    EXPECT_EQ(::lchown(entry.path().c_str(), runner, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chown(mine.c_str(), runner, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chmod(mine.c_str(), 0700), 0);
  const auto minesBefore = test::EveryNameBelow(mine);
  const std::string handOver = place.Path() + "/handover";
  ASSERT_EQ(::mkdir(handOver.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(handOver.c_str(), 0777), 0);

  const std::string file = FileNameOfPath(PrintoutInfoFileNameForJob(root, kFolder, kJob));
  const std::string name = GetFolderDirectory(root, kFolder);
  const std::string target = GetFolderDirectory(mine, kFolder);
  const test::ShopUsers::Run ran = test::RunWithMembersActAtHandOver(
      users.First(), home, QStringLiteral(KV_TEST_HELPERS_DIR "/kv_printout_files_at"),
      {QString::fromStdString(root), QString::number(kFolder), QString::number(kJob),
       QStringLiteral("write-printout"), QString::fromStdString(file), QString::fromStdString(handOver)},
      handOver, "came to " + file, [&] {
        const test::ShopUsers::Run member =
            test::ShopUsers::RunAs(users.Second(), membersHome, "/bin/sh",
                                   {"-c", "mv \"$1\" \"$1 moved\" && ln -s \"$2\" \"$1\"", "sh",
                                    QString::fromStdString(name), QString::fromStdString(target)},
                                   60000);
        EXPECT_EQ(member.exitCode, 0) << member.errors;
      });
  EXPECT_TRUE(ran.ended) << ran.errors;
  EXPECT_EQ(test::EveryNameBelow(mine), minesBefore) << ran.output << ran.errors;
  EXPECT_NE(ran.output.find("The job's folder " + name + " is no longer the one opened"), std::string::npos)
      << ran.output << ran.errors;
}

}  // namespace
}  // namespace kv
