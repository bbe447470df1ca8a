// Backup of a folder to a zip archive and its restore: a round trip to the
// byte, the archive names and versions, the questions, archives that try to
// write outside the folder or are damaged, locks, cancels and failures part
// way, each of which must leave the folder as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <QProcess>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "files/file_variable.h"
#include "maintenance/folder_backup.h"
#include "maintenance/folder_restore.h"
#include "maintenance/forms/folder_backup_dialogs.h"
#include "maintenance/forms/folder_restore_dialogs.h"
#include "old_folder_fixture.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "store/folder_restore_lock.h"
#include "store/folder_swap_record.h"
#include "store/helpers/store_fixtures.h"
#include "store/job_files.h"
#include "store/job_lists.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/material_types.h"
#include "support/call_reaches_file.h"
#include "support/fake_sleeper.h"
#include "support/lock_holder_process.h"
#include "support/scripted_user_messages.h"
#include "support/stat_fault_sweep.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = 7;
const std::string kArchive = "Oru172.MORVANE";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A data root whose folder 7, "Shop: North/South", holds three jobs with
// lines of every material type, per-job files, a subfolder with a file and
// an empty subfolder.
class FolderBackupRestore : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> folderNames(kListSlotCount);
    folderNames[kFolder - 1] = "Shop: North/South";
    folderNames[8] = "Inventory / Prices";
    test::WriteFileBytes(GetFolderListPath(Root()), EncodeListSlotNames(folderNames));
    std::filesystem::create_directories(Folder());
    std::vector<std::string> jobNames(kListSlotCount);
    jobNames[0] = "Bridge";
    jobNames[1] = "Mezzanine";
    jobNames[11] = "Canopy";
    test::WriteFileBytes(GetJobDirectoryPath(Root(), kFolder), EncodeListSlotNames(jobNames));
    for (int job : {1, 2, 12}) {
      TMaterialList lines;
      for (int type = 1; type <= kMaterialTypeCount; ++type)
        lines.push_back(test::StoreLine(type, "M" + std::to_string(type), job + type, 1000 + 17 * type, "r"));
      TTypesPresent before{};
      TTypesPresent all{};
      all.fill(true);
      SaveJobMaterialFiles(Root(), kFolder, job, 'E', lines, static_cast<int>(lines.size()), before, all);
      test::WriteFileBytes(GetShippedHistoryPath(Root(), kFolder, job),
                           std::string("\x01\x02\xFF history", 11));
    }
    std::filesystem::create_directories(Folder() + "/Notes/Deep");
    std::filesystem::create_directories(Folder() + "/Empty");
    test::WriteFileBytes(Folder() + "/Notes/Deep/Drawing.Txt", "bay 4\r\n\xE9");
  }

  const std::string& Root() const { return root_.Path(); }
  std::string Folder() const { return GetFolderDirectory(Root(), kFolder); }
  std::string Destination() const { return DefaultBackupDestination(Root(), "Shop: North/South"); }
  std::string ArchivePath() const { return Destination() + "/" + kArchive; }
  bool Exists(const std::string& path) const { return std::filesystem::exists(path); }

  // Files and folders below the folder with their bytes ("/" for a folder).
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> tree = test::FolderSnapshot(Folder());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder()))
      if (entry.is_directory()) tree[std::filesystem::relative(entry.path(), Folder()).string()] = "/";
    return tree;
  }

  // Opens a job of the folder and closes it again, as a user's open does:
  // opening clears what a killed save or restore left behind.
  void OpenAndCloseAJob() {
    FileVariable lock;
    ASSERT_TRUE(LockJob(Root(), kFolder, 1, lock));
    TFolderAndJobCombo record;
    record.Folder.Index = kFolder;
    record.Job.Index = 1;
    UnlockJob(record, lock);
  }

  void BackUp() {
    std::filesystem::create_directories(Destination());
    const BackupOutcome outcome = BackUpFolderToFile(Destination(), kArchive, Folder());
    ASSERT_EQ(outcome.Result, BackupResult::Done) << outcome.Details;
  }

  // An archive of a folder of version 12.0, backed up under that version's
  // name.
  std::string BackUpVersion120Folder() {
    test::TempFolder oldRoot;
    test::WriteVersion120Folder(oldRoot.Path(), 3);
    std::filesystem::create_directories(Destination());
    const std::string archive = Destination() + "/Oru120.MORVANE";
    ArchiveWriteOptions options;
    options.SkipName = "Oru120.MORVANE";
    EXPECT_TRUE(WriteFolderArchive(GetFolderDirectory(oldRoot.Path(), 3), archive, options));
    return archive;
  }

  void ExpectNoLeftovers() {
    EXPECT_FALSE(Exists(FolderRestoreStagingRoot(Root(), kFolder)));
    EXPECT_FALSE(Exists(UpgradedFolderPath(Root(), kFolder)));
    EXPECT_FALSE(Exists(ReplacedFolderPath(Root(), kFolder)));
  }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
};

TEST_F(FolderBackupRestore, RoundTripGivesTheFolderBackToTheByte) {
  const auto before = Snapshot();
  ASSERT_GT(before.size(), 60u);
  EXPECT_EQ(Destination(), Root() + "/Backups/Shop_ North_South");
  std::filesystem::create_directories(Destination());
  test::ScriptedUserMessages messages;
  ASSERT_EQ(BackUpFolder(Destination(), kArchive, Folder(), "Shop: North/South"), BackupResult::Done);
  EXPECT_TRUE(Exists(ArchivePath()));
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0],
            "Backup is complete.  All jobs in folder \"Shop: North/South\" have been backed up "
            "to the following archive: \r\n" +
                ArchivePath());

  // Everything changes after the backup: a file edited, one deleted, one
  // added at the top and one inside a subfolder.
  test::WriteFileBytes(Folder() + "/Ww_0001", "edited");
  std::filesystem::remove(Folder() + "/Types_0012");
  test::WriteFileBytes(Folder() + "/Stray.Txt", "not in the archive");
  test::WriteFileBytes(Folder() + "/Notes/Added.Txt", "kept: subfolders are not emptied");

  messages.Clear();
  messages.Answer(MessageButton::Ok);
  EXPECT_EQ(RestoreFolder(ArchivePath(), Root(), kFolder, "Shop: North/South", 172, "1.72a"),
            RestoreResult::Done);
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(messages.Texts()[0],
            "Are you sure you want to replace all (3) jobs that exist in folder \"Shop: "
            "North/South\" with the contents of this backup?");
  EXPECT_EQ(messages.Texts()[1], "Folder \"Shop: North/South\" has been successfully restored.");
  auto expected = before;
  expected["Notes/Added.Txt"] = "kept: subfolders are not emptied";
  EXPECT_EQ(Snapshot(), expected);
  ExpectNoLeftovers();
}

TEST_F(FolderBackupRestore, ArchiveEntriesAreRelativeAndAStaleArchiveInTheFolderIsLeftOut) {
  test::WriteFileBytes(Folder() + "/" + kArchive, "an older archive lying in the folder");
  // A job open elsewhere does not stop the backup; its claim stays out,
  // and so does the mark of a swap of the folder that is not settled.
  FileVariable lock;
  ASSERT_TRUE(LockJob(Root(), kFolder, 12, lock));
  MarkFolderForSwap(Folder(), NewFolderSwapMark());
  BackUp();
  EXPECT_FALSE(Exists(Folder() + "/" + kArchive));
  FolderArchiveReader reader(ArchivePath());
  reader.CheckEntries();
  std::set<std::string> paths;
  for (const ArchiveEntry& entry : reader.Entries()) paths.insert(entry.Path + (entry.IsFolder ? "/" : ""));
  EXPECT_TRUE(paths.count("Ww_0001"));
  EXPECT_TRUE(paths.count("Notes/Deep/Drawing.Txt"));
  EXPECT_TRUE(paths.count("Empty/"));
  EXPECT_FALSE(paths.count(kArchive));
  // The job's claim is a folder with its holder's lease in it: neither goes.
  for (const std::string& path : paths) EXPECT_FALSE(path.rfind("Job_0012.Lck", 0) == 0) << path;
  EXPECT_FALSE(paths.count(std::filesystem::path(FolderSwapMarkPath(Folder())).filename().string()));
  for (const std::string& path : paths) EXPECT_FALSE(Contains(path, Root())) << path;
}

TEST_F(FolderBackupRestore, AnExistingArchiveIsReplacedOnlyWhenTheUserSaysYes) {
  std::filesystem::create_directories(Destination());
  test::WriteFileBytes(ArchivePath(), "the archive from last week");
  {
    test::ScriptedUserMessages messages;
    messages.Answer(MessageButton::No);
    EXPECT_EQ(BackUpFolder(Destination(), kArchive, Folder(), "Shop"), BackupResult::Cancelled);
    ASSERT_EQ(messages.Texts().size(), 2u);
    EXPECT_EQ(messages.Texts()[0],
              "All jobs in folder \"Shop\" are about to be backed up to the following archive: "
              "\r\n" +
                  ArchivePath() + "\r\n\r\nHowever, " + ArchivePath() +
                  " already exists.\r\n\r\nDo you want to replace the existing archive with the "
                  "new backup?");
    EXPECT_EQ(messages.Texts()[1],
              "Job folder \"Shop\" has NOT been backed up, and the existing archive stored in " +
                  ArchivePath() + " was left undisturbed.");
    EXPECT_EQ(test::ReadFileBytes(ArchivePath()), "the archive from last week");
  }
  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Yes);
  EXPECT_EQ(BackUpFolder(Destination(), kArchive, Folder(), "Shop"), BackupResult::Done);
  FolderArchiveReader reader(ArchivePath());
  EXPECT_NO_THROW(reader.Test());
}

TEST_F(FolderBackupRestore, AFailedOrCancelledBackupKeepsTheArchiveFromBefore) {
  std::filesystem::create_directories(Destination());
  test::WriteFileBytes(ArchivePath(), "the archive from last week");
  // Cancelled before it starts, and once the first files read are given to
  // the archive's writer, which writes them on a thread of its own.
  for (const bool partWay : {false, true}) {
    SCOPED_TRACE(partWay ? "cancelled part way" : "cancelled at the start");
    std::atomic<bool> cancel{!partWay};
    std::vector<double> progress;
    ArchiveControl control;
    control.Cancel = &cancel;
    control.Progress = [&](double percent) {
      progress.push_back(percent);
      cancel = true;
    };
    EXPECT_EQ(BackUpFolderToFile(Destination(), kArchive, Folder(), control).Result, BackupResult::Cancelled);
    EXPECT_EQ(progress.size(), partWay ? 1u : 0u);
    for (const double percent : progress) EXPECT_LT(percent, 100.0);
    EXPECT_EQ(test::ReadFileBytes(ArchivePath()), "the archive from last week");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Destination()), {}), 1);
  }
  {
    // One job file cannot be opened: the backup fails as a whole.
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Open, EIO, 1000, 0, "Ww_0002");
    const BackupOutcome outcome = BackUpFolderToFile(Destination(), kArchive, Folder());
    EXPECT_EQ(outcome.Result, BackupResult::Failed);
    EXPECT_TRUE(Contains(outcome.Details, "Ww_0002")) << outcome.Details;
  }
  EXPECT_EQ(test::ReadFileBytes(ArchivePath()), "the archive from last week");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Destination()), {}), 1);
}

// "Backup done" means the archive is on the disk: it is flushed under its
// temporary name, then takes its name, then its folder is flushed.
TEST_F(FolderBackupRestore, TheArchiveIsFlushedBeforeItTakesItsNameAndTheFolderAfter) {
  std::filesystem::create_directories(Destination());
  std::vector<std::string> calls;
  {
    posix::FaultInjector faults;
    for (int i = 0; i < 4; ++i) {
      faults.Before(posix::Call::Sync, [&] { calls.push_back("sync"); });
      faults.Before(posix::Call::Rename, [&] { calls.push_back("rename"); });
    }
    BackUp();
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"sync", "rename", "sync"}));
  FolderArchiveReader reader(ArchivePath());
  EXPECT_NO_THROW(reader.Test());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Destination()), {}), 1);
}

// A folder without entries gives the empty archive (the end record alone),
// on the disk like any other, and it replaces the one before.
TEST_F(FolderBackupRestore, AnEmptyFolderIsBackedUpAsAnEmptyArchive) {
  const std::string empty = Root() + "/EmptyFolder";
  std::filesystem::create_directories(empty);
  std::filesystem::create_directories(Destination());
  test::WriteFileBytes(ArchivePath(), "the archive from last week");
  posix::FaultInjector counter;
  const BackupOutcome outcome = BackUpFolderToFile(Destination(), kArchive, empty);
  ASSERT_EQ(outcome.Result, BackupResult::Done) << outcome.Details;
  EXPECT_GE(counter.Calls(posix::Call::Sync), 2);
  FolderArchiveReader reader(ArchivePath());
  reader.CheckEntries();
  EXPECT_TRUE(reader.Entries().empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Destination()), {}), 1);
}

// A flush or rename that fails fails the backup; up to the rename the
// archive from before stays, and no temporary file is left beside it.
TEST_F(FolderBackupRestore, AFailedFlushIsAFailedBackup) {
  const std::string before = "the archive from last week";
  struct Case {
    const char* name;
    std::function<void(posix::FaultInjector&)> install;
    BackupResult result;
    bool archiveFromBefore;
  };
  const Case cases[] = {
      {"archive flush fails", [](posix::FaultInjector& f) { f.Fail(posix::Call::Sync, EIO); },
       BackupResult::Failed, true},
      {"archive flush has no room", [](posix::FaultInjector& f) { f.Fail(posix::Call::Sync, ENOSPC); },
       BackupResult::Failed, true},
      {"archive cannot be opened to flush",
       [](posix::FaultInjector& f) { f.Fail(posix::Call::Open, EIO, 1, 0, ".~"); }, BackupResult::Failed,
       true},
      {"rename never made", [](posix::FaultInjector& f) { f.Pretend(posix::Call::Rename, 1000); },
       BackupResult::Failed, true},
      {"rename made on the second try", [](posix::FaultInjector& f) { f.Pretend(posix::Call::Rename, 1); },
       BackupResult::Done, false},
      {"folder flush fails", [](posix::FaultInjector& f) { f.Fail(posix::Call::Sync, EIO, 1, 1); },
       BackupResult::Failed, false},
      {"folder cannot be flushed on this file system",
       [](posix::FaultInjector& f) { f.Fail(posix::Call::Sync, EINVAL, 1, 1); }, BackupResult::Done, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Destination());
    std::filesystem::create_directories(Destination());
    test::WriteFileBytes(ArchivePath(), before);
    BackupOutcome outcome;
    {
      posix::FaultInjector faults;
      c.install(faults);
      outcome = BackUpFolderToFile(Destination(), kArchive, Folder());
    }
    EXPECT_EQ(outcome.Result, c.result) << "DETAILS " << outcome.Details;
    if (c.result == BackupResult::Failed) {
      EXPECT_TRUE(Contains(outcome.Details, ArchivePath())) << outcome.Details;
    }
    if (c.archiveFromBefore) {
      EXPECT_EQ(test::ReadFileBytes(ArchivePath()), before);
    } else {
      FolderArchiveReader reader(ArchivePath());
      EXPECT_NO_THROW(reader.Test());
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Destination()), {}), 1);
  }
}

// A restore runs under the folder's restore lock: while it is held the
// staging folder is the restore's own, an opening of a job leaves it and is
// refused as for a job in use (the restore may swap the folder), and a
// second restore of the folder is refused, saying who may hold the lock;
// once nobody holds it, opening a job removes a staging folder left behind,
// unless it keeps jobs that an upgrade set aside.
TEST_F(FolderBackupRestore, OpeningAJobRemovesAStagingFolderOnlyWhenNoRestoreRuns) {
  BackUp();
  const std::string staging = FolderRestoreStagingRoot(Root(), kFolder);
  std::filesystem::create_directories(GetFolderDirectory(staging, kFolder));
  test::WriteFileBytes(GetFolderDirectory(staging, kFolder) + "/Ww_0001", "a copy being extracted");
  {
    FolderRestoreLock running;
    ASSERT_TRUE(LockFolderRestore(Root(), kFolder, running));
    {
      test::ScriptedUserMessages messages;
      messages.AnswerAllWithDefault();
      FileVariable lock;
      EXPECT_FALSE(LockJob(Root(), kFolder, 1, lock));
      EXPECT_EQ(messages.Texts(), std::vector<std::string>{"This Job could not be accessed.  It is probably "
                                                           "being used by another network user."});
    }
    EXPECT_FALSE(Exists(JobLockFilePathUnder(Root(), kFolder, 1)));
    EXPECT_TRUE(Exists(staging));
    const RestoreOutcome second = RestoreFolderFromArchive(ArchivePath(), 172, Root(), kFolder, "Shop");
    EXPECT_EQ(second.Result, RestoreResult::Failed);
    EXPECT_EQ(second.Details, FolderRestoreLockHeldText());
    EXPECT_TRUE(Contains(second.Details, "or a job of it is being opened")) << second.Details;
    EXPECT_TRUE(Exists(staging));
    UnlockFolderRestore(running);
  }
  std::filesystem::create_directories(UnconvertedJobsFolder(staging, kFolder) + "/Job_0002");
  OpenAndCloseAJob();
  EXPECT_TRUE(Exists(UnconvertedJobsFolder(staging, kFolder) + "/Job_0002"));
  std::filesystem::remove_all(UnconvertedJobsFolder(staging, kFolder));
  OpenAndCloseAJob();
  EXPECT_FALSE(Exists(staging));
  EXPECT_FALSE(Exists(FolderRestoreLockPath(Root(), kFolder)));
}

// A restore killed at any step, then a job of the folder opened: the folder
// is the old one or the restored one, whole, and no copy of it is left in a
// staging folder.
TEST_F(FolderBackupRestore, AKilledRestoreLeavesNoCopyOnceAJobIsOpened) {
  const auto restored = Snapshot();
  BackUp();
  test::WriteFileBytes(Folder() + "/Ww_0001", "changed since the backup");
  const auto old = Snapshot();
  const std::string data = Root() + "/Data";
  const std::string pristine = Root() + "/Pristine";
  std::filesystem::copy(data, pristine, std::filesystem::copy_options::recursive);
  const QString helperPath = QString(KV_TEST_HELPERS_DIR) + "/kv_restore_folder";
  auto run = [&](const std::string& kind, int killAt) {
    std::filesystem::remove_all(data);
    std::filesystem::copy(pristine, data, std::filesystem::copy_options::recursive);
    QProcess helper;
    helper.start(helperPath,
                 {QString::fromStdString(ArchivePath()), QString::fromStdString(Root()),
                  QString::number(kFolder), QString::fromStdString(kind), QString::number(killAt)});
    EXPECT_TRUE(helper.waitForFinished(60000));
    return std::make_pair(helper.exitStatus() == QProcess::NormalExit,
                          helper.readAllStandardOutput().toStdString());
  };
  // How many calls of each kind a whole restore makes.
  const auto [finished, counts] = run("rename", -1);
  ASSERT_TRUE(finished);
  ASSERT_EQ(counts.rfind("done", 0), 0u) << counts;
  std::map<std::string, int> calls;
  {
    std::istringstream words(counts.substr(4));
    std::string kind;
    int count = 0;
    while (words >> kind >> count) calls[kind] = count;
  }
  // The save of the staged copy's mark, the staged copy beside the folder,
  // the saves of the folder's mark and of the swap's record, the exchange.
  ASSERT_EQ(calls["rename"], 5);
  ASSERT_GT(calls["open"], 20);
  ASSERT_GT(calls["rmdir"], 0);
  // One kill in each step: the staging folder made, the archive half
  // extracted, the staged copy completed, the swap, the old folder removed.
  const std::vector<std::pair<std::string, int>> kills = {
      {"mkdir", 0}, {"open", calls["open"] / 2}, {"rename", 1}, {"rename", 4}, {"rmdir", 0}};
  int sawOld = 0, sawRestored = 0, leftBehind = 0;
  for (const auto& [kind, killAt] : kills) {
    SCOPED_TRACE(kind + " " + std::to_string(killAt));
    const auto [done, output] = run(kind, killAt);
    EXPECT_FALSE(done) << output;
    leftBehind += Exists(FolderRestoreStagingRoot(Root(), kFolder));
    OpenAndCloseAJob();
    EXPECT_FALSE(Exists(FolderRestoreStagingRoot(Root(), kFolder)));
    const auto now = Snapshot();
    EXPECT_TRUE(now == old || now == restored);
    sawOld += now == old;
    sawRestored += now == restored;
  }
  // The kills did leave copies behind: the opening removed them.
  EXPECT_GT(leftBehind, 0);
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawRestored, 0);
}

TEST(FolderBackupNames, ArchiveNameInstructionsAndDestination) {
  EXPECT_EQ(BackupArchiveName(172), "Oru172.MORVANE");
  EXPECT_EQ(WithArchiveName("an archive named OruXY.Morvane.  ... of the ORUXY.MORVANE", "Oru172.MORVANE"),
            "an archive named Oru172.MORVANE.  ... of the Oru172.MORVANE");
  EXPECT_EQ(DefaultBackupDestination("/data", " A<b>|c\"d\\e*f? "), "/data/Backups/A_b__c_d_e_f_");
}

TEST(FolderRestoreNames, VersionsAreLearnedFromTheNameAlone) {
  struct Case {
    std::string name;
    ArchiveNameVerdict verdict;
    int version;
  };
  const Case cases[] = {
      {"Oru172.MORVANE", ArchiveNameVerdict::Accepted, 172},
      {"oru171.morvane", ArchiveNameVerdict::Accepted, 171},
      {"Oru80.Morvane", ArchiveNameVerdict::Accepted, 80},
      {"ORU125.MORVANE", ArchiveNameVerdict::Accepted, 125},
      {"Oru70.Morvane", ArchiveNameVerdict::TooOld, 70},
      {"Oru61.MORVANE", ArchiveNameVerdict::TooOld, 61},
      {"Oru129.MORVANE", ArchiveNameVerdict::NotABackup, 0},
      {"Oru173.MORVANE", ArchiveNameVerdict::NotABackup, 0},
      {"backup.zip", ArchiveNameVerdict::NotABackup, 0},
      {"Oru171.MORVANE.zip", ArchiveNameVerdict::NotABackup, 0},
      {"", ArchiveNameVerdict::NoneChosen, 0},
  };
  for (const Case& c : cases) {
    const RecognisedArchive got = RecogniseArchiveName(c.name, 172);
    EXPECT_EQ(got.Verdict, c.verdict) << c.name;
    if (c.verdict == ArchiveNameVerdict::Accepted) {
      EXPECT_EQ(got.DataVersion, c.version) << c.name;
    }
  }
  // A later release restores its own archives by its own version.
  EXPECT_EQ(RecogniseArchiveName("Oru173.MORVANE", 173).DataVersion, 173);
}

TEST(FolderRestoreNames, RefusalNamesTheReasonAndTheCurrentArchive) {
  const std::string tail =
      "\r\n\r\nPlease use the Browse button to locate an archive to restore.  It must contain a backup "
      "previously "
      "made with Kelvatro Versions 8.0 through 1.72.  Such archive files always have names such as "
      "Oru80.Morvane, "
      "Oru83.Morvane, Oru92.Morvane, Oru101.Morvane, Oru172.MORVANE, etc.";
  EXPECT_EQ(RestoreRefusalText(ArchiveNameVerdict::NotABackup, "1.72a", 172),
            "Sorry...the file you selected does not appear to be a Kelvatro backup archive." + tail);
  EXPECT_EQ(
      RestoreRefusalText(ArchiveNameVerdict::TooOld, "1.72a", 172),
      "Sorry...the data archive you selected is too old to restore.  Backups made under Kelvatro Version 8.0 "
      "through the current release can be restored." +
          tail);
  EXPECT_EQ(RestoreRefusalText(ArchiveNameVerdict::NoneChosen, "1.72a", 172),
            "Sorry...no archive has been selected." + tail);
}

TEST(FolderRestoreNames, JobCountQuestions) {
  const std::pair<int, std::string> cases[] = {
      {0, ""},
      {1,
       "Are you sure you want to replace the (1) job that exists in folder \"F\" with the contents of this "
       "backup?"},
      {2,
       "Are you sure you want to replace the (2) jobs that exist in folder \"F\" with the contents of this "
       "backup?"},
      {3,
       "Are you sure you want to replace all (3) jobs that exist in folder \"F\" with the contents of this "
       "backup?"},
      {9,
       "Are you sure you want to replace all (9) jobs that exist in folder \"F\" with the contents of this "
       "backup?"},
      {12,
       "Are you sure you want to replace all 12 jobs that exist in folder \"F\" with the contents of this "
       "backup?"},
  };
  for (const auto& [count, text] : cases) EXPECT_EQ(ReplaceJobsQuestion(count, "F"), text) << count;
}

TEST_F(FolderBackupRestore, RefusedNamesAndACancelledQuestionChangeNothing) {
  BackUp();
  const std::string renamed = Destination() + "/backup.zip";
  std::filesystem::copy_file(ArchivePath(), renamed);
  const auto before = Snapshot();
  {
    test::ScriptedUserMessages messages;
    EXPECT_EQ(RestoreFolder(renamed, Root(), kFolder, "Shop", 172, "1.72a"), RestoreResult::Failed);
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_TRUE(Contains(messages.Texts()[0], "does not appear to be a Kelvatro backup archive"));
  }
  {
    test::ScriptedUserMessages messages;
    messages.Answer(MessageButton::Cancel);
    EXPECT_EQ(RestoreFolder(ArchivePath(), Root(), kFolder, "Shop", 172, "1.72a"), RestoreResult::Cancelled);
    EXPECT_EQ(messages.Texts().size(), 1u);
  }
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(FolderBackupRestore, AnEmptyFolderIsRestoredWithoutAQuestion) {
  BackUp();
  const int empty = 12;
  std::filesystem::create_directories(GetFolderDirectory(Root(), empty));
  test::WriteFileBytes(GetJobDirectoryPath(Root(), empty), "");
  test::ScriptedUserMessages messages;
  EXPECT_EQ(RestoreFolder(ArchivePath(), Root(), empty, "New", 172, "1.72a"), RestoreResult::Done);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(test::FolderSnapshot(GetFolderDirectory(Root(), empty)), test::FolderSnapshot(Folder()));
}

// An archive made by hand, entry by entry, as another program might.
struct CraftedEntry {
  std::string name;
  std::string bytes;
  unsigned unixType = 0;  // S_IFLNK for a link entry
};

void WriteCraftedArchive(const std::string& path, const std::vector<CraftedEntry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const CraftedEntry& entry : entries) {
    zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
    ASSERT_GE(index, 0) << entry.name;
    if (entry.unixType != 0)
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       (entry.unixType | 0777u) << 16);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

TEST_F(FolderBackupRestore, ArchivesThatReachOutsideTheFolderAreRefusedWhole) {
  std::filesystem::create_directories(Destination());
  const struct {
    const char* label;
    CraftedEntry entry;
    const char* reason;
  } cases[] = {
      {"parent", {"../x", "escape"}, "leads out of the folder"},
      {"deeper parent", {"Notes/../../x", "escape"}, "leads out of the folder"},
      {"backslash parent", {"Notes\\..\\..\\x", "escape"}, "leads out of the folder"},
      {"absolute", {"/tmp/abs", "escape"}, "absolute name"},
      {"drive letter", {"C:\\x", "escape"}, "drive letter"},
      {"link", {"Ww_0009", "/etc/passwd", S_IFLNK}, "link"},
  };
  const auto before = Snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WriteCraftedArchive(ArchivePath(), {{"Ww_0001", "good entry first"}, c.entry});
    const RestoreOutcome outcome = RestoreFolderFromArchive(ArchivePath(), 172, Root(), kFolder, "Shop");
    EXPECT_EQ(outcome.Result, RestoreResult::TestFailed);
    EXPECT_TRUE(Contains(outcome.Details, c.reason)) << outcome.Details;
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(Exists(Root() + "/Data/x"));
    EXPECT_FALSE(Exists(Root() + "/x"));
    ExpectNoLeftovers();
  }
  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Ok);
  RestoreFolder(ArchivePath(), Root(), kFolder, "Shop", 172, "1.72a");
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_TRUE(Contains(messages.Texts()[1],
                       "An error was detected while testing the backup archive " + ArchivePath() +
                           ".\r\n\r\nThe contents of the folder being restored have not been "
                           "harmed in any way, but the backup data is not usable."));
}

TEST_F(FolderBackupRestore, ArchivesPastTheSizeLimitsAreRefused) {
  std::filesystem::create_directories(Destination());
  // A megabyte of zeros packs to a few kilobytes: the declared size counts.
  WriteCraftedArchive(ArchivePath(), {{"Ww_0001", std::string(1 << 20, '\0')}, {"Ww_0002", "small"}});
  const auto before = Snapshot();
  ArchiveLimits limits;
  limits.MaxTotalBytes = 512 * 1024;
  RestoreOutcome outcome = RestoreFolderFromArchive(ArchivePath(), 172, Root(), kFolder, "Shop", {}, limits);
  EXPECT_EQ(outcome.Result, RestoreResult::TestFailed);
  EXPECT_TRUE(Contains(outcome.Details, "more data than a folder of jobs can hold")) << outcome.Details;
  limits = {};
  limits.MaxEntryBytes = 1000;
  outcome = RestoreFolderFromArchive(ArchivePath(), 172, Root(), kFolder, "Shop", {}, limits);
  EXPECT_EQ(outcome.Result, RestoreResult::TestFailed);
  limits = {};
  limits.MaxEntries = 1;
  outcome = RestoreFolderFromArchive(ArchivePath(), 172, Root(), kFolder, "Shop", {}, limits);
  EXPECT_EQ(outcome.Result, RestoreResult::TestFailed);
  EXPECT_EQ(Snapshot(), before);
  ExpectNoLeftovers();
}

TEST_F(FolderBackupRestore, DamagedOrUnreadableArchivesLeaveTheFolderAsItWas) {
  std::filesystem::create_directories(Destination());
  // Stored without compression, so that one changed byte of the data is
  // caught by its checksum alone.
  const std::string data(4000, 'W');
  {
    int error = 0;
    zip_t* archive = zip_open(ArchivePath().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    zip_int64_t index =
        zip_file_add(archive, "Ww_0001", zip_source_buffer(archive, data.data(), data.size(), 0), 0);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    ASSERT_EQ(zip_close(archive), 0);
  }
  std::string bytes = test::ReadFileBytes(ArchivePath());
  const std::size_t at = bytes.find(std::string(100, 'W'));
  ASSERT_NE(at, std::string::npos);
  bytes[at + 50] = 'X';
  test::WriteFileBytes(ArchivePath(), bytes);
  const auto before = Snapshot();
  EXPECT_EQ(RestoreFolderFromArchive(ArchivePath(), 172, Root(), kFolder, "Shop").Result,
            RestoreResult::TestFailed);

  test::WriteFileBytes(ArchivePath(), "this is no zip archive at all");
  EXPECT_EQ(RestoreFolderFromArchive(ArchivePath(), 172, Root(), kFolder, "Shop").Result,
            RestoreResult::OpenFailed);
  EXPECT_EQ(Snapshot(), before);
  ExpectNoLeftovers();
}

TEST_F(FolderBackupRestore, FailuresWhileExtractingOrSwappingLeaveTheFolderAsItWas) {
  BackUp();
  test::WriteFileBytes(Folder() + "/Ww_0001", "changed since the backup");
  const auto before = Snapshot();
  const struct {
    const char* label;
    posix::Call call;
    int error;
    const char* pathPart;
    int times;  // enough to outlast the file layer's retries of one call
  } cases[] = {
      {"no room for a file", posix::Call::Open, ENOSPC, ".Restoring", 18},
      {"disk full while writing", posix::Call::Write, ENOSPC, "", 100000},
      {"swap refused", posix::Call::Rename, EIO, ".Upgraded", 100000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    posix::FaultInjector faults;
    faults.Fail(c.call, c.error, c.times, 0, c.pathPart);
    const RestoreOutcome outcome = RestoreFolderFromArchive(ArchivePath(), 172, Root(), kFolder, "Shop");
    EXPECT_EQ(outcome.Result, RestoreResult::Failed);
    faults.ClearRules();
    EXPECT_EQ(Snapshot(), before);
    ExpectNoLeftovers();
  }
}

// A network drive may acknowledge the swap without making it. The restore
// tries again and is done only when the folder holds the restored copy;
// when the swap is never made it fails and the folder is as it was, never
// "done" with the old folder left and the restored copy deleted.
TEST_F(FolderBackupRestore, ASwapAcknowledgedButNotMadeIsTriedAgainOrFails) {
  const auto backedUp = Snapshot();
  BackUp();
  test::WriteFileBytes(Folder() + "/Ww_0001", "changed since the backup");
  const auto changed = Snapshot();
  {
    posix::FaultInjector faults;
    faults.Pretend(posix::Call::Rename, 100000, 0, ".Upgraded");
    const RestoreOutcome outcome = RestoreFolderFromArchive(ArchivePath(), 172, Root(), kFolder, "Shop");
    EXPECT_EQ(outcome.Result, RestoreResult::Failed);
    faults.ClearRules();
    EXPECT_EQ(Snapshot(), changed);
    ExpectNoLeftovers();
  }
  {
    posix::FaultInjector faults;
    faults.Pretend(posix::Call::Rename, 1, 0, ".Upgraded");
    const RestoreOutcome outcome = RestoreFolderFromArchive(ArchivePath(), 172, Root(), kFolder, "Shop");
    EXPECT_EQ(outcome.Result, RestoreResult::Done) << outcome.Details;
    faults.ClearRules();
    EXPECT_EQ(Snapshot(), backedUp);
    ExpectNoLeftovers();
  }
}

// Each look of a restore failing once with error, from the state a user
// meets: a folder changed since its backup, with a file added to a subfolder
// and one changed there.
test::StatSweepCounts SweepRestoreLooks(const std::function<void()>& backUp, const std::string& root,
                                        const std::string& archive, const std::string& folder, int error,
                                        const std::function<void()>& openAJob) {
  // One job is enough, and keeps the runs (one for each look) short.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find("_0002") != std::string::npos || name.find("_0012") != std::string::npos)
      std::filesystem::remove(entry.path());
  }
  backUp();
  test::WriteFileBytes(folder + "/Ww_0001", "changed since the backup");
  test::WriteFileBytes(folder + "/Notes/Added.Txt", "kept: subfolders are not emptied");
  test::WriteFileBytes(folder + "/Notes/Deep/Drawing.Txt", "changed: the archive's copy wins");
  // A look that cannot pass, at the restore's lock file as it is let go,
  // leaves that lock behind: the next opening of a job clears it.
  const auto clearedByTheNextOpening = [&](const test::FileTree& clean, const test::FileTree&) {
    openAJob();
    return test::ReadFileTree(root) == clean;
  };
  const test::StatSweepCounts counts = test::SweepEachLookFailingOnce(
      root, error,
      [&] {
        const RestoreOutcome outcome = RestoreFolderFromArchive(archive, 172, root, kFolder, "Shop");
        if (outcome.Result != RestoreResult::Done) throw KvError("Not restored: " + outcome.Details);
      },
      {.acceptedOtherwise = clearedByTheNextOpening});
  std::cout << "restore: " << counts.cases << " of " << counts.looks << " looks failing once with "
            << posix::ErrorText(error) << ", " << counts.errors << " refused, " << counts.otherwise
            << " left a lock the next opening clears\n";
  return counts;
}

// Each look of a backup failing alone, with an error that passes and with
// one that does not, over the archive of the last backup: the backup ends
// as a clean one did, or raises naming a file with the archive from before
// kept (or the new one whole in its place). A failed look taken for "another
// folder" or "no archive" shows as a tree the clean backup did not leave.
TEST_F(FolderBackupRestore, EachLookFailingOnceEndsAsACleanBackupOrKeepsTheArchive) {
  for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
    const std::string name = entry.path().filename().string();
    if (name.find("_0002") != std::string::npos || name.find("_0012") != std::string::npos)
      std::filesystem::remove(entry.path());
  }
  BackUp();
  test::WriteFileBytes(Folder() + "/Ww_0001", "changed since the backup");
  for (const int error : {EIO, EACCES}) {
    const test::StatSweepCounts counts = test::SweepEachLookFailingOnce(
        Root(), error,
        [&] {
          const BackupOutcome outcome = BackUpFolderToFile(Destination(), kArchive, Folder());
          if (outcome.Result != BackupResult::Done) throw KvError("Not backed up: " + outcome.Details);
        },
        // A look that fails once the new archive has its name leaves the new
        // archive: nothing is left to complete. The backup looks only
        // through the folders it opened.
        {.complete = [] {}, .inOpenFolders = true});
    if (error == EIO) {
      EXPECT_EQ(counts.errors, 0);
    }
    std::cout << "backup: " << counts.cases << " of " << counts.looks << " looks failing once with "
              << posix::ErrorText(error) << ", " << counts.errors << " refused, " << counts.completed
              << " raised with the new archive in place\n";
  }
  ExpectNoLeftovers();
}

// With an error that can pass each failed look is tried again: every
// restore ends as a clean one does. One failed look taken for an absent name
// used to report a restore done that had lost the files of the folder's
// subfolders.
TEST_F(FolderBackupRestore, EachLookFailingOnceEndsAsACleanRestore) {
  EXPECT_EQ(
      SweepRestoreLooks([&] { BackUp(); }, Root(), ArchivePath(), Folder(), EIO, [&] { OpenAndCloseAJob(); })
          .errors,
      0);
  ExpectNoLeftovers();
}

// With one that cannot pass, a restore ends as a clean one does or fails
// naming the file, the folder as it was.
TEST_F(FolderBackupRestore, EachLookRefusedOnceEndsAsACleanRestoreOrRefuses) {
  EXPECT_GT(SweepRestoreLooks([&] { BackUp(); }, Root(), ArchivePath(), Folder(), EACCES,
                              [&] { OpenAndCloseAJob(); })
                .errors,
            0);
  ExpectNoLeftovers();
}

// The same for a restore of an older archive, which upgrades the folder on
// the way and moves a job it cannot convert beside the folder.
TEST_F(FolderBackupRestore, EachLookFailingOnceEndsAsACleanUpgradingRestore) {
  const std::string archive = BackUpVersion120Folder();
  // The conversion in the upgrade's own copy is swept by the upgrade's tests.
  const auto outsideTheConversion = [](const std::string& path) {
    return path.find(".Upgrading/") == std::string::npos;
  };
  const test::StatSweepCounts counts = test::SweepEachLookFailingOnce(
      Root(), EIO,
      [&] {
        const RestoreOutcome outcome = RestoreFolderFromArchive(archive, 120, Root(), kFolder, "Shop");
        if (outcome.Result != RestoreResult::Done) throw KvError("Not restored: " + outcome.Details);
      },
      {.failedAt = outsideTheConversion});
  EXPECT_EQ(counts.errors, 0);
  std::cout << "upgrading restore: " << counts.cases << " of " << counts.looks
            << " looks failing once with EIO, " << counts.errors << " refused\n";
  ExpectNoLeftovers();
}

TEST_F(FolderBackupRestore, ACancelledRestoreChangesNothing) {
  BackUp();
  test::WriteFileBytes(Folder() + "/Ww_0001", "changed since the backup");
  const auto before = Snapshot();
  for (RestorePhase cancelIn : {RestorePhase::Testing, RestorePhase::Restoring}) {
    std::atomic<bool> cancel{false};
    RestoreControl control;
    control.Cancel = &cancel;
    control.PhaseChanged = [&](RestorePhase phase) {
      if (phase == cancelIn) cancel = true;
    };
    EXPECT_EQ(RestoreFolderFromArchive(ArchivePath(), 172, Root(), kFolder, "Shop", control).Result,
              RestoreResult::Cancelled);
    EXPECT_EQ(Snapshot(), before);
    ExpectNoLeftovers();
  }
}

TEST_F(FolderBackupRestore, AFolderWithAJobInUseIsNotRestored) {
  BackUp();
  test::WriteFileBytes(Folder() + "/Ww_0001", "changed since the backup");
  FileVariable lock;
  ASSERT_TRUE(LockJob(Root(), kFolder, 12, lock));
  const auto held = Snapshot();
  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Ok);
  EXPECT_EQ(RestoreFolder(ArchivePath(), Root(), kFolder, "Shop", 172, "1.72a"), RestoreResult::JobsInUse);
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_TRUE(Contains(messages.Texts()[1],
                       "cannot be restored because one or more of the jobs located within it "
                       "are locked in use"));
  EXPECT_EQ(Snapshot(), held);
  ExpectNoLeftovers();
}

// A staging folder that another user's killed upgrade left, and that this
// user may not delete (its opening refused for rights), is moved aside by
// the restore's clearing; the user is told where however the restore ends.
TEST_F(FolderBackupRestore, WhereAnotherUsersStagingFolderWasMovedIsToldHoweverTheRestoreEnds) {
  BackUp();
  const std::string staging = FolderUpgradeStagingRoot(Root(), kFolder);
  const std::string stagingName = std::filesystem::path(staging).filename().string();
  const std::string damaged = Root() + "/Damaged/" + kArchive;
  std::filesystem::create_directories(Root() + "/Damaged");
  test::WriteFileBytes(damaged, "this is no zip archive at all");
  std::atomic<bool> cancel{false};
  FileVariable jobHeld;
  const struct Case {
    const char* end;
    RestoreResult result;
    std::string archive;
  } cases[] = {{"done", RestoreResult::Done, ArchivePath()},
               {"cancelled", RestoreResult::Cancelled, ArchivePath()},
               {"a job in use", RestoreResult::JobsInUse, ArchivePath()},
               {"an archive that cannot be opened", RestoreResult::OpenFailed, damaged}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    cancel = c.result == RestoreResult::Cancelled;
    if (c.result == RestoreResult::JobsInUse) {
      ASSERT_TRUE(LockJob(Root(), kFolder, 2, jobHeld));
    }
    std::filesystem::create_directories(GetFolderDirectory(staging, kFolder));
    test::WriteFileBytes(GetFolderDirectory(staging, kFolder) + "/Directry", "half converted");
    test::ScriptedUserMessages messages;
    messages.AnswerAllWithDefault();
    {
      posix::FaultInjector othersFolder;
      othersFolder.Fail(posix::Call::Open, EACCES, 1 << 30, 0, stagingName);
      RestoreControl control;
      control.Cancel = &cancel;
      EXPECT_EQ(RestoreFolder(c.archive, Root(), kFolder, "Shop", 172, "1.72a", control), c.result);
    }
    std::vector<std::string> aside;
    for (const auto& entry : std::filesystem::directory_iterator(Root() + "/Data"))
      if (entry.path().filename().string().starts_with(stagingName + "."))
        aside.push_back(entry.path().string());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_FALSE(Exists(staging));
    const std::vector<std::string> texts = messages.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_TRUE(Contains(texts.back(), "moved aside to " + aside[0] + ",")) << texts.back();
    // As its maker's next clearing does.
    std::filesystem::remove_all(aside[0]);
    if (jobHeld.IsOpen()) {
      TFolderAndJobCombo record;
      record.Folder.Index = kFolder;
      record.Job.Index = 2;
      UnlockJob(record, jobHeld);
    }
  }
}

// Another program holds job 1 open, from before the restore or from while it
// extracts. Whatever the folder's list says of that job, or when the list
// cannot be read, the folder is not replaced: the holder's lock file stays in
// the folder it holds.
TEST_F(FolderBackupRestore, AJobHeldByAnotherProgramKeepsTheFolderWhateverItsListSays) {
  // One job keeps the extractions short.
  for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
    const std::string name = entry.path().filename().string();
    if (Contains(name, "_0002") || Contains(name, "_0012")) std::filesystem::remove(entry.path());
  }
  BackUp();
  test::WriteFileBytes(Folder() + "/Ww_0001", "changed since the backup");
  const std::string list = GetJobDirectoryPath(Root(), kFolder);
  const std::string namingTheJob = test::ReadFileBytes(list);
  std::vector<std::string> otherNames(kListSlotCount);
  otherNames[1] = "Mezzanine";
  otherNames[11] = "Canopy";
  const std::string notNamingTheJob = EncodeListSlotNames(otherNames);
  const auto before = Snapshot();
  // The other program holds its lock file throughout; the file takes the
  // job's lock file name when the job is to be open and gives it up after
  // each case, so that one program serves every case.
  const std::string lockFile = JobLockFilePathUnder(Root(), kFolder, 1);
  const std::string heldAside = Root() + "/Held.Lck";
  test::WriteFileBytes(heldAside, "");
  test::LockHolderProcess holder(heldAside, "18");
  ASSERT_TRUE(holder.Held());

  using Change = std::function<void(posix::FaultInjector&)>;
  const struct {
    const char* label;
    Change change;
    RestoreResult result;
    const char* reason;  // in the details, beside the list's path
  } cases[] = {
      {"the list names the job", [&](posix::FaultInjector&) { test::WriteFileBytes(list, namingTheJob); },
       RestoreResult::JobsInUse, nullptr},
      {"the list does not name the job",
       [&](posix::FaultInjector&) { test::WriteFileBytes(list, notNamingTheJob); }, RestoreResult::JobsInUse,
       nullptr},
      {"the list is missing", [&](posix::FaultInjector&) { std::filesystem::remove(list); },
       RestoreResult::Failed, "The file was not found."},
      {"the list cannot be opened",
       [&](posix::FaultInjector& f) {
         // Every open of the list after the next, however the restore
         // reaches it.
         // (The injector copies its watcher at each call: the count lives
         // beside it.)
         f.Watch(posix::Call::Open, [&f, &list, passed = std::make_shared<int>(0)](const std::string& path) {
           if (test::CallReachesFile(path, list) && (*passed)++ >= 1)
             f.Fail(posix::Call::Open, EIO, 1, 0, path);
         });
       },
       RestoreResult::Failed, "could not be determined"},
  };
  for (const auto& c : cases) {
    for (const bool fromBefore : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (fromBefore ? ", held from before" : ", held while it extracts"));
      test::WriteFileBytes(list, namingTheJob);
      RestoreOutcome outcome;
      {
        posix::FaultInjector faults;
        const auto holdAndChange = [&] {
          std::filesystem::rename(heldAside, lockFile);
          c.change(faults);
        };
        RestoreControl control;
        if (fromBefore) {
          holdAndChange();
        } else {
          control.PhaseChanged = [&](RestorePhase phase) {
            if (phase == RestorePhase::Restoring) holdAndChange();
          };
        }
        outcome = RestoreFolderFromArchive(ArchivePath(), 172, Root(), kFolder, "Shop", control);
      }
      EXPECT_EQ(outcome.Result, c.result) << outcome.Details;
      if (c.reason != nullptr) {
        EXPECT_TRUE(Contains(outcome.Details, list)) << outcome.Details;
        EXPECT_TRUE(Contains(outcome.Details, c.reason)) << outcome.Details;
      }
      ASSERT_TRUE(JobIsLocked(Root(), kFolder, 1));
      std::filesystem::rename(lockFile, heldAside);
      test::WriteFileBytes(list, namingTheJob);
      EXPECT_EQ(Snapshot(), before);
      ExpectNoLeftovers();
    }
  }
}

TEST_F(FolderBackupRestore, AnOlderArchiveIsUpgradedOnTheWayAndAJobThatCannotBeIsKeptAside) {
  const std::string archive = BackUpVersion120Folder();

  test::ScriptedUserMessages messages;
  messages.Answer(MessageButton::Ok);
  EXPECT_EQ(RestoreFolder(archive, Root(), kFolder, "Shop", 172, "1.72a"), RestoreResult::Done);
  ASSERT_EQ(messages.Texts().size(), 3u);
  EXPECT_TRUE(Contains(messages.Texts()[1], "Job Damaged in folder Shop could not be converted"));
  EXPECT_TRUE(Contains(messages.Texts()[1], UnconvertedJobFolderPath(Root(), kFolder, 2, 1)));
  EXPECT_EQ(messages.Texts()[2], "Folder \"Shop\" has been successfully restored.");

  const test::RecordWidths now{2, 2, 0, 12, 1, true};
  EXPECT_EQ(test::ReadFileBytes(Folder() + "/Ww_0001"),
            test::ItemFileBytes({test::RecordBytes(test::OldLine{}, now)}));
  EXPECT_FALSE(Exists(Folder() + "/WwA"));
  EXPECT_FALSE(Exists(Folder() + "/Ww_0002"));
  EXPECT_TRUE(Exists(UnconvertedJobFolderPath(Root(), kFolder, 2, 1) + "/WwB"));
  // The reason names the damaged file where the job stays, in the message
  // and in the note, not in the staging folders the restore and its upgrade
  // worked in.
  const std::string kept = UnconvertedJobFolderPath(Root(), kFolder, 2, 1) + "/WwB";
  const std::string note = test::ReadFileBytes(UnconvertedJobFolderPath(Root(), kFolder, 2, 1) + "/Job.Txt");
  for (const std::string& told : {messages.Texts()[1], note}) {
    EXPECT_TRUE(Contains(told, "the item file " + kept + " cannot be read")) << told;
    EXPECT_FALSE(Contains(told, ".Upgrading")) << told;
    EXPECT_FALSE(Contains(told, "Ww_0002")) << told;
  }
  // The jobs of before are gone: the archive replaced the folder.
  EXPECT_FALSE(Exists(Folder() + "/Types_0012"));
  ExpectNoLeftovers();
}

}  // namespace
}  // namespace kv
