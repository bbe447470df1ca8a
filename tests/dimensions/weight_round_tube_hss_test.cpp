// Weights and areas of round tube and round HSS.
#include "dimensions/weight_round_tube_hss.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dimensions/dimension_ordinals.h"
#include "shared/number_text.h"

namespace kv {
namespace {

constexpr int kCarbon = 36;
// Ten decimals, not the full value: the areas are compared to within a few units in the last
// place, so a longer pi would already fail from the eleventh decimal on.
constexpr double kPi = 3.1415926536;

// Turns a size text into its ordinal code. The lookup takes the text by a modifiable reference,
// hence the copy. A failed lookup is recorded but does not stop the test, so look for its message
// before any later mismatch.
int Code(const std::string& text, bool allowGauge) {
  std::string copy = text;
  int code = 0;
  double inches = 0;
  bool found = false;
  LookupDimensionOrdinal(copy, code, inches, true, allowGauge, found);
  EXPECT_TRUE(found) << text;
  return code;
}

// The starting values of -1 expose an output that the function under test did not write.
struct Result {
  double weight = -1;
  double area = -1;
  bool found = false;
};

// Gauges such as 16G are accepted for the wall but not for the diameter.
Result Tube(const std::string& d, const std::string& w, int grade,
            const RoundTubeTables& t = BuiltInRoundTubeTables()) {
  Result r;
  RoundTubeWeightAndArea(Code(d, false), Code(w, true), grade, r.weight, r.area, r.found, t);
  return r;
}

Result HSS(const std::string& d, const std::string& w, int grade) {
  Result r;
  RoundHSSWeightAndArea(Code(d, false), Code(w, false), grade, r.weight, r.area, r.found);
  return r;
}

// 3 x 1/8 weighs 1.33 in 6061 but 1.341 in 6063, which shows the separate 6061 table at work,
// while 1 1/4 x 0.065 is the same in both.
TEST(RoundTubeWeights, ReferenceValues) {
  const struct {
    const char* d;
    const char* w;
    int grade;
    double weight;
  } cases[] = {
      {"1/8", "24G", kCarbon, 0.0242}, {"1/8", "22G", kCarbon, 0.029},  {"1", "16G", kCarbon, 0.6491},
      {"2", "1/8", kCarbon, 2.503},    {"6", "1/4", kCarbon, 15.35},    {"16", "1 1/2", kCarbon, 232.3},
      {"1", "16G", 304, 0.649},        {"3", "0.109", 304, 3.365},      {"2", "16G", 304, 1.343},
      {"1 1/4", "0.065", 6061, 0.285}, {"1 1/4", "0.065", 6063, 0.285}, {"4 1/2", "1", 6061, 12.9},
      {"3", "1/8", 6061, 1.33},        {"3", "1/8", 6063, 1.341},       {"6", "1/8", 6061, 2.7},
      {"6", "1/8", 6063, 2.713},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.d) + " x " + c.w + " grade " + std::to_string(c.grade));
    const Result r = Tube(c.d, c.w, c.grade);
    EXPECT_TRUE(r.found);
    EXPECT_DOUBLE_EQ(r.weight, c.weight);
  }
  // Typed decimal spelling reaches the same entry.
  EXPECT_DOUBLE_EQ(Tube("2", "0.125", kCarbon).weight, 2.503);
}

// The flag reports on the weight alone. The area needs just the outside diameter, so a 2 in tube
// has 2 / 12 x pi = 0.5236 even in a grade or wall without a weight.
TEST(RoundTubeWeights, NoWeightButStillAnArea) {
  const struct {
    const char* what;
    const char* d;
    const char* w;
    int grade;
  } cases[] = {
      {"304 has no 2 x 1/8", "2", "1/8", 304},
      {"316 has no round tube", "1", "16G", 316},
      {"5052 has no round tube", "3", "1/8", 5052},
      {"4 1/2 x 1 is a 6061 size only", "4 1/2", "1", 6063},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = Tube(c.d, c.w, c.grade);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.weight, 0);
  }
  const Result r = Tube("2", "1/8", 304);
  EXPECT_DOUBLE_EQ(RoundToDecimals(r.area, 4, false), 0.5236);
  EXPECT_DOUBLE_EQ(Tube("2", "1/8", kCarbon).area, 2.0 / 12 * kPi);

  Result none;
  // A diameter code of 0 is the exception: there is no area either.
  RoundTubeWeightAndArea(0, Code("1/8", true), kCarbon, none.weight, none.area, none.found);
  EXPECT_FALSE(none.found);
  EXPECT_EQ(none.area, 0);
}

// The tables stand in the order carbon, 304, aluminium, 6061, HSS. For 6061 its own entry wins
// (4.0), and a size missing there falls back to the shared aluminium table (3.0).
TEST(RoundTubeWeights, The6061TableOverridesTheAluminiumTable) {
  const std::vector<RoundTubeEntry> carbon{{"2", "1/8", 1.0}};
  const std::vector<RoundTubeEntry> aluminium{{"2", "1/8", 2.0}, {"3", "1/8", 3.0}};
  const std::vector<RoundTubeEntry> own6061{{"2", "1/8", 4.0}};
  const RoundTubeTables tables{carbon, {}, aluminium, own6061, {}};
  EXPECT_DOUBLE_EQ(Tube("2", "1/8", 6061, tables).weight, 4.0);
  EXPECT_DOUBLE_EQ(Tube("2", "1/8", 6063, tables).weight, 2.0);
  EXPECT_DOUBLE_EQ(Tube("3", "1/8", 6061, tables).weight, 3.0);
  EXPECT_DOUBLE_EQ(Tube("2", "1/8", kCarbon, tables).weight, 1.0);
  EXPECT_FALSE(Tube("2", "1/8", 304, tables).found);
  EXPECT_DOUBLE_EQ(CarbonRoundTubeWeightPerFoot("2", "1/8", carbon), 1.0);
  // The direct lookup compares texts, so 0.125 does not match the key 1/8. Callers must pass the
  // canonical spelling, which going through the ordinal code provides.
  EXPECT_EQ(CarbonRoundTubeWeightPerFoot("2", "0.125", carbon), 0);
}

// HSS weights are for steel: 6061 gets none, but the area is still set from the diameter, 20 / 12
// x pi = 5.236.
TEST(RoundHSSWeights, ReferenceValuesAndRules) {
  EXPECT_DOUBLE_EQ(HSS("1.9", "0.145", kCarbon).weight, 2.72);
  EXPECT_DOUBLE_EQ(HSS("6.625", "0.28", kCarbon).weight, 18.99);
  EXPECT_DOUBLE_EQ(HSS("12.75", "0.375", kCarbon).weight, 49.56);
  const Result big = HSS("20", "0.5", kCarbon);
  EXPECT_TRUE(big.found);
  EXPECT_DOUBLE_EQ(big.weight, 104.22);
  EXPECT_DOUBLE_EQ(RoundToDecimals(big.area, 3, false), 5.236);

  const Result aluminium = HSS("20", "0.5", 6061);
  EXPECT_FALSE(aluminium.found);
  EXPECT_DOUBLE_EQ(aluminium.area, big.area);

  // A gauge wall is not an HSS wall.
  Result gauge;
  RoundHSSWeightAndArea(Code("20", false), Code("10G", true), kCarbon, gauge.weight, gauge.area, gauge.found);
  EXPECT_FALSE(gauge.found);
}

// The keys are inches as numbers and these two differ by 0.001, so the match must be tighter than
// that. It must still accept a wall typed as 1/4 for 0.25.
TEST(RoundHSSWeights, NearbyDiametersStayDistinct) {
  const std::vector<RoundHSSEntry> hss{{5.562, 0.25, 1.0}, {5.563, 0.25, 2.0}};
  const RoundTubeTables tables{{}, {}, {}, {}, hss};
  Result r;
  RoundHSSWeightAndArea(Code("5.562", false), Code("1/4", false), kCarbon, r.weight, r.area, r.found, tables);
  EXPECT_DOUBLE_EQ(r.weight, 1.0);
  RoundHSSWeightAndArea(Code("5.563", false), Code("1/4", false), kCarbon, r.weight, r.area, r.found, tables);
  EXPECT_DOUBLE_EQ(r.weight, 2.0);
}

// A key in another spelling could not be reached, because lookups search for the text decoded from
// a code. Passing false as the fourth argument reverses the conversion and fills the text from the
// code; the wall is checked this way.
TEST(RoundTubeTablesContent, EveryKeyIsACanonicalText) {
  const RoundTubeTables& t = BuiltInRoundTubeTables();
  for (RoundTubeTable table : {t.Carbon, t.Stainless304, t.Aluminium6061And6063, t.Aluminium6061}) {
    for (const RoundTubeEntry& e : table) {
      // Copied because the lookup may rewrite the text it is given.
      std::string d = e.Diameter;
      std::string w = e.Wall;
      int dCode = 0;
      int wCode = 0;
      double inches = 0;
      bool dFound = false;
      bool wFound = false;
      LookupDimensionOrdinal(d, dCode, inches, true, false, dFound);
      LookupDimensionOrdinal(w, wCode, inches, true, true, wFound);
      ASSERT_TRUE(dFound && wFound) << e.Diameter << " x " << e.Wall;
      // Keys are canonical, so decoding the code gives the key back.
      std::string canonical;
      LookupDimensionOrdinal(canonical, wCode, inches, false, true, wFound);
      EXPECT_EQ(canonical, e.Wall);
      EXPECT_GT(e.Weight, 0);
    }
  }
  for (const RoundHSSEntry& e : t.HSS) EXPECT_GT(e.Weight, 0);
}

}  // namespace
}  // namespace kv
