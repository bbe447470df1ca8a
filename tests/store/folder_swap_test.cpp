// What an opening of a job does with a swap of its folder that a crash cut
// short: each state the swap passes through is finished or undone, the spare
// copies and the restore's lock file go, the jobs an upgrade set aside follow
// the folder the swap ends with, and none of it while a restore or upgrade
// holds the folder's lock.
#include "store/folder_swap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/atomic_file_save.h"
#include "files/file_variable.h"
#include "files/opened_folder.h"
#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "hold/lock_file_hold.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "store/data_tree.h"
#include "store/folder_restore_lock.h"
#include "store/folder_swap_record.h"
#include "store/job_list_name.h"
#include "store/job_lists.h"
#include "store/job_locks.h"
#include "store/job_opening.h"
#include "store/job_paths.h"
#include "store/jobs_set_aside_record.h"
#include "support/bindfs_mount.h"
#include "support/fake_sleeper.h"
#include "support/members_link_at_every_call.h"
#include "support/required_tools.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
constexpr int kFolder = 7;

// Every name below folder with its bytes ("/" for a folder).
std::map<std::string, std::string> TreeOf(const std::string& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    tree[name] = entry.is_directory() ? "/" : test::ReadFileBytes(entry.path().string());
  }
  return tree;
}

class InterruptedFolderSwap : public ::testing::Test {
 protected:
  const std::string& Root() const { return root_.Path(); }
  std::string Live() const { return GetFolderDirectory(Root(), kFolder); }
  std::string Upgraded() const { return UpgradedFolderPath(Root(), kFolder); }
  std::string Replaced() const { return ReplacedFolderPath(Root(), kFolder); }
  std::string LockPath() const { return FolderRestoreLockPath(Root(), kFolder); }

  // A folder whose Ww_0001 says which copy it is.
  void Copy(const std::string& path, const std::string& which) {
    fs::create_directories(path);
    test::WriteFileBytes(path + "/Ww_0001", which);
  }
  std::string Which() const {
    return fs::exists(Live() + "/Ww_0001") ? test::ReadFileBytes(Live() + "/Ww_0001") : "missing";
  }
  bool OpenJob() {
    FileVariable lock;
    if (!LockJob(Root(), kFolder, 1, lock)) return false;
    TFolderAndJobCombo record;
    record.Folder.Index = kFolder;
    record.Job.Index = 1;
    UnlockJob(record, lock);
    return true;
  }

  // A swap made in two renames, the folder as it was still beside as the
  // spare copy, with the record and the marks.
  void LeaveSwappedWithSpare() {
    FolderSwapRecord record;
    record.folderMark = NewFolderSwapMark();
    record.copyMark = NewFolderSwapMark();
    record.steps = {FolderSwapStep::Exchange, FolderSwapStep::FolderAside, FolderSwapStep::CopyIntoPlace};
    Copy(Live(), "new");
    MarkFolderForSwap(Live(), record.copyMark);
    Copy(Replaced(), "old");
    MarkFolderForSwap(Replaced(), record.folderMark);
    SaveFolderSwapRecord(Root(), kFolder, record);
  }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
};

TEST_F(InterruptedFolderSwap, AnOpeningFinishesOrUndoesEachStateAndLeavesNothingBeside) {
  // Each state a swap passes through, as a kill leaves it; "old" and "new"
  // name the copy in each place.
  struct Case {
    const char* name;
    const char* live;
    const char* upgraded;
    const char* replaced;
    const char* after;
  };
  const Case cases[] = {
      {"complete copy beside the folder, not swapped", "old", "new", nullptr, "old"},
      {"exchanged, old copy not yet removed", "new", "old", nullptr, "new"},
      {"between the two renames", nullptr, "new", "old", "new"},
      {"both renamed, old copy not yet removed", "new", nullptr, "old", "new"},
      {"only the old folder, under .Replaced", nullptr, nullptr, "old", "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Root() + "/Data");
    if (c.live) Copy(Live(), c.live);
    if (c.upgraded) Copy(Upgraded(), c.upgraded);
    if (c.replaced) Copy(Replaced(), c.replaced);
    test::WriteFileBytes(LockPath(), "");  // left by the killed restore
    ASSERT_TRUE(OpenJob());
    EXPECT_EQ(Which(), c.after);
    EXPECT_FALSE(fs::exists(Upgraded()));
    EXPECT_FALSE(fs::exists(Replaced()));
    EXPECT_FALSE(fs::exists(LockPath()));
  }
}

// An upgrade's swap cut short, with a job it set aside beside the folder and
// its record of that in the upgrade's staging folder. An opening that cannot
// settle the swap keeps both; the opening that settles it keeps the job when
// the folder is the converted copy, its only copy, and removes it when the
// folder is the old one, which still holds the job.
TEST_F(InterruptedFolderSwap, JobsAnUpgradeSetAsideFollowTheFolderTheSwapEndsWith) {
  const std::string stagingRoot = FolderUpgradeStagingRoot(Root(), kFolder);
  const std::string record = FolderUpgradeSetAsideRecordPath(Root(), kFolder);
  const std::string keptJob = UnconvertedJobFolderPath(Root(), kFolder, 2, 1);
  struct Case {
    const char* name;
    const char* live;
    const char* upgraded;
    const char* replaced;
    const char* after;
  };
  const Case cases[] = {
      {"complete copy beside the folder, not swapped", "old", "new", nullptr, "old"},
      {"exchanged, old copy not yet removed", "new", "old", nullptr, "new"},
      {"between the two renames", nullptr, "new", "old", "new"},
      {"only the old folder, under .Replaced", nullptr, nullptr, "old", "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Root() + "/Data");
    // The converted copy carries the mark the record names.
    const std::string converted = NewFolderSwapMark();
    for (const auto& [path, which] :
         {std::pair{Live(), c.live}, std::pair{Upgraded(), c.upgraded}, std::pair{Replaced(), c.replaced}}) {
      if (which == nullptr) continue;
      Copy(path, which);
      if (std::string(which) == "new") MarkFolderForSwap(path, converted);
    }
    fs::create_directories(stagingRoot);
    test::WriteFileBytes(record, JobsSetAsideRecordText(converted, {"Job_0002"}));
    fs::create_directories(keptJob);
    test::WriteFileBytes(keptJob + "/Job.Txt", "Job: Canopy\r\n");
    {
      posix::FaultInjector faults;
      for (posix::Call call : {posix::Call::Rename, posix::Call::Unlink, posix::Call::RemoveDirectory}) {
        for (const char* name : {".Upgraded", ".Replaced", "Ww_0001"})
          faults.Fail(call, EIO, 1 << 30, 0, name);
      }
      if (c.live == nullptr) {
        EXPECT_THROW(RemoveAbandonedFolderRestore(Root(), kFolder), KvError);
        EXPECT_TRUE(fs::exists(record));
        EXPECT_TRUE(fs::exists(keptJob + "/Job.Txt"));
      } else {
        // The folder in place is whole and judged at once, though the spare
        // copy beside it stays.
        RemoveAbandonedFolderRestore(Root(), kFolder);
        EXPECT_EQ(fs::exists(keptJob + "/Job.Txt"), std::string(c.after) == "new");
      }
    }

    ASSERT_TRUE(OpenJob());
    EXPECT_EQ(Which(), c.after);
    EXPECT_EQ(fs::exists(keptJob + "/Job.Txt"), std::string(c.after) == "new");
    EXPECT_FALSE(fs::exists(stagingRoot));
  }
}

// What a swap cut short left, with the record it saved before each step and
// the marks it wrote into its two folders, with a record of an earlier
// release that names the folders by device numbers that match nothing here
// (another computer, a remount), or with none: an opening puts the folder as
// it was or the copy in place, never takes an empty folder, or one that holds
// only the lock files an opener made in it after the swap, or only a mark,
// for the folder, never deletes the one folder that holds the jobs, and refuses, with everything kept, what
// neither the marks nor the steps and the names explain. The refusal says what each name holds and the way
// out: where the folder in place is whole, only what lies beside it is the user's to judge, and deleting the
// record is all it takes.
TEST_F(InterruptedFolderSwap, AnOpeningSettlesASwapFromItsRecordAndKeepsWhatItCannotExplain) {
  using Step = FolderSwapStep;
  const std::vector<Step> twoSteps = {Step::Exchange, Step::FolderAside};
  const std::vector<Step> intoPlace = {Step::Exchange, Step::FolderAside, Step::CopyIntoPlace};
  const std::vector<Step> putBack = {Step::Exchange, Step::FolderAside, Step::CopyIntoPlace,
                                     Step::FolderBack};
  const std::vector<Step> exchanged = {Step::Exchange};
  // MarksSwapped: the record gives each folder the other's mark.
  enum class Record { Marked, MarksSwapped, OtherDevices, None, Damaged };
  // "old" and "new" carry their marks where the record has them, "claim"
  // the empty mode-000 folder a rename without flags makes first, "empty"
  // one with the rights of any folder, "locks" one that holds only two jobs'
  // lock files (an opener's, made in the folder after the swap took it
  // beside), "claim locks" a claim an opener made its lock file in, "other"
  // a folder of neither copy, "unmarked new" the copy without its mark,
  // "mark of new" and "mark of old" a folder that holds only that copy's
  // mark (copied by hand, or all a deletion left).
  struct Case {
    const char* name;
    const char* live;
    const char* upgraded;
    const char* replaced;
    Record record;
    std::vector<Step> steps;
    // "refused": the opening fails, everything stays, and only the user can
    // tell which folder goes in place; "beside": the same, but the folder in
    // place is whole, and once the user deleted the record as told the next
    // opening keeps it and deletes what lies beside.
    const char* after;
    // What the refusal says each name holds, with "{live}", "{upgraded}"
    // and "{replaced}" for the names.
    std::vector<std::string> found = {};
  };
  const Case cases[] = {
      {"marked: killed at the claim of the copy's move", "claim", "new", "old", Record::Marked, intoPlace,
       "new"},
      {"marked: killed at the claim of the copy's move, an opener's lock file left in the claim",
       "claim locks", "new", "old", Record::Marked, intoPlace, "new"},
      {"marked: an empty folder there, however made", "empty", "new", "old", Record::Marked, intoPlace,
       "new"},
      {"marked: between the two renames", nullptr, "new", "old", Record::Marked, twoSteps, "new"},
      {"marked: killed at the claim of the folder's way back", "claim", nullptr, "old", Record::Marked,
       putBack, "old"},
      {"marked: swapped, old folder not yet removed", "new", nullptr, "old", Record::Marked, intoPlace,
       "new"},
      {"marked: exchanged, old folder not yet removed", "new", "old", nullptr, Record::Marked, exchanged,
       "new"},
      {"marked: exchanged, the old folder's mark gone with all but an opener's lock files", "new", "locks",
       nullptr, Record::Marked, exchanged, "new"},
      {"marked: swapped, the old folder's mark gone with all but an opener's lock files", "new", nullptr,
       "locks", Record::Marked, intoPlace, "new"},
      {"marked: killed as the swap ended, its spare and the folder's mark gone", "unmarked new", nullptr,
       nullptr, Record::Marked, exchanged, "new"},
      {"marked: not exchanged", "old", "new", nullptr, Record::Marked, exchanged, "old"},
      {"marked: exchanged, and an empty claim at .Replaced", "new", "old", "claim", Record::Marked, exchanged,
       "new"},
      {"marked: no step begun", "old", "new", nullptr, Record::Marked, {}, "old"},
      {"marked: an empty folder no step of it claimed",
       "empty",
       "new",
       "old",
       Record::Marked,
       twoSteps,
       "refused",
       {"{live} is a folder without a mark of the swap",
        "{upgraded} holds the mark the record gives the copy that was to take its place",
        "{replaced} holds the mark the record gives the folder as it was before the swap"}},
      {"marked: a folder of neither copy in place", "other", "new", "old", Record::Marked, intoPlace,
       "refused"},
      {"marked: beside the folder, one without the copy's mark",
       "old",
       "other",
       nullptr,
       Record::Marked,
       exchanged,
       "beside",
       {"{live} holds the mark the record gives the folder as it was before the swap",
        "{upgraded} is a folder without a mark of the swap", "nothing is at {replaced}"}},
      {"marked: beside the folder, a second copy of it",
       "new",
       "new",
       nullptr,
       Record::Marked,
       exchanged,
       "beside",
       {"{upgraded} holds the mark the record gives the copy"}},
      {"marked: the record's two marks swapped, between the two renames",
       nullptr,
       "new",
       "old",
       Record::MarksSwapped,
       twoSteps,
       "refused",
       {"nothing is at {live}", "{upgraded} holds the mark the record gives the folder as it was",
        "{replaced} holds the mark the record gives the copy"}},
      {"other devices: killed at the claim of the copy's move", "claim", "new", "old", Record::OtherDevices,
       intoPlace, "new"},
      {"other devices: between the two renames", nullptr, "new", "old", Record::OtherDevices, twoSteps,
       "new"},
      {"other devices: swapped, old folder not yet removed", "new", nullptr, "old", Record::OtherDevices,
       intoPlace, "new"},
      {"other devices: exchanged, old folder not yet removed", "new", "old", nullptr, Record::OtherDevices,
       exchanged, "new"},
      {"other devices: killed at the claim of the folder's way back", "claim", nullptr, "old",
       Record::OtherDevices, putBack, "old"},
      {"other devices: no folder in place, only lock files at .Upgraded", nullptr, "locks", "old",
       Record::OtherDevices, twoSteps, "old"},
      {"other devices: both copies beside a whole folder",
       "new",
       "new",
       "old",
       Record::OtherDevices,
       intoPlace,
       "refused",
       {"{live} is a folder, and the record names no marks"}},
      {"other devices: killed at the claim of the folder's way back, an opener's lock file left in the claim",
       "claim locks", nullptr, "old", Record::OtherDevices, putBack, "old"},
      {"other devices: killed at the claim of the copy's move, an opener's lock file left in the claim",
       "claim locks", "new", "old", Record::OtherDevices, intoPlace, "new"},
      {"other devices: lock files in place where no step claimed the name",
       "locks",
       nullptr,
       "old",
       Record::OtherDevices,
       twoSteps,
       "refused",
       {"{live} holds only lock files of jobs or a mark of a swap, nothing of a folder",
        "{replaced} is a folder, and the record names no marks"}},
      {"marked: killed at the claim of the copy's move, the copy's mark copied into the claim", "mark of new",
       "new", "old", Record::Marked, intoPlace, "new"},
      {"marked: killed at the claim of the folder's way back, the folder's mark copied into the claim",
       "mark of old", nullptr, "old", Record::Marked, putBack, "old"},
      {"marked: between the two renames, only the copy's mark left at .Upgraded", nullptr, "mark of new",
       "old", Record::Marked, twoSteps, "old"},
      {"a record that does not read", nullptr, "new", "old", Record::Damaged, {}, "refused"},
      {"earlier release: killed at the claim of the copy's move",
       "claim",
       "new",
       "old",
       Record::None,
       {},
       "new"},
      {"earlier release: killed at the claim of the copy's move, an opener's lock file left in the claim",
       "claim locks",
       "new",
       "old",
       Record::None,
       {},
       "new"},
      {"earlier release: killed at the claim of the folder's way back, an opener's lock file left in the "
       "claim",
       "claim locks",
       nullptr,
       "old",
       Record::None,
       {},
       "old"},
      {"earlier release: the folder's mark alone in its place",
       "mark of old",
       nullptr,
       "old",
       Record::None,
       {},
       "old"},
      {"earlier release: between the two renames, only lock files at .Upgraded",
       nullptr,
       "locks",
       "old",
       Record::None,
       {},
       "old"},
      {"earlier release: an empty folder with the copy alone beside",
       "empty",
       "new",
       nullptr,
       Record::None,
       {},
       "refused"},
      {"earlier release: both copies beside a whole folder",
       "new",
       "new",
       "old",
       Record::None,
       {},
       "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Root() + "/Data");
    fs::create_directories(Root() + "/Data");
    FolderSwapRecord record;
    record.steps = c.steps;
    std::string oldMark;
    std::string newMark;
    if (c.record == Record::Marked || c.record == Record::MarksSwapped) {
      oldMark = record.folderMark = NewFolderSwapMark();
      newMark = record.copyMark = NewFolderSwapMark();
      if (c.record == Record::MarksSwapped) std::swap(record.folderMark, record.copyMark);
    }
    for (const auto& [path, which] :
         {std::pair{Live(), c.live}, std::pair{Upgraded(), c.upgraded}, std::pair{Replaced(), c.replaced}}) {
      if (which == nullptr) continue;
      const std::string kind = which;
      if (kind == "claim") {
        ASSERT_EQ(::mkdir(path.c_str(), 0), 0);
      } else if (kind == "empty") {
        fs::create_directories(path);
      } else if (kind == "claim locks") {
        // Where the claim's lack of rights keeps no opener out (a share
        // that keeps no modes, an opener run as root).
        fs::create_directories(path);
        test::WriteFileBytes(path + "/Job_0001.Lck", "");
      } else if (kind == "mark of new" || kind == "mark of old") {
        fs::create_directories(path);
        const std::string& mark = kind == "mark of new" ? newMark : oldMark;
        MarkFolderForSwap(path, mark.empty() ? NewFolderSwapMark() : mark);
      } else if (kind == "unmarked new") {
        Copy(path, "new");
      } else if (kind == "locks") {
        fs::create_directories(path);
        for (const char* lockFile : {"/Job_0001.Lck", "/Job_0002.Lck"})
          test::WriteFileBytes(path + lockFile, "");
      } else {
        Copy(path, kind);
        if (kind == "old" && !oldMark.empty()) MarkFolderForSwap(path, oldMark);
        if (kind == "new" && !newMark.empty()) MarkFolderForSwap(path, newMark);
      }
    }
    const std::string recordPath = FolderSwapRecordPath(Root(), kFolder);
    if (c.record == Record::Marked || c.record == Record::MarksSwapped)
      SaveFolderSwapRecord(Root(), kFolder, record);
    if (c.record == Record::OtherDevices) {
      // As an earlier release wrote it on another computer.
      std::string text = FolderSwapRecordText(record);
      text.replace(0, text.find("\r\n", text.find("Copy: ")) + 2, "Folder: 64768 41\r\nCopy: 64769 731\r\n");
      test::WriteFileBytes(recordPath, text);
    }
    if (c.record == Record::Damaged) test::WriteFileBytes(recordPath, "Folder: 1\r\n");
    const auto before = TreeOf(Root() + "/Data");
    const std::string after = c.after;
    if (after == "refused" || after == "beside") {
      test::ScriptedUserMessages messages;
      messages.Answer(MessageButton::Ok);
      EXPECT_FALSE(OpenJob());
      ASSERT_EQ(messages.Texts().size(), 1u);
      const std::string text = messages.Texts()[0];
      EXPECT_EQ(text.rfind("Job could not be locked.", 0), 0u) << text;
      EXPECT_NE(text.find("Nothing was moved or deleted."), std::string::npos) << text;
      for (std::string found : c.found) {
        for (const auto& [placeholder, path] :
             {std::pair{"{live}", Live()}, std::pair{"{upgraded}", Upgraded()},
              std::pair{"{replaced}", Replaced()}}) {
          if (const auto at = found.find(placeholder); at != std::string::npos)
            found.replace(at, std::string(placeholder).size(), path);
        }
        EXPECT_NE(text.find(found), std::string::npos) << found << "\n" << text;
      }
      EXPECT_EQ(TreeOf(Root() + "/Data"), before);
      if (after == "refused") {
        // Which folder goes in place is the user's to find.
        EXPECT_NE(text.find("To go on, find which of " + Live()), std::string::npos) << text;
        if (c.record != Record::None) {
          EXPECT_NE(text.find("then delete the record of the swap, " + recordPath), std::string::npos)
              << text;
        }
        continue;
      }
      // The folder in place is never in question: deleting the record, as
      // told, is all it takes.
      EXPECT_EQ(text.find("find which of"), std::string::npos) << text;
      EXPECT_NE(
          text.find("If nothing in " + Upgraded() + " is to be kept, delete the record of the swap, " +
                    recordPath + ": the next opening of a job of the folder then deletes " + Upgraded()),
          std::string::npos)
          << text;
      const std::string inPlace = Which();
      fs::remove(recordPath);
      ASSERT_TRUE(OpenJob());
      EXPECT_EQ(Which(), inPlace);
      EXPECT_FALSE(fs::exists(Upgraded()));
      EXPECT_FALSE(fs::exists(FolderSwapMarkPath(Live())));
      continue;
    }
    ASSERT_TRUE(OpenJob());
    EXPECT_EQ(Which(), c.after);
    EXPECT_FALSE(fs::exists(Upgraded()));
    EXPECT_FALSE(fs::exists(Replaced()));
    EXPECT_FALSE(fs::exists(recordPath));
    EXPECT_FALSE(fs::exists(FolderSwapMarkPath(Live())));
  }
}

// A spare copy that cannot be deleted beside a folder that is whole: a file
// in it another user owns, one another program keeps open on a share that
// refuses to delete open files (EBUSY), one another open holds. Every
// opening goes on at once, without a pause: it tries the spare once, and
// leaves it for the next; the first that can delete it ends the swap.
TEST_F(InterruptedFolderSwap, ASpareCopyThatCannotBeDeletedKeepsNoJobFromOpening) {
  const struct {
    const char* name;
    std::function<void(posix::FaultInjector&)> keep;
  } kinds[] = {
      {"another user's file",
       [](posix::FaultInjector& f) { f.Fail(posix::Call::Unlink, EACCES, 1 << 30, 0, "Ww_0001"); }},
      {"a file open on a share",
       [](posix::FaultInjector& f) { f.Fail(posix::Call::Unlink, EBUSY, 1 << 30, 0, "Ww_0001"); }},
      {"a file another open holds", [](posix::FaultInjector&) {}},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    fs::remove_all(Root() + "/Data");
    LeaveSwappedWithSpare();
    const bool held = std::string(kind.name) == "a file another open holds";
    FileVariable holder(FileKind::Untyped);
    if (held) {
      AssignFile(holder, Replaced() + "/Ww_0001");
      OpenFileWithSharing(holder, FileAccess::ReadWrite, FileSharing::DenyBoth, false, false, 1);
    }
    for (int opening = 0; opening < 2; ++opening) {
      posix::FaultInjector faults;
      kind.keep(faults);
      test::ScriptedUserMessages messages;
      sleeper_.Clear();
      ASSERT_TRUE(OpenJob());
      EXPECT_EQ(sleeper_.Pauses(), std::vector<int>{});
      EXPECT_EQ(messages.Texts(), std::vector<std::string>{});
      EXPECT_EQ(Which(), "new");
      EXPECT_EQ(test::ReadFileBytes(Replaced() + "/Ww_0001"), "old");
    }
    CloseFileIgnoringErrors(holder);
    ASSERT_TRUE(OpenJob());
    EXPECT_EQ(Which(), "new");
    EXPECT_FALSE(fs::exists(Replaced()));
    EXPECT_FALSE(fs::exists(FolderSwapRecordPath(Root(), kFolder)));
    EXPECT_FALSE(fs::exists(FolderSwapMarkPath(Live())));
  }
}

// A swap killed after it saved the folder's mark: the half-made save of the
// mark lies in the folder, still held open for a while by the killed run's
// client on a share. While it is held, the openings leave what lies beside
// the folder (and the record), which is what makes a later opening look
// again; once it is let go, the next opening removes it and all the rest.
TEST_F(InterruptedFolderSwap, AHeldSaveOfTheFoldersMarkKeepsTheSwapsLeftoversUntilItCanGo) {
  const struct {
    const char* name;
    bool recorded;
  } kinds[] = {{"killed before its record", false}, {"killed after its record", true}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    fs::remove_all(Root() + "/Data");
    if (kind.recorded) {
      LeaveSwappedWithSpare();
    } else {
      Copy(Live(), "old");
      Copy(Upgraded(), "new");
      MarkFolderForSwap(Upgraded(), NewFolderSwapMark());
      test::WriteFileBytes(LockPath(), "");  // left by the killed restore
    }
    const std::string halfMadeSave = TemporaryFileNameFor(FolderSwapMarkPath(Live()));
    test::WriteFileBytes(halfMadeSave, "");
    FileVariable killedClientsHold(FileKind::Untyped);
    AssignFile(killedClientsHold, halfMadeSave);
    OpenFileWithSharing(killedClientsHold, FileAccess::ReadWrite, FileSharing::DenyBoth, false, false, 1);
    const std::string inPlace = Which();
    const std::string beside = kind.recorded ? Replaced() : Upgraded();
    for (int opening = 0; opening < 2; ++opening) {
      ASSERT_TRUE(OpenJob());
      EXPECT_TRUE(fs::exists(halfMadeSave));
      EXPECT_TRUE(fs::exists(beside));
      EXPECT_EQ(fs::exists(FolderSwapRecordPath(Root(), kFolder)), kind.recorded);
    }
    CloseFileIgnoringErrors(killedClientsHold);
    ASSERT_TRUE(OpenJob());
    EXPECT_EQ(Which(), inPlace);
    EXPECT_FALSE(fs::exists(halfMadeSave));
    EXPECT_FALSE(fs::exists(beside));
    EXPECT_FALSE(fs::exists(FolderSwapRecordPath(Root(), kFolder)));
    EXPECT_FALSE(fs::exists(FolderSwapMarkPath(Live())));
  }
}

// A restore killed or stopped as it marked the folder, with nothing beside
// the folder yet but its lock file (or its staging folder): the save of the
// mark it left in the folder goes with the opening that puts right what the
// restore left, once nobody holds it, not only where a swap lay beside.
TEST_F(InterruptedFolderSwap, ASaveOfTheFoldersMarkLeftWithNothingBesideGoesWithTheNextOpening) {
  for (const std::string& left : {LockPath(), FolderRestoreStagingRoot(Root(), kFolder)}) {
    SCOPED_TRACE(left);
    fs::remove_all(Root() + "/Data");
    Copy(Live(), "old");
    if (left == LockPath())
      test::WriteFileBytes(left, "");
    else
      fs::create_directories(left);
    const std::string halfMadeSave = TemporaryFileNameFor(FolderSwapMarkPath(Live()));
    test::WriteFileBytes(halfMadeSave, "");
    ASSERT_TRUE(OpenJob());
    EXPECT_EQ(Which(), "old");
    EXPECT_FALSE(fs::exists(halfMadeSave));
    EXPECT_FALSE(fs::exists(left));
    EXPECT_FALSE(fs::exists(FolderSwapMarkPath(Live())));
  }
}

// Two users open jobs of the folder at once beside a spare copy with a file
// that another program keeps open on a share that refuses to delete it: the
// first tries the spare once while it holds the folder's restore lock, and
// the second, finding that lock held, waits one probe's pause for it, not
// the file layer's retries of the first.
TEST_F(InterruptedFolderSwap, TwoUsersOpeningBesideASpareThatCannotBeDeletedWaitOnlyForEachOther) {
  LeaveSwappedWithSpare();
  std::mutex mutex;
  std::condition_variable changed;
  bool secondWaits = false;
  bool firstOpened = false;
  bool secondOpened = false;
  std::thread second;
  // The first pause is the second user's wait for the restore lock: it
  // ends once the first has opened its job.
  sleeper_.After(1, [&] {
    std::unique_lock guard(mutex);
    secondWaits = true;
    changed.notify_all();
    changed.wait(guard, [&] { return firstOpened; });
  });
  {
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Unlink, EBUSY, 1 << 30, 0, "Ww_0001");
    // The second user comes as the first, holding the restore lock, opens
    // the spare to look into it.
    faults.Before(
        posix::Call::Open,
        [&] {
          second = std::thread([&] {
            FileVariable lock;
            const bool opened = LockJob(Root(), kFolder, 2, lock);
            TFolderAndJobCombo record;
            record.Folder.Index = kFolder;
            record.Job.Index = 2;
            UnlockJob(record, lock);
            const std::lock_guard guard(mutex);
            secondOpened = opened;
          });
          std::unique_lock guard(mutex);
          changed.wait(guard, [&] { return secondWaits; });
        },
        0, ".Replaced");
    test::ScriptedUserMessages messages;
    const bool opened = OpenJob();
    {
      const std::lock_guard guard(mutex);
      firstOpened = true;
      changed.notify_all();
    }
    ASSERT_TRUE(second.joinable());
    second.join();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(secondOpened);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{});
  }
  EXPECT_EQ(sleeper_.Pauses(), std::vector<int>{CurrentRetryPolicy().probePauseMs});
  EXPECT_EQ(Which(), "new");
  EXPECT_TRUE(fs::exists(Replaced() + "/Ww_0001"));
  ASSERT_TRUE(OpenJob());
  EXPECT_FALSE(fs::exists(Replaced()));
}

// The Open Job dialog reads the folder's job list before any job is locked.
// Where a killed restore or upgrade left nothing whole at the folder's name,
// that read settles the swap as an opening does and lists the folder's jobs;
// a swap that cannot be settled is told, with everything kept; while a
// restore holds the folder, the list is in use and nothing moves.
TEST_F(InterruptedFolderSwap, TheOpenJobDialogsListSettlesASwapThatLeftNoFolderInPlace) {
  using Step = FolderSwapStep;
  const auto withList = [this](const std::string& path, const std::string& which) {
    Copy(path, which);
    std::vector<std::string> names(kListSlotCount);
    names[0] = "Bridge (" + which + ")";
    test::WriteFileBytes(path + "/" + kJobListName, EncodeListSlotNames(names));
  };
  const auto readList = [this](bool keepOpen, TJobList& jobs) {
    FileVariable list(FileKind::Untyped);
    int used = 0;
    int free = 0;
    const int code = ReadJobListForOpening(list, Root(), kFolder, jobs, used, free, keepOpen);
    if (list.IsOpen()) CloseFileWithRetries(list);
    return code;
  };
  enum class Record { Marked, None, Damaged };
  const struct {
    const char* name;
    bool claimInPlace;  // the empty folder a rename without flags claims first
    bool copyBeside;
    Record record;
    std::vector<Step> steps;
    const char* listed;  // nullptr: refused, everything kept
  } cases[] = {
      {"between the two renames", false, true, Record::Marked, {Step::Exchange, Step::FolderAside}, "new"},
      {"at the claim of the copy's move",
       true,
       true,
       Record::Marked,
       {Step::Exchange, Step::FolderAside, Step::CopyIntoPlace},
       "new"},
      {"at the claim of the folder's way back",
       true,
       false,
       Record::Marked,
       {Step::Exchange, Step::FolderAside, Step::CopyIntoPlace, Step::FolderBack},
       "old"},
      {"an earlier release's swap between its two renames", false, true, Record::None, {}, "new"},
      {"a record that does not read", false, true, Record::Damaged, {}, nullptr},
  };
  for (const bool keepOpen : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (keepOpen ? ", the list held" : ", the list only read"));
      fs::remove_all(Root() + "/Data");
      fs::create_directories(Root() + "/Data");
      FolderSwapRecord record;
      record.steps = c.steps;
      if (c.record == Record::Marked) {
        record.folderMark = NewFolderSwapMark();
        record.copyMark = NewFolderSwapMark();
      }
      if (c.claimInPlace) {
        ASSERT_EQ(::mkdir(Live().c_str(), 0), 0);
      }
      withList(Replaced(), "old");
      if (c.copyBeside) withList(Upgraded(), "new");
      if (c.record == Record::Marked) {
        MarkFolderForSwap(Replaced(), record.folderMark);
        if (c.copyBeside) MarkFolderForSwap(Upgraded(), record.copyMark);
        SaveFolderSwapRecord(Root(), kFolder, record);
      }
      if (c.record == Record::Damaged)
        test::WriteFileBytes(FolderSwapRecordPath(Root(), kFolder), "Folder: 1\r\n");
      const auto before = TreeOf(Root() + "/Data");
      TJobList jobs;
      if (c.listed == nullptr) {
        try {
          readList(keepOpen, jobs);
          ADD_FAILURE() << "a swap that cannot be settled was not told";
        } catch (const KvError& e) {
          EXPECT_NE(std::string(e.what()).find("To go on, find which of " + Live()), std::string::npos)
              << e.what();
        }
        EXPECT_EQ(TreeOf(Root() + "/Data"), before);
        continue;
      }
      ASSERT_EQ(readList(keepOpen, jobs), kFileOpenDone);
      EXPECT_EQ(jobs[0].Name, std::string("Bridge (") + c.listed + ")");
      EXPECT_EQ(Which(), c.listed);
      EXPECT_FALSE(fs::exists(Upgraded()));
      EXPECT_FALSE(fs::exists(Replaced()));
      EXPECT_FALSE(fs::exists(FolderSwapRecordPath(Root(), kFolder)));
      EXPECT_FALSE(fs::exists(LockPath()));
    }
  }

  // A restore that runs holds the folder: its work is not touched.
  fs::remove_all(Root() + "/Data");
  withList(Upgraded(), "new");
  withList(Replaced(), "old");
  FolderRestoreLock running;
  ASSERT_TRUE(LockFolderRestore(Root(), kFolder, running));
  TJobList jobs;
  EXPECT_EQ(readList(false, jobs), kFileOpenInUse);
  EXPECT_FALSE(fs::exists(Live()));
  EXPECT_TRUE(fs::exists(Upgraded()));
  EXPECT_TRUE(fs::exists(Replaced()));
  UnlockFolderRestore(running);
}

TEST_F(InterruptedFolderSwap, NothingIsTouchedWhileTheLockIsHeldAndNoLockFileIsMadeForNothing) {
  Copy(Upgraded(), "new");
  Copy(Replaced(), "old");
  {
    FolderRestoreLock running;
    ASSERT_TRUE(LockFolderRestore(Root(), kFolder, running));
    // A restore between its two renames: the folder is missing for the moment.
    test::ScriptedUserMessages messages;
    messages.Answer(MessageButton::Ok);
    EXPECT_FALSE(OpenJob());
    EXPECT_TRUE(fs::exists(Upgraded()));
    EXPECT_TRUE(fs::exists(Replaced()));
    UnlockFolderRestore(running);
  }
  ASSERT_TRUE(OpenJob());
  EXPECT_EQ(Which(), "new");
  EXPECT_FALSE(fs::exists(Replaced()));

  // An opening with nothing beside the folder leaves the lock file unmade.
  ASSERT_TRUE(OpenJob());
  EXPECT_FALSE(fs::exists(LockPath()));
}

// Another member renames the data tree's folder of folders away and puts a
// link to a folder of theirs at its name, just before each rename the swap
// makes (its own and those of its saves), in one step, in two, and in two
// where the file system has no rename flags. The swap then touches nothing
// the link leads to and keeps both copies where the folder went: a rename
// already under way is made there, and a later step is not begun, the swap
// saying why and what it left.
TEST(FolderSwap, AFolderOfFoldersSwappedForALinkMidSwapTurnsNothingOutward) {
  enum class Mode { Exchange, TwoRenames, WithoutRenameFlags };
  for (const Mode mode : {Mode::Exchange, Mode::TwoRenames, Mode::WithoutRenameFlags}) {
    const bool twoSteps = mode != Mode::Exchange;
    int renames = 0;
    bool toldStopped = false;
    // The first run counts the renames; each later one is cut at one of them.
    for (int before = -1; before < renames; ++before) {
      SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + ", before rename " + std::to_string(before));
      test::TempFolder root;
      test::TempFolder outside;
      test::FakeSleeper sleeper;
      const auto copy = [](const std::string& path, const std::string& which) {
        fs::create_directories(path);
        test::WriteFileBytes(path + "/Ww_0001", which);
      };
      const std::string data = root.Path() + "/Data";
      const std::string moved = root.Path() + "/Data moved";
      copy(GetFolderDirectory(root.Path(), kFolder), "old");
      copy(UpgradedFolderPath(root.Path(), kFolder), "new");
      const std::string copyMark = NewFolderSwapMark();
      MarkFolderForSwap(UpgradedFolderPath(root.Path(), kFolder), copyMark);
      copy(GetFolderDirectory(outside.Path(), kFolder), "theirs");
      copy(UpgradedFolderPath(outside.Path(), kFolder), "theirs too");
      const auto theirs = TreeOf(outside.Path());
      std::string message;
      bool swapped = false;
      {
        posix::FaultInjector faults;
        if (mode == Mode::TwoRenames) faults.Fail(posix::Call::Rename, EINVAL, 1, 0, ".Upgraded");
        // The renames then claim the new name first and move the folder onto
        // the claim, each step in the folder as opened.
        if (mode == Mode::WithoutRenameFlags) faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1 << 30);
        if (before >= 0)
          faults.Before(
              posix::Call::Rename,
              [&] {
                swapped = true;
                fs::rename(data, moved);
                fs::create_directory_symlink(outside.Path() + "/Data", data);
              },
              before);
        try {
          SwapInUpgradedFolder(root.Path(), kFolder, copyMark);
        } catch (const KvError& e) {
          message = e.what();
        }
        if (before < 0) {
          ASSERT_EQ(message, "");
          renames = faults.Calls(posix::Call::Rename);
          ASSERT_GT(renames, 1);
          continue;
        }
      }
      // The refused exchange is a rename the injector answers itself.
      if (!swapped) continue;
      EXPECT_EQ(TreeOf(outside.Path()), theirs);
      ASSERT_TRUE(fs::is_directory(moved)) << message;
      // Both copies stand in the folder that was moved, whichever name each
      // has by now.
      std::vector<std::string> held;
      for (const auto& entry : fs::recursive_directory_iterator(moved))
        if (entry.path().filename() == "Ww_0001") held.push_back(test::ReadFileBytes(entry.path().string()));
      std::sort(held.begin(), held.end());
      EXPECT_EQ(held, (std::vector<std::string>{"new", "old"}));
      if (message.find("no longer the one this swap began in") != std::string::npos) {
        toldStopped = true;
        EXPECT_NE(message.find(moved), std::string::npos) << message;
      }
    }
    // Cut before a save, the swap meets the moved folder at its next step.
    if (twoSteps) {
      EXPECT_TRUE(toldStopped);
    }
  }
}

// A member renames the whole system folder away between two of a swap's
// calls and puts a link to a system folder of theirs at its name, laid out
// as the swap expects (a copy beside their folder holding the swap's own
// mark, which any member may read and copy, and a spare beside it): the
// next call refuses the link and touches nothing of theirs.
TEST(FolderSwap, ASystemFolderSwappedForALinkBetweenTheSwapsCallsLeadsNoneOfThemOutward) {
  const auto copy = [](const std::string& path, const std::string& which) {
    fs::create_directories(path);
    test::WriteFileBytes(path + "/Ww_0001", which);
  };
  struct Case {
    const char* what;
    std::function<void(const std::string& root, const std::string& mark)> call;
  };
  const Case cases[] = {
      {"the deletion of a spare beside the folder",
       [](const std::string& root, const std::string&) {
         DeleteFolderBesideFolder(root, ReplacedFolderPath(root, kFolder));
       }},
      {"the swap of the copy into the folder's place",
       [](const std::string& root, const std::string& mark) { SwapInUpgradedFolder(root, kFolder, mark); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder place;
    test::TempFolder outside;
    test::FakeSleeper sleeper;
    const std::string root = place.Path() + "/Shop";
    copy(GetFolderDirectory(root, kFolder), "old");
    copy(UpgradedFolderPath(root, kFolder), "new");
    const std::string mark = NewFolderSwapMark();
    MarkFolderForSwap(UpgradedFolderPath(root, kFolder), mark);
    copy(GetFolderDirectory(outside.Path(), kFolder), "theirs");
    copy(UpgradedFolderPath(outside.Path(), kFolder), "theirs too");
    MarkFolderForSwap(UpgradedFolderPath(outside.Path(), kFolder), mark);
    copy(ReplacedFolderPath(outside.Path(), kFolder), "their spare");
    const auto theirs = TreeOf(outside.Path());
    fs::rename(root, place.Path() + "/Shop moved");
    fs::create_directory_symlink(outside.Path(), root);
    std::string message;
    try {
      c.call(root, mark);
    } catch (const KvError& e) {
      message = e.what();
    }
    EXPECT_EQ(TreeOf(outside.Path()), theirs);
    EXPECT_NE(message.find("another user has moved it away"), std::string::npos) << message;
  }
}

// Another computer's opening settles the swap under it (a share's client
// may lose this computer's hold without a word) and removes its record just
// before a rename: the swap stops, keeps both copies, and says that another
// computer may have settled it, not only that the folder was moved.
TEST(FolderSwap, ASwapWhoseRecordIsGoneBeforeARenameStopsSayingAnotherComputerMayHaveSettledIt) {
  test::TempFolder root;
  test::FakeSleeper sleeper;
  const auto copy = [](const std::string& path, const std::string& which) {
    fs::create_directories(path);
    test::WriteFileBytes(path + "/Ww_0001", which);
  };
  copy(GetFolderDirectory(root.Path(), kFolder), "old");
  copy(UpgradedFolderPath(root.Path(), kFolder), "new");
  const std::string copyMark = NewFolderSwapMark();
  MarkFolderForSwap(UpgradedFolderPath(root.Path(), kFolder), copyMark);
  std::string message;
  {
    posix::FaultInjector faults;
    // Without rename flags the swap takes two renames, each its own step:
    // the record goes while the first claims its new name.
    faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1 << 30);
    faults.Before(posix::Call::RenameStep, [&] { fs::remove(FolderSwapRecordPath(root.Path(), kFolder)); });
    try {
      SwapInUpgradedFolder(root.Path(), kFolder, copyMark);
    } catch (const KvError& e) {
      message = e.what();
    }
  }
  EXPECT_NE(message.find("no longer the one this swap began in"), std::string::npos) << message;
  EXPECT_NE(message.find("another computer settled this swap"), std::string::npos) << message;
  std::vector<std::string> held;
  for (const auto& entry : fs::recursive_directory_iterator(root.Path() + "/Data"))
    if (entry.path().filename() == "Ww_0001") held.push_back(test::ReadFileBytes(entry.path().string()));
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, (std::vector<std::string>{"new", "old"}));
}

// The same member acts just before the staged copy of a restore or an
// upgrade is moved beside the folder: before the move opens anything, or
// just before its rename. The copy then moves within the folder that was
// moved, or stays in its staging folder, and nothing the link leads to is
// touched.
TEST(FolderSwap, AFolderOfFoldersSwappedForALinkBeforeTheStagedCopyMovesTurnsNothingOutward) {
  for (const posix::Call call : {posix::Call::Open, posix::Call::Rename}) {
    SCOPED_TRACE(call == posix::Call::Open ? "before the move opens" : "before the rename");
    test::TempFolder root;
    test::TempFolder outside;
    test::FakeSleeper sleeper;
    const std::string data = root.Path() + "/Data";
    const std::string moved = root.Path() + "/Data moved";
    const std::string stagingRoot = FolderUpgradeStagingRoot(root.Path(), kFolder);
    fs::create_directories(GetFolderDirectory(root.Path(), kFolder));
    fs::create_directories(GetFolderDirectory(stagingRoot, kFolder));
    test::WriteFileBytes(GetFolderDirectory(stagingRoot, kFolder) + "/Ww_0001", "new");
    // Theirs: the same names, the staged copy's included.
    const std::string theirStaging = FolderUpgradeStagingRoot(outside.Path(), kFolder);
    fs::create_directories(GetFolderDirectory(theirStaging, kFolder));
    test::WriteFileBytes(GetFolderDirectory(theirStaging, kFolder) + "/Ww_0001", "theirs");
    const auto theirs = TreeOf(outside.Path());
    std::string message;
    {
      // As the run that made it opened it.
      const OpenedFolder staging(stagingRoot);
      posix::FaultInjector faults;
      faults.Before(call, [&] {
        fs::rename(data, moved);
        fs::create_directory_symlink(outside.Path() + "/Data", data);
      });
      try {
        MoveStagedCopyBesideFolder(root.Path(), kFolder, staging);
      } catch (const KvError& e) {
        message = e.what();
      }
    }
    EXPECT_EQ(TreeOf(outside.Path()), theirs);
    const std::string whereNow = moved + "/Data_0007.Upgrading/Data/Data_0007/Ww_0001";
    const std::string besideNow = moved + "/Data_0007.Upgraded/Ww_0001";
    EXPECT_TRUE(fs::exists(whereNow) != fs::exists(besideNow)) << message;
    if (!message.empty()) {
      EXPECT_NE(message.find("no longer"), std::string::npos) << message;
    }
  }
}

// The same member acts before any one call of a whole swap: before each open
// (the saves of the record and of the folder's mark, the reads of the mark,
// the removal of a claim), each rename, unlink, listing, claim made or
// removed; in one step, in two, without rename flags, and when a failed swap
// puts the folder back over a claim that holds an opener's lock file. The
// swap, then its end (the mark and the record go), write, rename and delete
// nothing where the link leads: their record, their mark and their lock file
// stand as they were.
TEST(FolderSwap, AFolderOfFoldersSwappedForALinkAtAnyCallWritesAndDeletesNothingOutward) {
  enum class Run { Exchange, TwoRenames, WithoutRenameFlags, PutBackOverAClaim };
  const std::vector<posix::Call> calls = {posix::Call::Open,           posix::Call::Rename,
                                          posix::Call::Unlink,         posix::Call::RemoveDirectory,
                                          posix::Call::MakeDirectory,  posix::Call::ListDirectory,
                                          posix::Call::RenameWithFlags};
  const auto copy = [](const std::string& path, const std::string& which) {
    fs::create_directories(path);
    test::WriteFileBytes(path + "/Ww_0001", which);
  };
  // Every name the swap works on, in the data tree, and theirs.
  const auto lay = [&](const std::string& root, Run run, const std::string& which) {
    const std::string live = GetFolderDirectory(root, kFolder);
    if (run == Run::PutBackOverAClaim) {
      // Cut short after the copy's move began: the folder aside, a claim
      // at its name that an opener left a lock file in.
      copy(ReplacedFolderPath(root, kFolder), which + " old");
      copy(UpgradedFolderPath(root, kFolder), which + " new");
      fs::create_directories(live);
      test::WriteFileBytes(live + "/Job_0001.Lck", "");
      FolderSwapRecord record;
      record.folderMark = NewFolderSwapMark();
      record.copyMark = NewFolderSwapMark();
      record.steps = {FolderSwapStep::FolderAside, FolderSwapStep::CopyIntoPlace};
      SaveFolderSwapRecord(root, kFolder, record);
      MarkFolderForSwap(ReplacedFolderPath(root, kFolder), record.folderMark);
      MarkFolderForSwap(UpgradedFolderPath(root, kFolder), record.copyMark);
      return record.copyMark;
    }
    copy(live, which + " old");
    copy(UpgradedFolderPath(root, kFolder), which + " new");
    const std::string copyMark = NewFolderSwapMark();
    MarkFolderForSwap(UpgradedFolderPath(root, kFolder), copyMark);
    return copyMark;
  };
  for (const Run run : {Run::Exchange, Run::TwoRenames, Run::WithoutRenameFlags, Run::PutBackOverAClaim}) {
    std::map<posix::Call, int> counts;
    for (const posix::Call call : calls) {
      // The first pass counts the calls; each later one is cut at one of them.
      for (int before = -1; before < (before < 0 ? 0 : counts[call]); ++before) {
        SCOPED_TRACE(std::to_string(static_cast<int>(run)) + ", call " +
                     std::to_string(static_cast<int>(call)) + ", before " + std::to_string(before));
        test::TempFolder root;
        test::TempFolder outside;
        test::FakeSleeper sleeper;
        const std::string data = root.Path() + "/Data";
        const std::string moved = root.Path() + "/Data moved";
        const std::string copyMark = lay(root.Path(), run, "ours");
        // Theirs: the same names, with a record, a mark and a lock file of
        // their own in the folder and in the claim.
        lay(outside.Path(), run, "theirs");
        const std::string theirLive = GetFolderDirectory(outside.Path(), kFolder);
        test::WriteFileBytes(theirLive + "/Job_0002.Lck", "");
        test::WriteFileBytes(FolderSwapRecordPath(outside.Path(), kFolder), "theirs\r\n");
        test::WriteFileBytes(theirLive + "/Swap.Id", "theirs\r\n");
        const auto theirs = TreeOf(outside.Path());
        bool swapped = false;
        {
          posix::FaultInjector faults;
          if (run == Run::TwoRenames) faults.Fail(posix::Call::Rename, EINVAL, 1, 0, ".Upgraded");
          if (run == Run::WithoutRenameFlags || run == Run::PutBackOverAClaim)
            faults.Fail(posix::Call::RenameWithFlags, EINVAL, 1 << 30);
          if (before >= 0)
            faults.Before(
                call,
                [&] {
                  if (swapped) return;
                  swapped = true;
                  fs::rename(data, moved);
                  fs::create_directory_symlink(outside.Path() + "/Data", data);
                },
                before);
          try {
            if (run == Run::PutBackOverAClaim)
              PutFolderBackAfterFailedSwap(root.Path(), kFolder);
            else
              SwapInUpgradedFolder(root.Path(), kFolder, copyMark);
          } catch (const KvError&) {
            // Stopped: what it left is for the next opening.
          }
          try {
            EndFolderSwap(root.Path(), kFolder);
          } catch (const KvError&) {
            // As a restore does after a failure: left for the next opening.
          }
          if (before < 0) {
            // Undisturbed, the run ends with its folder in place and no record.
            EXPECT_EQ(test::ReadFileBytes(GetFolderDirectory(root.Path(), kFolder) + "/Ww_0001"),
                      run == Run::PutBackOverAClaim ? "ours old" : "ours new");
            EXPECT_FALSE(fs::exists(FolderSwapRecordPath(root.Path(), kFolder)));
            for (const posix::Call counted : calls) counts[counted] = faults.Calls(counted);
            continue;
          }
        }
        if (!swapped) continue;
        EXPECT_EQ(TreeOf(outside.Path()), theirs);
      }
    }
    EXPECT_GT(counts[posix::Call::Open], 0);
  }
}

// The contents of every Ww_0001 below folder, sorted.
std::vector<std::string> CopiesBelow(const std::string& folder) {
  std::vector<std::string> held;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().filename() == "Ww_0001") held.push_back(test::ReadFileBytes(entry.path().string()));
  std::sort(held.begin(), held.end());
  return held;
}

// The recovery of a swap cut short, in each of its main states (a spare
// beside the folder to delete, the copy to move into its place, the claim
// of its name to remove first) and the clearing of a swap's leftovers
// before a folder is deleted. Another member, just before any one call of
// it, swaps the system folder, the folder of folders or the folder for a
// link to a tree of theirs laid out the same, with copies of the swap's
// record and marks (any member may read them). The recovery then deletes,
// moves and writes nothing where the link leads, and the copy that was to
// become the folder is never deleted.
TEST(FolderSwap, ARecoveryMeetingAMembersLinkAtAnyCallTurnsNothingOutward) {
  enum class State { SpareToDelete, CopyToMoveIn, ClaimToRemove, LeftoversToClear };
  const auto copy = [](const std::string& path, const std::string& which, const std::string& mark) {
    fs::create_directories(path);
    test::WriteFileBytes(path + "/Ww_0001", which);
    MarkFolderForSwap(path, mark);
  };
  struct Case {
    const char* what;
    State state;
  };
  const Case cases[] = {
      {"a spare to delete", State::SpareToDelete},
      {"a copy to move in", State::CopyToMoveIn},
      {"a claim to remove", State::ClaimToRemove},
      {"leftovers to clear", State::LeftoversToClear},
  };
  for (const Case& c : cases) {
    for (const std::string& linkAt : {std::string(), std::string("Data"), std::string("Data/Data_0007")}) {
      SCOPED_TRACE(std::string(c.what) + ", a link at Shop/" + linkAt);
      FolderSwapRecord record;
      record.folderMark = NewFolderSwapMark();
      record.copyMark = NewFolderSwapMark();
      const auto lay = [&](const std::string& root, const std::string& which) {
        const std::string live = GetFolderDirectory(root, kFolder);
        FolderSwapRecord saved = record;
        switch (c.state) {
          case State::SpareToDelete:
          case State::LeftoversToClear:
            copy(live, which + " new", record.copyMark);
            copy(UpgradedFolderPath(root, kFolder), which + " old", record.folderMark);
            saved.steps = {FolderSwapStep::Exchange};
            break;
          case State::CopyToMoveIn:
          case State::ClaimToRemove:
            copy(UpgradedFolderPath(root, kFolder), which + " new", record.copyMark);
            copy(ReplacedFolderPath(root, kFolder), which + " old", record.folderMark);
            saved.steps = {FolderSwapStep::Exchange, FolderSwapStep::FolderAside};
            if (c.state == State::ClaimToRemove) {
              saved.steps.push_back(FolderSwapStep::CopyIntoPlace);
              fs::create_directories(live);
              test::WriteFileBytes(live + "/Job_0001.Lck", "");
            }
            break;
        }
        SaveFolderSwapRecord(root, kFolder, saved);
      };
      test::MembersLinkSweep sweep;
      sweep.lay = test::LaidOnceAndCopied([&](const std::string& root, const std::string& theirs) {
        lay(root, "ours");
        lay(theirs, "theirs");
      });
      sweep.linkAt = linkAt;
      sweep.run = [&](const std::string& root) {
        if (c.state == State::LeftoversToClear)
          ClearFolderSwapLeftovers(root, kFolder);
        else
          (void)FinishInterruptedFolderSwap(root, kFolder, SpareRemoval::Waited);
      };
      sweep.undisturbed = [](const std::string& root, const std::string& message) {
        EXPECT_EQ(message, "");
        EXPECT_EQ(TreeOf(root + "/Data"), (std::map<std::string, std::string>{
                                              {"Data_0007", "/"}, {"Data_0007/Ww_0001", "ours new"}}));
      };
      sweep.check = [](const std::string& place, const std::string& message) {
        const std::vector<std::string> ours = CopiesBelow(place);
        EXPECT_NE(std::find(ours.begin(), ours.end(), "ours new"), ours.end()) << message;
      };
      test::AtEveryCallPutAMembersLink(sweep);
    }
  }
}

// The mark of a restore's or an upgrade's complete copy is written into it
// in its staging folder; the member swaps the system folder, the folder of
// folders, the staging folder or the copy itself for a link to a tree of
// theirs laid out the same, just before any one call of the writing. Their
// tree then keeps every byte: no mark, and no temporary file of one, is
// written there, and a stop says that the folder is no longer the one opened.
TEST(FolderSwap, TheStagedCopysMarkIsWrittenNowhereAMembersLinkLeads) {
  const std::string staging = "Data/Data_0007.Restoring";
  for (const std::string& linkAt :
       {std::string(), std::string("Data"), staging, staging + "/Data/Data_0007"}) {
    SCOPED_TRACE("a link at Shop/" + linkAt);
    const std::string mark = NewFolderSwapMark();
    test::MembersLinkSweep sweep;
    sweep.lay = [&](const std::string& root, const std::string& theirs) {
      for (const std::string& at : {root, theirs}) {
        fs::create_directories(at + "/" + staging + "/Data/Data_0007");
        test::WriteFileBytes(at + "/" + staging + "/Data/Data_0007/Ww_0001", "restored");
        fs::create_directories(GetFolderDirectory(at, kFolder));
      }
    };
    sweep.linkAt = linkAt;
    sweep.run = [&](const std::string& root) {
      // Opened as the run opens the copy it built, before the member's move.
      const OpenedFolderBelowData copy(root, root + "/" + staging + "/Data/Data_0007");
      MarkStagedCopyForSwap(copy.Folder(), mark);
    };
    sweep.undisturbed = [&](const std::string& root, const std::string& message) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(ReadFolderSwapMark(root + "/" + staging + "/Data/Data_0007"), mark);
    };
    sweep.check = [](const std::string&, const std::string& message) {
      // A folder moved after its opening is told as moved; a link met at a
      // name the run was still to open is told as what stands there.
      if (!message.empty()) {
        EXPECT_TRUE(message.find("no longer the one this run opened") != std::string::npos ||
                    message.find("could not be opened: ") != std::string::npos)
            << message;
      }
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

// Every name below folder that is the folder's restore lock file (links
// not followed).
std::vector<std::string> RestoreLockFilesBelow(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().filename() == fs::path(FolderRestoreLockPath("", kFolder)).filename())
      found.push_back(entry.path().string());
  return found;
}

// The folder's restore lock as a restore or an upgrade takes it, probes it
// and lets it go, and the removal of what a killed restore left as an
// opening of a job makes it. Another member, just before any one call,
// swaps the system folder or the folder of folders (or, for the removal,
// the staging folder) for a link to a tree of theirs laid out the same:
// with the same staging folder, and for the removal a lock file of their
// own at the lock's name. Their tree keeps every byte; while our lock is
// held no lock file of ours stands in it; no lock file of ours is left
// anywhere, and our folder is never deleted.
TEST(FolderSwap, TheRestoreLockAndAnAbandonedRestoresRemovalTurnNothingOutward) {
  enum class Run { Lock, RemoveAbandoned };
  const std::string staging = "Data/Data_0007.Restoring";
  struct Case {
    const char* what;
    Run run;
    std::string linkAt;
  };
  const Case cases[] = {
      {"the restore's lock", Run::Lock, ""},
      {"the restore's lock", Run::Lock, "Data"},
      {"an abandoned restore's removal", Run::RemoveAbandoned, ""},
      {"an abandoned restore's removal", Run::RemoveAbandoned, "Data"},
      {"an abandoned restore's removal", Run::RemoveAbandoned, staging},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", a link at Shop/" + c.linkAt);
    std::string theirsRoot;
    bool heldSeen = false;
    test::MembersLinkSweep sweep;
    sweep.lay = [&](const std::string& root, const std::string& theirs) {
      theirsRoot = theirs;
      for (const std::string& at : {root, theirs}) {
        const std::string which = at == root ? "ours" : "theirs";
        fs::create_directories(GetFolderDirectory(at, kFolder));
        test::WriteFileBytes(GetFolderDirectory(at, kFolder) + "/Ww_0001", which);
        if (c.run == Run::RemoveAbandoned) {
          fs::create_directories(at + "/" + staging + "/Data/Data_0007");
          test::WriteFileBytes(at + "/" + staging + "/Data/Data_0007/Ww_0001", which + " restored");
        }
      }
      if (c.run == Run::RemoveAbandoned)
        test::WriteFileBytes(FolderRestoreLockPath(theirs, kFolder), "theirs");
    };
    sweep.linkAt = c.linkAt;
    sweep.run = [&](const std::string& root) {
      if (c.run == Run::RemoveAbandoned) {
        RemoveAbandonedFolderRestore(root, kFolder);
        return;
      }
      FolderRestoreLock lock;
      heldSeen = false;
      if (!LockFolderRestore(root, kFolder, lock)) return;
      EXPECT_FALSE(fs::exists(fs::symlink_status(FolderRestoreLockPath(theirsRoot, kFolder))));
      heldSeen = FolderRestoreLockHeld(root, kFolder);
      UnlockFolderRestore(lock);
    };
    sweep.undisturbed = [&](const std::string& root, const std::string& message) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(RestoreLockFilesBelow(root), std::vector<std::string>{});
      if (c.run == Run::Lock) {
        EXPECT_TRUE(heldSeen);
      } else {
        EXPECT_EQ(TreeOf(root + "/Data"),
                  (std::map<std::string, std::string>{{"Data_0007", "/"}, {"Data_0007/Ww_0001", "ours"}}));
      }
    };
    sweep.check = [](const std::string& place, const std::string& message) {
      EXPECT_EQ(RestoreLockFilesBelow(place), std::vector<std::string>{}) << message;
      const std::vector<std::string> ours = CopiesBelow(place);
      EXPECT_NE(std::find(ours.begin(), ours.end(), "ours"), ours.end()) << message;
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

// What a member may put at the restore lock's name in the folder of
// folders: a link to a file of theirs, a FIFO (a folder there is a claim,
// judged as any); on a local folder and through a bindfs view. Taking the
// lock and an opening's removal of what a restore left tell it naming the
// lock file, and the probe names it and its owner; nothing is followed,
// waited on or deleted.
TEST(FolderSwap, ANameAtTheRestoreLockThatIsNoFileIsToldNamingIt) {
  struct Planted {
    const char* what;
    std::function<int(const std::string& at, const std::string& target)> make;
  };
  const Planted planted[] = {
      {"a link", [](const std::string& at,
                    const std::string& target) { return ::symlink(target.c_str(), at.c_str()); }},
      {"a FIFO", [](const std::string& at, const std::string&) { return ::mkfifo(at.c_str(), 0666); }},
  };
  for (const bool throughView : {false, true}) {
    SCOPED_TRACE(throughView ? "through a bindfs view" : "a local folder");
    test::TempFolder backing;
    test::TempFolder mountPlace;
    test::TempFolder elsewhere;
    std::unique_ptr<test::BindfsMount> view;
    std::string root = backing.Path();
    if (throughView) {
      view = std::make_unique<test::BindfsMount>(backing.Path(), mountPlace.Path() + "/View");
      if (!view->Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view->SkipReason());
      root = view->Path();
    }
    for (const Planted& item : planted) {
      SCOPED_TRACE(item.what);
      test::FakeSleeper sleeper;
      fs::create_directories(GetFolderDirectory(root, kFolder));
      const std::string target = elsewhere.Path() + "/Kept.Txt";
      test::WriteFileBytes(target, "kept");
      const std::string lockPath = FolderRestoreLockPath(root, kFolder);
      ASSERT_EQ(item.make(lockPath, target), 0);
      const auto toldNamingIt = [&](const std::function<void()>& run, const std::string& told) {
        try {
          run();
          ADD_FAILURE() << "not told";
        } catch (const KvNotAPlainFileError& e) {
          EXPECT_EQ(std::string(e.what()), told);
        }
      };
      const std::string toldByATake = NotAPlainFileText(lockPath);
      FolderRestoreLock lock;
      toldNamingIt([&] { (void)LockFolderRestore(root, kFolder, lock); }, toldByATake);
      EXPECT_FALSE(lock.IsOpen());
      toldNamingIt([&] { (void)FolderRestoreLockHeld(root, kFolder); },
                   NotALockText(lockPath, posix::UserNameOfId(posix::EffectiveUserId())));
      toldNamingIt([&] { RemoveAbandonedFolderRestore(root, kFolder); }, toldByATake);
      EXPECT_TRUE(fs::exists(fs::symlink_status(lockPath)));
      EXPECT_EQ(test::ReadFileBytes(target), "kept");
      fs::remove(lockPath);
    }
  }
}

// The swap's first look at the folder and at the complete copy beside it
// goes through the folder of folders as opened: once a member has put a
// link at the system folder's or the folder of folders' name, the look
// stops rather than answer for the folder where the link leads, and no
// name there is taken for the folder.
TEST(FolderSwap, TheSwapsFirstLookIsTakenNowhereAMembersLinkLeads) {
  for (const std::string& linkAt : {std::string(), std::string("Data")}) {
    SCOPED_TRACE("a link at Shop/" + linkAt);
    test::FakeSleeper sleeper;
    test::TempFolder place;
    test::TempFolder outside;
    const std::string root = place.Path() + "/Shop";
    const std::string theirs = outside.Path() + "/Shop";
    for (const std::string& at : {root, theirs}) fs::create_directories(GetFolderDirectory(at, kFolder));
    const std::string live = GetFolderDirectory(root, kFolder);
    // Opened as the restore or the upgrade opens it, before the member's move.
    const OpenedFoldersFolder opened(root);
    const posix::FileStatus ours = FolderStatus(opened.folders, live);
    posix::FileStatus theirsStatus;
    ASSERT_TRUE(posix::Status(GetFolderDirectory(theirs, kFolder), false, theirsStatus).Ok());
    EXPECT_TRUE(NameHoldsFolder(opened.folders, live, ours));
    test::PutMembersLink(root, linkAt, theirs);
    try {
      (void)FolderStatus(opened.folders, live);
      ADD_FAILURE() << "looked where the link leads";
    } catch (const KvFolderMovedError& e) {
      EXPECT_NE(std::string(e.what()).find("no longer the one this run opened"), std::string::npos)
          << e.what();
    }
    EXPECT_FALSE(NameHoldsFolder(opened.folders, live, theirsStatus));
    EXPECT_FALSE(NameHoldsFolder(opened.folders, live, ours));
  }
}

// A job a restore's upgrade set aside moves from the staging folder to the
// folder of kept jobs beside the folder; the member swaps the folder of
// folders for a link before any open or rename of that move. The job then
// moves within the folder that was moved, or stays where it was, and the
// job of the same name where the link leads stays as it was.
TEST(FolderSwap, AJobSetAsideMovesNothingThroughAMembersLink) {
  for (const posix::Call call : {posix::Call::Open, posix::Call::Rename}) {
    for (int before = 0; before < 6; ++before) {
      SCOPED_TRACE(std::to_string(static_cast<int>(call)) + " " + std::to_string(before));
      test::TempFolder root;
      test::TempFolder outside;
      test::FakeSleeper sleeper;
      const std::string data = root.Path() + "/Data";
      const std::string moved = root.Path() + "/Data moved";
      const auto lay = [](const std::string& at, const std::string& which) {
        const std::string stagingRoot = FolderRestoreStagingRoot(at, kFolder);
        const std::string kept = UnconvertedJobFolderPath(stagingRoot, kFolder, 3, 1);
        fs::create_directories(kept);
        test::WriteFileBytes(kept + "/Ww_0003", which);
        fs::create_directories(UnconvertedJobsFolder(at, kFolder));
        return kept;
      };
      const std::string kept = lay(root.Path(), "ours");
      lay(outside.Path(), "theirs");
      const auto theirs = TreeOf(outside.Path());
      const std::string place = UnconvertedJobFolderPath(root.Path(), kFolder, 3, 1);
      bool swapped = false;
      std::string message;
      {
        posix::FaultInjector faults;
        faults.Before(
            call,
            [&] {
              if (swapped) return;
              swapped = true;
              fs::rename(data, moved);
              fs::create_directory_symlink(outside.Path() + "/Data", data);
            },
            before);
        try {
          MoveFolderWithinDataTree(root.Path(), kept, place);
        } catch (const KvError& e) {
          message = e.what();
        }
      }
      EXPECT_EQ(TreeOf(outside.Path()), theirs) << message;
      if (!swapped) {
        EXPECT_EQ(test::ReadFileBytes(place + "/Ww_0003"), "ours") << message;
        continue;
      }
      const std::string stayed = moved + "/Data_0007.Restoring/Data/Data_0007.Unconverted/Job_0003/Ww_0003";
      const std::string movedTo = moved + "/Data_0007.Unconverted/Job_0003/Ww_0003";
      EXPECT_TRUE(fs::exists(stayed) != fs::exists(movedTo)) << message;
    }
  }
}

}  // namespace
}  // namespace kv
