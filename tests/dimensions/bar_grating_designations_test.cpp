/*
 * Checks that bar grating designations such as 19W4 and their numeric codes convert both ways,
 * with the right spacings. ByText and ByCode run one lookup in its two directions, and the tests
 * compare what it writes back. The table is checked by itself first, then its entries in both
 * directions, then input that has no designation.
 */
#include "dimensions/bar_grating_designations.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kv {
namespace {

struct Lookup {
  // Starting values that no expected result uses, so a code or spacing the lookup leaves unset
  // fails the comparison.
  int code = -999;
  std::string text;
  double bearing = -1, cross = -1;
  bool found = false;
};

Lookup ByText(const std::string& typed) {
  Lookup r;
  r.text = typed;
  LookupBarGratingDesignation(r.text, r.code, true, r.bearing, r.cross, r.found);
  EXPECT_EQ(r.text, typed) << "the typed text must come back unchanged";
  return r;
}

Lookup ByCode(int code) {
  Lookup r;
  r.code = code;
  // A stale text: a code without a designation must clear it, not leave it standing.
  r.text = "old";
  LookupBarGratingDesignation(r.text, r.code, false, r.bearing, r.cross, r.found);
  EXPECT_EQ(r.code, code);
  return r;
}

TEST(BarGratingDesignations, TheTable) {
  const auto all = BarGratingDesignations();
  // Codes 5 to 113 without those ending in 4 or 9 make 22 groups of four, so 88 distinct codes
  // leave no gap.
  ASSERT_EQ(all.size(), 88u);
  std::set<int> codes;
  std::set<std::string> texts;
  for (const auto& d : all) {
    codes.insert(d.code);
    texts.insert(d.text);
    EXPECT_GE(d.code, 5);
    EXPECT_LE(d.code, 113);
    EXPECT_NE(d.code % 5, 4) << "codes ending in 4 or 9 are unassigned";
  }
  EXPECT_EQ(codes.size(), 88u);
  EXPECT_EQ(texts.size(), 88u);

  // The bearing spacing is the leading number in sixteenths: 19 gives 19/16 = 1.1875. Sixteenths
  // are exact in a double, so plain equality holds.
  struct Row {
    const char* text;
    int code;
    double bearing;
    double cross;
  } rows[] = {
      {"19W4", 5, 1.1875, 4},  {"19H4", 6, 1.1875, 4},   {"19S4", 8, 1.1875, 4},  {"19W2", 10, 1.1875, 2},
      {"19S2", 13, 1.1875, 2}, {"15S2", 23, 0.9375, 2},  {"11P4", 27, 0.6875, 4}, {"22W4", 35, 1.375, 4},
      {"30H2", 51, 1.875, 2},  {"38S2", 63, 2.375, 2},   {"8P4", 67, 0.5, 4},     {"10W2", 80, 0.625, 2},
      {"12S4", 88, 0.75, 4},   {"13P2", 102, 0.8125, 2}, {"7W4", 105, 0.4375, 4}, {"7S2", 113, 0.4375, 2},
  };
  for (const auto& r : rows) {
    const Lookup byCode = ByCode(r.code);
    EXPECT_EQ(byCode.text, r.text);
    EXPECT_TRUE(byCode.found);
    EXPECT_EQ(byCode.bearing, r.bearing);
    EXPECT_EQ(byCode.cross, r.cross);
  }
}

TEST(BarGratingDesignations, EveryDesignationRoundTrips) {
  for (const auto& d : BarGratingDesignations()) {
    const Lookup printed = ByCode(d.code);
    ASSERT_TRUE(printed.found) << d.code;
    EXPECT_EQ(printed.text, d.text);
    const Lookup parsed = ByText(printed.text);
    EXPECT_EQ(parsed.code, d.code) << d.text;
    EXPECT_TRUE(parsed.found);
    EXPECT_EQ(parsed.bearing, d.bearingBarSpacing);
    EXPECT_EQ(parsed.cross, d.crossBarSpacing);
    // What users type: lower case, dashes, a trailing blank.
    std::string typed = d.text;
    for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The dash goes before the last character, so 19w4 is typed as 19w-4.
    typed.insert(typed.size() - 1, "-");
    EXPECT_EQ(ByText(typed + " ").code, d.code) << typed;
  }
}

TEST(BarGratingDesignations, TypedTexts) {
  struct Case {
    const char* text;
    int code;
    double bearing;
    double cross;
  } cases[] = {
      {"19-W-4", 5, 1.1875, 4},
      {"19w4", 5, 1.1875, 4},
      {"7S2", 113, 0.4375, 2},
      {"7S2\"", 113, 0.4375, 2},
      {"19 W 4", 1, 0, 0},
      {"19W3", 1, 0, 0},
      {"20W4", 1, 0, 0},
      {" 19W4", 1, 0, 0},
      {"", 0, 0, 0},
      {"-", 0, 0, 0},
      {"BAD VALUE!", 1, 0, 0},
  };
  for (const auto& c : cases) {
    const Lookup l = ByText(c.text);
    EXPECT_EQ(l.code, c.code) << "[" << c.text << "]";
    // Code 0 stands for blank input and 1 for text not recognised; neither counts as found.
    EXPECT_EQ(l.found, c.code > 1) << "[" << c.text << "]";
    EXPECT_EQ(l.bearing, c.bearing) << c.text;
    EXPECT_EQ(l.cross, c.cross) << c.text;
  }
}

TEST(BarGratingDesignations, CodesWithoutDesignation) {
  // 4 and 114 lie just outside the table; 9, 14 and 109 are gaps within it.
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {0, ""}, {1, "BAD VALUE!"}, {2, ""}, {4, ""}, {9, ""}, {14, ""}, {109, ""}, {114, ""}, {-5, ""},
  };
  for (const auto& c : cases) {
    const Lookup l = ByCode(c.code);
    EXPECT_EQ(l.text, c.text) << c.code;
    EXPECT_FALSE(l.found) << c.code;
    EXPECT_EQ(l.bearing, 0.0);
    EXPECT_EQ(l.cross, 0.0);
  }
}

}  // namespace
}  // namespace kv
