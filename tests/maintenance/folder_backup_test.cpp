// Backups that hold each job as one save left it while another process saves
// it, and that never cost the archive from before: killed at any call,
// failing at any call, or written into the folder itself.
#include "maintenance/folder_backup.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "backup_saves.h"
#include "files/atomic_file_save.h"
#include "files/retry_policy.h"
#include "platform/posix_io.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "store/job_settings_files.h"
#include "support/bindfs_mount.h"
#include "support/busy_open_files.h"
#include "support/descriptor_limit.h"
#include "support/fake_sleeper.h"
#include "support/kill_at_call.h"
#include "support/open_descriptors.h"
#include "support/required_tools.h"
#include "support/still_folder_wait.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = 1;
constexpr int kJob = 1;
const std::string kArchive = "Oru172.MORVANE";

class FolderBackup : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Folder());
    std::vector<std::string> jobNames(kListSlotCount);
    jobNames[kJob - 1] = "Bridge";
    test::WriteFileBytes(GetJobDirectoryPath(Root(), kFolder), EncodeListSlotNames(jobNames));
    Save(0);
    std::filesystem::create_directories(Destination());
  }

  const std::string& Root() const { return root_.Path(); }
  std::string Folder() const { return GetFolderDirectory(Root(), kFolder); }
  std::string Destination() const { return DefaultBackupDestination(Root(), "Shop"); }

  // Through root, when given: another view of the same folder.
  // The job's settings files' names; the history is the job reading's.
  std::set<std::string> SettingsNamesOfTheJob() const {
    std::set<std::string> names;
    for (const std::string& path : JobSettingsFilePaths(Root(), kFolder, kJob))
      if (path != GetShippedHistoryPath(Root(), kFolder, kJob))
        names.insert(std::filesystem::path(path).filename().string());
    return names;
  }
  // Whether the backup lists the folder now: its archive's temporary file is there.
  bool ListingTheFolder() const {
    const std::string temporaries = Destination() + "/." + kArchive + ".~";
    for (const auto& entry : std::filesystem::directory_iterator(Destination()))
      if (entry.path().string().rfind(temporaries, 0) == 0) return true;
    return false;
  }
  void Save(int n, int job = kJob, const std::string& root = {}) {
    TMaterialList lines = test::LinesOfSave(n);
    TTypesPresent all;
    all.fill(true);
    SaveJobMaterialFiles(root.empty() ? Root() : root, kFolder, job, 'E', lines,
                         static_cast<int>(lines.size()), present_[job], all);
  }

  // The save the archive holds the job as (its journal completed, as the
  // next open would); -1 when it holds no save whole or is no archive.
  static int SaveInArchive(const std::string& archive, int job = kJob) {
    try {
      test::TempFolder other;
      const std::string folder = GetFolderDirectory(other.Path(), kFolder);
      std::filesystem::create_directories(folder);
      FolderArchiveReader reader(archive);
      reader.ExtractInto(folder);
      return SaveInFolder(other.Path(), job);
    } catch (const std::exception&) {
      return -1;
    }
  }

  // Jobs 2 to last as save 0: job 2 saved, the others copies of its files.
  void AddJobs(int last) {
    Save(0, 2);
    const std::string two = GetJobFileSuffix(2);
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      const std::string name = entry.path().filename().string();
      if (JobNumberOfFileName(name) != 2 || !name.ends_with(two)) continue;
      for (int job = 3; job <= last; ++job)
        std::filesystem::copy_file(
            entry.path(), Folder() + "/" + name.substr(0, name.size() - two.size()) + GetJobFileSuffix(job));
    }
  }

  static int SaveInFolder(const std::string& root, int job) {
    TMaterialList lines;
    int count = 0;
    TMaterialLineCount counts{};
    LoadJobMaterialFiles(root, kFolder, job, lines, count, counts);
    return test::SaveOfLines(lines);
  }

  // The names in a folder other than the archive.
  static std::vector<std::string> Others(const std::string& folder, const std::string& keep) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().filename() != keep) names.push_back(entry.path().filename().string());
    return names;
  }

  static std::vector<std::string> Leftovers(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().filename().string().rfind("." + kArchive + ".~", 0) == 0)
        names.push_back(entry.path().filename().string());
    return names;
  }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
  std::map<int, TTypesPresent> present_;
};

TEST_F(FolderBackup, BackupsWhileAnotherProcessSavesHoldTheJobAsOneSave) {
  QProcess saver;
  saver.start(
      QString(KV_TEST_HELPERS_DIR) + "/kv_save_job_loop",
      {QString::fromStdString(Root()), QString::number(kFolder), QString::number(kJob), "20", "2500", "12"});
  ASSERT_TRUE(saver.waitForStarted(10000));
  const std::string archive = Destination() + "/" + kArchive;
  int done = 0;
  int failed = 0;
  int whole = 0;
  std::set<int> saves;
  std::string firstFailure;
  while (saver.state() != QProcess::NotRunning || done + failed == 0) {
    const BackupOutcome outcome = BackUpFolderToFile(Destination(), kArchive, Folder());
    if (outcome.Result != BackupResult::Done) {
      if (failed++ == 0) firstFailure = outcome.Details;
    } else {
      ++done;
      const int save = SaveInArchive(archive);
      whole += save >= 0;
      saves.insert(save);
    }
    saver.waitForFinished(0);
  }
  if (saver.state() != QProcess::NotRunning) {
    ASSERT_TRUE(saver.waitForFinished(30000));
  }
  const std::string report = saver.readAllStandardOutput().toStdString();
  int saved = 0;
  int saveFailures = -1;
  std::sscanf(report.c_str(), "saves %d failed %d", &saved, &saveFailures);
  EXPECT_EQ(saveFailures, 0) << report;
  EXPECT_GE(saved, 12) << report;
  EXPECT_EQ(whole, done) << "mixed or unreadable: " << done - whole;
  EXPECT_GE(done * 10, (done + failed) * 9)
      << "done " << done << " failed " << failed << ": " << firstFailure;
  // The backups did meet the saves: they hold many different saves.
  EXPECT_GT(saves.size(), 3u);
  std::cout << "backups " << done + failed << " done " << done << " failed " << failed << " mixed "
            << done - whole << "; saves " << saved << " failed " << saveFailures << std::endl;
}

// A folder of several hundred jobs while another user saves its first and
// its last job: a save before any call of the backup, and one in the middle
// of any listing of the folder (a listing that a rename overtakes can miss
// the file under both its names, as on tmpfs), leaves both jobs in a done
// archive as one save or the other and every other job as it was, even
// where every listing misses a file or a whole job.
TEST_F(FolderBackup, ASaveAtAnyCallOfABackupLeavesEveryJobInTheArchive) {
  constexpr int kLastJob = 110;  // some 550 files
  AddJobs(kLastJob - 1);
  std::map<std::string, std::string> others;  // the files of the jobs nobody saves, and their bytes
  for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
    const std::string name = entry.path().filename().string();
    if (const int job = JobNumberOfFileName(name); job > kJob && job < kLastJob)
      others[name] = test::ReadFileBytes(entry.path().string());
  }
  const std::string archive = Destination() + "/" + kArchive;
  const auto saveBoth = [&](int n) {
    Save(n, kJob);
    Save(n, kLastJob);
  };
  // The saves the two jobs are held as, or why the archive is not the folder.
  // The saves the two jobs are held as (only theirs are extracted), or why
  // the archive does not hold the others as they are.
  const auto inArchive = [&](int& first, int& last) -> std::string {
    test::TempFolder other;
    FolderArchiveReader reader(archive);
    test::ExtractFilesOfJobs(reader, GetFolderDirectory(other.Path(), kFolder),
                             [](int job) { return job == kJob || job == kLastJob; });
    first = SaveInFolder(other.Path(), kJob);
    last = SaveInFolder(other.Path(), kLastJob);
    std::size_t kept = 0;
    for (const ArchiveEntry& entry : reader.Entries()) {
      const auto found = others.find(entry.Path);
      if (found == others.end()) continue;
      if (entry.Size != static_cast<std::int64_t>(found->second.size())) return entry.Path + " differs";
      ++kept;
    }
    return kept == others.size() ? "" : std::to_string(others.size() - kept) + " files missing";
  };
  const struct {
    posix::Call kind;
    bool amidListing;
  } kinds[] = {
      {posix::Call::Open, false}, {posix::Call::ListDirectory, false}, {posix::Call::ListDirectory, true}};
  int runs = 0;
  int secondTaken = 0;
  for (const auto& k : kinds) {
    int calls = 0;
    {
      posix::FaultInjector counter;
      counter.Pretend(posix::Call::Sync, 1 << 30);
      ASSERT_EQ(BackUpFolderToFile(Destination(), kArchive, Folder()).Result, BackupResult::Done);
      calls = counter.Calls(k.kind);
    }
    ASSERT_GT(calls, 0);
    // Every listing; of the many other calls an even spread.
    const int step = k.kind == posix::Call::ListDirectory ? 1 : std::max(1, calls / 3);
    for (int at = 0; at < calls; at += step) {
      SCOPED_TRACE("save at call " + std::to_string(at) + " of kind " +
                   std::to_string(static_cast<int>(k.kind)) + (k.amidListing ? ", amid the listing" : ""));
      BackupOutcome outcome;
      {
        // Flushes only cost time here.
        posix::FaultInjector faults;
        faults.Pretend(posix::Call::Sync, 1 << 30);
        saveBoth(1);
        if (k.amidListing)
          faults.AmidListing([&] { saveBoth(2); }, at);
        else
          faults.Before(
              k.kind, [&] { saveBoth(2); }, at);
        outcome = BackUpFolderToFile(Destination(), kArchive, Folder());
      }
      ASSERT_EQ(outcome.Result, BackupResult::Done) << outcome.Details;
      ++runs;
      int first = -1;
      int last = -1;
      EXPECT_EQ(inArchive(first, last), "");
      EXPECT_TRUE(first == 1 || first == 2) << "job " << kJob << " as save " << first;
      EXPECT_TRUE(last == 1 || last == 2) << "job " << kLastJob << " as save " << last;
      secondTaken += first == 2;
    }
  }
  EXPECT_GT(secondTaken, 0);
  std::cout << "backups " << runs << ", job " << kJob << " as the later save in " << secondTaken << std::endl;

  // Files renamed over amid listings: each is in the archive, found by its
  // name or by the folder's second listing, and job 1 is whole.
  const auto renameOver = [](const std::string& path, const std::string& bytes) {
    test::WriteFileBytes(path + ".~save.tmp", bytes);
    std::filesystem::rename(path + ".~save.tmp", path);
  };
  const std::string types = Folder() + "/Types" + GetJobFileSuffix(kJob);
  const std::string jobList = GetJobDirectoryPath(Root(), kFolder);
  const std::string settings = PrintoutInfoFileNameForJob(Root(), kFolder, kJob);
  test::WriteFileBytes(settings, "printout options");
  const std::string grades = GetJobGradesPath(Root(), kFolder, kJob);
  test::WriteFileBytes(grades, "the job's grades");
  const std::string temporaries = Destination() + "/." + kArchive + ".~";
  const struct {
    const char* what;
    bool everyListing;  // or only the folder's first
    std::string file;   // renamed over each time, or the job saved whole
  } cases[] = {
      {"a file renamed over amid every listing", true, types},
      {"the job saved amid every listing", true, ""},
      {"the job list rewritten amid every listing", true, jobList},
      {"a settings file rewritten amid the folder's first listing", false, settings},
      {"a settings file rewritten amid every listing", true, grades},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Save(1);
    int saves = 1;
    const std::string bytes = c.file.empty() ? std::string() : test::ReadFileBytes(c.file);
    BackupOutcome outcome;
    {
      posix::FaultInjector faults;
      bool renamed = false;
      for (int i = 0; i < 2 * RetryPolicy::Defaults().pollLimit; ++i)
        faults.AmidListing([&] {
          // The folder is listed once the archive's temporary file is there.
          bool folderListing = false;
          for (const auto& entry : std::filesystem::directory_iterator(Destination()))
            folderListing = folderListing || entry.path().string().rfind(temporaries, 0) == 0;
          if (!c.everyListing && (!folderListing || std::exchange(renamed, true))) return;
          if (c.file.empty())
            Save(++saves);
          else
            renameOver(c.file, bytes);
        });
      outcome = BackUpFolderToFile(Destination(), kArchive, Folder());
      if (!c.everyListing) {
        EXPECT_TRUE(renamed);
      }
    }
    ASSERT_EQ(outcome.Result, BackupResult::Done) << outcome.Details;
    const int save = SaveInArchive(archive);
    EXPECT_TRUE(c.file.empty() ? save >= 2 && save <= saves : save == 1)
        << "job " << kJob << " as save " << save;
    test::TempFolder other;
    FolderArchiveReader reader(archive);
    reader.ExtractInto(other.Path());
    // The files that the job's lines do not need to load are there too.
    for (const std::string& path : {types, jobList, settings, grades}) {
      const std::string name = std::filesystem::path(path).filename().string();
      EXPECT_EQ(test::ReadFileBytes(other / name), test::ReadFileBytes(path)) << name;
    }
  }
}

// A folder nobody changed for a while is read on its own word: no name in
// it is looked at, the folder's own status (the same before its
// first listing and after each job) proving that its names stood still.
// Any change before any call of such a backup (a look, an open, a listing,
// amid one) is seen all the same: a save of a job, a settings file of
// another job renamed over or written in place. A done archive holds the
// saved job as one save or the other, the settings file as it was before
// or after, whole, and every other file as it was.
TEST_F(FolderBackup, AFolderLongUnchangedIsReadOnItsOwnWordAndAChangeAtAnyCallIsSeen) {
  constexpr int kLastJob = 4;
  AddJobs(kLastJob);
  const std::string grades = GetJobGradesPath(Root(), kFolder, 3);
  const std::string oldGrades = "the job's grades";
  const std::string newGrades = "the job's grades, as changed since";
  const std::string archive = Destination() + "/" + kArchive;
  const auto backUp = [&](posix::FaultInjector& faults) {
    faults.Pretend(posix::Call::Sync, 1 << 30);
    return BackUpFolderToFile(Destination(), kArchive, Folder());
  };
  // The folder as save 1 of job 1, its other files as below, left alone long
  // enough to count as still.
  std::map<std::string, std::string> others;
  const auto setUp = [&] {
    Save(1);
    test::WriteFileBytes(grades, oldGrades);
    others.clear();
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
      if (JobNumberOfFileName(entry.path().filename().string()) != kJob)
        others[entry.path().filename().string()] = test::ReadFileBytes(entry.path().string());
    ASSERT_TRUE(test::WaitUntilStill(Folder()));
  };
  // Why the archive is not the folder as the change may have left it, or "".
  const auto problem = [&]() -> std::string {
    test::TempFolder other;
    const std::string folder = GetFolderDirectory(other.Path(), kFolder);
    std::filesystem::create_directories(folder);
    FolderArchiveReader(archive).ExtractInto(folder);
    const int save = SaveInFolder(other.Path(), kJob);
    if (save != 1 && save != 2) return "job 1 as save " + std::to_string(save);
    for (const auto& [name, bytes] : others) {
      const std::string held = test::ReadFileBytes(folder + "/" + name);
      if (held != bytes && !(name == std::filesystem::path(grades).filename() && held == newGrades))
        return name + " holds " + std::to_string(held.size()) + " bytes";
    }
    return "";
  };

  setUp();
  int namesLookedAt = 0;
  std::map<posix::Call, int> calls;
  {
    posix::FaultInjector counter;
    counter.Watch(posix::Call::Status, [&](const std::string& name) {
      // A name in the folder (one looked up in it, or a path inside it) but
      // the archive's, which a backup deletes from the folder first, and
      // what the backup looks at by name in the destination as it opened
      // it: the archive's temporary file, and the names of the folders on
      // the way, each asked whether it still stands at its name.
      const bool inFolder = name.find('/') == std::string::npos || name.starts_with(Folder() + "/");
      const bool ofDestination = SavedNameOfTemporaryFile(name) == kArchive ||
                                 (Destination() + "/").find("/" + name + "/") != std::string::npos;
      namesLookedAt += !name.empty() && inFolder && !name.ends_with(kArchive) && !ofDestination;
    });
    ASSERT_EQ(backUp(counter).Result, BackupResult::Done);
    for (const posix::Call kind : {posix::Call::Status, posix::Call::Open, posix::Call::ListDirectory})
      calls[kind] = counter.Calls(kind);
  }
  EXPECT_EQ(namesLookedAt, 0);
  EXPECT_EQ(problem(), "");

  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"job 1 saved", [&] { Save(2); }},
      {"a settings file renamed over",
       [&] {
         test::WriteFileBytes(grades + ".~save.tmp", newGrades);
         std::filesystem::rename(grades + ".~save.tmp", grades);
       }},
      {"a settings file written in place", [&] { test::WriteFileBytes(grades, newGrades); }},
  };
  int seen = 0;
  for (const auto& c : changes)
    for (const auto& [kind, count] : calls)
      for (int amid = 0; amid < (kind == posix::Call::ListDirectory ? 2 : 1); ++amid)
        for (int at = 0; at < count; ++at) {
          SCOPED_TRACE(std::string(c.what) + " before call " + std::to_string(at) + " of kind " +
                       std::to_string(static_cast<int>(kind)) + (amid ? ", amid the listing" : ""));
          setUp();
          BackupOutcome outcome;
          bool changed = false;
          {
            posix::FaultInjector faults;
            const auto change = [&] {
              c.change();
              changed = true;
            };
            if (amid)
              faults.AmidListing(change, at);
            else
              faults.Before(kind, change, at);
            outcome = backUp(faults);
          }
          ASSERT_EQ(outcome.Result, BackupResult::Done) << outcome.Details;
          EXPECT_EQ(problem(), "");
          seen += changed;
        }
  EXPECT_GT(seen, 0);
}

// A save amid the folder's first listing and none after: the folder, still
// across its second listing, was listed exactly then, and no settings name
// is looked up by itself. A settings file renamed over amid both listings,
// and so in neither, is found by its name all the same: the folder, still
// before its second listing, changed amid it.
TEST_F(FolderBackup, TheSecondListingStandsAloneOnlyWhereTheFolderStoodStillAcrossIt) {
  const std::string grades = GetJobGradesPath(Root(), kFolder, kJob);
  test::WriteFileBytes(grades, "the job's grades");
  const std::set<std::string> settingsNames = SettingsNamesOfTheJob();
  const std::string archive = Destination() + "/" + kArchive;
  const auto listingTheFolder = [&] { return ListingTheFolder(); };
  for (const bool amidBoth : {false, true}) {
    SCOPED_TRACE(amidBoth ? "a settings file renamed over amid both listings"
                          : "job 1 saved amid the first listing");
    Save(1);
    int listings = 0;
    int settingsLooks = 0;
    std::string lastGrades;
    BackupOutcome outcome;
    {
      posix::FaultInjector faults;
      faults.Pretend(posix::Call::Sync, 1 << 30);
      for (int i = 0; i < 4; ++i)
        faults.AmidListing([&] {
          if (!listingTheFolder()) return;
          ++listings;
          if (amidBoth) {
            lastGrades = "the job's grades, as at listing " + std::to_string(listings);
            test::WriteFileBytes(grades + ".~save.tmp", lastGrades);
            std::filesystem::rename(grades + ".~save.tmp", grades);
          } else if (listings == 1) {
            Save(2);
          }
        });
      // Between the listings, left alone long enough to count as still.
      faults.Before(
          posix::Call::Read, [&] { EXPECT_TRUE(test::WaitUntilStill(Folder())); }, 0);
      faults.Watch(posix::Call::Status,
                   [&](const std::string& name) { settingsLooks += settingsNames.count(name) != 0 ? 1 : 0; });
      outcome = BackUpFolderToFile(Destination(), kArchive, Folder());
    }
    ASSERT_EQ(outcome.Result, BackupResult::Done) << outcome.Details;
    EXPECT_EQ(listings, 2);
    const int save = SaveInArchive(archive);
    EXPECT_TRUE(save == 1 || save == 2) << "job " << kJob << " as save " << save;
    test::TempFolder other;
    FolderArchiveReader(archive).ExtractInto(other.Path());
    EXPECT_EQ(test::ReadFileBytes(other / std::filesystem::path(grades).filename().string()),
              test::ReadFileBytes(grades));
    if (amidBoth) {
      EXPECT_GT(settingsLooks, 0);
    } else {
      EXPECT_EQ(settingsLooks, 0);
    }
  }
}

// A save of the job amid both listings, the folder never still: the names
// the kernel told changed are the save's, and none of the job's settings
// names (which no save changes, and which name nothing but the grades) is
// looked for. The archive holds the grades and one save of the job.
TEST_F(FolderBackup, WhileSavesChangeTheFolderOnlyTheNamesTheyChangedAreLookedFor) {
  const std::string grades = GetJobGradesPath(Root(), kFolder, kJob);
  test::WriteFileBytes(grades, "the job's grades");
  const std::set<std::string> settingsNames = SettingsNamesOfTheJob();
  const std::string archive = Destination() + "/" + kArchive;
  const auto listingTheFolder = [&] { return ListingTheFolder(); };
  Save(1);
  int listings = 0;
  int settingsLooks = 0;
  BackupOutcome outcome;
  {
    posix::FaultInjector faults;
    faults.Pretend(posix::Call::Sync, 1 << 30);
    for (int i = 0; i < 4; ++i)
      faults.AmidListing([&] {
        if (listingTheFolder()) Save(++listings + 1);
      });
    faults.Watch(posix::Call::Status,
                 [&](const std::string& name) { settingsLooks += settingsNames.count(name) != 0 ? 1 : 0; });
    outcome = BackUpFolderToFile(Destination(), kArchive, Folder());
  }
  ASSERT_EQ(outcome.Result, BackupResult::Done) << outcome.Details;
  EXPECT_EQ(listings, 2);
  EXPECT_EQ(settingsLooks, 0);
  const int save = SaveInArchive(archive);
  EXPECT_TRUE(save >= 1 && save <= 3) << "job " << kJob << " as save " << save;
  test::TempFolder other;
  FolderArchiveReader(archive).ExtractInto(other.Path());
  EXPECT_EQ(test::ReadFileBytes(other / std::filesystem::path(grades).filename().string()),
            "the job's grades");
}

// Two clients of one share, as bindfs shows one folder twice: one saves the
// job while the other backs the folder up, and each client answers looks
// from its own cache for a while after the other renamed a file over a
// name. A save before any look of the backup leaves the job in a done
// archive as one save or the other, never as files of both.
TEST_F(FolderBackup, ASaveThroughAnotherClientBeforeAnyLookOfABackupLeavesTheJobAsOneSave) {
  test::TempFolder mountPlace;
  const test::BindfsMount saving(Root(), mountPlace / "Saving");
  const test::BindfsMount backingUp(Root(), mountPlace / "BackingUp");
  for (const test::BindfsMount* view : {&saving, &backingUp})
    if (!view->Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view->SkipReason());
  const std::string folder = GetFolderDirectory(backingUp.Path(), kFolder);
  const std::string archive = Destination() + "/" + kArchive;
  int calls = 0;
  {
    posix::FaultInjector counter;
    counter.Pretend(posix::Call::Sync, 1 << 30);
    ASSERT_EQ(BackUpFolderToFile(Destination(), kArchive, folder).Result, BackupResult::Done);
    calls = counter.Calls(posix::Call::Status);
  }
  ASSERT_GT(calls, 0);
  int later = 0;
  int mixed = 0;
  for (int at = 0; at < calls; ++at) {
    SCOPED_TRACE("a save through the other client before look " + std::to_string(at));
    Save(1, kJob, saving.Path());
    BackupOutcome outcome;
    {
      posix::FaultInjector faults;
      faults.Pretend(posix::Call::Sync, 1 << 30);
      faults.Before(
          posix::Call::Status, [&] { Save(2, kJob, saving.Path()); }, at);
      outcome = BackUpFolderToFile(Destination(), kArchive, folder);
    }
    ASSERT_EQ(outcome.Result, BackupResult::Done) << outcome.Details;
    const int save = SaveInArchive(archive);
    EXPECT_TRUE(save == 1 || save == 2) << "job " << kJob << " as save " << save;
    later += save == 2;
    mixed += save != 1 && save != 2;
  }
  EXPECT_GT(later, 0);
  std::cout << "backups " << calls << ", the later save in " << later << ", mixed " << mixed << std::endl;
}

// A folder above one that stood still is swapped with another of the same
// shape just before that one is listed, and swapped back before its files
// are read (a member's rename away and back, a swap that rolls back): the
// folder at S/U never changed, and a backup that says done holds its files.
// A look at one folder and a listing of another would prove that listing
// exact and leave S/U empty.
TEST_F(FolderBackup, AFolderSwappedAboveWhileItIsListedIsHeldAsListed) {
  const std::string s = Folder() + "/S";
  const std::string other = Folder() + "/S2";
  const std::string aside = Folder() + "/S3";
  const std::string archive = Destination() + "/" + kArchive;
  std::filesystem::create_directories(s + "/U");
  std::filesystem::create_directories(other + "/U");
  for (const char* name : {"a", "b", "c"})
    test::WriteFileBytes(s + "/U/" + name, std::string("file ") + name);
  test::WriteFileBytes(other + "/U/x", "file x");
  ASSERT_TRUE(test::WaitUntilStill(s + "/U"));
  ASSERT_TRUE(test::WaitUntilStill(other + "/U"));
  const auto swap = [&] {
    std::filesystem::rename(s, aside);
    std::filesystem::rename(other, s);
    std::filesystem::rename(aside, other);
  };
  // The listings: the destination's (for what killed backups left), the
  // folder's, S's, then S/U's; S2's after.
  constexpr int kListingOfU = 3;
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "swapped while S/U is listed" : "left alone");
    int listings = 0;
    bool swappedBack = false;
    BackupOutcome outcome;
    {
      posix::FaultInjector faults;
      faults.Pretend(posix::Call::Sync, 1 << 30);
      faults.Watch(posix::Call::ListDirectory, [&](const std::string& path) {
        const int listing = listings++;
        if (!swapped) return;
        if (listing == kListingOfU) {
          // A listing by a path names it; one through a descriptor does not.
          EXPECT_TRUE(path.empty() || path == s + "/U") << path;
          swap();
        } else if (listing == kListingOfU + 1) {
          swap();
          swappedBack = true;
        }
      });
      outcome = BackUpFolderToFile(Destination(), kArchive, Folder());
    }
    if (swapped) {
      ASSERT_TRUE(swappedBack);
      // Refused is sound too; done, it holds what S/U held throughout.
      if (outcome.Result != BackupResult::Done) continue;
    } else {
      ASSERT_EQ(outcome.Result, BackupResult::Done) << outcome.Details;
    }
    std::set<std::string> inS;
    std::set<std::string> inOther;
    FolderArchiveReader reader(archive);
    reader.CheckEntries();
    for (const ArchiveEntry& entry : reader.Entries()) {
      if (entry.Path.starts_with("S/U/")) inS.insert(entry.Path.substr(4));
      if (entry.Path.starts_with("S2/U/")) inOther.insert(entry.Path.substr(5));
    }
    EXPECT_EQ(inS, (std::set<std::string>{"a", "b", "c"}));
    // S2 was opened before it was swapped back: what stood at its name then.
    if (!swapped) {
      EXPECT_EQ(inOther, std::set<std::string>{"x"});
    }
  }
}

// A tree of many folders, each held from its listing until it is written,
// holds only a few dozen open at a time: those beyond are listed again when
// they are reached. The archive holds every folder and file.
TEST_F(FolderBackup, ATreeOfManyFoldersHoldsFewOpenAtATime) {
  constexpr int kFolders = 120;
  std::set<std::string> expected;
  for (int n = 0; n < kFolders; ++n) {
    const std::string name = "Sub" + std::to_string(1000 + n);
    std::filesystem::create_directories(Folder() + "/" + name + "/Inner");
    test::WriteFileBytes(Folder() + "/" + name + "/Inner/f", name);
    for (const std::string& entry : {name + "/", name + "/Inner/", name + "/Inner/f"}) expected.insert(entry);
  }
  const std::size_t before = test::OpenDescriptors().size();
  std::size_t most = before;
  BackupOutcome outcome;
  {
    posix::FaultInjector faults;
    faults.Pretend(posix::Call::Sync, 1 << 30);
    faults.Watch(posix::Call::ListDirectory,
                 [&](const std::string&) { most = std::max(most, test::OpenDescriptors().size()); });
    outcome = BackUpFolderToFile(Destination(), kArchive, Folder());
  }
  ASSERT_EQ(outcome.Result, BackupResult::Done) << outcome.Details;
  EXPECT_LT(most - before, std::size_t{kFolders / 2});
  EXPECT_EQ(test::OpenDescriptors().size(), before);
  FolderArchiveReader reader(Destination() + "/" + kArchive);
  reader.CheckEntries();
  std::set<std::string> inArchive;
  for (const ArchiveEntry& entry : reader.Entries())
    if (entry.Path.starts_with("Sub")) inArchive.insert(entry.Path + (entry.IsFolder ? "/" : ""));
  EXPECT_EQ(inArchive, expected);
  test::TempFolder other;
  reader.ExtractInto(other.Path());
  EXPECT_EQ(test::ReadFileBytes(other.Path() + "/Sub1077/Inner/f"), "Sub1077");
}

// A folder whose job list names many jobs of which one has files (jobs
// named and never saved): no open is tried for a job without files (a look
// finds the one file every save of a job writes missing), and the archive
// holds the job that has them.
TEST_F(FolderBackup, AJobTheListNamesWithoutFilesCostsNoOpens) {
  constexpr int kNamed = 300;
  std::vector<std::string> jobNames(kListSlotCount);
  for (int job = 1; job <= kNamed; ++job)
    jobNames[static_cast<std::size_t>(job - 1)] = "Job " + std::to_string(job);
  test::WriteFileBytes(GetJobDirectoryPath(Root(), kFolder), EncodeListSlotNames(jobNames));
  Save(1);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Folder())) files += entry.is_regular_file();
  int opens = 0;
  int looks = 0;
  {
    posix::FaultInjector counter;
    counter.Pretend(posix::Call::Sync, 1 << 30);
    ASSERT_EQ(BackUpFolderToFile(Destination(), kArchive, Folder()).Result, BackupResult::Done);
    opens = counter.Calls(posix::Call::Open);
    looks = counter.Calls(posix::Call::Status);
  }
  EXPECT_EQ(SaveInArchive(Destination() + "/" + kArchive), 1);
  // The folder's files, the folders and the archive's own: far fewer than one a job.
  // The folders on the way to the folder and to the destination are each
  // opened from the one above.
  EXPECT_LT(opens, files + 20) << "opens for " << files << " files";
  std::cout << "jobs named " << kNamed << ", files " << files << ": opens " << opens << ", looks " << looks
            << std::endl;
}

// The look at a job's file just opened fails: an error that cannot pass (no
// permission) ends the backup at once, naming the file, as every other look
// does; one that can pass is tried again up to the poll limit.
TEST_F(FolderBackup, AFailedLookAtAFileJustOpenedIsToldAtOnceWhenItCannotPass) {
  const std::string types = Folder() + "/Types" + GetJobFileSuffix(kJob);
  const int attempts = RetryPolicy::Defaults().pollLimit;
  const struct {
    int error;
    int pauses;
  } cases[] = {{EACCES, 0}, {EPERM, 0}, {EIO, attempts - 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(posix::ErrorText(c.error));
    sleeper_.Clear();
    BackupOutcome outcome;
    {
      posix::FaultInjector faults;
      faults.Pretend(posix::Call::Sync, 1 << 30);
      // Each open of the file makes the next look, the one at the open
      // file, fail.
      faults.Watch(posix::Call::Open, [&](const std::string& path) {
        if (path.ends_with("Types" + GetJobFileSuffix(kJob))) faults.Fail(posix::Call::Status, c.error, 1);
      });
      outcome = BackUpFolderToFile(Destination(), kArchive, Folder());
    }
    EXPECT_EQ(outcome.Result, BackupResult::Failed);
    EXPECT_NE(outcome.Details.find(types), std::string::npos) << outcome.Details;
    EXPECT_NE(outcome.Details.find(posix::ErrorText(c.error)), std::string::npos) << outcome.Details;
    EXPECT_EQ(sleeper_.Count(), c.pauses);
  }
}

// Under a low limit of open descriptors a folder of several hundred jobs
// backs up whole: a job's reading holds only its own files, and an open that
// finds none left (other threads took them) is tried again after the poll
// pause. Only descriptors that never come free fail the backup, with the
// reason.
TEST_F(FolderBackup, AFolderOfManyJobsBacksUpUnderALowDescriptorLimit) {
  constexpr int kLastJob = 150;
  AddJobs(kLastJob);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Folder())) files += entry.is_regular_file();
  const std::string archive = Destination() + "/" + kArchive;
  const struct {
    rlim_t descriptors;  // 0: as usual
    int openFailures;    // from the 200th open on, with EMFILE
    bool done;
  } cases[] = {{200, 0, true}, {100, 0, true}, {0, 1, true}, {0, 3, true}, {0, 1 << 30, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.descriptors) + " descriptors, " + std::to_string(c.openFailures) +
                 " opens failing");
    BackupOutcome outcome;
    {
      const test::DescriptorLimit lowered(c.descriptors);
      posix::FaultInjector faults;
      if (c.openFailures > 0) faults.Fail(posix::Call::Open, EMFILE, c.openFailures, 200);
      outcome = BackUpFolderToFile(Destination(), kArchive, Folder());
    }
    if (!c.done) {
      EXPECT_EQ(outcome.Result, BackupResult::Failed);
      EXPECT_NE(outcome.Details.find("Too many open files"), std::string::npos) << outcome.Details;
      continue;
    }
    ASSERT_EQ(outcome.Result, BackupResult::Done) << outcome.Details;
    FolderArchiveReader reader(archive);
    reader.CheckEntries();
    EXPECT_EQ(reader.Entries().size(), files);
    EXPECT_EQ(SaveInArchive(archive, kLastJob), 0);
  }
}

// A backup killed at any call leaves the archive from before, or the new
// one whole; the next backup to the same place removes what it left.
TEST_F(FolderBackup, AKilledBackupKeepsTheArchiveFromBeforeAndTheNextClearsUp) {
  const QString helper = QString(KV_TEST_HELPERS_DIR) + "/kv_back_up_folder";
  auto run = [&](const std::string& destination, const std::string& kind, int killAt) {
    QProcess process;
    process.start(helper,
                  {QString::fromStdString(destination), QString::fromStdString(kArchive),
                   QString::fromStdString(Folder()), QString::fromStdString(kind), QString::number(killAt)});
    EXPECT_TRUE(process.waitForFinished(60000));
    return std::make_pair(process.exitStatus() == QProcess::NormalExit,
                          process.readAllStandardOutput().toStdString());
  };
  // Into its own destination and into the folder itself.
  for (const std::string& destination : {Destination(), Folder()}) {
    SCOPED_TRACE(destination);
    const std::string archive = destination + "/" + kArchive;
    Save(1);
    ASSERT_EQ(BackUpFolderToFile(destination, kArchive, Folder()).Result, BackupResult::Done);
    ASSERT_EQ(SaveInArchive(archive), 1);
    Save(2);
    const auto [finished, counts] = run(destination, "open", -1);
    ASSERT_TRUE(finished);
    std::map<std::string, int> calls = test::CallCountsOf(counts);
    ASSERT_FALSE(calls.empty()) << counts;
    ASSERT_GT(calls["write"], 0);
    ASSERT_GE(calls["sync"], 2);
    ASSERT_EQ(calls["rename"], 1);
    int kills = 0, old = 0, fresh = 0, lost = 0, leftBehind = 0;
    // The archive half written, written whole, flushed, renamed, and its
    // folder flushed.
    const std::vector<std::pair<std::string, int>> points = {
        {"write", calls["write"] / 2}, {"sync", 0}, {"rename", 0}, {"sync", 1}};
    for (const auto& [kind, at] : points) {
      SCOPED_TRACE(kind + " " + std::to_string(at));
      Save(1);
      ASSERT_EQ(BackUpFolderToFile(destination, kArchive, Folder()).Result, BackupResult::Done);
      Save(2);
      const auto [done, output] = run(destination, kind, at);
      EXPECT_FALSE(done) << output;
      ++kills;
      const int save = SaveInArchive(archive);
      EXPECT_TRUE(save == 1 || save == 2) << "archive lost or damaged";
      old += save == 1;
      fresh += save == 2;
      lost += save < 0;
      leftBehind += !Leftovers(destination).empty();
      const BackupOutcome next = BackUpFolderToFile(destination, kArchive, Folder());
      ASSERT_EQ(next.Result, BackupResult::Done) << next.Details;
      EXPECT_EQ(SaveInArchive(archive), 2);
      EXPECT_TRUE(Leftovers(destination).empty());
      // Nothing of a backup goes into the folder's archive.
      FolderArchiveReader reader(archive);
      reader.CheckEntries();
      for (const ArchiveEntry& entry : reader.Entries())
        EXPECT_EQ(entry.Path.find(kArchive), std::string::npos) << entry.Path;
    }
    EXPECT_EQ(lost, 0);
    EXPECT_GT(old, 0);
    EXPECT_GT(fresh, 0);
    EXPECT_GT(leftBehind, 0);
    std::cout << "kills " << kills << " old " << old << " new " << fresh << " lost " << lost
              << " left behind " << leftBehind << std::endl;
  }
}

// A backup into the folder itself whose first look at the folder fails, then
// whose write fails: the archive from before stays. A look that can pass is
// tried again; one that cannot ends the backup before anything is deleted.
TEST_F(FolderBackup, AFailedLookIntoTheFolderItselfNeverCostsTheArchiveFromBefore) {
  const std::string archive = Folder() + "/" + kArchive;
  Save(1);
  ASSERT_EQ(BackUpFolderToFile(Folder(), kArchive, Folder()).Result, BackupResult::Done);
  const std::string before = test::ReadFileBytes(archive);
  Save(2);
  const struct {
    int error;
    int look;  // at the destination (0) or the folder (1)
    bool writeFails;
    BackupResult result;
    int saveInArchive;
  } cases[] = {
      {EIO, 0, true, BackupResult::Failed, 1},    {EIO, 1, true, BackupResult::Failed, 1},
      {EACCES, 0, true, BackupResult::Failed, 1}, {EACCES, 1, false, BackupResult::Failed, 1},
      {EIO, 0, false, BackupResult::Done, 2},
  };
  // The backup looks at the two folders as it opened them just before it
  // makes the archive's temporary file: those two looks are the last before
  // that file's open.
  int looksBeforeTheArchive = 0;
  {
    posix::FaultInjector counter;
    bool made = false;
    counter.Watch(posix::Call::Open, [&](const std::string& name) {
      if (!made && name.starts_with("." + kArchive + ".~")) {
        made = true;
        looksBeforeTheArchive = counter.Calls(posix::Call::Status);
      }
    });
    test::WriteFileBytes(archive, before);
    ASSERT_EQ(BackUpFolderToFile(Folder(), kArchive, Folder()).Result, BackupResult::Done);
  }
  ASSERT_GE(looksBeforeTheArchive, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(posix::ErrorText(c.error)) + " at look " + std::to_string(c.look) +
                 (c.writeFails ? ", the write failing" : ""));
    test::WriteFileBytes(archive, before);
    BackupOutcome outcome;
    {
      posix::FaultInjector faults;
      faults.Fail(posix::Call::Status, c.error, 1, looksBeforeTheArchive - 2 + c.look);
      if (c.writeFails) faults.Fail(posix::Call::Write, ENOSPC, 1 << 30, 0);
      outcome = BackUpFolderToFile(Folder(), kArchive, Folder());
    }
    EXPECT_EQ(outcome.Result, c.result) << outcome.Details;
    ASSERT_TRUE(std::filesystem::exists(archive));
    EXPECT_EQ(SaveInArchive(archive), c.saveInArchive);
    if (c.result == BackupResult::Failed && !c.writeFails) {
      EXPECT_NE(outcome.Details.find(Folder()), std::string::npos) << outcome.Details;
    }
  }
}

// One call failing once, failing from then on, or pretending success: a
// backup that says done holds the folder, one that fails keeps the archive
// from before, and what it leaves goes with the next backup.
// Where an open file cannot be renamed or deleted (a userspace SMB client),
// the archive, written whole and flushed, is closed and then takes its name;
// a backup that fails there leaves no temporary file either.
TEST_F(FolderBackup, WhereOpenFilesCannotBeRenamedTheArchiveIsClosedFirst) {
  const std::string archive = Destination() + "/" + kArchive;
  Save(1);
  posix::FaultInjector faults;
  // The archive is made and renamed by its names in the destination as opened.
  test::RefuseBusyFiles(faults, {archive}, Destination());
  ASSERT_EQ(BackUpFolderToFile(Destination(), kArchive, Folder()).Result, BackupResult::Done);
  EXPECT_EQ(SaveInArchive(archive), 1);
  EXPECT_GE(faults.Failed(), 1) << "the rename of the open archive was refused";
  Save(2);
  faults.Fail(posix::Call::Rename, EIO, 1 << 30, 0, "." + kArchive + ".~");
  EXPECT_EQ(BackUpFolderToFile(Destination(), kArchive, Folder()).Result, BackupResult::Failed);
  EXPECT_EQ(SaveInArchive(archive), 1);
  EXPECT_TRUE(Leftovers(Destination()).empty());
  EXPECT_EQ(sleeper_.Pauses(), std::vector<int>(17, 1000));
}

// The archive took its name, but the look that confirms it fails: the names
// decide (the temporary one is gone, so the archive is in place), not the
// failed look. A rename that was not carried out is still no success.
TEST_F(FolderBackup, AFailedLookAfterTheRenameDecidesByWhatTheNamesHold) {
  const std::string archive = Destination() + "/" + kArchive;
  const std::string temporaries = "." + kArchive + ".~";
  for (const int error : {EIO, EACCES}) {
    SCOPED_TRACE(posix::ErrorText(error));
    Save(1);
    {
      posix::FaultInjector faults;
      faults.Before(
          posix::Call::Rename, [&] { faults.Fail(posix::Call::Status, error, 1 << 30, 0, "/" + kArchive); },
          0, temporaries);
      const BackupOutcome outcome = BackUpFolderToFile(Destination(), kArchive, Folder());
      EXPECT_EQ(outcome.Result, BackupResult::Done) << outcome.Details;
    }
    EXPECT_EQ(SaveInArchive(archive), 1);
    EXPECT_TRUE(Leftovers(Destination()).empty());
    EXPECT_EQ(sleeper_.Count(), 0);
  }
  Save(2);
  {
    posix::FaultInjector faults;
    // Every rename is acknowledged and not carried out, and from the first
    // on the archive's name cannot be looked at.
    bool armed = false;
    faults.Watch(posix::Call::Rename, [&](const std::string& path) {
      if (path.find(temporaries) == std::string::npos || std::exchange(armed, true)) return;
      faults.Fail(posix::Call::Status, EIO, 1 << 30, 0, "/" + kArchive);
    });
    faults.Pretend(posix::Call::Rename, 1 << 30, 0, temporaries);
    const BackupOutcome outcome = BackUpFolderToFile(Destination(), kArchive, Folder());
    EXPECT_EQ(outcome.Result, BackupResult::Failed);
    EXPECT_NE(outcome.Details.find("could not be found out whether it is there"), std::string::npos)
        << outcome.Details;
  }
  EXPECT_EQ(SaveInArchive(archive), 1);
}

TEST_F(FolderBackup, AFaultAtAnyCallIsNeverAFalseSuccessAndKeepsTheArchiveFromBefore) {
  const std::string archive = Destination() + "/" + kArchive;
  Save(1);
  ASSERT_EQ(BackUpFolderToFile(Destination(), kArchive, Folder()).Result, BackupResult::Done);
  const std::string before = test::ReadFileBytes(archive);
  Save(2);
  const posix::Call kinds[] = {posix::Call::Open,   posix::Call::Read,          posix::Call::Write,
                               posix::Call::Sync,   posix::Call::Rename,        posix::Call::Status,
                               posix::Call::Unlink, posix::Call::ListDirectory, posix::Call::Close};
  int runs = 0, done = 0, failed = 0, falseSuccess = 0, lost = 0;
  for (posix::Call kind : kinds) {
    int calls = 0;
    {
      posix::FaultInjector counter;
      ASSERT_EQ(BackUpFolderToFile(Destination(), kArchive, Folder()).Result, BackupResult::Done);
      calls = counter.Calls(kind);
    }
    for (int mode = 0; mode < 3; ++mode) {
      for (int at = 0; at < calls; at += std::max(1, calls / 6)) {
        SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + " mode " + std::to_string(mode) +
                     " at " + std::to_string(at));
        test::WriteFileBytes(archive, before);
        BackupOutcome outcome;
        const std::set<std::string> descriptors = test::OpenDescriptors();
        {
          posix::FaultInjector faults;
          if (mode == 0) faults.Fail(kind, EIO, 1, at);
          if (mode == 1) faults.Fail(kind, EIO, 100000, at);
          if (mode == 2) faults.Pretend(kind, 1, at);
          outcome = BackUpFolderToFile(Destination(), kArchive, Folder());
        }
        // Failed closes included, no descriptor of the run stays open.
        EXPECT_EQ(test::OpenDescriptors(), descriptors);
        ++runs;
        const int save = SaveInArchive(archive);
        if (outcome.Result == BackupResult::Done) {
          ++done;
          falseSuccess += save != 2;
          EXPECT_EQ(save, 2) << "a false success";
        } else {
          ++failed;
          const bool kept = test::ReadFileBytes(archive) == before || save == 2;
          lost += !kept;
          EXPECT_TRUE(kept) << outcome.Details;
        }
        ASSERT_EQ(BackUpFolderToFile(Destination(), kArchive, Folder()).Result, BackupResult::Done);
        EXPECT_TRUE(Others(Destination(), kArchive).empty());
      }
    }
  }
  EXPECT_EQ(falseSuccess, 0);
  EXPECT_EQ(lost, 0);
  EXPECT_GT(failed, 0);
  std::cout << "runs " << runs << " done " << done << " failed " << failed << " false successes "
            << falseSuccess << " lost " << lost << std::endl;
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// A destination the user chose outside the shop's tree through a link of
// their own (a Documents folder kept on another disk) takes the archive
// where the link leads, for a folder's backup and for an archive of a whole
// folder by paths (setup's backup of the system), as a link inside the
// system folder never does.
TEST_F(FolderBackup, ADestinationTheUserChoseThroughALinkTakesTheArchiveWhereItLeads) {
  test::TempFolder home;
  const std::string disk = home / "other disk";
  const std::string documents = home / "Documents";
  std::filesystem::create_directories(disk);
  std::filesystem::create_directory_symlink(disk, documents);
  Save(1);
  const BackupOutcome backedUp = BackUpFolderToFile(documents, kArchive, Folder());
  ASSERT_EQ(backedUp.Result, BackupResult::Done) << backedUp.Details;
  EXPECT_EQ(SaveInArchive(disk + "/" + kArchive), 1);
  EXPECT_TRUE(std::filesystem::is_symlink(documents));

  ASSERT_TRUE(WriteFolderArchive(Folder(), documents + "/Whole.Zip", {}));
  FolderArchiveReader reader(disk + "/Whole.Zip");
  reader.CheckEntries();
  EXPECT_FALSE(reader.Entries().empty());
}

}  // namespace
}  // namespace kv
