// Price units read back from their texts, the cost of a line at its unit,
// the unit weight packed into a miscellaneous item's remarks, and the data
// tree's Estimate.Def.
#include "processing/price_unit_routines.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fake_sleeper.h"
#include "support/scripted_user_messages.h"
#include "support/temp_folder.h"

namespace kv {
namespace {

// Checks the price unit helpers: unit texts parsed and printed, line costs computed, unit weights
// packed into remarks, and the units file written and read. The first tests are tables of values
// that touch no files. Those on PriceUnitsFileTest each work in a temporary folder of their own,
// comparing raw bytes as well as values read back. Where a file cannot be opened or read in full,
// they expect one message to the user and no exception.
TEST(PriceUnitFromText, ReadsTheSixUnitsAndNothingElse) {
  struct Row {
    const char* text;
    TPriceUnitInteger unit;
  } rows[] = {
      {"Each", puEach}, {"EACH ", puEach},  {"100", pu100},    {"Lb.", puLb},        {"lb.", puLb},
      {"CWT", puCWT},   {"Foot", puFt},     {"Sq Ft", puSqFt}, {"sq ft   ", puSqFt}, {"  Each", puError},
      {"Lb", puError},  {"Error", puError}, {"", puError},     {"SQFT", puError},
  };
  // Case and trailing blanks are ignored, but a leading blank spoils the match, and so does a
  // missing full stop after Lb or a missing space in Sq Ft.
  for (const Row& r : rows) EXPECT_EQ(PriceUnitFromText(r.text), r.unit) << '"' << r.text << '"';
  // Both forms of text that PriceUnitText produces must parse back to the unit they came from.
  for (int unit = 1; unit <= 6; ++unit) {
    const auto u = static_cast<std::uint8_t>(unit);
    EXPECT_EQ(PriceUnitFromText(PriceUnitText(u, false, true)), unit);
    EXPECT_EQ(PriceUnitFromText(PriceUnitText(u, true, false)), unit);
  }
}

// Lengths and widths are sixteenths, or millimetres when metric. For pounds and hundredweight the
// weight is already that of the whole line: 120.5 x 0.5 = 60.25, with the quantity of 3 left out.
// Square feet multiply everything: 2 pieces x 4 ft x 10 ft x 1.5 = 120.
TEST(ItemCostByPriceUnit, EachUnitHasItsFormula) {
  struct Row {
    std::uint8_t unit;
    bool metric;
    int quantity, width, length;
    double weight, price, expected;
  } rows[] = {
      {puEach, false, 4, 0, 0, 0, 2.5, 10.0},
      {pu100, false, 250, 0, 0, 0, 8.0, 20.0},
      {puLb, false, 3, 0, 0, 120.5, 0.5, 60.25},
      {puCWT, false, 3, 0, 0, 1500, 40.0, 600.0},
      {puFt, false, 2, 0, 1920, 0, 3.0, 60.0},                    // two pieces of 10 feet
      {puSqFt, false, 2, 768, 1920, 0, 1.5, 120.0},               // 48 in x 10 ft, two pieces
      {puFt, true, 1, 0, 3048, 0, 1.0, 10.0},                     // 3048 mm is 120.0000 inches
      {puSqFt, true, 1, 1219, 3048, 0, 1.0, 39.993416666666667},  // 47.9921 in x 10 ft
  };
  for (const Row& r : rows) {
    double cost = -1;
    ItemCostByPriceUnit(r.unit, r.metric, r.quantity, r.width, r.length, r.weight, r.price, cost);
    // The tolerance is tight enough to show that metric sizes are rounded to four decimals of an
    // inch first: 47.9921 x 10 / 12 gives 39.9934167, while the unrounded width would give
    // 39.9934383.
    EXPECT_NEAR(cost, r.expected, 1e-9) << int(r.unit) << (r.metric ? " metric" : "");
  }
}

// An unknown unit writes nothing to cost, so a caller that has not set it beforehand would go on
// with an undefined value.
TEST(ItemCostByPriceUnit, AnUnknownUnitLeavesTheCallersCost) {
  for (std::uint8_t unit : {std::uint8_t(0), std::uint8_t(7), std::uint8_t(200)}) {
    double cost = 12.34;
    ItemCostByPriceUnit(unit, false, 5, 0, 100, 50, 9.99, cost);
    EXPECT_EQ(cost, 12.34);
  }
}

TEST(MiscItemWeightPacking, SixDigitsAfterTwentyFourCharactersAndBack) {
  std::string remarks = "GRATING CLIP SET   ";  // 19 characters
  // The 19 characters are padded with blanks to 24, then come four digits of whole pounds and two
  // of hundredths: 12 and 50 become 001250.
  PackMiscItemWeightIntoRemarks(remarks, 12, 50);
  EXPECT_EQ(remarks, "GRATING CLIP SET        001250");
  int whole = 0, hundredths = 0;
  double weight = 0;
  UnpackMiscItemWeightFromRemarks(ToFixedChars<30>(remarks), whole, hundredths, weight);
  EXPECT_EQ(whole, 12);
  EXPECT_EQ(hundredths, 50);
  EXPECT_DOUBLE_EQ(weight, 12.5);

  std::string longer = "A DESCRIPTION OF THIRTY CHARS!";
  // The remarks hold 30 characters in all, so "CHARS!" gives way to the digits. 9999.99 is the
  // largest weight that six digits can hold.
  PackMiscItemWeightIntoRemarks(longer, 9999, 99);
  EXPECT_EQ(longer, "A DESCRIPTION OF THIRTY 999999");
}

class PriceUnitsFileTest : public ::testing::Test {
 protected:
  test::TempFolder root;
  std::string Path() const { return PriceUnitsFilePath(root.Path()); }
};

TEST_F(PriceUnitsFileTest, WritesExactlyTwentyFourBytesAndReadsThemBack) {
  // If the write did not shorten the file, 16 of these 40 bytes would remain and the size check
  // would fail.
  test::WriteFileBytes(Path(), std::string(40, '\x01'));  // an older, longer file
  TPriceUnitArray units{};
  for (int type = 1; type <= 24; ++type) units[type] = static_cast<TPriceUnitInteger>(type % 7);
  WritePriceUnitsFile(root.Path(), units);
  const std::string bytes = test::ReadFileBytes(Path());
  ASSERT_EQ(bytes.size(), 24u);
  // The byte for a type stands at type - 1, so slot 0 of the array has no place in the file.
  for (int type = 1; type <= 24; ++type) EXPECT_EQ(bytes[type - 1], type % 7) << type;

  TPriceUnitArray read{};
  ReadPriceUnitsFile(root.Path(), read);
  for (int type = 1; type <= 24; ++type) EXPECT_EQ(read[type], units[type]) << type;
}

TEST_F(PriceUnitsFileTest, OutOfRangeBytesAreKeptAsTheyStand) {
  std::string bytes(24, '\x03');
  // Index 4 is the byte of type 5. Its 9 must come back unchanged and print as "Error", without
  // disturbing type 6 beside it.
  bytes[4] = '\x09';
  test::WriteFileBytes(Path(), bytes);
  TPriceUnitArray read{};
  ReadPriceUnitsFile(root.Path(), read);
  EXPECT_EQ(read[5], 9);
  EXPECT_EQ(PriceUnitText(read[5], false, true), "Error");
  EXPECT_EQ(read[6], puLb);
}

TEST_F(PriceUnitsFileTest, AMissingOrShortFileIsReportedAndCostsNothing) {
  {
    test::ScriptedUserMessages messages;
    TPriceUnitArray read{};
    // Filled with a real unit first, so that puError in all 24 types shows the read has reset
    // them.
    read.fill(puEach);
    ReadPriceUnitsFile(root.Path(), read);
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0],
              "Some problem occurred in opening the stream to read the following file: \r\n\r\n" + Path());
    for (int type = 1; type <= 24; ++type) EXPECT_EQ(read[type], puError);
  }
  {
    test::WriteFileBytes(Path(), std::string(10, '\x01'));
    // Declared anew in this block, so its texts start empty and the count of 1 belongs to this
    // read alone.
    test::ScriptedUserMessages messages;
    TPriceUnitArray read{};
    ReadPriceUnitsFile(root.Path(), read);
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], "A stream was successfully opened for the " + Path() +
                                       " file, but a problem was encounted while reading from it.");
    // The byte for type 1 was among the ten present, yet its unit is puError too: a short file
    // yields nothing, not a partial result.
    EXPECT_EQ(read[1], puError);
  }
}

TEST_F(PriceUnitsFileTest, AFolderThatCannotTakeTheFileIsReported) {
  test::FakeSleeper sleeper;
  test::ScriptedUserMessages messages;
  TPriceUnitArray units{};
  units.fill(puFt);
  // The folder does not exist and the write does not create it; the failure appears as one message
  // naming the full path.
  WritePriceUnitsFile(root.Path() + "/no such folder", units);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0],
            "Some problem occurred in opening the stream to write the following file: \r\n\r\n" +
                PriceUnitsFilePath(root.Path() + "/no such folder"));
}

}  // namespace
}  // namespace kv
