// The restore's swap of the restored folder for the old one: what reaches
// the disk before and after it, and what the user is told when it fails at
// each point, with the folder checked against what the message says.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "files/retry_policy.h"
#include "files/retrying_file_ops.h"
#include "maintenance/folder_archive.h"
#include "maintenance/folder_restore.h"
#include "maintenance/folder_upgrade_swap.h"
#include "maintenance/forms/folder_restore_dialogs.h"
#include "platform/posix_io.h"
#include "restorable_folder_fixture.h"
#include "shared/kv_error.h"
#include "store/folder_restore_lock.h"
#include "store/folder_swap_record.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "store/lock_file_try.h"
#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = 7;
const std::string kArchive = "Oru172.MORVANE";

using Tree = std::map<std::string, std::string>;

// Files with their bytes and folders ("/") below folder; empty when missing.
Tree Snapshot(const std::string& folder) {
  Tree tree;
  if (!std::filesystem::exists(folder)) return tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(entry.path(), folder).string();
    tree[name] = entry.is_directory() ? "/" : test::ReadFileBytes(entry.path().string());
  }
  return tree;
}

// Folder 7 holds one job and a subfolder; the archive holds it as backed
// up, and the folder has changed since: one file differs and one is new.
class RestoreSwap : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> jobNames(kListSlotCount);
    jobNames[0] = "Bridge";
    std::filesystem::create_directories(Folder() + "/Notes");
    test::WriteFileBytes(GetJobDirectoryPath(Root(), kFolder), EncodeListSlotNames(jobNames));
    test::WriteFileBytes(Folder() + "/Ww_0001", "lines as backed up");
    test::WriteFileBytes(Folder() + "/Pp_0001", "plates as backed up");
    test::WriteFileBytes(Folder() + "/Notes/Drawing.Txt", "bay 4");
    std::filesystem::create_directories(Root() + "/Backups");
    ArchiveWriteOptions options;
    options.SkipName = kArchive;
    ASSERT_TRUE(WriteFolderArchive(Folder(), ArchivePath(), options));
    restored_ = Snapshot(Folder());
    test::WriteFileBytes(Folder() + "/Ww_0001", "lines changed since");
    test::WriteFileBytes(Folder() + "/Ww_0002", "a job made since");
    old_ = Snapshot(Folder());
  }

  const std::string& Root() const { return root_.Path(); }
  std::string Folder() const { return GetFolderDirectory(Root(), kFolder); }
  std::string ArchivePath() const { return Root() + "/Backups/" + kArchive; }
  std::string Upgraded() const { return UpgradedFolderPath(Root(), kFolder); }
  std::string Replaced() const { return ReplacedFolderPath(Root(), kFolder); }
  std::string Staging() const { return FolderRestoreStagingRoot(Root(), kFolder); }
  bool Exists(const std::string& path) const { return std::filesystem::exists(path); }

  // The folder as it was before the restore, and nothing beside it.
  void PutTheOldFolderBack() {
    std::filesystem::remove_all(Root() + "/Data");
    std::filesystem::create_directories(Folder());
    for (const auto& [name, bytes] : old_) {
      if (bytes == "/")
        std::filesystem::create_directories(Folder() + "/" + name);
      else
        test::WriteFileBytes(Folder() + "/" + name, bytes);
    }
  }

  // Whether the folder holds the restored content now.
  bool Swapped() const { return Exists(Folder()) && !Exists(Folder() + "/Ww_0002"); }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
  Tree restored_;
  Tree old_;
};

// Every restored file and folder is flushed before the restored copy moves
// beside the folder and is swapped in; the data folder is flushed after the
// swap, and only then is anything of the old folder deleted. With the
// exchange, and with the two renames where the file system has none.
TEST_F(RestoreSwap, TheRestoredFolderIsOnTheDiskBeforeTheSwapAndTheOldOneGoesOnlyAfterIt) {
  // The restored folder itself, its subfolder and each file in them.
  const int restoredNames = static_cast<int>(restored_.size()) + 1;
  for (const bool twoSteps : {false, true}) {
    SCOPED_TRACE(twoSteps ? "two renames" : "exchange");
    PutTheOldFolderBack();
    // Each call as it is made, with whether the folder was swapped by then.
    std::vector<std::string> calls;
    {
      posix::FaultInjector faults;
      if (twoSteps) faults.Fail(posix::Call::Rename, EINVAL, 1, 0, ".Upgraded");
      auto record = [&](const char* what) {
        calls.push_back(std::string(what) + (Swapped() ? " after" : ""));
      };
      for (int i = 0; i < 100; ++i) {
        faults.Before(posix::Call::Sync, [&] { record("sync"); });
        faults.Before(posix::Call::Rename, [&] { record("rename"); });
        faults.Before(posix::Call::Unlink, [&] { record("delete"); });
        faults.Before(posix::Call::RemoveDirectory, [&] { record("delete"); });
      }
      const RestoreOutcome outcome = RestoreFolderFromArchive(ArchivePath(), 172, Root(), kFolder, "Shop");
      ASSERT_EQ(outcome.Result, RestoreResult::Done) << outcome.Details;
    }
    std::vector<std::string> expected;
    // The marks and the swap's record are saved, crash-safe, before each step.
    auto recordSaved = [&expected] {
      for (const char* call : {"sync", "rename", "sync"}) expected.push_back(call);
    };
    recordSaved();  // the restored copy's mark
    expected.insert(expected.end(), static_cast<std::size_t>(restoredNames + 1), "sync");
    expected.push_back("rename");  // the restored copy beside the folder
    recordSaved();                 // the folder's mark
    recordSaved();
    if (twoSteps) {
      recordSaved();
      expected.push_back("rename");  // the folder aside
      recordSaved();
    }
    expected.push_back("rename");      // the restored copy in its place
    expected.push_back("sync after");  // the data folder
    ASSERT_GT(calls.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + static_cast<long>(expected.size())),
              expected);
    for (std::size_t i = expected.size(); i < calls.size(); ++i) EXPECT_EQ(calls[i], "delete after") << i;
    EXPECT_EQ(Snapshot(Folder()), restored_);
    EXPECT_FALSE(Exists(Upgraded()));
    EXPECT_FALSE(Exists(Replaced()));
    EXPECT_FALSE(Exists(Staging()));
  }
}

// A failure at each point of the swap, through the dialogs: the message
// says what the folder then holds.
TEST_F(RestoreSwap, TheMessageAfterAFailureSaysWhatTheFolderHolds) {
  const int attempts = CurrentRetryPolicy().attempts;
  enum class Holds {
    Old,              // the folder as it was, nothing beside it
    Restored,         // the restored folder, nothing beside it
    RestoredOldKept,  // the restored folder, the old one kept beside it
    MissingBothKept,  // no folder: the old one and the restored one beside it
  };
  const std::string unharmed = "The contents of the folder being restored have not been harmed in any way.";
  const std::string corrupted = "The contents of the folder being restored are possibly corrupted.";
  const std::string done = "Folder \"Shop\" has been successfully restored.";
  using Install = std::function<void(posix::FaultInjector&)>;
  // Adds the rule just before the nth rename (from 0) of the restore: the
  // save of the restored copy's mark is the first, the copy to .Upgraded the
  // second, the save of the folder's mark the third, a save of the swap's
  // record the fourth, the exchange the fifth; without it, the folder to
  // .Replaced is the seventh and the copy into its place the ninth, each
  // after a save.
  auto afterRename = [](int nth, std::function<void(posix::FaultInjector&)> rule) {
    return [nth, rule](posix::FaultInjector& f) {
      f.Before(
          posix::Call::Rename, [&f, rule] { rule(f); }, nth);
    };
  };
  const struct Case {
    const char* name;
    bool twoSteps;
    Install install;
    RestoreResult result;
    const std::string& message;
    Holds holds;
  } cases[] = {
      // Before the swap.
      {"a restored file cannot be flushed", false,
       [](posix::FaultInjector& f) { f.Fail(posix::Call::Sync, EIO, 1, 2); }, RestoreResult::Failed, unharmed,
       Holds::Old},
      // Every rename after the save of the copy's mark, which names no path.
      {"the restored copy cannot be moved beside the folder", false,
       [](posix::FaultInjector& f) { f.Fail(posix::Call::Rename, EIO, 100000, 0, "Data_0007"); },
       RestoreResult::Failed, unharmed, Holds::Old},
      {"the exchange is refused", false,
       [](posix::FaultInjector& f) { f.Fail(posix::Call::Rename, EIO, 100000, 0, ".Upgraded"); },
       RestoreResult::Failed, unharmed, Holds::Old},
      // Between the two renames: the folder is put back, or cannot be.
      {"the second rename is refused", true,
       [](posix::FaultInjector& f) { f.Fail(posix::Call::Rename, EIO, 100000, 0, ".Upgraded"); },
       RestoreResult::Failed, unharmed, Holds::Old},
      {"the second rename is refused and the folder cannot be put back", true,
       [](posix::FaultInjector& f) {
         f.Fail(posix::Call::Rename, EIO, 100000, 0, ".Upgraded");
         f.Fail(posix::Call::Rename, EIO, 100000, 0, ".Replaced");
       },
       RestoreResult::PossiblyCorrupted, corrupted, Holds::MissingBothKept},
      // After the swap.
      {"the look after the exchange fails on every try", false,
       afterRename(4,
                   [attempts](posix::FaultInjector& f) {
                     f.Fail(posix::Call::Status, EIO, attempts, 0, "Data_0007");
                   }),
       RestoreResult::Done, done, Holds::Restored},
      {"the look after the second rename fails on every try", true,
       afterRename(8,
                   [attempts](posix::FaultInjector& f) {
                     f.Fail(posix::Call::Status, EIO, attempts, 0, "Data_0007");
                   }),
       RestoreResult::Done, done, Holds::Restored},
      {"the folder cannot be looked at any more after the exchange", false,
       afterRename(4,
                   [](posix::FaultInjector& f) { f.Fail(posix::Call::Status, EIO, 100000, 0, "Data_0007"); }),
       RestoreResult::PossiblyCorrupted, corrupted, Holds::RestoredOldKept},
      {"the data folder cannot be flushed after the swap", false,
       afterRename(4, [](posix::FaultInjector& f) { f.Fail(posix::Call::Sync, EIO); }),
       RestoreResult::PossiblyCorrupted, corrupted, Holds::RestoredOldKept},
      {"the old folder cannot be deleted", false,
       [](posix::FaultInjector& f) { f.Fail(posix::Call::RemoveDirectory, EIO, 100000, 0, ".Upgraded"); },
       RestoreResult::Done, done, Holds::RestoredOldKept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutTheOldFolderBack();
    test::ScriptedUserMessages messages;
    messages.Answer(MessageButton::Ok);
    RestoreResult result;
    {
      posix::FaultInjector faults;
      if (c.twoSteps) faults.Fail(posix::Call::Rename, EINVAL, 1, 0, ".Upgraded");
      c.install(faults);
      result = RestoreFolder(ArchivePath(), Root(), kFolder, "Shop", 172, "1.72a");
    }
    EXPECT_EQ(result, c.result);
    const std::vector<std::string> texts = messages.Texts();
    ASSERT_FALSE(texts.empty());
    const std::string& shown = texts.back();
    EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
    // Every folder is named as the user knows it, not by the run's descriptor of it.
    EXPECT_EQ(shown.find("/proc/self/fd/"), std::string::npos) << shown;
    // The old folder kept aside: where the swap put it.
    const std::string oldCopy = c.twoSteps ? Replaced() : Upgraded();
    switch (c.holds) {
      case Holds::Old:
      case Holds::Restored:
        EXPECT_EQ(Snapshot(Folder()), c.holds == Holds::Old ? old_ : restored_);
        EXPECT_FALSE(Exists(Upgraded()));
        EXPECT_FALSE(Exists(Replaced()));
        EXPECT_FALSE(Exists(Staging()));
        break;
      case Holds::RestoredOldKept:
        EXPECT_EQ(test::Unmarked(Snapshot(Folder())), restored_);
        EXPECT_TRUE(Exists(oldCopy));
        break;
      case Holds::MissingBothKept:
        EXPECT_FALSE(Exists(Folder()));
        EXPECT_EQ(test::Unmarked(Snapshot(Replaced())), old_);
        EXPECT_EQ(test::Unmarked(Snapshot(Upgraded())), restored_);
        EXPECT_NE(shown.find(Replaced()), std::string::npos) << shown;
        break;
    }
  }
}

// The restored folder is in place, but a file of the old one cannot be
// deleted (another user owns it, or holds it open on a share): the restore
// is done, and its user alone is told what stays; every opening of a job goes
// on meanwhile, and the first one that can delete what stays does.
TEST_F(RestoreSwap, AnOldFolderThatCannotBeDeletedIsToldToTheRestoreAndKeepsNoJobFromOpening) {
  for (const bool twoSteps : {false, true}) {
    SCOPED_TRACE(twoSteps ? "two renames" : "exchange");
    PutTheOldFolderBack();
    const std::string oldCopy = twoSteps ? Replaced() : Upgraded();
    auto keepOldFile = [](posix::FaultInjector& faults) {
      faults.Fail(posix::Call::Unlink, EACCES, 1 << 30, 0, "Ww_0002");
    };
    {
      posix::FaultInjector faults;
      if (twoSteps) faults.Fail(posix::Call::Rename, EINVAL, 1, 0, ".Upgraded");
      keepOldFile(faults);
      test::ScriptedUserMessages messages;
      messages.Answer(MessageButton::Ok);
      EXPECT_EQ(RestoreFolder(ArchivePath(), Root(), kFolder, "Shop", 172, "1.72a"), RestoreResult::Done);
      // The question before the restore, then its outcome.
      const std::vector<std::string> texts = messages.Texts();
      ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
      const std::string& told = texts[1];
      EXPECT_EQ(told.rfind("Folder \"Shop\" has been successfully restored.", 0), 0u) << told;
      EXPECT_NE(told.find("The spare copy " + oldCopy), std::string::npos) << told;
      EXPECT_NE(told.find("Could not delete the file " + oldCopy + "/Ww_0002"), std::string::npos) << told;
      EXPECT_NE(told.find("delete it by hand, then the record of the swap, " +
                          FolderSwapRecordPath(Root(), kFolder)),
                std::string::npos)
          << told;
    }
    EXPECT_EQ(test::Unmarked(Snapshot(Folder())), restored_);
    EXPECT_TRUE(Exists(oldCopy + "/Ww_0002"));
    {
      // A restore, and an upgrade, that start while the spare stays do
      // nothing, and say so and why.
      posix::FaultInjector faults;
      keepOldFile(faults);
      test::ScriptedUserMessages messages;
      messages.Answer(MessageButton::Ok);
      EXPECT_EQ(RestoreFolder(ArchivePath(), Root(), kFolder, "Shop", 172, "1.72a"), RestoreResult::Failed);
      const std::vector<std::string> texts = messages.Texts();
      ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
      const std::string& told = texts[1];
      EXPECT_NE(told.find("This restore did nothing, and the folder " + Folder() + " is as it was"),
                std::string::npos)
          << told;
      EXPECT_NE(
          told.find("The spare copy " + oldCopy + ", which an earlier restore or upgrade of the folder"),
          std::string::npos)
          << told;
      EXPECT_NE(told.find("Restore the folder again once it is gone."), std::string::npos) << told;
      EXPECT_EQ(told.find("whole and in use"), std::string::npos) << told;
      try {
        UpgradeFolder(120, Root(), kFolder, "Shop");
        ADD_FAILURE() << "the upgrade began beside the spare";
      } catch (const KvError& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("This upgrade did nothing, and the folder " + Folder() + " is as it was", 0), 0u)
            << text;
        EXPECT_EQ(text.find("whole and in use"), std::string::npos) << text;
      }
    }
    EXPECT_EQ(test::Unmarked(Snapshot(Folder())), restored_);
    EXPECT_TRUE(Exists(oldCopy + "/Ww_0002"));
    {
      posix::FaultInjector faults;
      keepOldFile(faults);
      test::ScriptedUserMessages none;
      test::OpenAndCloseJobOne(Root());
      EXPECT_EQ(none.Texts(), std::vector<std::string>{});
      EXPECT_TRUE(Exists(oldCopy + "/Ww_0002"));
    }
    test::OpenAndCloseJobOne(Root());
    EXPECT_EQ(Snapshot(Folder()), restored_);
    EXPECT_FALSE(Exists(Upgraded()));
    EXPECT_FALSE(Exists(Replaced()));
    EXPECT_FALSE(Exists(FolderSwapRecordPath(Root(), kFolder)));
  }
}

// An opener whose look at the folder's name came just before the swap makes
// its lock file in the folder that the swap took beside as the spare copy,
// just before the restore would delete the spare's mark: held until after
// the restore, or let go at once (the opener then finds the name no longer
// leads to its file, and leaves it). The restore is done, the folder in place
// is whole, and every later opening opens: while the lock file is held, the
// spare that holds only it stays without a pause of the opening; once it is
// let go, the next opening deletes it and ends the swap.
TEST_F(RestoreSwap, AnOpenersLockFileMadeInTheSpareJustBeforeItsMarkGoesKeepsNoJobFromOpening) {
  for (const bool twoSteps : {false, true}) {
    for (const bool held : {true, false}) {
      SCOPED_TRACE(std::string(twoSteps ? "two renames" : "exchange") +
                   (held ? ", held" : ", let go at once"));
      PutTheOldFolderBack();
      const std::string spare = twoSteps ? Replaced() : Upgraded();
      const std::string lockPath = spare + "/Job_0001.Lck";
      FileVariable opener(FileKind::Untyped);
      {
        posix::FaultInjector faults;
        if (twoSteps) faults.Fail(posix::Call::Rename, EINVAL, 1, 0, ".Upgraded");
        faults.Pretend(posix::Call::Sync, 1 << 30);
        faults.Before(
            posix::Call::Unlink,
            [&] {
              OpenLockFileOnce(lockPath, opener);
              if (!held) CloseFileIgnoringErrors(opener);
            },
            0, "Swap.Id");
        test::ScriptedUserMessages messages;
        const RestoreOutcome outcome = RestoreFolderFromArchive(ArchivePath(), 172, Root(), kFolder, "Shop");
        EXPECT_EQ(outcome.Result, RestoreResult::Done) << outcome.Details;
        // A lock file held through the restore's waits stays, and its user is told.
        EXPECT_EQ(outcome.Details.find("The spare copy " + spare) != std::string::npos, held)
            << outcome.Details;
      }
      EXPECT_EQ(test::Unmarked(Snapshot(Folder())), restored_);
      for (int opening = 0; opening < 4; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        if (opening == 2) CloseFileIgnoringErrors(opener);
        test::ScriptedUserMessages none;
        sleeper_.Clear();
        test::OpenAndCloseJobOne(Root());
        EXPECT_EQ(none.Texts(), std::vector<std::string>{});
        EXPECT_EQ(sleeper_.Pauses(), std::vector<int>{});
        EXPECT_EQ(test::Unmarked(Snapshot(Folder())), restored_);
        if (held && opening < 2) {
          EXPECT_TRUE(Exists(lockPath));
        }
      }
      EXPECT_EQ(Snapshot(Folder()), restored_);
      EXPECT_FALSE(Exists(Upgraded()));
      EXPECT_FALSE(Exists(Replaced()));
      EXPECT_FALSE(Exists(FolderSwapRecordPath(Root(), kFolder)));
    }
  }
}

// The same opener still holding its lock file in the spare copy when the
// next restore, or an upgrade, begins: a job of the folder is being opened,
// so the folder is in use for the moment, and nothing of the spare is the
// user's to delete by hand. Neither changes anything; once the opener let go,
// the restore is done and nothing stays beside the folder.
TEST_F(RestoreSwap, ARestoreOrUpgradeBeginningWhileAnOpenerHoldsItsLockFileInTheSpareSaysTheFolderIsInUse) {
  for (const bool twoSteps : {false, true}) {
    SCOPED_TRACE(twoSteps ? "two renames" : "exchange");
    PutTheOldFolderBack();
    const std::string spare = twoSteps ? Replaced() : Upgraded();
    const std::string lockPath = spare + "/Job_0001.Lck";
    FileVariable opener(FileKind::Untyped);
    {
      posix::FaultInjector faults;
      if (twoSteps) faults.Fail(posix::Call::Rename, EINVAL, 1, 0, ".Upgraded");
      faults.Pretend(posix::Call::Sync, 1 << 30);
      faults.Before(
          posix::Call::Unlink, [&] { OpenLockFileOnce(lockPath, opener); }, 0, "Swap.Id");
      test::ScriptedUserMessages messages;
      const RestoreOutcome outcome = RestoreFolderFromArchive(ArchivePath(), 172, Root(), kFolder, "Shop");
      ASSERT_EQ(outcome.Result, RestoreResult::Done) << outcome.Details;
    }
    ASSERT_TRUE(opener.IsOpen());
    ASSERT_TRUE(Exists(lockPath));
    {
      posix::FaultInjector faults;
      faults.Pretend(posix::Call::Sync, 1 << 30);
      test::ScriptedUserMessages messages;
      const RestoreOutcome outcome = RestoreFolderFromArchive(ArchivePath(), 172, Root(), kFolder, "Shop");
      EXPECT_EQ(outcome.Result, RestoreResult::Failed);
      EXPECT_EQ(outcome.Details, FolderRestoreLockHeldText());
      try {
        UpgradeFolder(120, Root(), kFolder, "Shop");
        ADD_FAILURE() << "the upgrade began beside the opener's lock file";
      } catch (const KvError& e) {
        EXPECT_EQ(std::string(e.what()), FolderRestoreLockHeldText());
      }
    }
    EXPECT_EQ(test::Unmarked(Snapshot(Folder())), restored_);
    EXPECT_TRUE(Exists(lockPath));
    CloseFileIgnoringErrors(opener);
    {
      posix::FaultInjector faults;
      faults.Pretend(posix::Call::Sync, 1 << 30);
      test::ScriptedUserMessages messages;
      const RestoreOutcome outcome = RestoreFolderFromArchive(ArchivePath(), 172, Root(), kFolder, "Shop");
      EXPECT_EQ(outcome.Result, RestoreResult::Done) << outcome.Details;
    }
    EXPECT_EQ(Snapshot(Folder()), restored_);
    EXPECT_FALSE(Exists(Upgraded()));
    EXPECT_FALSE(Exists(Replaced()));
    EXPECT_FALSE(Exists(FolderSwapRecordPath(Root(), kFolder)));
  }
}

}  // namespace
}  // namespace kv
