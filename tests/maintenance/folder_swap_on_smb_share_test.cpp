// A restore killed (kill -9) at renames and each claim of its two-step
// swap on one computer of an SMB share (smbnetfs refuses every rename flag),
// followed by an opening of a job on another computer (a second smbnetfs
// client, which numbers the folders' inodes its own way): the job opens every
// time, the folder is the old one or the restored one, whole, and nothing of
// the swap is left once it opened, or (what the killed client still held
// open on the server, the spare or its mark's half-made save, stays until its
// handles go) once a few more openings tried it. The same for a copy of the
// data tree made by hand while the swap was cut short. And the Open Job
// dialog on the other computer after a kill at each claim, where the folder's
// name holds no job list. Skipped, with the
// reason, where samba, smbnetfs, root or /dev/fuse is missing; with
// KV_REQUIRE_TEST_TOOLS=1 that fails instead.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dialog_opening.h"
#include "files/atomic_file_save.h"
#include "files/retry_policy.h"
#include "maintenance/folder_backup.h"
#include "maintenance/folder_restore.h"
#include "open_job_loops.h"
#include "platform/posix_io.h"
#include "restorable_folder_fixture.h"
#include "shared/kv_error.h"
#include "store/folder_swap.h"
#include "store/folder_swap_record.h"
#include "support/fake_sleeper.h"
#include "support/kill_at_call.h"
#include "support/required_tools.h"
#include "support/scoped_environment.h"
#include "support/scripted_user_messages.h"
#include "support/short_hold_timing.h"
#include "support/smb_share.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;
constexpr int kFolder = kRestoredFolder;

// Openings one after another, each of which tries once what lies beside the
// folder, until nothing of the swap is left: what the killed client held open
// goes when the server lets its handles go, which a loaded machine delays, so
// the openings are paced in real time and given up only after a while.
constexpr auto kPauseBetweenOpenings = std::chrono::milliseconds(100);
constexpr auto kLongestWaitForTheKilledHandles = std::chrono::seconds(30);

constexpr int kSeriesOfKillsAtTheClaims = 3;

// The killed restore's claims (the folder's restore lock) stand for the
// other computer until their lease has run out by the server's clock: short
// leases, and a wait past one after each kill, as a user on the other
// computer is told the folder is in use until then.
constexpr HoldTiming kTiming{3000, 500, 1500};

void WaitForTheKilledRunsLeases() {
  std::this_thread::sleep_for(std::chrono::milliseconds(PastTheLeaseMs(kTiming)));
}

// smbnetfs answers every call EIO for a few seconds after its connection to
// the server ended; a client that ends takes a moment to be gone.
constexpr int kLooksThroughAClientThatFails = 5;
constexpr auto kPauseForAClientThatFails = std::chrono::seconds(2);

// A save of the folder's mark that a kill cut short leaves its temporary
// file in the folder, which the server may hold open for the killed client a
// while longer; an opening leaves a temporary that is held, as it may be a
// save under way, and a later one removes it. It is no file of the folder.
bool IsSaveOfTheMark(const std::string& name) {
  return SavedNameOfTemporaryFile(name) == fs::path(FolderSwapMarkPath("")).filename().string();
}

FolderTree WithoutSavesOfTheMark(FolderTree tree) {
  std::erase_if(tree, [](const auto& entry) { return IsSaveOfTheMark(entry.first); });
  return tree;
}

// What of a swap is left beside the folder or in it: spare names, saves of
// the mark, the record, the mark; empty when nothing is.
std::vector<std::string> LeftOfTheSwap(const std::string& root) {
  const std::string folder = GetFolderDirectory(root, kFolder);
  std::vector<std::string> left = SpareNamesBesideFolder(root);
  for (const auto& entry : fs::directory_iterator(folder))
    if (IsSaveOfTheMark(entry.path().filename().string())) left.push_back(entry.path().string());
  for (const std::string& path : {FolderSwapRecordPath(root, kFolder), FolderSwapMarkPath(folder)})
    if (fs::exists(path)) left.push_back(path);
  return left;
}

// The tree of a folder without the jobs' claims, which another computer
// may hold (its lease open with nobody else allowed to read it), and which
// a client may still list for a moment after their holder let them go.
FolderTree TreeWithoutLockFiles(const std::string& folder) {
  FolderTree tree;
  for (auto entry = fs::recursive_directory_iterator(folder); entry != fs::recursive_directory_iterator();
       ++entry) {
    if (IsJobLockFileName(entry->path().filename().string())) {
      entry.disable_recursion_pending();
      continue;
    }
    const std::string name = fs::relative(entry->path(), folder).string();
    tree[name] = entry->is_directory() ? "/" : ReadFileBytes(entry->path().string());
  }
  return tree;
}

// What a tree has more (+), lacks (-) or holds otherwise (~) than expected.
std::string TreeDifference(const FolderTree& tree, const FolderTree& expected) {
  std::string text;
  for (const auto& [name, content] : tree) {
    const auto other = expected.find(name);
    if (other == expected.end())
      text += " +" + name;
    else if (other->second != content)
      text += " ~" + name;
  }
  for (const auto& entry : expected)
    if (!tree.count(entry.first)) text += " -" + entry.first;
  return text;
}

// Removes a tree in which the server may still be deleting what a client
// that ended held open (a file opened to go on its close goes with the
// client's handles): an entry gone between the listing and its removal is
// no failure, and the removal is tried again.
void RemoveAllAsTheServerLetsGo(const std::string& tree) {
  std::error_code error;
  for (int attempt = 1; attempt < 10; ++attempt) {
    fs::remove_all(tree, error);
    if (!error) return;
    std::this_thread::sleep_for(kPauseBetweenOpenings);
  }
  fs::remove_all(tree);
}

// Opens job 1 as users do one after another, until nothing of the swap is
// left: every opening opens, and finds the folder before or after the
// restore, whole. Returns which, counted in tally, and the openings it took.
std::string OpenUntilNothingIsLeft(const std::string& root, const RestorableFolder& folder,
                                   OpeningTally& tally, int& openings) {
  std::string found = "neither";
  const auto giveUpAt = std::chrono::steady_clock::now() + kLongestWaitForTheKilledHandles;
  for (openings = 1; openings == 1 || std::chrono::steady_clock::now() < giveUpAt; ++openings) {
    if (openings > 1) std::this_thread::sleep_for(kPauseBetweenOpenings);
    OpenAndCloseJobOne(root);
    const FolderTree now =
        WithoutSavesOfTheMark(Unmarked(TreeWithoutLockFiles(GetFolderDirectory(root, kFolder))));
    const std::string seen = now == folder.Old() ? "before" : now == folder.Restored() ? "after" : "neither";
    EXPECT_NE(seen, "neither") << "against the folder before the restore: "
                               << TreeDifference(now, folder.Old())
                               << "; after it: " << TreeDifference(now, folder.Restored());
    if (openings == 1) {
      found = seen;
      tally.before += seen == "before";
      tally.after += seen == "after";
    }
    EXPECT_EQ(seen, found);
    if (LeftOfTheSwap(root).empty()) return found;
  }
  ADD_FAILURE() << "Left of the swap after " << openings - 1
                << " openings: " << ::testing::PrintToString(LeftOfTheSwap(root));
  return found;
}

TEST(FolderSwapOnAnSmbShare, AnotherComputerSettlesARestoreKilledInItsSwapAndSoDoesACopyOfTheTree) {
  SmbShare share;
  if (!share.Ready()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(share.Reason());
  FakeSleeper sleeper{kPausesOnAShare};
  const std::string root = share.Path() + "/Shop";
  const std::string elsewhere = share.SecondClientPath() + "/Shop";
  const std::string copyRoot = share.Path() + "/CopiedByHand";
  const std::string copyElsewhere = share.SecondClientPath() + "/CopiedByHand";
  fs::create_directories(root);
  const RestorableFolder folder(root);
  // The restore runs in a helper process of its own: a lock file the other
  // client has just let go may still be being deleted on the server, which
  // the restore waits out for real, as on two computers.
  const ScopedEnvironment realPausesInTheHelper("KV_FORBID_REAL_SLEEP", std::nullopt);
  const ScopedShortHoldTiming shortLeases(kTiming);

  const auto counting = folder.RunKilled("rename", -1);
  ASSERT_TRUE(counting.finished) << counting.output;
  const std::map<std::string, int> calls = CallCountsOf(counting.output);
  // The save of the restored copy's mark, the copy beside the folder, the
  // saves of the folder's mark and of the record, the refused exchange, a
  // save, the folder aside, a save, the copy into its place, with the tries
  // again where the server refuses to move a folder with the held job list
  // in it; the folder renames each claim their name first. A kill before
  // every third rename from the copy's move on (the tries again repeat the
  // same steps, and a kill takes a few seconds here), and at each claim.
  ASSERT_GE(calls.at("rename"), 9) << counting.output;
  ASSERT_GE(calls.at("step"), 3) << counting.output;
  std::vector<std::pair<std::string, int>> kills;
  for (int rename = calls.at("rename") - 1; rename >= 1; rename -= 3) kills.emplace_back("rename", rename);
  for (int step = 0; step < calls.at("step"); ++step) kills.emplace_back("step", step);

  OpeningTally tally;
  OpeningTally copies;
  int leftBeside = 0;
  for (const auto& [kind, killAt] : kills) {
    SCOPED_TRACE(kind + " " + std::to_string(killAt));
    std::cout << share.MountAgainWhereEnded() << std::flush;
    const auto killed = folder.RunKilled(kind, killAt);
    if (killed.finished) {
      // The server let a move pass at once that it refused in the counting
      // run: this run made fewer calls and ended whole before the kill point,
      // which is no kill to settle. Any other ending is a fault.
      EXPECT_LE(CallCountsOf(killed.output).at(kind), killAt) << killed.output;
      continue;
    }
    leftBeside += !SpareNamesBesideFolder(root).empty();
    // Copied by hand, as it is, before anybody opens a job of it: the copy's
    // leases are as new as the copy, and run out with the killed run's.
    fs::remove_all(copyRoot);
    fs::create_directories(copyRoot);
    fs::copy(root + "/Data", copyRoot + "/Data", fs::copy_options::recursive);
    WaitForTheKilledRunsLeases();

    int openings = 0;
    int openingsOfCopy = 0;
    const std::string found = OpenUntilNothingIsLeft(elsewhere, folder, tally, openings);
    const std::string foundInCopy = OpenUntilNothingIsLeft(copyElsewhere, folder, copies, openingsOfCopy);
    EXPECT_EQ(foundInCopy, found);
    std::cout << "restore killed at " << kind << " " << killAt
              << "; the other computer's opening found the folder " << found << " the restore, with nothing "
              << "beside it after " << openings << " opening(s), " << openingsOfCopy << " in the copy"
              << std::endl;
  }
  EXPECT_GT(leftBeside, 0) << "no kill fell inside the swap";
  EXPECT_GT(tally.before, 0);
  EXPECT_GT(tally.after, 0);
}

// A restore killed at each claim of its swap, where the folder's name holds
// an empty claim and the jobs lie whole beside it (a share takes no rename
// flags): the Open Job dialog on the other computer, which reads the job list
// before it locks any job, lists the folder's jobs and opens one, the folder
// whole, before or after the restore.
TEST(FolderSwapOnAnSmbShare, TheOpenJobDialogOnAnotherComputerListsTheJobsOfARestoreKilledAtAClaim) {
  SmbShare share;
  if (!share.Ready()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(share.Reason());
  FakeSleeper sleeper{kPausesOnAShare};
  const std::string root = share.Path() + "/Shop";
  const std::string elsewhere = share.SecondClientPath() + "/Shop";
  fs::create_directories(root);
  const RestorableFolder folder(root);
  // The restore runs in a helper process of its own: a lock file the other
  // client has just let go may still be being deleted on the server, which
  // the restore waits out for real, as on two computers.
  const ScopedEnvironment realPausesInTheHelper("KV_FORBID_REAL_SLEEP", std::nullopt);
  const ScopedShortHoldTiming shortLeases(kTiming);

  const auto counting = folder.RunKilled("step", -1);
  ASSERT_TRUE(counting.finished) << counting.output;
  const int steps = CallCountsOf(counting.output).at("step");
  ASSERT_GE(steps, 3) << counting.output;
  int withoutList = 0;
  // A move the server refused once (the other computer's job list not yet
  // let go) is claimed again: in a run where it does, or did in the counting
  // run, each claim falls at another count, and the series may miss the
  // claim that leaves the name without its list. It is run again, a few
  // times at most, until one kill did.
  for (int series = 1; series <= kSeriesOfKillsAtTheClaims && withoutList == 0; ++series)
    for (int step = 0; step < steps; ++step) {
      SCOPED_TRACE("restore killed at claim " + std::to_string(step) + " in series " +
                   std::to_string(series));
      std::cout << share.MountAgainWhereEnded() << std::flush;
      const auto killed = folder.RunKilled("step", step);
      if (killed.finished) {
        // No kill to settle: this run made fewer claims than the counting run.
        EXPECT_LE(CallCountsOf(killed.output).at("step"), step) << killed.output;
        continue;
      }
      std::error_code error;
      withoutList += !fs::exists(GetJobDirectoryPath(root, kFolder), error);
      WaitForTheKilledRunsLeases();

      DialogOpening opening;
      EXPECT_TRUE(opening.ReadList(elsewhere, kFolder)) << ::testing::PrintToString(opening.TextsTold());
      FileVariable lock;
      opening.Open(elsewhere, kFolder, 1, lock);
      EXPECT_TRUE(opening.Opened());
      EXPECT_EQ(opening.TextsTold(), std::vector<std::string>{});
      TFolderAndJobCombo record;
      record.Folder.Index = kFolder;
      record.Job.Index = 1;
      UnlockJob(record, lock);
      const FolderTree now =
          WithoutSavesOfTheMark(Unmarked(TreeWithoutLockFiles(GetFolderDirectory(root, kFolder))));
      EXPECT_TRUE(now == folder.Old() || now == folder.Restored())
          << "against the folder before the restore: " << TreeDifference(now, folder.Old())
          << "; after it: " << TreeDifference(now, folder.Restored());
    }
  EXPECT_GT(withoutList, 0) << "no kill left the folder's name without its job list";
}

// One computer restores a folder over and over, from two archives in turn
// (the folder as it was, and as it is now), while the other opens a job of
// it over and over: every restore that says Done leaves the folder as its
// archive holds it, whole; one that does not says why; the job opens.
TEST(FolderSwapOnAnSmbShare, RestoresOnOneComputerWhileAnotherOpensAJobLeaveEachDoneRestoreWhole) {
  SmbShare share;
  if (!share.Ready()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(share.Reason());
  FakeSleeper sleeper{kPausesOnAShare};
  const std::string root = share.Path() + "/Shop";
  const std::string elsewhere = share.SecondClientPath() + "/Shop";
  fs::create_directories(root);
  const RestorableFolder folder(root);
  // The folder as it is now, the archive's own before the first restore.
  const std::string asItIs = root + "/BackupsOfNow";
  fs::create_directories(asItIs);
  const BackupOutcome backup = BackUpFolderToFile(asItIs, fs::path(folder.Archive()).filename().string(),
                                                  GetFolderDirectory(root, kFolder));
  ASSERT_EQ(backup.Result, BackupResult::Done) << backup.Details;
  const std::pair<std::string, const FolderTree*> archives[] = {
      {folder.Archive(), &folder.Restored()},
      {asItIs + "/" + fs::path(folder.Archive()).filename().string(), &folder.Old()}};

  // The file layer's pauses last a hundredth of the program's on both
  // computers: they wait for each other for real, on one clock. The
  // opener waits out a failure that can pass (its client reconnecting to
  // the server) as long as the program does. An opening
  // that settles the swap while the restore still holds what it made there
  // open on the server (until its next step finds the swap no longer its
  // own) waits for the restore to let it go, as a user's opening waits for
  // the program's; an opener whose pauses only yielded would run through
  // all its tries within the restore's one step and give up.
  constexpr int kPauseMicroseconds = 10;
  OpenJobLoops opener(elsewhere, kFolder, 1, 1, kPauseMicroseconds);
  ASSERT_TRUE(opener.Started());
  RetryPolicy shortened = RetryPolicy::Defaults();
  shortened.sleep = [](int milliseconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(milliseconds * kPauseMicroseconds));
  };
  const ScopedRetryPolicy scopedPolicy(shortened);
  ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  int done = 0;
  int doneAfterTheOpenings = 0;
  int refused = 0;
  // A short run may fit one restore or two, and this client drops its whole
  // connection to the server, the restore's lock with it, when an open meets
  // a name the other computer is making or deleting: the other's opening then
  // settles the swap, and the restore is refused. Restores go on after the
  // openings until one is done, within a limit.
  constexpr auto kLongestRestoringAfterTheOpenings = std::chrono::seconds(60);
  std::optional<std::chrono::steady_clock::time_point> openingsEnded;
  const auto goOn = [&] {
    if (!openingsEnded) {
      if (opener.RunningAfterAnOpening()) return true;
      openingsEnded = std::chrono::steady_clock::now();
    }
    return done == 0 && std::chrono::steady_clock::now() < *openingsEnded + kLongestRestoringAfterTheOpenings;
  };
  for (int restore = 0; goOn(); ++restore) {
    const auto& [archive, holds] = archives[restore % 2];
    const RestoreOutcome outcome =
        RestoreFolderFromArchive(archive, kCurrentDataVersion, root, kFolder, "Shop");
    if (outcome.Result != RestoreResult::Done) {
      ++refused;
      EXPECT_TRUE(outcome.Result == RestoreResult::JobsInUse || !outcome.Details.empty())
          << static_cast<int>(outcome.Result);
      continue;
    }
    ++done;
    if (openingsEnded) ++doneAfterTheOpenings;
    const FolderTree now =
        WithoutSavesOfTheMark(Unmarked(TreeWithoutLockFiles(GetFolderDirectory(root, kFolder))));
    EXPECT_EQ(now, *holds) << "restore " << restore
                           << ": against its archive: " << TreeDifference(now, *holds);
  }
  const OpenJobLoops::Tally tally = opener.Ended();
  std::cout << "openings " << tally.openings << " held " << tally.taken << ", restores done " << done
            << " (after the openings " << doneAfterTheOpenings << "), refused " << refused << std::endl;
  EXPECT_GT(done, 0);
}

// A member on another computer renames the data tree's folder of folders
// away and puts a folder of theirs, with the same names in it, at its name,
// just before each open and each rename of a swap and its end on the first
// computer. This client follows names by path on the server and shows the
// folder at the name with the number it had, so neither the descriptor nor
// the folder's number tells the change: what the swap wrote does (the copy's
// mark, then its record as saved), read before each step. Before an open
// (the looks and saves of each step), the member's folder keeps its record,
// its mark and its lock file. Before a rename itself, after the last look, a
// path client renames what the name leads to then: there the swap stops at
// its next step and says so, and never ends as if it had swapped.
TEST(FolderSwapOnAnSmbShare, AFolderOfAMemberOnAnotherComputerPutAtTheNameGetsNothingOfTheSwap) {
  SmbShare share;
  if (!share.Ready()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(share.Reason());
  FakeSleeper sleeper{kPausesOnAShare};
  const std::string root = share.Path() + "/Shop";
  const std::string elsewhere = share.SecondClientPath() + "/Shop";
  // Laid out through the first client: the second one serves only the
  // member's acts and the look at what the member then has.
  const std::string theirsLaid = share.Path() + "/Theirs";
  const std::string theirs = share.SecondClientPath() + "/Theirs";
  const auto lay = [](const std::string& at, const std::string& which) {
    const std::string live = GetFolderDirectory(at, kFolder);
    fs::create_directories(live);
    WriteFileBytes(live + "/Ww_0001", which + " old");
    const std::string upgraded = UpgradedFolderPath(at, kFolder);
    fs::create_directories(upgraded);
    WriteFileBytes(upgraded + "/Ww_0001", which + " new");
  };
  // What the member has at the name, looked at through their own client. A
  // look that client failed (its connection to the server ending a moment,
  // or the client itself ending, when it is mounted again) is taken again.
  const auto MembersTree = [&] {
    for (int look = 1;; ++look) {
      try {
        return TreeOf(elsewhere);
      } catch (const std::exception& e) {
        if (look == kLooksThroughAClientThatFails) throw;
        std::cout << "the member's look failed (" << e.what() << "); looked again\n"
                  << share.MountAgainWhereEnded() << std::flush;
        std::this_thread::sleep_for(kPauseForAClientThatFails);
      }
    }
  };
  for (const posix::Call call : {posix::Call::Open, posix::Call::Rename}) {
    int calls = 0;
    int stopped = 0;
    for (int before = -1; before < calls; ++before) {
      SCOPED_TRACE(std::to_string(static_cast<int>(call)) + " " + std::to_string(before));
      std::cout << share.MountAgainWhereEnded() << std::flush;
      RemoveAllAsTheServerLetsGo(root);
      RemoveAllAsTheServerLetsGo(theirsLaid);
      lay(root, "ours");
      const std::string copyMark = NewFolderSwapMark();
      MarkFolderForSwap(UpgradedFolderPath(root, kFolder), copyMark);
      lay(theirsLaid, "theirs");
      WriteFileBytes(GetFolderDirectory(theirsLaid, kFolder) + "/Job_0002.Lck", "");
      WriteFileBytes(GetFolderDirectory(theirsLaid, kFolder) + "/Swap.Id", "theirs\r\n");
      WriteFileBytes(FolderSwapRecordPath(theirsLaid, kFolder), "theirs\r\n");
      const FolderTree theirsBefore = TreeOf(theirsLaid);
      bool swapped = false;
      std::string message;
      {
        posix::FaultInjector faults;
        if (before >= 0)
          faults.Before(
              call,
              [&] {
                if (swapped) return;
                // A rename the other client could not make (its connection
                // dropped a moment) is no member's act: the case is left out.
                std::error_code error;
                fs::rename(elsewhere + "/Data", elsewhere + "/Data moved", error);
                if (error) return;
                fs::rename(theirs + "/Data", elsewhere + "/Data", error);
                swapped = !error;
              },
              before);
        try {
          SwapInUpgradedFolder(root, kFolder, copyMark);
        } catch (const KvError& e) {
          message = e.what();
        }
        try {
          EndFolderSwap(root, kFolder);
        } catch (const KvError&) {
          // Left for the next opening.
        }
        if (before < 0) {
          ASSERT_EQ(message, "");
          EXPECT_EQ(ReadFileBytes(GetFolderDirectory(root, kFolder) + "/Ww_0001"), "ours new");
          calls = faults.Calls(call);
          continue;
        }
      }
      if (!swapped) continue;
      const bool told = message.find("no longer the one this swap began in") != std::string::npos;
      stopped += told;
      // Theirs, now at the name, as the member left it.
      FolderTree now = MembersTree();
      std::erase_if(now, [](const auto& entry) { return entry.first.rfind("Data moved", 0) == 0; });
      if (call == posix::Call::Open) {
        EXPECT_TRUE(now == theirsBefore) << TreeDifference(now, theirsBefore) << "\n" << message;
      } else if (now != theirsBefore) {
        EXPECT_TRUE(told) << TreeDifference(now, theirsBefore) << "\n" << message;
      }
    }
    EXPECT_GT(calls, 0);
    std::cout << "member's folder put at the name before each of " << calls << " calls of kind "
              << static_cast<int>(call) << "; the swap stopped and said so " << stopped << " time(s)"
              << std::endl;
  }
}

}  // namespace
}  // namespace kv::test
