// The small rules of the nesting values editors: the shop limits, the
// default grades of new stock plates, the shearing thresholds' checks, and
// the length-nesting editor's stock lengths, grid and Load Defaults.
#include <gtest/gtest.h>

#include <filesystem>

#include "files/file_folder_ops.h"
#include "nesting/length_values_editing.h"
#include "nesting/nesting_shop_limits.h"
#include "nesting/plate_default_grades.h"
#include "nesting/shearing_thresholds_entry.h"
#include "store/default_grades.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Lengths here are whole sixteenths of an inch, so a foot is 12 * 16 = 192 and 80'-0 is 15360.
constexpr int kFoot = 192;

TEST(NestingShopLimits, ListsOfWholeFeetAndTheOrderOfTheTwoLimits) {
  ASSERT_EQ(ShopLimitEntries().size(), 96u);
  EXPECT_EQ(ShopLimitEntries().front(), "10'-0");
  EXPECT_EQ(ShopLimitEntries().back(), "105'-0");
  EXPECT_EQ(ShopLimitEntries()[ShopLimitEntryIndex(80 * kFoot)], "80'-0");
  EXPECT_EQ(ShopLimitEntries()[ShopLimitEntryIndex(65 * kFoot)], "65'-0");
  EXPECT_EQ(ShopLimitEntryIndex(80 * kFoot + 6 * 16), ShopLimitEntryIndex(80 * kFoot));  // whole feet shown
  // A length outside 10 to 105 feet has no entry. The -1 later tells ChosenShopLimits to keep the
  // value handed in, so it must not become the nearest entry.
  EXPECT_EQ(ShopLimitEntryIndex(9 * kFoot), -1);
  EXPECT_EQ(ShopLimitEntryIndex(106 * kFoot), -1);

  const auto chosen = [](int absoluteFeet, int preferredFeet) {
    return ChosenShopLimits({ShopLimitEntryIndex(absoluteFeet * kFoot),
                             ShopLimitEntryIndex(preferredFeet * kFoot), 80 * kFoot, 65 * kFoot});
  };
  EXPECT_TRUE(ShopLimitsAreRefused(chosen(60, 65)));
  EXPECT_FALSE(ShopLimitsAreRefused(chosen(65, 65)));
  EXPECT_EQ(chosen(65, 65).Absolute, 65 * kFoot);
  // A list without an entry keeps the value handed in.
  const TShopLimits kept = ChosenShopLimits({-1, ShopLimitEntryIndex(50 * kFoot), 200 * kFoot, 0});
  // The absolute position is -1, so 200 feet comes back even though the list ends at 105. The
  // preferred position is found, so its 0 is ignored and 50 feet, or 9600, is taken.
  EXPECT_EQ(kept.Absolute, 200 * kFoot);
  EXPECT_EQ(kept.Preferred, 50 * kFoot);
}

TEST(PlateDefaultGrades, PresetsAndTheCheckOfTheThreeRows) {
  TDefaultGradePrefixList prefixes{};
  TDefaultGradeList grades{};
  TDefaultGradeSuffixList suffixes{};
  SetBuiltInDefaultGrades(prefixes, grades, suffixes);
  std::string message;
  // Rows 0, 1 and 2 of the texts land in elements 10, 11 and 12 of the three parallel arrays, a
  // text being split into prefix letter, number and suffix.
  ASSERT_TRUE(StorePlateDefaultGrades(PlateGradePreset(TPlateGradePreset::Canadian), prefixes, grades,
                                      suffixes, message));
  EXPECT_EQ(grades[10], 44);
  EXPECT_EQ(suffixes[10], "W");
  EXPECT_EQ(grades[11], 44);
  EXPECT_EQ(prefixes[12], 'A');
  EXPECT_EQ(grades[12], 569);
  EXPECT_EQ(PlateDefaultGradeTexts(prefixes, grades, suffixes)[2], "A569");

  // Element 10 holds 44 at this point. Had A36 been stored before the blank second row was met, it
  // would be 36 and the comparison below would fail.
  const TDefaultGradeList before = grades;
  EXPECT_FALSE(StorePlateDefaultGrades({"A36", "", "A569"}, prefixes, grades, suffixes, message));
  EXPECT_EQ(
      message,
      "The grade of  that you have specified for Checkered Plates is invalid.\r\n\r\n"
      "Grades must be whole numbers, and they can have an optional prefix as long as that prefix is a letter "
      "A..Z.  Suffixes are not permitted.  Some examples of valid grades are A36, A325, A992, 304 and 6061.");
  EXPECT_EQ(grades, before);  // the row that passed is not stored either
}

TEST(ShearingThresholdsEntry, CodesStopAtTheFirstBadBox) {
  struct Case {
    const char* what;
    // Minimum and maximum alternate, in the order carbon steel, stainless steel, aluminum, so
    // boxes 0 and 1 belong together and box 5 is the aluminum maximum.
    std::array<const char*, 6> texts;
    int code;
    // Counted from 0; -1 goes with code 0, when no box is at fault. A minimum above its maximum is
    // reported at the maximum's box, so 6.35 over 4.7625 gives box 1.
    int box;
  };
  // Limits are tried from both sides: 99.9999 passes and 100 does not, four decimals pass and five
  // do not. Blanks around a number are ignored.
  const Case cases[] = {
      {"minimum above maximum", {"6.35", "4.7625", "0", "0", "0", "0"}, 163, 1},
      {"five decimals", {"4.76251", "9", "0", "0", "0", "0"}, 162, 0},
      {"whole part 100", {"0", "100", "0", "0", "0", "0"}, 161, 1},
      {"blank", {"0", "1", "", "0", "0", "0"}, 160, 2},
      {"not a number", {"0", "1", "0", "x", "0", "0"}, 160, 3},
      {"aluminum maximum", {"0", "1", "0", "1", "5", "4"}, 163, 5},
      {"largest and equal bounds", {"4.7625", "4.7625", "0", "99.9999", " 3 ", "3"}, 0, -1},
  };
  for (const Case& c : cases) {
    TShearingThresholdsEntry entry;
    for (std::size_t i = 0; i < 6; ++i) entry.Thicknesses[i] = c.texts[i];
    const TShearingThresholdsEntryResult result = ReadShearingThresholdsEntry(entry, {});
    EXPECT_EQ(result.ErrorCode, c.code) << c.what;
    EXPECT_EQ(result.Box, c.box) << c.what;
  }
  EXPECT_EQ(ShearingThresholdErrorText(160), "Invalid decimal number specified.");
  EXPECT_EQ(ShearingThresholdErrorText(161),
            "Whole-number portion of decimal number exceeds maximum allowable value.");
  EXPECT_NE(ShearingThresholdErrorText(162).find("more than four digits after the decimal point"),
            std::string::npos);
  EXPECT_EQ(ShearingThresholdErrorText(163), "The minimum cannot be more than the maximum.");
}

TEST(ShearingThresholdsEntry, TheStoredValuesReadBackAndTheFamiliesNotShownAreKept) {
  TShearingThresholds stored;
  stored.CarbonSteel() = {3.175, 12.7, true};
  stored.StainlessSteel() = {0, 6.35, false};
  stored.Aluminum() = {1.5, 9.525, true};
  // Element 5 has no box among the six, so it can only come from the thresholds passed as the
  // second argument; without them, saving would lose it.
  stored.Families[5] = {1, 2, true};
  TShearingThresholdsEntry shown = ShearingThresholdsEntryTexts(stored);
  EXPECT_EQ(shown.Thicknesses[0], "3.175");
  const TShearingThresholdsEntryResult result = ReadShearingThresholdsEntry(shown, stored);
  ASSERT_EQ(result.ErrorCode, 0);
  EXPECT_FALSE(ShearingThresholdsDiffer(result.Thresholds, stored));
  EXPECT_EQ(result.Thresholds.Families[5], stored.Families[5]);
  // The built-in values (no file) shown and read back are no change either.
  const TShearingThresholds builtIn;
  // Showing a value turns it into text and reading turns it back; a built-in value that lost
  // digits on the way would make an untouched dialog look edited.
  EXPECT_FALSE(ShearingThresholdsDiffer(
      ReadShearingThresholdsEntry(ShearingThresholdsEntryTexts(builtIn), builtIn).Thresholds, builtIn));
  // A kerf choice alone is a change.
  shown.ForceZeroKerfs[1] = true;
  EXPECT_TRUE(ShearingThresholdsDiffer(ReadShearingThresholdsEntry(shown, stored).Thresholds, stored));
}

TEST(LengthValuesEditing, StockLengthsAreSortedWithDuplicatesDropped) {
  std::array<int, 9> lengths{60 * kFoot, 0, 30 * kFoot, 30 * kFoot, 0, 0, 0, 0, 0};
  // A 0 is an unused slot. Sorting upward puts those first, and the second 30 feet turns into one
  // more 0, so the two lengths in use end at positions 7 and 8.
  SortAndRemoveDuplicateStockLengths(lengths);
  EXPECT_EQ(lengths, (std::array<int, 9>{0, 0, 0, 0, 0, 0, 0, 30 * kFoot, 60 * kFoot}));
  std::array<int, 9> all{40, 10, 90, 20, 80, 30, 70, 50, 60};
  SortStockLengths(all);
  EXPECT_EQ(all, (std::array<int, 9>{10, 20, 30, 40, 50, 60, 70, 80, 90}));

  EXPECT_EQ(StockLengthsColumnText({0, 0, 0, 0, 0, 20 * kFoot, 30 * kFoot, 40 * kFoot, 60 * kFoot}),
            "20', 30', 40' and 60'");
  EXPECT_EQ(StockLengthsColumnText({}), "0'");
  // The second argument is the preferred length. With no lengths at all, 0 is accepted under a
  // result of its own; once a length is in use, 0 counts as a preferred length that is not.
  EXPECT_EQ(CheckStockLengthsOnOk({}, 0), TStockLengthsCheck::AcceptedNoneUsed);
  EXPECT_EQ(CheckStockLengthsOnOk({0, 0, 0, 0, 0, 0, 0, 0, 40 * kFoot}, 0),
            TStockLengthsCheck::PreferredNotUsed);
  EXPECT_EQ(CheckStockLengthsOnOk({0, 0, 0, 0, 0, 0, 0, 0, 40 * kFoot}, 40 * kFoot),
            TStockLengthsCheck::Accepted);
}

TEST(LengthValuesEditing, ListsAndGridRows) {
  ASSERT_EQ(StockLengthEntries().size(), 102u);
  EXPECT_EQ(StockLengthEntries()[StockLengthEntryIndex(40 * kFoot)], "40'-0");
  EXPECT_EQ(StockLengthOfEntry(StockLengthEntryIndex(40 * kFoot)), 40 * kFoot);
  EXPECT_EQ(StockLengthEntryIndex(0), 0);
  // Unlike the shop limits, a length that is not whole feet finds no entry here instead of being
  // shown rounded down.
  EXPECT_EQ(StockLengthEntryIndex(40 * kFoot + 6), -1);
  EXPECT_EQ(StockLengthEntryIndex(4 * kFoot), -1);
  ASSERT_EQ(ClearanceEntries().size(), 256u);
  EXPECT_EQ(ClearanceEntries()[0], "0");
  EXPECT_EQ(ClearanceEntries()[1], "0 1/16");
  EXPECT_EQ(ClearanceEntries()[16], "1");
  EXPECT_EQ(ClearanceEntries()[255], "15 15/16");

  EXPECT_EQ(LengthNestingGridType(0), 1);
  EXPECT_EQ(LengthNestingGridType(8), 9);
  // Between rows 8 and 9 the type jumps from 9 to 13, so a row cannot be turned into a type just
  // by adding 1.
  EXPECT_EQ(LengthNestingGridType(9), 13);
  EXPECT_EQ(LengthNestingGridType(17), 21);
  TLengthNestingValues v;
  v.StockLengths[1][8] = 40 * kFoot;
  v.PreferredStock[1] = 40 * kFoot;
  v.CutWidth[1] = 2;
  v.NestCamberedItems[1] = true;
  const std::array<std::string, 8> w = LengthNestingGridRowTexts(v, 1);
  EXPECT_EQ(w[1], "40'");
  EXPECT_EQ(w[2], "40'");
  EXPECT_EQ(w[3], "1/8\"");
  EXPECT_EQ(w[7], "Yes");
  EXPECT_EQ(LengthNestingGridRowTexts(v, 13)[7], "N/A");
}

// Writes a default file and a job file that differ only in the stock of type 1, 60 against 40
// feet, so the values tell which file was read. The job's bytes are kept to show afterwards that
// its file came through unchanged.
class LengthDefaultsLoad : public ::testing::Test {
 protected:
  LengthDefaultsLoad() {
    std::filesystem::create_directories(GetFolderDirectory(root.Path(), 1));
    defaults.StockLengths[1][8] = 60 * kFoot;
    defaults.PreferredStock[1] = 60 * kFoot;
    defaults.AbsoluteLongestStock = 80 * kFoot;
    defaults.PreferredLongestStock = 60 * kFoot;
    job = defaults;
    job.StockLengths[1][8] = 40 * kFoot;
    job.PreferredStock[1] = 40 * kFoot;
    WriteLengthNestingValues(root.Path(), 1, 2, defaults, true);
    WriteLengthNestingValues(root.Path(), 1, 2, job, false);
    jobFile = GetLengthNestingValuesPath(root.Path(), 1, 2);
    // While the defaults load, the job's file stands under its path with the last character
    // replaced by ~.
    asideFile = jobFile.substr(0, jobFile.size() - 1) + "~";
    jobBytes = test::ReadFileBytes(jobFile);
  }
  test::TempFolder root;
  test::FakeSleeper sleeper;
  TLengthNestingValues defaults, job;
  std::string jobFile, asideFile, jobBytes;
};

TEST_F(LengthDefaultsLoad, TheDefaultsAreReadAndTheJobFileKeepsItsName) {
  TLengthNestingValues values = job;
  EXPECT_EQ(LoadLengthNestingDefaults(root.Path(), 1, 2, values), LengthNestingValuesSource::DefaultFile);
  EXPECT_EQ(values, defaults);
  EXPECT_EQ(test::ReadFileBytes(jobFile), jobBytes);
  EXPECT_FALSE(FileExists(asideFile).Present());
}

TEST_F(LengthDefaultsLoad, TheJobFileGetsItsNameBackWhenTheDefaultsCannotBeRead) {
  DeleteFileVerified(GetDefaultLengthNestingValuesPath(root.Path()), false);
  TLengthNestingValues values = job;
  // A missing default is told by the return value, while a damaged one is raised as an exception.
  // Both ways out have to give the job's file its name back first.
  EXPECT_EQ(LoadLengthNestingDefaults(root.Path(), 1, 2, values),
            LengthNestingValuesSource::DefaultUnreadable);
  EXPECT_EQ(test::ReadFileBytes(jobFile), jobBytes);

  test::WriteFileBytes(GetDefaultLengthNestingValuesPath(root.Path()), "short");
  EXPECT_THROW(LoadLengthNestingDefaults(root.Path(), 1, 2, values), std::exception);
  EXPECT_EQ(test::ReadFileBytes(jobFile), jobBytes);
  EXPECT_FALSE(FileExists(asideFile).Present());
}

TEST_F(LengthDefaultsLoad, ASetAsideFileWithoutItsJobFileIsTheJobsAndIsKept) {
  // Leaves the job's only copy under the ~ name. A load that took it for a leftover and deleted it
  // would lose the job's values.
  std::filesystem::rename(jobFile, asideFile);  // an earlier load that never finished
  TLengthNestingValues values;
  EXPECT_EQ(LoadLengthNestingDefaults(root.Path(), 1, 2, values), LengthNestingValuesSource::DefaultFile);
  EXPECT_EQ(values, defaults);
  EXPECT_EQ(test::ReadFileBytes(jobFile), jobBytes);
}

}  // namespace
}  // namespace kv
