// A folder deletion that fails or is killed part way, and a creation of a
// folder that does: whatever happened, the deletion says so when it fails,
// and the next folder given the number starts with an empty job list and
// nothing of the earlier folder, with no temporary file left behind. The
// same for a job's slot after a job deletion that fails.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "maintenance/folder_maintenance.h"
#include "maintenance/job_maintenance.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"
#include "store/data_tree.h"
#include "store/folder_restore_lock.h"
#include "store/folder_swap_record.h"
#include "store/job_lists.h"
#include "store/job_locks.h"
#include "store/job_opening.h"
#include "store/job_paths.h"
#include "support/call_fault_sweep.h"
#include "support/fake_sleeper.h"
#include "support/members_link_at_every_call.h"
#include "support/scripted_user_messages.h"
#include "support/stat_fault_sweep.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Questions are answered Yes; the error dialogs are counted.
class YesAndCountErrors final : public UserMessages {
 public:
  YesAndCountErrors() : previous_(&Messages()) { SetUserMessages(this); }
  ~YesAndCountErrors() override { SetUserMessages(previous_); }
  MessageButton Show(const MessageRequest& request) override {
    if (request.kind == MessageKind::Confirmation) return MessageButton::Yes;
    ++errors;
    return request.defaultButton;
  }
  void Beep() override {}
  int errors = 0;

 private:
  UserMessages* previous_;
};

bool IsTemporaryName(const std::string& name) { return name.starts_with(".") && name.ends_with(".tmp"); }

std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Folders 12 "Gamma" and 60 "Delta" (the first keeps its directory when
// deleted, the second loses it), each with jobs 1 "Alpha" and 2 "Beta".
class FolderSlotReuse : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> folders(kListSlotCount);
    folders[11] = "Gamma";
    folders[59] = "Delta";
    test::WriteFileBytes(GetFolderListPath(Root()), EncodeListSlotNames(folders));
    for (int folder : {12, 60}) {
      fs::create_directories(GetFolderDirectory(Root(), folder));
      std::vector<std::string> jobs(kListSlotCount);
      jobs[0] = "Alpha";
      jobs[1] = "Beta";
      for (int job : {1, 2}) {
        test::WriteFileBytes(GetMaterialFilePath(1, Root(), folder, job), "items");
        test::WriteFileBytes(GetJobTypesPath(Root(), folder, job), "E100000000000000000000000");
        test::WriteFileBytes(PrintoutInfoFileNameForJob(Root(), folder, job), "printout");
      }
      test::WriteFileBytes(GetJobDirectoryPath(Root(), folder), EncodeListSlotNames(jobs));
    }
    tree_ = test::ReadFileTree(Root());
  }

  const std::string& Root() const { return root_.Path(); }
  std::string Directory(int folder) const { return GetFolderDirectory(Root(), folder); }
  static std::string NameOf(int folder) { return folder == 12 ? "Gamma" : "Delta"; }

  std::string ListedName(int folder) const {
    int used = 0, free = 0;
    return DecodeListSlotNames(test::ReadFileBytes(GetFolderListPath(Root())), used,
                               free)[static_cast<std::size_t>(folder - 1)];
  }
  // The directory holds an empty job list and nothing else.
  bool FreshFolder(int folder) const {
    return EntriesOf(Directory(folder)) == std::vector<std::string>{"Directry"} &&
           test::ReadFileBytes(GetJobDirectoryPath(Root(), folder)) ==
               EncodeListSlotNames(std::vector<std::string>(kListSlotCount));
  }
  bool TemporaryFilesLeft(int folder) const {
    for (const std::string& folderPath : {Root(), Directory(folder)})
      for (const std::string& name : EntriesOf(folderPath))
        if (IsTemporaryName(name)) return true;
    return false;
  }

  // Create New Folder's work in slot folder: folders.txt held, the
  // directory made ready, the name entered. False when refused.
  bool CreateFolder(int folder, const std::string& name) {
    FileVariable held(FileKind::Untyped);
    TFolderList folders;
    int used = 0, free = 0;
    if (ReadFolderList(held, Root(), folders, used, free, true) != kFileOpenDone) return false;
    try {
      PrepareNewFolderDirectory(Root(), folder);
    } catch (const KvError&) {
      CloseFileIgnoringErrors(held);
      return false;
    }
    folders[static_cast<std::size_t>(folder - 1)].Name = name;
    WriteFolderList(held, folders, Root(), true, true);
    return true;
  }

  // What the next user finds after a deletion of folder that ended as it
  // did (reported success or not): the old folder whole, or the folder gone
  // and the number free for a new folder that starts empty.
  void CheckAfterDeletion(int folder, bool reportedSuccess, test::SweepFigures& figures,
                          const std::string& what) {
    SCOPED_TRACE(what);
    test::ScriptedUserMessages none;
    posix::FaultInjector noFlushes;
    test::PretendFlushes(noFlushes);
    const bool listed = ListedName(folder) == NameOf(folder);
    if (listed) {
      EXPECT_FALSE(reportedSuccess) << "success reported, the folder still listed";
      if (reportedSuccess) ++figures.falseSuccesses;
      // The next change of the lists clears what the failed writes left.
      FileVariable held(FileKind::Untyped);
      TJobList jobs;
      int used = 0, free = 0;
      ASSERT_EQ(ReadJobDirectory(held, Root(), folder, jobs, used, free, true), kFileOpenDone);
      CloseFileWithRetries(held);
      TFolderList folders;
      ASSERT_EQ(ReadFolderList(held, Root(), folders, used, free, true), kFileOpenDone);
      CloseFileWithRetries(held);
      // The next opening of a job of the folder removes the restore lock file
      // that the deletion held when it was killed or could not let it go.
      RemoveAbandonedFolderRestore(Root(), folder);
      const bool whole = test::ReadFileTree(Root()) == tree_;
      EXPECT_TRUE(whole) << "the folder is listed but changed:"
                         << test::Differences(tree_, test::ReadFileTree(Root()));
      if (!whole) ++figures.leftovers;
      return;
    }
    if (reportedSuccess) {
      const bool gone = folder > 52 ? !fs::exists(Directory(folder)) : FreshFolder(folder);
      EXPECT_TRUE(gone) << "success reported, the folder's files still there";
      if (!gone) ++figures.falseSuccesses;
    }
    ASSERT_TRUE(CreateFolder(folder, "New"));
    const bool fresh = FreshFolder(folder) && !TemporaryFilesLeft(folder) && ListedName(folder) == "New";
    EXPECT_TRUE(fresh) << "the new folder holds:" << ::testing::PrintToString(EntriesOf(Directory(folder)));
    if (!fresh) ++figures.leftovers;
  }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
  test::FileTree tree_;
};

// Folder 12 keeps its directory when deleted, folder 60 loses it.
class FolderSlotReuseOf : public FolderSlotReuse, public ::testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(KeptAndRemovedDirectories, FolderSlotReuseOf, ::testing::Values(12, 60));

TEST_P(FolderSlotReuseOf, DeletionThatFailsSaysSoAndTheNextFolderStartsEmpty) {
  const int folder = GetParam();
  {
    const auto run = [&] {
      YesAndCountErrors answers;
      return DeleteFolderOfDataTree(Root(), folder, NameOf(folder), {}) && answers.errors == 0;
    };
    // Each run reads and writes lists of 9,999 slots: two positions of each kind.
    const std::vector<test::CallFault> faults = test::CallFaultsOf([&] { EXPECT_TRUE(run()); }, 2);
    test::SweepFigures figures;
    for (const test::CallFault& fault : faults) {
      test::RestoreFileTree(Root(), tree_);
      const bool success = test::SucceedsWith(fault, run);
      ++figures.runs;
      if (!success) ++figures.reportedFailures;
      CheckAfterDeletion(folder, success, figures,
                         "folder " + std::to_string(folder) + ", " + fault.Describe());
    }
    std::cout << "deleting folder " << folder << ": " << figures.Describe() << std::endl;
    EXPECT_GT(figures.reportedFailures, 0);
  }
}

// What a restore or an upgrade of a folder left beside it, the swap's
// record included, does not outlive the folder: its deletion settles the swap
// first and clears the rest, and the making of a new folder at the number
// (after a deletion by an earlier release, which left them) clears them too.
// Every job of the new folder then opens, with nothing beside it.
TEST_P(FolderSlotReuseOf, WhatASwapLeftGoesWithTheFolderAndKeepsNoJobOfTheNextOneFromOpening) {
  const int folder = GetParam();
  const std::string live = Directory(folder);
  const std::string upgraded = UpgradedFolderPath(Root(), folder);
  const std::string replaced = ReplacedFolderPath(Root(), folder);
  const std::string record = FolderSwapRecordPath(Root(), folder);
  const std::string staging = FolderRestoreStagingRoot(Root(), folder);
  auto leaveASwapBeside = [&] {
    // Swapped, the folder as it was still at .Replaced, and a staging
    // folder of a restore that was killed.
    FolderSwapRecord swap;
    swap.folderMark = NewFolderSwapMark();
    swap.copyMark = NewFolderSwapMark();
    swap.steps = {FolderSwapStep::Exchange, FolderSwapStep::FolderAside, FolderSwapStep::CopyIntoPlace};
    MarkFolderForSwap(live, swap.copyMark);
    fs::create_directories(replaced);
    test::WriteFileBytes(replaced + "/Directry", "the folder as it was");
    MarkFolderForSwap(replaced, swap.folderMark);
    SaveFolderSwapRecord(Root(), folder, swap);
    fs::create_directories(staging + "/Data");
  };
  auto nothingBeside = [&] {
    for (const std::string& path :
         {upgraded, replaced, record, staging, FolderRestoreLockPath(Root(), folder)})
      EXPECT_FALSE(fs::exists(path)) << path;
  };
  auto jobOpens = [&] {
    test::ScriptedUserMessages none;
    FileVariable lock;
    ASSERT_TRUE(LockJob(Root(), folder, 1, lock));
    TFolderAndJobCombo opened;
    opened.Folder.Index = folder;
    opened.Job.Index = 1;
    UnlockJob(opened, lock);
    EXPECT_EQ(none.Texts(), std::vector<std::string>{});
  };

  leaveASwapBeside();
  {
    YesAndCountErrors answers;
    ASSERT_TRUE(DeleteFolderOfDataTree(Root(), folder, NameOf(folder), {}));
    EXPECT_EQ(answers.errors, 0);
  }
  nothingBeside();
  ASSERT_TRUE(CreateFolder(folder, "New"));
  EXPECT_TRUE(FreshFolder(folder));
  jobOpens();
  nothingBeside();

  // Left by a deletion that did not clear them.
  {
    YesAndCountErrors answers;
    ASSERT_TRUE(DeleteFolderOfDataTree(Root(), folder, "New", {}));
  }
  if (!fs::exists(live)) fs::create_directories(live);
  leaveASwapBeside();
  fs::create_directories(upgraded);
  ASSERT_TRUE(CreateFolder(folder, "Newer"));
  EXPECT_TRUE(FreshFolder(folder));
  nothingBeside();
  jobOpens();
}

// A creation that fails leaves the number free, and one that succeeds gives
// a folder with an empty job list, whatever an earlier folder left there:
// its listed jobs and their files, or a directory without a job list.
TEST_P(FolderSlotReuseOf, CreationRegistersAFolderOnlyWithItsEmptyJobList) {
  const int folder = GetParam();
  std::vector<std::string> folders(kListSlotCount);
  test::WriteFileBytes(GetFolderListPath(Root()), EncodeListSlotNames(folders));
  fs::remove(GetJobDirectoryPath(Root(), 60));
  tree_ = test::ReadFileTree(Root());
  {
    const std::vector<test::CallFault> faults = test::CallFaultsOf(
        [&] {
          test::RestoreFileTree(Root(), tree_);
          EXPECT_TRUE(CreateFolder(folder, "Fresh"));
        },
        2);
    test::SweepFigures figures;
    for (const test::CallFault& fault : faults) {
      SCOPED_TRACE("folder " + std::to_string(folder) + ", " + fault.Describe());
      test::RestoreFileTree(Root(), tree_);
      YesAndCountErrors answers;
      const bool success = test::SucceedsWith(fault, [&] { return CreateFolder(folder, "Fresh"); });
      ++figures.runs;
      const bool registered = ListedName(folder) == "Fresh";
      if (!success) ++figures.reportedFailures;
      if (registered && !FreshFolder(folder)) {
        ++figures.falseSuccesses;
        ADD_FAILURE() << "registered with:" << ::testing::PrintToString(EntriesOf(Directory(folder)));
      }
      if (success != registered) {
        // A write of the list that failed once its new file had the name.
        EXPECT_TRUE(registered) << "success reported, the folder not registered";
        if (!registered) ++figures.falseSuccesses;
      }
      if (!registered) {
        posix::FaultInjector noFlushes;
        test::PretendFlushes(noFlushes);
        ASSERT_TRUE(CreateFolder(folder, "Fresh"));
      }
      const bool fresh = FreshFolder(folder) && !TemporaryFilesLeft(folder);
      EXPECT_TRUE(fresh) << ::testing::PrintToString(EntriesOf(Directory(folder)));
      if (!fresh) ++figures.leftovers;
    }
    std::cout << "creating folder " << folder << ": " << figures.Describe() << std::endl;
  }
}

// Before each rename (the lists' new files taking their names) in turn, and
// before the first deletion of a file and a later one, the process ends as
// kill -9 ends it.
struct KillPoint {
  posix::Call call;
  int first;
  int step;
};
const KillPoint kKillPoints[] = {{posix::Call::Rename, 1, 1}, {posix::Call::Unlink, 1, 4}};

QString RunFolderChange(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral(KV_TEST_HELPERS_DIR "/kv_folder_change"), arguments);
  EXPECT_TRUE(process.waitForFinished(60000));
  EXPECT_NE(process.exitCode(), 2) << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A killed deletion: the next user finds the old folder or none, and the
// next folder given the number starts empty.
TEST_P(FolderSlotReuseOf, KilledDeletionLeavesNothingForTheNextFolder) {
  const int folder = GetParam();
  test::SweepFigures figures;
  for (const KillPoint& point : kKillPoints) {
    for (int n = point.first;; n += point.step) {
      test::RestoreFileTree(Root(), tree_);
      const QString said =
          RunFolderChange({"delete", QString::fromStdString(Root()), QString::number(folder),
                           QString::fromStdString(NameOf(folder)),
                           QString::number(static_cast<int>(point.call)), QString::number(n)});
      ++figures.runs;
      const bool success = said == "done";
      CheckAfterDeletion(folder, success, figures,
                         "delete killed at call " + std::to_string(static_cast<int>(point.call)) +
                             " number " + std::to_string(n));
      if (said.startsWith("failed")) ++figures.reportedFailures;
      if (success || (point.call == posix::Call::Unlink && n > point.first)) break;
    }
  }
  std::cout << "killing the deletion of folder " << folder << ": " << figures.Describe() << std::endl;
}

// A creation killed part way over what a deletion left: registered only
// with its empty job list, and the next creation gives a sound folder.
TEST_F(FolderSlotReuse, KilledCreationRegistersNoFolderWithoutItsEmptyJobList) {
  std::vector<std::string> folders(kListSlotCount);
  test::WriteFileBytes(GetFolderListPath(Root()), EncodeListSlotNames(folders));
  const test::FileTree leftBehind = test::ReadFileTree(Root());
  test::SweepFigures figures;
  for (const KillPoint& point : kKillPoints) {
    for (int n = point.first;; n += point.step) {
      test::RestoreFileTree(Root(), leftBehind);
      const QString said =
          RunFolderChange({"create", QString::fromStdString(Root()), "12", "Fresh",
                           QString::number(static_cast<int>(point.call)), QString::number(n)});
      ++figures.runs;
      SCOPED_TRACE("create killed at call " + std::to_string(static_cast<int>(point.call)) + " number " +
                   std::to_string(n));
      const bool registered = ListedName(12) == "Fresh";
      if (said == "done" && !registered) ++figures.falseSuccesses;
      EXPECT_TRUE(!registered || FreshFolder(12)) << ::testing::PrintToString(EntriesOf(Directory(12)));
      if (!registered) {
        test::ScriptedUserMessages none;
        ASSERT_TRUE(CreateFolder(12, "Fresh"));
      }
      const bool fresh = FreshFolder(12) && !TemporaryFilesLeft(12);
      EXPECT_TRUE(fresh) << ::testing::PrintToString(EntriesOf(Directory(12)));
      if (!fresh) ++figures.leftovers;
      if (said == "done" || (point.call == posix::Call::Unlink && n > point.first)) break;
    }
  }
  EXPECT_EQ(figures.falseSuccesses, 0);
  std::cout << "killing the creation of folder 12: " << figures.Describe() << std::endl;
}

// A job deletion that fails part way leaves some of the job's files, no
// longer listed; the next job given the slot starts with none of them.
TEST_F(FolderSlotReuse, JobDeletionThatFailsLeavesNothingForTheNextJobInTheSlot) {
  const std::string directory = Directory(12);
  const auto filesOfJob1 = [&] {
    std::vector<std::string> names;
    for (const std::string& name : EntriesOf(directory))
      if (IsFileNameOfJob(name, "_0001") || IsTemporaryName(name)) names.push_back(name);
    return names;
  };
  const auto run = [&] {
    YesAndCountErrors answers;
    return DeleteJobOfFolder(Root(), 12, "Gamma", 1, "Alpha", {}) && answers.errors == 0;
  };
  const std::vector<test::CallFault> faults = test::CallFaultsOf(
      [&] {
        test::RestoreFileTree(Root(), tree_);
        EXPECT_TRUE(run());
      },
      2);
  test::SweepFigures figures;
  for (const test::CallFault& fault : faults) {
    SCOPED_TRACE(fault.Describe());
    test::RestoreFileTree(Root(), tree_);
    const bool success = test::SucceedsWith(fault, run);
    ++figures.runs;
    if (!success) ++figures.reportedFailures;
    posix::FaultInjector noFlushes;
    test::PretendFlushes(noFlushes);
    int used = 0, free = 0;
    std::vector<std::string> jobs =
        DecodeListSlotNames(test::ReadFileBytes(GetJobDirectoryPath(Root(), 12)), used, free);
    if (jobs[0] == "Alpha") {
      EXPECT_FALSE(success) << "success reported, the job still listed";
      if (success) ++figures.falseSuccesses;
      continue;
    }
    // A claim of the job that a failed removal left is dead: its next
    // judging takes it away.
    EXPECT_FALSE(JobIsLocked(Root(), 12, 1));
    if (success && !filesOfJob1().empty()) {
      ++figures.falseSuccesses;
      ADD_FAILURE() << "deleted, with:" << ::testing::PrintToString(filesOfJob1());
    }
    // The next new job of the folder takes slot 1.
    HeldJobList held;
    TJobList list;
    ASSERT_EQ(ReadJobDirectory(held.File(), Root(), 12, list, used, free, true), kFileOpenDone);
    FileVariable lock;
    HeldLockFileMark mark;
    int jobNumber = 0;
    ASSERT_FALSE(EnterNewJob(
                     Root(), held, list, 12, "Gamma", [] { return 'E'; }, lock, mark, jobNumber)
                     .Refused());
    ASSERT_EQ(jobNumber, 1);
    TFolderAndJobCombo record;
    record.Folder.Index = 12;
    record.Job.Index = 1;
    UnlockJob(record, lock);
    const bool fresh = filesOfJob1() == std::vector<std::string>{"Types_0001"};
    EXPECT_TRUE(fresh) << ::testing::PrintToString(filesOfJob1());
    if (!fresh) ++figures.leftovers;
  }
  std::cout << "deleting job 1 of folder 12: " << figures.Describe() << std::endl;
  EXPECT_GT(figures.reportedFailures, 0);
}

// Another member of the group who, as the slot's job list is taken, renames
// the folder of folders away and puts a link to a tree of theirs at its
// name: what an earlier folder left in the slot is cleared from the slot as
// opened, never behind the link. The creation stops, telling the user; the
// member's tree keeps every byte, and the slot where the folder of folders
// went keeps what it held.
TEST_F(FolderSlotReuse, AMembersLinkAtTheFolderOfFoldersLeadsTheSlotsClearingNowhere) {
  const std::string data = fs::path(Directory(60)).parent_path().string();
  test::TempFolder outside;
  const std::string theirs = outside.Path() + "/Data";
  fs::copy(data, theirs, fs::copy_options::recursive);
  const auto theirsBefore = test::ReadFileTree(outside.Path());
  bool linked = false;
  bool created = true;
  std::vector<std::string> told;
  {
    posix::FaultInjector calls;
    calls.Watch(posix::Call::Open, [&](const std::string& path) {
      // The list is taken through the slot as opened.
      if (linked || !path.starts_with("/proc/self/fd/") || !path.ends_with("/Directry")) return;
      linked = true;
      test::PutMembersLink(Root(), fs::relative(data, Root()).string(), outside.Path());
    });
    test::ScriptedUserMessages messages;
    created = CreateFolder(60, "Epsilon");
    told = messages.Texts();
  }
  ASSERT_TRUE(linked) << "the slot's job list was never taken";
  EXPECT_FALSE(created);
  EXPECT_EQ(test::ReadFileTree(outside.Path()), theirsBefore);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].rfind("The folder cannot be created in " + Directory(60), 0), 0u) << told[0];
  const std::string moved = data + " moved/" + fs::path(Directory(60)).filename().string();
  EXPECT_TRUE(fs::exists(moved + "/" + fs::path(GetMaterialFilePath(1, Root(), 60, 1)).filename().string()));
}

}  // namespace
}  // namespace kv
