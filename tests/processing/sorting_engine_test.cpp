// Sorting a job's files: the sorted item files byte for byte, the piece
// totals, what each physical method rewrites and keeps, refusals that leave
// every file as it was, and a sort ended by a crash at any step.
#include "processing/sorting_engine.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>

#include "files/file_folder_ops.h"
#include "platform/posix_io.h"
#include "processing/piece_mark_sort.h"
#include "processing/size_sort.h"
#include "processing/sorting_fixtures.h"
#include "shared/kv_error.h"
#include "shared/scope_exit.h"
#include "store/item_record_codec.h"
#include "store/job_files.h"
#include "store/job_hold_lost.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "support/fake_sleeper.h"
#include "support/members_link_at_every_call.h"
#include "support/stat_fault_sweep.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using test::SortLine;

constexpr int kFolder = 3;
constexpr int kJob = 12;

std::map<std::string, std::string> FolderContent(const std::string& folder) {
  std::map<std::string, std::string> content;
  for (const FolderEntry& entry : ListFolderEntries(folder))
    if (!entry.isFolder) content[entry.name] = test::ReadFileBytes(folder + "/" + entry.name);
  return content;
}

// Little-endian words as a sorted item file holds them.
std::string Words(std::initializer_list<int> words) {
  std::string bytes;
  for (const int w : words) {
    const int word = w < 0 ? 65536 + w : w;
    bytes += static_cast<char>(word & 0xFF);
    bytes += static_cast<char>(word >> 8);
  }
  return bytes;
}

TMaterialItem MainMember(const std::string& mark) {
  TMaterialItem line = SortLine(kTypeMainMember, mark, 1, 0);
  line.Remarks = "BEAM";
  return line;
}

class SortingEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = GetFolderDirectory(root_.Path(), kFolder); }
  void TearDown() override { SetJobSaveStepHook({}); }

  void Write(const std::vector<TMaterialItem>& lines) {
    test::WriteSortJob(root_.Path(), kFolder, kJob, lines);
  }
  TSortingResult Sort(TSortingMethod method, bool normalScheme = true) {
    return SortJob({root_.Path(), kFolder, kJob, normalScheme}, method);
  }
  std::string File(const std::string& leaf) { return test::ReadFileBytes(dir_ + "/" + leaf); }
  bool Has(const std::string& leaf) { return FileExists(dir_ + "/" + leaf).Present(); }
  std::vector<TMaterialItem> Load() {
    std::vector<TMaterialItem> lines;
    int count = 0;
    TMaterialLineCount counts{};
    LoadJobMaterialFiles(root_.Path(), kFolder, kJob, lines, count, counts);
    return lines;
  }
  std::vector<std::string> Marks() {
    std::vector<std::string> marks;
    for (const TMaterialItem& line : Load())
      marks.push_back(line.PieceMark + "x" + std::to_string(line.Quantity));
    return marks;
  }
  TPieceTotals Totals() {
    TPieceTotals totals{};
    ReadItemQuantities(dir_, GetJobFileSuffix(kJob), totals);
    return totals;
  }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
  std::string dir_;
};

TEST_F(SortingEngineTest, SizeSortWritesSortedFilesAndTotalsAndLeavesTheLines) {
  // Plates: 1/2 x 12 first entered, then 3/4 x 10, a narrower 3/4 x 8, and a
  // shorter 3/4 x 10. Bars: 40 + 60 of one line. Angles: 6000 + 5000.
  // Rods: a single line.
  TMaterialItem angle = SortLine(kTypeAngle, "L1", 6000, 720, 16, 48);
  TMaterialItem angle2 = angle;
  angle2.Quantity = 5000;
  const std::vector<TMaterialItem> lines{
      SortLine(kTypePlate, "p1", 1, 480, 8, 192),  SortLine(kTypeBar, "b1", 40, 96, 32, 4),
      SortLine(kTypePlate, "p2", 2, 480, 12, 160), angle,
      SortLine(kTypePlate, "p3", 3, 480, 12, 128), SortLine(kTypeBar, "b1", 60, 96, 32, 4),
      SortLine(kTypePlate, "p4", 4, 240, 12, 160), angle2,
      SortLine(kTypeRod, "r1", 7, 96, 8),
  };
  Write(lines);
  test::WriteFileBytes(LengthNestingResultFileName(root_.Path(), kFolder, kJob), "nested");
  test::WriteFileBytes(GetSortedMaterialFilePath(kTypeW, root_.Path(), kFolder, kJob), "stale");
  const auto before = FolderContent(dir_);

  const TSortingResult result = Sort(TSortingMethod::NonPhysicallyBySize);
  EXPECT_EQ(result.Outcome, TSortingOutcome::Sorted);
  EXPECT_TRUE(result.Messages.empty());
  EXPECT_TRUE(result.CompletionMessage.empty());

  EXPECT_EQ(File("PlS_0012"), Words({2, 4, 3, 1}));
  EXPECT_EQ(File("BbS_0012"), Words({-2, 100}));
  EXPECT_EQ(File("LlS_0012"), Words({1, 2}));
  EXPECT_EQ(File("RrS_0012"), Words({1}));
  EXPECT_FALSE(Has("WwS_0012"));
  EXPECT_FALSE(FileExists(LengthNestingResultFileName(root_.Path(), kFolder, kJob)).Present());
  TPieceTotals expected{};
  expected[kTypePlate] = 10;
  expected[kTypeBar] = 100;
  expected[kTypeAngle] = 11000;
  expected[kTypeRod] = 7;
  EXPECT_EQ(Totals(), expected);
  EXPECT_EQ(GetJobProcessingState(root_.Path(), kFolder, kJob), kJobSorted);
  // The job's own files are as they were.
  for (const auto& [leaf, bytes] : before) {
    if (leaf.find("S_") == std::string::npos && leaf.rfind("Linnest", 0) != 0) {
      EXPECT_EQ(File(leaf), bytes) << leaf;
    }
  }
  EXPECT_EQ(Load(), lines);
}

TEST_F(SortingEngineTest, EmptyJobSortsToNothing) {
  Write({});
  for (const TSortingMethod method :
       {TSortingMethod::NonPhysicallyBySize, TSortingMethod::PhysicallyBySize,
        TSortingMethod::PhysicallyByMajorMarkOnly, TSortingMethod::PhysicallyByAnyPieceMark}) {
    const TSortingResult result = Sort(method);
    EXPECT_EQ(result.Outcome, TSortingOutcome::Sorted);
    EXPECT_TRUE(result.Messages.empty());
    EXPECT_EQ(Totals(), TPieceTotals{});
    EXPECT_FALSE(Has("Unsort_0012"));
    EXPECT_EQ(File("Types_0012"), "E000000000000000000000000");
    for (int type = 1; type <= kMaterialTypeCount; ++type) {
      EXPECT_FALSE(FileExists(GetMaterialFilePath(type, root_.Path(), kFolder, kJob)).Present()) << type;
      EXPECT_FALSE(FileExists(GetSortedMaterialFilePath(type, root_.Path(), kFolder, kJob)).Present())
          << type;
    }
  }
}

TEST_F(SortingEngineTest, PhysicalSizeSortRewritesTheJobInSizeOrderWithoutMainMembers) {
  Write({MainMember("B1"), SortLine(kTypePlate, "p1", 40, 480, 8, 96),
         SortLine(kTypeW, "w1", 1, 3840, 1200, 260), SortLine(kTypePlate, "p1", 60, 480, 8, 96),
         SortLine(kTypePlate, "p2", 1, 480, 12, 96)});
  const TSortingResult result = Sort(TSortingMethod::PhysicallyBySize);
  EXPECT_EQ(result.Outcome, TSortingOutcome::Sorted);
  EXPECT_EQ(result.CompletionMessage,
            "The job has been physically sorted by material type and size, and any duplicate items have been "
            "combined.\r\n\r\nWhen the job is next viewed on the material entry / editing screen, the "
            "material list "
            "will appear in the new, sorted order.");
  EXPECT_EQ(Marks(), (std::vector<std::string>{"w1x1", "p2x1", "p1x100"}));
  EXPECT_EQ(File("Unsort_0012"), std::string("\x01\x0A\x0A"));
  EXPECT_EQ(File("Types_0012"), "E100000000100000000000000");
  EXPECT_FALSE(Has("Ma_0012"));
  EXPECT_EQ(File("PlS_0012"), Words({1, 2}));
  EXPECT_EQ(File("WwS_0012"), Words({1}));
  EXPECT_EQ(Totals()[kTypePlate], 101);
}

TEST_F(SortingEngineTest, MajorMarkSortKeepsDetailsBehindTheirMajorsAndKeepsMainMembers) {
  Write({MainMember("B2"), SortLine(kTypePlate, "p1", 1, 240), SortLine(kTypeW, "w1", 1, 3840, 1200, 260),
         MainMember("B1"), SortLine(kTypePlate, "p9", 2, 240), SortLine(kTypeW, "B1", 1, 3840, 1200, 260),
         SortLine(kTypeBar, "x3", 1, 96, 8, 4)});
  const TSortingResult result = Sort(TSortingMethod::PhysicallyByMajorMarkOnly);
  EXPECT_EQ(result.Outcome, TSortingOutcome::Sorted);
  EXPECT_FALSE(result.MajorMarkRefusal);
  EXPECT_NE(result.CompletionMessage.find("major piece mark only.  Any detail items have stayed associated"),
            std::string::npos);
  // B1 W shape (type 1) before B1 Main Member (type 24); details follow the
  // major they followed, in their own order.
  EXPECT_EQ(Marks(), (std::vector<std::string>{"B1x1", "x3x1", "B1x1", "p9x2", "B2x1", "p1x1", "w1x1"}));
  EXPECT_EQ(Load()[0].MaterialType, kTypeW);
  EXPECT_TRUE(Has("Ma_0012"));
  EXPECT_EQ(File("Types_0012"), "E100000000100100000000001");
  // The sorted copies come from the rewritten item files.
  EXPECT_EQ(File("PlS_0012"), Words({2, 1}));
  EXPECT_EQ(GetJobProcessingState(root_.Path(), kFolder, kJob), kJobSorted);
}

TEST_F(SortingEngineTest, MajorMarkSortRefusesAJobThatBeginsWithADetail) {
  for (const bool normalScheme : {true, false}) {
    // "b1" is a detail mark under the normal scheme (a lower-case letter) and
    // a major one under the alternate (first character a letter); "12" is
    // a detail under both.
    const std::vector<TMaterialItem> lines{SortLine(kTypePlate, normalScheme ? "b1" : "12", 1, 240),
                                           SortLine(kTypePlate, "A1", 1, 480)};
    Write(lines);
    const auto before = FolderContent(dir_);
    const TSortingResult result = Sort(TSortingMethod::PhysicallyByMajorMarkOnly, normalScheme);
    EXPECT_EQ(result.Outcome, TSortingOutcome::Sorted);
    EXPECT_TRUE(result.MajorMarkRefusal);
    EXPECT_EQ(result.Messages, std::vector<std::string>{FirstLineNotMajorMessage()});
    EXPECT_TRUE(result.CompletionMessage.empty());
    for (const auto& [leaf, bytes] : before) EXPECT_EQ(File(leaf), bytes) << leaf;
    // Still sorted by size: the longer plate first.
    EXPECT_EQ(File("PlS_0012"), Words({2, 1}));
  }
}

TEST_F(SortingEngineTest, AnyPieceMarkSortCombinesNeighboursFillingTheFirstTo9999) {
  TMaterialItem b = SortLine(kTypePlate, "B1", 6000, 240);
  TMaterialItem b2 = b;
  b2.Quantity = 5000;
  TMaterialItem c = SortLine(kTypeW, "C1", 40, 3840, 1200, 260);
  TMaterialItem c2 = c;
  c2.Quantity = 60;
  Write({c, b, MainMember("A1"), c2, b2});
  const TSortingResult result = Sort(TSortingMethod::PhysicallyByAnyPieceMark);
  EXPECT_EQ(result.Outcome, TSortingOutcome::Sorted);
  EXPECT_EQ(Marks(), (std::vector<std::string>{"A1x1", "B1x9999", "B1x1001", "C1x100"}));
  EXPECT_EQ(File("Unsort_0012"), std::string("\x18\x0A\x0A\x01"));
  EXPECT_EQ(File("PlS_0012"), Words({1, 2}));
  EXPECT_EQ(File("WwS_0012"), Words({1}));
  EXPECT_TRUE(Has("Ma_0012"));
}

// A mixed job whose marks differ in case, digits and blanks, whose grade
// suffixes differ only in case, with runs of duplicates that pass 9999: each
// piece-mark sort writes the lines the sort in memory gives, and the sorted
// item files the size sort of those lines gives.
TEST_F(SortingEngineTest, PieceMarkSortsWriteWhatTheSortsInMemoryGive) {
  std::mt19937 random(5);
  const char* marks[] = {"", "b1", "B1", "B01", "B10", "b10", "A 2", "A2", "12", "C"};
  const char* suffixes[] = {"", "x", "X", "-50"};
  const int types[] = {kTypeW, kTypePlate, kTypeAngle, kTypeBar, kTypeMiscItem, kTypeMainMember};
  auto pick = [&](auto& from) { return from[random() % std::size(from)]; };
  std::vector<TMaterialItem> job;
  for (int i = 0; i < 300; ++i) {
    TMaterialItem line =
        SortLine(pick(types), pick(marks), 1 + static_cast<int>(random() % 3) * 4000,
                 96 * (1 + static_cast<int>(random() % 2)), random() % 2 ? 8 : 12, random() % 2 ? 40 : 96);
    line.GradeSuffix = pick(suffixes);
    if (line.MaterialType >= kTypeMiscItem) line.Remarks = random() % 2 ? "BEAM" : "Beam 2";
    job.push_back(line);
  }
  struct Case {
    const char* what;
    TSortingMethod method;
    const char* firstMark;  // B1 is a major mark, b1 a detail one
    bool refused;
  };
  const Case cases[] = {
      {"any piece mark", TSortingMethod::PhysicallyByAnyPieceMark, "b1", false},
      {"major mark only", TSortingMethod::PhysicallyByMajorMarkOnly, "B1", false},
      {"major mark only, refused", TSortingMethod::PhysicallyByMajorMarkOnly, "b1", true},
  };
  for (const Case& c : cases) {
    job[0].PieceMark = c.firstMark;
    std::filesystem::remove_all(dir_);  // no sorted file of the case before
    Write(job);
    const TSortingResult result = Sort(c.method);
    ASSERT_EQ(result.Outcome, TSortingOutcome::Sorted) << c.what;
    EXPECT_EQ(result.MajorMarkRefusal, c.refused) << c.what;
    const auto kind = c.method == TSortingMethod::PhysicallyByAnyPieceMark
                          ? TPieceMarkSortKind::AnyPieceMark
                          : TPieceMarkSortKind::MajorMarkOnly;
    const std::vector<TMaterialItem> expected = c.refused ? job : SortLinesByPieceMark(job, kind, true).Lines;
    EXPECT_EQ(Load(), expected) << c.what;
    for (int type = 1; type <= kTypesWithPieceTotals; ++type) {
      std::vector<TMaterialItem> ofType;
      for (const TMaterialItem& line : expected)
        if (line.MaterialType == type) ofType.push_back(line);
      const std::string sorted = GetSortedMaterialFilePath(type, root_.Path(), kFolder, kJob);
      if (ofType.empty()) {
        EXPECT_FALSE(FileExists(sorted).Present()) << c.what << ", type " << type;
        continue;
      }
      EXPECT_EQ(
          test::ReadFileBytes(sorted),
          EncodeSortedItemEntries(SortTypeLinesBySize(type, ofType).Entries, static_cast<int>(ofType.size())))
          << c.what << ", type " << type;
    }
  }
}

TEST_F(SortingEngineTest, UnreadableRecordStopsPhysicalSortsAndIsReportedByTheOtherSort) {
  Write({SortLine(kTypePlate, "p1", 1, 240), SortLine(kTypePlate, "p2", 1, 480),
         SortLine(kTypeW, "w1", 1, 96)});
  // Cut the plate file inside its second record.
  const std::string plates = File("Pl_0012");
  test::WriteFileBytes(dir_ + "/Pl_0012", plates.substr(0, plates.size() - 3));
  const auto before = FolderContent(dir_);
  for (const TSortingMethod method :
       {TSortingMethod::PhysicallyBySize, TSortingMethod::PhysicallyByMajorMarkOnly,
        TSortingMethod::PhysicallyByAnyPieceMark}) {
    const TSortingResult result = Sort(method);
    EXPECT_EQ(result.Outcome, TSortingOutcome::Refused);
    ASSERT_EQ(result.Messages.size(), 1u);
    EXPECT_NE(result.Messages[0].find(ItemReadErrorMessage(kTypePlate, "p2")), std::string::npos);
    EXPECT_NE(result.Messages[0].find("the job has not been altered in any way."), std::string::npos);
    EXPECT_EQ(FolderContent(dir_), before);
  }
  const TSortingResult result = Sort(TSortingMethod::NonPhysicallyBySize);
  EXPECT_EQ(result.Outcome, TSortingOutcome::Sorted);
  EXPECT_EQ(result.Messages, std::vector<std::string>{ItemReadErrorMessage(kTypePlate, "p2")});
  // The placeholder line (thickness code 10) is sorted like any other.
  EXPECT_EQ(File("PlS_0012"), Words({2, 1}));
}

// An item file without its count is damaged like an unreadable record, and
// the message names the file.
TEST_F(SortingEngineTest, ItemFileTooShortForItsCountIsRefusedNamingTheFile) {
  Write({SortLine(kTypePlate, "p1", 1, 240), SortLine(kTypeW, "w1", 1, 96)});
  test::WriteFileBytes(dir_ + "/Pl_0012", std::string("\x01"));
  const std::string damaged =
      "The following file is too short to hold its count of items and is damaged:\r\n" + dir_ + "/Pl_0012";
  const auto before = FolderContent(dir_);
  const TSortingResult physical = Sort(TSortingMethod::PhysicallyBySize);
  EXPECT_EQ(physical.Outcome, TSortingOutcome::Refused);
  ASSERT_EQ(physical.Messages.size(), 1u);
  EXPECT_EQ(physical.Messages[0].rfind(damaged, 0), 0u) << physical.Messages[0];
  EXPECT_EQ(FolderContent(dir_), before);
  EXPECT_EQ(Sort(TSortingMethod::NonPhysicallyBySize).Messages, std::vector<std::string>{damaged});
}

TEST_F(SortingEngineTest, EntryOrderThatDisagreesWithTheItemFilesStopsPieceMarkSorts) {
  Write({SortLine(kTypePlate, "p1", 1, 240), SortLine(kTypePlate, "p2", 1, 480)});
  test::WriteFileBytes(dir_ + "/Unsort_0012", std::string("\x0A"));
  const auto before = FolderContent(dir_);
  const TSortingResult result = Sort(TSortingMethod::PhysicallyByAnyPieceMark);
  EXPECT_EQ(result.Outcome, TSortingOutcome::Refused);
  ASSERT_EQ(result.Messages.size(), 1u);
  EXPECT_NE(result.Messages[0].find("names 1 items of the material type Plates, and their file holds 2."),
            std::string::npos);
  EXPECT_EQ(FolderContent(dir_), before);
}

TEST_F(SortingEngineTest, TypeWithMoreLinesThanASortedFileCanNameIsRefused) {
  std::vector<TMaterialItem> lines(32768, SortLine(kTypeRod, "r", 1, 96, 8));
  for (std::size_t i = 0; i < lines.size(); ++i) lines[i].PieceMark = "r" + std::to_string(i);
  Write(lines);
  const auto before = FolderContent(dir_);
  for (const TSortingMethod method :
       {TSortingMethod::NonPhysicallyBySize, TSortingMethod::PhysicallyBySize}) {
    const TSortingResult result = Sort(method);
    EXPECT_EQ(result.Outcome, TSortingOutcome::Refused);
    ASSERT_EQ(result.Messages.size(), 1u);
    EXPECT_EQ(
        result.Messages[0],
        "The job holds 32768 items of the material type Rods, but a sorted list can hold at most 32767 items "
        "of one material type.  Split the job into smaller jobs in order to sort it.\r\n\r\nThe sort has "
        "been "
        "canceled, and the job has not been altered in any way.");
    EXPECT_EQ(FolderContent(dir_), before);
  }
  // Combining may bring a physical sort under the limit.
  lines.pop_back();
  lines.push_back(lines.back());
  Write(lines);
  EXPECT_EQ(Sort(TSortingMethod::PhysicallyBySize).Outcome, TSortingOutcome::Sorted);
  EXPECT_EQ(Load().size(), 32767u);
}

// The looks at the files a sort decides on, failing once or always, or every
// look pretended: the sort ends as the clean one did, or raises naming a file
// with the job as it was (or a journal that completes it). Looks taken for absent files
// used to report Sorted without sorting (entry order), keep an old nest
// result against new item numbers (size sort), or sort placeholders in
// place of a sound file (non-physical sort).
TEST_F(SortingEngineTest, AFailedLookNeverPassesForAnAbsentFile) {
  for (const TSortingMethod method :
       {TSortingMethod::PhysicallyBySize, TSortingMethod::PhysicallyByMajorMarkOnly,
        TSortingMethod::PhysicallyByAnyPieceMark, TSortingMethod::NonPhysicallyBySize}) {
    const test::TempFolder root;
    test::WriteSortJob(root.Path(), kFolder, kJob, test::CrashJobLines());
    test::WriteFileBytes(LengthNestingResultFileName(root.Path(), kFolder, kJob), "nested");
    std::vector<std::string> looked = {GetMaterialFilePath(kTypeW, root.Path(), kFolder, kJob),
                                       LengthNestingResultFileName(root.Path(), kFolder, kJob)};
    if (method != TSortingMethod::NonPhysicallyBySize)
      looked.push_back(GetUnsortPath(root.Path(), kFolder, kJob));
    const test::StatSweepCounts counts = test::SweepStatFaults(
        root.Path(), looked,
        [&] {
          const TSortingResult result = SortJob({root.Path(), kFolder, kJob, true}, method);
          std::string messages;
          for (const std::string& message : result.Messages) messages += message;
          if (result.Outcome != TSortingOutcome::Sorted || !messages.empty())
            throw KvError("Not sorted cleanly: " + messages);
        },
        [&] {
          // As the job's next open does.
          CompleteInterruptedJobSave(root.Path(), kFolder, kJob);
          RemoveAbandonedJobSaveFiles(root.Path(), kFolder, kJob);
        });
    EXPECT_GT(counts.errors, 0) << static_cast<int>(method);
  }
}

// One look of each kind failing alone, with an error that passes and with
// one that does not: a sort ends as a clean one did, or raises naming a file
// with the job as it was, or with a journal the job's next opening completes.
TEST_F(SortingEngineTest, EachLookFailingOnceEndsAsACleanSortOrRaisesNamingAFile) {
  const test::TempFolder root;
  test::WriteSortJob(root.Path(), kFolder, kJob, test::CrashJobLines());
  test::WriteFileBytes(LengthNestingResultFileName(root.Path(), kFolder, kJob), "nested");
  for (const int error : {EIO, EACCES}) {
    const test::StatSweepCounts counts = test::SweepEachLookFailingOnce(
        root.Path(), error,
        [&] {
          const TSortingResult result =
              SortJob({root.Path(), kFolder, kJob, true}, TSortingMethod::PhysicallyBySize);
          std::string messages;
          for (const std::string& message : result.Messages) messages += message;
          if (result.Outcome != TSortingOutcome::Sorted || !messages.empty())
            throw KvError("Not sorted cleanly: " + messages);
        },
        {.complete = [&] {
          CompleteInterruptedJobSave(root.Path(), kFolder, kJob);
          RemoveAbandonedJobSaveFiles(root.Path(), kFolder, kJob);
        }});
    if (error == EIO) {
      EXPECT_EQ(counts.errors + counts.completed, 0);
    }
    std::cout << "sort: " << counts.cases << " of " << counts.looks << " looks failing once with "
              << posix::ErrorText(error) << ", " << counts.errors << " refused, " << counts.completed
              << " completed by the next holder\n";
  }
}

TEST_F(SortingEngineTest, CancellingLeavesTheJobAsItWas) {
  Write({SortLine(kTypePlate, "p1", 1, 240), SortLine(kTypePlate, "p2", 1, 480), MainMember("A1")});
  const auto before = FolderContent(dir_);
  for (const TSortingMethod method : {TSortingMethod::NonPhysicallyBySize, TSortingMethod::PhysicallyBySize,
                                      TSortingMethod::PhysicallyByAnyPieceMark}) {
    for (const int allowed : {0, 1}) {
      int calls = 0;
      const TSortingResult result =
          SortJob({root_.Path(), kFolder, kJob, true}, method, [&] { return calls++ < allowed; });
      EXPECT_EQ(result.Outcome, TSortingOutcome::Cancelled);
      EXPECT_EQ(FolderContent(dir_), before);
    }
  }
}

// A sort of the open job asks its hold before anything of the job is
// written (finishing a save a crash cut short included) and again once the
// sort is worked out, right before the job's files change: a hold found lost
// at either ask leaves every file as it was, and the sort raises what the
// ask raised.
TEST_F(SortingEngineTest, AnOpenJobsSortAsksItsHoldBeforeItsFilesChange) {
  Write({SortLine(kTypePlate, "p1", 1, 240), SortLine(kTypePlate, "p2", 1, 480), MainMember("A1")});
  const auto before = FolderContent(dir_);
  for (const TSortingMethod method : {TSortingMethod::NonPhysicallyBySize, TSortingMethod::PhysicallyBySize,
                                      TSortingMethod::PhysicallyByAnyPieceMark}) {
    for (const int lostAtAsk : {1, 2}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(method)) + ", lost at ask " + std::to_string(lostAtAsk));
      int asks = 0;
      // Each ask names the sort as what it would write.
      const auto askHold = [&](JobWrite what) {
        EXPECT_EQ(what, JobWrite::Sort);
        if (++asks == lostAtAsk) throw KvJobHoldLostError(JobHoldLostText("Beams", what));
      };
      EXPECT_THROW(SortJob({root_.Path(), kFolder, kJob, true, askHold}, method), KvJobHoldLostError);
      EXPECT_EQ(FolderContent(dir_), before);
    }
  }
  // Held, the last ask comes after every pass of the sort.
  int passes = 0;
  int passesAtLastAsk = -1;
  const TSortingResult sorted =
      SortJob({root_.Path(), kFolder, kJob, true, [&](JobWrite) { passesAtLastAsk = passes; }},
              TSortingMethod::PhysicallyBySize, [&] {
                ++passes;
                return true;
              });
  EXPECT_EQ(sorted.Outcome, TSortingOutcome::Sorted);
  EXPECT_GT(passes, 1);
  EXPECT_EQ(passesAtLastAsk, passes);
  EXPECT_NE(FolderContent(dir_), before);
}

// A sort's change is as durable as crash safety needs and no more: each new
// file is flushed once, then the folder once after staging, once with the
// journal (itself a new file) and once after carrying it out.
TEST_F(SortingEngineTest, SortFlushesEachNewFileOnceAndTheFolderOncePerPhase) {
  const std::vector<TMaterialItem> lines{MainMember("B1"), SortLine(kTypePlate, "p2", 1, 480, 8, 96),
                                         SortLine(kTypeW, "w1", 1, 3840, 1200, 260),
                                         SortLine(kTypePlate, "p1", 2, 480, 12, 96)};
  struct Row {
    TSortingMethod method;
    int newFiles;
  };
  const Row rows[] = {
      // the sorted files of W and Plate, the piece totals
      {TSortingMethod::NonPhysicallyBySize, 3},
      // the item files of Main Member, W and Plate and the entry order, then as above
      {TSortingMethod::PhysicallyByAnyPieceMark, 7},
  };
  for (const Row& row : rows) {
    DeleteJobSortedFiles(root_.Path(), kFolder, kJob);
    Write(lines);
    int flushes = 0;
    {
      posix::FaultInjector counter;
      ASSERT_EQ(Sort(row.method).Outcome, TSortingOutcome::Sorted);
      flushes = counter.Calls(posix::Call::Sync);
    }
    EXPECT_EQ(flushes, row.newFiles + 1 + 3) << static_cast<int>(row.method);
  }
}

TEST_F(SortingEngineTest, CrashAtAnyStepLeavesTheOldJobOrTheNewOne) {
  const QString helper = QStringLiteral(KV_TEST_HELPERS_DIR "/kv_sortop");
  const std::vector<TMaterialItem> old = test::CrashJobLines();
  bool finished = false;
  for (int step = 1; step <= 60 && !finished; ++step) {
    DiscardJobSaveLeftovers(root_.Path(), kFolder, kJob);
    DeleteJobMaterialFiles(root_.Path(), kFolder, kJob);
    DeleteJobSortedFiles(root_.Path(), kFolder, kJob);
    Write(old);

    QProcess process;
    process.start(helper, {"size-sort-crash", QString::fromStdString(root_.Path()), QString::number(kFolder),
                           QString::number(kJob), QString::number(step)});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    finished = QString::fromUtf8(process.readAllStandardOutput()).trimmed() == "sorted";

    // What opening the job does after a crash.
    CompleteInterruptedJobSave(root_.Path(), kFolder, kJob);
    RemoveAbandonedJobSaveFiles(root_.Path(), kFolder, kJob);
    const std::vector<std::string> marks = Marks();
    if (step == 1) {
      EXPECT_EQ(Load(), old) << "crash at step " << step;
      EXPECT_EQ(GetJobProcessingState(root_.Path(), kFolder, kJob), kJobNotProcessed);
    } else {
      EXPECT_EQ(marks, (std::vector<std::string>{"w2x1", "w1x3", "p2x4", "p1x2"}))
          << "crash at step " << step;
      EXPECT_EQ(File("Types_0012"), "E100000000100000000000000") << "crash at step " << step;
      EXPECT_EQ(File("WwS_0012"), Words({1, 2})) << "crash at step " << step;
      EXPECT_EQ(GetJobProcessingState(root_.Path(), kFolder, kJob), kJobSorted);
    }
    for (const FolderEntry& entry : ListFolderEntries(dir_))
      EXPECT_EQ(entry.name.find(".Sav"), std::string::npos)
          << entry.name << " after a crash at step " << step;
  }
  EXPECT_TRUE(finished) << "the sort never ran to its end";
}

// Another member of the group renames the job's folder (or Data) away and
// puts a link to a tree of theirs at its name, just before any one call of a
// sort: their job's files disagree (two lines listed as one), so a sort that
// read any of theirs as the job's refuses, naming their files' fault. The
// sort reads only the job's folder as it opened it, and says that folder is
// no longer at its name unless the member acted once its last look began.
TEST(SortingOfMembers, NoneOfTheirFilesIsReadAsTheJobs) {
  for (const char* linkAt : {"Data/Data_0003", "Data"}) {
    SCOPED_TRACE(std::string("a link at ") + linkAt);
    std::string outcome;
    // Whether the sort's change had begun its last look at the names when
    // the member acted: a move made then is one made after the sort.
    bool lastLookBegun = false;
    bool linkedDuringLastLook = false;
    test::MembersLinkSweep sweep;
    sweep.lay = [](const std::string& root, const std::string& theirs) {
      test::WriteSortJob(root, kFolder, kJob, {MainMember("OURS")});
      test::WriteSortJob(theirs, kFolder, kJob, {MainMember("THEIRS"), MainMember("THEIRS2")});
      test::WriteFileBytes(GetUnsortPath(theirs, kFolder, kJob),
                           std::string(1, static_cast<char>(kTypeMainMember)));
    };
    sweep.linkAt = linkAt;
    sweep.linking = [&] { linkedDuringLastLook = lastLookBegun; };
    sweep.run = [&](const std::string& root) {
      outcome.clear();
      lastLookBegun = linkedDuringLastLook = false;
      SetJobSaveStepHook([&](const std::string& step) { lastLookBegun |= step == "names looked at"; });
      const ScopeExit unhook([] { SetJobSaveStepHook({}); });
      const TSortingResult result =
          SortJob({root, kFolder, kJob, true, {}}, TSortingMethod::PhysicallyByAnyPieceMark);
      outcome = result.Outcome == TSortingOutcome::Sorted ? "sorted" : "not sorted";
      for (const std::string& message : result.Messages) outcome += " " + message;
    };
    sweep.undisturbed = [&](const std::string&, const std::string& message) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(outcome, "sorted");
    };
    sweep.check = [&](const std::string& place, const std::string& message) {
      if (message.empty()) {
        EXPECT_TRUE(linkedDuringLastLook) << outcome;
        EXPECT_EQ(outcome, "sorted");
        return;
      }
      EXPECT_NE(message.find("The job's folder " + place + "/Shop/Data/Data_0003"), std::string::npos)
          << message;
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
}

// A stale sorted file of a type the job no longer has goes with the sort's
// change. A link a member put at such a name is told, naming it, before the
// sort writes anything: the sort leaves no journal behind that could never
// be carried out, and the file the link leads to stays as it was.
TEST(SortingOfMembers, ALinkAtAStaleSortedFileIsToldBeforeAnythingIsWritten) {
  test::TempFolder root;
  test::TempFolder outside;
  test::FakeSleeper sleeper;
  test::WriteSortJob(root.Path(), kFolder, kJob, {MainMember("OURS")});
  const std::string privateFile = outside / "private";
  test::WriteFileBytes(privateFile, "their private bytes");
  const std::string stale = GetSortedMaterialFilePath(kTypeBar, root.Path(), kFolder, kJob);
  std::filesystem::create_symlink(privateFile, stale);
  const std::string folder = GetFolderDirectory(root.Path(), kFolder);
  const auto namesIn = [&folder] {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.insert(entry.path().filename().string());
    return names;
  };
  const std::set<std::string> before = namesIn();

  std::string told;
  try {
    const TSortingResult result =
        SortJob({root.Path(), kFolder, kJob, true, {}}, TSortingMethod::PhysicallyByAnyPieceMark);
    EXPECT_NE(result.Outcome, TSortingOutcome::Sorted);
    for (const std::string& message : result.Messages) told += message;
  } catch (const KvError& e) {
    told = e.what();
  }
  EXPECT_NE(told.find(stale + " is a link, which is not followed."), std::string::npos) << told;
  EXPECT_EQ(namesIn(), before) << "the sort left something behind";
  EXPECT_TRUE(std::filesystem::is_symlink(stale));
  EXPECT_EQ(test::ReadFileBytes(privateFile), "their private bytes");
}

}  // namespace
}  // namespace kv
