// Sequence extraction: the entries a job's lines give (case folded, the blank
// sequence first) and the lines of chosen entries copied into another job in
// their order, with its own dimension system.
#include "store/sequence_extraction.h"

#include <gtest/gtest.h>

#include <map>

#include "files/file_folder_ops.h"
#include "store/data_tree.h"
#include "store/helpers/store_fixtures.h"
#include "store/job_files.h"
#include "store/job_paths.h"
#include "store/job_save.h"
#include "support/fake_sleeper.h"
#include "support/folder_directory.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

using test::StoreLine;

// Saves a small source job to disk, extracts chosen sequences from it into a second job and checks
// the target both through the loader and as raw file bytes. Jobs 12 and 13 share folder 7 under a
// temporary root; SetUp gives the target an empty types file, and WriteSource has to run before
// sequences are collected or extracted. Entries are upper-cased sequence texts and match without
// regard to case, while the copied lines keep the sequence text they had.
TMaterialItem Line(int type, const std::string& mark, const std::string& sequence) {
  TMaterialItem line = StoreLine(type, mark, 1, 100);
  line.Sequence = sequence;
  return line;
}

class SequenceExtractionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForceDirectoriesWithRetries(root_.Path() + "/Data");
    test::CreateFolderDirectory(root_.Path(), 7);
    source_.Folder.Index = 7;
    source_.Job.Index = 12;
    target_.Folder.Index = 7;
    target_.Job.Index = 13;
    WriteEmptyJobTypes(root_.Path(), 7, 13, 'I');
  }

  // Starts from an empty types file and passes no type as present before and all types as set, so
  // the saved job depends on the given lines alone.
  void WriteSource(TMaterialList lines) {
    WriteEmptyJobTypes(root_.Path(), 7, 12, 'I');
    TTypesPresent before{};
    TTypesPresent all;
    all.fill(true);
    SaveJobMaterialFiles(root_.Path(), 7, 12, 'I', lines, static_cast<int>(lines.size()), before, all);
  }

  TMaterialList Read(int job) {
    TMaterialList lines;
    int count = 0;
    TMaterialLineCount counts{};
    LoadJobMaterialFiles(root_.Path(), 7, job, lines, count, counts);
    return lines;
  }

  std::vector<std::string> Marks(const TMaterialList& lines) {
    std::vector<std::string> marks;
    for (const TMaterialItem& line : lines) marks.push_back(line.PieceMark);
    return marks;
  }

  std::string File(const std::string& leaf) const { return GetFolderDirectory(root_.Path(), 7) + "/" + leaf; }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
  test::ScriptedUserMessages messages_;
  TFolderAndJobCombo source_;
  TFolderAndJobCombo target_;
};

TEST_F(SequenceExtractionTest, EntriesAreCaseFoldedWithTheBlankSequenceFirst) {
  WriteSource({Line(kTypeW, "B1", "a1"), Line(kTypeW, "B2", "A1"), Line(kTypePlate, "p1", "    "),
               Line(kTypeBar, "b1", "\xE9t2"), Line(kTypeW, "B3", "10"), Line(kTypeW, "B4", "2")});
  // Entries sort as text: the blank entry's leading spaces come before digits, 10 comes before 2,
  // and the accented byte 0xC9 comes after A. Six lines give five entries because a1 and A1 fold
  // together.
  EXPECT_EQ(CollectJobSequences(root_.Path(), 7, 12),
            (std::vector<std::string>{"  (Blank Sequence)", "10", "2", "A1", "\xC9T2"}));
}

TEST_F(SequenceExtractionTest, ChosenEntriesAreCopiedInTheirOrder) {
  const TMaterialList lines = {Line(kTypeW, "W1", "1"),    Line(kTypePlate, "P1", "2"),
                               Line(kTypeW, "W2", "1"),    Line(kTypePlate, "P2", "2"),
                               Line(kTypeW, "W3", "1"),    Line(kTypeBar, "B1", "a1"),
                               Line(kTypeBar, "B2", "A1"), Line(kTypeAngle, "L1", "")};
  struct Case {
    const char* what;
    std::vector<std::string> entries;
    std::vector<std::string> marks;
    const char* types;
    std::string order;
  } cases[] = {
      {"sequence 1 of W shapes between plates",
       {"1"},
       {"W1", "W2", "W3"},
       "I100000000000000000000000",
       std::string(3, '\x01')},
      {"a1 and A1 are one entry", {"A1"}, {"B1", "B2"}, "I000000000000100000000000", std::string(2, '\x0D')},
      {"the blank sequence",
       {"  (Blank Sequence)"},
       {"L1"},
       "I000000000000010000000000",
       std::string(1, '\x0E')},
      {"every entry: the whole job",
       {"  (Blank Sequence)", "1", "2", "A1"},
       {"W1", "P1", "W2", "P2", "W3", "B1", "B2", "L1"},
       "I100000000100110000000000",
       std::string("\x01\x0A\x01\x0A\x01\x0D\x0D\x0E")},
  };
  WriteSource(lines);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ExtractSequencesToJob(root_.Path(), source_, target_, c.entries),
              static_cast<int>(c.marks.size()));
    const TMaterialList extracted = Read(13);
    EXPECT_EQ(Marks(extracted), c.marks);
    EXPECT_EQ(test::ReadFileBytes(File("Types_0013")), c.types);
    EXPECT_EQ(test::ReadFileBytes(File("Unsort_0013")), c.order);
    // The lines come over whole, not only their marks.
    for (const TMaterialItem& line : extracted) {
      for (const TMaterialItem& original : lines) {
        // Marks are unique in the source, so the mark alone finds a line's original. B1 must still
        // say a1 here although the entry that picked it was A1.
        if (original.PieceMark != line.PieceMark) continue;
        EXPECT_EQ(line.Sequence, original.Sequence);
        EXPECT_EQ(line.ItemLength, original.ItemLength);
      }
    }
    // Each run starts the target afresh (it is a new job in use).
    DeleteJobMaterialFiles(root_.Path(), 7, 13);
    // SetUp runs once per test, not per case, so the empty types file it made for the target has
    // to be written again here.
    WriteEmptyJobTypes(root_.Path(), 7, 13, 'I');
  }
  EXPECT_EQ(Read(12).size(), lines.size()) << "the source job is only read";
}

TEST_F(SequenceExtractionTest, NoMatchingLineLeavesTheTargetAsItWas) {
  WriteSource({Line(kTypeW, "W1", "1")});
  // With nothing to copy, the types file from SetUp must survive byte for byte and no order file
  // may appear.
  const std::string typesBefore = test::ReadFileBytes(File("Types_0013"));
  EXPECT_EQ(ExtractSequencesToJob(root_.Path(), source_, target_, {"9"}), 0);
  EXPECT_EQ(test::ReadFileBytes(File("Types_0013")), typesBefore);
  EXPECT_FALSE(FileExists(File("Unsort_0013")).Present());
}

}  // namespace
}  // namespace kv
