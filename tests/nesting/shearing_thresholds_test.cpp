// Shearing thresholds: the 36-line file, its fall-backs, and the two tests
// plate nesting asks of it.
#include "nesting/shearing_thresholds.h"

#include <gtest/gtest.h>

#include "files/file_folder_ops.h"
#include "shared/kv_error.h"
#include "store/job_paths.h"
#include "store/material_item.h"
#include "support/error_message_of.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Checks the thresholds as text, as files of a job and as the answers plate nesting gets from
// them. Most tests start from Sample, whose carbon, stainless, aluminum and last families differ
// from one another, so a value read from the wrong line or family shows. The file tests save and
// read in folder 3 of a temporary root, where jobs 1 and 5 share one default file. Thicknesses are
// in millimetres throughout, also where a plate's size is in inches or gauge.
constexpr int kStainlessGrade = 304;  // a grade the store counts as 300-series stainless
constexpr int kCarbonGrade = 36;

class ShearingThresholdsFiles : public ::testing::Test {
 protected:
  // Folder 3 has to exist before a test saves into it. The root is new for each test, so a default
  // file saved by one is not found by another.
  void SetUp() override { ForceDirectoriesWithRetries(GetFolderDirectory(root_.Path(), 3)); }
  std::string Root() const { return root_.Path(); }
  test::TempFolder root_;
};

// Each set is minimum, maximum, ZeroKerfs. The maxima are 1/4, 3/16 and 1/2 inch in millimetres,
// which lets the shearing table below test plates exactly on a limit. Families not set here keep
// the built-in values.
TShearingThresholds Sample() {
  TShearingThresholds t;
  t.CarbonSteel() = {0.5, 6.35, false};
  t.StainlessSteel() = {1.0, 4.7625, true};
  t.Aluminum() = {0, 12.7, true};
  t.Families[11] = {2.5, 3.125, false};
  return t;
}

TEST_F(ShearingThresholdsFiles, NoFileGivesTheBuiltInValues) {
  const TShearingThresholds t = ReadShearingThresholds(Root(), 3, 5);
  // A maximum of 0 leaves no plate with a real thickness shearable, yet ZeroKerfs is true from the
  // start.
  for (const TShearingFamilyThresholds& f : t.Families) {
    EXPECT_EQ(f.MinimumThickness, 0);
    EXPECT_EQ(f.MaximumThickness, 0);
    EXPECT_TRUE(f.ZeroKerfs);
  }
}

TEST_F(ShearingThresholdsFiles, ThirtySixLinesWithFourDecimalsRoundTrip) {
  SaveShearingThresholds(Root(), 3, 5, Sample(), false);
  const std::string text = test::ReadFileBytes(ShearingThresholdsFileName(Root(), 3, 5));
  // Carbon's three lines take 8 + 8 + 3 = 19 characters with their line ends; the last four begin
  // stainless's 1.0000. This fixes the order of the families as well as the format.
  EXPECT_EQ(text.substr(0, 23), "0.5000\r\n6.3500\r\n0\r\n1.00");
  int lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 36);
  EXPECT_NE(text.find("\r\n0.0000\r\n12.7000\r\n1\r\n"), std::string::npos);
  EXPECT_EQ(ReadShearingThresholds(Root(), 3, 5), Sample());
  // Saving with false writes the job's file alone.
  EXPECT_FALSE(FileExists(DefaultShearingThresholdsFileName(Root())).Present());
}

TEST_F(ShearingThresholdsFiles, JobFileBeforeDefaultBeforeBuiltIn) {
  TShearingThresholds other = Sample();
  // This one value sets the default apart from Sample, so each read below shows which file
  // answered.
  other.CarbonSteel().MaximumThickness = 9.525;
  SaveShearingThresholds(Root(), 3, 1, other, true);       // job 1 and the default
  EXPECT_EQ(ReadShearingThresholds(Root(), 3, 5), other);  // job 5 has none: the default
  SaveShearingThresholds(Root(), 3, 5, Sample(), false);
  // The default file still holds the other values; the job's own file now goes before it.
  EXPECT_EQ(ReadShearingThresholds(Root(), 3, 5), Sample());
}

TEST(ShearingThresholdsText, OnlyAFlagLineOfExactlyOneIsTrue) {
  TShearingThresholds t;
  for (auto& f : t.Families) f.ZeroKerfs = true;
  std::string text = ShearingThresholdsText(t);
  // The first family as written, 19 characters. Asserting it first makes sure that the loop cuts
  // off exactly these three lines and puts three back.
  const std::string first = "0.0000\r\n0.0000\r\n1\r\n";
  ASSERT_EQ(text.substr(0, first.size()), first);
  // A trailing blank, a word or an empty line reads as false and is not an error, unlike a damaged
  // thickness.
  for (const char* flag : {"1 ", "Y", "true", ""}) {
    const std::string changed =
        "0.0000\r\n0.0000\r\n" + std::string(flag) + "\r\n" + text.substr(first.size());
    EXPECT_FALSE(ParseShearingThresholdsText(changed, "x").Families[0].ZeroKerfs) << flag;
  }
  // LF-only lines from another editor read the same.
  std::string lf;
  for (char c : text)
    if (c != '\r') lf += c;
  EXPECT_EQ(ParseShearingThresholdsText(lf, "x"), t);
}

TEST(ShearingThresholdsText, DamagedFilesAreRefusedWithTheirName) {
  std::string text = ShearingThresholdsText(Sample());
  EXPECT_NE(test::MessageOf([&] {
              ParseShearingThresholdsText(text.substr(0, 40), "/d/ShearingThresholds.Def");
            }).find("/d/ShearingThresholds.Def"),
            std::string::npos);
  // A decimal comma is refused, not read as 0 or 5000, and the message counts lines from 1.
  text.replace(0, 6, "0,5000");
  EXPECT_NE(test::MessageOf([&] { ParseShearingThresholdsText(text, "f"); }).find("Line 1"),
            std::string::npos);
}

// A thickness the reader could take but the writer could not write back is
// refused at reading, naming the file; the writer never writes what its
// conversion did not make.
TEST_F(ShearingThresholdsFiles, AThicknessTooLargeToWriteBackIsRefusedWithTheFileName) {
  const std::string name = ShearingThresholdsFileName(Root(), 3, 5);
  std::string text = ShearingThresholdsText(Sample());
  text.replace(text.find("6.3500"), 6, "50000E60");
  test::WriteFileBytes(name, text);
  const std::string message = test::MessageOf([&] { ReadShearingThresholds(Root(), 3, 5); });
  EXPECT_NE(message.find("Line 2"), std::string::npos) << message;
  EXPECT_NE(message.find(name), std::string::npos) << message;
  TShearingThresholds huge = Sample();
  huge.CarbonSteel().MaximumThickness = 5e64;
  EXPECT_THROW(SaveShearingThresholds(Root(), 3, 5, huge, false), KvError);
  // The failed save left the file as it was: the conversion has to succeed before anything is
  // written.
  EXPECT_EQ(test::ReadFileBytes(name), text);
  // The largest value that fits still goes both ways.
  huge.CarbonSteel().MaximumThickness = 1e57;
  // Saving replaces the unreadable file without needing to read it, so the read that follows
  // succeeds.
  SaveShearingThresholds(Root(), 3, 5, huge, false);
  EXPECT_EQ(ReadShearingThresholds(Root(), 3, 5), huge);
}

TEST(ShearingThresholdsCompare, DifferencesUpToATenThousandthAreEqual) {
  TShearingThresholds a = Sample(), b = Sample();
  // Both shifts stay under 0.0001. The file keeps four decimals, so rounding on a save moves a
  // thickness by about 0.00005 at most and does not count as a difference.
  b.CarbonSteel().MinimumThickness += 0.00005;
  b.Families[11].MaximumThickness -= 0.00009;
  EXPECT_FALSE(ShearingThresholdsDiffer(a, b));
  b.Families[7].MinimumThickness += 0.0002;
  EXPECT_TRUE(ShearingThresholdsDiffer(a, b));
  b = Sample();
  // Starting again from Sample leaves the flag as the only difference; it has no tolerance.
  b.Families[9].ZeroKerfs = !b.Families[9].ZeroKerfs;
  EXPECT_TRUE(ShearingThresholdsDiffer(a, b));
}

TEST(PlateShearing, ThicknessesAgainstTheFamilyOfTheGrade) {
  const TShearingThresholds t = Sample();  // carbon 0.5..6.35 mm, stainless 1..4.7625 mm
  const TShearingThresholds none;          // no file: 0..0 mm everywhere
  // Codes such as 3, 4 and 5 count sixteenths of an inch: 4 is 4/16 x 25.4 = 6.35 mm. From 209 on
  // they are gauges: 209 + 10 is 0.1345 x 25.4 = 3.42 mm, within both the carbon and the stainless
  // range. Both ends of a range belong to it, so 0 mm passes 0..0.
  const struct {
    int type, code, grade;
    const TShearingThresholds* thresholds;
    bool shearable;
  } rows[] = {
      {kTypePlate, 4, kCarbonGrade, &t, true},           // 1/4" = 6.35 mm, on the maximum
      {kTypePlate, 5, kCarbonGrade, &t, false},          // 5/16"
      {kTypeCheckeredPlate, 4, kCarbonGrade, &t, true},  // tested like plate
      {kTypeBarGrating, 1, kCarbonGrade, &t, false},     // never sheared
      {kTypePlate, 3, kStainlessGrade, &t, true},        // 3/16" = 4.7625 mm, on the stainless maximum
      {kTypePlate, 4, kStainlessGrade, &t, false},
      {kTypePlate, 209 + 10, kCarbonGrade, &t, true},  // 10 gauge, 0.1345"
      {kTypePlate, 209 + 10, kStainlessGrade, &t, true},
      {kTypePlate, 209 + 20, kStainlessGrade, &t, false},  // 20 gauge, 0.9 mm: under the minimum
      {kTypePlate, 4, kCarbonGrade, &none, false},
      {kTypePlate, 209, kCarbonGrade, &none, true},  // gauge 0 has no thickness: 0 mm
  };
  for (const auto& r : rows)
    EXPECT_EQ(PlateIsShearable(r.type, r.code, r.grade, *r.thresholds), r.shearable)
        << r.type << " " << r.code << " " << r.grade;
}

TEST(PlateShearing, ZeroKerfByFamilyNeverForGrating) {
  const TShearingThresholds t = Sample();
  EXPECT_FALSE(ZeroKerfWhenShearing(kTypePlate, kCarbonGrade, t));
  EXPECT_TRUE(ZeroKerfWhenShearing(kTypeCheckeredPlate, kStainlessGrade, t));
  // Stainless has the flag set, as the line above shows, so it is the type that makes this false.
  EXPECT_FALSE(ZeroKerfWhenShearing(kTypeBarGrating, kStainlessGrade, t));
  // The built-in values answer true although their 0..0 range shears no real thickness: this
  // function is given no thickness, so ask PlateIsShearable separately.
  EXPECT_TRUE(ZeroKerfWhenShearing(kTypePlate, kCarbonGrade, TShearingThresholds{}));
}

}  // namespace
}  // namespace kv
