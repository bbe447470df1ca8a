/*
 * Checks the two-way dictionary between dimension texts and integer ordinal codes, together with
 * the functions that normalise typed text. ByText and ByCode call LookupDimensionOrdinal in its
 * two directions and gather what it wrote into one Lookup. The tests hold those results against
 * the entry table itself, against hand-written rows, and against ReferenceLookup, which scans the
 * table entry by entry. ReferenceLookup does no normalisation, so a text key given to it must
 * already be in normal form.
 */
#include "dimensions/dimension_ordinals.h"

#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <set>
#include <string>

#include "dimensions/thickness_codes.h"

namespace kv {
namespace {

// Inches starts at -1 rather than 0, so a lookup that leaves it unwritten differs from the 0
// expected for a miss.
struct Lookup {
  int code = 0;
  std::string text;
  double inches = -1;
  bool found = false;
};

// The code is preset to -999, which no expected row contains, so a lookup that fails to write it
// cannot pass. The text goes in as a copy of the typed one, because the function takes it by
// reference and uses the same argument as output in the other direction.
Lookup ByText(const std::string& typed, bool allowGauge) {
  Lookup r;
  std::string text = typed;
  r.code = -999;
  LookupDimensionOrdinal(text, r.code, r.inches, true, allowGauge, r.found);
  EXPECT_EQ(text, typed) << "the typed text must come back unchanged";
  r.text = text;
  return r;
}

// The text starts as "old", so a code without an entry must actively clear it: code 3 has to come
// back as "".
Lookup ByCode(int code, bool allowGauge) {
  Lookup r;
  r.code = code;
  r.text = "old";
  LookupDimensionOrdinal(r.text, r.code, r.inches, false, allowGauge, r.found);
  return r;
}

// The dictionary's rule written out the slow way: every entry is tested in
// order, and a match hands its canonical text and code on to later entries.
Lookup ReferenceLookup(const std::string& normalisedText, int code, bool byText, bool allowGauge) {
  // Code 1 has a text but no entry in the table, so its text is put in by hand. Other codes start
  // empty and get a text only from a matching entry.
  std::string workingText = byText ? normalisedText : (code == 1 ? "BAD VALUE!" : "");
  // An empty text ends as 0 and an unmatched one as 1. Neither is the code of an entry, so these
  // starting values cannot match by code in the loop below.
  int workingCode = byText ? (normalisedText.empty() ? 0 : 1) : code;
  double inches = 0;
  for (const auto& e : DimensionOrdinalEntries()) {
    // A refused gauge entry is skipped completely, so code 20 without gauges keeps an empty text
    // and counts as not found.
    if (e.isGauge && !allowGauge) continue;
    const bool textMatches =
        !workingText.empty() && (workingText == e.text || (!e.synonym.empty() && workingText == e.synonym));
    // There is no break, so a later entry with the same text takes over. "1.247" first matches
    // code 1265, and its text then matches 1375, which becomes the result. A scan by code 1265
    // drifts to 1375 in the same way; text and inches are equal there, and the comparison by code
    // further down looks only at text, found and inches.
    if (textMatches || workingCode == e.code) {
      workingText = e.text;
      workingCode = e.code;
      inches = e.inches;
    }
  }
  Lookup r;
  r.code = workingCode;
  r.text = workingText;
  r.inches = inches;
  // By text, a code above 1 proves that an entry matched. By code, the evidence is a text other
  // than the empty one and the one preset for code 1.
  r.found = byText ? workingCode > 1 : (!workingText.empty() && workingText != "BAD VALUE!");
  return r;
}

TEST(DimensionOrdinals, DictionaryHoldsEveryCodeOnce) {
  int sizes = 0, gauges = 0, zero = 0;
  std::set<int> codes;
  std::set<int> oddCodes;
  for (const auto& e : DimensionOrdinalEntries()) {
    EXPECT_TRUE(codes.insert(e.code).second) << "code " << e.code << " twice";
    if (e.isGauge)
      ++gauges;
    else if (e.code == kOrdinalZero)
      ++zero;
    else
      ++sizes;
    // Codes from 60 upwards normally lie on multiples of 5; the ones in between are collected and
    // compared with a fixed list.
    if (e.code >= 60 && e.code % 5 != 0) oddCodes.insert(e.code);
  }
  // The multiples of 5 from 60 to 3530 are 695 codes, and the 25 in expectedOdd make 720. A new
  // size has to change this count and, if it is off the grid, that list too.
  EXPECT_EQ(sizes, 720);
  EXPECT_EQ(gauges, 39);
  EXPECT_EQ(zero, 1);  // codes 0 and 1 are no entries
  for (int code = 60; code <= 3530; code += 5) EXPECT_TRUE(codes.count(code)) << code;
  const std::set<int> expectedOdd{147, 238, 252, 268, 271, 272, 274, 283, 321, 327, 338, 339, 351,
                                  363, 446, 491, 498, 508, 516, 543, 578, 612, 617, 856, 2273};
  EXPECT_EQ(oddCodes, expectedOdd);
  for (int code = 10; code <= 48; ++code) EXPECT_TRUE(codes.count(code)) << code;
  EXPECT_EQ(*codes.rbegin(), kOrdinalLargestCode);
}

TEST(DimensionOrdinals, SelectedEntries) {
  // Codes do not strictly follow size: 2273 is 5.563, while the higher code 2275 is 5 9/16, or
  // 5.5625. Close pairs such as 8 9/16 and 8.563 are listed to show that they stay separate
  // entries.
  struct Row {
    int code;
    const char* text;
    double inches;
  } rows[] = {
      {60, "0.01", 0.01},
      {65, "1/64", 1.0 / 64},
      {70, "0.0161", 0.0161},
      {147, "0.062", 0.062},
      {150, "1/16", 0.0625},
      {245, "1/8", 0.125},
      {675, "1/2", 0.5},
      {856, "0.688", 0.688},
      {1165, "1", 1.0},
      {1265, "1.247", 1.247},
      {1375, "1.247", 1.247},
      {1445, "1.315", 1.315},
      {1455, "1.315", 1.315},
      {1630, "1 17/32", 1.53125},
      {1605, "1 1/2", 1.5},
      {1960, "2", 2.0},
      {2273, "5.563", 5.563},
      {2270, "5.562", 5.562},
      {2275, "5 9/16", 5.5625},
      {2480, "7.99", 7.99},
      {2485, "8", 8.0},
      {2530, "8 9/16", 8.5625},
      {2535, "8.563", 8.563},
      {2540, "8 5/8", 8.625},
      {2660, "10 1/8", 10.125},
      {2665, "10.13", 10.13},
      {2670, "10 3/16", 10.1875},
      {3530, "20 15/16", 20.9375},
      {2, "0", 0.0},
  };
  for (const auto& r : rows) {
    const Lookup l = ByCode(r.code, false);
    EXPECT_EQ(l.text, r.text) << r.code;
    // The comparison is exact, so the table must hold the same double as the literal here, not
    // merely a close one.
    EXPECT_EQ(l.inches, r.inches) << r.code;
    EXPECT_TRUE(l.found) << r.code;
  }
}

TEST(DimensionOrdinals, EveryCodePrintsAndParsesBackToItself) {
  // Pairs of codes that share one text. Printing the first code and parsing the result gives the
  // second: 1265 prints "1.247", which reads back as 1375. The remaining codes must return to
  // themselves.
  const std::map<int, int> twins{{1265, 1375}, {1270, 1380}, {1275, 1385}, {1280, 1390}, {1445, 1455}};
  for (const auto& e : DimensionOrdinalEntries()) {
    const Lookup printed = ByCode(e.code, true);
    ASSERT_TRUE(printed.found) << e.code;
    EXPECT_EQ(printed.text, e.text);
    EXPECT_EQ(printed.inches, e.inches);
    const Lookup parsed = ByText(printed.text, true);
    const auto twin = twins.find(e.code);
    EXPECT_EQ(parsed.code, twin == twins.end() ? e.code : twin->second) << e.text;
    EXPECT_EQ(parsed.inches, e.inches) << e.text;
    EXPECT_TRUE(parsed.found);
  }
}

TEST(DimensionOrdinals, InchesAreTheValueOfTheText) {
  for (const auto& e : DimensionOrdinalEntries()) {
    if (e.isGauge) {
      // A gauge text such as "10G" holds no inches, so the expected value comes from the gauge
      // table, indexed by the distance from the first gauge code.
      EXPECT_EQ(e.inches, BirminghamGaugeThicknessInches(e.code - kOrdinalFirstGauge)) << e.text;
      continue;
    }
    double expected = 0;
    const std::string& t = e.text;
    if (t.find('.') != std::string::npos) {
      // from_chars reads a point as the decimal separator whatever the locale, and gives the
      // nearest double, which the exact comparison below needs.
      std::from_chars(t.data(), t.data() + t.size(), expected);
    } else {
      // A text without a point is a whole number, a fraction, or both with a blank between. "1
      // 17/32" splits at the blank into 1 and "17/32", and 1 + 0.53125 gives 1.53125.
      const auto blank = t.find(' ');
      const std::string fraction = blank == std::string::npos ? t : t.substr(blank + 1);
      if (blank != std::string::npos) expected = std::stoi(t.substr(0, blank));
      const auto slash = fraction.find('/');
      if (slash == std::string::npos)
        expected = std::stoi(fraction);
      else
        expected += double(std::stoi(fraction.substr(0, slash))) / std::stoi(fraction.substr(slash + 1));
    }
    EXPECT_EQ(e.inches, expected) << e.text;
  }
}

TEST(DimensionOrdinals, EverySynonymGivesItsFraction) {
  int synonyms = 0;
  for (const auto& e : DimensionOrdinalEntries()) {
    if (e.synonym.empty()) continue;
    ++synonyms;
    // Gauges can stay off, since a synonym may only belong to a text with a slash, as checked
    // below.
    const Lookup l = ByText(e.synonym, false);
    EXPECT_EQ(l.code, e.code) << e.synonym;
    EXPECT_EQ(l.inches, e.inches) << e.synonym;
    EXPECT_NE(e.text.find('/'), std::string::npos) << "only fractions have a synonym";
  }
  EXPECT_EQ(synonyms, 45);
  struct Case {
    const char* text;
    // Codes here rise by 5 for each sixteenth: 12 3/16 is step 67 after 2495 in the typed-text
    // cases, and 12.75 is nine sixteenths further, at step 76, which is code 2875.
    int code;
  } cases[] = {{"0.0625", 150}, {"2.375", 1995}, {"12.75", 2495 + 5 * 76}, {"8.625", 2540}};
  for (const auto& c : cases) {
    const Lookup l = ByText(c.text, false);
    EXPECT_EQ(l.code, c.code) << c.text;
    EXPECT_TRUE(l.found) << c.text;
  }
  // A decimal near a fraction is an entry of its own.
  EXPECT_TRUE(ByText("0.188", false).found);
  EXPECT_NE(ByText("0.188", false).code, ByText("3/16", false).code);
  EXPECT_EQ(ByText("0.1875", false).code, ByText("3/16", false).code);
}

TEST(DimensionOrdinals, TypedTexts) {
  // An empty text, or one that becomes empty, gives code 0; a text that matches nothing gives code
  // 1. Several near misses depend on normalisation: "2.000" and "2.0\"" become "2", but "2.00\""
  // keeps its zeros and is not found. A leading blank is dropped only when gauges are allowed, so
  // " 1/2" fails in one mode and succeeds in the other. Fractions are not reduced, so "2/4" is
  // unknown. "37G" is found although its inches are 0, so found must not be derived from inches.
  struct Case {
    const char* text;
    bool allowGauge;
    int code;
    bool found;
    double inches;
  } cases[] = {
      {"1-1/2", false, 1605, true, 1.5},
      {"1 1/2\"", false, 1605, true, 1.5},
      {"1.5", false, 1605, true, 1.5},
      {"1.500", false, 1605, true, 1.5},
      {".5", false, 675, true, 0.5},
      {"0.50", false, 675, true, 0.5},
      {"1/2", false, 675, true, 0.5},
      {"2.0\"", false, 1960, true, 2},
      {"2.0", false, 1960, true, 2},
      {"2.000", false, 1960, true, 2},
      {"2.", false, 1960, true, 2},
      {"2.00\"", false, 1, false, 0},
      {"1.247", false, 1375, true, 1.247},
      {"1.2470", false, 1375, true, 1.247},
      {"1.315", false, 1455, true, 1.315},
      {"0", false, 2, true, 0},
      {"0.0", false, 2, true, 0},
      {"10 ga.", true, 20, true, 0.134},
      {"10GA", true, 20, true, 0.134},
      {"10g", true, 20, true, 0.134},
      {"37G", true, 47, true, 0},
      {"10G", false, 1, false, 0},
      {" 1/2", false, 1, false, 0},
      {" 1/2", true, 675, true, 0.5},
      {"1/2 \t", false, 675, true, 0.5},
      {"2/4", false, 1, false, 0},
      {"1  1/2", false, 1, false, 0},
      {"0.03125", false, 1, false, 0},
      {"21", false, 1, false, 0},
      {"", false, 0, false, 0},
      {"\"", false, 0, false, 0},
      {"   ", true, 0, false, 0},
      {"8.563", false, 2535, true, 8.563},
      {"8 9/16", false, 2530, true, 8.5625},
      {"8.625", false, 2540, true, 8.625},
      {"10.13", false, 2665, true, 10.13},
      {"20 15/16", false, 3530, true, 20.9375},
      {"20-15/16", false, 3530, true, 20.9375},
      {"12-3/16", false, 2495 + 5 * 67, true, 12.1875},
      {"-1/2", false, 1, false, 0},
      {"1-1/2-", false, 1, false, 0},
      {"5.563", false, 2273, true, 5.563},
      {"7 5/8", false, 2450, true, 7.625},
      {"7.625", false, 2450, true, 7.625},
  };
  for (const auto& c : cases) {
    const Lookup l = ByText(c.text, c.allowGauge);
    EXPECT_EQ(l.code, c.code) << "[" << c.text << "]";
    EXPECT_EQ(l.found, c.found) << "[" << c.text << "]";
    EXPECT_DOUBLE_EQ(l.inches, c.inches) << "[" << c.text << "]";
  }
}

TEST(DimensionOrdinals, CodesWithoutText) {
  // The rows cover the gaps around the gauge codes (3, 9, 49, 59), a code off the grid of 5 (61),
  // one past the largest (3531), a negative one, and a gauge code with gauges refused.
  struct Case {
    int code;
    bool allowGauge;
    const char* text;
  } cases[] = {
      {0, true, ""},    {1, true, "BAD VALUE!"}, {1, false, "BAD VALUE!"}, {3, true, ""},
      {9, true, ""},    {49, true, ""},          {59, true, ""},           {61, true, ""},
      {3531, true, ""}, {-5, true, ""},          {20, false, ""},          {100000, false, ""},
  };
  for (const auto& c : cases) {
    const Lookup l = ByCode(c.code, c.allowGauge);
    EXPECT_EQ(l.text, c.text) << c.code;
    EXPECT_FALSE(l.found) << c.code;
    EXPECT_EQ(l.inches, 0.0) << c.code;
  }
  // The same code 20 that came back empty above has a text once gauges are allowed.
  const Lookup gauge = ByCode(20, true);
  EXPECT_EQ(gauge.text, "10G");
  EXPECT_TRUE(gauge.found);
  EXPECT_DOUBLE_EQ(gauge.inches, 0.134);
}

TEST(DimensionOrdinals, FastLookupAgreesWithTheEntryByEntryRule) {
  for (bool allowGauge : {false, true}) {
    // The range runs two codes past the largest entry and starts below zero, so both ends of the
    // code lookup are crossed.
    for (int code = -2; code <= kOrdinalLargestCode + 2; ++code) {
      const Lookup fast = ByCode(code, allowGauge);
      const Lookup slow = ReferenceLookup("", code, false, allowGauge);
      ASSERT_EQ(fast.text, slow.text) << code;
      ASSERT_EQ(fast.found, slow.found) << code;
      ASSERT_EQ(fast.inches, slow.inches) << code;
    }
    // Extra keys beside the table's own texts: the preset text of code 1, which must not be found
    // when typed, an unknown word, and gauges from both ends of their range, which must miss when
    // gauges are off.
    std::set<std::string> keys{"0", "BAD VALUE!", "x", "10G", "0G", "38G"};
    for (const auto& e : DimensionOrdinalEntries()) {
      keys.insert(e.text);
      if (!e.synonym.empty()) keys.insert(e.synonym);
    }
    for (const auto& key : keys) {
      const Lookup fast = ByText(key, allowGauge);
      const Lookup slow = ReferenceLookup(key, 0, true, allowGauge);
      ASSERT_EQ(fast.code, slow.code) << key;
      ASSERT_EQ(fast.found, slow.found) << key;
      ASSERT_EQ(fast.inches, slow.inches) << key;
    }
  }
}

TEST(DimensionOrdinals, Normalisation) {
  // Zeros are dropped only behind a decimal point, so "100" stays. The inch mark changes the
  // outcome: "2.00" becomes "2", but "2.00\"" loses only its mark. Trailing blanks go in both
  // modes, leading ones only with gauges allowed.
  struct Case {
    const char* text;
    bool allowGauge;
    const char* normal;
  } cases[] = {
      {"1.500", false, "1.5"}, {"2.00", false, "2"},      {"2.00\"", false, "2.00"}, {".5", false, "0.5"},
      {"2.0\"", false, "2"},   {"100", false, "100"},     {"10.", false, "10"},      {"abc ", false, "ABC"},
      {" 1 ", false, " 1"},    {" 10 ga. ", true, "10G"}, {".", false, "."},         {"\"", false, ""},
  };
  for (const auto& c : cases) {
    std::string t = c.text;
    NormalizeDimensionText(t, c.allowGauge);
    EXPECT_EQ(t, c.normal) << "[" << c.text << "]";
  }
  // The dash turns into a blank only between a whole number and a fraction. A dash with nothing
  // before it, a second dash, a slash that comes before the dash, or no slash leaves the text as
  // it was, and so does the five-digit numerator in the last row.
  struct DashCase {
    const char* text;
    const char* result;
  } dashCases[] = {
      {"1-1/2", "1 1/2"},   {"12-3/16", "12 3/16"}, {"1-11/16", "1 11/16"}, {"-1/2", "-1/2"},
      {"1-1/2-", "1-1/2-"}, {"1/2-1", "1/2-1"},     {"1-1", "1-1"},         {"1-12345/2", "1-12345/2"},
  };
  for (const auto& c : dashCases) {
    std::string t = c.text;
    NormalizeWholeDashFraction(t);
    EXPECT_EQ(t, c.result) << c.text;
  }
}

}  // namespace
}  // namespace kv
