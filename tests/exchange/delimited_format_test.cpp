/*
 * Checks how a delimited line is split, typed and read into import fields, and how the header and
 * delimiter settings of an export are chosen. A line first becomes a list of texts through
 * SplitDelimitedImportLine, which also cuts apart a type code joined to its size.
 * ReadDelimitedImportFields then picks values from such a list by position, and the number of
 * texts decides which layout the positions follow. A split that yields one text more or less
 * therefore shifts the fields behind it. The tests share no state.
 */
#include "exchange/delimited_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/import_line_fields.h"
#include "store/material_item.h"

namespace kv {
namespace {

using M = TExportDelimitingMethod;
using Fields = std::vector<std::string>;

// Returns the split fields by value so that a test can compare them in one expression. The
// defaults stand for a comma line with no qualifier given.
Fields Split(const std::string& line, char delimiter = ',', char qualifier = '\0') {
  Fields fields;
  SplitDelimitedImportLine(line, fields, delimiter, qualifier);
  return fields;
}

// The expected texts fix names, order and separators together: a delimiter stands between names
// but not after the last one, and the quote method wraps every name, even those of number columns.
TEST(DelimitedFormat, HeaderLineNamesTheTwentyFieldsInTheMethodsQualifier) {
  EXPECT_EQ(ExportHeaderLine(M::TabDelimitedNoEncapsulator),
            "Piece Mark\tQuantity\tMaterial Type\tDescription\tLength\tMill Mark\tGrade\tCamber\tRemarks\t"
            "Material Price\tPrice Unit\tShop Hours\tField Hours\tEquipment Hours\tCrane Hours\tSequence\t"
            "Price of One Item\tLine Price\tWeight of One Item\tLine Weight");
  EXPECT_EQ(
      ExportHeaderLine(M::CommaDelimitedQuoteEncapsulatorWithQuoteDoubling),
      "\"Piece Mark\",\"Quantity\",\"Material Type\",\"Description\",\"Length\",\"Mill Mark\",\"Grade\","
      "\"Camber\",\"Remarks\",\"Material Price\",\"Price Unit\",\"Shop Hours\",\"Field Hours\","
      "\"Equipment Hours\",\"Crane Hours\",\"Sequence\",\"Price of One Item\",\"Line Price\","
      "\"Weight of One Item\",\"Line Weight\"");
  // The first 20 characters are enough here: 10 for "Piece Mark", 8 for "Quantity" and two
  // semicolons.
  EXPECT_EQ(ExportHeaderLine(M::SemicolonDelimitedNoEncapsulatorStripDelimiter).substr(0, 20),
            "Piece Mark;Quantity;");
}

// The table is in the enum's numeric order, and the loop compares each method's value with its row
// index. Inserting or moving a method changes those numbers and fails here, even if its delimiter
// settings are still right.
TEST(DelimitedFormat, SevenMethodsInTheirOrder) {
  struct Case {
    M method;
    char delimiter, qualifier;
    bool doubling, blankDelimiter, blankQualifier;
  };
  const Case cases[] = {
      {M::TabDelimitedNoEncapsulator, '\t', '\0', false, false, false},
      {M::TildeDelimitedNoEncapsulator, '~', '\0', false, false, false},
      {M::CommaDelimitedQuoteEncapsulatorWithQuoteDoubling, ',', '"', true, false, false},
      {M::CommaDelimitedQuoteEncapsulatorWithoutQuoteDoubling, ',', '"', false, false, false},
      {M::CommaDelimitedQuoteEncapsulatorWithoutQuoteDoublingStripDelimiterAndEncapsulator, ',', '"', false,
       true, true},
      {M::CommaDelimitedNoEncapsulatorStripDelimiter, ',', '\0', false, true, false},
      {M::SemicolonDelimitedNoEncapsulatorStripDelimiter, ';', '\0', false, true, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(static_cast<int>(c.method), static_cast<int>(i));
    const TExportDelimiting d = GetExportDelimiterAndQualifier(c.method);
    EXPECT_EQ(d.Delimiter, c.delimiter) << i;
    EXPECT_EQ(d.Qualifier, c.qualifier) << i;
    EXPECT_EQ(d.DoubleQuotes, c.doubling) << i;
    EXPECT_EQ(d.BlankDelimiter, c.blankDelimiter) << i;
    EXPECT_EQ(d.BlankQualifier, c.blankQualifier) << i;
  }
}

// Codes match without regard to case but are not trimmed, so "W " gives 0 like an unknown code.
// HSS alone needs the description: three sizes such as "6 x 6 x 1/4" give 16, while two sizes, or
// none, give 18.
TEST(DelimitedFormat, TypeCodesOfTheTable) {
  struct Case {
    const char* code;
    const char* description;
    int type;
  };
  const Case cases[] = {
      {"W", "", 1},
      {"wf", "", 1},
      {"S", "", 2},
      {"M", "", 3},
      {"HP", "", 4},
      {"WT", "", 5},
      {"ST", "", 6},
      {"MT", "", 7},
      {"C", "", 8},
      {"MC", "", 9},
      {"PL", "", 10},
      {"SH", "", 10},
      {"CP", "", 11},
      {"CHK_PL", "", 11},
      {"CHK PL", "", 11},
      {"CHKD_PL", "", 11},
      {"CHKD PL", "", 11},
      {"CHK_PLATE", "", 11},
      {"CHK PLATE", "", 11},
      {"CHKD_PLATE", "", 11},
      {"chkd plate", "", 11},
      {"BG", "", 12},
      {"GRATE", "", 12},
      {"GRATING", "", 12},
      {"GRTNG", "", 12},
      {"B", "", 13},
      {"BAR", "", 13},
      {"FB", "", 13},
      {"FL", "", 13},
      {"L", "", 14},
      {"TS", "", 15},
      {"HSS", "6 x 6 x 1/4", 16},
      {"HSS", "6X4X1/2", 16},
      {"HSS", "6.625 x 0.280", 18},
      {"HSS", "", 18},
      {"H1", "", 16},
      {"TR", "", 17},
      {"H2", "", 18},
      {"P", "", 19},
      {"PIPE", "", 19},
      {"R", "", 20},
      {"ROD", "", 20},
      {"ROUND BAR", "", 20},
      {"RB", "", 21},
      {"REBAR", "", 21},
      {"SB", "", 22},
      {"BOLT", "", 22},
      {"MI", "", 23},
      {"MISC", "", 23},
      {"MISC.", "", 23},
      {"MM", "", 24},
      {"MAIN", "", 24},
      {"XYZ", "", 0},
      {"W ", "", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    // Starts at -1, which no row expects, so an unknown code passes only if the call really writes
    // 0.
    int type = -1;
    std::string code;
    // The code is read from index 2 and the description from index 3, as in a split line.
    DelimitedTypeCodeToMaterialType({"1A", "2", c.code, c.description}, type, code);
    EXPECT_EQ(type, c.type) << c.code << " / " << c.description;
  }
  // A list that ends before the code must still set both outputs. The old "x" has to be cleared,
  // or a caller reusing its variable would keep the code of the line before.
  int type = -1;
  std::string code = "x";
  DelimitedTypeCodeToMaterialType({"1A", "2"}, type, code);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(code, "");
  // An unknown code comes back in upper case, so the caller still has a text to report.
  DelimitedTypeCodeToMaterialType({"1A", "2", "xyz12"}, type, code);
  EXPECT_EQ(code, "XYZ12");
}

// A size written before its type word is turned round so that the word leads, as in "1/2 ROD" to
// "ROD 1/2". With only a blank before the word there is no size to move, and the text stays as it
// is, blank included.
TEST(DelimitedFormat, TrailingTypeWordMovesToTheFront) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"1/2 ROD", "ROD 1/2"},   {"6X6X1/4 HSS", "HSS 6X6X1/4"}, {"2 PIPE", "PIPE 2"},
      {"4X4 TUBE", "TUBE 4X4"}, {"#5 REBAR", "REBAR #5"},       {" ROD", " ROD"},
      {" REBAR", " REBAR"},     {"ROD 1/2", "ROD 1/2"},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    MoveTrailingTypeWordToFront(text, static_cast<int>(text.size()));
    EXPECT_EQ(text, c.out) << c.in;
  }
}

// Cutting adds a field: "1A,2,W14X22,20'-0" has four texts and yields five, which puts the length
// at index 4 where the reader expects it. "3/4 ROD" ends up as code ROD with size 3/4, and a
// joined text that is cut comes out in upper case.
TEST(DelimitedFormat, CodeJoinedToItsDescriptionIsCut) {
  EXPECT_EQ(Split("1A,2,W14X22,20'-0"), (Fields{"1A", "2", "W", "14X22", "20'-0"}));
  EXPECT_EQ(Split("1A,2,3/4 ROD,10'-0"), (Fields{"1A", "2", "ROD", "3/4", "10'-0"}));
  EXPECT_EQ(Split("1A,2,hss 6x6x1/4,10'-0"), (Fields{"1A", "2", "HSS", "6X6X1/4", "10'-0"}));
  // An unknown code keeps the text; the import reports the code.
  EXPECT_EQ(Split("1A,2,XYZ12,10'-0"), (Fields{"1A", "2", "XYZ12", "10'-0"}));
  // A code that already names a type is left alone, and so is a word alone.
  EXPECT_EQ(Split("1A,2,W,14X22"), (Fields{"1A", "2", "W", "14X22"}));
  EXPECT_EQ(Split("1A,2,BEAM,14X22"), (Fields{"1A", "2", "BEAM", "14X22"}));
}

// Blanks around a field go, a doubled quote inside a quoted field becomes one, and a comma inside
// quotes does not split. The quotes are undone although Split passes '\0' as the qualifier. Text
// that needs no cutting keeps its case, as "1/2 x 12" shows.
TEST(DelimitedFormat, SplittingTrimsBlanksAndUndoesTheQualifier) {
  EXPECT_EQ(Split("  1A , 2 ,\"PL\",\"1/2 x 12\",\"a \"\"quoted\"\" remark, with comma\""),
            (Fields{"1A", "2", "PL", "1/2 x 12", "a \"quoted\" remark, with comma"}));
  EXPECT_EQ(Split("1A\t2\tW\t14 x 22", '\t'), (Fields{"1A", "2", "W", "14 x 22"}));
}

// Twenty texts are the current layout. Reading also tidies values: "$12.50" loses its dollar sign,
// "c=1/2" its prefix, and "s01" becomes "S01".
TEST(ImportLineFields, CurrentLayoutFieldByField) {
  const Fields fields{"1A",   "2",    "W", "14X22", "20'-0", "MM1", "A36",  "c=1/2", "REM", "$12.50",
                      "EACH", "1.50", "2", "3",     "4",     "s01", "6.25", "12.50", "440", "880"};
  const TImportLineFields f = ReadDelimitedImportFields(fields);
  EXPECT_EQ(f.PieceMark, "1A");
  EXPECT_EQ(f.Quantity, "2");
  EXPECT_EQ(f.MaterialType, kTypeW);
  EXPECT_EQ(f.Description, "14X22");
  EXPECT_EQ(f.Length, "20'-0");
  EXPECT_EQ(f.MillMark, "MM1");
  EXPECT_EQ(f.Grade, "A36");
  EXPECT_EQ(f.Camber, "1/2");
  EXPECT_EQ(f.Remarks, "REM");
  EXPECT_EQ(f.Price, "12.50");
  EXPECT_EQ(f.PriceUnitWord, "");  // only Miscellaneous Items and Main Members carry one
  EXPECT_EQ(f.ShopHours, "1.50");
  EXPECT_EQ(f.FieldHours, "2");
  EXPECT_EQ(f.EquipmentHours, "3");
  EXPECT_EQ(f.CraneHours, "4");
  EXPECT_EQ(f.Sequence, "S01");
  // The list does hold a weight, "440" at index 18, but a W line does not take it over.
  EXPECT_EQ(f.MiscItemWeight, "");
  EXPECT_FALSE(f.SizesSeparate);
}

TEST(ImportLineFields, OlderLayoutPutsItsFieldThirteenIntoTheSequence) {
  // 16 fields: no equipment or crane hours; field 13 is the sequence.
  const Fields old{"1A", "2", "W", "14X22", "20'-0", "", "A36", "", "", "12", "", "1", "2", "q7", "6", "12"};
  const TImportLineFields f = ReadDelimitedImportFields(old);
  EXPECT_EQ(f.Sequence, "Q7");
  EXPECT_EQ(f.ShopHours, "1");
  EXPECT_EQ(f.FieldHours, "2");
  EXPECT_EQ(f.EquipmentHours, "");
  EXPECT_EQ(f.CraneHours, "");
  // 14 and 18 are the ends of the range that counts as the older layout; the counts 13 and 19
  // below lie just outside it.
  for (int count : {14, 18}) {
    Fields line(static_cast<std::size_t>(count));
    line[13] = "SEQ";
    EXPECT_EQ(ReadDelimitedImportFields(line).Sequence, "SEQ") << count;
  }
  // 13 and 19 fields are not the older layout.
  Fields thirteen(13);
  EXPECT_EQ(DelimitedFieldsInCurrentLayout(thirteen).size(), 13u);
  // With 19 texts the sequence is read from index 15 again, because equipment and crane hours take
  // up indexes 13 and 14.
  Fields nineteen(19);
  nineteen[15] = "S";
  EXPECT_EQ(ReadDelimitedImportFields(nineteen).Sequence, "S");
  // A short line leaves the missing fields empty.
  const TImportLineFields shortLine = ReadDelimitedImportFields({"1A", "2", "W", "14X22", "20'-0"});
  EXPECT_EQ(shortLine.Sequence, "");
  EXPECT_EQ(shortLine.Grade, "");
}

// Words match without regard to case, and some with a closing point. Anything not in the table, an
// empty word and "EA" included, gives puError rather than a default unit.
TEST(ImportLineFields, PriceUnitWordsOfMiscItemsAndMainMembers) {
  struct Case {
    const char* word;
    TPriceUnitInteger unit;
  };
  const Case cases[] = {{"E", puEach},  {"each", puEach},   {"H", pu100},  {"100", pu100},
                        {"L", puLb},    {"LB", puLb},       {"lb.", puLb}, {"C", puCWT},
                        {"CWT", puCWT}, {"F", puFt},        {"FT", puFt},  {"FT.", puFt},
                        {"foot", puFt}, {"Sq Ft", puError}, {"", puError}, {"EA", puError}};
  for (const Case& c : cases) EXPECT_EQ(PriceUnitFromImportWord(c.word), c.unit) << c.word;
  Fields misc{"M1", "1", "MISC", "ANCHOR", "", "", "", "", "", "3", "lb"};
  // Padding to 20 texts selects the current layout and makes index 18, the weight of one item,
  // exist before it is set.
  misc.resize(20);
  misc[18] = "12.5";
  const TImportLineFields f = ReadDelimitedImportFields(misc);
  EXPECT_EQ(f.MaterialType, kTypeMiscItem);
  EXPECT_EQ(f.PriceUnitWord, "LB");
  EXPECT_EQ(f.PriceUnit, puLb);
  EXPECT_EQ(f.MiscItemWeight, "12.5");
  // An unknown word on a main member line yields the error unit as well, so a caller can tell it
  // from a real one.
  EXPECT_EQ(ReadDelimitedImportFields({"M1", "1", "MAIN", "TRUSS", "", "", "", "", "", "", "BOX"}).PriceUnit,
            puError);
}

// The first "C=" is removed wherever it stands, not just at the start: "3/4 c=1" becomes "3/4 1".
// An angle line drops its camber altogether, and a miscellaneous item drops its remarks.
TEST(ImportLineFields, CamberLosesItsFirstCEqualsOnlyForShapesAndPlates) {
  EXPECT_EQ(ReadDelimitedImportFields({"1", "1", "PL", "1/2X12", "", "", "", "C= 3/4"}).Camber, "3/4");
  EXPECT_EQ(ReadDelimitedImportFields({"1", "1", "W", "14X22", "", "", "", "3/4 c=1"}).Camber, "3/4 1");
  EXPECT_EQ(ReadDelimitedImportFields({"1", "1", "L", "4X4X1/4", "", "", "", "3/4"}).Camber, "");
  EXPECT_EQ(ReadDelimitedImportFields({"1", "1", "MISC", "X", "", "", "", "", "REM"}).Remarks, "");
}

}  // namespace
}  // namespace kv
