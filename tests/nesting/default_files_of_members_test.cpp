// The shop's default files, saved beside a job's values "as the default too"
// (or on their own: the grades, the price units), while another member of
// the group renames the system folder away and puts at its name a link to a
// tree of theirs laid out the same, just before any one call of the save:
// nothing behind the link is written, and a save that did not write its
// default says why, naming the system folder. The defaults read while a
// member's link stands at a default's own name: nothing is read through it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <filesystem>
#include <functional>
#include <string>

#include "nesting/buy_list_options.h"
#include "nesting/helpers/default_file_reads.h"
#include "nesting/job_and_default_files.h"
#include "nesting/length_nesting_values.h"
#include "nesting/plate_nesting_values.h"
#include "nesting/shearing_thresholds.h"
#include "processing/extended_estimating_values.h"
#include "processing/price_unit_routines.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "store/default_grades.h"
#include "store/job_paths.h"
#include "store/piece_mark_scheme.h"
#include "support/members_link_at_every_call.h"
#include "support/required_tools.h"
#include "support/run_held_at_hand_over.h"
#include "support/scripted_user_messages.h"
#include "support/shop_users.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = 7;
constexpr int kJob = 1;

TEST(DefaultFilesOfMembers, NothingIsWrittenWhereAMembersLinkAtTheSystemFolderLeads) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string& root)> defaultFile;
    std::function<void(const std::string& root)> save;
  };
  const Case cases[] = {
      {"the length nesting values", GetDefaultLengthNestingValuesPath,
       [](const std::string& root) {
         WriteJobAndDefaultFiles(GetLengthNestingValuesPath(root, kFolder, kJob),
                                 GetDefaultLengthNestingValuesPath(root), "new", true);
       }},
      {"the shearing thresholds", DefaultShearingThresholdsFileName,
       [](const std::string& root) {
         SaveShearingThresholds(root, kFolder, kJob, TShearingThresholds{}, true);
       }},
      {"the extended estimating values", DefaultExtendedEstimatingFileName,
       [](const std::string& root) {
         WriteExtendedEstimatingValues(root, kFolder, kJob, extended_estimating_record{}, true);
       }},
      {"the piece mark scheme", GetDefaultPieceMarkSchemePath,
       [](const std::string& root) { WritePieceMarkScheme(root, kFolder, kJob, true, true); }},
      {"the default grades", GetDefaultGradesPath,
       [](const std::string& root) {
         WriteDefaultGrades(root, kFolder, kJob, true, TDefaultGradePrefixList{}, TDefaultGradeList{},
                            TDefaultGradeSuffixList{});
       }},
      {"the price units", PriceUnitsFilePath,
       [](const std::string& root) {
         // Its failures are shown, not raised: what is shown is what it says.
         test::ScriptedUserMessages messages;
         messages.AnswerAllWithDefault();
         WritePriceUnitsFile(root, TPriceUnitArray{});
         if (!messages.Texts().empty()) throw KvError(messages.Texts().front());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::MembersLinkSweep sweep;
    sweep.lay = [&](const std::string& root, const std::string& theirs) {
      for (const std::string& at : {root, theirs}) {
        std::filesystem::create_directories(GetFolderDirectory(at, kFolder));
        test::WriteFileBytes(c.defaultFile(at), "old");
      }
    };
    sweep.linkAt = "";
    sweep.run = c.save;
    sweep.undisturbed = [&](const std::string& root, const std::string& message) {
      EXPECT_EQ(message, "");
      EXPECT_NE(test::ReadFileBytes(c.defaultFile(root)), "old");
    };
    // Theirs keeps every byte (the sweep checks); a save refused says the
    // system folder is no longer the one it opened.
    sweep.check = [&](const std::string& place, const std::string& message) {
      if (!message.empty()) {
        EXPECT_NE(message.find(place + "/Shop"), std::string::npos) << message;
      }
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

// The shop's defaults read while another member has put a link at a
// default file's own name in the system folder, leading to a file of theirs
// (the runner's private file, in a shop) or to /dev/zero: nothing is read
// through it, and the read says so, naming the link.
TEST(DefaultFilesOfMembers, NoDefaultIsReadThroughAMembersLinkAtItsName) {
  for (const test::DefaultFileRead& c : test::DefaultFileReads(kFolder, kJob)) {
    for (const char* leadsTo : {"", "/dev/zero"}) {
      SCOPED_TRACE(std::string(c.what) + ", a link leading to " + (*leadsTo ? leadsTo : "their file"));
      test::MembersFileLinkSweep sweep;
      sweep.lay = [&](const std::string& root, const std::string& theirs) {
        for (const std::string& at : {root, theirs}) {
          std::filesystem::create_directories(GetFolderDirectory(at, kFolder));
          test::WriteFileBytes(c.defaultFile(at), c.bytes(at == root));
        }
      };
      sweep.folder = "";
      sweep.leadsTo = [leadsTo](const std::string&) { return std::string(leadsTo); };
      sweep.run = c.read;
      sweep.check = [&](const std::string& root, const std::string& name, const std::string&,
                        const std::string&) { EXPECT_EQ(root + "/" + name, c.defaultFile(root)); };
      test::AtEachFileNamePutAMembersLink(sweep);
    }
  }
}

// Two real users of one shop's group on a local place, as README's shop
// steps make them: the installer reads each default while the other user,
// just before the read opens the default, renames it away and puts at its
// name a link to the installer's own 0600 file of the same form (or to
// /dev/zero). Nothing is read through the link, the installer's file keeps
// every byte, and the run says that the link is not followed and whose it
// is, never "done". Skipped, with the reason, without root, useradd or
// setpriv; with KV_REQUIRE_TEST_TOOLS=1 that fails instead.
TEST(DefaultFilesOfShopMembers, NoDefaultIsReadThroughAMembersLinkToTheInstallersOwnFile) {
  if (const std::string why = test::ShopUsers::Unavailable(); !why.empty())
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  test::ShopUsers users;
  ASSERT_TRUE(users.Made());
  const gid_t shop = users.GroupId();
  ASSERT_NE(shop, static_cast<gid_t>(-1));
  const uid_t installer = test::ShopUsers::IdOf(users.First());
  for (const test::DefaultFileRead& c : test::DefaultFileReads(kFolder, kJob)) {
    for (const bool toDevice : {false, true}) {
      SCOPED_TRACE(std::string(c.what) +
                   (toDevice ? ", a link to /dev/zero" : ", a link to the installer's file"));
      test::TempFolder place;
      ASSERT_EQ(::chmod(place.Path().c_str(), 0755), 0);
      const std::string shared = place.Path() + "/Shared";
      const std::string root = shared + "/Shop";
      std::filesystem::create_directories(GetFolderDirectory(root, kFolder));
      test::WriteFileBytes(c.defaultFile(root), c.bytes(true));
      test::GiveTreeToShop(shared, installer, shop);

      const std::string home = place.Path() + "/home-installer";
      const std::string membersHome = place.Path() + "/home-member";
      ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
      ASSERT_EQ(::chown(home.c_str(), installer, static_cast<gid_t>(-1)), 0);
      const std::string own = home + "/Own";
      test::WriteFileBytes(own, c.bytes(false));
      ASSERT_EQ(::chown(own.c_str(), installer, static_cast<gid_t>(-1)), 0);
      ASSERT_EQ(::chmod(own.c_str(), 0600), 0);
      const std::string handOver = place.Path() + "/handover";
      ASSERT_EQ(::mkdir(handOver.c_str(), 0777), 0);
      ASSERT_EQ(::chmod(handOver.c_str(), 0777), 0);

      const std::string at = c.defaultFile(root);
      const std::string name = FileNameOfPath(at);
      const test::ShopUsers::Run ran = test::RunWithMembersActAtHandOver(
          users.First(), home, QStringLiteral(KV_TEST_HELPERS_DIR "/kv_nesting_files_at"),
          {QString::fromStdString(root), QString::number(kFolder), QString::number(kJob),
           QString::fromStdString(std::string("read-") + c.operation), QString::fromStdString(name),
           QString::fromStdString(handOver)},
          handOver, "came to open " + name, [&] {
            const test::ShopUsers::Run member = test::ShopUsers::RunAs(
                users.Second(), membersHome, "/bin/sh",
                {"-c", "mv \"$1\" \"$1 moved\" && ln -s \"$2\" \"$1\"", "sh", QString::fromStdString(at),
                 QString::fromStdString(toDevice ? std::string("/dev/zero") : own)},
                60000);
            EXPECT_EQ(member.exitCode, 0) << member.errors;
          });
      EXPECT_TRUE(ran.ended) << ran.errors;
      EXPECT_EQ(test::ReadFileBytes(own), c.bytes(false));
      EXPECT_EQ(ran.output.find("done"), std::string::npos) << ran.output << ran.errors;
      EXPECT_NE(
          ran.output.find(at + " is a link, which is not followed.  It belongs to " + users.Second() + "."),
          std::string::npos)
          << ran.output << ran.errors;
    }
  }
}

}  // namespace
}  // namespace kv
