// The default grades of a job: its own file, the system-wide file, the
// built-in table.
#include "store/default_grades.h"

#include <gtest/gtest.h>

#include "files/file_folder_ops.h"
#include "shared/kv_error.h"
#include "store/job_paths.h"
#include "store/material_grades.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// The three lists are indexed by the type number itself. Types start at 1, so no 1 is subtracted
// and element 0 is not used.
struct Grades {
  TDefaultGradePrefixList prefixes{};
  TDefaultGradeList grades{};
  TDefaultGradeSuffixList suffixes{};

  std::string Text(int type) const {
    const auto t = static_cast<std::size_t>(type);
    return FormatGradeText(true, prefixes[t], grades[t], suffixes[t]);
  }
};

// The tests work on job 12 of folder 7. Only the folder's directory is made, so without a Write
// neither the job's file nor the system-wide one exists.
class DefaultGrades : public ::testing::Test {
 protected:
  void SetUp() override { ForceDirectoriesWithRetries(GetFolderDirectory(root_.Path(), 7)); }

  Grades Load() {
    Grades g;
    LoadDefaultGrades(root_.Path(), 7, 12, g.prefixes, g.grades, g.suffixes);
    return g;
  }
  void Write(const Grades& g, bool toDefaultFile) {
    WriteDefaultGrades(root_.Path(), 7, 12, toDefaultFile, g.prefixes, g.grades, g.suffixes);
  }
  // Gives all types the same entry, so a test can change a few of them and recognise the rest by
  // their value.
  static Grades AllOf(char prefix, int grade, const std::string& suffix) {
    Grades g;
    for (int type = 1; type <= kTypesWithDefaultGrade; ++type) {
      g.prefixes[static_cast<std::size_t>(type)] = prefix;
      g.grades[static_cast<std::size_t>(type)] = grade;
      g.suffixes[static_cast<std::size_t>(type)] = suffix;
    }
    return g;
  }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
};

TEST_F(DefaultGrades, WithoutFilesTheBuiltInTableHolds) {
  const Grades g = Load();
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "A36"},  {9, "A36"},   {10, "A36"},  {11, "A36"},  {12, "A569"}, {13, "A36"},
      {14, "A36"}, {15, "A500"}, {16, "A500"}, {17, "A513"}, {18, "A500"}, {19, "A53"},
      {20, "A36"}, {21, "A615"}, {22, "A325"}, {23, ""},
  };
  for (const auto& [type, text] : expected) EXPECT_EQ(g.Text(type), text) << "type " << type;
  EXPECT_EQ(g.prefixes[23], ' ');
}

// An entry is one prefix byte, the grade in two bytes with the high one first, and the suffix
// padded with spaces to 12. Grade 572 is 0x023C, so it is stored as 02 3C. The 23 types make 345
// bytes.
TEST_F(DefaultGrades, FileHoldsFifteenBytesPerTypeAndReadsBack) {
  Grades g = AllOf('A', 36, "");
  g.grades[1] = 572;
  g.suffixes[1] = "-50";
  g.prefixes[2] = ' ';
  g.grades[2] = 0;
  g.grades[3] = 0xFFFF;
  g.suffixes[3] = "ABCDEFGHIJKLMNOP";  // cut to 12
  g.prefixes[23] = '^';
  g.grades[23] = 400;
  Write(g, false);
  const std::string bytes = test::ReadFileBytes(GetJobGradesPath(root_.Path(), 7, 12));
  ASSERT_EQ(bytes.size(), 345u);
  EXPECT_EQ(bytes.substr(0, 15), std::string("A\x02\x3C-50         ", 15));
  // The length is passed because the zero bytes of the blank grade would otherwise end the string
  // after the prefix.
  EXPECT_EQ(bytes.substr(15, 15), std::string(" \0\0            ", 15));
  EXPECT_EQ(bytes.substr(30, 15),
            "A\xFF\xFF"
            "ABCDEFGHIJKL");
  // Type 23 starts at 22 * 15 = 330. Its prefix is stored as '^' and shown as "AR", so grade 400
  // reads "AR400" below.
  EXPECT_EQ(bytes.substr(330, 15), std::string("^\x01\x90            ", 15));
  EXPECT_FALSE(FileExists(GetDefaultGradesPath(root_.Path())).Present());

  const Grades back = Load();
  EXPECT_EQ(back.Text(1), "A572-50");
  EXPECT_EQ(back.Text(2), "");
  EXPECT_EQ(back.grades[3], 0xFFFF);
  EXPECT_EQ(back.suffixes[3], "ABCDEFGHIJKL");
  EXPECT_EQ(back.Text(23), "AR400");
  EXPECT_EQ(back.Text(19), "A36");
}

TEST_F(DefaultGrades, JobFileThenSystemFileThenBuiltIn) {
  Write(AllOf('A', 992, ""), true);
  EXPECT_EQ(Load().Text(19), "A992");
  // The job's own file wins for every type, blank entries included.
  Write(AllOf(' ', 0, ""), false);
  // The files are not merged type by type. A blank entry in the job's file stays blank and does
  // not fall back to A992.
  const Grades g = Load();
  EXPECT_EQ(g.Text(1), "");
  EXPECT_EQ(g.Text(19), "");
  EXPECT_EQ(test::ReadFileBytes(GetDefaultGradesPath(root_.Path())).substr(0, 3), "A\x03\xE0");
}

TEST_F(DefaultGrades, ShortFileFailsAtOnceWithTheEntriesBeforeTheGap) {
  Write(AllOf('A', 588, "X"), false);
  const std::string path = GetJobGradesPath(root_.Path(), 7, 12);
  // 300 bytes are exactly 20 entries, so type 20 is the last whole one and type 21 has none.
  test::WriteFileBytes(path, test::ReadFileBytes(path).substr(0, 300));
  // Filling the lists with Q1 first shows which entries the read has set: type 21 keeps Q1 because
  // its bytes are missing.
  Grades g = AllOf('Q', 1, "");
  bool found = false;
  EXPECT_THROW(ReadDefaultGradesFile(root_.Path(), 7, 12, false, found, g.prefixes, g.grades, g.suffixes),
               KvInOutError);
  EXPECT_TRUE(found);
  EXPECT_EQ(g.Text(20), "A588X");
  EXPECT_EQ(g.Text(21), "Q1");
  // Waiting would not make the file longer, so the read throws without a retry.
  EXPECT_EQ(sleeper_.Count(), 0);
}

TEST_F(DefaultGrades, AGradeTwoBytesCannotHoldIsRefused) {
  Write(AllOf('A', 36, ""), false);
  const std::string before = test::ReadFileBytes(GetJobGradesPath(root_.Path(), 7, 12));
  // Two bytes hold 0 to 65535. Cut to 16 bits, -1 would come back as 65535 and 65536 as 0.
  for (int grade : {-1, 65536}) {
    Grades g = AllOf('A', 50, "");
    // Six good entries come before type 7, so the unchanged file shows that the refusal leaves no
    // half-written one behind.
    g.grades[7] = grade;
    EXPECT_THROW(Write(g, false), KvError);
    EXPECT_EQ(test::ReadFileBytes(GetJobGradesPath(root_.Path(), 7, 12)), before);
  }
}

}  // namespace
}  // namespace kv
