// The folder write test (the program's start, the removal's question) run by
// one user of the shop in the system folder while another member of the
// shop's group renames each name the test made away and puts a link to a
// file or folder of the first user's at it: the test must reach nothing
// through the link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <filesystem>
#include <map>
#include <string>

#include "support/members_link_at_every_call.h"
#include "support/required_tools.h"
#include "support/run_held_at_hand_over.h"
#include "support/shop_users.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// The member's moves, as fast as a shell: each name the write test made in
// the system folder (a subfolder of digits, a *.Tmp file), and each *.Tmp
// file in such a subfolder, renamed away, and a link at its name to the
// user's private file or folder.
const char kMembersLinks[] =
    "sys=$1; file=$2; dir=$3; "
    "for d in \"$sys\"/[0-9]*; do "
    "  [ -d \"$d\" ] && [ ! -L \"$d\" ] || continue; "
    "  case \"$d\" in *moved) continue;; esac; "
    "  for f in \"$d\"/*.Tmp; do "
    "    [ -f \"$f\" ] && [ ! -L \"$f\" ] && mv \"$f\" \"$f moved\" && ln -s \"$file\" \"$f\"; "
    "  done; "
    "  mv \"$d\" \"$d moved\" && ln -s \"$dir\" \"$d\"; "
    "done; "
    "for f in \"$sys\"/*.Tmp; do "
    "  [ -f \"$f\" ] && [ ! -L \"$f\" ] && mv \"$f\" \"$f moved\" && ln -s \"$file\" \"$f\"; "
    "done; exit 0";

int CallsOf(const std::string& output) {
  const std::size_t at = output.rfind("calls ");
  return at == std::string::npos ? 0 : std::stoi(output.substr(at + 6));
}

// Held before each of its file calls in turn, the test run by the installer
// finds the member's links at the names it made: the installer's private
// file keeps its bytes and the private folder what it held, whatever the
// test then answers.
TEST(WriteTestOfMembers, AMembersLinkAtANameTheTestMadeLeadsItNowhere) {
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
  const uid_t installer = ShopUsers::IdOf(users.First());
  TempFolder place;
  ASSERT_EQ(::chmod(place.Path().c_str(), 0755), 0);
  const std::string system = place / "Shop";
  ASSERT_EQ(::mkdir(system.c_str(), 0755), 0);
  WriteFileBytes(system + "/Data.Txt", "data");
  GiveTreeToShop(system, installer, users.GroupId());
  const std::string installersHome = place / "home-installer";
  const std::string membersHome = place / "home-member";
  const std::string secret = installersHome + "/Secret.Txt";
  const std::string privateFolder = installersHome + "/Private";
  ASSERT_EQ(::mkdir(installersHome.c_str(), 0700), 0);
  WriteFileBytes(secret, "precious");
  ASSERT_EQ(::mkdir(privateFolder.c_str(), 0700), 0);
  WriteFileBytes(privateFolder + "/Keep.Txt", "kept");
  for (const std::string& item : {installersHome, secret, privateFolder, privateFolder + "/Keep.Txt"})
    ASSERT_EQ(::chown(item.c_str(), installer, static_cast<gid_t>(-1)), 0) << item;
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  const std::string handOver = place / "handover";
  // The helper runs from a copy in the test's folder: the build folder may
  // lie where the users cannot reach it.
  const std::string helper = place / "kv_write_test_cli";
  ASSERT_TRUE(QFile::copy(KV_TEST_HELPERS_DIR "/kv_write_test_cli", QString::fromStdString(helper)));
  ASSERT_EQ(::chmod(helper.c_str(), 0755), 0);
  const auto leaveOnlyTheData = [&] {
    for (const auto& entry : fs::directory_iterator(system))
      if (entry.path().filename() != "Data.Txt") fs::remove_all(entry.path());
  };

  const ShopUsers::Run counted = ShopUsers::RunAs(
      users.First(), installersHome, QString::fromStdString(helper), {QString::fromStdString(system)}, 60000);
  ASSERT_NE(counted.output.find("true\ncalls "), std::string::npos) << counted.output << counted.errors;
  const int calls = CallsOf(counted.output);
  ASSERT_GT(calls, 10) << counted.output;
  EXPECT_EQ(EveryNameBelow(system), (std::map<std::string, std::string>{{"Data.Txt", "data"}}));

  for (int at = 1; at <= calls; ++at) {
    SCOPED_TRACE("held before call " + std::to_string(at));
    fs::remove_all(handOver);
    ASSERT_EQ(::mkdir(handOver.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(handOver.c_str(), 0777), 0);
    const ShopUsers::Run ran = RunWithMembersActAtHandOver(
        users.First(), installersHome, QString::fromStdString(helper),
        {QString::fromStdString(system), QString::number(at), QString::fromStdString(handOver)}, handOver,
        "came to call " + std::to_string(at), [&] {
          const ShopUsers::Run member =
              ShopUsers::RunAs(users.Second(), membersHome, "/bin/sh",
                               {"-c", kMembersLinks, "sh", QString::fromStdString(system),
                                QString::fromStdString(secret), QString::fromStdString(privateFolder)},
                               60000);
          EXPECT_EQ(member.exitCode, 0) << member.errors;
        });
    EXPECT_TRUE(ran.ended) << ran.errors;
    EXPECT_NE(ran.output.find("\ncalls "), std::string::npos) << ran.output << ran.errors;
    EXPECT_EQ(ReadFileBytes(secret), "precious") << ran.output;
    EXPECT_EQ(EveryNameBelow(privateFolder), (std::map<std::string, std::string>{{"Keep.Txt", "kept"}}))
        << ran.output;
    EXPECT_EQ(ReadFileBytes(system + "/Data.Txt"), "data");
    leaveOnlyTheData();
  }
}

}  // namespace
}  // namespace kv::test
