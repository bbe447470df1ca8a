// A restore and an upgrade of a folder on one computer of an SMB share
// (README step 2's: two smbnetfs clients of one Samba share) whose client's
// connection to the server ends while the run stands just before its swap,
// its copy beside the folder: the server lets go of every file that
// computer held open, the lease of the run's claim of the folder among
// them, and the program is told nothing. The claim itself stays on the
// server, and the client opens the lease anew at its next call: while the
// program renews it, the claim stands for the other computer, which is told
// the folder is in use and changes nothing, and the run finishes whole.
// Once the program has renewed nothing for a lease (stopped past it, as a
// laptop that sleeps), the other computer breaks the claim: it opens a job
// of the folder (its opening puts right what the run had made beside the
// folder), or after that opening begins its own run of the same kind (it
// holds the claim, its staging folder made). The run asks its hold before
// the swap, finds it lost, and stops with its own message, the folder as it
// was, and the other computer's work untouched. Skipped, with the reason,
// where samba, smbnetfs, root or /dev/fuse is missing; with
// KV_REQUIRE_TEST_TOOLS=1 that fails instead.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <QString>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hold/hold_timing.h"
#include "hold/lease_keeper.h"
#include "hold/lock_file_hold.h"
#include "maintenance/folder_restore.h"
#include "maintenance/folder_upgrade.h"
#include "maintenance/folder_upgrade_swap.h"
#include "old_folder_fixture.h"
#include "platform/posix_io.h"
#include "restorable_folder_fixture.h"
#include "shared/kv_error.h"
#include "store/folder_restore_lock.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/required_tools.h"
#include "support/scripted_user_messages.h"
#include "support/shop_share_suite.h"
#include "support/short_hold_timing.h"
#include "support/smb_share.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;
constexpr int kFolder = kRestoredFolder;
constexpr auto kPauseBetweenOpenings = std::chrono::milliseconds(100);
constexpr auto kLongestWaitForTheServer = std::chrono::seconds(30);

// Short leases for the rows whose run renews nothing past its lease, so that
// the lease runs out within the test; the others keep the program's own.
constexpr HoldTiming kShortLeases{3000, 500, 1500};

// What the other computer does while the first one's run stands before its
// swap, the first client's connections ended.
enum class Meanwhile {
  Nothing,
  TriesToOpenAJob,  // at once, while the run renews its lease: told the folder is in use
  OpensAJob,        // once the lease ran out: its opening breaks the claim and puts right what it finds
  BeginsItsOwnRun,  // after that opening, a run of the same kind: the claim held, its staging folder made
};

bool LeaseRunsOut(Meanwhile meanwhile) {
  return meanwhile == Meanwhile::OpensAJob || meanwhile == Meanwhile::BeginsItsOwnRun;
}

struct Row {
  const char* what;
  Meanwhile meanwhile;
};

constexpr Row kRows[] = {
    {"nobody came", Meanwhile::Nothing},
    {"the other computer tried to open a job while the lease stood", Meanwhile::TriesToOpenAJob},
    {"the lease ran out and the other computer opened a job", Meanwhile::OpensAJob},
    {"the lease ran out and the other computer began its own run", Meanwhile::BeginsItsOwnRun},
};

// One share for every row: each set-up costs seconds.
class HoldLostBeforeTheSwap : public ShopShareSuite {
 protected:
  // A data tree of the row's own, as the first computer, the second one and
  // the server see it.
  static std::string Here(const std::string& tree) { return share_->Path() + "/" + tree; }
  static std::string There(const std::string& tree) { return share_->SecondClientPath() + "/" + tree; }
  static std::string OnServer(const std::string& tree) { return SmbShare::BaseFolder() + "/share/" + tree; }

  static bool ServerHasOpen(const std::string& within) {
    std::string why;
    const std::optional<bool> open = share_->ServerHasOpen(within, why);
    if (!open) ADD_FAILURE() << why;
    return open.value_or(false);
  }

  // The folder's restore claim, within the share.
  static std::string ClaimWithin(const std::string& tree) {
    return tree + "/Data/" + fs::path(FolderRestoreLockPath("", kFolder)).filename().string();
  }

  // The lease in the folder's restore claim, within the share, as the
  // server holds it; empty when there is none.
  static std::string LeaseWithin(const std::string& tree) {
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator(SmbShare::BaseFolder() + "/share/" + ClaimWithin(tree), error))
      if (entry.path().filename().string().starts_with("H."))
        return ClaimWithin(tree) + "/" + entry.path().filename().string();
    return "";
  }

  // Waits until the server keeps the file open, or no longer does.
  static bool UntilServerHasOpen(const std::string& within, bool open) {
    for (int look = 0; look < 500; ++look)
      if (ServerHasOpen(within) == open) return true;
    return false;
  }

  static std::vector<std::string> ServerOpeners(const std::string& within) {
    std::string why;
    const std::optional<std::vector<std::string>> openers = share_->ServerOpeners(within, why);
    if (!openers) ADD_FAILURE() << why;
    return openers.value_or(std::vector<std::string>{});
  }

  // Waits until none of the connections that kept the file open keeps it
  // open still. A connection the client made anew may have opened it again
  // meanwhile: the program's keeper renews on its own thread.
  static bool UntilLetGoBy(const std::string& within, const std::vector<std::string>& connections) {
    for (int look = 0; look < 500; ++look) {
      const std::vector<std::string> now = ServerOpeners(within);
      if (std::none_of(now.begin(), now.end(), [&](const std::string& pid) {
            return std::find(connections.begin(), connections.end(), pid) != connections.end();
          }))
        return true;
    }
    return false;
  }

  // Runs run with the other computer's act put where the run stands with its
  // copy moved beside the folder, at its next listing: its look for jobs
  // held, the last step before its swap. The first client's connections are
  // ended there, and once the server let go of the lease of the run's claim,
  // the other computer does what the row says. Where the lease runs out, the
  // program renews it no more from then on, as one stopped past its lease,
  // and the other computer comes once it ran out by the server's clock.
  // Where it does not, the run goes on once the client opened the lease
  // anew, as its renewals do. stagingName is the run's staging folder, which
  // the other computer's own run of the same kind makes anew; that run's
  // hold is kept in theirLock.
  static void RunWithHoldLostBeforeTheSwap(const std::string& tree, Meanwhile meanwhile,
                                           const std::string& stagingName, const std::function<void()>& run,
                                           FolderRestoreLock& theirLock) {
    bool handedOver = false;
    const auto act = [&](const std::string&) {
      // The other computer's calls pass here too. The move claims the name
      // first (a share takes no rename flags): the copy has moved once it is
      // no longer in the staging folder.
      if (handedOver || !fs::exists(UpgradedFolderPath(OnServer(tree), kFolder)) ||
          fs::exists(OnServer(tree) + "/Data/" + stagingName + "/Data/Data_0007"))
        return;
      handedOver = true;
      // The restore lock is a claim: the server keeps the lease in it open.
      const std::string leaseWithin = LeaseWithin(tree);
      ASSERT_FALSE(leaseWithin.empty()) << "no lease in the restore lock's claim";
      const std::vector<std::string> holdingConnections = ServerOpeners(leaseWithin);
      ASSERT_FALSE(holdingConnections.empty()) << "the server does not keep the lease open";
      if (LeaseRunsOut(meanwhile)) {
        // The lease as the program's way in numbers it, which its keeper
        // renews by.
        struct stat lease {};
        ASSERT_EQ(::stat((share_->Path() + "/" + leaseWithin).c_str(), &lease), 0);
        LeaseKeeper::OfThisProcess().Forget(
            {static_cast<std::uint64_t>(lease.st_dev), static_cast<std::uint64_t>(lease.st_ino)});
      }
      const auto endedAt = std::chrono::steady_clock::now();
      ASSERT_GT(share_->EndFirstClientsConnections(), 0);
      ASSERT_TRUE(UntilLetGoBy(leaseWithin, holdingConnections)) << "the server kept the lease open";
      if (!LeaseRunsOut(meanwhile)) {
        if (meanwhile == Meanwhile::TriesToOpenAJob) {
          // The claim stands: the other computer is told so, and puts right
          // nothing of the run's.
          ScriptedUserMessages messages;
          messages.AnswerAllWithDefault();
          FileVariable lock;
          EXPECT_FALSE(LockJob(There(tree), kFolder, 1, lock)) << "a standing claim was broken";
          EXPECT_EQ(
              messages.Texts(),
              std::vector<std::string>{
                  "This Job could not be accessed.  It is probably being used by another network user."});
          EXPECT_TRUE(fs::exists(UpgradedFolderPath(OnServer(tree), kFolder)))
              << "the other computer removed the run's copy beside the folder";
          EXPECT_EQ(LeaseWithin(tree), leaseWithin);
        }
        // The client connects anew at the program's next call, and opens the
        // lease anew for its keeper's renewal.
        ASSERT_TRUE(UntilServerHasOpen(leaseWithin, true))
            << "the program's renewals never reached the server";
        return;
      }
      std::this_thread::sleep_until(endedAt + std::chrono::milliseconds(PastTheLeaseMs(kShortLeases)));
      if (meanwhile == Meanwhile::OpensAJob) {
        OpenAndCloseJobOne(There(tree));
        EXPECT_NE(LeaseWithin(tree), leaseWithin) << "the dead claim stayed";
        return;
      }
      // Its own run begins once its openings have put right what the
      // stopped run made, as that run would: what an opening cannot remove
      // at its one try, while the server still keeps the first computer's
      // handles, stays beside the folder, with the record of the jobs set
      // aside that its own staging folder then takes the place of.
      const int openings = OpenUntilNothingOfTheStoppedRunIsLeft(tree);
      ASSERT_EQ(LeftBeside(tree), std::vector<std::string>{}) << "after " << openings << " opening(s)";
      ASSERT_TRUE(LockFolderRestore(There(tree), kFolder, theirLock));
      fs::create_directories(There(tree) + "/Data/" + stagingName + "/Data/Data_0007");
      WriteFileBytes(There(tree) + "/Data/" + stagingName + "/Data/Data_0007/Theirs.Txt", "theirs\r\n");
    };
    {
      posix::FaultInjector calls;
      calls.Watch(posix::Call::ListDirectory, act);
      run();
    }
    EXPECT_TRUE(handedOver) << "the run never stood with its copy beside the folder";
  }

  // What a stopped run made beside the folder, as the server holds it.
  static std::vector<std::string> LeftBeside(const std::string& tree) {
    std::vector<std::string> left = SpareNamesBesideFolder(OnServer(tree));
    if (fs::exists(UnconvertedJobsFolder(OnServer(tree), kFolder)))
      left.push_back(UnconvertedJobsFolder(OnServer(tree), kFolder));
    return left;
  }

  // What the stopped run made is put right as a killed run's, by openings on
  // the other computer one after another: each tries once what lies beside
  // the folder, and what the first computer held open there goes when the
  // server lets its handles go, which a loaded machine delays. The openings
  // made.
  static int OpenUntilNothingOfTheStoppedRunIsLeft(const std::string& tree) {
    const auto giveUpAt = std::chrono::steady_clock::now() + kLongestWaitForTheServer;
    int openings = 0;
    do {
      OpenAndCloseJobOne(There(tree));
      ++openings;
      if (LeftBeside(tree).empty()) break;
      std::this_thread::sleep_for(kPauseBetweenOpenings);
    } while (std::chrono::steady_clock::now() < giveUpAt);
    return openings;
  }

  // What a lost row leaves: the other computer's run untouched and holding
  // the claim, or, once the other computer opened a job again, nothing beside
  // the folder and no claim.
  static void ExpectTheOtherComputersWorkKept(const std::string& tree, Meanwhile meanwhile,
                                              const std::string& stagingName, FolderRestoreLock& theirLock) {
    if (meanwhile == Meanwhile::BeginsItsOwnRun) {
      const std::string theirs = OnServer(tree) + "/Data/" + stagingName + "/Data/Data_0007/Theirs.Txt";
      EXPECT_TRUE(fs::exists(theirs) && ReadFileBytes(theirs) == "theirs\r\n")
          << "the other computer's staging folder was deleted or changed";
      EXPECT_TRUE(theirLock.IsOpen());
      const std::string theirLease = LeaseWithin(tree);
      EXPECT_TRUE(!theirLease.empty() && ServerHasOpen(theirLease)) << "the other computer's hold was let go";
      EXPECT_TRUE(HeldLockFileStands(theirLock.File(), MarkOfHeldLockFile(theirLock.File())));
      UnlockFolderRestore(theirLock);
      fs::remove_all(There(tree) + "/Data/" + stagingName);
    }
    const int openings = OpenUntilNothingOfTheStoppedRunIsLeft(tree);
    EXPECT_EQ(LeftBeside(tree), std::vector<std::string>{});
    std::cout << tree << ": nothing of the stopped run beside the folder after " << openings
              << " opening(s) on the other computer" << std::endl;
    EXPECT_FALSE(fs::exists(OnServer(ClaimWithin(tree)))) << "a claim stayed";
  }

  FakeSleeper sleeper_{kPausesOnAShare};
};

TEST_F(HoldLostBeforeTheSwap, ARestoreFinishesWhileItsClaimStandsAndStopsOnceAnotherComputerBrokeIt) {
  int rows = 0;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    std::optional<ScopedHoldTiming> shortLeases;
    if (LeaseRunsOut(row.meanwhile)) shortLeases.emplace(kShortLeases);
    const std::string tree = "Restore" + std::to_string(++rows);
    const RestorableFolder folder(Here(tree));
    const std::string stagingName = fs::path(FolderRestoreStagingRoot("", kFolder)).filename().string();
    FolderRestoreLock theirLock;
    RestoreOutcome outcome;
    RunWithHoldLostBeforeTheSwap(
        tree, row.meanwhile, stagingName,
        [&] {
          outcome =
              RestoreFolderFromArchive(folder.Archive(), kCurrentDataVersion, Here(tree), kFolder, "Shop");
        },
        theirLock);
    const FolderTree now = Unmarked(TreeOf(GetFolderDirectory(OnServer(tree), kFolder)));
    if (!LeaseRunsOut(row.meanwhile)) {
      EXPECT_EQ(outcome.Result, RestoreResult::Done) << outcome.Details;
      EXPECT_EQ(now, folder.Restored());
      EXPECT_EQ(SpareNamesBesideFolder(OnServer(tree)), std::vector<std::string>{});
      EXPECT_FALSE(fs::exists(OnServer(ClaimWithin(tree)))) << "the run's claim stayed";
      continue;
    }
    EXPECT_EQ(outcome.Result, RestoreResult::Failed);
    EXPECT_EQ(outcome.Details,
              FolderHoldLostText(FolderRun::Restore, GetFolderDirectory(Here(tree), kFolder)));
    EXPECT_EQ(now, folder.Old());
    ExpectTheOtherComputersWorkKept(tree, row.meanwhile, stagingName, theirLock);
    EXPECT_EQ(Unmarked(TreeOf(GetFolderDirectory(OnServer(tree), kFolder))), folder.Old());
  }
}

TEST_F(HoldLostBeforeTheSwap, AnUpgradeFinishesWhileItsClaimStandsAndStopsOnceAnotherComputerBrokeIt) {
  int rows = 0;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    std::optional<ScopedHoldTiming> shortLeases;
    if (LeaseRunsOut(row.meanwhile)) shortLeases.emplace(kShortLeases);
    const std::string tree = "Upgrade" + std::to_string(++rows);
    WriteVersion120Folder(Here(tree), kFolder);
    const auto before = FolderSnapshot(GetFolderDirectory(OnServer(tree), kFolder));
    const std::string stagingName = fs::path(FolderUpgradeStagingRoot("", kFolder)).filename().string();
    FolderRestoreLock theirLock;
    std::optional<FolderUpgradeReport> report;
    std::string failure;
    RunWithHoldLostBeforeTheSwap(
        tree, row.meanwhile, stagingName,
        [&] {
          try {
            report = UpgradeFolder(120, Here(tree), kFolder, "Shop");
          } catch (const KvError& e) {
            failure = e.what();
          }
        },
        theirLock);
    if (!LeaseRunsOut(row.meanwhile)) {
      ASSERT_TRUE(report) << failure;
      EXPECT_EQ(report->ConvertedJobs, 2);
      EXPECT_EQ(report->JobsSetAside.size(), 1U);
      EXPECT_TRUE(FolderCarriesCurrentLayoutMark(OnServer(tree), kFolder));
      EXPECT_EQ(SpareNamesBesideFolder(OnServer(tree)), std::vector<std::string>{});
      EXPECT_FALSE(fs::exists(OnServer(ClaimWithin(tree)))) << "the run's claim stayed";
      continue;
    }
    EXPECT_FALSE(report) << "the upgrade said done";
    EXPECT_EQ(failure, FolderHoldLostText(FolderRun::Upgrade, GetFolderDirectory(Here(tree), kFolder)));
    EXPECT_EQ(FolderSnapshot(GetFolderDirectory(OnServer(tree), kFolder)), before);
    ExpectTheOtherComputersWorkKept(tree, row.meanwhile, stagingName, theirLock);
    EXPECT_EQ(FolderSnapshot(GetFolderDirectory(OnServer(tree), kFolder)), before);
  }
}

// A restore on the serving computer's own folder, stopped (a laptop's
// sleep) after its last ask of its hold, right before its swap, for longer
// than the lease; meanwhile another computer took the folder's restore
// claim, which broke the dead one. Woken, the restore swaps nothing and
// tells that its hold was lost: the folder stays as it was, what it made
// beside the folder stays as its failure leaves it, and the other
// computer's hold stands.
TEST(RestoreOnTheServingFolder, ARestoreStoppedPastItsLeaseSwapsNothingOnceAnotherComputerTookTheFolder) {
  SmbShare share;
  if (!share.Ready()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(share.Reason());
  const ScopedShortHoldTiming timing(kShortLeases);
  FakeSleeper sleeper{kPausesOnAShare};
  const std::string onServer = SmbShare::BaseFolder() + "/share/Tree";
  const std::string there = share.SecondClientPath() + "/Tree";
  const RestorableFolder folder(onServer);
  TempFolder handOver;
  QProcess restoring;
  restoring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  restoring.start(QStringLiteral(KV_TEST_HELPERS_DIR "/kv_paused_restore"),
                  {QString::fromStdString(folder.Archive()), QString::fromStdString(onServer),
                   QString::number(kFolder), QString::fromStdString(handOver.Path())});
  // Real time: the restore runs in a process of its own.
  for (int wait = 0; wait < 6000 && !fs::exists(handOver / "ready"); ++wait)
    if (restoring.waitForFinished(10)) break;
  ASSERT_TRUE(fs::exists(handOver / "ready"))
      << "the restore never stood before its swap: " << restoring.readAllStandardOutput().toStdString();
  ASSERT_EQ(::kill(static_cast<pid_t>(restoring.processId()), SIGSTOP), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(PastTheLeaseMs(kShortLeases)));
  FolderRestoreLock theirs;
  ASSERT_TRUE(LockFolderRestore(there, kFolder, theirs)) << "the stopped restore's dead claim was not broken";
  ASSERT_EQ(::kill(static_cast<pid_t>(restoring.processId()), SIGCONT), 0);
  WriteFileBytes(handOver / "go", "");
  ASSERT_TRUE(restoring.waitForFinished(60000));

  std::string lost =
      "failed: " + FolderHoldLostText(FolderRun::Restore, GetFolderDirectory(onServer, kFolder));
  for (char& c : lost)
    if (c == '\r' || c == '\n') c = ' ';
  EXPECT_EQ(restoring.readAllStandardOutput().trimmed().toStdString(),
            QString::fromStdString(lost).trimmed().toStdString());
  EXPECT_EQ(Unmarked(TreeOf(GetFolderDirectory(onServer, kFolder))), folder.Old());
  EXPECT_TRUE(fs::exists(UpgradedFolderPath(onServer, kFolder))) << "what the restore made beside the folder";
  EXPECT_TRUE(HeldLockFileStands(theirs.File(), MarkOfHeldLockFile(theirs.File())))
      << "the other computer's hold";
  UnlockFolderRestore(theirs);
}

}  // namespace
}  // namespace kv::test
