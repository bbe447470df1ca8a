// Saving and loading a job's lines: the bytes of the files, entry order kept
// across several types, what a save removes, and saves cut short by a failure
// or by a crash at any step, after which the job reads whole, old or new.
#include "store/job_save.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <cerrno>
#include <functional>
#include <iostream>
#include <map>

#include "files/file_folder_ops.h"
#include "platform/posix_io.h"
#include "shared/kv_error.h"
#include "store/data_tree.h"
#include "store/helpers/store_fixtures.h"
#include "store/item_record_codec.h"
#include "store/job_files.h"
#include "store/job_locks.h"
#include "store/job_paths.h"
#include "support/bindfs_mount.h"
#include "support/fake_sleeper.h"
#include "support/folder_directory.h"
#include "support/required_tools.h"
#include "support/scripted_user_messages.h"
#include "support/stat_fault_sweep.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using test::ChangedJobLines;
using test::SampleJobLines;
using test::StoreLine;

TTypesPresent AllTypes() {
  TTypesPresent all;
  all.fill(true);
  return all;
}

TTypesPresent TypesOf(const TMaterialList& lines) {
  TTypesPresent types{};
  for (const TMaterialItem& line : lines) types[static_cast<std::size_t>(line.MaterialType)] = true;
  return types;
}

// The bytes of an item file holding these lines, as the codec writes them.
std::string ItemFileBytes(const TMaterialList& lines, int type) {
  int count = 0;
  std::string records;
  for (TMaterialItem line : lines) {
    if (line.MaterialType != type) continue;
    ++count;
    EncodeMaterialItemRecord(type, line, records);
  }
  return std::string{static_cast<char>(count >> 8), static_cast<char>(count & 0xFF)} + records;
}

// Every file in the folder with its bytes.
std::map<std::string, std::string> FolderContent(const std::string& folder) {
  std::map<std::string, std::string> content;
  for (const FolderEntry& entry : ListFolderEntries(folder))
    if (!entry.isFolder) content[entry.name] = test::ReadFileBytes(folder + "/" + entry.name);
  return content;
}

class JobSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForceDirectoriesWithRetries(root_.Path() + "/Data");
    test::CreateFolderDirectory(root_.Path(), 7);
    dir_ = GetFolderDirectory(root_.Path(), 7);
  }
  void TearDown() override { SetJobSaveStepHook({}); }

  void Save(TMaterialList lines, TTypesPresent& before, const TTypesPresent& rewrite = AllTypes()) {
    SaveJobMaterialFiles(root_.Path(), 7, 12, 'E', lines, static_cast<int>(lines.size()), before, rewrite);
  }
  void SaveSample() {
    TTypesPresent before{};
    Save(SampleJobLines(), before);
  }
  TMaterialList Load(TMaterialLineCount* counts = nullptr) {
    TMaterialList lines;
    int count = -1;
    TMaterialLineCount lineCounts{};
    LoadJobMaterialFiles(root_.Path(), 7, 12, lines, count, lineCounts);
    EXPECT_EQ(count, static_cast<int>(lines.size()));
    if (counts) *counts = lineCounts;
    return lines;
  }
  void Put(const std::string& leaf) { test::WriteFileBytes(dir_ + "/" + leaf, "x"); }

  // The sample job, sorted since it was saved: a save of new lines replaces
  // its files, removes the bar file and the sorted files.
  void SaveSortedSample() {
    SaveSample();
    Put("WwS_0012");
    Put("ItmQuan_0012");
  }
  void SaveChanged() {
    TTypesPresent types = TypesOf(SampleJobLines());
    Save(ChangedJobLines(), types);
  }
  // What the next user to open the job does: lock it (which finishes an
  // interrupted save and removes what saves left behind), then let it go.
  void OpenAndCloseJob(const std::string& trace) {
    FileVariable lock;
    ASSERT_TRUE(LockJob(root_.Path(), 7, 12, lock)) << trace;
    EXPECT_NO_THROW(CompleteInterruptedJobSave(root_.Path(), 7, 12)) << trace;
    TFolderAndJobCombo record;
    record.Folder.Index = 7;
    record.Job.Index = 12;
    UnlockJob(record, lock);
  }
  // Puts the folder back as it was, byte for byte, nothing else in it.
  void RestoreFolder(const std::map<std::string, std::string>& content) {
    for (const FolderEntry& entry : ListFolderEntries(dir_))
      if (!entry.isFolder) DeleteFileVerified(dir_ + "/" + entry.name, true);
    for (const auto& [name, bytes] : content) test::WriteFileBytes(dir_ + "/" + name, bytes);
  }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
  std::string dir_;
};

TEST_F(JobSaveTest, SeveralTypesSaveAsTheFilesSayAndReloadInEntryOrder) {
  TTypesPresent before{};
  TMaterialList lines = SampleJobLines();
  lines[1].Sequence = "A";
  Save(lines, before);
  EXPECT_EQ(before, TypesOf(lines));

  const std::map<std::string, std::string> files = FolderContent(dir_);
  EXPECT_EQ(files.at("Unsort_0012"), std::string({1, 10, 1, 13, 10}));
  EXPECT_EQ(files.at("Types_0012"), "E100000000100100000000000");
  EXPECT_EQ(files.at("Ww_0012"), ItemFileBytes(lines, kTypeW));
  EXPECT_EQ(files.at("Ww_0012").substr(0, 2), std::string("\x00\x02", 2));
  EXPECT_EQ(files.at("Pl_0012"), ItemFileBytes(lines, kTypePlate));
  EXPECT_EQ(files.at("Bb_0012"), ItemFileBytes(lines, kTypeBar));
  // Nothing else: no staging, no journal.
  EXPECT_EQ(files.size(), 6u) << "Directry and the five job files";

  TMaterialLineCount counts{};
  const TMaterialList loaded = Load(&counts);
  TMaterialList expected = SampleJobLines();
  expected[1].Sequence = "A";
  EXPECT_EQ(loaded, expected);
  EXPECT_EQ(counts[kTypeW], 2);
  EXPECT_EQ(counts[kTypePlate], 2);
  EXPECT_EQ(counts[kTypeBar], 1);
  EXPECT_EQ(counts[kTypeAngle], 0);
}

TEST_F(JobSaveTest, SavingAnEmptiedJobRemovesWhatItMust) {
  SaveSample();
  // The job was sorted and nested since.
  for (const char* leaf : {"WwS_0012", "PlS_0012", "ItmQuan_0012", "Linnest_0012", "Plates_0012.Nst"})
    Put(leaf);
  Put("LenVals._0012");
  ASSERT_EQ(GetJobProcessingState(root_.Path(), 7, 12), kJobNested);

  TTypesPresent before = TypesOf(SampleJobLines());
  Save({}, before);
  const std::map<std::string, std::string> files = FolderContent(dir_);
  EXPECT_EQ(files.count("Unsort_0012"), 0u);
  EXPECT_EQ(files.at("Types_0012"), "E000000000000000000000000");
  for (const char* gone : {"Ww_0012", "Pl_0012", "Bb_0012", "WwS_0012", "PlS_0012", "ItmQuan_0012",
                           "Linnest_0012", "Plates_0012.Nst"})
    EXPECT_EQ(files.count(gone), 0u) << gone;
  EXPECT_EQ(files.count("LenVals._0012"), 1u) << "settings are not the lines' files";
  EXPECT_EQ(before, TTypesPresent{});
  EXPECT_TRUE(Load().empty());
  EXPECT_EQ(GetJobProcessingState(root_.Path(), 7, 12), kJobNotProcessed);
}

TEST_F(JobSaveTest, SortedJobLosesItsSortedFilesAndAVanishedTypeItsItemFile) {
  SaveSample();
  Put("WwS_0012");
  Put("ItmQuan_0012");
  TMaterialList lines = SampleJobLines();
  lines.erase(lines.begin() + 3);  // the only bar
  TTypesPresent before = TypesOf(SampleJobLines());
  Save(lines, before);
  const std::map<std::string, std::string> files = FolderContent(dir_);
  EXPECT_EQ(files.count("Bb_0012"), 0u);
  EXPECT_EQ(files.count("WwS_0012"), 0u);
  EXPECT_EQ(files.count("ItmQuan_0012"), 0u);
  EXPECT_EQ(files.at("Unsort_0012"), std::string({1, 10, 1, 10}));
  EXPECT_EQ(Load(), lines);
}

TEST_F(JobSaveTest, OnlyTheChosenTypesItemFilesAreRewritten) {
  SaveSample();
  const std::string barFile = test::ReadFileBytes(dir_ + "/Bb_0012");
  TMaterialList lines = SampleJobLines();
  lines[1].Remarks = "standardized";
  TTypesPresent before = TypesOf(lines);
  TTypesPresent platesOnly{};
  platesOnly[kTypePlate] = true;
  Save(lines, before, platesOnly);
  EXPECT_EQ(test::ReadFileBytes(dir_ + "/Pl_0012"), ItemFileBytes(lines, kTypePlate));
  EXPECT_EQ(test::ReadFileBytes(dir_ + "/Bb_0012"), barFile);
  EXPECT_EQ(Load(), lines);
}

TEST_F(JobSaveTest, LineThatCannotBeStoredChangesNoFile) {
  SaveSample();
  const auto before = FolderContent(dir_);
  TMaterialList lines = SampleJobLines();
  lines[3].Desc2 = 300;  // a bar's width is one byte
  TTypesPresent types = TypesOf(lines);
  try {
    Save(lines, types);
    FAIL() << "an out-of-range line was saved";
  } catch (const KvError& error) {
    EXPECT_EQ(error.Message().rfind("Line 4 cannot be saved.", 0), 0u) << error.Message();
  }
  EXPECT_EQ(FolderContent(dir_), before);

  TMaterialList wrongType = {StoreLine(kTypeW, "B1", 1, 10)};
  wrongType[0].MaterialType = 25;
  EXPECT_THROW(Save(wrongType, types), KvError);
  EXPECT_EQ(FolderContent(dir_), before);
}

TEST_F(JobSaveTest, FailureWhileStagingLeavesTheOldJob) {
  SaveSample();
  const auto before = FolderContent(dir_);
  {
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Rename, EIO, 1000, 0, "/.Types_0012.Sav");
    TTypesPresent types = TypesOf(SampleJobLines());
    EXPECT_THROW(Save(ChangedJobLines(), types), KvError);
    EXPECT_EQ(types, TypesOf(SampleJobLines()));
  }
  EXPECT_EQ(FolderContent(dir_), before);
  EXPECT_EQ(Load(), SampleJobLines());
}

TEST_F(JobSaveTest, FailureAfterTheJournalIsCompletedByTheNextHolder) {
  SaveSample();
  {
    posix::FaultInjector faults;
    // The item files are put in place after the entry-order and type files:
    // failing there leaves the folder half old, half new.
    faults.Fail(posix::Call::Rename, EIO, 1000, 0, "/Ww_0012.Sav");
    TTypesPresent types = TypesOf(SampleJobLines());
    EXPECT_THROW(Save(ChangedJobLines(), types), KvError);
  }
  EXPECT_TRUE(FileExists(JobSaveJournalPath(root_.Path(), 7, 12)).Present());
  EXPECT_EQ(test::ReadFileBytes(dir_ + "/Types_0012"), "E100000000100010000000000");

  // Taking the lock completes the save before anybody reads the job.
  FileVariable lock;
  ASSERT_TRUE(LockJob(root_.Path(), 7, 12, lock));
  EXPECT_FALSE(FileExists(JobSaveJournalPath(root_.Path(), 7, 12)).Present());
  const std::map<std::string, std::string> files = FolderContent(dir_);
  EXPECT_EQ(files.count("Bb_0012"), 0u);
  EXPECT_EQ(files.count("Ww_0012.Sav"), 0u);
  EXPECT_EQ(Load(), ChangedJobLines());
  TFolderAndJobCombo record;
  record.Folder.Index = 7;
  record.Job.Index = 12;
  UnlockJob(record, lock);
}

// A server that keeps open files refuses to replace one that another
// computer holds open (a backup reading it), and its client (smbnetfs) tells
// that as EEXIST. On a place other computers reach, the save waits for the
// hold to pass and finishes; on a local disk EEXIST means what it says and
// is told at once, naming the files, with the journal left for the next
// holder of the job.
TEST(JobSaveOverAHeldFile, AShareRefusingToReplaceIsWaitedForAndALocalRefusalIsToldAtOnce) {
  test::TempFolder local;
  test::TempFolder views;
  test::BindfsMount view(local.Path(), views / "view");
  if (!view.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view.SkipReason());
  const struct {
    const char* place;
    std::string root;
    bool saved;
  } cases[] = {
      {"a local disk", local / "here", false},
      {"a FUSE client's mount", view.Path() + "/there", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place);
    test::FakeSleeper sleeper;
    ForceDirectoriesWithRetries(c.root + "/Data");
    test::CreateFolderDirectory(c.root, 7);
    TTypesPresent before{};
    TMaterialList lines = SampleJobLines();
    SaveJobMaterialFiles(c.root, 7, 12, 'E', lines, static_cast<int>(lines.size()), before, AllTypes());
    sleeper.Clear();
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Rename, EEXIST, 1, 0, "/Types_0012.Sav");
    TMaterialList changed = ChangedJobLines();
    const auto save = [&] {
      SaveJobMaterialFiles(c.root, 7, 12, 'E', changed, static_cast<int>(changed.size()), before, AllTypes());
    };
    if (c.saved) {
      EXPECT_NO_THROW(save());
      EXPECT_EQ(sleeper.Count(), 1);
      EXPECT_FALSE(FileExists(JobSaveJournalPath(c.root, 7, 12)).Present());
      EXPECT_EQ(test::ReadFileBytes(GetJobTypesPath(c.root, 7, 12)), "E100000000100010000000000");
    } else {
      try {
        save();
        ADD_FAILURE() << "saved over a refusal that cannot pass";
      } catch (const KvError& e) {
        EXPECT_NE(std::string(e.what()).find("could not be renamed to " + GetJobTypesPath(c.root, 7, 12)),
                  std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("File exists"), std::string::npos) << e.what();
      }
      EXPECT_EQ(sleeper.Count(), 0);
      EXPECT_TRUE(FileExists(JobSaveJournalPath(c.root, 7, 12)).Present());
    }
  }
}

// One look of each kind failing alone, with an error that passes and with
// one that does not: a save ends as a clean one did, or raises naming a file
// with the job as it was, or with a journal the next holder completes.
TEST_F(JobSaveTest, EachLookFailingOnceEndsAsACleanSaveOrRaisesNamingAFile) {
  SaveSortedSample();
  for (const int error : {EIO, EACCES}) {
    const test::StatSweepCounts counts = test::SweepEachLookFailingOnce(
        root_.Path(), error, [&] { SaveChanged(); }, {.complete = [&] { OpenAndCloseJob("completion"); }});
    if (error == EIO) {
      EXPECT_EQ(counts.errors + counts.completed, 0);
    }
    std::cout << "save: " << counts.cases << " of " << counts.looks << " looks failing once with "
              << posix::ErrorText(error) << ", " << counts.errors << " refused, " << counts.completed
              << " completed by the next holder\n";
  }
}

// The same for opening a job whose last save was cut short after its
// journal: taking the lock completes the save, and the lines are read. The
// looks at the lock file and at the folder's restore lock are among them,
// the look after the lock is had (does the name still lead to the file
// held?) too: an opening refused says so naming the file. A lock file that
// cannot be deleted as the job is closed stays behind, closed and free.
TEST_F(JobSaveTest, EachLookFailingOnceEndsAsACleanOpeningOrRaisesNamingAFile) {
  SaveSample();
  {
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Rename, EIO, 1000, 0, "/Ww_0012.Sav");
    TTypesPresent types = TypesOf(SampleJobLines());
    ASSERT_THROW(Save(ChangedJobLines(), types), KvError);
  }
  const auto open = [&] {
    test::ScriptedUserMessages messages;
    messages.AnswerAllWithDefault();
    FileVariable lock;
    if (!LockJob(root_.Path(), 7, 12, lock)) {
      EXPECT_EQ(messages.Texts().size(), 1u);
      throw KvError(messages.Texts().empty() ? std::string("Job could not be locked.") : messages.Texts()[0]);
    }
    TFolderAndJobCombo record;
    record.Folder.Index = 7;
    record.Job.Index = 12;
    try {
      if (Load() != ChangedJobLines()) throw KvError("Other lines read from " + dir_ + "/");
    } catch (...) {
      UnlockJob(record, lock);
      throw;
    }
    UnlockJob(record, lock);
  };
  const std::string lockFile = "Data/Data_0007/Job_0012.Lck";
  const auto aFreeLockFileLeft = [&](const test::FileTree& clean, const test::FileTree& got) {
    test::FileTree withoutIt = got;
    if (withoutIt.erase(lockFile) != 1 || withoutIt != clean) return false;
    OpenAndCloseJob("after a lock file was left");
    return true;
  };
  for (const int error : {EIO, EACCES}) {
    const test::StatSweepCounts counts = test::SweepEachLookFailingOnce(
        root_.Path(), error, open,
        {.acceptedOtherwise = aFreeLockFileLeft, .complete = [&] { OpenAndCloseJob("completion"); }});
    if (error == EIO) {
      EXPECT_EQ(counts.errors + counts.completed + counts.otherwise, 0);
    }
    std::cout << "open: " << counts.cases << " of " << counts.looks << " looks failing once with "
              << posix::ErrorText(error) << ", " << counts.errors << " refused, " << counts.completed
              << " completed by the next holder, " << counts.otherwise << " left a free lock file\n";
  }
}

// One fault of the system at each call of a save in turn. The save either
// completes, and the folder is the new job, or raises; either way the next
// holder of the job finds the old job or the new one, byte for byte, with no
// staged, journal or temporary file left: never a mix.
struct SystemFault {
  const char* name;
  posix::Call call;
  std::function<void(posix::FaultInjector&, int position)> inject;
};

const SystemFault kSystemFaults[] = {
    {"failing stat (EIO, or ESTALE on a network share)", posix::Call::Status,
     [](posix::FaultInjector& f, int position) { f.Fail(posix::Call::Status, EIO, 1, position); }},
    {"rename acknowledged, not done", posix::Call::Rename,
     [](posix::FaultInjector& f, int position) { f.Pretend(posix::Call::Rename, 1, position); }},
    {"delete acknowledged, not done", posix::Call::Unlink,
     [](posix::FaultInjector& f, int position) { f.Pretend(posix::Call::Unlink, 1, position); }},
};

TEST_F(JobSaveTest, OneSystemFaultAtAnyCallLeavesTheOldJobOrTheNewOne) {
  SaveSortedSample();
  const auto oldJob = FolderContent(dir_);
  SaveChanged();
  const auto newJob = FolderContent(dir_);
  ASSERT_NE(oldJob, newJob);

  for (const SystemFault& fault : kSystemFaults) {
    RestoreFolder(oldJob);
    int positions = 0;
    {
      posix::FaultInjector counter;
      SaveChanged();
      positions = counter.Calls(fault.call);
    }
    ASSERT_GT(positions, 0) << fault.name;
    for (int position = 0; position < positions; ++position) {
      RestoreFolder(oldJob);
      bool completed = false;
      {
        posix::FaultInjector faults;
        fault.inject(faults, position);
        try {
          SaveChanged();
          completed = true;
        } catch (const KvError&) {
        }
      }
      if (completed) {
        EXPECT_EQ(FolderContent(dir_), newJob) << fault.name << " at call " << position;
      }
      OpenAndCloseJob(std::string(fault.name) + " at call " + std::to_string(position));
      const auto after = FolderContent(dir_);
      EXPECT_TRUE(after == oldJob || after == newJob)
          << fault.name << " at call " << position << " left a mix";
    }
  }
}

// The next holder finishing a save cut short after its journal meets the same
// faults: it completes the save or raises with the journal kept, and the
// holder after it completes it. Leftovers of earlier crashes go with it.
TEST_F(JobSaveTest, FinishingAnInterruptedSaveSurvivesOneSystemFaultAtAnyCall) {
  SaveSortedSample();
  const auto oldJob = FolderContent(dir_);
  SaveChanged();
  const auto newJob = FolderContent(dir_);
  RestoreFolder(oldJob);
  {
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Rename, EIO, 1000, 0, "/Ww_0012.Sav");
    EXPECT_THROW(SaveChanged(), KvError);
  }
  ASSERT_TRUE(FileExists(JobSaveJournalPath(root_.Path(), 7, 12)).Present());
  // What kills during staging leave: temporary files of staged copies and of the journal.
  Put(".Bb_0012.Sav.~0badf00d.tmp");
  Put(".SaveJrnl_0012.~12345678.tmp");
  Put("Bb_0012.Sav");
  const auto interrupted = FolderContent(dir_);

  for (const SystemFault& fault : kSystemFaults) {
    RestoreFolder(interrupted);
    int positions = 0;
    {
      posix::FaultInjector counter;
      EXPECT_TRUE(CompleteInterruptedJobSave(root_.Path(), 7, 12));
      positions = counter.Calls(fault.call);
    }
    ASSERT_EQ(FolderContent(dir_), newJob) << fault.name;
    for (int position = 0; position < positions; ++position) {
      RestoreFolder(interrupted);
      {
        posix::FaultInjector faults;
        fault.inject(faults, position);
        try {
          CompleteInterruptedJobSave(root_.Path(), 7, 12);
        } catch (const KvError&) {
          EXPECT_TRUE(FileExists(JobSaveJournalPath(root_.Path(), 7, 12)).Present())
              << fault.name << " at call " << position << ": raised without its journal";
        }
      }
      OpenAndCloseJob(std::string(fault.name) + " at call " + std::to_string(position));
      EXPECT_EQ(FolderContent(dir_), newJob) << fault.name << " at call " << position;
    }
  }
}

// Opening a job removes what its saves and nests left behind, and nothing
// else: what belongs to another job is somebody else's business, and staged
// copies stay while a journal needs them. Every crash-safe save of a job's
// file counts (a pricing run rewrites the item files, a killed nest leaves
// its work files), not only the saves of its lines.
TEST_F(JobSaveTest, OpeningAJobRemovesOnlyWhatItsSavesAndNestsLeftBehind) {
  SaveSample();
  const auto saved = FolderContent(dir_);
  for (const char* leftover :
       {".Ww_0012.Sav.~0123abcd.tmp", ".Unsort_0012.Sav.~ffffffff.tmp", "Types_0012.Sav",
        ".SaveJrnl_0012.~00000000.tmp", ".Ww_0012.~89abcdef.tmp", ".LenVals._0012.~0123abcd.tmp",
        ".Plates_0012.Nst.~0123abcd.tmp", "1523070_Plate-_0012.Wip", "1523070_Plate-_0012.Bst",
        "1523070_Plate-_0012.Non", "1523070_Stocks._0012", ".1523070_Stocks._0012.~0123abcd.tmp"})
    Put(leftover);
  const char* kept[] = {
      ".Ww_0013.Sav.~0123abcd.tmp", ".Ww_0013.~0123abcd.tmp",    ".Ww_0012.Sav.~0123ABCD.tmp",
      ".Ww_0012.Sav.~0123abc.tmp",  "Ww_0012.Sav.~0123abcd.tmp", "Ww_0013.Sav",
      ".Ww_00123.~0123abcd.tmp",    "1523070_Plate-_0013.Wip",   "1523070_7680",
      "_Plate-_0012.Wip",           "1523070_Plate-_0012.Txt",   ".Grades.Def.~0123abcd.tmp"};
  for (const char* other : kept) Put(other);
  auto expected = saved;
  for (const char* other : kept) expected[other] = "x";

  OpenAndCloseJob("opening");
  EXPECT_EQ(FolderContent(dir_), expected);

  const std::string journal = JobSaveJournalPath(root_.Path(), 7, 12);
  test::WriteFileBytes(journal, "Kelvatro job save\r\nR Types_0012\r\nEnd\r\n");
  Put("Types_0012.Sav");
  RemoveAbandonedJobSaveFiles(root_.Path(), 7, 12);
  EXPECT_EQ(FolderContent(dir_).count("Types_0012.Sav"), 1u) << "the journal still needs it";
}

TEST_F(JobSaveTest, DamagedJournalIsReportedAndLeftAlone) {
  SaveSample();
  const std::string journal = JobSaveJournalPath(root_.Path(), 7, 12);
  for (const std::string& text :
       {std::string("Kelvatro job save\r\nR ../../elsewhere\r\nEnd\r\n"),
        std::string("Kelvatro job save\r\nR Ww_0012\r\n"), std::string("garbage")}) {
    test::WriteFileBytes(journal, text);
    EXPECT_THROW(CompleteInterruptedJobSave(root_.Path(), 7, 12), KvError) << text;
    EXPECT_EQ(test::ReadFileBytes(journal), text);
  }
  DiscardJobSaveLeftovers(root_.Path(), 7, 12);
  EXPECT_FALSE(FileExists(journal).Present());
  EXPECT_EQ(Load(), SampleJobLines());
}

TEST_F(JobSaveTest, CrashAtAnyStepLeavesTheOldJobOrTheNewOne) {
  const QString helper = QStringLiteral(KV_TEST_HELPERS_DIR "/kv_storeop");
  bool finished = false;
  for (int step = 1; step <= 40 && !finished; ++step) {
    DiscardJobSaveLeftovers(root_.Path(), 7, 12);
    DeleteJobMaterialFiles(root_.Path(), 7, 12);
    SaveSample();

    QProcess process;
    process.start(helper,
                  {"save-crash", QString::fromStdString(root_.Path()), "7", "12", QString::number(step)});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    finished = QString::fromUtf8(process.readAllStandardOutput()).trimmed() == "saved";

    FileVariable lock;
    ASSERT_TRUE(LockJob(root_.Path(), 7, 12, lock));
    const TMaterialList loaded = Load();
    // Step 1 is the end of staging: only from the journal on is the new job the job.
    if (step == 1) {
      EXPECT_EQ(loaded, SampleJobLines()) << "crash at step " << step;
    } else {
      EXPECT_EQ(loaded, ChangedJobLines()) << "crash at step " << step;
    }
    char dimension = 0;
    TTypesPresent types{};
    ReadJobTypes(root_.Path(), 7, 12, dimension, types);
    EXPECT_EQ(types, TypesOf(loaded)) << "crash at step " << step;
    for (const FolderEntry& entry : ListFolderEntries(dir_))
      EXPECT_EQ(entry.name.find(".Sav"), std::string::npos)
          << entry.name << " after a crash at step " << step;
    TFolderAndJobCombo record;
    record.Folder.Index = 7;
    record.Job.Index = 12;
    UnlockJob(record, lock);
  }
  EXPECT_TRUE(finished) << "the save never ran to its end";
}

// A kill -9 before each rename of a save, inside the crash-safe saves of the
// staged files and the journal too: the next user to open the job finds the
// old job or the new one, and no temporary file of the save remains.
TEST_F(JobSaveTest, KillAtAnyRenameLeavesNoTemporaryFileOnceTheJobIsOpened) {
  SaveSortedSample();
  const auto oldJob = FolderContent(dir_);
  SaveChanged();
  const auto newJob = FolderContent(dir_);
  const QString helper = QStringLiteral(KV_TEST_HELPERS_DIR "/kv_storeop");
  int runsThatLeftTemporaryFiles = 0;
  bool finished = false;
  for (int n = 1; n <= 40 && !finished; ++n) {
    RestoreFolder(oldJob);
    QProcess process;
    process.start(helper, {"save-kill", QString::fromStdString(root_.Path()), "7", "12", QString::number(n)});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    finished = QString::fromUtf8(process.readAllStandardOutput()).trimmed() == "saved";
    for (const FolderEntry& entry : ListFolderEntries(dir_))
      if (entry.name.ends_with(".tmp")) {
        ++runsThatLeftTemporaryFiles;
        break;
      }
    OpenAndCloseJob("killed before rename " + std::to_string(n));
    const auto after = FolderContent(dir_);
    EXPECT_TRUE(after == oldJob || after == newJob) << "killed before rename " << n;
  }
  EXPECT_TRUE(finished) << "the save never ran to its end";
  EXPECT_GT(runsThatLeftTemporaryFiles, 0) << "no kill fell inside a crash-safe save";
}

TEST_F(JobSaveTest, UnreadableRecordsBecomePlaceholdersReportedOncePerFile) {
  TMaterialList lines = SampleJobLines();
  lines.push_back(StoreLine(kTypeW, "B3", 1, 100));
  TTypesPresent before{};
  Save(lines, before);
  // Cut the W file inside its second record; remove the bar file.
  const std::string ww = test::ReadFileBytes(dir_ + "/Ww_0012");
  TMaterialItem first = lines[0];
  std::string firstRecord;
  EncodeMaterialItemRecord(kTypeW, first, firstRecord);
  test::WriteFileBytes(dir_ + "/Ww_0012", ww.substr(0, 2 + firstRecord.size() + 5));
  DeleteFileVerified(dir_ + "/Bb_0012", true);

  test::ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  const TMaterialList loaded = Load();
  ASSERT_EQ(loaded.size(), lines.size());
  EXPECT_EQ(loaded[0], lines[0]);
  EXPECT_EQ(loaded[1], lines[1]);
  EXPECT_EQ(loaded[4], lines[4]);
  EXPECT_EQ(loaded[2], DataReadErrorPlaceholder(kTypeW, "B2"));
  EXPECT_EQ(loaded[5], DataReadErrorPlaceholder(kTypeW, ""));
  EXPECT_EQ(loaded[3], DataReadErrorPlaceholder(kTypeBar, ""));
  EXPECT_EQ(loaded[3].Remarks, "*** DATA READ ERROR! ***");
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(messages.Texts()[0], ItemReadErrorMessage(kTypeW, "B2"));
  EXPECT_EQ(messages.Texts()[1], ItemReadErrorMessage(kTypeBar, ""));
}

// The item file's count is read as every reader of it does: a file too short
// to hold it is reported in the same words, naming the file.
TEST_F(JobSaveTest, ItemFileWithoutItsCountIsReportedAsEveryReaderReportsIt) {
  const TMaterialList lines = SampleJobLines();
  TTypesPresent before{};
  Save(lines, before);
  test::WriteFileBytes(dir_ + "/Ww_0012", std::string(1, '\0'));

  test::ScriptedUserMessages messages;
  messages.AnswerAllWithDefault();
  const TMaterialList loaded = Load();
  ASSERT_EQ(loaded.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    if (lines[i].MaterialType == kTypeW)
      EXPECT_EQ(loaded[i], DataReadErrorPlaceholder(kTypeW, ""));
    else
      EXPECT_EQ(loaded[i], lines[i]);
  }
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(
      messages.Texts()[0],
      "The following file is too short to hold its count of items and is damaged:\r\n" + dir_ + "/Ww_0012");
}

TEST_F(JobSaveTest, DamagedEntryOrderIsRefusedWithAClearMessage) {
  SaveSample();
  test::WriteFileBytes(dir_ + "/Unsort_0012", std::string({1, 10, 77}));
  TMaterialList lines = SampleJobLines();
  int count = 5;
  TMaterialLineCount counts{};
  EXPECT_THROW(LoadJobMaterialFiles(root_.Path(), 7, 12, lines, count, counts), KvError);
}

// Opening a job again reads into the list that holds the last one: nothing of
// the lines read over may stay, and a refused file leaves no stale lines.
TEST_F(JobSaveTest, LoadingOverTheLinesOfAnotherJobGivesTheSameLines) {
  SaveSample();
  TMaterialList held = ChangedJobLines();
  for (int i = 0; i < 40; ++i) {
    TMaterialItem line =
        StoreLine(i % 2 ? kTypeAngle : kTypeMiscItem, "LONG-OLD-MARK-" + std::to_string(i), 9, 99);
    line.Remarks = "REMARKS OF A LINE READ OVER";
    line.Desc3 = 7;
    line.Camber = 5;
    held.push_back(line);
  }
  int count = -1;
  TMaterialLineCount counts{};
  counts.fill(3);
  LoadJobMaterialFiles(root_.Path(), 7, 12, held, count, counts);
  TMaterialLineCount freshCounts{};
  EXPECT_EQ(held, Load(&freshCounts));
  EXPECT_EQ(count, static_cast<int>(SampleJobLines().size()));
  EXPECT_EQ(counts, freshCounts);

  test::WriteFileBytes(dir_ + "/Unsort_0012", std::string({1, 10, 77}));
  EXPECT_THROW(LoadJobMaterialFiles(root_.Path(), 7, 12, held, count, counts), KvError);
  EXPECT_TRUE(held.empty());
}

TEST_F(JobSaveTest, ProgressIsReportedEvery25LinesAndAtTheEnd) {
  TMaterialList lines;
  for (int i = 0; i < 60; ++i)
    lines.push_back(StoreLine(i % 2 ? kTypeW : kTypePlate, "M" + std::to_string(i), 1, 10));
  std::vector<std::pair<JobFilesPhase, int>> reports;
  TTypesPresent before{};
  SaveJobMaterialFiles(root_.Path(), 7, 12, 'E', lines, 60, before, AllTypes(),
                       [&](JobFilesPhase phase, int done, int total) {
                         EXPECT_EQ(total, 60);
                         reports.emplace_back(phase, done);
                       });
  const std::vector<std::pair<JobFilesPhase, int>> expected = {
      {JobFilesPhase::EntryOrder, 25}, {JobFilesPhase::EntryOrder, 50}, {JobFilesPhase::EntryOrder, 60},
      {JobFilesPhase::Items, 25},      {JobFilesPhase::Items, 50},      {JobFilesPhase::Items, 60}};
  EXPECT_EQ(reports, expected);
}

}  // namespace
}  // namespace kv
