// Price-unit texts and the weight of a miscellaneous item kept in its remarks.
#include "store/price_units.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(PriceUnitText, EveryUnitAndTheForms) {
  struct Row {
    int unit;
    const char* padded;
  } rows[] = {{1, "Each "}, {2, "100  "}, {3, "Lb.  "}, {4, "CWT  "},  {5, "Foot "},
              {6, "Sq Ft"}, {0, "Error"}, {7, "Error"}, {255, "Error"}};
  for (const auto& r : rows) {
    EXPECT_EQ(PriceUnitText(static_cast<std::uint8_t>(r.unit), false, true), r.padded) << r.unit;
  }
  EXPECT_EQ(PriceUnitText(puEach, false, false), "Each");
  EXPECT_EQ(PriceUnitText(puLb, true, false), "LB.");
  EXPECT_EQ(PriceUnitText(puSqFt, true, true), "SQ FT");
  EXPECT_EQ(PriceUnitText(pu100, true, false), "100");
  EXPECT_EQ(PriceUnitText(puError, true, false), "ERROR");
}

TEST(MiscItemWeight, ReadFromTheLastSixRemarksCharacters) {
  int whole = 0;
  int hundredths = 0;
  double weight = 0;
  UnpackMiscItemWeightFromRemarks(ToFixedChars<30>("HANDRAIL SECTION        012345"), whole, hundredths,
                                  weight);
  EXPECT_EQ(whole, 123);
  EXPECT_EQ(hundredths, 45);
  EXPECT_DOUBLE_EQ(weight, 123.45);

  UnpackMiscItemWeightFromRemarks(ToFixedChars<30>("X                       999999"), whole, hundredths,
                                  weight);
  EXPECT_EQ(whole, 9999);
  EXPECT_DOUBLE_EQ(weight, 9999.99);

  // Blanks are not digits: the weight comes out negative, which callers read as none.
  UnpackMiscItemWeightFromRemarks(ToFixedChars<30>("NO WEIGHT"), whole, hundredths, weight);
  EXPECT_EQ(whole, -16 * 1111);
  EXPECT_EQ(hundredths, -16 * 11);
  EXPECT_LT(weight, 0);
}

// What the weights, totals and list lines take as the unit weight: only six
// digits are a weight; letters unpack to a positive number that is not one.
TEST(MiscItemWeight, UnitWeightNeedsSixDigits) {
  const struct {
    const char* remarks;
    double weight;
  } rows[] = {
      {"HANDRAIL SECTION        012345", 123.45},
      {"X                       000050", 0.5},
      {"X                       000000", 0},
      {"GALVANIZED STAIR STRINGER ASSY", 0},  // unpacks to 32,608.91
      {"NO WEIGHT", 0},
      {"X                       01234Z", 0},
      {"X                       -12345", 0},
  };
  for (const auto& r : rows) {
    EXPECT_DOUBLE_EQ(MiscItemUnitWeightFromRemarks(ToFixedChars<30>(r.remarks)), r.weight) << r.remarks;
  }
  int whole = 0;
  int hundredths = 0;
  double unpacked = 0;
  UnpackMiscItemWeightFromRemarks(ToFixedChars<30>("GALVANIZED STAIR STRINGER ASSY"), whole, hundredths,
                                  unpacked);
  EXPECT_GT(unpacked, 0);
}

}  // namespace
}  // namespace kv
