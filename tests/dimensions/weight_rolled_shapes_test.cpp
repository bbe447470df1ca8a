// Weights and painted areas of the rolled shapes, on the program's tables and
// on small tables that isolate the lookup rules.
#include "dimensions/weight_rolled_shapes.h"

#include <gtest/gtest.h>

#include <vector>

#include "shared/number_text.h"
#include "store/material_item.h"

namespace kv {
namespace {

constexpr int kCarbon = 36;
constexpr int kStainless = 304;

// Codes are scaled integers. Depth is in hundredths of an inch; weight is in tenths of a pound for
// W and WT and in hundredths for the other shapes, so 1980 is W44x198 but 12100 is S24x121.
struct AreaCase {
  const char* shape;
  int type;
  int desc1;
  int desc2;
  int grade;
  // A negative value asks for a shape that is found with some positive area, without fixing the
  // figure.
  double area;  // 0 = not found
  // Applied to the result before comparing, so a tee's long fraction can be checked to five
  // places.
  int decimals;
};

// The area starts at -1, which lets a test tell a 0 written by the lookup from an output left
// untouched.
double Area(int type, int desc1, int desc2, int grade, bool& found,
            const RolledShapeTables& tables = BuiltInRolledShapeTables()) {
  double area = -1;
  RolledShapeSurfaceAreaPerFoot(type, desc1, desc2, grade, area, found, tables);
  return area;
}

// A tee takes half its parent's area plus the web thickness, converted from inches to feet:
// WT22x99 gives 10.90 / 2 + 0.709 / 12 = 5.50908. Its parent is found by doubling both codes, here
// to 4400 and 1980.
TEST(RolledShapeAreas, ReferenceRowsOfTheProgramTables) {
  const AreaCase cases[] = {
      {"W44x198", kTypeW, 4400, 1980, kCarbon, 10.90, 2},
      {"W14x22", kTypeW, 1400, 220, kCarbon, 3.85, 2},
      {"W8x10", kTypeW, 800, 100, kCarbon, 2.55, 2},
      {"W79x364 (second table)", kTypeW, 7900, 3640, kCarbon, 19.60, 2},
      {"W71x280 (third table)", kTypeW, 7100, 2800, kCarbon, 17.30, 2},
      {"WT22x99 via W44x198", kTypeWT, 2200, 990, kCarbon, 5.50908, 5},
      {"S24x121", kTypeS, 2400, 12100, kCarbon, 6.38, 2},
      {"S24x80", kTypeS, 2400, 8000, kCarbon, 6.02, 2},
      {"S24x79.9", kTypeS, 2400, 7990, kCarbon, 6.25, 2},
      {"ST12x60.5 via S24x121", kTypeST, 1200, 6050, kCarbon, 3.25667, 5},
      {"ST2.5x7.375 via S5x14.75", kTypeST, 250, 737, kCarbon, 0.96617, 5},
      {"M14x18", kTypeM, 1400, 1800, kCarbon, 3.63, 2},
      {"MT7x9 via M14x18", kTypeMT, 700, 900, kCarbon, 1.83292, 5},
      {"HP18x135", kTypeHP, 1800, 13500, kCarbon, 8.54, 2},
      {"C15x50", kTypeC, 1500, 5000, kCarbon, 3.62, 2},
      {"C3x6", kTypeC, 300, 600, kCarbon, 0.975, 3},
      {"MC18x42.7", kTypeMC, 1800, 4270, kCarbon, 4.19, 2},
      {"MC18x42.7 aluminium", kTypeMC, 1800, 4270, 6061, 0, 2},
      {"S12x10.99 6061", kTypeS, 1200, 1099, 6061, 3.61, 2},
      {"S12x10.99 6063", kTypeS, 1200, 1099, 6063, 0, 2},
      {"S3x2.54 5086", kTypeS, 300, 254, 5086, 1.28, 2},
      {"C12x10.3 any aluminium", kTypeC, 1200, 1030, 3003, 3.27, 2},
      {"C12x10.3 6061 falls back to the general table", kTypeC, 1200, 1030, 6061, 3.27, 2},
      {"C12x8.27 6061, later entry", kTypeC, 1200, 827, 6061, 3.29, 2},
      {"ST small (75, 61)", kTypeST, 75, 61, kCarbon, 0.24, 2},
      {"ST small (75, 61) stainless", kTypeST, 75, 61, kStainless, 0, 2},
      {"W36x925 in the main table", kTypeW, 3600, 9250, kCarbon, -1, 2},
      {"WT39.5x182: only the second table has W79x364", kTypeWT, 3950, 1820, kCarbon, 0, 2},
      {"WT20x74.5 via W40x149", kTypeWT, 2000, 745, kCarbon, -1, 2},
      {"W14x22 aluminium", kTypeW, 1400, 220, 6061, 0, 2},
      {"type 10 is no rolled shape", kTypePlate, 1400, 220, kCarbon, 0, 2},
  };
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(c.shape);
    // Starts as true so that a failed lookup has to clear it.
    bool found = true;
    const double area = Area(c.type, c.desc1, c.desc2, c.grade, found);
    if (c.area < 0) {
      EXPECT_TRUE(found);
      EXPECT_GT(area, 0);
    } else if (c.area == 0) {
      EXPECT_FALSE(found);
      EXPECT_EQ(area, 0);
    } else {
      EXPECT_TRUE(found);
      EXPECT_DOUBLE_EQ(RoundToDecimals(area, c.decimals, false), c.area);
    }
  }
}

// The reference shapes carry the stated web thickness too: the tees cut from
// them depend on it.
TEST(RolledShapeAreas, ReferenceWebThicknesses) {
  const RolledShapeTables& t = BuiltInRolledShapeTables();
  const struct {
    const char* shape;
    RolledShapeTable table;
    int desc1, desc2;
    double area, web;
  } rows[] = {
      {"W44x198", t.WMain, 4400, 1980, 10.90, 0.709}, {"W14x22", t.WMain, 1400, 220, 3.85, 0.230},
      {"S24x121", t.S, 2400, 12100, 6.38, 0.800},     {"S24x80", t.S, 2400, 8000, 6.02, 0.500},
      {"S24x79.9", t.S, 2400, 7990, 6.25, 0.500},     {"M14x18", t.M, 1400, 1800, 3.63, 0.215},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.shape);
    RolledShapeEntry entry{};
    // Fatal on failure, since the entry's area and web mean nothing unless the lookup filled them.
    ASSERT_TRUE(FindRolledShape(r.table, r.desc1, r.desc2, entry));
    EXPECT_DOUBLE_EQ(entry.Area, r.area);
    EXPECT_DOUBLE_EQ(entry.Web, r.web);
  }
  // WT7x11 is half of W14x22 and its web; WT20x74.5 half of W40x149.
  bool found = false;
  // Compared without rounding, so the function has to return the full fraction.
  EXPECT_DOUBLE_EQ(Area(kTypeWT, 700, 110, kCarbon, found), 3.85 / 2 + 0.230 / 12);
  RolledShapeEntry w40{};
  ASSERT_TRUE(FindRolledShape(t.WMain, 4000, 1490, w40));
  EXPECT_DOUBLE_EQ(Area(kTypeWT, 2000, 745, kCarbon, found), w40.Area / 2 + w40.Web / 12);

  // The 6061 channel table holds C12x8.27 twice; the later entry is the one that counts.
  int entries = 0;
  // The comparison adds 1 for a matching entry and 0 otherwise, which makes the sum a count of
  // duplicates.
  for (const RolledShapeEntry& e : t.CAluminium6061) entries += e.DepthCode == 1200 && e.WeightCode == 827;
  EXPECT_EQ(entries, 2);
}

// The carbon area is the reference, so this holds for whatever the tables contain. Tees are
// included because they reach the parent's table by another path.
TEST(RolledShapeAreas, StainlessShapesHaveTheCarbonSteelArea) {
  const struct {
    int type, desc1, desc2;
  } shapes[] = {{kTypeW, 1400, 220},  {kTypeS, 2400, 12100}, {kTypeM, 1400, 1800}, {kTypeHP, 1800, 13500},
                {kTypeC, 1500, 5000}, {kTypeMC, 1800, 4270}, {kTypeWT, 700, 110},  {kTypeST, 1200, 6050}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.type);
    bool found = false;
    const double carbon = Area(shape.type, shape.desc1, shape.desc2, kCarbon, found);
    // Without this check a shape missing for carbon and stainless alike would pass as 0 equal to
    // 0.
    ASSERT_TRUE(found);
    for (int grade : {201, 304, 410}) {
      EXPECT_EQ(Area(shape.type, shape.desc1, shape.desc2, grade, found), carbon);
      EXPECT_TRUE(found);
    }
  }
}

// The code 862 has lost the final 5 of 8.625, so plain doubling gives 1724. The last check shows
// that the S table has no such key, which is why the lookup must ask for 1725.
TEST(RolledShapeAreas, ST3x8625IsLookedUpAsS6x1725) {
  bool found = false;
  const double area = Area(kTypeST, 300, 862, kCarbon, found);
  ASSERT_TRUE(found);
  RolledShapeEntry s6{};
  ASSERT_TRUE(FindRolledShape(SShapeTable(), 600, 1725, s6));
  EXPECT_DOUBLE_EQ(area, s6.Area / 2 + s6.Web / 12);
  EXPECT_FALSE(FindRolledShape(SShapeTable(), 600, 1724, s6));
}

// Small tables in which each rule decides the answer.
class RolledShapeLookupRules : public ::testing::Test {
 protected:
  // Entries are depth code, weight code, area and web. The key 1400, 220 occurs twice with
  // different areas and webs, so a result shows which entry was taken.
  std::vector<RolledShapeEntry> wMain{{1400, 220, 3.0, 0.3}, {1400, 300, 4.0, 0.4}, {1400, 220, 3.5, 0.24}};
  // The key 1400, 300 repeats one of the main table with area 9.0, and 7900, 3640 repeats in the
  // third table with 8.0. A wrong order of lookup would therefore show up as a wrong area.
  std::vector<RolledShapeEntry> wSecond{{1400, 300, 9.0, 0}, {7900, 3640, 19.6, 0}, {6300, 1000, 1.0, 0}};
  std::vector<RolledShapeEntry> wThird{{7900, 3640, 8.0, 0}, {6300, 1000, 2.0, 0}, {7100, 2800, 17.3, 0}};
  // Doubling the tee codes 737 and 862 gives 1474 and 1724, neither of which is here, so those
  // tees are found through their remapped codes or not at all.
  std::vector<RolledShapeEntry> s{{1000, 2540, 2.0, 0.3}, {500, 1475, 1.2, 0.36}, {600, 1725, 1.5, 0.48}};
  std::vector<RolledShapeEntry> sAl{{1000, 2540, 7.0, 0}};
  std::vector<RolledShapeEntry> m{{1400, 1800, 3.0, 0.24}};
  std::vector<RolledShapeEntry> c{{1200, 827, 1.1, 0}};
  std::vector<RolledShapeEntry> cAlGeneral{{1200, 827, 5.0, 0}, {1200, 1030, 6.0, 0}};
  std::vector<RolledShapeEntry> cAl6061{{1200, 827, 3.26, 0}, {1200, 827, 3.29, 0}};
  // The key 500, 1270 is half of S10x25.4 in the S table. Both routes can answer for it, with 0.5
  // here and 1.02 by halving.
  std::vector<RolledShapeEntry> stSmall{{500, 1270, 0.5, 0}};
  std::vector<RolledShapeEntry> stAl6063{{500, 1270, 0.7, 0}};
  RolledShapeTables tables;

  // Tables not assigned here, such as the one for 6063 channels, stay as default construction
  // leaves them; the fallback test relies on that. The vectors are fixture members and so last
  // through the whole test.
  void SetUp() override {
    tables.WMain = wMain;
    tables.WSecond = wSecond;
    tables.WThird = wThird;
    tables.S = s;
    tables.SAluminium6061 = sAl;
    tables.M = m;
    tables.C = c;
    tables.CAluminiumGeneral = cAlGeneral;
    tables.CAluminium6061 = cAl6061;
    tables.STSmall = stSmall;
    tables.STAluminium6063 = stAl6063;
  }
};

TEST_F(RolledShapeLookupRules, LastMatchingEntryWins) {
  bool found = false;
  EXPECT_DOUBLE_EQ(Area(kTypeW, 1400, 220, kCarbon, found, tables), 3.5);
  EXPECT_DOUBLE_EQ(Area(kTypeC, 1200, 827, 6061, found, tables), 3.29);
  // The tee takes the web of the entry that won, too.
  EXPECT_DOUBLE_EQ(Area(kTypeWT, 700, 110, kCarbon, found, tables), 3.5 / 2 + 0.24 / 12);
}

TEST_F(RolledShapeLookupRules, WTablesAreConsultedInOrderUntilOneHasTheKey) {
  bool found = false;
  EXPECT_DOUBLE_EQ(Area(kTypeW, 1400, 300, kCarbon, found, tables), 4.0);    // main beats second
  EXPECT_DOUBLE_EQ(Area(kTypeW, 7900, 3640, kCarbon, found, tables), 19.6);  // second beats third
  EXPECT_DOUBLE_EQ(Area(kTypeW, 7100, 2800, kCarbon, found, tables), 17.3);
  EXPECT_TRUE(found);
}

// The doubled key of the first tee, 7900 and 3640, stands in the second and third tables, yet the
// result must be 0 as the main table lacks it. The MT case doubles into the M table: 3.0 / 2 +
// 0.24 / 12 = 1.52.
TEST_F(RolledShapeLookupRules, TeesLookUpTheDoubledKeyInTheMainTableOnly) {
  bool found = true;
  EXPECT_EQ(Area(kTypeWT, 3950, 1820, kCarbon, found, tables), 0);
  EXPECT_FALSE(found);
  EXPECT_DOUBLE_EQ(Area(kTypeMT, 700, 900, kCarbon, found, tables), 3.0 / 2 + 0.24 / 12);
  EXPECT_TRUE(found);
}

// The expected areas are 0.63 from the 500, 1475 entry and 0.79 from 600, 1725. The second case
// uses stainless, so the remapping must not depend on carbon steel.
TEST_F(RolledShapeLookupRules, STRemapsTheTwoTeesWhoseCodesLoseADecimal) {
  bool found = false;
  EXPECT_DOUBLE_EQ(Area(kTypeST, 250, 737, kCarbon, found, tables), 1.2 / 2 + 0.36 / 12);
  EXPECT_DOUBLE_EQ(Area(kTypeST, 300, 862, kStainless, found, tables), 1.5 / 2 + 0.48 / 12);
}

// One key is sent down several routes. Carbon stops at the small table, stainless halves the S
// shape to 1.02, and 6063 reads its own table. 6061 finds nothing, although the 6061 S table holds
// the doubled key with area 7.0: aluminium tees are not cut from S shapes.
TEST_F(RolledShapeLookupRules, SmallSTTableServesCarbonSteelOnly) {
  bool found = false;
  // Carbon steel finds the small table before the S table.
  EXPECT_DOUBLE_EQ(Area(kTypeST, 500, 1270, kCarbon, found, tables), 0.5);
  // Stainless goes straight to S10x25.4.
  EXPECT_DOUBLE_EQ(Area(kTypeST, 500, 1270, kStainless, found, tables), 2.0 / 2 + 0.3 / 12);
  EXPECT_DOUBLE_EQ(Area(kTypeST, 500, 1270, 6063, found, tables), 0.7);
  EXPECT_EQ(Area(kTypeST, 500, 1270, 6061, found, tables), 0);
  EXPECT_FALSE(found);
}

// An alloy's own table comes first and the general one is asked when it has no entry. For 6061 the
// key 1200, 1030 is missing and gives 6.0, while 827 would be found at home. Carbon must not see
// the aluminium values.
TEST_F(RolledShapeLookupRules, AluminiumChannelsFallBackToTheGeneralTable) {
  bool found = false;
  EXPECT_DOUBLE_EQ(Area(kTypeC, 1200, 1030, 6061, found, tables), 6.0);
  EXPECT_DOUBLE_EQ(Area(kTypeC, 1200, 827, 6063, found, tables), 5.0);  // 6063 table empty here
  EXPECT_DOUBLE_EQ(Area(kTypeC, 1200, 827, kCarbon, found, tables), 1.1);
}

// No table is involved: the weight code is divided by 10 for W and WT and by 100 for the rest. ST
// codes 737 and 862 get their lost half-hundredth back, giving 7.375 and 8.625. The neighbours, ST
// 863 and MT 737, show that this needs both the type and the exact code.
TEST(RolledShapeWeights, WeightIsReadFromTheDesignation) {
  struct {
    int type, desc1, desc2;
    double weight;
  } cases[] = {
      {kTypeW, 4400, 1980, 198.0}, {kTypeWT, 2000, 745, 74.5}, {kTypeS, 2400, 12100, 121.0},
      {kTypeM, 1250, 1160, 11.6},  {kTypeST, 250, 737, 7.375}, {kTypeST, 300, 862, 8.625},
      {kTypeST, 300, 863, 8.63},   {kTypeMT, 250, 737, 7.37},  {kTypeC, 300, 600, 6.0},
      {kTypeMC, 1800, 4270, 42.7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.desc2);
    EXPECT_DOUBLE_EQ(RolledShapeWeightPerFoot(c.desc1, c.desc2, c.type), c.weight);
  }
}

// Compares each pair of entries within a table. The 6061 channel table is left out because it
// holds a key twice on purpose of the last-entry rule.
TEST(RolledShapeTablesContent, KeysAreUniqueAndAreasPositive) {
  const RolledShapeTables& t = BuiltInRolledShapeTables();
  for (RolledShapeTable table : {t.WMain, t.WSecond, t.WThird, t.S, t.M, t.HP, t.C, t.MC, t.STSmall}) {
    for (std::size_t i = 0; i < table.size(); ++i) {
      EXPECT_GT(table[i].Area, 0) << table[i].DepthCode << "x" << table[i].WeightCode;
      for (std::size_t j = i + 1; j < table.size(); ++j) {
        EXPECT_FALSE(table[i].DepthCode == table[j].DepthCode && table[i].WeightCode == table[j].WeightCode)
            << table[i].DepthCode << "x" << table[i].WeightCode;
      }
    }
  }
  // Web thicknesses are what the tees need.
  for (RolledShapeTable table : {t.WMain, t.S, t.M}) {
    for (const RolledShapeEntry& e : table) EXPECT_GT(e.Web, 0) << e.DepthCode << "x" << e.WeightCode;
  }
}

}  // namespace
}  // namespace kv
