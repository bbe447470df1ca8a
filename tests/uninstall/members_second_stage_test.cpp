// A member of the shop's group renames Dravik.Exe away in the system folder
// every member may write and puts a program of their own at its name: the
// removal's first stage never copies it into the remover's private folder
// nor starts it. It copies the installer's program from the very file it
// opened and judged and starts that copy, or refuses and names the member,
// whatever the member made of the installer record and the version file.
// The member acts as a real user of the group, before the removal and just
// before each call of the copy and the start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix_io.h"
#include "platform/posix_process.h"
#include "shared/blank_line.h"
#include "support/fake_sleeper.h"
#include "support/required_tools.h"
#include "support/scoped_environment.h"
#include "support/scripted_user_messages.h"
#include "support/shop_users.h"
#include "support/standin_program.h"
#include "support/temp_folder.h"
#include "uninstall/first_stage.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class MembersSecondStage : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
    users_ = std::make_unique<ShopUsers>();
    ASSERT_TRUE(users_->Made());
    ASSERT_EQ(::chmod(place.Path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
    environment.Set("XDG_CACHE_HOME", cache).Set("KV_STANDIN_SELF", self);
    ASSERT_EQ(::mkdir(system.c_str(), 0755), 0);
    Give(system, Installer(), 02775);
    ASSERT_EQ(::mkdir(theirs.c_str(), 0755), 0);
    Give(theirs, Member(), 0755);
  }

  uid_t Installer() const { return ShopUsers::IdOf(users_->First()); }
  uid_t Member() const { return ShopUsers::IdOf(users_->Second()); }

  void Give(const std::string& path, uid_t owner, unsigned mode) {
    EXPECT_EQ(::chown(path.c_str(), owner, users_->GroupId()), 0) << path;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }

  // The installer's second stage in the system folder, and the member's own
  // (the stand-in with bytes added, to be told apart) in their folder.
  void LayPrograms() {
    fs::remove(system + "/Installer.Txt");
    fs::remove(system + "/Ver.Txt");
    WriteFileBytes(system + "/Installer.Txt",
                   "User=" + users_->First() + "\r\nKey=0123456789abcdef0123456789abcdef\r\n");
    Give(system + "/Installer.Txt", Installer(), 0644);
    WriteFileBytes(system + "/Ver.Txt", "Kelvatro\r\n");
    Give(system + "/Ver.Txt", Installer(), 0644);
    fs::remove(system + "/Dravik.Exe");
    fs::remove(system + "/Dravik.Exe moved");
    fs::remove(theirs + "/Dravik.Exe");
    fs::remove(self);
    fs::remove_all(cache + "/kelvatro");
    fs::copy_file(StandInProgramPath(), system + "/Dravik.Exe");
    Give(system + "/Dravik.Exe", Installer(), 0755);
    fs::copy_file(StandInProgramPath(), theirs + "/Dravik.Exe");
    WriteFileBytes(theirs + "/Dravik.Exe", ReadFileBytes(theirs + "/Dravik.Exe") + "the member's");
    Give(theirs + "/Dravik.Exe", Member(), 0755);
  }

  // The member's act, as the member: the program renamed away and theirs
  // put at its name.
  bool MemberPutsTheirProgram() {
    return AsMember("mv " + Quoted(system + "/Dravik.Exe") + " " + Quoted(system + "/Dravik.Exe moved") +
                    " && mv " + Quoted(theirs + "/Dravik.Exe") + " " + Quoted(system + "/Dravik.Exe"));
  }

  // A shell script run as the member; whether it did all it says.
  bool AsMember(const std::string& script) {
    const ShopUsers::Run run = ShopUsers::RunAs(users_->Second(), place / "member home", "/bin/sh",
                                                {"-c", QString::fromStdString(script)}, 30000);
    return run.ended && run.exitCode == 0;
  }

  // What a member may do to pass for the one who installed the system: a
  // shell script run as the member, and what it does.
  struct Forgery {
    std::string what;
    std::string script;
  };
  std::vector<Forgery> Forgeries() const {
    const std::string record = Quoted(system + "/Installer.Txt");
    const std::string made = Quoted(system + "/made by the member");
    const std::string theirVersion =
        "printf 'Kelvatro\\r\\n' > " + made + " && mv -f " + made + " " + Quoted(system + "/Ver.Txt");
    return {
        {"the record untouched", "true"},
        {"a record naming the member", "printf 'User=" + users_->Second() +
                                           "\\r\\nKey=fedcba9876543210fedcba9876543210\\r\\n' > " + made +
                                           " && mv -f " + made + " " + record},
        {"the record a dangling link and Ver.Txt the member's",
         "ln -sfn " + Quoted(place / "nothing here") + " " + record + " && " + theirVersion},
        {"the record deleted and Ver.Txt the member's", "rm -f " + record + " && " + theirVersion},
    };
  }

  std::string InstallersSize() const { return std::to_string(fs::file_size(StandInProgramPath())); }

  std::string Refusal() const {
    return "The program " + system + "/Dravik.Exe is not started: it is " + users_->Second() +
           "'s, and only programs of root or " + users_->First() +
           ", who installed the system are started from there, so that no other user's program runs as you.";
  }

  // The copy and its start: the installer's program copied and run, or
  // nothing copied, nothing run, and the member named.
  void CopyAndStartExpectingNoMembersProgram(const std::function<void()>& during = {}) {
    TempFolder records;
    StandInScript standIn(records, "exit:0");
    ScriptedUserMessages messages;
    std::string copy;
    int started = -1;
    posix::ChildProcess child;
    {
      if (during) during();
      copy = CopySecondStageToTemporaryFolder(system);
      if (!copy.empty()) started = StartSecondStage(copy, system, child);
    }
    if (copy.empty()) {
      EXPECT_EQ(messages.Texts(),
                std::vector<std::string>{"The file Dravik.Exe could not be copied from " + system + " to " +
                                         cache + "/kelvatro/temp." + kBlankLine + Refusal()});
      EXPECT_FALSE(standIn.Recorded());
      EXPECT_FALSE(fs::exists(self));
      return;
    }
    ASSERT_EQ(started, 0);
    ASSERT_TRUE(child.WaitForExit(30000));
    ASSERT_TRUE(fs::exists(self));
    EXPECT_EQ(ReadFileBytes(self), InstallersSize()) << "the member's program ran";
    EXPECT_TRUE(messages.Texts().empty()) << testing::PrintToString(messages.Texts());
  }

  FakeSleeper sleeper;
  std::unique_ptr<ShopUsers> users_;
  TempFolder place;
  std::string system = place / "Kelvatro system";
  std::string theirs = place / "theirs";
  std::string cache = place / "cache";
  std::string self = place / "ran";
  ScopedEnvironment environment;
};

TEST_F(MembersSecondStage, TheInstallersProgramIsCopiedAndStarted) {
  LayPrograms();
  CopyAndStartExpectingNoMembersProgram();
  EXPECT_EQ(ReadFileBytes(self), InstallersSize());
}

// Whatever the member does to the record and the version file, which any
// member may replace in the group's folder, the removal as root neither
// copies nor starts their program, and names them.
TEST_F(MembersSecondStage, AMembersProgramAtTheNameIsNeitherCopiedNorStartedWhateverTheRecordSays) {
  for (const Forgery& forgery : Forgeries()) {
    SCOPED_TRACE(forgery.what);
    LayPrograms();
    ASSERT_TRUE(AsMember(forgery.script));
    ASSERT_TRUE(MemberPutsTheirProgram());
    CopyAndStartExpectingNoMembersProgram();
    EXPECT_FALSE(fs::exists(self));
    EXPECT_FALSE(fs::exists(cache + "/kelvatro/temp/Dravik.Exe"));
  }
}

// The same hand-over run by the installer as the installer: nothing of the
// member's reaches the installer's private folder or runs.
TEST_F(MembersSecondStage, TheInstallersHandOverTakesNoMembersProgramWhateverTheRecordSays) {
  const std::string marks = place / "marks";
  ASSERT_EQ(::mkdir(marks.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(marks.c_str(), 0777), 0);
  ScopedEnvironment told;
  told.Set("KV_STANDIN_SELF", marks + "/ran");
  const std::string home = place / "installer home";
  for (const Forgery& forgery : Forgeries()) {
    SCOPED_TRACE(forgery.what);
    LayPrograms();
    fs::remove_all(home + "/cache/kelvatro");
    ASSERT_TRUE(AsMember(forgery.script));
    ASSERT_TRUE(MemberPutsTheirProgram());
    const ShopUsers::Run run =
        ShopUsers::RunAs(users_->First(), home, KV_TEST_HELPERS_DIR "/kv_hand_over_removal",
                         {QString::fromStdString(system)}, 60000);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 3) << run.errors;
    EXPECT_NE(run.errors.find(Refusal()), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(marks + "/ran"));
    EXPECT_FALSE(fs::exists(home + "/cache/kelvatro/temp/Dravik.Exe"));
  }
}

// Just before each open and each look of the copy and the start, the member
// puts their program at the name.
TEST_F(MembersSecondStage, AMembersProgramPutAtTheNameBeforeAnyCallNeverRuns) {
  for (const posix::Call call : {posix::Call::Open, posix::Call::Status}) {
    int calls = 0;
    for (int before = -1; before < calls; ++before) {
      SCOPED_TRACE(std::to_string(static_cast<int>(call)) + " " + std::to_string(before));
      LayPrograms();
      bool acted = false;
      std::optional<posix::FaultInjector> faults;
      CopyAndStartExpectingNoMembersProgram([&] {
        faults.emplace();
        if (before >= 0)
          faults->Before(
              call, [&] { acted = acted || MemberPutsTheirProgram(); }, before);
      });
      if (before < 0) calls = faults->Calls(call);
      faults.reset();
      if (before >= 0) EXPECT_TRUE(acted);
    }
    EXPECT_GT(calls, 0);
  }
}

}  // namespace
}  // namespace kv::test
