// The whole-system backup before an installation: its archive name, what it
// leaves out, the question before an archive is replaced, and the outcomes.
#include "setup/whole_system_backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "files/file_variable.h"
#include "files/retrying_file_ops.h"
#include "hold/system_in_use.h"
#include "hold/system_removal_hold.h"
#include "platform/posix_io.h"
#include "setup/forms/whole_system_backup_dialogs.h"
#include "shared/number_text.h"
#include "store/folder_restore_lock.h"
#include "store/folder_swap_record.h"
#include "store/job_lists.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

std::tm LocalTime(int year, int month, int day, int weekday, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_wday = weekday;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(WholeSystemBackupName, TimeStampAndArchiveName) {
  struct Case {
    std::tm time;
    const char* stamp;
  } cases[] = {
      {LocalTime(2026, 12, 13, 0, 18, 32, 42), "SunDec13of2026at6_32_42_PM"},
      {LocalTime(2027, 1, 1, 5, 0, 5, 9), "FriJan1of2027at12_05_09_AM"},
      {LocalTime(2026, 7, 4, 6, 12, 0, 0), "SatJul4of2026at12_00_00_PM"},
      {LocalTime(2026, 3, 30, 1, 9, 7, 3), "MonMar30of2026at9_07_03_AM"},
  };
  for (const Case& c : cases) EXPECT_EQ(WholeSystemBackupTimeStamp(c.time), c.stamp);
  EXPECT_EQ(WholeSystemBackupArchiveName("1.72", cases[0].time),
            "Oru172BackupSunDec13of2026at6_32_42_PM.Zip");
  EXPECT_EQ(WholeSystemBackupArchiveName("1.7.1", cases[1].time),
            "Oru171BackupFriJan1of2027at12_05_09_AM.Zip");
}

TEST(WholeSystemBackupName, FilesLeftOut) {
  const std::pair<const char*, bool> cases[] = {
      {"Folders.Bak", true},  {"x.bak", true},          {"Estimate.Tmp", true}, {"a.TMP", true},
      {"Temp1qqq.Prn", true}, {"TEMPLATE.DAT", true},   {"temp", true},         {"Job_0012.Lck", true},
      {"Ww_0012", false},     {"Contemp.Txt", false},   {"Oru.Exe", false},     {"Tmp.0012", false},
      {"Bak.Txt", false},     {"Job_0012.Lock", false}, {"Ver.Txt", false},     {"Swap.Id", false},
      {"Swap.Id.Txt", false},
  };
  for (const auto& [name, leftOut] : cases) EXPECT_EQ(IsLeftOutOfWholeSystemBackup(name), leftOut) << name;
}

class WholeSystemBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir((system / "Data").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((system / "Data/Data_0001").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((system / "Oru64").c_str(), 0755), 0);
    WriteFileBytes(system / "Ver.Txt", "172\r\n1.72\r\n");
    WriteFileBytes(system / "Oru64/Oru64.Exe", std::string(5000, 'x'));
    WriteFileBytes(system / "Data/Data_0001/Ww_0001", "job bytes");
    WriteFileBytes(system / "Data/Data_0001/Job_0001.Lck", "");
    WriteFileBytes(system / "Data/Data_0001/Ww_0001.Bak", "old");
    WriteFileBytes(system / "Data/Temp3qqq.Prn", "print work");
    WriteFileBytes(system / "Estimate.Tmp", "work");
  }

  std::set<std::string> ArchivedFiles(const std::string& archivePath) {
    FolderArchiveReader reader(archivePath);
    reader.CheckEntries();
    std::set<std::string> files;
    for (const ArchiveEntry& entry : reader.Entries())
      if (!entry.IsFolder) files.insert(entry.Path);
    return files;
  }

  TempFolder system;
  TempFolder documents;
  ScriptedUserMessages messages;
};

// What the backup meets while it runs: a job held open elsewhere (its
// claim, a folder with the holder's lease open in it), setup's own holds at
// the system's root, and the folder of the programs' leases. None is the
// system's data, none is read, and the archive holds what it always did.
TEST_F(WholeSystemBackupTest, TheClaimsHeldWhileItRunsStayOut) {
  ASSERT_EQ(::unlink((system / "Data/Data_0001/Job_0001.Lck").c_str()), 0);
  {
    SystemInUseLock program;
    ASSERT_TRUE(program.HoldShared(system.Path()));
  }
  FileVariable job;
  ASSERT_TRUE(LockJob(system.Path(), 1, 1, job));
  ASSERT_TRUE(std::filesystem::is_directory(system / "Data/Data_0001/Job_0001.Lck"));
  SystemInstallationHold setup;
  ASSERT_EQ(setup.TakeFor(system.Path()), SystemWorkHold::Take::Held);
  const std::string name = "Oru172Backup.Zip";
  const WholeSystemBackupOutcome outcome = WriteWholeSystemArchive(system.Path(), documents.Path(), name);
  ASSERT_EQ(outcome.Result, WholeSystemBackupResult::Done) << outcome.Details;
  FolderArchiveReader reader(documents / name);
  reader.CheckEntries();
  std::set<std::string> entries;
  for (const ArchiveEntry& entry : reader.Entries()) entries.insert(entry.Path + (entry.IsFolder ? "/" : ""));
  EXPECT_EQ(entries, (std::set<std::string>{"Ver.Txt", "Oru64/", "Oru64/Oru64.Exe", "Data/",
                                            "Data/Data_0001/", "Data/Data_0001/Ww_0001"}));
}

TEST_F(WholeSystemBackupTest, ArchivesTheTreeWithoutWorkFilesAndReportsItsSize) {
  const std::string name = "Oru172Backup.Zip";
  const WholeSystemBackupOutcome outcome = WriteWholeSystemArchive(system.Path(), documents.Path(), name);
  ASSERT_EQ(outcome.Result, WholeSystemBackupResult::Done) << outcome.Details;
  EXPECT_EQ(ArchivedFiles(documents / name),
            (std::set<std::string>{"Ver.Txt", "Oru64/Oru64.Exe", "Data/Data_0001/Ww_0001"}));
  FolderArchiveReader reader(documents / name);
  EXPECT_TRUE(reader.Test());

  const long long size = static_cast<long long>(ReadFileBytes(documents / name).size());
  EXPECT_EQ(outcome.ArchiveBytes, size);
  ShowWholeSystemBackupOutcome(outcome, documents.Path(), name);
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Information);
  const std::string text = messages.Texts()[0];
  EXPECT_EQ(text.rfind("All files were successfully backed up to the following archive file:\r\n" + name +
                           "\r\n\r\nThe archive file was placed in this folder:\r\n" + documents.Path(),
                       0),
            0u);
  EXPECT_NE(text.find("occupies " + WholeNumberWithThousandSeparators(size) + " bytes."), std::string::npos);
}

// A restore from the archive gives back every file it holds byte for byte.
TEST_F(WholeSystemBackupTest, TheArchiveRestoresByteIdentical) {
  std::string binary;
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 7919) >> 3);
  WriteFileBytes(system / "Data/Data_0001/Ww_0002", binary);
  const std::string name = "Oru172Backup.Zip";
  const WholeSystemBackupOutcome outcome = WriteWholeSystemArchive(system.Path(), documents.Path(), name);
  ASSERT_EQ(outcome.Result, WholeSystemBackupResult::Done) << outcome.Details;

  TempFolder restored;
  FolderArchiveReader reader(documents / name);
  reader.CheckEntries();
  ASSERT_TRUE(reader.ExtractInto(restored.Path()));
  for (const char* file : {"Ver.Txt", "Oru64/Oru64.Exe", "Data/Data_0001/Ww_0001", "Data/Data_0001/Ww_0002"})
    EXPECT_EQ(ReadFileBytes(restored / file), ReadFileBytes(system / file)) << file;
}

TEST_F(WholeSystemBackupTest, AnExistingArchiveIsReplacedOnlyOnYes) {
  const std::string name = "Oru172BackupSunDec13of2026at6_32_42_PM.Zip";
  WriteFileBytes(documents / name, "first backup");

  messages.Answer(MessageButton::No);
  EXPECT_FALSE(ConfirmWholeSystemBackup(system.Path(), documents.Path(), name));
  EXPECT_EQ(ReadFileBytes(documents / name), "first backup");
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(messages.Texts()[0],
            "The system located at " + system.Path() +
                " is about to be backed up to the following archive file: \r\n" + name +
                "\r\n\r\nThe archive file is to be placed in this folder:\r\n" + documents.Path() +
                "\r\n\r\nHowever, " + name + " already exists in folder " + documents.Path() +
                ".\r\n\r\nDo you want to replace the existing archive with the new backup?");
  EXPECT_EQ(messages.Texts()[1], "The system located at " + system.Path() +
                                     " has NOT been backed up, and the existing " + documents / name +
                                     " archive  was left undisturbed.");

  messages.Clear();
  messages.Answer(MessageButton::Yes);
  EXPECT_TRUE(ConfirmWholeSystemBackup(system.Path(), documents.Path(), name));
  EXPECT_EQ(::access((documents / name).c_str(), F_OK), -1);
  EXPECT_EQ(messages.Shown().size(), 1u);
}

TEST_F(WholeSystemBackupTest, NoQuestionWhenNoArchiveOfThatName) {
  EXPECT_TRUE(ConfirmWholeSystemBackup(system.Path(), documents.Path(), "Oru172Backup.Zip"));
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(WholeSystemBackupTest, FailuresSayWhichStepFailedAndLeaveNoArchive) {
  // A destination that does not exist: the archive cannot be created.
  const WholeSystemBackupOutcome missing =
      WriteWholeSystemArchive(system.Path(), documents / "gone", "Oru172Backup.Zip");
  EXPECT_EQ(missing.Result, WholeSystemBackupResult::CreateFailed);
  ShowWholeSystemBackupOutcome(missing, documents / "gone", "Oru172Backup.Zip");

  // A link inside the system is never followed: the files cannot be added.
  ASSERT_EQ(::symlink("/etc", (system / "Data/elsewhere").c_str()), 0);
  const WholeSystemBackupOutcome link =
      WriteWholeSystemArchive(system.Path(), documents.Path(), "Oru172Backup.Zip");
  EXPECT_EQ(link.Result, WholeSystemBackupResult::AddFailed);
  EXPECT_EQ(::access((documents / "Oru172Backup.Zip").c_str(), F_OK), -1);
  ShowWholeSystemBackupOutcome(link, documents.Path(), "Oru172Backup.Zip");

  const std::vector<std::string> texts = messages.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rfind("An error occurred while opening (creating) the archive " +
                               documents / "gone/Oru172Backup.Zip" + ".",
                           0),
            0u);
  EXPECT_EQ(
      texts[1].rfind(
          "An error occurred while adding files to the archive " + documents / "Oru172Backup.Zip" + ".", 0),
      0u);
  for (const MessageRequest& shown : messages.Shown()) EXPECT_EQ(shown.kind, MessageKind::Error);
}

// The archive is flushed to the disk before it takes its name and its folder
// after; a flush that fails leaves no archive and says so.
TEST_F(WholeSystemBackupTest, TheArchiveReachesTheDiskOrTheBackupFails) {
  const std::string name = "Oru172Backup.Zip";
  {
    std::vector<std::string> calls;
    posix::FaultInjector faults;
    for (int i = 0; i < 4; ++i) {
      faults.Before(posix::Call::Sync, [&] { calls.push_back("sync"); });
      faults.Before(posix::Call::Rename, [&] { calls.push_back("rename"); });
    }
    const WholeSystemBackupOutcome outcome = WriteWholeSystemArchive(system.Path(), documents.Path(), name);
    ASSERT_EQ(outcome.Result, WholeSystemBackupResult::Done) << outcome.Details;
    EXPECT_EQ(calls, (std::vector<std::string>{"sync", "rename", "sync"}));
  }
  ASSERT_EQ(::unlink((documents / name).c_str()), 0);
  WholeSystemBackupOutcome failed;
  {
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Sync, EIO);
    failed = WriteWholeSystemArchive(system.Path(), documents.Path(), name);
  }
  EXPECT_EQ(failed.Result, WholeSystemBackupResult::AddFailed);
  EXPECT_NE(failed.Details.find("could not be flushed to the disk"), std::string::npos) << failed.Details;
  EXPECT_EQ(::access((documents / name).c_str(), F_OK), -1);
  EXPECT_TRUE(std::filesystem::is_empty(documents.Path()));
}

// Backups killed before left their unfinished archives in the archive folder,
// which here lies inside the system folder: the next backup there removes
// them (in the form earlier releases left too), packs none of them, and
// reports the size of the archive it wrote.
TEST_F(WholeSystemBackupTest, UnfinishedArchivesOfKilledBackupsGoAndAreNeverPacked) {
  const std::string folder = system / "Backups";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::vector<std::string> killed = {".Oru172BackupMonJan5of2026at9_00_00_AM.Zip.~0123abcd.tmp.Ab12Cd",
                                           ".Oru172BackupTueJan6of2026at9_00_00_AM.Zip.~89abcdef.tmp",
                                           ".Oru172Backup.Zip.~00ff00ff.tmp"};
  for (const std::string& name : killed) WriteFileBytes(folder + "/" + name, "PK half an archive");
  // Another program's crash-safe save left this one: not ours to remove,
  // but not data either.
  WriteFileBytes(system / "Data/Data_0001/.Ww_0001.~0a0b0c0d.tmp", "half a job file");
  WriteFileBytes(folder + "/.Notes.Txt.~0a0b0c0d.tmp.Zz9Zz9", "someone else's");
  // A backup still writing holds its file: it stays.
  const std::string running = ".Oru172BackupWedJan7of2026at9_00_00_AM.Zip.~11111111.tmp";
  WriteFileBytes(folder + "/" + running, "PK being written");
  FileVariable held(FileKind::Untyped);
  AssignFile(held, folder + "/" + running);
  {
    ScopedOpenMode mode(kOpenModeExclusiveReadWrite);
    ResetWithRetries(held, 1);
  }
  const std::string name = "Oru172Backup.Zip";
  const WholeSystemBackupOutcome outcome = WriteWholeSystemArchive(system.Path(), folder, name);
  CloseFileWithRetries(held);
  ASSERT_EQ(outcome.Result, WholeSystemBackupResult::Done) << outcome.Details;
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) left.insert(entry.path().filename());
  EXPECT_EQ(left, (std::set<std::string>{name, ".Notes.Txt.~0a0b0c0d.tmp.Zz9Zz9", running}));
  EXPECT_EQ(ArchivedFiles(folder + "/" + name),
            (std::set<std::string>{"Ver.Txt", "Oru64/Oru64.Exe", "Data/Data_0001/Ww_0001"}));
  EXPECT_EQ(outcome.ArchiveBytes, static_cast<std::int64_t>(std::filesystem::file_size(folder + "/" + name)));
}

// What a restore or upgrade keeps beside a folder would, restored on another
// computer, stand beside a folder it does not belong to. What a killed one
// left is put right first, as the next opening would; what one that runs
// elsewhere holds is left out; a folder that is not in its place fails the
// backup, naming it, and nothing is moved.
TEST_F(WholeSystemBackupTest, WhatARestoreOrUpgradeLeftBesideAFolderStaysOut) {
  const std::string root = system.Path();
  const auto makeFolder = [](const std::string& folder, const std::string& job) {
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    WriteFileBytes(folder + "/Ww_0001", job);
  };
  // Folder 2: a restore killed after its swap left the spare copy, its
  // staging folder and its lock file, which nobody holds.
  makeFolder(GetFolderDirectory(root, 2), "restored job");
  makeFolder(UpgradedFolderPath(root, 2), "the spare copy");
  makeFolder(GetFolderDirectory(FolderRestoreStagingRoot(root, 2), 2), "half extracted");
  WriteFileBytes(FolderRestoreLockPath(root, 2), "");
  // Folder 3: a restore that runs on another computer holds the lock, its
  // copy and record beside the folder.
  makeFolder(GetFolderDirectory(root, 3), "folder 3 job");
  makeFolder(UpgradedFolderPath(root, 3), "being swapped in");
  // The swap has marked the folder in place; the mark stays out with the
  // lock files.
  MarkFolderForSwap(GetFolderDirectory(root, 3), NewFolderSwapMark());
  WriteFileBytes(FolderSwapRecordPath(root, 3), "record of a swap that runs");
  FolderRestoreLock restoreLock;
  ASSERT_TRUE(LockFolderRestore(root, 3, restoreLock));
  // Folder 5: a killed restore kept the jobs an old archive's upgrade set
  // aside in its staging folder, and said so: they stay and go along.
  makeFolder(GetFolderDirectory(root, 5), "folder 5 job");
  const std::string setAside = UnconvertedJobFolderPath(FolderRestoreStagingRoot(root, 5), 5, 1, 1);
  makeFolder(setAside, "set aside");
  // Folder 4: another user's upgrade staging folder, which a clearing moved
  // aside; it is kept from this user, and stays.
  makeFolder(GetFolderDirectory(root, 4), "folder 4 job");
  const std::string othersMark = NewFolderSwapMark();
  const std::string othersAside = FolderUpgradeStagingRoot(root, 4) + "." + othersMark;
  makeFolder(GetFolderDirectory(othersAside, 4), "another user's copy");
  posix::FaultInjector faults;
  faults.Fail(posix::Call::Open, EACCES, 1 << 30, 0, othersMark);

  const std::string name = "Oru172Backup.Zip";
  const WholeSystemBackupOutcome outcome = WriteWholeSystemArchive(root, documents.Path(), name);
  ASSERT_EQ(outcome.Result, WholeSystemBackupResult::Done) << outcome.Details;
  const std::string setAsideInArchive = setAside.substr(root.size() + 1) + "/Ww_0001";
  EXPECT_EQ(ArchivedFiles(documents / name),
            (std::set<std::string>{"Ver.Txt", "Oru64/Oru64.Exe", "Data/Data_0001/Ww_0001",
                                   "Data/Data_0002/Ww_0001", "Data/Data_0003/Ww_0001",
                                   "Data/Data_0004/Ww_0001", "Data/Data_0005/Ww_0001", setAsideInArchive}));
  EXPECT_TRUE(std::filesystem::exists(othersAside));
  // The killed restore's leftovers went; the running one's are untouched.
  for (const std::string& gone :
       {UpgradedFolderPath(root, 2), FolderRestoreStagingRoot(root, 2), FolderRestoreLockPath(root, 2)})
    EXPECT_FALSE(std::filesystem::exists(gone)) << gone;
  EXPECT_EQ(ReadFileBytes(GetFolderDirectory(root, 2) + "/Ww_0001"), "restored job");
  EXPECT_EQ(ReadFileBytes(UpgradedFolderPath(root, 3) + "/Ww_0001"), "being swapped in");
  EXPECT_EQ(ReadFileBytes(FolderSwapRecordPath(root, 3)), "record of a swap that runs");

  // Folder 3 between the two renames of that restore: not in its place.
  std::filesystem::rename(GetFolderDirectory(root, 3), ReplacedFolderPath(root, 3));
  ASSERT_EQ(::unlink((documents / name).c_str()), 0);
  const WholeSystemBackupOutcome failed = WriteWholeSystemArchive(root, documents.Path(), name);
  UnlockFolderRestore(restoreLock);
  EXPECT_EQ(failed.Result, WholeSystemBackupResult::AddFailed);
  EXPECT_EQ(failed.Details.rfind("The folder " + GetFolderDirectory(root, 3) + " is not in its place while " +
                                     UpgradedFolderPath(root, 3),
                                 0),
            0u)
      << failed.Details;
  EXPECT_TRUE(std::filesystem::is_empty(documents.Path()));
  EXPECT_EQ(ReadFileBytes(ReplacedFolderPath(root, 3) + "/Ww_0001"), "folder 3 job");
  EXPECT_EQ(ReadFileBytes(UpgradedFolderPath(root, 3) + "/Ww_0001"), "being swapped in");
}

// A swap's mark stays out only at the top of a folder of the data tree; a
// user's file of that name anywhere else goes along.
TEST_F(WholeSystemBackupTest, OnlyTheMarkOfASwapAtAFoldersTopStaysOut) {
  MarkFolderForSwap(system / "Data/Data_0001", NewFolderSwapMark());
  ASSERT_EQ(::mkdir((system / "Data/Data_0001/Drawings").c_str(), 0755), 0);
  for (const char* name : {"Swap.Id", "Oru64/Swap.Id", "Data/Swap.Id", "Data/Data_0001/Drawings/Swap.Id"})
    WriteFileBytes(system / name, "a user's file");
  const std::string name = "Oru172Backup.Zip";
  const WholeSystemBackupOutcome outcome = WriteWholeSystemArchive(system.Path(), documents.Path(), name);
  ASSERT_EQ(outcome.Result, WholeSystemBackupResult::Done) << outcome.Details;
  EXPECT_EQ(ArchivedFiles(documents / name),
            (std::set<std::string>{"Ver.Txt", "Oru64/Oru64.Exe", "Data/Data_0001/Ww_0001", "Swap.Id",
                                   "Oru64/Swap.Id", "Data/Swap.Id", "Data/Data_0001/Drawings/Swap.Id"}));
}

// Files that saves rename over their names while every listing is made (a
// listing may then miss a file under both its names, as tmpfs does): the
// data root's folder list and a job's settings file are looked up by their
// names and go along.
TEST_F(WholeSystemBackupTest, FilesRenamedOverAmidEveryListingAreInTheArchive) {
  const std::string root = system.Path();
  std::vector<std::string> jobs(kListSlotCount);
  jobs[0] = "Bridge";
  WriteFileBytes(GetJobDirectoryPath(root, 1), EncodeListSlotNames(jobs));
  const std::string folders = GetFolderListPath(root);
  const std::string grades = GetJobGradesPath(root, 1, 1);
  WriteFileBytes(folders, "the folder list");
  WriteFileBytes(grades, "the job's grades");
  const std::string name = "Oru172Backup.Zip";
  WholeSystemBackupOutcome outcome;
  {
    posix::FaultInjector faults;
    for (int i = 0; i < 100; ++i)
      faults.AmidListing([&] {
        for (const std::string& path : {folders, grades}) {
          WriteFileBytes(path + ".~save.tmp", ReadFileBytes(path));
          std::filesystem::rename(path + ".~save.tmp", path);
        }
      });
    outcome = WriteWholeSystemArchive(root, documents.Path(), name);
  }
  ASSERT_EQ(outcome.Result, WholeSystemBackupResult::Done) << outcome.Details;
  const std::set<std::string> archived = ArchivedFiles(documents / name);
  for (const std::string& path : {folders, grades})
    EXPECT_EQ(archived.count(path.substr(root.size() + 1)), 1u) << path;
}

TEST_F(WholeSystemBackupTest, ACancelledBackupLeavesNoArchiveAndSaysNothing) {
  std::atomic<bool> cancel{true};
  ArchiveControl control;
  control.Cancel = &cancel;
  const WholeSystemBackupOutcome outcome =
      WriteWholeSystemArchive(system.Path(), documents.Path(), "Oru172Backup.Zip", control);
  EXPECT_EQ(outcome.Result, WholeSystemBackupResult::Cancelled);
  EXPECT_EQ(::access((documents / "Oru172Backup.Zip").c_str(), F_OK), -1);
  ShowWholeSystemBackupOutcome(outcome, documents.Path(), "Oru172Backup.Zip");
  EXPECT_TRUE(messages.Shown().empty());
}

TEST(WholeNumberText, ThousandSeparators) {
  const std::pair<long long, const char*> cases[] = {
      {0, "0"},         {999, "999"}, {1000, "1,000"}, {123456, "123,456"}, {1234567, "1,234,567"},
      {-1234, "-1,234"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(WholeNumberWithThousandSeparators(value), text);
}

}  // namespace
}  // namespace kv::test
