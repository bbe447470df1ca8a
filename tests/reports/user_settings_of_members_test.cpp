// The user's default printout font and a report's printer settings, read
// and saved in the user's settings folder below the data root
// (OruUsers/<user>_<serial>), while another member of the group renames the
// user's folder (or OruUsers) away and puts at its name a link to a tree of
// theirs laid out the same, just before any one call of the run: nothing
// behind the link is written or read as the user's, and a save that is not
// done says the folder is no longer the one opened, naming it, unless the
// member acted once its last look began. Then the same as two real users of
// the shop, with the link to a folder of the runner's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "files/user_settings_folder.h"
#include "reports/default_printout_font.h"
#include "reports/printer_settings_file.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "start/app_state.h"
#include "support/members_link_at_every_call.h"
#include "support/required_tools.h"
#include "support/run_held_at_hand_over.h"
#include "support/shop_users.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

const std::string kOwn = "OruUsers/kvuser_0000ABCD";

std::string SettingsFolderIn(const std::string& root) { return root + "/" + kOwn; }

std::string FontBytes(const std::string& whose) { return whose + " Mono\r\n7\r\n"; }

std::string PrinterBytes(const std::string& whose) {
  TPrinterSettingsRecord record;
  record.PrinterName = whose + "_Laser";
  return EncodePrinterSettingsRecord(record);
}

// The user's folder with the user's font and printer settings, telling
// whose tree they lie in.
void LaySettings(const std::string& at, const std::string& whose) {
  std::filesystem::create_directories(SettingsFolderIn(at));
  test::WriteFileBytes(SettingsFolderIn(at) + "/DfltFont.Txt", FontBytes(whose));
  test::WriteFileBytes(SettingsFolderIn(at) + "/Nested.Rec", PrinterBytes(whose));
}

TEST(UserSettingsOfMembers, NothingAMembersLinkLeadsToIsWrittenOrReadAsTheUsers) {
  struct Case {
    const char* what;
    const char* file;
    bool saves;
    // What the run read or saved, told as text.
    std::function<std::string(const std::string& folder)> run;
    std::string ours;  // and what it tells, undisturbed
  };
  const Case cases[] = {
      {"the default printout font saved", "DfltFont.Txt", true,
       [](const std::string&) {
         WriteDefaultPrintoutFont("New Mono", 6);
         return std::string("New Mono 6");
       },
       "New Mono 6"},
      {"the default printout font read", "DfltFont.Txt", false,
       [](const std::string&) {
         std::string face;
         std::uint16_t linesPerInch = 0;
         ReadDefaultPrintoutFont(face, linesPerInch);
         return face + " " + std::to_string(linesPerInch);
       },
       "ours Mono 7"},
      {"the printer settings saved", "Nested.Rec", true,
       [](const std::string& folder) {
         TPrinterSettingsRecord record;
         record.PrinterName = "New_Laser";
         WritePrinterSettingsRecordFile(PrinterSettingsFilePath(folder, "Nested.Rec"), record);
         return record.PrinterName;
       },
       "New_Laser"},
      // A file it cannot read as the user's is not applied.
      {"the printer settings read", "Nested.Rec", false,
       [](const std::string& folder) {
         TPrinterSettingsRecord record;
         return ReadPrinterSettingsFile(PrinterSettingsFilePath(folder, "Nested.Rec"), record)
                    ? record.PrinterName
                    : std::string("not applied");
       },
       "ours_Laser"},
  };
  const std::string savedFolder = UserSettingsFolder;
  const ScopeExit putBack([&] { UserSettingsFolder = savedFolder; });
  for (const Case& c : cases) {
    for (const std::string& linkAt : {kOwn, std::string("OruUsers")}) {
      SCOPED_TRACE(std::string(c.what) + ", a link at " + linkAt);
      bool lastLookBegun = false;
      bool linkedDuringLastLook = false;
      std::string told;
      test::MembersLinkSweep sweep;
      sweep.lay = [](const std::string& root, const std::string& theirs) {
        LaySettings(root, "ours");
        LaySettings(theirs, "theirs");
      };
      sweep.linkAt = linkAt;
      sweep.linking = [&] { linkedDuringLastLook = lastLookBegun; };
      sweep.run = [&](const std::string& root) {
        lastLookBegun = linkedDuringLastLook = false;
        told.clear();
        SetUserSettingsFolderLastLookHook([&] { lastLookBegun = true; });
        const ScopeExit unhook([] { SetUserSettingsFolderLastLookHook({}); });
        UserSettingsFolder = SettingsFolderIn(root);
        told = c.run(SettingsFolderIn(root));
      };
      sweep.undisturbed = [&](const std::string& root, const std::string& message) {
        EXPECT_EQ(message, "");
        EXPECT_EQ(told, c.ours);
        if (!c.saves) {
          EXPECT_EQ(test::ReadFileBytes(SettingsFolderIn(root) + "/" + c.file),
                    c.file == std::string("Nested.Rec") ? PrinterBytes("ours") : FontBytes("ours"));
        }
      };
      sweep.check = [&](const std::string& place, const std::string& message) {
        if (message.empty() && (!c.saves || linkedDuringLastLook)) {
          if (told != "not applied") {
            EXPECT_EQ(told, c.ours);
          }
          return;
        }
        EXPECT_NE(message.find("The folder for your personal settings " + SettingsFolderIn(place + "/Shop")),
                  std::string::npos)
            << message;
      };
      test::AtEveryCallPutAMembersLink(sweep);
    }
  }
}

// Two real users of one shop's group on a local place, as README's shop
// steps make them: one saves a setting into the user's settings folder,
// held just before the save's first open of the file, while the other
// renames that folder away within OruUsers (every member's to write) and
// puts at its name a link to the first user's own 0700 folder that holds
// the same names. That folder keeps every byte, and the run says the
// settings folder is no longer the one opened, never "done". Skipped, with
// the reason, without root, useradd or setpriv; with KV_REQUIRE_TEST_TOOLS=1
// that fails instead.
TEST(UserSettingsOfShopMembers, AMembersLinkToTheRunnersOwnFolderGetsNothingOfTheSave) {
  if (const std::string why = test::ShopUsers::Unavailable(); !why.empty())
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  test::ShopUsers users;
  ASSERT_TRUE(users.Made());
  const gid_t shop = users.GroupId();
  ASSERT_NE(shop, static_cast<gid_t>(-1));
  const uid_t runner = test::ShopUsers::IdOf(users.First());
  struct Case {
    const char* operation;
    const char* file;
  };
  const Case cases[] = {
      {"settings", "StateInfo.Ini"},
      {"font", "DfltFont.Txt"},
      {"printer", "Nested.Rec"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    test::TempFolder place;
    ASSERT_EQ(::chmod(place.Path().c_str(), 0755), 0);
    const std::string shared = place.Path() + "/Shared";
    const std::string root = shared + "/Shop";
    LaySettings(root, "ours");
    test::WriteFileBytes(SettingsFolderIn(root) + "/StateInfo.Ini", "who=ours\r\n");
    test::GiveTreeToShop(shared, 0, shop);
    // The runner's folder, as the start leaves it where the group shares the
    // system.
    const std::string folder = SettingsFolderIn(root);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      EXPECT_EQ(::lchown(entry.path().c_str(), runner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chown(folder.c_str(), runner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 02770), 0);

    const std::string home = place.Path() + "/home-runner";
    const std::string membersHome = place.Path() + "/home-member";
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(::chown(home.c_str(), runner, static_cast<gid_t>(-1)), 0);
    const std::string mine = home + "/Mine";
    LaySettings(mine, "mine");
    test::WriteFileBytes(SettingsFolderIn(mine) + "/StateInfo.Ini", "who=mine\r\n");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mine))
      EXPECT_EQ(::lchown(entry.path().c_str(), runner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chown(mine.c_str(), runner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(mine.c_str(), 0700), 0);
    const auto minesBefore = test::EveryNameBelow(mine);
    const std::string handOver = place.Path() + "/handover";
    ASSERT_EQ(::mkdir(handOver.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(handOver.c_str(), 0777), 0);

    const std::string target = SettingsFolderIn(mine);
    const test::ShopUsers::Run ran = test::RunWithMembersActAtHandOver(
        users.First(), home, QStringLiteral(KV_TEST_HELPERS_DIR "/kv_user_settings_at"),
        {QString::fromStdString(folder), c.operation, c.file, QString::fromStdString(handOver)}, handOver,
        std::string("came to ") + c.file, [&] {
          const test::ShopUsers::Run member =
              test::ShopUsers::RunAs(users.Second(), membersHome, "/bin/sh",
                                     {"-c", "mv \"$1\" \"$1 moved\" && ln -s \"$2\" \"$1\"", "sh",
                                      QString::fromStdString(folder), QString::fromStdString(target)},
                                     60000);
          EXPECT_EQ(member.exitCode, 0) << member.errors;
        });
    EXPECT_TRUE(ran.ended) << ran.errors;
    EXPECT_EQ(test::EveryNameBelow(mine), minesBefore) << ran.output << ran.errors;
    EXPECT_NE(
        ran.output.find("The folder for your personal settings " + folder + " is no longer the one opened"),
        std::string::npos)
        << ran.output << ran.errors;
  }
}

}  // namespace
}  // namespace kv
