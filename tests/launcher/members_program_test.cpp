// A member of the shop's group renames the main program's folder away and
// puts a folder of their own with their own Oru64.Exe at its name, in the
// system folder every member may write: the launcher, as the installer or
// as root, never starts the member's program. It starts the installer's, or
// refuses and names the member, whatever the member made of the installer
// record and the version file first. The member acts as a real user of the group
// (the kernel decides what they may do), before the launch, and just before
// each call the launch makes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/launch_plan.h"
#include "launcher/main_program_launch.h"
#include "platform/posix_io.h"
#include "support/bindfs_mount.h"
#include "support/event_loop_wait.h"
#include "support/required_tools.h"
#include "support/scoped_environment.h"
#include "support/shop_users.h"
#include "support/standin_program.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class MembersProgram : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = ShopUsers::Unavailable(); !why.empty()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
    users_ = std::make_unique<ShopUsers>();
    ASSERT_TRUE(users_->Made());
    ASSERT_EQ(::chmod(place.Path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    environment.Set("XDG_RUNTIME_DIR", runtime).Set("KV_STANDIN_SELF", self);
    // The system folder as a shop's installer leaves it: the group's, its
    // programs, record and version file the installer's alone.
    ASSERT_EQ(::mkdir(system.c_str(), 0755), 0);
    Give(system, Installer(), 02775);
    LayInstallation();
    // The member's own, laid out as the launcher expects, with bytes added
    // to tell it from the installer's.
    ASSERT_EQ(::mkdir(theirs.c_str(), 0755), 0);
    Give(theirs, Member(), 0755);
    PlaceProgram(theirs + "/Oru64", Member(), "the member's");
    plan.SystemFolder = system;
    plan.BaseFolder = system;
    plan.Program = kMainProgram64;
    plan.MutexName = "Oru_1234_42_main";
    plan.BackgroundCopyWord = "NoBackgroundCopyNeeded";
  }

  // The installer's record, version file and program folder, and the
  // member's folder, as they stand before the member acts.
  void LayInstallation() {
    for (const std::string& path : {system + "/Oru64", system + "/Oru64 moved", theirs + "/Oru64",
                                    system + "/Installer.Txt", system + "/Ver.Txt", self})
      fs::remove_all(path);
    WriteFileBytes(system + "/Installer.Txt", "User=" + users_->First() + "\r\nKey=" + kKey + "\r\n");
    Give(system + "/Installer.Txt", Installer(), 0644);
    WriteFileBytes(system + "/Ver.Txt", "Kelvatro\r\n");
    Give(system + "/Ver.Txt", Installer(), 0644);
    PlaceProgram(system + "/Oru64", Installer(), "");
    if (fs::exists(theirs)) PlaceProgram(theirs + "/Oru64", Member(), "the member's");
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

  // A shell script run as the member; whether it did all it says.
  bool AsMember(const std::string& script) {
    const ShopUsers::Run run = ShopUsers::RunAs(users_->Second(), place / "member home", "/bin/sh",
                                                {"-c", QString::fromStdString(script)}, 30000);
    return run.ended && run.exitCode == 0;
  }

  uid_t Installer() const { return ShopUsers::IdOf(users_->First()); }
  uid_t Member() const { return ShopUsers::IdOf(users_->Second()); }

  void Give(const std::string& path, uid_t owner, unsigned mode) {
    EXPECT_EQ(::chown(path.c_str(), owner, users_->GroupId()), 0) << path;
    EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }

  // A folder with the stand-in as Oru64.Exe, both the owner's alone.
  void PlaceProgram(const std::string& folder, uid_t owner, const std::string& added) {
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string program = folder + "/Oru64.Exe";
    fs::copy_file(StandInProgramPath(), program);
    if (!added.empty()) AppendFileBytes(program, added);
    Give(folder, owner, 0755);
    Give(program, owner, 0755);
  }

  static void AppendFileBytes(const std::string& path, const std::string& bytes) {
    WriteFileBytes(path, ReadFileBytes(path) + bytes);
  }

  // The member's act, as the member: the program folder renamed away and
  // theirs put at its name.
  bool MemberPutsTheirFolder() {
    return AsMember("mv " + Quoted(system + "/Oru64") + " " + Quoted(system + "/Oru64 moved") + " && mv " +
                    Quoted(theirs + "/Oru64") + " " + Quoted(system + "/Oru64"));
  }

  // What ran, by the size of its program file: the installer's program, the
  // member's, or nothing.
  enum class Ran { Nothing, Installers, Members };
  Ran WhatRan() const {
    if (::access(self.c_str(), F_OK) != 0) return Ran::Nothing;
    const std::string size = ReadFileBytes(self);
    return size == std::to_string(fs::file_size(StandInProgramPath())) ? Ran::Installers : Ran::Members;
  }

  // The launch starts a program, and what ran is the installer's.
  void ExpectTheInstallersProgramRuns() {
    StandInScript standIn(place, "record");
    TMainProgramLaunch launch;
    ASSERT_TRUE(launch.Start(plan)) << launch.Refusal();
    ASSERT_TRUE(standIn.WaitForRecord());
    ASSERT_TRUE(WaitUntil([&] { return WhatRan() != Ran::Nothing; }));
    EXPECT_EQ(WhatRan(), Ran::Installers);
  }

  // The launch, and what came of it: the installer's program started and
  // ran, or nothing started and the refusal names the member's program.
  void ExpectNoMembersProgramRuns(TMainProgramLaunch& launch, bool started) {
    if (started) {
      ASSERT_TRUE(WaitUntil([&] { return WhatRan() != Ran::Nothing; }));
      EXPECT_EQ(WhatRan(), Ran::Installers);
      return;
    }
    EXPECT_EQ(WhatRan(), Ran::Nothing);
    EXPECT_EQ(launch.Refusal(), "The program " + system + "/Oru64/Oru64.Exe is not started: the folder " +
                                    system + "/Oru64 on its way is " + users_->Second() +
                                    "'s, and only programs of root or " + users_->First() +
                                    ", who installed the system are started from there, so that no other "
                                    "user's program runs as you.");
  }

  static constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
  std::unique_ptr<ShopUsers> users_;
  TempFolder place;
  std::string system = place / "Kelvatro system";
  std::string theirs = place / "theirs";
  std::string runtime = place / "runtime";
  std::string self = place / "ran";
  ScopedEnvironment environment;
  TLaunchPlan plan;
};

TEST_F(MembersProgram, TheInstallersProgramStarts) { ExpectTheInstallersProgramRuns(); }

// Whatever the member does to the record and the version file, which any
// member may replace in the group's folder, the launch as root starts no
// program of theirs and names them.
TEST_F(MembersProgram, AMembersFolderAtTheProgramFoldersNameIsRefusedNamingTheMemberWhateverTheRecordSays) {
  for (const Forgery& forgery : Forgeries()) {
    SCOPED_TRACE(forgery.what);
    LayInstallation();
    StandInScript standIn(place, "record");
    ASSERT_TRUE(AsMember(forgery.script));
    ASSERT_TRUE(MemberPutsTheirFolder());
    TMainProgramLaunch launch;
    const bool started = launch.Start(plan);
    EXPECT_FALSE(started);
    EXPECT_EQ(launch.StartError(), EPERM);
    ExpectNoMembersProgramRuns(launch, started);
  }
}

// The shipped launcher, started by the installer as the installer: the
// member's program is not started, whatever the member made of the record
// and the version file, and the launcher says whose it is.
TEST_F(MembersProgram, TheInstallersLauncherStartsNoMembersProgramAndNamesTheMemberWhateverTheRecordSays) {
  const std::string marks = place / "marks";
  ASSERT_EQ(::mkdir(marks.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(marks.c_str(), 0777), 0);
  ScopedEnvironment told;
  told.Set("KV_STANDIN_SELF", marks + "/ran").Set("KV_STANDIN_RECORD", marks + "/record");
  fs::copy_file(KV_ORU_PATH, system + "/Oru.Exe");
  Give(system + "/Oru.Exe", Installer(), 0755);
  for (const Forgery& forgery : Forgeries()) {
    SCOPED_TRACE(forgery.what);
    LayInstallation();
    ASSERT_TRUE(AsMember(forgery.script));
    ASSERT_TRUE(MemberPutsTheirFolder());
    const ShopUsers::Run run = ShopUsers::RunAs(users_->First(), place / "installer home",
                                                QString::fromStdString(system + "/Oru.Exe"), {}, 60000);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find("The program " + system + "/Oru64/Oru64.Exe is not started: the folder " +
                              system + "/Oru64 on its way is " + users_->Second() +
                              "'s, and only programs of root or " + users_->First() + ", who installed"),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(fs::exists(marks + "/ran"));
    EXPECT_FALSE(fs::exists(marks + "/record"));
  }
}

// The installer who holds the key the record names is known by it where the
// system folder is another's (root made it for the shop): the installer's
// own launch starts the installer's program.
TEST_F(MembersProgram, TheInstallerHoldingTheRecordsKeyStartsTheirProgramFromAFolderRootMade) {
  Give(system, 0, 02775);
  const std::string home = place / "installer home";
  const std::string keys = home + "/config/Morvane/Installations";
  ASSERT_TRUE(fs::create_directories(keys));
  for (const std::string& folder : {home, home + "/config", home + "/config/Morvane", keys})
    Give(folder, Installer(), 0700);
  WriteFileBytes(keys + "/" + kKey, system + "\r\n");
  Give(keys + "/" + kKey, Installer(), 0600);
  const std::string marks = place / "marks";
  ASSERT_EQ(::mkdir(marks.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(marks.c_str(), 0777), 0);
  ScopedEnvironment told;
  told.Set("KV_STANDIN_SELF", marks + "/ran").Set("KV_STANDIN_MODE", "exit:0");
  fs::copy_file(KV_ORU_PATH, system + "/Oru.Exe");
  Give(system + "/Oru.Exe", Installer(), 0755);
  const ShopUsers::Run run =
      ShopUsers::RunAs(users_->First(), home, QString::fromStdString(system + "/Oru.Exe"), {}, 60000);
  ASSERT_TRUE(run.ended);
  ASSERT_TRUE(fs::exists(marks + "/ran")) << run.errors;
  EXPECT_EQ(ReadFileBytes(marks + "/ran"), std::to_string(fs::file_size(StandInProgramPath())));
}

// A member's program in the installer's folder, and the installer's folder
// or program that others may change, are refused the same way.
TEST_F(MembersProgram, AProgramOfAMemberOrOneOthersMayChangeIsRefused) {
  const struct {
    const char* what;
    std::function<void()> change;
    std::string refusal;
  } cases[] = {
      {"the member's program in the installer's folder",
       [&] {
         const std::string program = system + "/Oru64/Oru64.Exe";
         ASSERT_EQ(::chown(program.c_str(), Member(), static_cast<gid_t>(-1)), 0);
       },
       "it is " + users_->Second() + "'s, and only programs of root or " + users_->First() +
           ", who installed the system are started from there, so that no other user's program runs as you."},
      {"a program the group may change",
       [&] { ASSERT_EQ(::chmod((system + "/Oru64/Oru64.Exe").c_str(), 0775), 0); },
       "it (" + users_->First() +
           "'s, mode 0775) may be changed by other users than its owner, who could put a program of their "
           "own in "
           "its place."},
      {"a folder the group may change", [&] { ASSERT_EQ(::chmod((system + "/Oru64").c_str(), 02775), 0); },
       "the folder " + system + "/Oru64 on its way (" + users_->First() +
           "'s, mode 2775) may be changed by other users than its owner, who could put a program of their "
           "own in "
           "its place."},
      {"a link at the program's name",
       [&] {
         ASSERT_EQ(::unlink((system + "/Oru64/Oru64.Exe").c_str()), 0);
         ASSERT_EQ(::symlink((theirs + "/Oru64/Oru64.Exe").c_str(), (system + "/Oru64/Oru64.Exe").c_str()),
                   0);
       },
       "it is a link or no plain file, which is never followed."},
      {"the installer's script",
       [&] {
         const std::string program = system + "/Oru64/Oru64.Exe";
         WriteFileBytes(program, "#!/bin/sh\n: > \"$KV_STANDIN_RECORD\"\n");
         Give(program, Installer(), 0755);
       },
       "it is a script of " + users_->First() +
           "'s (it begins with \"#!\"), and only a program file is started from there: what starts is the "
           "very file judged, and a script's interpreter would open it anew by its name."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(system + "/Oru64");
    PlaceProgram(system + "/Oru64", Installer(), "");
    c.change();
    StandInScript standIn(place, "record");
    TMainProgramLaunch launch;
    EXPECT_FALSE(launch.Start(plan));
    EXPECT_EQ(launch.Refusal(), "The program " + system + "/Oru64/Oru64.Exe is not started: " + c.refusal);
    EXPECT_FALSE(standIn.Recorded());
  }
}

// Just before each call the launch makes (each open and each look), the
// member puts their folder at the name: what was opened and judged is the
// installer's and starts, or the member's and is refused.
TEST_F(MembersProgram, AMembersFolderPutAtTheNameBeforeAnyCallOfTheLaunchNeverRuns) {
  for (const posix::Call call : {posix::Call::Open, posix::Call::Status}) {
    int calls = 0;
    for (int before = -1; before < calls; ++before) {
      SCOPED_TRACE(std::to_string(static_cast<int>(call)) + " " + std::to_string(before));
      fs::remove_all(system + "/Oru64");
      fs::remove_all(system + "/Oru64 moved");
      fs::remove_all(theirs + "/Oru64");
      fs::remove(self);
      PlaceProgram(system + "/Oru64", Installer(), "");
      PlaceProgram(theirs + "/Oru64", Member(), "the member's");
      StandInScript standIn(place, "record");
      TMainProgramLaunch launch;
      bool started = false;
      bool acted = false;
      {
        posix::FaultInjector faults;
        if (before >= 0)
          faults.Before(
              call, [&] { acted = MemberPutsTheirFolder(); }, before);
        started = launch.Start(plan);
        if (before < 0) calls = faults.Calls(call);
      }
      if (before >= 0) EXPECT_TRUE(acted);
      ExpectNoMembersProgramRuns(launch, started);
      standIn.Release();
      if (started) launch.Poll();
    }
    EXPECT_GT(calls, 0);
  }
}

// Through a share's client that makes owners and modes up (here a FUSE view
// that shows every file as the member's and writable by all), nothing can be
// judged: the programs there are as writable as the share's settings make
// them, and the launcher starts the program it opened all the same.
TEST_F(MembersProgram, OnAClientThatMakesOwnersUpTheProgramOpenedStarts) {
  const std::string view = place / "view";
  BindfsMount mount(system, view,
                    {QString::fromStdString("--force-user=" + users_->Second()), "--perms=0777"});
  if (!mount.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(mount.SkipReason());
  plan.SystemFolder = view;
  plan.BaseFolder = view;
  ExpectTheInstallersProgramRuns();
}

// The user's local copy lies in the user's private folder, which no other
// user may pass through: a folder or a program of it that the group may
// write (a umask of 002) is out of any other user's reach, and it starts.
TEST_F(MembersProgram, TheLocalCopyInTheUsersPrivateFolderStartsWhateverTheGroupMayWriteThere) {
  const std::string local = place / "private";
  ASSERT_EQ(::mkdir(local.c_str(), 0700), 0);
  PlaceProgram(local + "/Oru64", ::geteuid(), "");
  ASSERT_EQ(::chmod((local + "/Oru64").c_str(), 0775), 0);
  ASSERT_EQ(::chmod((local + "/Oru64/Oru64.Exe").c_str(), 0775), 0);
  plan.BaseFolder = local;
  ExpectTheInstallersProgramRuns();
}

// The user's local copy runs in place of the system's program only while it
// is byte for byte, and to the date, a program of the system's: a member who
// puts their program in the system folder, and a copy of it in the user's
// local folder as the background copy would take it from the group's shadow
// folder, gets the launch planned from the system folder, where their
// program is refused.
TEST_F(MembersProgram, ALocalCopyOfAMembersProgramIsNeverStartedInPlaceOfTheSystems) {
  const std::string local = place / "private";
  ASSERT_EQ(::mkdir(local.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((system + "/Oru32").c_str(), 0755), 0);
  fs::copy_file(StandInProgramPath(), system + "/Oru32/Oru32.Exe");
  Give(system + "/Oru32", Installer(), 0755);
  Give(system + "/Oru32/Oru32.Exe", Installer(), 0755);
  // The copies the background copy makes: the same bytes and date.
  const auto copyLocally = [&] {
    fs::remove_all(local + "/Oru32");
    fs::remove_all(local + "/Oru64");
    for (const char* program : {"Oru32/Oru32.Exe", "Oru64/Oru64.Exe"}) {
      const fs::path to = fs::path(local) / program;
      fs::create_directories(to.parent_path());
      fs::copy_file(system + "/" + program, to);
      fs::last_write_time(to, fs::last_write_time(system + "/" + program));
    }
  };
  copyLocally();
  ASSERT_TRUE(ProgramFilesAreIdentical(system, local)) << "the installer's copy is taken";

  ASSERT_TRUE(MemberPutsTheirFolder());
  copyLocally();
  EXPECT_FALSE(ProgramFilesAreIdentical(system, local));
  TLaunchSurroundings remote;
  remote.System64Bit = true;
  remote.SystemIsRemote = true;
  remote.LocalFolders = {local};
  const TLaunchPlan planned = PlanLaunch(system, {}, remote, plan.MutexName);
  EXPECT_EQ(planned.BaseFolder, system);
  TMainProgramLaunch launch;
  const bool started = launch.Start(planned);
  EXPECT_FALSE(started);
  ExpectNoMembersProgramRuns(launch, started);
}

}  // namespace
}  // namespace kv::test
