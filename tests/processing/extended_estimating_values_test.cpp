// The job's extended estimating values: the file written byte for byte,
// both layouts read back, the fall-back from the job's file to the data
// root's defaults, a damaged file reported with the zeros used, and the
// arithmetic the summaries take from the values.
#include "processing/extended_estimating_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "processing/estimating_arithmetic.h"
#include "shared/kv_error.h"
#include "store/job_paths.h"
#include "support/fake_sleeper.h"
#include "support/members_link_at_every_call.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// These values and kSampleFile describe the same record, so a change to one needs the same change
// in the other. Two of the five coats are filled in and the other three keep the default name N/A,
// which puts used and unused coats in one file.
extended_estimating_record SampleValues() {
  extended_estimating_record v = DefaultExtendedEstimatingValues();
  v.coats = 2;
  v.coat_info[0] = {400, 12.5, 10, 250, "Red Oxide Primer"};
  v.coat_info[1] = {350, 1234, 5.25, 200, "Enamel"};
  v.prep_cost_per_sq_ft_steel = 0.35;
  v.prep_cost_per_sq_ft_aluminum = 0.5;
  v.welding_rod_metal = kAluminumElectrodes;
  // Filling the first and the last of the nine sizes makes a loop that starts or stops one entry
  // off show up in the file comparison.
  v.lineal_rod_feet[0] = 120.5;
  v.rod_cost[0] = 3.75;
  v.lineal_rod_feet[8] = 10;
  v.rod_cost[8] = 4;
  v.shipping_cost_per_cwt = 2.5;
  v.shop_labor_cost = 45;
  v.field_labor_cost = 55;
  v.equipment_labor_cost = 80;
  v.crane_labor_cost = 150;
  v.spraying_labor_cost = 30;
  return v;
}

// The last line gets its line end too, so the number of '\n' characters equals the number of
// lines.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The order is the mark, the coat count, five coats of four numbers and a name, two preparation
// costs, the electrode metal, nine pairs of rod feet and cost, then shipping, shop, field,
// equipment, crane and spraying. Numbers carry two decimals, except for the mark, the count and
// the metal.
const std::string kSampleFile = Lines({
    "-172",   "2",       "400.00", "12.50",  "10.00",  "250.00", "Red Oxide Primer",
    "350.00", "1234.00", "5.25",   "200.00", "Enamel", "0.00",   "0.00",
    "0.00",   "0.00",    "N/A",    "0.00",   "0.00",   "0.00",   "0.00",
    "N/A",    "0.00",    "0.00",   "0.00",   "0.00",   "N/A",    "0.35",
    "0.50",   "3",       "120.50", "3.75",   "0.00",   "0.00",   "0.00",
    "0.00",   "0.00",    "0.00",   "0.00",   "0.00",   "0.00",   "0.00",
    "0.00",   "0.00",    "0.00",   "0.00",   "10.00",  "4.00",   "2.50",
    "45.00",  "55.00",   "80.00",  "150.00", "30.00",
});

// Only the job's folder is created here. Neither the job's file nor the default file exists at the
// start, so each test decides which of them the reader finds.
class ExtendedEstimatingFileTest : public ::testing::Test {
 protected:
  ExtendedEstimatingFileTest() { std::filesystem::create_directories(GetFolderDirectory(root.Path(), 3)); }
  std::string JobFile() const { return ExtendedEstimatingFileName(root.Path(), 3, 12); }
  std::string DefaultFile() const { return DefaultExtendedEstimatingFileName(root.Path()); }
  test::TempFolder root;
  test::FakeSleeper sleeper;
  test::ScriptedUserMessages messages;
};

TEST_F(ExtendedEstimatingFileTest, WritesTheFiftyFourLinesExactlyAndReadsThemBack) {
  // Checks the sample itself before it is used as the yardstick: 1 + 1 + 25 + 2 + 1 + 18 + 6 = 54.
  ASSERT_EQ(std::count(kSampleFile.begin(), kSampleFile.end(), '\n'), 54);
  WriteExtendedEstimatingValues(root.Path(), 3, 12, SampleValues(), false);
  EXPECT_EQ(test::ReadFileBytes(JobFile()), kSampleFile);
  EXPECT_FALSE(std::filesystem::exists(DefaultFile()));
  const extended_estimating_record read = ReadExtendedEstimatingValues(root.Path(), 3, 12);
  EXPECT_FALSE(ExtendedEstimatingValuesDiffer(read, SampleValues()));
  EXPECT_EQ(read.coat_info[0].name, "Red Oxide Primer");

  // With true, both files are written. The job's file held the sample until now, so the two can
  // match only if it was rewritten as well.
  WriteExtendedEstimatingValues(root.Path(), 3, 12, DefaultExtendedEstimatingValues(), true);
  EXPECT_EQ(test::ReadFileBytes(DefaultFile()), test::ReadFileBytes(JobFile()));
  EXPECT_TRUE(messages.Shown().empty());
}

// The steps climb the search order from its far end: no file gives the built-in zeros, a default
// file then replaces those, and a job file finally hides the default file.
TEST_F(ExtendedEstimatingFileTest, AJobWithoutItsOwnFileReadsTheDefaultsThenTheZeros) {
  const extended_estimating_record none = ReadExtendedEstimatingValues(root.Path(), 3, 12);
  EXPECT_FALSE(ExtendedEstimatingValuesDiffer(none, DefaultExtendedEstimatingValues()));
  EXPECT_EQ(none.coat_info[4].name, "N/A");
  EXPECT_EQ(none.welding_rod_metal, 0);

  test::WriteFileBytes(DefaultFile(), kSampleFile);
  EXPECT_FALSE(
      ExtendedEstimatingValuesDiffer(ReadExtendedEstimatingValues(root.Path(), 3, 12), SampleValues()));
  // The job's file now holds nothing but unused values while the default file still holds the
  // sample. A reader that took such a file for a missing one would return the sample here.
  WriteExtendedEstimatingValues(root.Path(), 3, 12, DefaultExtendedEstimatingValues(), false);
  EXPECT_FALSE(ExtendedEstimatingValuesDiffer(ReadExtendedEstimatingValues(root.Path(), 3, 12),
                                              DefaultExtendedEstimatingValues()));
}

TEST_F(ExtendedEstimatingFileTest, TheOlderLayoutReadsWithoutEquipmentAndCraneRates) {
  // No mark line; shipping, shop and field, then straight to spraying.
  std::string old = kSampleFile.substr(kSampleFile.find("\r\n") + 2);
  // The two rates are searched for as a pair, so the erase cannot hit a lone match elsewhere.
  // Without them and the mark line, 51 lines remain.
  const std::size_t crane = old.find("80.00\r\n150.00\r\n");
  ASSERT_NE(crane, std::string::npos);
  old.erase(crane, std::string("80.00\r\n150.00\r\n").size());
  test::WriteFileBytes(JobFile(), old);
  extended_estimating_record expected = SampleValues();
  expected.equipment_labor_cost = 0;
  expected.crane_labor_cost = 0;
  const extended_estimating_record read = ReadExtendedEstimatingValues(root.Path(), 3, 12);
  EXPECT_FALSE(ExtendedEstimatingValuesDiffer(read, expected));
  // Spraying is the last line in both layouts. Reading the older file by the newer order would put
  // its 30 into the equipment rate and leave this one at zero.
  EXPECT_EQ(read.spraying_labor_cost, 30);
  // Saving turns the older file into the newer layout: the mark is back in front and the two rates
  // return as zeros, giving 54 lines again.
  WriteExtendedEstimatingValues(root.Path(), 3, 12, read, false);
  const std::string saved = test::ReadFileBytes(JobFile());
  EXPECT_EQ(saved.substr(0, 9), "-172\r\n2\r\n");
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 54);
}

TEST_F(ExtendedEstimatingFileTest, NumbersAreReadFromTheStartOfTheirLineAndAShortFileReadsAsZeros) {
  std::string text = kSampleFile;
  // The search includes the line ends so that it matches a whole line; + 2 steps over the first
  // pair, and 5 is the length of "45.00". Leading blanks and whatever follows the number must not
  // disturb the 45.
  text.replace(text.find("\r\n45.00\r\n") + 2, 5, "  45.00 per hour\tshop");
  test::WriteFileBytes(JobFile(), text.substr(0, text.find("\r\n55.00")) + "\n");  // LF only at the end
  const extended_estimating_record read = ReadExtendedEstimatingValues(root.Path(), 3, 12);
  EXPECT_EQ(read.shop_labor_cost, 45);
  EXPECT_EQ(read.field_labor_cost, 0);
  EXPECT_EQ(read.spraying_labor_cost, 0);
  EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(ExtendedEstimatingFileTest, ADamagedFileIsReportedAndGivesTheZeros) {
  struct Case {
    const char* what;
    std::string text;
    const char* problem;
  } cases[] = {
      {"a word for a rate",
       [] {
         std::string t = kSampleFile;
         t.replace(t.find("45.00"), 5, "abc");
         return t;
       }(),
       "Line 50: \"abc\" is not a number."},
      {"an empty value line",
       [] {
         std::string t = kSampleFile;
         // Just the digits are removed and the line end stays, so the lines below keep their
         // places.
         t.replace(t.find("0.35"), 4, "");
         return t;
       }(),
       "Line 28: a number is missing."},
      {"nine coats",
       [] {
         std::string t = kSampleFile;
         t.replace(t.find("\r\n2\r\n") + 2, 1, "9");
         return t;
       }(),
       "Line 2: the number of coats, 9, is not 0 to 5."},
      {"a decimal electrode metal",
       [] {
         std::string t = kSampleFile;
         // A leading 3 would be a valid metal, so this shows that the fraction is refused rather
         // than cut off.
         t.replace(t.find("\r\n3\r\n") + 2, 1, "3.5");
         return t;
       }(),
       "Line 30: \"3.5\" is not a whole number."},
      {"a rate of 62 digits, too long to be written back",
       [] {
         std::string t = kSampleFile;
         // This is 2e61, with 62 digits. The test after this one accepts 5e60, with 61 digits, so
         // the limit lies between the two.
         t.replace(t.find("45.00"), 5, "2" + std::string(61, '0'));
         return t;
       }(),
       "Line 50: \"20000000000000000000000000000000000000000000000000000000000000\" is too large to be "
       "kept."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFileBytes(DefaultFile(), kSampleFile);  // not used: the job's own file is there, only damaged
    test::WriteFileBytes(JobFile(), c.text);
    // Messages would otherwise add up over the cases and the count of one below would fail from
    // the second case on.
    messages.Clear();
    messages.Answer(MessageButton::Ok);
    const extended_estimating_record read = ReadExtendedEstimatingValues(root.Path(), 3, 12);
    // One bad line discards the whole record. Neither the good lines of the damaged file nor the
    // sample in the default file may come through.
    EXPECT_FALSE(ExtendedEstimatingValuesDiffer(read, DefaultExtendedEstimatingValues()));
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(messages.Shown()[0].text,
              "The extended estimating values in the following file cannot be read: \r\n" + JobFile() +
                  "\r\n\r\n" + c.problem +
                  "\r\n\r\nAll extended estimating values are taken as zero and every coat as unused.");
  }
}

// The largest value the reader takes is one the writer can write back.
TEST_F(ExtendedEstimatingFileTest, AValueJustShortOfTheLimitReadsAndSavesAgain) {
  std::string text = kSampleFile;
  // A 5 and 60 zeros, 61 digits in all, is one digit shorter than the value refused in the test
  // above.
  text.replace(text.find("45.00"), 5, "5" + std::string(60, '0'));
  test::WriteFileBytes(JobFile(), text);
  const extended_estimating_record read = ReadExtendedEstimatingValues(root.Path(), 3, 12);
  EXPECT_EQ(read.shop_labor_cost, 5e60);
  EXPECT_NO_THROW(WriteExtendedEstimatingValues(root.Path(), 3, 12, read, false));
  // Reading a second time shows that the written text still stands for the same number, not merely
  // that the write did not throw.
  EXPECT_EQ(ReadExtendedEstimatingValues(root.Path(), 3, 12).shop_labor_cost, 5e60);
  EXPECT_TRUE(messages.Shown().empty());
}

// Another member of the group renames the job's folder (or Data) away just
// before any one call of the read and puts a link to a tree of theirs at its
// name: none of their values is read as the job's, and a read refused names
// the job's folder.
TEST(ExtendedEstimatingValuesOfMembers, NothingAMembersLinkLeadsToIsReadAsTheJobs) {
  // The shop labor cost of the job's file in ours (45) and in theirs (99),
  // and of the default file in the system folder (7), which a read of the
  // job's file must not give way to.
  const auto lay = [](const std::string& at, bool ours) {
    // Each tree gets a complete set of files, so a read that strays succeeds and gives itself away
    // by its number: 99 for the other member's job file, 7 for a default file.
    std::filesystem::create_directories(GetFolderDirectory(at, 3));
    extended_estimating_record values = SampleValues();
    if (!ours) values.shop_labor_cost = 99;
    test::WriteFileBytes(ExtendedEstimatingFileName(at, 3, 12), ExtendedEstimatingValuesText(values));
    values.shop_labor_cost = 7;
    test::WriteFileBytes(DefaultExtendedEstimatingFileName(at), ExtendedEstimatingValuesText(values));
  };
  test::ScriptedUserMessages messages;
  // The link is tried at the job's own folder and at its parent, since swapping either one
  // redirects the path to the job's file.
  for (const char* linkAt : {"Data/Data_0003", "Data"}) {
    SCOPED_TRACE(std::string("a link at ") + linkAt);
    double read = -1;
    test::MembersLinkSweep sweep;
    sweep.lay = [&](const std::string& root, const std::string& theirs) {
      lay(root, true);
      lay(theirs, false);
    };
    sweep.linkAt = linkAt;
    sweep.run = [&](const std::string& root) {
      // Reset before each run: if the read throws, -1 stays, and a 45 left from an earlier run
      // cannot pass for a result.
      read = -1;
      read = ReadExtendedEstimatingValues(root, 3, 12).shop_labor_cost;
    };
    // The run without interference must succeed, or the checks below could be met by a read that
    // is refused each time.
    sweep.undisturbed = [&](const std::string&, const std::string& message) {
      EXPECT_EQ(message, "");
      EXPECT_EQ(read, 45);
    };
    // Two outcomes are allowed: the job's own 45 without a message, or a refusal that names the
    // job's folder. A 99, a 7 or the zeros without a message would fail.
    sweep.check = [&](const std::string& place, const std::string& message) {
      if (message.empty()) {
        EXPECT_EQ(read, 45);
        return;
      }
      EXPECT_NE(message.find("The job's folder " + place + "/Shop/Data/Data_0003"), std::string::npos)
          << message;
    };
    test::AtEveryCallPutAMembersLink(sweep);
  }
  // The refusal must reach the caller, not be shown to the user as a damaged file and replaced by
  // zeros.
  EXPECT_TRUE(messages.Shown().empty());
}

TEST(ExtendedEstimatingValuesDiffer, BlankNamesCountAsUnusedAndNumbersCompareExactly) {
  const extended_estimating_record base = SampleValues();
  extended_estimating_record other = base;
  // Blanks around a name are ignored, and a name of nothing but blanks equals the N/A that the
  // base record has here.
  other.coat_info[4].name = "   ";
  other.coat_info[0].name = " Red Oxide Primer ";
  EXPECT_FALSE(ExtendedEstimatingValuesDiffer(base, other));
  // The comparison minds upper and lower case, so this is a coat called "n/a" and not an unused
  // one.
  other.coat_info[4].name = "n/a";
  EXPECT_TRUE(ExtendedEstimatingValuesDiffer(base, other));
  other = base;
  // The file keeps two decimals, but the comparison has no tolerance, so a difference too small to
  // be saved still counts as a change.
  other.crane_labor_cost += 1e-9;
  EXPECT_TRUE(ExtendedEstimatingValuesDiffer(base, other));
  other = base;
  other.rod_cost[8] = 4.01;
  EXPECT_TRUE(ExtendedEstimatingValuesDiffer(base, other));
  other = base;
  other.welding_rod_metal = 1;
  EXPECT_TRUE(ExtendedEstimatingValuesDiffer(base, other));
}

TEST(ExtendedEstimatingValuesText, ACoatNameWithALineBreakIsRefusedBeforeAnythingIsWritten) {
  extended_estimating_record values = SampleValues();
  // A name takes exactly one line of the file. A break inside it would add a line and push the
  // values after it into the wrong fields.
  values.coat_info[1].name = "Top\r\nCoat";
  EXPECT_THROW(ExtendedEstimatingValuesText(values), KvError);
}

// Size texts are padded with blanks to five characters, and the padding is part of the expected
// text. Weights are compared without tolerance.
TEST(EstimatingArithmetic, WeldSizesAndPoundsPerFoot) {
  struct Row {
    int size;
    const char* text;
    int sixteenths;
    double steel, aluminum;
  } rows[] = {
      {1, "1/8  ", 2, 0.048, 0.01654},
      {2, "3/16 ", 3, 0.113, 0.0389},
      {6, "1/2  ", 8, 0.76, 0.26184},
      {9, "1    ", 16, 3.03, 1.0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(WeldingElectrodeSizeText(r.size), r.text);
    EXPECT_EQ(WeldSizeInSixteenths(r.size), r.sixteenths);
    EXPECT_EQ(WeldMetalPoundsPerFoot(kSteelElectrodes, r.size), r.steel);
    EXPECT_EQ(WeldMetalPoundsPerFoot(kAluminumElectrodes, r.size), r.aluminum);
    EXPECT_EQ(WeldMetalPoundsPerFoot(0, r.size), r.aluminum);  // only metal 1 is steel
  }
  // Sizes run from 1 to 9. Outside that range the text argument keeps what it held and the two
  // numeric functions return 0, so a caller must not take the text for a fresh result.
  std::string text = "keep";
  WeldingElectrodeSizeText(10, text);
  EXPECT_EQ(text, "keep");
  EXPECT_EQ(WeldSizeInSixteenths(0), 0);
  EXPECT_EQ(WeldMetalPoundsPerFoot(1, 10), 0);
}

// Gallons are area / coverage * coats, raised by the overspray percentage. For the first row, 1000
// / 400 = 2.5, and 10 percent more is 2.75, which rounds up to 3. A remainder up to about a
// hundredth is dropped, so 10.005 stays 10 while 10.02 becomes 11.
TEST(EstimatingArithmetic, GallonsRoundUpOnlyPastOneHundredth) {
  struct Row {
    double area, coverage;
    int coats;
    double overspray;
    int gallons;
  } rows[] = {
      {1000, 400, 1, 10, 3},                         // 2.75
      {1000.5, 100, 1, 0, 10},                       // 10.005
      {1002, 100, 1, 0, 11},                         // 10.02
      {800, 400, 2, 0, 4},                           // exactly 4
      {0, 400, 1, 10, 0},      {1000, 0, 1, 10, 0},  // no coverage: nothing to divide by
  };
  for (const Row& r : rows)
    EXPECT_EQ(CoatingGallonsRequired(r.area, r.coverage, r.coats, r.overspray), r.gallons) << r.area;
  EXPECT_EQ(RoundUpPastOneHundredth(1234.005), 1234);
  EXPECT_EQ(RoundUpPastOneHundredth(1234.02), 1235);
  EXPECT_EQ(RoundUpPastOneHundredth(1234), 1234);
}

}  // namespace
}  // namespace kv
