/*
 * Checks the reading of import lines whose values are found by column instead of by delimiter. The
 * tests compose lines with a small builder and pass them to the type lookup, the check that
 * recognises such a line, or the full reader. The reader takes the type code first in importance:
 * it decides how the size columns are understood and what some later columns mean. Many dimensions
 * are whole sixteenths of an inch, which the reader turns into the usual fractions.
 */
#include "exchange/fixed_column_format.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "store/material_item.h"

namespace kv {
namespace {

// A line built from texts placed at 1-based columns.
class Line {
 public:
  // Pads with blanks up to the column and then overwrites in place, so calls may come in any order
  // and a later text replaces an earlier one. After "B12", At(10, "2") fills columns 4 to 9 with
  // blanks. An empty text still pads up to the column before it. Returning the line itself allows
  // chaining.
  Line& At(int column, const std::string& text) {
    const std::size_t start = static_cast<std::size_t>(column - 1);
    if (text_.size() < start + text.size()) text_.resize(start + text.size(), ' ');
    text_.replace(start, text.size(), text);
    return *this;
  }
  // The view points into text_ and is valid only while the Line lives. A temporary lasts to the
  // end of the full expression, which is enough for a call argument; text kept longer has to be
  // copied into a std::string.
  operator std::string_view() const { return text_; }

 private:
  std::string text_;
};

// Mark, quantity and type code in their columns.
Line ItemLine(const std::string& code, const std::string& quantity = "2") {
  return Line().At(1, "B12").At(10, quantity).At(15, code);
}

// This table is narrower than the one for delimited lines: BG, for instance, has no type here and
// gives 0.
TEST(FixedColumnFormat, TypeCodesOfTheTable) {
  struct Case {
    const char* code;
    int type;
  };
  const Case cases[] = {{"W", 1},   {"S", 2},   {"M", 3},   {"HP", 4},  {"WT", 5},  {"ST", 6},  {"MT", 7},
                        {"C", 8},   {"MC", 9},  {"PL", 10}, {"CP", 11}, {"B", 13},  {"FB", 13}, {"fl", 13},
                        {"L", 14},  {"TS", 15}, {"H1", 16}, {"TR", 17}, {"H2", 18}, {"P", 19},  {"R", 20},
                        {"RB", 21}, {"SB", 22}, {"MI", 23}, {"MM", 24}, {"BG", 0},  {"HS", 0},  {"X", 0}};
  for (const Case& c : cases) {
    // The blank at column 17 pads the line so that a one-letter code still has both of its
    // columns, 15 and 16.
    int type = -1;
    std::string code;
    FixedColumnTypeCodeToMaterialType(std::string(ItemLine(c.code).At(17, " ")), type, code);
    EXPECT_EQ(type, c.type) << c.code;
  }
}

// A line qualifies only with a numeric quantity, blanks in front allowed, and a known type code.
// An empty quantity, "2A" and the code ZZ each fail on their own.
TEST(FixedColumnFormat, WhichLinesAreFixedColumnLines) {
  EXPECT_TRUE(IsFixedColumnImportLine(std::string(ItemLine("PL").At(18, "8"))));
  EXPECT_TRUE(IsFixedColumnImportLine(std::string(ItemLine("W", "  2.5").At(17, " "))));
  // Exactly 15 characters: the code's columns are incomplete.
  const std::string fifteen{std::string_view(ItemLine("W"))};
  ASSERT_EQ(fifteen.size(), 15u);
  EXPECT_FALSE(IsFixedColumnImportLine(fifteen));
  EXPECT_FALSE(IsFixedColumnImportLine(std::string(ItemLine("PL", "").At(18, "8"))));
  EXPECT_FALSE(IsFixedColumnImportLine(std::string(ItemLine("PL", "2A").At(18, "8"))));
  EXPECT_FALSE(IsFixedColumnImportLine(std::string(ItemLine("ZZ").At(18, "8"))));
  // Long enough, yet its columns 10 to 14 hold "22,20" and columns 15 and 16 hold an apostrophe
  // and a hyphen, so neither quantity nor code can be read.
  EXPECT_FALSE(IsFixedColumnImportLine("1A,2,W14X22,20'-0"));
}

// From 209 to 247 the number is a gauge counted from 209, so 215 gives 6G. Outside that range it
// is sixteenths: 208 / 16 = 13 and 248 / 16 = 15 1/2. Both edges are tested from either side.
TEST(FixedColumnFormat, PlateThicknessGaugeRule) {
  EXPECT_EQ(FixedColumnThicknessText("215"), "6G");
  EXPECT_EQ(FixedColumnThicknessText("209"), "0G");
  EXPECT_EQ(FixedColumnThicknessText("247"), "38G");
  EXPECT_EQ(FixedColumnThicknessText("248"), "15 1/2");
  EXPECT_EQ(FixedColumnThicknessText("208"), "13");
  EXPECT_EQ(FixedColumnThicknessText("8"), "1/2");
  EXPECT_EQ(FixedColumnThicknessText("1/2"), "1/2");  // not a number: as written
  const TImportLineFields plate =
      ReadFixedColumnImportLine(ItemLine("PL").At(18, "215").At(24, "576"), false);
  EXPECT_EQ(plate.MaterialType, kTypePlate);
  EXPECT_EQ(plate.Sizes[0], "6G");
  // The gauge rule is for thickness only; the width is plain sixteenths, 576 / 16 = 36.
  EXPECT_EQ(plate.Sizes[1], "36");
  EXPECT_EQ(ReadFixedColumnImportLine(ItemLine("PL").At(18, "     8"), false).Sizes[0], "1/2");
}

// W and MC sizes stay as written, while plates, bars, angles and tubes are converted: 584 / 16 =
// 36 1/2, and a thickness of 219 is 219 - 209 = 10G. For pipe, 1 to 3 name a strength, 80 becomes
// a schedule and other text is kept. A rebar size of 10 is 10/16 = 5/8 inch, hence #5, whereas 7
// matches no bar and is kept.
TEST(FixedColumnFormat, SizeColumnsByType) {
  struct Case {
    const char* code;
    const char* s1;
    const char* s2;
    const char* s3;
    std::array<std::string, 3> sizes;
  };
  const Case cases[] = {
      {"W", "14", "22", "", {"14", "22", ""}},
      {"MC", "12", "10.6", "", {"12", "10.6", ""}},
      {"CP", "4", "584", "", {"1/4", "36 1/2", ""}},
      {"FB", "40", "219", "", {"2 1/2", "10G", ""}},
      {"L", "64", "48", "6", {"4", "3", "3/8"}},
      {"TS", "96", "64", "213", {"6", "4", "4G"}},
      {"H1", "96", "96", "4", {"6", "6", "1/4"}},
      {"H2", "106", "4", "", {"6 5/8", "1/4", ""}},
      {"P", "64", "1", "", {"4", "Standard", ""}},
      {"P", "64", "2", "", {"4", "Extra Strong (XS)", ""}},
      {"P", "64", "3", "", {"4", "Double Extra Strong (XXS)", ""}},
      {"P", "64", "80", "", {"4", "Sch. 80", ""}},
      {"P", "64", "XS", "", {"4", "XS", ""}},
      {"R", "12", "", "", {"3/4", "", ""}},
      {"RB", "4", "", "", {"1/4\" Plain", "", ""}},
      {"RB", "10", "", "", {"#5", "", ""}},
      {"RB", "7", "", "", {"7", "", ""}},
      {"SB", "12", "", "", {"3/4\"", "", ""}},
      {"TR", "12", "2", "", {"", "", ""}},  // round tube sizes are not read
  };
  for (const Case& c : cases) {
    const TImportLineFields f =
        ReadFixedColumnImportLine(ItemLine(c.code).At(18, c.s1).At(24, c.s2).At(30, c.s3).At(40, " "), false);
    EXPECT_EQ(f.Sizes, c.sizes) << c.code << " " << c.s1 << " " << c.s2 << " " << c.s3;
    EXPECT_TRUE(f.SizesSeparate);
  }
}

TEST(FixedColumnFormat, EveryColumnOfAShapeLine) {
  const Line line = Line()
                        .At(1, "B12")
                        .At(10, "    3")
                        .At(15, "W ")
                        .At(18, "14")
                        .At(24, "22")
                        .At(36, " 3848")
                        .At(41, "A")
                        .At(42, "  36")
                        .At(46, "SHOP PRIME")
                        .At(77, "H7-22")
                        .At(83, " 12")
                        .At(86, "1250.50")
                        .At(93, " 2.25")
                        .At(98, "   12")
                        .At(103, "s1  ");
  // The length 3848 is 3848 / 16 = 240 1/2 inches, or 20'-0 1/2; passing true keeps it in inches.
  // The grade joins the letter in column 41 to the number after it.
  const TImportLineFields f = ReadFixedColumnImportLine(line, false);
  EXPECT_EQ(f.PieceMark, "B12");
  EXPECT_EQ(f.Quantity, "3");
  EXPECT_EQ(f.TypeCode, "W");
  EXPECT_EQ(f.MaterialType, kTypeW);
  EXPECT_EQ(f.Length, "20'-0 1/2");
  EXPECT_EQ(ReadFixedColumnImportLine(line, true).Length, "240 1/2");
  EXPECT_EQ(f.Grade, "A36");
  EXPECT_EQ(f.Remarks, "SHOP PRIME");
  EXPECT_EQ(f.MillMark, "H7-22");
  EXPECT_EQ(f.Camber, "3/4");
  // Price and hours are read as written: an explicit point, no implied decimals.
  EXPECT_EQ(f.Price, "1250.50");
  EXPECT_EQ(f.ShopHours, "2.25");
  EXPECT_EQ(f.FieldHours, "12");
  EXPECT_EQ(f.EquipmentHours, "");
  EXPECT_EQ(f.CraneHours, "");
  EXPECT_EQ(f.Sequence, "S1");
  // Column 83 holds the camber on a shape line, 12 / 16 = 3/4, so it must not be taken for a price
  // unit.
  EXPECT_EQ(f.PriceUnitWord, "");
}

// These two types use some columns differently: the text at column 46 is the description, not
// remarks, and column 83 is the price unit, not the camber. A miscellaneous item also has its
// weight at column 70.
TEST(FixedColumnFormat, MiscItemsAndMainMembers) {
  const TImportLineFields misc = ReadFixedColumnImportLine(Line()
                                                               .At(1, "M7")
                                                               .At(10, "4")
                                                               .At(15, "MI")
                                                               .At(46, "ANCHOR BOLT ASSEMBLY 3/4")
                                                               .At(70, "  12.50")
                                                               .At(83, "l")
                                                               .At(86, "   4.10"),
                                                           false);
  EXPECT_EQ(misc.MaterialType, kTypeMiscItem);
  EXPECT_EQ(misc.Description, "ANCHOR BOLT ASSEMBLY 3/4");
  EXPECT_EQ(misc.MiscItemWeight, "12.50");
  EXPECT_EQ(misc.Remarks, "");
  EXPECT_EQ(misc.PriceUnitWord, "L");
  EXPECT_EQ(misc.PriceUnit, puLb);
  EXPECT_EQ(misc.Price, "4.10");
  EXPECT_EQ(misc.Camber, "");

  // A main member's description runs on through column 75, over the place of that weight, and is
  // cut at 30 characters. The unknown unit Q is kept as a word and gives puError.
  const TImportLineFields main = ReadFixedColumnImportLine(
      Line().At(1, "T1").At(10, "1").At(15, "MM").At(46, "ROOF TRUSS TYPE A WITH KNEE BRACES").At(83, "Q"),
      false);
  EXPECT_EQ(main.MaterialType, kTypeMainMember);
  EXPECT_EQ(main.Description, "ROOF TRUSS TYPE A WITH KNEE BR");  // columns 46-75
  EXPECT_EQ(main.PriceUnitWord, "Q");
  EXPECT_EQ(main.PriceUnit, puError);
}

// The line ends at column 24, in the middle of the size columns. The thickness 4 is still read as
// 4 / 16 = 1/4, and whatever lies beyond the end comes back empty instead of failing.
TEST(FixedColumnFormat, ShortLinesReadEmptyPastTheirEnd) {
  const TImportLineFields f =
      ReadFixedColumnImportLine(std::string(ItemLine("L").At(18, "64").At(24, "4")), false);
  EXPECT_EQ(f.Sizes[0], "4");
  EXPECT_EQ(f.Sizes[1], "1/4");
  EXPECT_EQ(f.Sizes[2], "");
  EXPECT_EQ(f.Length, "");
  EXPECT_EQ(f.Sequence, "");
  // A length that is no number is used as written.
  EXPECT_EQ(ReadFixedColumnImportLine(ItemLine("L").At(36, "20'-0"), false).Length, "20'-0");
}

}  // namespace
}  // namespace kv
