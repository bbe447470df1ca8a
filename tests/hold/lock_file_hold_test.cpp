// The one hold of who holds what, on the places of this computer: a local
// folder and a bindfs view of it, which is another way into the same folder
// (its byte-range locks stay in the view). The hold between two computers of
// an SMB share is in lock_file_hold_on_share_test.cpp.
#include "hold/lock_file_hold.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/opened_folder.h"
#include "files/share_mode.h"
#include "hold/hold_timing.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "support/bindfs_mount.h"
#include "support/descriptor_limit.h"
#include "support/fake_sleeper.h"
#include "support/hold_taker_process.h"
#include "support/open_descriptors.h"
#include "support/required_tools.h"
#include "support/run_as_nobody.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names in folder that begin with prefix.
std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) names.push_back(entry.path().filename());
  return names;
}

// Sets the time of path (a link itself, not where it leads) secondsAgo
// back, as that long a wait would leave it.
void DateBack(const std::string& path, int secondsAgo) {
  const timespec then[2] = {{std::time(nullptr) - secondsAgo, 0}, {std::time(nullptr) - secondsAgo, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), then, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A folder and a bindfs view of it: the two ways in of one computer.
struct TwoWaysIn {
  TempFolder backing, mountPlace;
  std::unique_ptr<BindfsMount> view;
  bool Mount() {
    view = std::make_unique<BindfsMount>(backing.Path(), mountPlace / "View");
    return view->Mounted();
  }
  std::string Local(const std::string& name) const { return backing / name; }
  std::string Viewed(const std::string& name) const { return view->Path() + "/" + name; }
};

// A claim has one holder among the programs of every way in: a second
// program is refused, through the folder itself and through a view of it,
// and a look from either way answers held without deleting anything of it.
// A holder killed leaves a claim that the same way in finds dead at once;
// a release leaves nothing.
TEST(LockFileHold, OneHolderWhateverWayInAndAKilledHoldersClaimIsDeadToItsWayAtOnce) {
  for (const bool takenInView : {false, true}) {
    SCOPED_TRACE(takenInView ? "held through the view" : "held through the folder");
    FakeSleeper sleeper;
    TwoWaysIn ways;
    if (!ways.Mount()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(ways.view->SkipReason());
    const std::string holderWay = takenInView ? ways.Viewed("Job_0001.Lck") : ways.Local("Job_0001.Lck");
    const std::string otherWay = takenInView ? ways.Local("Job_0001.Lck") : ways.Viewed("Job_0001.Lck");
    FileVariable mine;
    {
      HoldTakerProcess other("lock", holderWay);
      ASSERT_EQ(other.FirstLine(), "held every-computer");
      for (const std::string& way : {holderWay, otherWay}) {
        EXPECT_FALSE(TakesLockFile(way, mine)) << way;
        EXPECT_TRUE(LockFileHolder(way).Held()) << way;
      }
      EXPECT_TRUE(IsFolder(ways.Local("Job_0001.Lck"))) << "a look deleted the live claim";
      other.Kill();
    }
    ASSERT_TRUE(IsFolder(ways.Local("Job_0001.Lck"))) << "the killed holder's claim";
    // Its own way in knows at once that nobody holds it.
    EXPECT_TRUE(LockFileHolder(holderWay).NotHeld());
    EXPECT_FALSE(Exists(ways.Local("Job_0001.Lck")));
    HoldReach reach = HoldReach::ThisComputerOnly;
    ASSERT_TRUE(TakesLockFile(otherWay, mine, &reach));
    EXPECT_EQ(reach, HoldReach::EveryComputer);
    EXPECT_EQ(HoldTakerProcess("lock", holderWay).FirstLine(), "refused");
    ReleaseLockFile(mine);
    EXPECT_FALSE(Exists(ways.Local("Job_0001.Lck")));
    EXPECT_TRUE(LockFileHolder(holderWay).NotHeld());
  }
}

// A claim held another way in whose holder was killed stays held until its
// lease has run out by the place's clock, and is then broken and taken; one
// whose holder lives stays held however long, its keeper renewing it.
TEST(LockFileHold, AnotherWaysClaimIsHeldWhileItsLeaseIsRenewedAndBrokenOnceItRanOut) {
  const HoldTiming timing{1200, 200, 300};
  const ScopedHoldTiming scoped(timing);
  const std::string env = std::to_string(timing.leaseMs) + "," + std::to_string(timing.renewMs) + "," +
                          std::to_string(timing.settleMs);
  ::setenv("KV_TEST_HOLD_TIMING", env.c_str(), 1);
  FakeSleeper sleeper;
  TwoWaysIn ways;
  if (!ways.Mount()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(ways.view->SkipReason());
  FileVariable mine;
  {
    HoldTakerProcess alive("lock", ways.Local("Job_0002.Lck"));
    ASSERT_TRUE(alive.Holds());
    // Three leases long: only the renewals keep it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * timing.leaseMs);
    while (std::chrono::steady_clock::now() < until) {
      ASSERT_FALSE(TakesLockFile(ways.Viewed("Job_0002.Lck"), mine)) << "a live holder's claim was broken";
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    alive.Kill();
  }
  EXPECT_TRUE(LockFileHolder(ways.Viewed("Job_0002.Lck")).Held()) << "dead before its lease ran out";
  std::this_thread::sleep_for(std::chrono::milliseconds(timing.leaseMs + 400));
  EXPECT_TRUE(TakesLockFile(ways.Viewed("Job_0002.Lck"), mine));
  ReleaseLockFile(mine);
  EXPECT_FALSE(Exists(ways.Local("Job_0002.Lck")));
  ::unsetenv("KV_TEST_HOLD_TIMING");
}

// A holder stopped past its lease (a signal, a laptop's sleep) finds, asked
// before it writes, that its hold is lost, whether or not another way in
// broke and took its claim meanwhile: its last renewal is too old for its
// hold to be its own. The new holder's hold stands; with nobody come, the
// claim the woken holder let go is free.
TEST(LockFileHold, AHolderStoppedPastItsLeaseFindsItsHoldLostOnceItWakes) {
  const HoldTiming timing{1000, 150, 300};
  const ScopedHoldTiming scoped(timing);
  ::setenv("KV_TEST_HOLD_TIMING", "1000,150,300", 1);
  TwoWaysIn ways;
  if (!ways.Mount()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(ways.view->SkipReason());
  for (const bool anotherCame : {false, true}) {
    SCOPED_TRACE(anotherCame ? "another way in took it" : "nobody came");
    FakeSleeper sleeper;
    HoldTakerProcess stopped("lock", ways.Local("Data_0001.Restoring.Lck"));
    ASSERT_TRUE(stopped.Holds());
    ASSERT_EQ(::kill(stopped.Pid(), SIGSTOP), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(timing.leaseMs + 500));
    FileVariable theirs;
    if (anotherCame) {
      ASSERT_TRUE(TakesLockFile(ways.Viewed("Data_0001.Restoring.Lck"), theirs));
    }
    ASSERT_EQ(::kill(stopped.Pid(), SIGCONT), 0);
    EXPECT_EQ(stopped.Ask(), "lost");
    if (anotherCame) {
      EXPECT_TRUE(HeldLockFileStands(theirs, MarkOfHeldLockFile(theirs)));
      EXPECT_TRUE(LockFileHolder(ways.Local("Data_0001.Restoring.Lck")).Held());
    } else {
      EXPECT_TRUE(TakesLockFile(ways.Local("Data_0001.Restoring.Lck"), theirs));
    }
    stopped.Stop();
    ReleaseLockFile(theirs);
    EXPECT_FALSE(Exists(ways.Local("Data_0001.Restoring.Lck")));
  }
  ::unsetenv("KV_TEST_HOLD_TIMING");
}

// A hold asked whether it stands, before a step that cannot be undone: it
// stands while its lease is where it was made, and is lost once the lease
// was taken aside or the claim replaced (another way in broke it): the
// descriptor is let go and nothing of the new holder's is deleted.
TEST(LockFileHold, AHoldAskedWhetherItStandsIsLostOnceItsLeaseIsNoLongerAtItsName) {
  enum class Meanwhile { Nothing, LeaseTakenAside, ClaimMadeAnew };
  const struct {
    const char* what;
    Meanwhile meanwhile;
    bool stands;
  } cases[] = {
      {"nothing happened", Meanwhile::Nothing, true},
      {"its lease taken aside", Meanwhile::LeaseTakenAside, false},
      {"the claim made anew", Meanwhile::ClaimMadeAnew, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSleeper sleeper;
    TempFolder place;
    const std::string claim = place / "Job_0001.Lck";
    FileVariable mine;
    ASSERT_TRUE(TakesLockFile(claim, mine));
    const HeldLockFileMark mark = MarkOfHeldLockFile(mine);
    const std::string lease = mine.Name();
    ASSERT_EQ(lease.rfind(claim + "/H.", 0), 0u) << lease;
    if (c.meanwhile != Meanwhile::Nothing) {
      ASSERT_EQ(::rename(lease.c_str(), (claim + "/B.aside").c_str()), 0);
    }
    if (c.meanwhile == Meanwhile::ClaimMadeAnew) {
      std::filesystem::remove_all(claim);
      ASSERT_EQ(::mkdir(claim.c_str(), 0777), 0);
      WriteFileBytes(claim + "/H.theirs.0.member", "theirs");
    }
    EXPECT_EQ(HeldLockFileStands(mine, mark), c.stands);
    EXPECT_EQ(mine.IsOpen(), c.stands);
    ReleaseLockFile(mine);
    if (c.meanwhile == Meanwhile::ClaimMadeAnew) {
      EXPECT_EQ(ReadFileBytes(claim + "/H.theirs.0.member"), "theirs") << "a claim not ours was deleted";
    }
  }
}

// What a member may put at a claim's name: a link, a FIFO, a file with
// bytes. Each is told naming it and its owner; nothing is followed, opened
// for good or deleted, and nothing waits on the FIFO. An empty file there
// is an earlier version's lock file: free, it goes, and the claim is taken.
TEST(LockFileHold, JunkAtAClaimsNameIsToldNamingItAndAnEarlierLockFileGoes) {
  FakeSleeper sleeper;
  TempFolder place, elsewhere;
  const std::string target = elsewhere / "Kept.Txt";
  WriteFileBytes(target, "kept");
  struct Planted {
    const char* name;
    std::function<int(const std::string&)> make;
  };
  const std::vector<Planted> planted = {
      {"a link", [&](const std::string& at) { return ::symlink(target.c_str(), at.c_str()); }},
      {"a link to a folder",
       [&](const std::string& at) { return ::symlink(elsewhere.Path().c_str(), at.c_str()); }},
      {"a FIFO", [](const std::string& at) { return ::mkfifo(at.c_str(), 0666); }},
      {"a file with bytes",
       [](const std::string& at) {
         WriteFileBytes(at, "a member's");
         return 0;
       }},
  };
  for (const Planted& item : planted) {
    SCOPED_TRACE(item.name);
    const std::string name = std::string("Job_000") + std::to_string(&item - planted.data() + 1) + ".Lck";
    ASSERT_EQ(item.make(place / name), 0);
    const std::string path = place / name;
    FileVariable mine;
    for (int look = 0; look < 2; ++look) {
      try {
        if (look == 0) {
          TakeLockFileOnce(path, mine);
        } else {
          (void)LockFileHolder(path);
        }
        ADD_FAILURE() << "taken or probed";
      } catch (const KvNotAPlainFileError& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("It belongs to root"), std::string::npos) << error.what();
      }
    }
    EXPECT_FALSE(mine.IsOpen());
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(ReadFileBytes(target), "kept");
  }
  WriteFileBytes(place / "Job_0009.Lck", "");
  FileVariable mine;
  ASSERT_TRUE(TakesLockFile(place / "Job_0009.Lck", mine));
  EXPECT_TRUE(IsFolder(place / "Job_0009.Lck"));
  ReleaseLockFile(mine);
}

// The look in a folder a run opened (a restore's look at the jobs of the
// folder it replaces): a dead claim goes, a held one stays, and once
// another member has renamed the folder away and put a link at its name the
// look still works in the folder opened, never where the link leads.
TEST(LockFileHold, ALookInAnOpenedFolderRemovesThereADeadClaimAndKeepsAHeldOne) {
  FakeSleeper sleeper;
  TempFolder place, elsewhere;
  const std::string folderPath = place / "Data_0007";
  std::filesystem::create_directory(folderPath);
  const OpenedFolder folder(folderPath);
  ASSERT_TRUE(folder.Opened());
  HoldTakerProcess("lock", folderPath + "/Job_0001.Lck").Kill();
  ASSERT_TRUE(IsFolder(folderPath + "/Job_0001.Lck"));
  {
    HoldTakerProcess other("lock", folderPath + "/Job_0002.Lck");
    ASSERT_TRUE(other.Holds()) << other.FirstLine();
    EXPECT_TRUE(DeleteLockFileUnlessHeldAt(folder.Descriptor(), "Job_0002.Lck", "shown").Held());
    EXPECT_TRUE(IsFolder(folderPath + "/Job_0002.Lck"));
  }
  // The member's swap: the folder renamed, a link to another folder that
  // holds the same name at its name.
  const std::string theirs = elsewhere / "Data_0007";
  std::filesystem::create_directory(theirs);
  WriteFileBytes(theirs + "/Job_0001.Lck", "theirs");
  std::filesystem::rename(folderPath, folderPath + " moved");
  std::filesystem::create_directory_symlink(theirs, folderPath);
  EXPECT_TRUE(DeleteLockFileUnlessHeldAt(folder.Descriptor(), "Job_0001.Lck", "shown").NotHeld());
  EXPECT_FALSE(Exists(folderPath + " moved/Job_0001.Lck"));
  EXPECT_EQ(ReadFileBytes(theirs + "/Job_0001.Lck"), "theirs");
  EXPECT_TRUE(DeleteLockFileUnlessHeldAt(folder.Descriptor(), "Job_0003.Lck", "shown").NotHeld())
      << "a name where nothing is";
}

// Each call of the look failing: one that can pass is tried again and the
// dead claim goes; one that cannot raises naming the claim and deletes
// nothing, never "nobody" nor "held". A place whose server does not answer
// (EIO, ENOTCONN) is told so. A rename aside the place refuses (EBUSY; EIO
// through smbnetfs) is a lease its server keeps open for its holder: held,
// and nothing of it deleted.
TEST(LockFileHold, AFailedCallOfTheLookIsNeverNobodyAndARefusedBreakIsHeld) {
  using posix::Call;
  enum class Outcome { Free, Held, Raises };
  const struct {
    const char* label;
    Call call;
    int error;
    int times;
    Outcome outcome;
    bool serverGone;
  } cases[] = {
      {"the open, once", Call::Open, ESTALE, 1, Outcome::Free, false},
      {"the look at the name, once", Call::Status, EIO, 1, Outcome::Free, false},
      {"the rename aside, answered EIO", Call::Rename, EIO, 1, Outcome::Held, false},
      {"the rename aside, answered EBUSY", Call::Rename, EBUSY, 1 << 20, Outcome::Held, false},
      {"the open, refused", Call::Open, EACCES, 1 << 20, Outcome::Raises, false},
      {"the look at the name, refused", Call::Status, EACCES, 1 << 20, Outcome::Raises, false},
      {"the server gone", Call::Status, ENOTCONN, 1 << 20, Outcome::Raises, true},
      {"the listing, refused", Call::ListDirectory, EACCES, 1 << 20, Outcome::Raises, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FakeSleeper sleeper;
    TempFolder place;
    const OpenedFolder folder(place.Path());
    ASSERT_TRUE(folder.Opened());
    const std::string claim = place / "Job_0001.Lck";
    HoldTakerProcess("lock", claim).Kill();
    ASSERT_TRUE(IsFolder(claim));
    bool held = false;
    std::string failure;
    int renames = 0;
    {
      posix::FaultInjector faults;
      faults.Fail(c.call, c.error, c.times);
      try {
        held = DeleteLockFileUnlessHeldAt(folder.Descriptor(), "Job_0001.Lck", claim).Held();
      } catch (const KvError& error) {
        failure = error.what();
      }
      renames = faults.Calls(Call::Rename);
    }
    switch (c.outcome) {
      case Outcome::Free:
        EXPECT_EQ(failure, "");
        EXPECT_FALSE(held);
        EXPECT_FALSE(Exists(claim));
        break;
      case Outcome::Held:
        EXPECT_EQ(failure, "");
        EXPECT_TRUE(held);
        EXPECT_EQ(renames, 1) << "a lease its server keeps was taken at again";
        EXPECT_TRUE(IsFolder(claim));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(claim), {}), 1) << "its lease went";
        break;
      case Outcome::Raises:
        EXPECT_NE(failure.find(HolderProbeFailedText(claim)), std::string::npos) << failure;
        EXPECT_EQ(failure.find("does not answer") != std::string::npos, c.serverGone) << failure;
        EXPECT_TRUE(IsFolder(claim));
        break;
    }
  }
}

// A take under way: its lease made in the claim, not yet locked nor
// written (its maker between its create and its share locks). A look from
// the same way in finds it held and deletes nothing until it ran out by the
// place's clock; a take is refused. Then the look breaks it.
TEST(LockFileHold, ALeaseMadeButNotYetLockedIsHeldUntilItRanOut) {
  const HoldTiming timing{1000, 150, 300};
  const ScopedHoldTiming scoped(timing);
  FakeSleeper sleeper;
  TempFolder place;
  // This way's lease names begin as ours does.
  std::string ours;
  {
    FileVariable mine;
    ASSERT_TRUE(TakesLockFile(place / "Job_0001.Lck", mine));
    ours = mine.Name().substr((place / "Job_0001.Lck/").size());
    ReleaseLockFile(mine);
  }
  const std::string way = ours.substr(0, ours.find('.', 2) + 1);
  const std::string claim = place / "Job_0002.Lck";
  ASSERT_EQ(::mkdir(claim.c_str(), 0770), 0);
  const std::string underWay = claim + "/" + way + "0123456789abcdef.root";
  WriteFileBytes(underWay, "");
  const auto madeAt = std::chrono::steady_clock::now();
  EXPECT_TRUE(LockFileHolder(claim).Held());
  EXPECT_EQ(HolderOfLockFile(claim), "root");
  FileVariable mine;
  EXPECT_FALSE(TakesLockFile(claim, mine));
  EXPECT_TRUE(Exists(underWay)) << "a look broke a take under way";
  std::this_thread::sleep_until(madeAt + std::chrono::milliseconds(timing.leaseMs + 300));
  EXPECT_TRUE(LockFileHolder(claim).NotHeld());
  EXPECT_FALSE(Exists(claim));
  // Written, and locked by nobody: its maker is gone, however young.
  ASSERT_EQ(::mkdir(claim.c_str(), 0770), 0);
  WriteFileBytes(underWay, "a killed holder's");
  EXPECT_TRUE(LockFileHolder(claim).NotHeld());
  EXPECT_FALSE(Exists(claim));
}

// A call that fails while a hold is asked or renewed tells nothing of the
// hold: an EIO through the lease's descriptor or at the look by its name,
// an EINTR of the keeper's lock test, an EIO of its open or its write. The
// ask tries again, or tells the hold as not found out and keeps it; the
// keeper renews at its next turn. More than a lease later the hold stands
// and another way in finds it held.
TEST(LockFileHold, AFailedCallWhileAHoldIsAskedOrRenewedLosesNoHold) {
  using posix::Call;
  const HoldTiming timing{1000, 150, 300};
  const ScopedHoldTiming scoped(timing);
  const struct {
    const char* label;
    Call call;
    int error;
    int times;
    const char* pathPart;
    bool asked;  // failed while asked, else while kept
    bool raises;
  } cases[] = {
      {"the descriptor's look, once", Call::Status, EIO, 1, "", true, false},
      {"the descriptor's look, for long", Call::Status, EIO, 1 << 20, "", true, true},
      {"the look at its name, once", Call::Status, EIO, 1, "Job_0001.Lck/H.", true, false},
      {"the look at its name, for long", Call::Status, EIO, 1 << 20, "Job_0001.Lck/H.", true, true},
      {"the keeper's lock test", Call::Lock, EINTR, 3, "", false, false},
      {"the keeper's open", Call::Open, EIO, 3, "H.", false, false},
      {"the keeper's write", Call::Write, EIO, 3, "", false, false},
  };
  TwoWaysIn ways;
  if (!ways.Mount()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(ways.view->SkipReason());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FakeSleeper sleeper;
    FileVariable mine;
    ASSERT_TRUE(TakesLockFile(ways.Local("Job_0001.Lck"), mine));
    const HeldLockFileMark mark = MarkOfHeldLockFile(mine);
    std::string failure;
    {
      posix::FaultInjector faults;
      faults.Fail(c.call, c.error, c.times, 0, c.pathPart);
      if (c.asked) {
        try {
          EXPECT_TRUE(HeldLockFileStands(mine, mark));
        } catch (const KvError& error) {
          failure = error.what();
        }
      } else {
        // The keeper meets the failures at its next turns.
        std::this_thread::sleep_for(std::chrono::milliseconds(4 * timing.renewMs));
        EXPECT_GT(faults.Failed(), 0) << "the keeper never met the failure";
      }
    }
    if (c.raises) {
      EXPECT_NE(failure.find(HolderProbeFailedText(mine.Name())), std::string::npos) << failure;
    } else {
      EXPECT_EQ(failure, "");
    }
    EXPECT_TRUE(mine.IsOpen()) << "the hold was let go";
    std::this_thread::sleep_for(std::chrono::milliseconds(timing.leaseMs + 300));
    EXPECT_TRUE(LockFileHolder(ways.Viewed("Job_0001.Lck")).Held()) << "its renewals stopped";
    EXPECT_TRUE(HeldLockFileStands(mine, mark));
    ReleaseLockFile(mine);
    EXPECT_FALSE(Exists(ways.Local("Job_0001.Lck")));
  }
}

// A claim is judged by its leases alone. What else lands in it (a Mac's
// file manager's .DS_Store, an NFS client's .nfsXXXX, a member's folder, a
// link named like a lease) keeps nothing held: while its holder lives the
// claim is held and nothing is moved; once the holder is gone the claim is
// moved aside whole, what it held kept there, and the job is taken. A link
// is never followed.
TEST(LockFileHold, ADeadClaimIsJudgedByItsLeasesAloneAndWhatElseItHeldIsKeptAside) {
  TempFolder elsewhere;
  const std::string target = elsewhere / "Kept.Txt";
  WriteFileBytes(target, "kept");
  struct Planted {
    const char* what;
    const char* name;
    std::function<void(const std::string&)> make;
  };
  const std::vector<Planted> planted = {
      {"a Mac's .DS_Store", ".DS_Store", [](const std::string& at) { WriteFileBytes(at, "Bud1"); }},
      {"an NFS client's file", ".nfs000000000012abcd00000001",
       [](const std::string& at) { WriteFileBytes(at, "unlinked but open"); }},
      {"a member's folder", "notes",
       [](const std::string& at) {
         std::filesystem::create_directory(at);
         WriteFileBytes(at + "/todo.txt", "todo");
       }},
      {"a link named like a lease", "H.0123456789abcdef.0123456789abcdef.member",
       [&](const std::string& at) { ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0); }},
  };
  for (const Planted& item : planted) {
    SCOPED_TRACE(item.what);
    FakeSleeper sleeper;
    TempFolder place;
    const std::string claim = place / "Job_0001.Lck";
    FileVariable mine;
    {
      HoldTakerProcess holder("lock", claim);
      ASSERT_TRUE(holder.Holds()) << holder.FirstLine();
      item.make(claim + "/" + item.name);
      EXPECT_FALSE(TakesLockFile(claim, mine));
      EXPECT_TRUE(NamesStartingWith(place.Path(), "Job_0001.Lck.").empty()) << "a live claim was moved";
      EXPECT_EQ(holder.Ask(), "stands");
      holder.Kill();
    }
    ASSERT_TRUE(TakesLockFile(claim, mine)) << "held for good by what it held";
    const std::vector<std::string> kept = NamesStartingWith(place.Path(), "Job_0001.Lck.Kept-");
    ASSERT_EQ(kept.size(), 1u);
    const std::string keptAt = place / kept[0];
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(keptAt + "/" + item.name)))
        << "what the claim held was not kept";
    ReleaseLockFile(mine);
    EXPECT_FALSE(Exists(claim));
    EXPECT_EQ(ReadFileBytes(target), "kept");
  }
}

// A member's file that lands in a claim while it is held (a file manager
// browsing it) does not keep the claim once its holder lets go: the release
// moves it aside with what it holds, and the name is free at once.
TEST(LockFileHold, AReleaseKeepsWhatAMemberPutInTheClaimAsideAndLeavesTheNameFree) {
  FakeSleeper sleeper;
  TempFolder place;
  const std::string claim = place / "Job_0001.Lck";
  FileVariable mine;
  ASSERT_TRUE(TakesLockFile(claim, mine));
  WriteFileBytes(claim + "/.DS_Store", "Bud1");
  EXPECT_EQ(ReleaseLockFile(mine), "");
  EXPECT_FALSE(Exists(claim));
  const std::vector<std::string> kept = NamesStartingWith(place.Path(), "Job_0001.Lck.Kept-");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadFileBytes(place / kept[0] + "/.DS_Store"), "Bud1");
  EXPECT_EQ(HoldTakerProcess("lock", claim).FirstLine(), "held every-computer");
}

// A dead claim holding a member's file that the place will not let be moved
// aside, and a member's claim folder this user may not look into, are told
// naming the claim and its owner: never held for good without a word, never
// a bare system error, and nothing of them deleted.
TEST(LockFileHold, AClaimThatCannotBeMovedOrLookedIntoIsToldNamingItAndItsOwner) {
  {
    SCOPED_TRACE("the move refused");
    FakeSleeper sleeper;
    TempFolder place;
    const std::string claim = place / "Job_0001.Lck";
    HoldTakerProcess("lock", claim).Kill();
    WriteFileBytes(claim + "/.DS_Store", "Bud1");
    std::string told;
    {
      posix::FaultInjector faults;
      faults.Fail(posix::Call::Rename, EACCES, 1 << 20, 0, "Job_0001.Lck");
      try {
        (void)LockFileHolder(claim);
        ADD_FAILURE() << "answered";
      } catch (const KvNotAPlainFileError& error) {
        told = error.Message();
      }
    }
    EXPECT_NE(told.find(claim), std::string::npos) << told;
    EXPECT_NE(told.find("It belongs to root"), std::string::npos) << told;
    EXPECT_EQ(told.find("Exception occurred"), std::string::npos) << told;
    EXPECT_EQ(ReadFileBytes(claim + "/.DS_Store"), "Bud1");
  }
  {
    SCOPED_TRACE("the holder's name asked of a claim this user may not look into");
    FakeSleeper sleeper;
    TempFolder place;
    const std::string claim = place / "Job_0003.Lck";
    ASSERT_EQ(::mkdir(claim.c_str(), 0700), 0);
    WriteFileBytes(claim + "/private.txt", "the member's");
    std::string told;
    bool toldAsInTheWay = false;
    {
      // Refused at its open, as a member's private folder is to this user.
      posix::FaultInjector faults;
      faults.Fail(posix::Call::Open, EACCES, 1 << 20, 0, "Job_0003.Lck");
      try {
        (void)HolderOfLockFile(claim);
        ADD_FAILURE() << "answered";
      } catch (const KvError& error) {
        told = error.Message();
        toldAsInTheWay = dynamic_cast<const KvNotAPlainFileError*>(&error) != nullptr;
      }
    }
    EXPECT_TRUE(toldAsInTheWay) << told;
    EXPECT_NE(told.find(claim), std::string::npos) << told;
    EXPECT_NE(told.find("It is a folder of root's"), std::string::npos) << told;
    EXPECT_EQ(ReadFileBytes(claim + "/private.txt"), "the member's");
  }
  {
    SCOPED_TRACE("a member's private claim folder");
    if (const std::string why = ProgramAsNobody::Unavailable(); !why.empty())
      KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(why);
    TempFolder place;
    ASSERT_EQ(::chmod(place.Path().c_str(), 0777), 0);
    const std::string claim = place / "Job_0002.Lck";
    ASSERT_EQ(::mkdir(claim.c_str(), 0700), 0);
    WriteFileBytes(claim + "/private.txt", "the member's");
    ProgramAsNobody taker(KV_TEST_HELPERS_DIR "/kv_hold_taker", {"lock", QString::fromStdString(claim)});
    taker.ExpectEndedCleanly();
    const std::string told = taker.Process().readAllStandardOutput().toStdString();
    EXPECT_EQ(told.rfind("failed: ", 0), 0u) << told;
    EXPECT_NE(told.find(claim), std::string::npos) << told;
    EXPECT_NE(told.find("It is a folder of root's"), std::string::npos) << told;
    EXPECT_EQ(told.find("Exception occurred"), std::string::npos) << told;
    EXPECT_EQ(ReadFileBytes(claim + "/private.txt"), "the member's");
  }
}

// A take whose claim is made but whose next step fails (no descriptor left
// for the claim, or for its lease) removes the claim it made, so that the
// next opening is not kept out by an empty claim, and tells its reason.
TEST(LockFileHold, ATakeThatFailsAfterItsMkdirRemovesItsClaimAndTellsWhy) {
  for (const int spare : {0, 1}) {
    SCOPED_TRACE(spare == 0 ? "the claim not opened" : "the lease not made");
    FakeSleeper sleeper;
    TempFolder place;
    const OpenedFolder folder(place.Path());
    ASSERT_TRUE(folder.Opened());
    const std::string claim = place / "Job_0001.Lck";
    FileVariable mine;
    std::string told;
    int code = 0;
    {
      // Every descriptor the limit allows is in use but spare, as a long
      // run that opened many files may leave it.
      int highest = 0;
      for (const std::string& number : OpenDescriptors()) highest = std::max(highest, std::stoi(number));
      const DescriptorLimit limit(static_cast<rlim_t>(highest + 2));
      std::vector<int> filled;
      for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) filled.push_back(fd);
      ASSERT_EQ(errno, EMFILE);
      for (int freed = 0; freed < spare && !filled.empty(); ++freed) {
        ::close(filled.back());
        filled.pop_back();
      }
      try {
        TakeLockFileOnceAt(folder.Descriptor(), "Job_0001.Lck", claim, mine);
        ADD_FAILURE() << "taken";
      } catch (const KvError& error) {
        told = error.Message();
        code = error.ErrorCode();
      }
      for (const int fd : filled) ::close(fd);
    }
    EXPECT_EQ(code, EMFILE) << told;
    EXPECT_NE(told.find(posix::ErrorText(EMFILE)), std::string::npos) << told;
    EXPECT_FALSE(Exists(claim)) << "the claim of the take that failed stayed";
    EXPECT_FALSE(mine.IsOpen());
    EXPECT_EQ(HoldTakerProcess("lock", claim).FirstLine(), "held every-computer");
  }
}

// A release that cannot find out whether its lease is still its own lets
// it go and says so, naming the claim; nothing is deleted, and the same way
// in finds the claim dead at once.
TEST(LockFileHold, AReleaseWhoseLookFailsLetsGoAndSaysSo) {
  FakeSleeper sleeper;
  TempFolder place;
  const std::string claim = place / "Job_0001.Lck";
  FileVariable mine;
  ASSERT_TRUE(TakesLockFile(claim, mine));
  std::string told;
  {
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Open, EACCES, 1 << 20, 0, "Job_0001.Lck");
    told = ReleaseLockFile(mine);
  }
  EXPECT_NE(told.find(claim), std::string::npos) << told;
  EXPECT_NE(told.find(posix::ErrorText(EACCES)), std::string::npos) << told;
  EXPECT_FALSE(mine.IsOpen());
  EXPECT_TRUE(IsFolder(claim)) << "removed without knowing it was ours";
  EXPECT_TRUE(LockFileHolder(claim).NotHeld());
}

// The server's time is read with a file of its own making; a judge killed
// between making and deleting one leaves it in the user's folder, and the
// next reading there removes it once it is older than any reading under
// way. A reading's file younger than that is left alone.
TEST(LockFileHold, AClockReadingsFileAKilledJudgeLeftIsRemovedByTheNextLook) {
  FakeSleeper sleeper;
  TempFolder place;
  const std::string claim = place / "Job_0001.Lck";
  ASSERT_EQ(::mkdir(claim.c_str(), 0770), 0);
  // Another way in's lease, long run out: judged by the server's time.
  const std::string lease = claim + "/H.0123456789abcdef.0123456789abcdef.member";
  WriteFileBytes(lease, "dead");
  DateBack(lease, 3600);
  HoldTakerProcess killed("lock", claim, "unlink", 0);
  EXPECT_EQ(killed.FirstLine(), "");
  const std::vector<std::string> left = NamesStartingWith(place.Path(), ".~Clock");
  ASSERT_EQ(left.size(), 1u) << "the judge was not killed amid its reading";
  const std::string young = place / ".~Clock0123456789abcdef.Tmp";
  WriteFileBytes(young, "");
  DateBack(place / left[0], 3600);
  EXPECT_TRUE(LockFileHolder(claim).NotHeld());
  EXPECT_FALSE(Exists(place / left[0])) << "the killed judge's file stayed";
  EXPECT_TRUE(Exists(young)) << "a reading that may be under way was deleted";
}

}  // namespace
}  // namespace kv::test
