// The one hold between computers: README step 2's share (Debian's Samba on
// 127.0.0.1 for a shop's group, each of two members reaching it through an
// smbnetfs client of their own), and the serving computer's own folder, the
// one Samba shares. Byte-range locks stay on each client; what the server
// keeps exclusive for all of them is the making of a folder, and what every
// computer reads the same is the time the server stamps. Shown with real
// processes taking on every way in at once, a holder killed, one stopped
// past its lease, and a client's connection dropped. Skipped, with the
// reason, where samba, smbnetfs, root or /dev/fuse is missing; with
// KV_REQUIRE_TEST_TOOLS=1 that fails instead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shared/hold_timing.h"
#include "shared/kv_error.h"
#include "shared/lock_file_hold.h"
#include "shared/retry_policy.h"
#include "shared/share_mode.h"
#include "shared/system_in_use.h"
#include "support/hold_taker_process.h"
#include "support/lock_holder_process.h"
#include "support/required_tools.h"
#include "support/shop_share_suite.h"
#include "support/short_hold_timing.h"
#include "support/smb_share.h"

namespace kv::test {
namespace {

// Short leases, here and in every helper program, so that a dead holder's
// claim runs out within the test. Still a few times what a live lease may
// look old to another computer (the server stamps a write's time up to two
// seconds late, a client answers from its cache for a second, and a renewal
// comes every second): a holder that a loaded machine sets aside for some
// seconds keeps its hold, as with the program's own timing.
constexpr HoldTiming kTiming{12000, 1000, 2000};
constexpr int kPastTheLeaseMs = PastTheLeaseMs(kTiming);

class HoldOnAShopsShare : public ShopShareSuite {
 protected:
  void SetUp() override {
    ShopShareSuite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ::setenv("KV_TEST_HOLD_TIMING",
             (std::to_string(kTiming.leaseMs) + "," + std::to_string(kTiming.renewMs) + "," +
              std::to_string(kTiming.settleMs))
                 .c_str(),
             1);
    // A folder of the case's own, as both computers see it and as the
    // server keeps it.
    folder_ = "Case" + std::to_string(++cases_);
    ASSERT_EQ(::mkdir(Here().c_str(), 0777), 0);
  }
  void TearDown() override {
    ::unsetenv("KV_TEST_HOLD_TIMING");
    if (share_) EXPECT_EQ(share_->MountAgainWhereEnded(), "") << "a client dropped its connection";
  }

  std::string Here() const { return share_->Path() + "/" + folder_; }
  std::string There() const { return share_->SecondClientPath() + "/" + folder_; }
  // The serving computer's own folder, as a program there reaches it.
  std::string OnServer() const { return SmbShare::BaseFolder() + "/share/" + folder_; }
  bool OnServerExists(const std::string& name) const {
    struct stat st {};
    return ::lstat((OnServer() + "/" + name).c_str(), &st) == 0;
  }
  std::vector<std::string> Ways() const { return {Here(), There(), OnServer()}; }

  // The program's own pauses, waited for real: a client of the share
  // answers a look with EIO for a few seconds after a call of it failed
  // (smbnetfs's negative cache), which the file layer's retries outlast as
  // they do for a user.
  static RetryPolicy RealPauses() {
    RetryPolicy policy = RetryPolicy::Defaults();
    policy.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    return policy;
  }

  static int cases_;
  std::string folder_;
  ScopedHoldTiming timing_{kTiming};
  ScopedRetryPolicy pauses_{RealPauses()};
};

int HoldOnAShopsShare::cases_ = 0;

// A claim held one way in is held for every other way: the other client,
// the serving computer's own folder, and another program of the same way.
// A look from any of them answers held and deletes nothing; a release
// leaves nothing, and the next way takes it.
TEST_F(HoldOnAShopsShare, AClaimHasOneHolderWhateverWayEachComesIn) {
  const std::string name = "Job_0001.Lck";
  for (const std::string& holderWay : Ways()) {
    SCOPED_TRACE("held through " + holderWay);
    {
      HoldTakerProcess holder("lock", holderWay + "/" + name);
      ASSERT_EQ(holder.FirstLine(), "held every-computer");
      for (const std::string& way : Ways()) {
        FileVariable mine;
        EXPECT_FALSE(TakesLockFile(way + "/" + name, mine)) << way;
        EXPECT_TRUE(LockFileHolder(way + "/" + name).Held()) << way;
      }
      EXPECT_TRUE(OnServerExists(name)) << "a look deleted the live claim";
      EXPECT_EQ(holder.Ask(), "stands");
    }
    EXPECT_FALSE(OnServerExists(name)) << "the released claim stayed";
  }
}

// A share's client may hand a holder's close to the server a moment after
// the close returned, and until then the server refuses to delete the
// lease. Driven here by another open of the lease through the other client,
// closed a while into the release: the release waits it out, and once it
// returned the claim is gone for every computer, the other client takes it
// at once.
TEST_F(HoldOnAShopsShare, AReleaseTheServerCarriesOutLateLeavesNoClaimForOtherComputers) {
  const std::string name = "Job_0005.Lck";
  FileVariable mine;
  ASSERT_TRUE(TakesLockFile(Here() + "/" + name, mine));
  std::string lease;
  for (const auto& entry : std::filesystem::directory_iterator(There() + "/" + name))
    if (entry.path().filename().string().rfind("H.", 0) == 0) lease = entry.path().string();
  ASSERT_NE(lease, "");
  const int lateOpen = ::open(lease.c_str(), O_RDONLY);
  ASSERT_GE(lateOpen, 0) << std::strerror(errno);
  std::thread lateClose([lateOpen] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ::close(lateOpen);
  });
  const auto releasing = std::chrono::steady_clock::now();
  ReleaseLockFile(mine);
  const auto released = std::chrono::steady_clock::now();
  lateClose.join();
  EXPECT_GE(released - releasing, std::chrono::milliseconds(1000)) << "the late open was not waited for";
  EXPECT_FALSE(OnServerExists(name)) << "the released claim stayed";
  FileVariable theirs;
  EXPECT_TRUE(TakesLockFile(There() + "/" + name, theirs));
  ReleaseLockFile(theirs);
}

// Real programs take and let go of one job on the two clients and on the
// serving computer's own folder at once, as users opening and closing it,
// each asking after every take whether a third program's job is in use.
// Each holder makes a witness folder on the server's disk while it holds:
// a second holder would find it there. Never two hold, and the third
// program's hold stands throughout, as the other computer sees it too.
TEST_F(HoldOnAShopsShare, TakersRacingOnEveryWayInNeverHoldTogetherAndAThirdHoldStands) {
  const char* seconds = std::getenv("KV_SHARE_RACE_SECONDS");
  const auto racing = std::chrono::seconds(seconds ? std::atoi(seconds) : 12);
  HoldTakerProcess third("lock", Here() + "/Job_0009.Lck");
  ASSERT_TRUE(third.Holds()) << third.FirstLine();
  std::vector<std::unique_ptr<HoldTakerProcess>> takers;
  for (const std::string& way : Ways())
    for (int taker = 0; taker < 2; ++taker) {
      takers.push_back(std::make_unique<HoldTakerProcess>(QStringList{
          "churn", QString::fromStdString(way + "/Job_0001.Lck"),
          QString::fromStdString(way + "/Job_0009.Lck"), QString::fromStdString(OnServer() + "/Witness")}));
      ASSERT_EQ(takers.back()->FirstLine(), "churning");
    }
  const auto end = std::chrono::steady_clock::now() + racing;
  int asks = 0;
  while (std::chrono::steady_clock::now() < end) {
    EXPECT_EQ(third.Ask(), "stands") << "ask " << asks;
    EXPECT_TRUE(LockFileHolder(There() + "/Job_0009.Lck").Held()) << "ask " << asks;
    ++asks;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  long takes = 0;
  for (std::size_t i = 0; i < takers.size(); ++i) {
    const std::string said = takers[i]->Stop();
    long took = -1, overlaps = -1;
    ASSERT_EQ(std::sscanf(said.c_str(), "takes %ld overlaps %ld", &took, &overlaps), 2) << said;
    EXPECT_EQ(overlaps, 0) << "taker " << i << " held together with another";
    takes += took;
  }
  EXPECT_GT(takes, 20) << "the takers hardly took the job";
  EXPECT_EQ(third.Ask(), "stands");
  third.Stop();
  EXPECT_FALSE(OnServerExists("Job_0009.Lck"));
}

// A holder killed: its own way in finds its claim dead at once; another
// computer finds it held until its lease has run out by the server's
// clock, and then breaks and takes it.
TEST_F(HoldOnAShopsShare, AKilledHoldersClaimIsDeadToItsWayAtOnceAndToOthersOnceItsLeaseRanOut) {
  const std::string name = "Data_0001.Restoring.Lck";
  {
    HoldTakerProcess killed("lock", Here() + "/" + name);
    ASSERT_TRUE(killed.Holds());
    killed.Kill();
  }
  FileVariable mine;
  EXPECT_TRUE(TakesLockFile(Here() + "/" + name, mine)) << "the same client";
  ReleaseLockFile(mine);
  {
    HoldTakerProcess killed("lock", Here() + "/" + name);
    ASSERT_TRUE(killed.Holds());
    killed.Kill();
  }
  const auto killedAt = std::chrono::steady_clock::now();
  EXPECT_FALSE(TakesLockFile(There() + "/" + name, mine)) << "broken before its lease ran out";
  EXPECT_FALSE(TakesLockFile(OnServer() + "/" + name, mine)) << "broken before its lease ran out";
  std::this_thread::sleep_until(killedAt + std::chrono::milliseconds(kPastTheLeaseMs));
  ASSERT_TRUE(TakesLockFile(There() + "/" + name, mine));
  EXPECT_EQ(HoldTakerProcess("lock", Here() + "/" + name).FirstLine(), "refused");
  ReleaseLockFile(mine);
  EXPECT_FALSE(OnServerExists(name));
}

// A holder stopped past its lease (a signal, a laptop's sleep). While the
// server still keeps its client's open of the lease (a stopped process of
// a client that runs), the server refuses to take the lease aside, and the
// holder, woken, finds its hold standing. Once the server has let go of
// that client (a laptop's connection gone), the other computer breaks and
// takes the claim, and the holder, woken, finds its hold lost before it
// writes. Never both.
TEST_F(HoldOnAShopsShare, AHolderStoppedPastItsLeaseNeverHoldsBesideTheOneWhoBrokeIt) {
  const std::string name = "Job_0003.Lck";
  for (const bool connectionGone : {false, true}) {
    SCOPED_TRACE(connectionGone ? "its client's connection gone" : "its client running");
    HoldTakerProcess stopped("lock", Here() + "/" + name);
    ASSERT_TRUE(stopped.Holds());
    ASSERT_EQ(::kill(static_cast<pid_t>(stopped.Pid()), SIGSTOP), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(kPastTheLeaseMs));
    if (connectionGone) ASSERT_GT(share_->EndFirstClientsConnections(), 0);
    FileVariable theirs;
    const bool taken = TakesLockFile(There() + "/" + name, theirs);
    if (connectionGone) EXPECT_TRUE(taken) << "a dead holder's claim could not be broken";
    ASSERT_EQ(::kill(static_cast<pid_t>(stopped.Pid()), SIGCONT), 0);
    EXPECT_EQ(stopped.Ask(), taken ? "lost" : "stands");
    if (taken) {
      EXPECT_TRUE(HeldLockFileStands(theirs, MarkOfHeldLockFile(theirs)));
    }
    stopped.Stop();
    ReleaseLockFile(theirs);
    EXPECT_FALSE(OnServerExists(name));
  }
}

// A client's connection dropped (its smbd child killed; smbnetfs connects
// anew at its next call): a hold asked afterwards stands only where the
// other computer still finds it held, and a running program's hold of the
// system stands or is taken again, so that setup on the other computer
// sees the system in use.
TEST_F(HoldOnAShopsShare, AfterADroppedConnectionAHoldStandsOnlyWhereOthersSeeItAndAProgramHoldsAgain) {
  HoldTakerProcess holder("lock", Here() + "/Job_0004.Lck");
  HoldTakerProcess program("program", Here());
  ASSERT_TRUE(holder.Holds());
  ASSERT_TRUE(program.Holds());
  ASSERT_GT(share_->EndFirstClientsConnections(), 0);
  const std::string asked = holder.Ask();
  ASSERT_TRUE(asked == "stands" || asked == "lost") << asked;
  FileVariable theirs;
  if (asked == "stands") {
    EXPECT_FALSE(TakesLockFile(There() + "/Job_0004.Lck", theirs)) << "a hold that stands was taken";
  }
  EXPECT_EQ(program.Ask(), "stands");
  EXPECT_EQ(FindSystemUse(There()), TSystemUse::InUse);
  ReleaseLockFile(theirs);
}

// An earlier version's lock file held on the serving computer's disk: its
// lock is a byte-range lock there, which no client of the share sees, and
// the server lets a client delete the file all the same. From a
// workstation it is held and stays; the serving computer's own folder sees
// the lock, and once it is let go, takes the job there.
TEST_F(HoldOnAShopsShare, AnEarlierVersionsLockHeldOnTheServingFolderIsNeverTakenFromAWorkstation) {
  const std::string name = "Job_0009.Lck";
  std::ofstream(OnServer() + "/" + name).close();
  FileVariable mine;
  {
    LockHolderProcess earlier(OnServer() + "/" + name, "18");
    for (const std::string& way : Ways()) {
      SCOPED_TRACE(way);
      EXPECT_FALSE(TakesLockFile(way + "/" + name, mine)) << "taken from under the earlier version";
      EXPECT_TRUE(LockFileHolder(way + "/" + name).Held());
      EXPECT_TRUE(OnServerExists(name)) << "deleted from under the earlier version";
    }
  }
  ASSERT_TRUE(TakesLockFile(OnServer() + "/" + name, mine));
  ReleaseLockFile(mine);
  EXPECT_FALSE(OnServerExists(name));
}

// The system in use between computers: a program on one keeps the other's
// setup test out, and a test on one keeps a program on the other from
// holding; a program killed keeps the system in use for the other computer
// only until its lease ran out.
TEST_F(HoldOnAShopsShare, ASystemInUseOnOneComputerIsInUseOnTheOther) {
  SystemInUseLock there;
  {
    HoldTakerProcess program("program", Here());
    ASSERT_TRUE(program.Holds()) << program.FirstLine();
    EXPECT_EQ(FindSystemUse(There()), TSystemUse::InUse);
    EXPECT_EQ(FindSystemUse(OnServer()), TSystemUse::InUse);
    EXPECT_FALSE(there.HoldExclusive(There()));
    EXPECT_TRUE(there.HoldShared(There())) << "a second program";
    there.Release();
  }
  EXPECT_EQ(FindSystemUse(There()), TSystemUse::NotInUse);
  ASSERT_TRUE(there.HoldExclusive(There()));
  EXPECT_EQ(HoldTakerProcess("program", Here()).FirstLine(), "refused");
  EXPECT_EQ(HoldTakerProcess("test", OnServer()).FirstLine(), "refused");
  there.Release();
  {
    HoldTakerProcess killed("program", Here());
    ASSERT_TRUE(killed.Holds());
    killed.Kill();
  }
  const auto killedAt = std::chrono::steady_clock::now();
  EXPECT_EQ(FindSystemUse(There()), TSystemUse::InUse);
  std::this_thread::sleep_until(killedAt + std::chrono::milliseconds(kPastTheLeaseMs));
  EXPECT_EQ(FindSystemUse(There()), TSystemUse::NotInUse);
  EXPECT_FALSE(OnServerExists(kSystemInUseTestFileName));
}

}  // namespace
}  // namespace kv::test
