// Which marks are major marks, and the scheme files that decide it.
#include "store/piece_mark_scheme.h"

#include <gtest/gtest.h>

#include "files/file_folder_ops.h"
#include "shared/kv_error.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Pins down two schemes for deciding whether a piece mark is a major mark, and how a one-letter
// file picks between them. The table test feeds marks straight to IsMajorPieceMark; the fixture's
// tests write scheme files into a temporary folder and see which scheme a job gets back. A true
// result from Read stands for the normal scheme. Lookup goes from the job's own file to the
// default file, and fails when neither exists.
TEST(PieceMarkScheme, MajorMarks) {
  struct Case {
    const char* mark;
    bool normal;
    bool alternate;
  };
  // The rows fit two rules. Normal wants a capital A to Z somewhere and no small a to z, so 1B1
  // passes and B1a fails; alternate looks at the first character alone and takes a letter of
  // either case, so b1 passes and 1A fails.
  const Case cases[] = {
      {"1B1", true, false},
      {"C2", true, true},
      {"12", false, false},
      {"b1", false, true},
      {"B1a", false, true},
      {"A1", true, true},
      {"a1", false, true},
      {"D55", true, true},
      {"1A", true, false},
      {"", false, false},
      {"  12 ", false, false},
      {" A1", true, false},
      {"-B-", true, false},
      {"\xC9"
       "1",
       false, false},  // an accented capital is no letter here
      {"A\xE9", true, true},
      {"Z", true, true},
      {"z", false, true},
      {"[", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsMajorPieceMark(c.mark, true), c.normal) << '"' << c.mark << "\" normal";
    EXPECT_EQ(IsMajorPieceMark(c.mark, false), c.alternate) << '"' << c.mark << "\" alternate";
  }
}

class PieceMarkSchemeFiles : public ::testing::Test {
 protected:
  void SetUp() override { ForceDirectoriesWithRetries(GetFolderDirectory(root_.Path(), 7)); }
  bool Read() { return ReadPieceMarkScheme(root_.Path(), 7, 12); }
  std::string JobFile() const { return GetPieceMarkSchemePath(root_.Path(), 7, 12); }
  std::string DefaultFile() const { return GetDefaultPieceMarkSchemePath(root_.Path()); }

  test::TempFolder root_;
  test::FakeSleeper sleeper_;
};

TEST_F(PieceMarkSchemeFiles, JobFileElseDefaultFile) {
  test::WriteFileBytes(DefaultFile(), "N\r\n");
  EXPECT_TRUE(Read());
  WritePieceMarkScheme(root_.Path(), 7, 12, false, false);
  EXPECT_EQ(test::ReadFileBytes(JobFile()), "A\r\n");
  EXPECT_EQ(test::ReadFileBytes(DefaultFile()), "N\r\n");
  EXPECT_FALSE(Read());
  // Another job of the folder still follows the default.
  EXPECT_TRUE(ReadPieceMarkScheme(root_.Path(), 7, 13));

  WritePieceMarkScheme(root_.Path(), 7, 12, true, true);
  EXPECT_EQ(test::ReadFileBytes(JobFile()), "N\r\n");
  EXPECT_EQ(test::ReadFileBytes(DefaultFile()), "N\r\n");
  // Job 13 turns the default to A, yet job 12 still reads as normal because its own file holds N.
  WritePieceMarkScheme(root_.Path(), 7, 13, false, true);
  EXPECT_EQ(test::ReadFileBytes(DefaultFile()), "A\r\n");
  EXPECT_TRUE(Read());
}

TEST_F(PieceMarkSchemeFiles, OnlyACapitalNStartsTheNormalScheme) {
  // No default file exists here, so an empty job file has to count as the alternate scheme by
  // itself instead of sending the read on to the default.
  const std::pair<const char*, bool> cases[] = {
      {"N\r\n", true},  {"Normal", true}, {"N", true},      {"n\r\n", false},
      {"A\r\n", false}, {"", false},      {"\r\nN", false}, {" N", false},
  };
  for (const auto& [content, normal] : cases) {
    test::WriteFileBytes(JobFile(), content);
    EXPECT_EQ(Read(), normal) << '"' << content << '"';
  }
}

TEST_F(PieceMarkSchemeFiles, WithoutEitherFileTheReadFailsAtOnce) {
  EXPECT_THROW(Read(), KvInOutError);
  EXPECT_EQ(sleeper_.Count(), 0);
}

}  // namespace
}  // namespace kv
