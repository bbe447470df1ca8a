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

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files/retry_policy.h"
#include "files/share_mode.h"
#include "hold/hold_timing.h"
#include "hold/lock_file_hold.h"
#include "hold/server_clock.h"
#include "hold/system_in_use.h"
#include "platform/fresh_status.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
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

// The processes of the smbnetfs clients that carry their connections to the
// server (each forked by its client's own process): a client that drops a
// connection forks a new one at its next call.
std::set<long> ClientConnectionProcesses() {
  struct Process {
    long id, parent;
    std::string command;
  };
  std::vector<Process> processes;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // Read whole through the stream buffer: a process that ended meanwhile
    // leaves it short (an iterator over it would throw).
    std::ifstream stat(entry.path() / "stat");
    std::stringstream read;
    read << stat.rdbuf();
    const std::string text = read.str();
    const std::size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream after(text.substr(close + 1));
    std::string state;
    long parent = 0;
    after >> state >> parent;
    processes.push_back({std::stol(name), parent, text.substr(open + 1, close - open - 1)});
  }
  std::set<long> clients, connections;
  for (const Process& process : processes)
    if (process.command == "smbnetfs") clients.insert(process.id);
  for (const Process& process : processes)
    if (process.command == "smbnetfs" && clients.count(process.parent)) connections.insert(process.id);
  return connections;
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
  const std::set<long> connectedBefore = ClientConnectionProcesses();
  std::set<long> connected = connectedBefore;
  const auto end = std::chrono::steady_clock::now() + racing;
  int asks = 0;
  while (std::chrono::steady_clock::now() < end) {
    const std::set<long> now = ClientConnectionProcesses();
    connected.insert(now.begin(), now.end());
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
  std::cout << "takes " << takes << ", client connections before " << connectedBefore.size()
            << ", made during " << connected.size() - connectedBefore.size() << std::endl;
  EXPECT_EQ(third.Ask(), "stands");
  third.Stop();
  EXPECT_FALSE(OnServerExists("Job_0009.Lck"));
}

// A computer that opened a claim to judge it just before its holder on
// another let it go lists a folder that is gone: its client answers ENOENT
// there, where a local disk lists it empty. The claim is free to it: a take
// takes the job, a look finds nobody, and neither fails.
TEST_F(HoldOnAShopsShare, AClaimLetGoWhileAnotherComputerJudgesItIsFreeToThatComputer) {
  for (const bool take : {true, false}) {
    SCOPED_TRACE(take ? "a take" : "a look");
    const std::string name = take ? "/Job_0001.Lck" : "/Job_0002.Lck";
    HoldTakerProcess holder("lock", OnServer() + name);
    ASSERT_TRUE(holder.Holds()) << holder.FirstLine();
    bool letGo = false;
    posix::FaultInjector faults;
    // The judge's first listing is the claim's, opened a moment before.
    faults.Before(posix::Call::ListDirectory, [&] {
      holder.Stop();
      letGo = !OnServerExists(name.substr(1));
    });
    FileVariable lockFile;
    try {
      if (take) {
        TakeLockFileOnce(Here() + name, lockFile);
        EXPECT_TRUE(lockFile.IsOpen());
      } else {
        EXPECT_FALSE(LockFileHolder(Here() + name).Held());
      }
    } catch (const KvError& e) {
      ADD_FAILURE() << e.what();
    }
    EXPECT_TRUE(letGo) << "the holder let go only after the judge's listing";
    EXPECT_EQ(ReleaseLockFile(lockFile), "");
    EXPECT_FALSE(OnServerExists(name.substr(1)));
  }
}

// The age of the lease in the claim at claim, as a program at that way in
// judges it: the server's time now less the lease's time, both as read
// there. -1 when no lease is in the claim.
std::int64_t LeaseAgeMs(const std::string& claim) {
  std::string lease;
  for (const auto& entry : std::filesystem::directory_iterator(claim))
    if (entry.path().filename().string().rfind("H.", 0) == 0) lease = entry.path().string();
  if (lease.empty()) return -1;
  posix::FileStatus status;
  if (!posix::FreshStatus(lease, false, status).Ok()) return -1;
  const std::string parent = claim.substr(0, claim.rfind('/'));
  const int folder = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return -1;
  const std::int64_t now = ServerNowNanoseconds(folder, parent, true);
  ::close(folder);
  return (now - (status.modifiedSeconds * 1000000000 + status.modifiedNanoseconds)) / 1000000;
}

// Long after the take (three leases), the other computer and the serving
// computer see the lease renewed (its age there stays within a renewal and
// the server's stamping of it, a client's cache), find the job held, name
// its holder, and find the system in use; their looks leave the holder's
// lease where it is.
TEST_F(HoldOnAShopsShare, LongAfterTheTakeOtherComputersSeeTheLeaseRenewedAndNameItsHolder) {
  const std::string name = "Job_0006.Lck";
  HoldTakerProcess holder("lock", Here() + "/" + name);
  HoldTakerProcess program("program", Here());
  ASSERT_TRUE(holder.Holds()) << holder.FirstLine();
  ASSERT_TRUE(program.Holds()) << program.FirstLine();
  const auto leasesOnServer = [&] {
    std::vector<std::string> leases;
    for (const auto& entry : std::filesystem::directory_iterator(OnServer() + "/" + name))
      if (entry.path().filename().string().rfind("H.", 0) == 0) leases.push_back(entry.path().filename());
    return leases;
  };
  const std::vector<std::string> leases = leasesOnServer();
  ASSERT_EQ(leases.size(), 1u);
  const std::string holderName = HolderOfLockFile(Here() + "/" + name);
  ASSERT_NE(holderName, "");
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * kTiming.leaseMs);
  std::int64_t oldestThere = 0, oldestOnServer = 0;
  while (std::chrono::steady_clock::now() < end) {
    oldestThere = std::max(oldestThere, LeaseAgeMs(There() + "/" + name));
    oldestOnServer = std::max(oldestOnServer, LeaseAgeMs(OnServer() + "/" + name));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  std::cout << "oldest lease seen: " << oldestThere << " ms through the other client, " << oldestOnServer
            << " ms on the serving computer" << std::endl;
  // A renewal, the server's stamping of a write (up to two seconds), and a
  // client's cache (a second and a half).
  EXPECT_LT(oldestThere, kTiming.renewMs + 2000 + 1500);
  EXPECT_LT(oldestOnServer, kTiming.renewMs + 2000 + 1500);
  for (const std::string& way : {There(), OnServer()}) {
    SCOPED_TRACE(way);
    EXPECT_TRUE(LockFileHolder(way + "/" + name).Held());
    EXPECT_FALSE(HolderOfLockFile(way + "/" + name).empty());
    EXPECT_EQ(FindSystemUse(way), TSystemUse::InUse);
    FileVariable mine;
    EXPECT_FALSE(TakesLockFile(way + "/" + name, mine));
  }
  EXPECT_EQ(HolderOfLockFile(There() + "/" + name), holderName);
  EXPECT_EQ(leasesOnServer(), leases) << "a look moved the holder's lease";
  EXPECT_EQ(holder.Ask(), "stands");
  EXPECT_EQ(program.Ask(), "stands");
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
// a client that runs), the server refuses to take the lease aside (EIO
// through smbnetfs): the other computer is told the job is in use, never
// that the place does not answer, and nothing of the lease goes. Once the
// server has let go of that client (a laptop's connection gone), the other
// computer breaks and takes the claim. Either way the holder, woken, finds
// its hold lost before it writes: its last renewal is older than a lease.
TEST_F(HoldOnAShopsShare, AHolderStoppedPastItsLeaseIsInUseToOthersAndLostOnceItWakes) {
  const std::string name = "Job_0003.Lck";
  for (const bool connectionGone : {false, true}) {
    SCOPED_TRACE(connectionGone ? "its client's connection gone" : "its client running");
    HoldTakerProcess stopped("lock", Here() + "/" + name);
    ASSERT_TRUE(stopped.Holds());
    ASSERT_EQ(::kill(static_cast<pid_t>(stopped.Pid()), SIGSTOP), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(kPastTheLeaseMs));
    if (connectionGone) {
      ASSERT_GT(share_->EndFirstClientsConnections(), 0);
    }
    FileVariable theirs;
    if (connectionGone) {
      EXPECT_TRUE(TakesLockFile(There() + "/" + name, theirs)) << "a dead holder's claim could not be broken";
    } else {
      try {
        TakeLockFileOnce(There() + "/" + name, theirs);
        ADD_FAILURE() << "a lease its server keeps open was broken";
      } catch (const KvError& error) {
        EXPECT_EQ(error.ErrorCode(), SharingViolationError()) << error.what();
        EXPECT_EQ(std::string(error.what()).find("does not answer"), std::string::npos) << error.what();
      }
      EXPECT_TRUE(LockFileHolder(There() + "/" + name).Held());
    }
    ASSERT_EQ(::kill(static_cast<pid_t>(stopped.Pid()), SIGCONT), 0);
    EXPECT_EQ(stopped.Ask(), "lost");
    if (connectionGone) {
      EXPECT_TRUE(HeldLockFileStands(theirs, MarkOfHeldLockFile(theirs)));
    }
    stopped.Stop();
    ReleaseLockFile(theirs);
    // What the woken holder let go runs out; the next take breaks it.
    if (!connectionGone) {
      ASSERT_TRUE(TakesLockFile(There() + "/" + name, theirs));
      ReleaseLockFile(theirs);
    }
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
