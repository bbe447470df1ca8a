// Length-nesting values, plate-nesting values, default grades and metric bar
// widths of older versions.
#include <gtest/gtest.h>

#include "job_fixture.h"
#include "maintenance/grades_and_bars_upgrade.h"
#include "maintenance/nesting_values_upgrade.h"
#include "old_data_builders.h"
#include "shared/kv_error.h"

namespace kv {
namespace {

using test::ByteBuilder;

// --- Length-nesting values ---

// An old block with values that tell the blocks apart: stock lengths
// tag, tag+1, ..; preferred tag+1; clearances tag+10..tag+13.
void OldBlock(ByteBuilder& b, int tag, bool cambered, char camberByte = '1') {
  // A block is 14 bytes, 15 with the camber byte: nine stock lengths, the preferred one and four
  // clearances. The highest tag used is 190, so its last clearance, 203, still fits in a byte.
  for (int i = 0; i < 9; ++i) b.Byte(tag + i);
  b.Byte(tag + 1).Byte(tag + 10).Byte(tag + 11).Byte(tag + 12).Byte(tag + 13);
  if (cambered) b.Byte(camberByte);
}

// The test builds an old file and the expected current one from the same tagged blocks, so a block
// that lands at the wrong type shows up as different bytes.
TEST(LengthNestingValuesUpgrade, OldBlocksMoveToTheirTypesAndTubeSeedsBothHSSTypes) {
  ByteBuilder old;
  old.Byte(60).Byte(40);
  // Blocks 1 to 9 carry a camber byte. Type 2 has '0' and type 3 an 'x', which is neither of the
  // usual values.
  for (int t = 1; t <= 9; ++t) OldBlock(old, t * 10, true, t == 2 ? '0' : t == 3 ? 'x' : '1');
  for (int t = 13; t <= 19; ++t) OldBlock(old, t * 10, false);
  // 2 leading bytes, 9 blocks of 15 and 7 blocks of 14 make 235.
  ASSERT_EQ(old.bytes.size(), 235u);

  ByteBuilder expected;
  expected.Byte(60).Byte(40);
  // Only '0' stays '0'; the 'x' of type 3 is expected to come out as '1'.
  for (int t = 1; t <= 9; ++t) OldBlock(expected, t * 10, true, t == 2 ? '0' : '1');
  // Current 13..21 from old 13, 14, 15, 15 (HSS), 16, 15 (round HSS), 17, 18, 19.
  for (int old : {13, 14, 15, 15, 16, 15, 17, 18, 19}) OldBlock(expected, old * 10, false);
  // The two extra copies of block 15 add 28 bytes: 235 + 28 = 263.
  ASSERT_EQ(expected.bytes.size(), 263u);
  EXPECT_EQ(ConvertOldLengthNestingValues(old.bytes, "f"), expected.bytes);
  // A file one byte short must be refused, not converted as far as it goes.
  EXPECT_THROW(ConvertOldLengthNestingValues(old.bytes.substr(0, 234), "f"), KvError);
}

// --- Plate-nesting values ---

TEST(PlateNestingValuesUpgrade, BothOldLayoutsGainSuffixWordsAndAPlateCamber) {
  // 8.0-12.5: grade before prefix, no suffix.
  ByteBuilder v80;
  // The first word is the number of entries. Each entry then starts with its type, here 10 for a
  // plate and 12 for the grating.
  v80.LittleWord(2);
  v80.LittleWord(10).LittleWord(3).LittleWord(8).LittleWord(1152).LittleWord(2880).LittleWord(50).LittleWord(
      'A');
  v80.LittleWord(2).LittleWord(1);
  // The grating's entry has one word more than the plate's, 10 against 9, so the converter has to
  // go by the type to find where an entry ends.
  v80.LittleWord(12).LittleWord(1).LittleWord(116).LittleWord(576).LittleWord(14).LittleWord(1920).LittleWord(
      36);
  v80.LittleWord(' ').LittleWord(0).LittleWord(7);  // flip 7 is not 1: false
  // Two words close the file after the last entry, and they are carried over unchanged.
  v80.LittleWord(7680).LittleWord(3840);
  // 13.0-15.1: prefix before grade, 10 suffix words.
  ByteBuilder v130;
  v130.LittleWord(1);
  v130.LittleWord(11)
      .LittleWord(3)
      .LittleWord(8)
      .LittleWord(1152)
      .LittleWord(2880)
      .LittleWord('A')
      .LittleWord(50);
  for (char c : std::string("GR B      ")) v130.LittleWord(c);
  v130.LittleWord(2).LittleWord(1);
  v130.LittleWord(7680).LittleWord(3840);

  // Writes one word per character, filled with spaces to 12. The text may have at most 12
  // characters: 12 - s.size() is unsigned and would wrap round for a longer one.
  auto suffix = [](ByteBuilder& b, const std::string& s) {
    for (char c : s + std::string(12 - s.size(), ' ')) b.LittleWord(c);
  };
  ByteBuilder now80;
  now80.LittleWord(2);
  now80.LittleWord(10)
      .LittleWord(3)
      .LittleWord(8)
      .LittleWord(1152)
      .LittleWord(2880)
      .LittleWord('A')
      .LittleWord(50);
  suffix(now80, "");
  now80.LittleWord(0).LittleWord(2).LittleWord(1);  // camber 0, kerf, flip
  now80.LittleWord(12).LittleWord(1).LittleWord(116).LittleWord(576).LittleWord(14).LittleWord(1920);
  now80.LittleWord(' ').LittleWord(36);
  suffix(now80, "");
  now80.LittleWord(0).LittleWord(0);  // grating: no camber word
  now80.LittleWord(7680).LittleWord(3840);
  ByteBuilder now130;
  now130.LittleWord(1);
  now130.LittleWord(11)
      .LittleWord(3)
      .LittleWord(8)
      .LittleWord(1152)
      .LittleWord(2880)
      .LittleWord('A')
      .LittleWord(50);
  suffix(now130, "GR B");
  now130.LittleWord(0).LittleWord(2).LittleWord(1);
  now130.LittleWord(7680).LittleWord(3840);

  // The two old layouts hold grade and prefix in opposite order, so the caller names the layout.
  EXPECT_EQ(ConvertOldPlateNestingValues(v80.bytes, OldPlateValuesLayout::From80To125, "f"), now80.bytes);
  EXPECT_EQ(ConvertOldPlateNestingValues(v130.bytes, OldPlateValuesLayout::From130To151, "f"), now130.bytes);
  // 12 suffix words and a camber word more per plate; none more for the grating.
  EXPECT_EQ(now80.bytes.size(), v80.bytes.size() + 2 * (12 + 1) + 2 * 12);
}

TEST(PlateNestingValuesUpgrade, DamagedFilesAreRefused) {
  ByteBuilder tooMany;
  tooMany.LittleWord(5001);
  ByteBuilder negative;
  negative.LittleWord(-1);
  // The count promises one entry, but the file ends after two of its words.
  ByteBuilder shortFile;
  shortFile.LittleWord(1).LittleWord(10).LittleWord(1);
  // With no entries, two closing words are still due, and only one is there.
  ByteBuilder noLimits;
  noLimits.LittleWord(0).LittleWord(7680);
  ByteBuilder badType;
  // Type 4 stands where the other files have 10, 11 or 12. The 12 words are enough for the longest
  // old entry, 10 words, and the two closing ones, so the length alone does not give the file
  // away.
  badType.LittleWord(1);
  for (int i = 0; i < 12; ++i) badType.LittleWord(i == 0 ? 4 : 0);
  for (const ByteBuilder* b : {&tooMany, &negative, &shortFile, &noLimits, &badType}) {
    EXPECT_THROW(ConvertOldPlateNestingValues(b->bytes, OldPlateValuesLayout::From80To125, "f"), KvError);
  }
}

// --- Default grades ---

// Old entries tagged by their number: prefix 'A' + n - 1, grade 100 + n.
std::string OldGrades(int entries, int suffixBytes) {
  // An entry is 3 bytes, or 13 with a ten-byte suffix, which gives the 63, 69 and 299 bytes of the
  // cases below. With suffixBytes 0 no suffix field is written at all.
  ByteBuilder b;
  for (int n = 1; n <= entries; ++n) {
    b.Byte('A' + n - 1).Word(100 + n);
    if (suffixBytes) b.Padded("S" + std::to_string(n), static_cast<std::size_t>(suffixBytes));
  }
  return b;
}

// from[t] is the old entry that current type t takes its values from; from[0] is a filler, as
// types count from 1. With from21, type 18 takes entry 15: prefix 'O', grade 115. Without suffixes
// the 12-byte field is still written, so the size stays 23 * 15 = 345.
std::string CurrentGrades(const int (&from)[24], bool suffixes) {
  ByteBuilder b;
  for (int t = 1; t <= 23; ++t) {
    const int n = from[t];
    b.Byte('A' + n - 1).Word(100 + n).Padded(suffixes ? "S" + std::to_string(n) : "", 12);
  }
  return b;
}

class GradesUpgrade : public test::OldJobFixture {};

TEST_F(GradesUpgrade, OldGradesFilesOfThreeSizesBecome345Bytes) {
  const int same[24] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  // From 21 entries: 16 and 18 take the tube's (15), 17 from 16, 19..23 from 17..21.
  const int from21[24] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                          12, 13, 14, 15, 15, 16, 15, 17, 18, 19, 20, 21};
  struct Case {
    const char* name;
    OldGradesLayout layout;
    std::string old;
    std::string expected;
  } cases[] = {
      {"12.4, 63 bytes", OldGradesLayout::TwentyOneEntries, OldGrades(21, 0), CurrentGrades(from21, false)},
      {"12.5, 69 bytes", OldGradesLayout::TwentyThreeEntries, OldGrades(23, 0), CurrentGrades(same, false)},
      {"13.0, 299 bytes", OldGradesLayout::WithTenByteSuffix, OldGrades(23, 10), CurrentGrades(same, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("Grades_0003.Def", c.old);
    UpgradeGradesFile(c.layout, Root(), kFolder, 3);
    EXPECT_EQ(Read("Grades_0003.Def").size(), 345u);
    EXPECT_EQ(Read("Grades_0003.Def"), c.expected);
    // The old file less its last byte replaces the converted one, so 62, 68 and 298 bytes must
    // each be refused.
    Write("Grades_0003.Def", c.old.substr(0, c.old.size() - 1));
    EXPECT_THROW(UpgradeGradesFile(c.layout, Root(), kFolder, 3), KvError);
  }
  // The refused file has to go first. A job without a grades file is then upgraded without an
  // error, and none is made for it.
  std::filesystem::remove(File("Grades_0003.Def"));
  UpgradeGradesFile(OldGradesLayout::TwentyOneEntries, Root(), kFolder, 3);
  EXPECT_FALSE(Exists("Grades_0003.Def"));
}

// --- Metric bar widths ---

TEST(MetricBarWidths, SixteenthsBecomeWholeMillimetresHalvesUp) {
  // A sixteenth of an inch is 1.5875 mm: 32 of them are 50.8 and become 51, while 16 are 25.4 and
  // become 25.
  const std::pair<int, int> cases[] = {{32, 51}, {2, 3}, {0, 0}, {1, 2}, {80, 127}, {16, 25}, {24, 38}};
  for (auto [sixteenths, mm] : cases) EXPECT_EQ(SixteenthsToWholeMillimetres(sixteenths), mm) << sixteenths;
}

class MetricBars : public test::OldJobFixture {};

TEST_F(MetricBars, OnlyBarsOfMetricJobsChange) {
  test::OldLine bar;
  bar.desc1 = 32;
  bar.desc2 = 12;
  bar.desc3 = 0;
  bar.camber = 0;
  bar.suffix = "";
  const test::RecordWidths now{2, 1, 0, 12, 0, true};
  const std::string before = test::ItemFileBytes({test::RecordBytes(bar, now)});
  // Only desc1 differs from the old line, so the comparison also fails if the conversion touches
  // desc2 or another part of the record.
  test::OldLine after = bar;
  after.desc1 = 51;
  for (char system : {'M', 'E'}) {
    SCOPED_TRACE(system);
    std::string types(25, '0');
    // The first character of the types file decides: 'M' has its bars converted, and with 'E' the
    // bar file must stay the same byte for byte.
    types[0] = system;
    types[13] = '1';
    Write("Types_0003", types);
    // Written afresh in each round, because the 'M' round leaves the width converted to 51.
    Write("Bb_0003", before);
    ConvertMetricBarWidthsToMillimeters(Root(), kFolder, 3);
    EXPECT_EQ(Read("Bb_0003"), system == 'M' ? test::ItemFileBytes({test::RecordBytes(after, now)}) : before);
  }
}

}  // namespace
}  // namespace kv
