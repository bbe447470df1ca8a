// Reading a job's files while its holder saves it: whatever moment of the
// reading the save comes at, and wherever a save was cut short, the files
// read load as one save left them, never as parts of two; so too for many
// jobs of a folder read one after another, where the names the reading is
// given lack a file, and through a client that opens by path.
#include "store/job_files_as_saved.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/retry_policy.h"
#include "platform/folder_name_changes.h"
#include "platform/posix_io.h"
#include "shared/file_name_of_path.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "store/helpers/store_fixtures.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "support/bindfs_mount.h"
#include "support/fake_sleeper.h"
#include "support/required_tools.h"
#include "support/still_folder_wait.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

constexpr int kFolder = 1;
constexpr int kJob = 3;

// Each save has marks, a line count and types of its own, so a file of one
// save among those of another shows as a wrong mark, count or type.
TMaterialList LinesOfSave(int save) {
  TMaterialList lines;
  const int count = 3 + save % 4;
  for (int i = 0; i < count; ++i)
    lines.push_back(test::StoreLine(1 + (save + i) % 5, "S" + std::to_string(save) + "-" + std::to_string(i),
                                    1 + i, 1000 + save, "r"));
  return lines;
}

class JobFilesAsSaved : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(Folder()); }

  std::string Folder() const { return GetFolderDirectory(root_.Path(), kFolder); }

  // Saves the lines of save n over the job; the lines as saved.
  TMaterialList Save(int n, int job = kJob) {
    TMaterialList lines = LinesOfSave(n);
    TTypesPresent all;
    all.fill(true);
    SaveJobMaterialFiles(root_.Path(), kFolder, job, 'E', lines, static_cast<int>(lines.size()),
                         present_[job], all);
    return lines;
  }

  std::vector<std::string> JobFiles(int job = kJob) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      const std::string name = entry.path().filename().string();
      if (name.front() != '.' && JobNumberOfFileName(name) == job) names.push_back(name);
    }
    return names;
  }

  std::vector<FileCopy> Read() {
    return ReadJobFilesAsSaved(Folder(), kJob, [this] { return JobFiles(); });
  }

  // The jobs read together, as a backup of the folder reads them; with
  // still, as it reads a folder that it looked at before listing it.
  // namesNothing, when given, as a backup of a local folder gives it.
  std::map<int, std::vector<FileCopy>> ReadTogether(const std::vector<int>& jobs,
                                                    StillFolder* still = nullptr,
                                                    NamesThatNamedNothing* namesNothing = nullptr) {
    if (still != nullptr) *still = StillFolder::LookBeforeListing(Folder());
    std::vector<JobFilesToRead> toRead;
    for (int job : jobs) toRead.push_back({job, JobFiles(job)});
    std::map<int, std::vector<FileCopy>> read;
    const posix::Result folder = posix::Open(Folder(), posix::kOpenRead | posix::kOpenDirectory);
    EXPECT_TRUE(folder.Ok());
    const ScopeExit close([&] { posix::Close(static_cast<int>(folder.value)); });
    EXPECT_TRUE(ReadJobsFilesAsSaved(
        Folder(), static_cast<int>(folder.value), toRead,
        [&](const JobFilesToRead& job) { return JobFiles(job.JobNumber); }, {},
        [&](const JobFilesToRead& job, std::vector<FileCopy>& copies) {
          read[job.JobNumber] = copies;
          return true;
        },
        still, namesNothing));
    return read;
  }

  // The lines the copies load as, from a data root of their own.
  static TMaterialList Load(const std::vector<FileCopy>& copies, int job = kJob) {
    test::TempFolder other;
    std::filesystem::create_directories(GetFolderDirectory(other.Path(), kFolder));
    for (const FileCopy& copy : copies)
      test::WriteFileBytes(GetFolderDirectory(other.Path(), kFolder) + "/" + copy.Name, copy.Bytes);
    TMaterialList lines;
    int count = 0;
    TMaterialLineCount counts{};
    LoadJobMaterialFiles(other.Path(), kFolder, job, lines, count, counts);
    return lines;
  }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
  std::map<int, TTypesPresent> present_;
};

TEST_F(JobFilesAsSaved, ASaveAtAnyCallOfTheReadingGivesOneSaveOrTheOther) {
  const TMaterialList first = Save(1);
  ASSERT_EQ(Load(Read()), first);
  const posix::Call kinds[] = {posix::Call::Open, posix::Call::Status, posix::Call::Read};
  int saves = 0;
  int secondTaken = 0;
  for (posix::Call kind : kinds) {
    int calls = 0;
    {
      posix::FaultInjector counter;
      Read();
      calls = counter.Calls(kind);
    }
    // Every call would take long with the saves' flushes: a spread of them.
    for (int at = 0; at <= calls; at += std::max(1, calls / 16)) {
      SCOPED_TRACE("save before call " + std::to_string(at) + " of kind " +
                   std::to_string(static_cast<int>(kind)));
      Save(1);
      TMaterialList second;
      std::vector<FileCopy> copies;
      {
        posix::FaultInjector faults;
        faults.Before(
            kind,
            [&] {
              second = Save(2);
              ++saves;
            },
            at);
        copies = Read();
      }
      const TMaterialList loaded = Load(copies);
      EXPECT_TRUE(loaded == first || loaded == second) << "lines: " << loaded.size();
      secondTaken += loaded == second ? 1 : 0;
    }
  }
  EXPECT_GT(saves, 10);
  EXPECT_GT(secondTaken, 0);
}

// A save cut short after its journal leaves the job half renamed; the copy
// holds the journal and the staged copies, and loads as the new save, also
// where the names it is first given lack the staged copies (a listing that
// their renames overtook).
TEST_F(JobFilesAsSaved, ASaveCutShortAtAnyStepLoadsAsOneSaveOrTheOther) {
  std::vector<std::string> steps;
  Save(1);
  SetJobSaveStepHook([&](const std::string& step) { steps.push_back(step); });
  const TMaterialList second = Save(2);
  SetJobSaveStepHook({});
  ASSERT_GT(steps.size(), 4u);
  for (const bool stagedListed : {true, false}) {
    for (const std::string& stop : steps) {
      SCOPED_TRACE("cut short at " + stop + (stagedListed ? "" : ", the staged copies not listed"));
      // Every type may have an item file left from before: the save removes them.
      present_[kJob].fill(true);
      const TMaterialList first = Save(1);
      SetJobSaveStepHook([&](const std::string& step) {
        if (step == stop) throw KvError("cut short");
      });
      EXPECT_THROW(Save(2), KvError);
      SetJobSaveStepHook({});
      bool listed = false;
      const TMaterialList loaded = Load(ReadJobFilesAsSaved(Folder(), kJob, [&] {
        std::vector<std::string> names = JobFiles();
        if (!stagedListed && !std::exchange(listed, true))
          std::erase_if(names, [](const std::string& name) { return name.ends_with(".Sav"); });
        return names;
      }));
      EXPECT_TRUE(loaded == first || loaded == second) << "lines: " << loaded.size();
      EXPECT_EQ(loaded == second, stop != "staged");
    }
  }
}

// A file of the job that its names lack (a listing that a rename overtook)
// is read all the same, whichever file it is of a sorted and nested job with
// a history: the reading looks for what the job's files call for.
TEST_F(JobFilesAsSaved, AFileTheNamesLackIsReadAllTheSame) {
  Save(1);
  TJobFilesChange change;
  const std::string root = root_.Path();
  for (int type = 1; type <= kTypesWithPieceTotals; ++type)
    if (std::filesystem::exists(GetMaterialFilePath(type, root, kFolder, kJob)))
      change.Replaced.emplace_back(GetSortedMaterialFilePath(type, root, kFolder, kJob), "sorted");
  change.Replaced.emplace_back(GetItemQuantitiesPath(Folder(), GetJobFileSuffix(kJob)), "totals");
  change.Replaced.emplace_back(LengthNestingResultFileName(root, kFolder, kJob), "lengths");
  change.Replaced.emplace_back(PlateNestingResultFileName(root, kFolder, kJob), "plates");
  change.Replaced.emplace_back(GetShippedHistoryPath(root, kFolder, kJob), "shipped");
  ApplyJobFilesChange(root, kFolder, kJob, change);
  const std::vector<std::string> files = JobFiles();
  ASSERT_GE(files.size(), 12u);
  for (const std::string& lacking : files) {
    SCOPED_TRACE(lacking + " not named");
    std::vector<std::string> names = files;
    std::erase(names, lacking);
    std::vector<std::string> read;
    for (const FileCopy& copy : ReadJobFilesAsSaved(Folder(), kJob, [&] { return names; }))
      read.push_back(copy.Name);
    std::sort(read.begin(), read.end());
    std::vector<std::string> all = files;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(read, all);
  }
}

// Through a client that opens by path and tells of a descriptor what its name
// names now (bindfs), while this computer saves the job: a save that renames
// files of the same sizes over every name, landing before any look of the
// reading, never leaves the copy with files of both saves. A look through
// the descriptor alone, just after the open, would there show the new file
// beside the old one's bytes.
TEST_F(JobFilesAsSaved, ASaveAtAnyLookThroughAClientThatOpensByPathGivesOneSaveOrTheOther) {
  test::TempFolder mountPlace;
  const test::BindfsMount view(root_.Path(), mountPlace / "View");
  if (!view.Mounted()) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(view.SkipReason());
  Save(1);
  const std::vector<std::string> names = JobFiles();
  ASSERT_GE(names.size(), 3u);
  // Every file of save n is its size in bytes of n's mark.
  const auto saveMarked = [&](char mark) {
    TJobFilesChange change;
    for (const std::string& name : names) {
      const std::string path = Folder() + "/" + name;
      change.Replaced.emplace_back(path, std::string(std::filesystem::file_size(path), mark));
    }
    ApplyJobFilesChange(root_.Path(), kFolder, kJob, change);
  };
  const std::string viewFolder = GetFolderDirectory(view.Path(), kFolder);
  const auto read = [&] { return ReadJobFilesAsSaved(viewFolder, kJob, [&] { return names; }); };
  // The mark all copies share, or '?' where they mix saves.
  const auto markOf = [&](const std::vector<FileCopy>& copies) {
    std::string marks;
    for (const FileCopy& copy : copies) marks += copy.Bytes;
    if (marks.empty() || marks.find_first_not_of(marks.front()) != std::string::npos) return '?';
    return marks.front();
  };
  saveMarked('a');
  int looks = 0;
  {
    posix::FaultInjector counter;
    EXPECT_EQ(markOf(read()), 'a');
    looks = counter.Calls(posix::Call::Status);
  }
  ASSERT_GT(looks, 0);
  int later = 0;
  for (int at = 0; at < looks; ++at) {
    SCOPED_TRACE("a save before look " + std::to_string(at));
    saveMarked('a');
    char mark = 0;
    {
      posix::FaultInjector faults;
      faults.Before(
          posix::Call::Status, [&] { saveMarked('b'); }, at);
      mark = markOf(read());
    }
    EXPECT_TRUE(mark == 'a' || mark == 'b') << "the copy holds files of both saves";
    later += mark == 'b' ? 1 : 0;
  }
  EXPECT_GT(later, 0);
}

// A file written in place while it is read (not the way a save writes, but
// another program may) is read again: the copy never stops at the size the
// file had when it was opened.
TEST_F(JobFilesAsSaved, AFileGrownWhileItIsReadIsReadAgain) {
  Save(1);
  {
    posix::FaultInjector faults;
    faults.Before(posix::Call::Read, [&] {
      for (const std::string& name : JobFiles()) {
        const std::string path = Folder() + "/" + name;
        test::WriteFileBytes(path, test::ReadFileBytes(path) + "grown");
      }
    });
    for (const FileCopy& copy : Read()) {
      SCOPED_TRACE(copy.Name);
      EXPECT_EQ(copy.Bytes, test::ReadFileBytes(Folder() + "/" + copy.Name));
    }
  }
  // At once: a file that changed while it was read needs no pause.
  EXPECT_EQ(sleeper_.Count(), 0);
}

// Where the kernel opens the files and a save changes the folder, the check
// asks each file read through its descriptor: a file moved away from its
// name after its open, and another put at the name, still has a name and was
// not written, yet the file at the name is the one read, at whichever read
// of the reading the move comes (before the check). The files were left
// alone long enough for their change times to count.
TEST_F(JobFilesAsSaved, AFileMovedFromItsNameAfterItsOpenIsReadAgain) {
  const std::string types = "Types" + GetJobFileSuffix(kJob);
  const std::string path = Folder() + "/" + types;
  const std::string away = root_ / "Away";
  const auto inodeRead = [&](const std::vector<FileCopy>& copies) -> std::uint64_t {
    for (const FileCopy& copy : copies)
      if (copy.Name == types) return copy.Status.inode;
    return 0;
  };
  const auto inodeNamed = [&] {
    posix::FileStatus status;
    EXPECT_TRUE(posix::FreshStatus(path, false, status).Ok());
    return status.inode;
  };
  Save(1);
  int reads = 0;
  {
    ASSERT_TRUE(test::WaitUntilStill(Folder()));
    posix::FaultInjector counter;
    Read();
    reads = counter.Calls(posix::Call::Read);
  }
  ASSERT_GT(reads, 1);
  int moved = 0;
  for (int at = 0; at < reads; ++at) {
    SCOPED_TRACE("moved before read " + std::to_string(at));
    Save(1);
    ASSERT_TRUE(test::WaitUntilStill(Folder()));
    std::vector<FileCopy> copies;
    {
      posix::FaultInjector faults;
      faults.Before(
          posix::Call::Read,
          [&] {
            // The same bytes: only the file's own number tells the two apart.
            const std::string bytes = test::ReadFileBytes(path);
            std::filesystem::rename(path, away);
            test::WriteFileBytes(path, bytes);
            ++moved;
          },
          at);
      copies = Read();
    }
    EXPECT_EQ(inodeRead(copies), inodeNamed());
  }
  EXPECT_EQ(moved, reads);
}

// A file that cannot be read is tried again up to the poll limit, with the
// poll pause between, then reported by name; one the reader may not read is
// reported at once.
TEST_F(JobFilesAsSaved, AFileThatCannotBeReadIsNamedAfterThePollLimit) {
  Save(1);
  const std::string types = "Types" + GetJobFileSuffix(kJob);
  {
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Open, EIO, 1000, 0, types);
    try {
      Read();
      ADD_FAILURE() << "no error";
    } catch (const KvInOutError& e) {
      EXPECT_NE(e.Message().find(Folder() + "/" + types), std::string::npos) << e.Message();
    }
  }
  const RetryPolicy policy = RetryPolicy::Defaults();
  EXPECT_EQ(sleeper_.Pauses(),
            std::vector<int>(static_cast<std::size_t>(policy.pollLimit - 1), policy.pollPauseMs));
  {
    posix::FaultInjector faults;
    faults.Fail(posix::Call::Open, EACCES, 1000, 0, types);
    EXPECT_THROW(Read(), KvInOutError);
  }
  EXPECT_EQ(sleeper_.Count(), policy.pollLimit - 1);
}

// A reading that saw the job's files change while it read them (a save that
// moved on, a file written) is made again at once: the poll's pause is
// waited out only after a call that failed, and after changes seen at
// reading after reading, where the poll's limit and pauses still hold; a
// caller that tries each call once gets one reading.
TEST_F(JobFilesAsSaved, AReadingThatSawTheFilesChangeIsMadeAgainAtOnce) {
  const std::string types = "Types" + GetJobFileSuffix(kJob);
  const RetryPolicy policy = RetryPolicy::Defaults();
  struct Case {
    const char* what;
    // Arms the faults; the lines of the save it makes, if any.
    std::function<void(posix::FaultInjector& faults, TMaterialList& saved)> arrange;
    int pauses;
    bool whole;  // false: the reading gives up, naming the file
    bool singleTries = false;
  };
  // Grown before every read of the job's files, its own included (after its
  // open): each reading finds it changed.
  std::function<void(posix::FaultInjector&)> growAtEveryRead = [&](posix::FaultInjector& faults) {
    faults.Before(posix::Call::Read, [&] {
      const std::string path = Folder() + "/" + types;
      test::WriteFileBytes(path, test::ReadFileBytes(path) + "grown");
      growAtEveryRead(faults);
    });
  };
  const Case cases[] = {
      {"a save at the first read",
       [&](posix::FaultInjector& faults, TMaterialList& saved) {
         faults.Before(posix::Call::Read, [&] { saved = Save(2); });
       },
       0, true},
      {"a file written in place at the first read",
       [&](posix::FaultInjector& faults, TMaterialList&) {
         faults.Before(posix::Call::Read, [&] {
           const std::string path = Folder() + "/" + types;
           test::WriteFileBytes(path, test::ReadFileBytes(path));
         });
       },
       0, true},
      {"an open that failed once",
       [&](posix::FaultInjector& faults, TMaterialList&) {
         faults.Fail(posix::Call::Open, EIO, 1, 0, types);
       },
       1, true},
      {"a file written in place at every read",
       [&](posix::FaultInjector& faults, TMaterialList&) { growAtEveryRead(faults); }, policy.pollLimit - 1,
       false},
      {"a file written in place at every read, each call tried once",
       [&](posix::FaultInjector& faults, TMaterialList&) { growAtEveryRead(faults); }, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMaterialList saved = Save(1);
    sleeper_.Clear();
    int readings = 0;
    std::vector<FileCopy> copies;
    bool raised = false;
    {
      std::optional<ScopedSingleTries> once;
      if (c.singleTries) once.emplace();
      posix::FaultInjector faults;
      faults.Watch(posix::Call::Open, [&](const std::string& opened) {
        readings += opened.find(types) != std::string::npos ? 1 : 0;
      });
      c.arrange(faults, saved);
      try {
        copies = Read();
      } catch (const KvInOutError& e) {
        raised = true;
        EXPECT_NE(e.Message().find(Folder() + "/" + types), std::string::npos) << e.Message();
      }
    }
    EXPECT_EQ(sleeper_.Pauses(), std::vector<int>(static_cast<std::size_t>(c.pauses), policy.pollPauseMs));
    EXPECT_EQ(raised, !c.whole);
    if (c.whole) {
      EXPECT_EQ(Load(copies), saved);
      for (const FileCopy& copy : copies)
        EXPECT_EQ(copy.Bytes, test::ReadFileBytes(Folder() + "/" + copy.Name)) << copy.Name;
    } else if (c.singleTries) {
      EXPECT_EQ(readings, 1);
    } else {
      // Read again at once after each pause too, yet only as many pauses.
      EXPECT_GT(readings, policy.pollLimit);
    }
  }
}

// Jobs of one folder read one after another, the folder held open: a save of
// the middle job at any call of that reading, its looks included, still
// gives it as one save or the other, and the others as they were.
TEST_F(JobFilesAsSaved, JobsReadTogetherEachGiveOneSaveOrTheOther) {
  const int jobs[] = {2, kJob, 4};
  std::map<int, TMaterialList> first;
  for (int job : jobs) first[job] = Save(1, job);
  const auto readAll = [&] {
    std::map<int, TMaterialList> loaded;
    for (const auto& [job, copies] : ReadTogether({jobs, jobs + 3})) {
      for (const FileCopy& copy : copies) EXPECT_EQ(JobNumberOfFileName(copy.Name), job);
      loaded[job] = Load(copies, job);
    }
    return loaded;
  };
  ASSERT_EQ(readAll(), first);
  const posix::Call kinds[] = {posix::Call::Open, posix::Call::Status, posix::Call::Read};
  int secondTaken = 0;
  for (posix::Call kind : kinds) {
    int calls = 0;
    {
      posix::FaultInjector counter;
      readAll();
      calls = counter.Calls(kind);
    }
    for (int at = 0; at <= calls; at += std::max(1, calls / 6)) {
      SCOPED_TRACE("save before call " + std::to_string(at) + " of kind " +
                   std::to_string(static_cast<int>(kind)));
      Save(1);
      TMaterialList second;
      std::map<int, TMaterialList> loaded;
      {
        posix::FaultInjector faults;
        faults.Before(
            kind, [&] { second = Save(2); }, at);
        loaded = readAll();
      }
      EXPECT_TRUE(loaded[kJob] == first[kJob] || loaded[kJob] == second) << "lines: " << loaded[kJob].size();
      secondTaken += loaded[kJob] == second ? 1 : 0;
      EXPECT_EQ(loaded[2], first[2]);
      EXPECT_EQ(loaded[4], first[4]);
    }
  }
  EXPECT_GT(secondTaken, 0);
}

// The same in a folder left alone long enough to count as still, whose
// jobs are read without a look at any name: a save of a job before any
// open, look or read leaves each job as one save or the other.
TEST_F(JobFilesAsSaved, JobsReadTogetherInAStillFolderEachGiveOneSaveOrTheOther) {
  const int jobs[] = {2, kJob, 4};
  std::map<int, TMaterialList> first;
  for (int job : jobs) first[job] = Save(1, job);
  const auto readAll = [&](StillFolder& still) {
    std::map<int, TMaterialList> loaded;
    for (const auto& [job, copies] : ReadTogether({jobs, jobs + 3}, &still)) loaded[job] = Load(copies, job);
    return loaded;
  };
  ASSERT_TRUE(test::WaitUntilStill(Folder()));
  std::map<posix::Call, int> calls;
  std::map<int, std::vector<FileCopy>> read;
  StillFolder still;
  int nameLooks = 0;
  {
    posix::FaultInjector counter;
    counter.Watch(posix::Call::Status, [&](const std::string& name) { nameLooks += !name.empty(); });
    read = ReadTogether({jobs, jobs + 3}, &still);
    for (posix::Call kind : {posix::Call::Open, posix::Call::Status, posix::Call::Read})
      calls[kind] = counter.Calls(kind);
  }
  for (int job : jobs) EXPECT_EQ(Load(read[job], job), first[job]);
  EXPECT_TRUE(still.Witnessing());
  // The folder's own look before its listing, and no other by a name.
  EXPECT_EQ(nameLooks, 1);
  int secondTaken = 0;
  for (const auto& [kind, count] : calls)
    for (int at = 0; at <= count; ++at) {
      SCOPED_TRACE("save before call " + std::to_string(at) + " of kind " +
                   std::to_string(static_cast<int>(kind)));
      Save(1);
      ASSERT_TRUE(test::WaitUntilStill(Folder()));
      TMaterialList second;
      std::map<int, TMaterialList> loaded;
      {
        posix::FaultInjector faults;
        faults.Before(
            kind, [&] { second = Save(2); }, at);
        StillFolder still;
        loaded = readAll(still);
      }
      EXPECT_TRUE(loaded[kJob] == first[kJob] || loaded[kJob] == second) << "lines: " << loaded[kJob].size();
      secondTaken += loaded[kJob] == second ? 1 : 0;
      EXPECT_EQ(loaded[2], first[2]);
      EXPECT_EQ(loaded[4], first[4]);
    }
  EXPECT_GT(secondTaken, 0);
}

// Jobs read together where this computer's kernel told every name changed
// in the folder since before its listing (a backup of a local folder), and
// the reading takes its word for the names that listing did not show and no
// change named: of those it looks at none (the other jobs' journals, the
// files their lines do not call for), yet a save of the middle job at any
// call of the reading, whole or cut short at any step, gives it as one save
// or the other. The journal that save makes, and the files it adds, are the
// names the kernel tells of, and are looked at.
TEST_F(JobFilesAsSaved, JobsReadTogetherTakeTheKernelsWordOnlyForNamesNoChangeNamed) {
  const int jobs[] = {2, kJob, 4};
  std::vector<std::string> steps{""};
  SetJobSaveStepHook([&](const std::string& step) { steps.push_back(step); });
  Save(2);
  SetJobSaveStepHook({});
  ASSERT_GT(steps.size(), 5u);
  std::map<int, TMaterialList> first;
  std::set<std::string> unlisted;
  for (int job : jobs) {
    first[job] = Save(1, job);
    const std::vector<std::string> listed = JobFiles(job);
    for (const std::string& name : JobSaveFileNames(job))
      if (std::find(listed.begin(), listed.end(), name) == listed.end()) unlisted.insert(name);
  }
  // The watch set, then the folder listed; the looks at names it did not show.
  const auto readAll = [&] {
    FolderNameChanges changes;
    const int watch = changes.Watch(Folder());
    EXPECT_GE(watch, 0);
    std::set<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
      listed.insert(entry.path().filename().string());
    struct Told : NamesThatNamedNothing {
      FolderNameChanges& changes;
      const int watch;
      const std::set<std::string>& listed;
      Told(FolderNameChanges& c, int w, const std::set<std::string>& l) : changes(c), watch(w), listed(l) {
        changes.CatchUp();
      }
      void CatchUp() override { changes.CatchUp(); }
      bool NamedNothing(const std::string& name) const override {
        return listed.count(name) == 0 && changes.NamedByNoChange(watch, name);
      }
    } told(changes, watch, listed);
    std::map<int, TMaterialList> loaded;
    for (const auto& [job, copies] : ReadTogether({jobs, jobs + 3}, nullptr, &told))
      loaded[job] = Load(copies, job);
    return loaded;
  };
  std::map<posix::Call, int> calls;
  {
    int unlistedLooks = 0;
    posix::FaultInjector counter;
    counter.Watch(posix::Call::Status, [&](const std::string& name) {
      // The reading's, not those of the loads from a root of their own.
      const bool inFolder = name.find('/') == std::string::npos || name.rfind(Folder() + "/", 0) == 0;
      unlistedLooks += inFolder && unlisted.count(FileNameOfPath(name)) != 0;
    });
    ASSERT_EQ(readAll(), first);
    EXPECT_EQ(unlistedLooks, 0);
    for (posix::Call kind : {posix::Call::Open, posix::Call::Status, posix::Call::Read})
      calls[kind] = counter.Calls(kind);
  }
  int secondTaken = 0;
  for (const std::string& stop : steps)
    for (const auto& [kind, count] : calls)
      for (int at = 0; at <= count; at += std::max(1, count / 6)) {
        SCOPED_TRACE("save " + (stop.empty() ? "whole" : "cut short at " + stop) + " before call " +
                     std::to_string(at) + " of kind " + std::to_string(static_cast<int>(kind)));
        present_[kJob].fill(true);
        Save(1);
        TMaterialList second;
        std::map<int, TMaterialList> loaded;
        {
          posix::FaultInjector faults;
          // The saves' flushes would make each round long.
          faults.Pretend(posix::Call::Sync, 1 << 30);
          faults.Before(
              kind,
              [&] {
                SetJobSaveStepHook([&](const std::string& step) {
                  if (step == stop) throw KvError("cut short");
                });
                const ScopeExit unhook([] { SetJobSaveStepHook({}); });
                try {
                  second = Save(2);
                } catch (const KvError&) {
                  second = LinesOfSave(2);
                }
              },
              at);
          loaded = readAll();
        }
        EXPECT_TRUE(loaded[kJob] == first[kJob] || loaded[kJob] == second)
            << "lines: " << loaded[kJob].size();
        secondTaken += loaded[kJob] == second ? 1 : 0;
        EXPECT_EQ(loaded[2], first[2]);
        EXPECT_EQ(loaded[4], first[4]);
      }
  EXPECT_GT(secondTaken, 0);
}

// A file mounted over a job's file is what its name gives: the file read
// stands while the name still gives it, and is read again once the name
// gives another, even where nothing else of the job changed.
TEST_F(JobFilesAsSaved, AFileReadStandsOnlyWhileItsNameStillGivesIt) {
  if (::geteuid() != 0) KV_SKIP_OR_FAIL_FOR_MISSING_TOOL("mounting a file over another needs root");
  Save(1);
  const std::string types = "Types" + GetJobFileSuffix(kJob);
  const std::string path = Folder() + "/" + types;
  const std::string under = test::ReadFileBytes(path);
  const std::string over = root_ / "Over";
  test::WriteFileBytes(over, under + "over");
  const auto run = [](const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
  };
  if (!run("mount", {"--bind", QString::fromStdString(over), QString::fromStdString(path)}))
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL("a file could not be mounted over another");
  bool mounted = true;
  const ScopeExit unmount([&] {
    if (mounted) run("umount", {"-l", QString::fromStdString(path)});
  });
  const auto typesRead = [&](const std::vector<FileCopy>& copies) {
    for (const FileCopy& copy : copies)
      if (copy.Name == types) return copy.Bytes;
    return std::string("(not read)");
  };
  // The check's look at the name is the last look at it by its name (a
  // place that opens by path is looked at before the open as well).
  int looks = 0;
  {
    posix::FaultInjector counter;
    counter.Watch(posix::Call::Status, [&](const std::string& looked) {
      looks += looked.find(types) != std::string::npos ? 1 : 0;
    });
    EXPECT_EQ(typesRead(ReadTogether({kJob})[kJob]), under + "over");
  }
  ASSERT_GT(looks, 0);
  EXPECT_EQ(sleeper_.Count(), 0);
  {
    // Detached at once, though the reading holds the file mounted there,
    // just before the check looks at its name.
    posix::FaultInjector faults;
    faults.Before(
        posix::Call::Status,
        [&] {
          mounted = !run("umount", {"-l", QString::fromStdString(path)});
        },
        looks - 1, types);
    EXPECT_EQ(typesRead(ReadTogether({kJob})[kJob]), under);
  }
  EXPECT_FALSE(mounted);
  // Read again at once, as after any change seen.
  EXPECT_EQ(sleeper_.Count(), 0);
}

}  // namespace
}  // namespace kv
