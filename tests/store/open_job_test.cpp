// When the open job is written by itself: after 50 unsaved changes, or after
// more than 900 seconds with any, counted on the program's clock. And how
// its lines change: through its own routines, each told to the views.
#include "store/open_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/file_folder_ops.h"
#include "files/retrying_file_ops.h"
#include "shared/clock.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "store/data_tree.h"
#include "store/helpers/store_fixtures.h"
#include "store/job_files.h"
#include "store/job_hold_lost.h"
#include "store/job_locks.h"
#include "store/job_opening.h"
#include "store/job_paths.h"
#include "store/material_types.h"
#include "support/fake_sleeper.h"
#include "support/folder_directory.h"
#include "support/material_lines.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using test::CopiesOf;
using Line = test::MaterialLine;

class AutoSaveTest : public ::testing::Test {
 protected:
  AutoSaveTest() : clock(TLocalDateTime{2026, 3, 9, 8, 0, 0, 0}), scoped(clock) { job.ResetSession(); }
  ManualClock clock;
  ScopedClock scoped;
  OpenJob job;
};

TEST_F(AutoSaveTest, FortyNineChangesInTenMinutesWaitAndTheFiftiethSaves) {
  job.MarkJobSaved();
  for (int change = 1; change <= 49; ++change) {
    clock.Advance(12'000);  // 49 changes over about ten minutes
    job.EnterLines(0, {Line(kTypeW, "B1")});
    ASSERT_FALSE(job.AutoSaveIsDue()) << change;
  }
  clock.Advance(12'000);
  job.EnterLines(0, {Line(kTypeW, "B1")});
  EXPECT_TRUE(job.AutoSaveIsDue());
}

TEST_F(AutoSaveTest, TimeSinceTheLastSaveCountsOnlyWithChanges) {
  struct Case {
    int changes;
    std::int64_t elapsedMs;
    bool due;
  } cases[] = {
      {0, 5'000'000, false},  // nothing to save, however long
      {1, 900'000, false},    // exactly 900 s
      {1, 900'750, false},    // 750 ms over still counts as 900 s
      {1, 900'751, true},     // the remainder rounds up to 901 s
      {1, 901'000, true},    {49, 899'000, false}, {50, 0, true},
  };
  for (const Case& c : cases) {
    clock.Set(TLocalDateTime{2026, 3, 9, 8, 0, 0, 0});
    job.MarkJobSaved();
    job.EnterLines(0, CopiesOf(c.changes, Line(kTypeW, "B1")));
    clock.Advance(c.elapsedMs);
    EXPECT_EQ(job.AutoSaveIsDue(), c.due) << c.changes << " changes after " << c.elapsedMs << " ms";
  }
}

TEST_F(AutoSaveTest, ASaveStartsTheCountAndTheTimeAgain) {
  job.EnterLines(0, CopiesOf(12, Line(kTypeW, "B1")));
  clock.Advance(3'600'000);
  EXPECT_TRUE(job.AutoSaveIsDue());
  job.MarkJobSaved();
  EXPECT_EQ(job.UnsavedChangeCount(), 0);
  EXPECT_FALSE(job.AutoSaveIsDue());
  job.MarkJobUnsaved();
  clock.Advance(600'000);
  EXPECT_FALSE(job.AutoSaveIsDue());
}

TEST(TypesToWrite, EachChoiceRewritesItsTypesOnly) {
  for (int type = 1; type <= kMaterialTypeCount; ++type) {
    EXPECT_TRUE(TypeIsWritten(TTypesToWrite::AllTypes, type));
    EXPECT_EQ(TypeIsWritten(TTypesToWrite::OnlyPlates, type), type == kTypePlate);
    EXPECT_EQ(TypeIsWritten(TTypesToWrite::OnlyBars, type), type == kTypeBar);
    EXPECT_EQ(TypeIsWritten(TTypesToWrite::OnlyPlatesAndBars, type), type == kTypePlate || type == kTypeBar);
    EXPECT_EQ(TypeIsWritten(TTypesToWrite::OnlyTSAndSquareRectHSS, type), type == 15 || type == 16);
  }
}

// Opening a job fills slot 1 and closing it clears it; the other slots
// never make a job open.
TEST(OpenJobSlots, AJobIsOpenOnlyWhileSlotOneHoldsOne) {
  OpenJob job;
  EXPECT_FALSE(job.IsOpen());
  job.FolderAndJobSlots[kSecondJobSlot].Folder.Index = 3;
  job.FolderAndJobSlots[kSecondJobSlot].Job.Index = 4;
  EXPECT_FALSE(job.IsOpen());
  job.FolderAndJobSlots[kOpenJobSlot].Folder.Index = 1;
  job.FolderAndJobSlots[kOpenJobSlot].Job.Index = 2;
  EXPECT_TRUE(job.IsOpen());
  job.FolderAndJobSlots[kOpenJobSlot] = TFolderAndJobCombo{};
  EXPECT_FALSE(job.IsOpen());
}

// The list's views are told when the lines change wholesale, each view in
// the order it came, and every time.
TEST(OpenJobLines, ObserversAreToldOfEveryChange) {
  OpenJob job;
  std::vector<int> told;
  job.ObserveLines([&] { told.push_back(1); });
  job.ObserveLines([&] { told.push_back(2); });
  job.LinesChanged();
  job.ClearLines();
  EXPECT_EQ(told, (std::vector<int>{1, 2, 1, 2}));
}

std::string Marks(const OpenJob& job) {
  std::string marks;
  for (const TMaterialItem& line : job.MaterialList()) marks += (marks.empty() ? "" : " ") + line.PieceMark;
  return marks;
}

// What a view heard, one word per change: "+first,count", "-first,count"
// for each run, "~row", "reset".
struct HeardChanges {
  std::vector<std::string> words;
  OpenJobLineObserver Observer() {
    OpenJobLineObserver observer;
    observer.Inserted = [this](int first, int count) {
      words.push_back("+" + std::to_string(first) + "," + std::to_string(count));
    };
    observer.Removed = [this](const std::vector<std::pair<int, int>>& runs) {
      for (const auto& [first, count] : runs)
        words.push_back("-" + std::to_string(first) + "," + std::to_string(count));
    };
    observer.Changed = [this](int row) { words.push_back("~" + std::to_string(row)); };
    observer.Reset = [this] { words.push_back("reset"); };
    return observer;
  }
};

// Every change of the lines goes through the open job, which keeps the
// per-type counts, tells the views exactly what changed, and counts unsaved
// changes only for what the user did.
TEST(OpenJobLines, EachChangeIsToldAndCountedAsItHappened) {
  struct Case {
    const char* what;
    std::function<void(OpenJob&)> change;
    std::string marks;
    std::vector<std::string> heard;
    int unsaved;
    int wLines;
    int plateLines;
  };
  const Case cases[] = {
      {"insert in the middle",
       [](OpenJob& job) {
         job.InsertLines(1, {Line(kTypePlate, "x"), Line(kTypeW, "y")});
       },
       "a x y b c",
       {"+1,2"},
       0,
       3,
       2},
      {"insert past the end goes to the end",
       [](OpenJob& job) { job.InsertLines(99, {Line(kTypeW, "z")}); },
       "a b c z",
       {"+3,1"},
       0,
       3,
       1},
      {"insert nothing", [](OpenJob& job) { job.InsertLines(0, {}); }, "a b c", {}, 0, 2, 1},
      {"remove a run of rows",
       [](OpenJob& job) {
         job.RemoveLines({0, 1});
       },
       "c",
       {"-0,2"},
       0,
       1,
       0},
      {"remove runs from the last",
       [](OpenJob& job) {
         job.RemoveLines({0, 2});
       },
       "b",
       {"-2,1", "-0,1"},
       0,
       0,
       1},
      {"remove rows past the end",
       [](OpenJob& job) {
         job.RemoveLines({2, 7});
       },
       "a b",
       {"-2,1"},
       0,
       1,
       1},
      {"remove no row there", [](OpenJob& job) { job.RemoveLines({5}); }, "a b c", {}, 0, 2, 1},
      {"replace moves the line to its new type",
       [](OpenJob& job) { EXPECT_TRUE(job.ReplaceLine(0, Line(kTypePlate, "q"))); },
       "q b c",
       {"~0"},
       0,
       1,
       2},
      {"replace past the end",
       [](OpenJob& job) { EXPECT_FALSE(job.ReplaceLine(3, Line(kTypeW, "q"))); },
       "a b c",
       {},
       0,
       2,
       1},
      {"clear", [](OpenJob& job) { job.ClearLines(); }, "", {"reset"}, 0, 0, 0},
      {"all lines at once",
       [](OpenJob& job) {
         TMaterialLineCount counts{};
         counts[kTypePlate] = 1;
         job.ReplaceAllLines({Line(kTypePlate, "n")}, counts);
       },
       "n",
       {"reset"},
       0,
       0,
       1},
      {"a job-wide change that changed nothing",
       [](OpenJob& job) {
         EXPECT_EQ(job.ChangeAllLines([](TMaterialList&, TMaterialLineCount&) { return 0; }), 0);
       },
       "a b c",
       {},
       0,
       2,
       1},
      {"a job-wide change of two lines",
       [](OpenJob& job) {
         job.ChangeAllLines([](TMaterialList& lines, TMaterialLineCount&) {
           lines[0].Quantity = lines[2].Quantity = 9;
           return 2;
         });
       },
       "a b c",
       {"reset"},
       2,
       2,
       1},
      {"a job-wide change that raised part way keeps the lines as they were",
       [](OpenJob& job) {
         EXPECT_THROW(job.ChangeAllLines([](TMaterialList& lines, TMaterialLineCount& counts) -> int {
           lines[0].PieceMark = "x";
           counts[kTypeW] = 0;
           throw std::runtime_error("The weight of line 2 cannot be converted.");
         }),
                      std::runtime_error);
       },
       "a b c",
       {},
       0,
       2,
       1},
      {"lines entered",
       [](OpenJob& job) {
         job.EnterLines(3, {Line(kTypeW, "d"), Line(kTypeW, "e")});
       },
       "a b c d e",
       {"+3,2"},
       2,
       4,
       1},
      {"a line edited",
       [](OpenJob& job) { EXPECT_TRUE(job.EditLine(1, job.MaterialList()[1], Line(kTypePlate, "b", 5))); },
       "a b c",
       {"~1"},
       1,
       2,
       1},
      {"a line edited unchanged",
       [](OpenJob& job) { EXPECT_FALSE(job.EditLine(2, job.MaterialList()[2], job.MaterialList()[2])); },
       "a b c",
       {},
       0,
       2,
       1},
      {"lines deleted",
       [](OpenJob& job) {
         job.DeleteLines({1, 2});
       },
       "a",
       {"-1,2"},
       2,
       1,
       0},
      {"deleted rows past the end count only what went",
       [](OpenJob& job) {
         job.DeleteLines({2, 4});
       },
       "a b",
       {"-2,1"},
       1,
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenJob job;
    job.InsertLines(0, {Line(kTypeW, "a"), Line(kTypePlate, "b"), Line(kTypeW, "c")});
    HeardChanges heard;
    job.ObserveLineChanges(heard.Observer());
    c.change(job);
    EXPECT_EQ(Marks(job), c.marks);
    EXPECT_EQ(heard.words, c.heard);
    EXPECT_EQ(job.UnsavedChangeCount(), c.unsaved);
    EXPECT_EQ(job.MaterialLines()[kTypeW], c.wLines);
    EXPECT_EQ(job.MaterialLines()[kTypePlate], c.plateLines);
  }
}

// The previous entry is the last line the entry form accepted: entered or
// edited, changed or not; nothing else the job does touches it.
TEST(OpenJobLines, ThePreviousEntryFollowsTheEntryFormOnly) {
  OpenJob job;
  job.InsertLines(0, {Line(kTypeW, "a")});
  job.ReplaceLine(0, Line(kTypeW, "r"));
  job.DeleteLines({0});
  EXPECT_FALSE(job.PreviousEntryAvailable());

  job.EnterLines(0, {Line(kTypeW, "e1"), Line(kTypeW, "e2")});
  EXPECT_TRUE(job.PreviousEntryAvailable());
  EXPECT_EQ(job.PreviousEntryItem().PieceMark, "e2");
  job.EditLine(0, job.MaterialList()[0], job.MaterialList()[0]);
  EXPECT_EQ(job.PreviousEntryItem().PieceMark, "e1");
  // An edit whose row has gone still remembers what the form accepted.
  job.EditLine(7, job.MaterialList()[0], Line(kTypeW, "gone"));
  EXPECT_EQ(job.PreviousEntryItem().PieceMark, "gone");
  EXPECT_EQ(Marks(job), "e1 e2");
  EXPECT_EQ(job.UnsavedChangeCount(), 3);
}

// A load reads the job in slot 1 in place of the lines held and tells the
// views; a load that fails leaves no lines, and the views hear that too.
TEST(OpenJobLines, ALoadReplacesTheLinesAndTellsTheViewsEvenWhenItFails) {
  test::TempFolder root;
  ForceDirectoriesWithRetries(root.Path() + "/Data");
  test::CreateFolderDirectory(root.Path(), 7);
  TMaterialList saved = test::SampleJobLines();
  TTypesPresent before{};
  TTypesPresent all{};
  all.fill(true);
  SaveJobMaterialFiles(root.Path(), 7, 12, 'E', saved, static_cast<int>(saved.size()), before, all);

  OpenJob job;
  job.RootDir = root.Path();
  job.FolderAndJobSlots[kOpenJobSlot].Folder.Index = 7;
  job.FolderAndJobSlots[kOpenJobSlot].Job.Index = 12;
  job.InsertLines(0, {Line(kTypeAngle, "held")});
  HeardChanges heard;
  job.ObserveLineChanges(heard.Observer());
  job.LoadLines();
  EXPECT_EQ(job.MaterialList(), saved);
  EXPECT_EQ(job.MaterialLines()[kTypeW], 2);
  EXPECT_EQ(job.MaterialLines()[kTypeAngle], 0);
  EXPECT_EQ(heard.words, std::vector<std::string>{"reset"});

  test::WriteFileBytes(GetFolderDirectory(root.Path(), 7) + "/Unsort_0012", std::string({1, 10, 77}));
  EXPECT_THROW(job.LoadLines(), KvError);
  EXPECT_TRUE(job.MaterialList().empty());
  EXPECT_EQ(job.MaterialLines()[kTypeW], 0);
  EXPECT_EQ(heard.words, (std::vector<std::string>{"reset", "reset"}));
}

// The open job's save on a local disk, where the job's lock is its hold:
// held, the save writes the lines with no pause of the file layer's, the
// check costing nothing; once a save found the hold lost (its lease let
// go), every later save is refused before it writes, keeping the lines and
// the unsaved changes.
TEST(OpenJobSave, ASaveWritesWhileTheJobIsHeldAndNothingOnceItsHoldWasLost) {
  test::TempFolder root;
  const std::filesystem::path before = std::filesystem::current_path();
  const ScopeExit back([&] { std::filesystem::current_path(before); });
  ForceDirectoriesWithRetries(root.Path() + "/Data");
  test::CreateFolderDirectory(root.Path(), 7);
  for (const bool holdLost : {false, true}) {
    SCOPED_TRACE(holdLost ? "the hold was found lost" : "the hold stands");
    WriteEmptyJobTypes(root.Path(), 7, 12, 'E');
    TMaterialList saved = test::SampleJobLines();
    TTypesPresent present{};
    TTypesPresent all{};
    all.fill(true);
    SaveJobMaterialFiles(root.Path(), 7, 12, 'E', saved, static_cast<int>(saved.size()), present, all);

    OpenJob job;
    job.RootDir = root.Path();
    FileVariable lock;
    HeldLockFileMark mark;
    ASSERT_FALSE(OpenExistingJob(job, 7, 12, {}, lock, mark).Refused());
    EXPECT_TRUE(mark.known) << "the hold is known by its lease";
    FillJobSlot(job, kOpenJobSlot, "Shop", 7, "Beams", 12, std::move(lock), mark);
    ReadJobTypes(root.Path(), 7, 12, job.Settings.dimensionSystem, job.Settings.typesPresentAtLastWrite);
    job.LoadLines();
    job.EnterLines(0, {test::StoreLine(kTypeAngle, "L1", 4, 720, "ours")});
    const TMaterialList ours = job.MaterialList();
    if (holdLost) CloseFileIgnoringErrors(job.JobLockFiles[kOpenJobSlot]);
    EXPECT_EQ(job.HoldLost(), holdLost);

    const std::string folder = GetFolderDirectory(root.Path(), 7);
    std::map<std::string, std::string> filesBefore;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (!entry.is_directory())
        filesBefore[entry.path().filename().string()] = test::ReadFileBytes(entry.path().string());
    test::FakeSleeper sleeper;
    if (holdLost) {
      try {
        job.SaveLines(TTypesToWrite::AllTypes);
        ADD_FAILURE() << "the save went through";
      } catch (const KvJobHoldLostError& error) {
        EXPECT_EQ(error.Message(), JobHoldLostText("Beams", JobWrite::Lines));
      }
      std::map<std::string, std::string> filesAfter;
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (!entry.is_directory())
          filesAfter[entry.path().filename().string()] = test::ReadFileBytes(entry.path().string());
      EXPECT_EQ(filesAfter, filesBefore);
      EXPECT_EQ(job.UnsavedChangeCount(), 1);
    } else {
      job.SaveLines(TTypesToWrite::AllTypes);
      EXPECT_EQ(job.UnsavedChangeCount(), 0);
      EXPECT_TRUE(JobIsLocked(root.Path(), 7, 12));
    }
    EXPECT_EQ(sleeper.Count(), 0) << "the save waited";
    TMaterialList loaded;
    int count = -1;
    TMaterialLineCount counts{};
    LoadJobMaterialFiles(root.Path(), 7, 12, loaded, count, counts);
    if (holdLost) {
      EXPECT_EQ(job.MaterialList(), ours);
      EXPECT_EQ(loaded, saved);
    } else {
      EXPECT_EQ(loaded, job.MaterialList());
      EXPECT_EQ(loaded.size(), ours.size());
    }
    UnlockJob(job.FolderAndJobSlots[kOpenJobSlot], job.JobLockFiles[kOpenJobSlot]);
  }
}

// A view that follows only wholesale changes hears every change as one, so
// it never shows stale rows; views hear in the order they came.
TEST(OpenJobLines, AViewWithoutRowRoutinesHearsEveryChangeAsWholesale) {
  OpenJob job;
  std::vector<std::string> told;
  job.ObserveLines([&] { told.push_back("whole"); });
  HeardChanges rows;
  job.ObserveLineChanges(rows.Observer());
  job.ObserveLineChanges(
      OpenJobLineObserver{nullptr, nullptr, [&](int) { told.push_back("changed"); }, nullptr});
  job.InsertLines(0, {Line(kTypeW, "a"), Line(kTypeW, "b")});
  job.ReplaceLine(1, Line(kTypeW, "c"));
  job.RemoveLines({0});
  EXPECT_EQ(told, (std::vector<std::string>{"whole", "whole", "changed", "whole"}));
  EXPECT_EQ(rows.words, (std::vector<std::string>{"+0,2", "~1", "-0,1"}));
}

}  // namespace
}  // namespace kv
