// Backups of a folder that other processes save into, at the rates a shop
// saves (no pause between saves to a save a second, one saver to twelve), in
// a small folder and a larger one, and under a low limit of open
// descriptors, and through two views of one folder (bindfs twice, as two
// computers' clients of a share see it, each answering looks from its own
// cache): the backups finish, and every one that says done holds every
// job, each as one save. A run takes about a second a case;
// KV_BACKUP_SOAK_MS gives a longer one (a soak: a fault of one backup in a
// thousand needs minutes), and the counts are printed.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backup_saves.h"
#include "maintenance/folder_archive.h"
#include "maintenance/folder_backup.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "support/bindfs_mount.h"
#include "support/descriptor_limit.h"
#include "support/fake_sleeper.h"
#include "support/required_tools.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = 1;
const std::string kArchive = "Oru172.MORVANE";

int SoakMilliseconds() {
  const char* asked = std::getenv("KV_BACKUP_SOAK_MS");
  return asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 1000;
}

struct SavingCase {
  int jobs;
  int savers;
  int pauseMs;
  rlim_t descriptors;  // 0: as usual
  // The savers save through one view of the folder, the backups read
  // through another.
  bool twoViews = false;
};

class FolderBackupWhileSaving : public ::testing::Test {
 protected:
  std::string Root() const { return root_.Path(); }
  std::string Folder() const { return GetFolderDirectory(Root(), kFolder); }
  std::string Destination() const { return DefaultBackupDestination(Root(), "Shop"); }

  // Jobs 1 to last, each as save 0 and named in the folder's job list.
  void MakeFolder(int last) {
    std::filesystem::create_directories(Folder());
    std::filesystem::create_directories(Destination());
    std::vector<std::string> names(kListSlotCount);
    for (int job = 1; job <= last; ++job)
      names[static_cast<std::size_t>(job - 1)] = "Job " + std::to_string(job);
    test::WriteFileBytes(GetJobDirectoryPath(Root(), kFolder), EncodeListSlotNames(names));
    TMaterialList lines = test::LinesOfSave(0);
    TTypesPresent none{};
    TTypesPresent all;
    all.fill(true);
    SaveJobMaterialFiles(Root(), kFolder, 1, 'E', lines, static_cast<int>(lines.size()), none, all);
    const std::string one = GetJobFileSuffix(1);
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      const std::string name = entry.path().filename().string();
      if (JobNumberOfFileName(name) != 1) continue;
      for (int job = 2; job <= last; ++job)
        std::filesystem::copy_file(
            entry.path(), Folder() + "/" + name.substr(0, name.size() - one.size()) + GetJobFileSuffix(job));
    }
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
      if (const std::string name = entry.path().filename().string(); JobNumberOfFileName(name) > 0)
        unsaved_[name] = std::filesystem::file_size(entry.path());
  }

  // Why the archive is not the folder with every job whole (the saved jobs
  // each as one save of theirs, every other job as it was), or "".
  std::string Problem(const std::string& archive, const std::set<int>& saved) const {
    test::TempFolder other;
    FolderArchiveReader reader(archive);
    test::ExtractFilesOfJobs(reader, GetFolderDirectory(other.Path(), kFolder),
                             [&](int job) { return saved.count(job) != 0; });
    for (const int job : saved) {
      TMaterialList lines;
      int count = 0;
      TMaterialLineCount counts{};
      LoadJobMaterialFiles(other.Path(), kFolder, job, lines, count, counts);
      if (test::SaveOfLines(lines) < 0)
        return "job " + std::to_string(job) + " is no save whole (" + std::to_string(lines.size()) +
               " lines)";
    }
    std::size_t kept = 0;
    for (const ArchiveEntry& entry : reader.Entries()) {
      if (saved.count(JobNumberOfFileName(entry.Path)) != 0) continue;
      const auto found = unsaved_.find(entry.Path);
      if (found == unsaved_.end()) continue;
      if (entry.Size != static_cast<std::int64_t>(found->second)) return entry.Path + " differs";
      ++kept;
    }
    std::size_t expected = 0;
    for (const auto& [name, size] : unsaved_) expected += saved.count(JobNumberOfFileName(name)) == 0;
    return kept == expected ? ""
                            : std::to_string(expected - kept) + " files of jobs nobody saved are missing";
  }

  // Backs the folder of c.jobs jobs up over and over while c.savers
  // processes save jobs of it, until they end: at least 9 in 10 backups are
  // done, and every done archive holds every job whole.
  void RunBackupsWhileSaving(const SavingCase& c) {
    const int soak = SoakMilliseconds();
    const std::string what =
        std::to_string(c.jobs) + " jobs, " + std::to_string(c.savers) + " savers " +
        std::to_string(c.pauseMs) + " ms apart" +
        (c.descriptors > 0 ? ", " + std::to_string(c.descriptors) + " descriptors" : "") +
        (c.twoViews ? ", through two views" : "");
    SCOPED_TRACE(what);
    std::filesystem::remove_all(Folder());
    unsaved_.clear();
    MakeFolder(c.jobs);
    std::unique_ptr<test::BindfsMount> saversView;
    std::unique_ptr<test::BindfsMount> backupsView;
    if (c.twoViews) {
      saversView = std::make_unique<test::BindfsMount>(Root(), mountPlace_ / "Savers");
      backupsView = std::make_unique<test::BindfsMount>(Root(), mountPlace_ / "Backups");
      for (const auto* view : {saversView.get(), backupsView.get()})
        if (!view->Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view->SkipReason());
    }
    const std::string saversRoot = c.twoViews ? saversView->Path() : Root();
    const std::string backedUp = c.twoViews ? GetFolderDirectory(backupsView->Path(), kFolder) : Folder();
    std::set<int> saved;
    std::vector<std::unique_ptr<QProcess>> savers;
    for (int i = 0; i < c.savers; ++i) {
      // The first job, the last, and others spread between.
      const int job = i == 0 ? 1 : i == 1 ? c.jobs : 1 + i * (c.jobs - 1) / c.savers;
      saved.insert(job);
      savers.push_back(std::make_unique<QProcess>());
      savers.back()->start(QString(KV_TEST_HELPERS_DIR) + "/kv_save_job_loop",
                           {QString::fromStdString(saversRoot), QString::number(kFolder),
                            QString::number(job), QString::number(c.pauseMs), QString::number(soak)});
      ASSERT_TRUE(savers.back()->waitForStarted(10000));
    }
    ASSERT_EQ(saved.size(), static_cast<std::size_t>(c.savers));
    const auto running = [&] {
      bool any = false;
      for (const auto& saver : savers) {
        saver->waitForFinished(0);
        any = any || saver->state() != QProcess::NotRunning;
      }
      return any;
    };
    int done = 0;
    int failed = 0;
    int wrong = 0;
    std::string firstFailure;
    std::string firstWrong;
    while (running() || done + failed == 0) {
      BackupOutcome outcome;
      {
        const test::DescriptorLimit lowered(c.descriptors);
        outcome = BackUpFolderToFile(Destination(), kArchive, backedUp);
      }
      if (outcome.Result != BackupResult::Done) {
        if (failed++ == 0) firstFailure = outcome.Details;
        continue;
      }
      ++done;
      if (const std::string problem = Problem(Destination() + "/" + kArchive, saved); !problem.empty())
        if (wrong++ == 0) firstWrong = problem;
    }
    int saves = 0;
    for (const auto& saver : savers) {
      const std::string report = saver->readAllStandardOutput().toStdString();
      int made = 0;
      int saveFailures = -1;
      std::sscanf(report.c_str(), "saves %d failed %d", &made, &saveFailures);
      EXPECT_EQ(saveFailures, 0) << report;
      EXPECT_GT(made, 0) << report;
      saves += made;
    }
    EXPECT_EQ(wrong, 0) << "a done archive with a job torn or missing: " << firstWrong;
    EXPECT_GE(done * 10, (done + failed) * 9)
        << "done " << done << " failed " << failed << ": " << firstFailure;
    std::cout << what << ": backups " << done + failed << " done " << done << " failed " << failed
              << " wrong " << wrong << "; saves " << saves
              << (failed > 0 ? "; the first failure: " + firstFailure : std::string()) << std::endl;
  }

  test::TempFolder root_;
  test::TempFolder mountPlace_;
  test::FakeSleeper sleeper_;
  std::map<std::string, std::uintmax_t> unsaved_;  // file name, size, as made
};

TEST_F(FolderBackupWhileSaving, ASmallFolderBacksUpWhileOneOrFourSaveWithoutAPause) {
  RunBackupsWhileSaving({10, 1, 0, 0});
  RunBackupsWhileSaving({10, 4, 0, 0});
}

TEST_F(FolderBackupWhileSaving, ALargerFolderBacksUpWhileOneSavesWithoutAPauseAndUnderALowDescriptorLimit) {
  RunBackupsWhileSaving({300, 1, 0, 0});
  RunBackupsWhileSaving({300, 4, 0, 64});
}

TEST_F(FolderBackupWhileSaving, ALargerFolderBacksUpWhileTwelveSaveEveryTenthOfASecond) {
  RunBackupsWhileSaving({300, 12, 100, 0});
}

// A backup through one client of a share while another client's users save:
// each client answers looks from its own cache for a while after the other
// renamed a file, so only a look that asks the place proves a job one save.
TEST_F(FolderBackupWhileSaving, AFolderBacksUpThroughOneViewWhileFourSaveThroughAnother) {
  RunBackupsWhileSaving({10, 4, 0, 0, true});
}

}  // namespace
}  // namespace kv
