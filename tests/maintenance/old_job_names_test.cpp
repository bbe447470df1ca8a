// Job files named by a job character, and job lists of 40-byte names.
#include "maintenance/old_job_names.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "shared/kv_error.h"
#include "store/job_lists.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Spot checks at the edges of each run of characters: letters for jobs 1 to 26, digits for 27 to
// 36, other signs up to 52. Numbers outside 1 to 52 give X.
TEST(OldJobNames, JobCharacters) {
  const std::pair<int, char> cases[] = {{1, 'A'},  {3, 'C'},  {26, 'Z'}, {27, '0'}, {36, '9'},
                                        {37, '~'}, {40, '`'}, {41, '@'}, {42, '_'}, {45, '\''},
                                        {52, '-'}, {53, 'X'}, {0, 'X'}};
  for (auto [job, c] : cases) EXPECT_EQ(JobNumberToFileCharacter(job), c) << job;
}

TEST(OldJobNames, OnlyTheFileNameChanges) {
  // The data root itself looks like a job suffix; the folders above the file keep it.
  EXPECT_EQ(OldStyleJobFileName("/srv/x_0003/Data/Data_0003/Ww_0003", 3), "/srv/x_0003/Data/Data_0003/WwC");
  // The job suffix is replaced where it stands, before the extension, and the folder's own _0001
  // is left as it is.
  EXPECT_EQ(OldStyleJobFileName("/r/Data/Data_0001/Grades_0003.Def", 3), "/r/Data/Data_0001/GradesC.Def");
  EXPECT_EQ(OldStyleJobFileName("/r/Data/Data_0001/WwS_0042", 42), "/r/Data/Data_0001/WwS_");
  // The same type number names different files in the two numberings: 16 is Tr_ among 20 types and
  // H1_ among 24, so a caller must know which one the data was written with.
  EXPECT_EQ(GetItemFileNameWith20Types(16, "/r", 1, 2), "/r/Data/Data_0001/Tr_0002");
  EXPECT_EQ(GetItemFileNameWith20Types(20, "/r", 1, 2), "/r/Data/Data_0001/Sb_0002");
  EXPECT_EQ(GetItemFileNameWith24Types(16, "/r", 1, 2), "/r/Data/Data_0001/H1_0002");
}

// An empty data folder 7 in a temporary root; the tests put old files into it by bare name and run
// the conversion on the real directory.
class OldFolder : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(Folder()); }
  std::string Folder() const { return GetFolderDirectory(root_.Path(), 7); }
  std::string File(const std::string& name) const { return Folder() + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) { test::WriteFileBytes(File(name), bytes); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
};

TEST_F(OldFolder, OldNamesOfEveryKindTakeTheirSuffixNames) {
  Write("Ww_", "job 42 W");  // job 42's character is the underscore
  Write("WwSC", "sorted W of job 3");
  Write("GradesC.Def", "grades");
  Write("PlatesC.Nst", "plates");
  // Here the job character is the whole extension, so the suffix takes its place after the dot:
  // Sequence.C becomes Sequence._0003.
  Write("Sequence.C", "seq");
  Write("PRNTINFO.C", "printout");  // another letter case, from a Windows system
  Write("LenVals.C", "lv");
  Write("Ww#", "job 47");  // beyond the 46 jobs of 10.1
  // The version is passed as an integer, 101 for 10.1, and sets how many job characters are
  // recognised; Ww# must therefore still be there after this call.
  RenameOldJobFilesToSuffixNames(101, root_.Path(), 7);
  EXPECT_EQ(test::ReadFileBytes(File("Ww_0042")), "job 42 W");
  for (const char* name : {"WwS_0003", "Grades_0003.Def", "Plates_0003.Nst", "Sequence._0003",
                           "PrntInfo._0003", "LenVals._0003", "Ww#"}) {
    EXPECT_TRUE(Exists(name)) << name;
  }
  // The file is moved, not copied: no old name may stay behind.
  EXPECT_FALSE(Exists("Ww_"));
  RenameOldJobFilesToSuffixNames(110, root_.Path(), 7);  // 52 jobs from 11.0 on
  EXPECT_EQ(test::ReadFileBytes(File("Ww_0047")), "job 47");
}

TEST_F(OldFolder, TheOldFileReplacesACurrentOneAndSpellingsAreMended) {
  Write("TypesA", "old");
  // Both names belong to job 1, so the rename meets an existing target and must overwrite it.
  Write("Types_0001", "stale");
  // Has its job suffix already; only the letter case is wrong, which matters on a file system that
  // tells cases apart.
  Write("LINNEST_0002", "result");
  Write("DIRECTRY", "list");
  RenameOldJobFilesToSuffixNames(120, root_.Path(), 7);
  EXPECT_EQ(test::ReadFileBytes(File("Types_0001")), "old");
  EXPECT_FALSE(Exists("TypesA"));
  EXPECT_EQ(test::ReadFileBytes(File("Linnest_0002")), "result");
  EXPECT_EQ(test::ReadFileBytes(File("Directry")), "list");
}

// Slots count from 1, so slot 46 starts at byte 45 * 40 = 1800 of 1840. A name may have at most
// kOldJobNameBytes bytes: a longer one would run into the next slot, or lengthen the list if it is
// the last.
std::string OldListBytes(int slots, std::initializer_list<std::pair<int, std::string>> names) {
  std::string bytes(static_cast<std::size_t>(slots) * kOldJobNameBytes, ' ');
  for (const auto& [slot, name] : names) bytes.replace((slot - 1) * kOldJobNameBytes, name.size(), name);
  return bytes;
}

TEST_F(OldFolder, OldJobListBecomesTheFullListWithNamesTrimmed) {
  Write("Directry", OldListBytes(46, {{1, "  Mill Bldg  "}, {46, "Last"}}));
  // An empty result means that no name was refused.
  EXPECT_TRUE(ConvertOldJobDirectoryFile(101, root_.Path(), 7).empty());
  // Indexed from 0, so job 46 is at 45; the slots beyond the old 46 must come out empty.
  std::vector<std::string> names(kListSlotCount);
  names[0] = "Mill Bldg";
  names[45] = "Last";
  EXPECT_EQ(test::ReadFileBytes(File("Directry")), EncodeListSlotNames(names));
}

TEST_F(OldFolder, ANameTheListCannotKeepIsHandedBack) {
  Write("Directry", OldListBytes(52, {{2, "Caf\xFF"}, {52, "Ok"}}));
  const auto refused = ConvertOldJobDirectoryFile(110, root_.Path(), 7);
  // Must be an ASSERT, since the lines below read the first element.
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].JobNumber, 2);
  EXPECT_EQ(refused[0].Name, "Caf\xFF");
  int used = 0, free = 0;
  DecodeListSlotNames(test::ReadFileBytes(File("Directry")), used, free);
  // Only Ok is left: one refused name does not stop the conversion, and its slot is written as a
  // free one.
  EXPECT_EQ(used, 1);
}

TEST_F(OldFolder, AShortOrMissingListIsRefusedAndLeftAlone) {
  EXPECT_THROW(ConvertOldJobDirectoryFile(110, root_.Path(), 7), KvError);
  // One slot short: 2040 bytes where 52 jobs need 2080.
  const std::string shortList = OldListBytes(52, {{1, "A"}}).substr(0, 51 * kOldJobNameBytes);
  Write("Directry", shortList);
  EXPECT_THROW(ConvertOldJobDirectoryFile(110, root_.Path(), 7), KvError);
  // The length must be checked before anything is written, so that a refused list keeps its bytes.
  EXPECT_EQ(test::ReadFileBytes(File("Directry")), shortList);
}

}  // namespace
}  // namespace kv
