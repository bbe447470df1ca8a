// A staging folder that one member's killed upgrade left, met by another
// member's restore, upgrade or opening of a job on README step 2's share
// (Debian's Samba on 127.0.0.1 for a shop's group, each member reaching it
// through an smbnetfs client of their own, which shows every file as its
// viewer's with modes of its own making). The killed upgrade's claim of the
// folder stands for the other member's computer until its lease has run out
// by the server's clock; from then on the other member's run finishes every
// time, and the staging folder goes: deleted where the server lets that
// member delete it, moved aside where it does not. Skipped, with the
// reason, where samba, smbnetfs, root or /dev/fuse is missing; with
// KV_REQUIRE_TEST_TOOLS=1 that fails instead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "maintenance/folder_backup.h"
#include "maintenance/folder_upgrade.h"
#include "maintenance/new_system_folder.h"
#include "old_folder_fixture.h"
#include "shared/file_name_of_path.h"
#include "store/job_paths.h"
#include "support/required_tools.h"
#include "support/shop_users.h"
#include "support/short_hold_timing.h"
#include "support/smb_share.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;
constexpr int kFolder = 7;
constexpr auto kPauseBetweenOpenings = std::chrono::milliseconds(200);
constexpr auto kLongestWait = std::chrono::seconds(30);

// Short leases for the killed member's program and the others, so that the
// killed upgrade's claim runs out within the test.
constexpr HoldTiming kTiming{3000, 500, 1500};

struct Said {
  int code = -1;  // -1: killed, or never ended
  std::string text;
};

// kv_group_member as user, in the data root as that user's client shows it.
Said Member(const ShopUsers& users, const std::string& user, const std::string& action,
            const std::string& root, const std::string& arg) {
  QProcess helper;
  helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  helper.start(QStringLiteral(KV_TEST_HELPERS_DIR "/kv_group_member"),
               {QString::number(ShopUsers::IdOf(user)), QString::number(users.GroupId()),
                QString::fromStdString(action), QString::fromStdString(root), QString::number(kFolder),
                QString::fromStdString(arg)});
  Said said;
  if (!helper.waitForFinished(180000)) {
    helper.kill();
    helper.waitForFinished(10000);
    return said;
  }
  if (helper.exitStatus() == QProcess::NormalExit) said.code = helper.exitCode();
  said.text = helper.readAllStandardOutput().trimmed().toStdString();
  return said;
}

// Openings of a job by user until done() holds: what the server still holds
// open for a killed run goes when it lets the handles go, which a loaded
// machine delays, so they are paced in real time and given up only after a
// while. Each must say "done": what an opening said otherwise, empty when
// none did.
std::string PacedUntil(const std::string& user, const std::function<bool()>& done,
                       const std::function<std::string()>& open) {
  int openings = 0;
  const auto giveUpAt = std::chrono::steady_clock::now() + kLongestWait;
  std::string failed;
  while (!done() && std::chrono::steady_clock::now() < giveUpAt) {
    if (openings++ > 0) std::this_thread::sleep_for(kPauseBetweenOpenings);
    if (const std::string said = open(); said != "done") failed += said + "\n";
  }
  std::cout << "openings by " << user << " until it was gone: " << openings << "\n";
  return failed;
}

std::string ModeOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "none";
  char text[16];
  std::snprintf(text, sizeof text, "%04o", st.st_mode & 07777);
  return std::string(text) + " uid " + std::to_string(st.st_uid);
}

// What the server answers the second member's client when it is refused the
// first member's private folder: a refusal for rights (EACCES, EPERM), which
// the clearing moves aside, never a failure that may pass, which it would
// try again and then raise. And the client keeps its connection: a file the
// second member holds open stays open on the server (smbnetfs ends a
// connection at an answer it does not expect, and the server then lets go
// of all it held, the restore's lock among it).
void ExpectTheServersRefusalIsToldAsOne(const SmbShare& share, const std::string& folder) {
  const std::string held = "Shop/Data/Held.Lck";
  const int holder = ::open((share.SecondClientPath() + "/" + held).c_str(), O_RDWR | O_CREAT, 0664);
  ASSERT_GE(holder, 0) << std::strerror(errno);
  const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  const int openError = opened < 0 ? errno : 0;
  if (opened >= 0) ::close(opened);
  const int removed = ::rmdir(folder.c_str());
  const int removeError = removed < 0 ? errno : 0;
  std::cout << "the private folder through the other member's client: open " << std::strerror(openError)
            << ", rmdir " << std::strerror(removeError) << "\n";
  EXPECT_TRUE(openError == EACCES || openError == EPERM) << std::strerror(openError);
  EXPECT_NE(removeError, 0);
  EXPECT_NE(removeError, EIO) << "a failure that may pass";
  std::string reason;
  const std::optional<bool> stillOpen = share.ServerHasOpen(held, reason);
  ASSERT_TRUE(stillOpen.has_value()) << reason;
  EXPECT_TRUE(*stillOpen) << "the client let go of what it held";
  ::close(holder);
  ::unlink((share.SecondClientPath() + "/" + held).c_str());
}

TEST(StagingFolderOnAnSmbShare, AnotherMembersKilledConversionNoLongerBlocksARunOnceItsLeaseRanOut) {
  if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
  ShopUsers users;
  ASSERT_TRUE(users.Made());
  SmbShare share(SmbShare::ShopSettings{users.Group(), users.First(), users.Second()});
  if (!share.Ready()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(share.Reason());
  const ScopedShortHoldTiming shortLeases(kTiming);
  // The first member's client, the second member's, and the server's own
  // folder, which no client makes up.
  const std::string first = share.Path() + "/Shop";
  const std::string second = share.SecondClientPath() + "/Shop";
  const std::string server = SmbShare::BaseFolder() + "/share/Shop";
  fs::create_directories(first);
  LayOutNewSystemFolder(first, ThisBuildsSystemVersion());
  const std::string stagingName = FileNameOfPath(FolderUpgradeStagingRoot(first, kFolder));
  const std::string stagingOnServer = server + "/Data/" + stagingName;
  const auto leftOnServer = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(server + "/Data"))
      if (entry.path().filename().string().starts_with(stagingName))
        names.push_back(entry.path().filename().string());
    return names;
  };
  WriteVersion120Folder(first, kFolder);
  ASSERT_EQ(Member(users, users.Second(), "back-up", second, "Shop").text, "done");

  // The second member's runs: whether each tells where it moved the folder.
  const struct {
    const char* run;
    const char* action;
    std::string arg;
    bool tells;
  } runs[] = {{"upgrade", "upgrade", "120", true},
              {"restore", "restore",
               DefaultBackupDestination(second, "Shop") + "/" + BackupArchiveName(kCurrentDataVersion), true},
              {"opening of a job", "open-job", "1", false}};
  for (bool keptPrivate : {false, true}) {
    for (const auto& run : runs) {
      SCOPED_TRACE(std::string(run.run) + (keptPrivate ? ", the staging folder kept private by the server"
                                                       : ", the staging folder as the server made it"));
      fs::remove_all(GetFolderDirectory(first, kFolder));
      WriteVersion120Folder(first, kFolder);
      const Said killed = Member(users, users.First(), "kill-upgrade", first, "120");
      ASSERT_EQ(killed.code, -1) << killed.text;
      ASSERT_TRUE(fs::is_directory(stagingOnServer));
      // Its claim of the folder stands for the other member's computer until
      // its lease has run out, as that member is told the folder is in use.
      std::this_thread::sleep_for(std::chrono::milliseconds(PastTheLeaseMs(kTiming)));
      if (keptPrivate) {
        // As a server that keeps the mode its client asks for leaves it: the
        // first member's alone.
        for (const auto& entry : fs::recursive_directory_iterator(stagingOnServer))
          ASSERT_EQ(::lchown(entry.path().c_str(), ShopUsers::IdOf(users.First()), -1), 0);
        ASSERT_EQ(::chown(stagingOnServer.c_str(), ShopUsers::IdOf(users.First()), -1), 0);
        ASSERT_EQ(::chmod(stagingOnServer.c_str(), 0700), 0);
        ExpectTheServersRefusalIsToldAsOne(share, second + "/Data/" + stagingName);
      }
      const Said said = Member(users, users.Second(), run.action, second, run.arg);
      EXPECT_EQ(said.code, 0) << said.text;
      EXPECT_EQ(said.text.rfind("done", 0), 0u) << said.text;
      // An opening tries once, with no waits: what the server still holds
      // open for the killed run (its client lets go of a killed program's
      // files a moment later) stays for a later opening.
      if (run.action == std::string("open-job")) {
        EXPECT_EQ(PacedUntil(
                      users.Second(), [&] { return !fs::exists(stagingOnServer); },
                      [&] { return Member(users, users.Second(), "open-job", second, "1").text; }),
                  "");
      }
      EXPECT_FALSE(fs::exists(stagingOnServer));
      const std::vector<std::string> left = leftOnServer();
      if (!keptPrivate) {
        // The server let the second member delete it.
        EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
        continue;
      }
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(ModeOf(server + "/Data/" + left[0]),
                "0700 uid " + std::to_string(ShopUsers::IdOf(users.First())));
      if (run.tells) {
        EXPECT_NE(said.text.find("moved aside to " + second + "/Data/" + left[0] + ","), std::string::npos)
            << said.text;
      }
      // Its maker's openings of a job delete it; each tries once, and what
      // stays goes at a later one.
      EXPECT_EQ(PacedUntil(
                    users.First(), [&] { return leftOnServer().empty(); },
                    [&] { return Member(users, users.First(), "open-job", first, "1").text; }),
                "");
      EXPECT_TRUE(leftOnServer().empty()) << ::testing::PrintToString(leftOnServer());
    }
  }
}

}  // namespace
}  // namespace kv::test
