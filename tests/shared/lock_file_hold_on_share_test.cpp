// The one hold between two computers: README step 2's share (Debian's Samba
// on 127.0.0.1 for a shop's group, each of two members reaching it through
// an smbnetfs client of their own). Byte-range locks stay on each client;
// the hold is the server's refusal to delete a file that is open. Shown with
// a second program on either client, a second taker injected before every
// call of a take, and a holder killed at every step. Skipped, with the
// reason, where samba, smbnetfs, root or /dev/fuse is missing; with
// KV_REQUIRE_TEST_TOOLS=1 that fails instead.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/lock_file_hold.h"
#include "shared/share_mode.h"
#include "shared/system_in_use.h"
#include "support/fake_sleeper.h"
#include "support/hold_taker_process.h"
#include "support/kill_at_call.h"
#include "support/required_tools.h"
#include "support/shop_share_suite.h"
#include "support/shop_users.h"
#include "support/smb_share.h"

namespace kv::test {
namespace {

class HoldOnAShopsShare : public ShopShareSuite {
 protected:
  void SetUp() override {
    ShopShareSuite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // A folder of the case's own, as both computers see it and as the
    // server keeps it.
    folder_ = "Case" + std::to_string(++cases_);
    ASSERT_EQ(::mkdir(Here().c_str(), 0777), 0);
  }

  std::string Here() const { return share_->Path() + "/" + folder_; }
  std::string There() const { return share_->SecondClientPath() + "/" + folder_; }
  std::string OnServer(const std::string& name) const {
    return SmbShare::BaseFolder() + "/share/" + folder_ + "/" + name;
  }
  // Whether the server keeps the file (a path within the share) open: the
  // server's own answer, which no client makes up.
  bool ServerHasOpen(const std::string& within) const {
    std::string why;
    const std::optional<bool> open = share_->ServerHasOpen(within, why);
    if (!open) ADD_FAILURE() << why;
    return open.value_or(false);
  }
  // Ends the first client's connections to the server, as smbnetfs does
  // when one of its calls meets another client's delete; true once the
  // server let go of the file (a path within the share) it kept open.
  bool FirstClientLetGo(const std::string& within) const {
    if (share_->EndFirstClientsConnections() == 0) return false;
    for (int look = 0; look < 500; ++look)
      if (!ServerHasOpen(within)) return true;
    return false;
  }
  // Whether a look at the path is answered with EIO, as smbnetfs answers
  // for a while after a call that failed.
  static bool IsOnlyTheClientsEcho(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 && errno == EIO;
  }
  bool OnServerExists(const std::string& name) const {
    struct stat st {};
    return ::lstat(OnServer(name).c_str(), &st) == 0;
  }

  static int cases_;
  std::string folder_;
  FakeSleeper sleeper_;
};

int HoldOnAShopsShare::cases_ = 0;

// A lock file one computer holds is held for the other computer and for
// another program of the same one; once let go, the other computer takes
// it, and then the first is refused.
TEST_F(HoldOnAShopsShare, ALockFileHasOneHolderAcrossComputersAndPrograms) {
  const std::string name = "Job_0001.Lck";
  FileVariable there, here;
  {
    HoldTakerProcess first("lock", Here() + "/" + name);
    ASSERT_EQ(first.FirstLine(), "held server-keeps-open-files");
    EXPECT_FALSE(TakesLockFile(There() + "/" + name, there));
    EXPECT_FALSE(TakesLockFile(Here() + "/" + name, here)) << "another program of the same computer";
    EXPECT_TRUE(LockFileHolder(There() + "/" + name).Held());
    EXPECT_TRUE(LockFileHolder(Here() + "/" + name).Held());
  }
  EXPECT_FALSE(OnServerExists(name)) << "the released lock file stayed";
  HoldReach reach = HoldReach::LocksCross;
  ASSERT_TRUE(TakesLockFile(There() + "/" + name, there, &reach));
  EXPECT_EQ(reach, HoldReach::ServerKeepsOpenFiles);
  EXPECT_EQ(HoldTakerProcess("lock", Here() + "/" + name).FirstLine(), "refused");
  EXPECT_TRUE(there.IsOpen()) << "the refused taker took the hold away";
  ReleaseLockFile(there);
  EXPECT_FALSE(OnServerExists(name));
  EXPECT_TRUE(LockFileHolder(Here() + "/" + name).NotHeld());
}

// smbnetfs ends a client's whole connection to the server when one of its
// calls meets another client's delete of a name, and the server lets go of
// every file the client held open; the program holding one keeps its
// descriptor and is told nothing. Asked before a step that cannot be
// undone, the hold stands when the file at its name is still the one it
// took, which is then held again, and is told lost when the other computer
// found it free meanwhile, deleted it or took it anew; the other computer's
// hold is never touched.
TEST_F(HoldOnAShopsShare, AHoldTheClientLetGoIsTakenAgainOrToldLost) {
  const std::string name = "Data_0001.Restoring.Lck";
  const std::string within = folder_ + "/" + name;
  struct Case {
    const char* what;
    bool otherDeletes;  // the other computer's probe finds it free
    bool otherTakes;    // and its take makes it anew
    bool stands;
  };
  const Case cases[] = {
      {"nobody came meanwhile", false, false, true},
      {"the other computer's probe deleted it", true, false, false},
      {"the other computer took it", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileVariable mine, theirs;
    HoldReach reach = HoldReach::LocksCross;
    ASSERT_TRUE(TakesLockFile(Here() + "/" + name, mine, &reach));
    ASSERT_EQ(reach, HoldReach::ServerKeepsOpenFiles);
    const HeldLockFileMark mark = MarkOfHeldLockFile(mine);
    ASSERT_TRUE(ServerHasOpen(within));
    ASSERT_TRUE(FirstClientLetGo(within));
    ASSERT_TRUE(mine.IsOpen());
    if (c.otherDeletes) {
      EXPECT_TRUE(LockFileHolder(There() + "/" + name).NotHeld());
    }
    if (c.otherTakes) {
      ASSERT_TRUE(TakesLockFile(There() + "/" + name, theirs));
    }
    EXPECT_EQ(HeldLockFileStands(mine, mark), c.stands);
    EXPECT_EQ(mine.IsOpen(), c.stands);
    EXPECT_EQ(ServerHasOpen(within), c.stands || c.otherTakes);
    if (c.stands || c.otherTakes) {
      EXPECT_TRUE(LockFileHolder(There() + "/" + name).Held()) << "a hold the other computer cannot see";
    }
    EXPECT_EQ(theirs.IsOpen(), c.otherTakes);
    ReleaseLockFile(mine);
    ReleaseLockFile(theirs);
    EXPECT_FALSE(OnServerExists(name));
  }
}

// A running program's hold of the system that the client let go is taken
// again at the program's next look (a timer's), so that setup and the
// removal on the other computer see the system in use; when setup's test
// took the system meanwhile, the look says so.
TEST_F(HoldOnAShopsShare, ARunningProgramsHoldTheClientLetGoIsTakenAgainAtItsNextLook) {
  const std::string within = folder_ + "/" + kSystemInUseFileName;
  for (const bool testCameMeanwhile : {false, true}) {
    SCOPED_TRACE(testCameMeanwhile ? "setup's test came meanwhile" : "nobody came meanwhile");
    SystemInUseLock program, test;
    ASSERT_EQ(program.HoldSharedForProgram(Here()), TProgramHold::Held);
    ASSERT_TRUE(ServerHasOpen(within));
    ASSERT_TRUE(FirstClientLetGo(within));
    if (testCameMeanwhile) {
      ASSERT_TRUE(test.HoldExclusive(There()));
    }
    EXPECT_EQ(program.RenewIfLost(), !testCameMeanwhile);
    EXPECT_EQ(ServerHasOpen(within), !testCameMeanwhile);
    test.Release();
    EXPECT_EQ(FindSystemUse(There()), testCameMeanwhile ? TSystemUse::NotInUse : TSystemUse::InUse);
    program.Release();
  }
}

// The same under the real trigger: the other computer takes and lets go of
// a lock file again and again, as a user opening and closing a job, and
// probes this computer's (as its Open Job dialog does), while this
// computer, which holds that lock file, probes the other one (as the Open
// Job dialog and a restore do). Whether or not the hold was let go on the
// way, asked at the end it says what the server keeps: standing only while
// the server holds this computer's file open.
TEST_F(HoldOnAShopsShare, AHoldAskedAfterTheOtherComputersTakesSaysWhatTheServerKeeps) {
  // smbnetfs waits 2 s before each new connection it tries, so a run of
  // ended connections makes the probes slow: they stop at whichever limit
  // comes first.
  constexpr int kProbes = 1500;
  constexpr auto kProbing = std::chrono::seconds(20);
  const std::string mine = folder_ + "/Job_0001.Lck";
  FileVariable lockFile;
  ASSERT_TRUE(TakesLockFile(share_->Path() + "/" + mine, lockFile));
  const HeldLockFileMark mark = MarkOfHeldLockFile(lockFile);
  HoldTakerProcess other = HoldTakerProcess::Churning(There() + "/Job_0002.Lck", There() + "/Job_0001.Lck");
  ASSERT_EQ(other.FirstLine(), "churning");
  const auto end = std::chrono::steady_clock::now() + kProbing;
  for (int probe = 0; probe < kProbes && std::chrono::steady_clock::now() < end; ++probe)
    (void)LockFileHolder(Here() + "/Job_0002.Lck");
  const std::string takes = other.Stop();
  ASSERT_EQ(takes.rfind("takes ", 0), 0U) << takes;
  EXPECT_GT(std::stol(takes.substr(6)), 0) << "the other computer never took it";
  // After a call that failed on every try, smbnetfs answers each call
  // naming the server with that failure for 3 s (its negative cache); the
  // file layer's real pauses outlast that, this test's recorded ones do not.
  for (int look = 0; look < 100 && IsOnlyTheClientsEcho(Here()); ++look)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const bool stands = HeldLockFileStands(lockFile, mark);
  EXPECT_EQ(ServerHasOpen(mine), stands);
  if (stands) {
    EXPECT_TRUE(LockFileHolder(There() + "/Job_0001.Lck").Held());
  }
  ReleaseLockFile(lockFile);
  EXPECT_FALSE(OnServerExists("Job_0001.Lck"));
}

// A second taker on the other computer tries just before each call of a
// take, with no lock file there and with one a killed holder left: the two
// never both hold, and once the holder lets go nothing stays.
TEST_F(HoldOnAShopsShare, ASecondTakerBeforeEveryCallNeverMakesTwoHolders) {
  const std::string name = "Data_0001.Restoring.Lck";
  const posix::Call calls[] = {posix::Call::Open, posix::Call::Unlink, posix::Call::Lock, posix::Call::Close,
                               posix::Call::Status};
  for (const bool leftover : {false, true}) {
    for (const posix::Call call : calls) {
      for (int skip = 0;; ++skip) {
        SCOPED_TRACE("left over " + std::to_string(leftover) + ", call " +
                     std::to_string(static_cast<int>(call)) + ", after " + std::to_string(skip));
        if (leftover) {
          HoldTakerProcess killed("lock", Here() + "/" + name);
          ASSERT_TRUE(killed.Holds());
          killed.Kill();
        }
        FileVariable here, there;
        bool thereTook = false;
        bool injected = false;
        bool hereTook = false;
        {
          posix::FaultInjector injector;
          injector.Before(
              call,
              [&] {
                injected = true;
                thereTook = TakesLockFile(There() + "/" + name, there);
              },
              skip, name);
          hereTook = TakesLockFile(Here() + "/" + name, here);
        }
        EXPECT_FALSE(hereTook && thereTook) << "two holders";
        ReleaseLockFile(here);
        ReleaseLockFile(there);
        EXPECT_FALSE(OnServerExists(name)) << "left behind";
        if (!injected) break;
      }
    }
  }
}

// While another client deletes a lock file, the server refuses the opens
// and looks of its name (a sharing violation, a delete pending); smbnetfs's
// connection ends on them, and once its tries on new connections met them
// too, it tells EIO. It is a holder's state: the probe and the take say
// held, for the one retry routine to try again, never free and never a
// failure. A folder that is missing and a refusal of rights are still told.
TEST_F(HoldOnAShopsShare, ANameBeingDeletedIsHeldNeverFreeNorAFailure) {
  const std::string name = "Data_0001.Restoring.Lck";
  constexpr int kHeld = 0;
  struct Case {
    const char* what;
    bool probe;  // LockFileHolder of a file a killed holder left, else a take
    posix::Call refused;
    int refusal;
    std::string folder;
    int outcome;  // kHeld, or the errno raised
  };
  const Case cases[] = {
      {"probe's delete refused", true, posix::Call::Unlink, EIO, "", kHeld},
      {"take's create refused", false, posix::Call::Open, EIO, "", kHeld},
      {"folder missing", false, posix::Call::Open, 0, "/Gone", ENOENT},
      {"rights refused", false, posix::Call::Open, EACCES, "", EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Here() + c.folder + "/" + name;
    if (c.probe) {
      HoldTakerProcess killed("lock", path);
      ASSERT_TRUE(killed.Holds());
      killed.Kill();
    }
    int outcome = -1;
    {
      posix::FaultInjector injector;
      if (c.refusal != 0) injector.Fail(c.refused, c.refusal, 1'000'000, 0, name);
      try {
        if (c.probe) {
          outcome = LockFileHolder(path).Held() ? kHeld : -1;
        } else {
          FileVariable lockFile;
          TakeLockFileOnce(path, lockFile);
          ReleaseLockFile(lockFile);
        }
      } catch (const KvError& error) {
        outcome = error.ErrorCode() == SharingViolationError() ? kHeld : error.ErrorCode();
      }
    }
    EXPECT_EQ(outcome, c.outcome);
    if (c.probe) {
      EXPECT_TRUE(LockFileHolder(path).NotHeld()) << "once the delete ends the name is free";
    }
    EXPECT_FALSE(OnServerExists(name));
  }
}

// A holder killed before any of its calls (the creates and opens, the
// deletes of its probe and its release) leaves the lock free for the other
// computer, which takes it and, once it lets go, leaves nothing behind.
TEST_F(HoldOnAShopsShare, AHolderKilledAtEveryStepLeavesTheLockFreeForTheOtherComputer) {
  const std::string name = "Job_0002.Lck";
  for (const bool leftover : {false, true}) {
    std::map<std::string, int> counts;
    {
      if (leftover) HoldTakerProcess("lock", Here() + "/" + name).Kill();
      HoldTakerProcess counting("lock", Here() + "/" + name, "open", -1);
      ASSERT_TRUE(counting.Holds());
      counts = CallCountsOf(counting.Stop());
    }
    ASSERT_GT(counts["open"], 0);
    ASSERT_GT(counts["unlink"], 0);
    for (const char* kind : {"open", "unlink"}) {
      for (int killAt = 0; killAt < counts[kind]; ++killAt) {
        SCOPED_TRACE(std::string(leftover ? "left over, " : "") + kind + " " + std::to_string(killAt));
        if (leftover) HoldTakerProcess("lock", Here() + "/" + name).Kill();
        {
          HoldTakerProcess killed("lock", Here() + "/" + name, kind, killAt);
          killed.Stop();
        }
        FileVariable there;
        HoldReach reach = HoldReach::LocksCross;
        ASSERT_TRUE(TakesLockFile(There() + "/" + name, there, &reach));
        EXPECT_EQ(reach, HoldReach::ServerKeepsOpenFiles);
        ReleaseLockFile(there);
        EXPECT_FALSE(OnServerExists(name));
      }
    }
  }
}

// A program's start and setup's test on two computers, either one injected
// before each call of the other's take: they never both hold.
TEST_F(HoldOnAShopsShare, AProgramAndATestOnTwoComputersNeverBothHold) {
  const posix::Call calls[] = {posix::Call::Open, posix::Call::Unlink, posix::Call::Lock, posix::Call::Close};
  for (const bool testFirst : {true, false}) {
    for (const posix::Call call : calls) {
      for (int skip = 0;; ++skip) {
        SCOPED_TRACE(std::string(testFirst ? "test" : "program") + " taking, call " +
                     std::to_string(static_cast<int>(call)) + ", after " + std::to_string(skip));
        SystemInUseLock taking, injected;
        bool ran = false;
        bool injectedHolds = false;
        bool takingHolds = false;
        {
          posix::FaultInjector injector;
          injector.Before(
              call,
              [&] {
                ran = true;
                injectedHolds = testFirst ? injected.HoldShared(There()) : injected.HoldExclusive(There());
              },
              skip, "InUse");
          takingHolds = testFirst ? taking.HoldExclusive(Here()) : taking.HoldShared(Here());
        }
        EXPECT_FALSE(takingHolds && injectedHolds) << "a program runs unseen by the test";
        taking.Release();
        injected.Release();
        EXPECT_EQ(FindSystemUse(There()), TSystemUse::NotInUse);
        if (!ran) break;
      }
    }
  }
  EXPECT_FALSE(OnServerExists(kSystemInUseTestFileName));
}

// The system in use between computers: a program on one computer keeps the
// other computer's test out, and a test on one keeps a program on the other
// from holding; a test or a program killed at any step keeps nothing.
TEST_F(HoldOnAShopsShare, ASystemInUseOnOneComputerIsInUseOnTheOther) {
  SystemInUseLock there;
  {
    HoldTakerProcess program("program", Here());
    ASSERT_TRUE(program.Holds()) << program.FirstLine();
    EXPECT_EQ(FindSystemUse(There()), TSystemUse::InUse);
    EXPECT_FALSE(there.HoldExclusive(There()));
    EXPECT_TRUE(there.HoldShared(There())) << "a second program";
    there.Release();
  }
  EXPECT_EQ(FindSystemUse(There()), TSystemUse::NotInUse);
  ASSERT_TRUE(there.HoldExclusive(There()));
  EXPECT_EQ(there.Reach(), HoldReach::ServerKeepsOpenFiles);
  EXPECT_EQ(HoldTakerProcess("program", Here()).FirstLine(), "refused");
  EXPECT_EQ(HoldTakerProcess("test", Here()).FirstLine(), "refused");
  there.Release();
  EXPECT_TRUE(HoldTakerProcess("program", Here()).Holds());
  {
    // A running program's look finds its hold where it was: nothing is made
    // again.
    SystemInUseLock program;
    ASSERT_EQ(program.HoldSharedForProgram(Here()), TProgramHold::Held);
    struct stat before {};
    struct stat after {};
    ASSERT_EQ(::stat(OnServer(kSystemInUseFileName).c_str(), &before), 0);
    EXPECT_TRUE(program.RenewIfLost());
    ASSERT_EQ(::stat(OnServer(kSystemInUseFileName).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(FindSystemUse(There()), TSystemUse::InUse);
  }

  for (const char* side : {"program", "test"}) {
    std::map<std::string, int> counts;
    {
      HoldTakerProcess counting(side, Here(), "open", -1);
      ASSERT_TRUE(counting.Holds());
      counts = CallCountsOf(counting.Stop());
    }
    for (const char* kind : {"open", "unlink"}) {
      for (int killAt = 0; killAt < counts[kind]; ++killAt) {
        SCOPED_TRACE(std::string(side) + ", " + kind + " " + std::to_string(killAt));
        HoldTakerProcess(side, Here(), kind, killAt).Stop();
        EXPECT_EQ(FindSystemUse(There()), TSystemUse::NotInUse);
        ASSERT_TRUE(there.HoldShared(There()));
        there.Release();
      }
    }
  }
  EXPECT_FALSE(OnServerExists(kSystemInUseTestFileName));
}

}  // namespace
}  // namespace kv::test
