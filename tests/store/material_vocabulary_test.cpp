// Material types, grades, metal families, new-line defaults and millimetre
// values.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "store/material_grades.h"
#include "store/material_types.h"
#include "store/metric_values.h"
#include "store/new_material_item.h"
#include "support/required_tools.h"

namespace kv {
namespace {

// Pins the whole table, types 1 to 24, so a changed code or name fails under its type number.
TEST(MaterialTypes, EveryTypeHasItsCodesAndNames) {
  struct Row {
    int type;
    const char* fileCode;
    const char* code;
    const char* exportCode;
    const char* longPlural;
    const char* shortPlural;
  };
  // Codes are padded with blanks to five characters. Types 16 and 18 share the code "HSS  ", so
  // only the file codes H1 and H2 tell them apart. Rebar is the one row whose export code differs
  // from its code.
  const Row rows[] = {
      {1, "Ww", "W    ", "W    ", "W Shapes", "W Shapes"},
      {2, "Ss", "S    ", "S    ", "S Shapes", "S Shapes"},
      {3, "Mm", "M    ", "M    ", "M Shapes", "M Shapes"},
      {4, "Hp", "HP   ", "HP   ", "HP Shapes", "HP Shapes"},
      {5, "Wt", "WT   ", "WT   ", "WT Shapes", "WT Shapes"},
      {6, "St", "ST   ", "ST   ", "ST Shapes", "ST Shapes"},
      {7, "Mt", "MT   ", "MT   ", "MT Shapes", "MT Shapes"},
      {8, "Cc", "C    ", "C    ", "C Shapes", "C Shapes"},
      {9, "Mc", "MC   ", "MC   ", "MC Shapes", "MC Shapes"},
      {10, "Pl", "PL   ", "PL   ", "Plates", "Plates"},
      {11, "Cp", "CP   ", "CP   ", "Checkered Plates", "Chk Plates"},
      {12, "Bg", "BG   ", "BG   ", "Bar Grating", "Bar Grating"},
      {13, "Bb", "BAR  ", "BAR  ", "Bars", "Bars"},
      {14, "Ll", "L    ", "L    ", "Angles", "Angles"},
      {15, "Tt", "TS   ", "TS   ", "Square/Rectangular Tubes", "Sq/Rect Tubes"},
      {16, "H1", "HSS  ", "HSS  ", "Square/Rectangular HSS", "Sq/Rect HSS"},
      {17, "Tr", "TR   ", "TR   ", "Round Tubes", "Round Tubes"},
      {18, "H2", "HSS  ", "HSS  ", "Round HSS", "Round HSS"},
      {19, "Pp", "PIPE ", "PIPE ", "Pipes", "Pipes"},
      {20, "Rr", "ROD  ", "ROD  ", "Rods", "Rods"},
      {21, "Rb", "RB   ", "REBAR", "Rebar", "Rebar"},
      {22, "Sb", "BOLT ", "BOLT ", "Bolts", "Bolts"},
      {23, "Mi", "MISC ", "MISC ", "Miscellaneous Items", "Misc Items"},
      {24, "Ma", "MAIN ", "MAIN ", "Main Members", "Main Members"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.type);
    EXPECT_EQ(MaterialTypeFileCode(r.type), r.fileCode);
    EXPECT_EQ(MaterialTypeCode(r.type), r.code);
    EXPECT_EQ(MaterialTypeExportCode(r.type), r.exportCode);
    // The flags after the type ask for the plural, the long form and upper case, in that order.
    EXPECT_EQ(MaterialTypeName(r.type, true, true, false), r.longPlural);
    EXPECT_EQ(MaterialTypeName(r.type, true, false, false), r.shortPlural);
  }
}

TEST(MaterialTypes, NameForms) {
  EXPECT_EQ(MaterialTypeName(13, true, true, false), "Bars");
  EXPECT_EQ(MaterialTypeName(13, false, true, false), "Bar");
  // Rebar has no separate plural, so an "s" must not simply be added to each name.
  EXPECT_EQ(MaterialTypeName(21, true, true, false), "Rebar");
  EXPECT_EQ(MaterialTypeName(11, true, false, true), "CHK PLATES");
  EXPECT_EQ(MaterialTypeName(11, false, true, true), "CHECKERED PLATE");
  EXPECT_EQ(MaterialTypeName(23, false, false, false), "Misc Item");
}

TEST(MaterialTypes, NumbersOutsideTheTableGiveEmptyTexts) {
  // 0 and 25 lie just outside the table on either side, and -1 covers a negative index.
  for (int type : {0, 25, -1}) {
    EXPECT_EQ(MaterialTypeFileCode(type), "");
    EXPECT_EQ(MaterialTypeCode(type), "");
    EXPECT_EQ(MaterialTypeExportCode(type), "");
    EXPECT_EQ(MaterialTypeName(type, true, true, true), "");
  }
}

// The rows sit on the edges of the ranges, which have gaps: 305 and 308 give 300 but 306 between
// them gives 1, and 431 gives 400 but 432 gives 1. Numbers that belong to no range, negative ones
// included, fall back to family 1.
TEST(MetalFamily, GradeNumbersOfEachFamily) {
  struct Row {
    int grade;
    int family;
  } rows[] = {
      {0, 1},     {36, 1},    {400, 1},   {1018, 1},   {201, 200},  {276, 200}, {301, 300},
      {305, 300}, {306, 1},   {308, 300}, {310, 300},  {316, 300},  {384, 300}, {429, 400},
      {430, 400}, {431, 400}, {432, 1},   {1049, 400}, {2205, 400}, {1050, 3},  {6061, 3},
      {8090, 3},  {9999, 1},  {-5, 1},    {65535, 1},
  };
  for (const auto& r : rows) EXPECT_EQ(MetalFamilyOfGrade(r.grade), r.family) << r.grade;
}

// One typed text and what parsing it must give. In rows with an error only the error number is
// compared; their other fields are not checked.
struct GradeCase {
  const char* text;
  bool blankAllowed;
  int error;
  char prefix;
  int grade;
  const char* suffix;
  const char* printed;  // FormatGradeText with trimLeadingBlank
};

TEST(GradeText, ParsesAndPrintsTypedGrades) {
  // Blanks around the text, the word ASTM and a dash before the digits are dropped, while a dash
  // after them stays in the suffix if something follows: "A572-50" keeps "-50", "A36-" keeps
  // nothing. The AR spellings are held as the single prefix '^'. Without a typed prefix, 36 and
  // 1018 get 'A' but 400, 44, 304 and 6061 stay blank. Digits are required except for CQ, which is
  // held as 'C', 0, "Q"; five digits are too many.
  const GradeCase cases[] = {
      {"a36", false, 0, 'A', 36, "", "A36"},
      {"A 36", false, 0, 'A', 36, "", "A36"},
      {"ASTM A36", false, 0, 'A', 36, "", "A36"},
      {"ASTM A-36", false, 0, 'A', 36, "", "A36"},
      {"ASTMA-36", false, 0, 'A', 36, "", "A36"},
      {"astma36", false, 0, 'A', 36, "", "A36"},
      {"ASTM-A36", false, 0, 'A', 36, "", "A36"},
      {"  36  ", false, 0, 'A', 36, "", "A36"},
      {"AR400", false, 0, '^', 400, "", "AR400"},
      {"A.R.-400", false, 0, '^', 400, "", "AR400"},
      {"A.R-400", false, 0, '^', 400, "", "AR400"},
      {"A.R.400", false, 0, '^', 400, "", "AR400"},
      {"AR-400", false, 0, '^', 400, "", "AR400"},
      {"AR 400", false, 0, '^', 400, "", "AR400"},
      {"400", false, 0, ' ', 400, "", "400"},
      {"44W", false, 0, ' ', 44, "W", "44W"},
      {"304", false, 0, ' ', 304, "", "304"},
      {"6061-T6", false, 0, ' ', 6061, "-T6", "6061-T6"},
      {"1018", false, 0, 'A', 1018, "", "A1018"},
      {"A572-50", false, 0, 'A', 572, "-50", "A572-50"},
      {"A36-", false, 0, 'A', 36, "", "A36"},
      {"A36 MOD", false, 0, 'A', 36, " MOD", "A36 MOD"},
      {"CQ", false, 0, 'C', 0, "Q", "CQ"},
      {"cq", false, 0, 'C', 0, "Q", "CQ"},
      {"A0", false, 0, 'A', 0, "", "A0"},
      {"A-", false, 55, 'A', 0, "-", ""},  // no digits
      {"GR50", false, 55, 'G', 0, "R50", ""},
      {"12345", false, 55, ' ', 0, "", ""},
      {"99999999999999999999", false, 55, ' ', 0, "", ""},
      {"", false, 55, ' ', 0, "", ""},
      {"   ", false, 55, ' ', 0, "", ""},
      {"", true, 0, ' ', 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("text '") + c.text + "'");
    // The starting values are ones no accepted row expects, so an output the parser leaves unset
    // shows up as a mismatch.
    char prefix = '?';
    int grade = -1;
    std::string suffix = "junk";
    int error = -1;
    ParseGradeText(c.text, c.blankAllowed, prefix, grade, suffix, error);
    EXPECT_EQ(error, c.error);
    if (c.error != 0) continue;
    EXPECT_EQ(prefix, c.prefix);
    EXPECT_EQ(grade, c.grade);
    EXPECT_EQ(suffix, c.suffix);
    // Printing what was just parsed shows that different spellings end in one form: "ASTM A-36"
    // and "  36  " both come out as "A36".
    EXPECT_EQ(FormatGradeText(true, prefix, grade, suffix), c.printed);
  }
}

TEST(GradeText, SuffixLimitIsTwelveCharacters) {
  char prefix;
  int grade;
  std::string suffix;
  int error;
  // The letters A to L after the digits are exactly twelve and are kept whole. The M in the next
  // text makes thirteen, which is refused with error 55 and not cut short.
  ParseGradeText("A36ABCDEFGHIJKL", false, prefix, grade, suffix, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(suffix, "ABCDEFGHIJKL");
  ParseGradeText("A36ABCDEFGHIJKLM", false, prefix, grade, suffix, error);
  EXPECT_EQ(error, 55);
}

TEST(GradeText, PrintingKeepsOrDropsTheBlankPrefix) {
  EXPECT_EQ(FormatGradeText(false, ' ', 400, ""), " 400");
  EXPECT_EQ(FormatGradeText(true, ' ', 400, ""), "400");
  // A blank prefix with grade 0 and no suffix means no grade and prints as nothing, even when the
  // blank prefix is to be kept. With a letter as prefix the zero is printed, as in "B0" below.
  EXPECT_EQ(FormatGradeText(false, ' ', 0, ""), "");
  EXPECT_EQ(FormatGradeText(false, 'C', 0, "Q"), "CQ");
  EXPECT_EQ(FormatGradeText(false, 'C', 0, "Q "), "C0Q");  // only exactly "Q" is CQ
  // Blanks and tabs at the end of the suffix are dropped in print.
  EXPECT_EQ(FormatGradeText(false, '^', 500, "F  \t"), "AR500F");
  EXPECT_EQ(FormatGradeText(true, 'B', 0, ""), "B0");
}

TEST(NewMaterialItem, TakesTheJobDefaults) {
  TDefaultGradePrefixList prefixes{};
  TDefaultGradeList grades{};
  TDefaultGradeSuffixList suffixes{};
  prefixes.fill(' ');
  // Type 24 is left out on purpose of the checks below: the main member is expected to come out
  // without a grade.
  for (int t = 1; t <= 23; ++t) {
    prefixes[t] = 'A';
    grades[t] = 36;
  }
  grades[19] = 53;
  suffixes[19] = "-B";
  TPriceUnitArray priceUnits{};
  priceUnits.fill(puError);
  priceUnits[23] = puLb;
  priceUnits[24] = puEach;
  // The plate's slot holds a real price unit, so the plate check below shows that it is not taken
  // up.
  priceUnits[10] = puCWT;
  // The sequence is a fixed four characters with blanks on both sides; the new item must hold it
  // trimmed, as "S1".
  const sequence_type sequence = ToFixedChars<4>(" S1 ");

  TMaterialItem pipe;
  // The item starts with leftovers from earlier use. Only its type may survive: the mark, Desc3
  // and the crane hours must be cleared, which comparing the whole item with a fresh one proves.
  pipe.MaterialType = 19;
  pipe.PieceMark = "OLD";
  pipe.Desc3 = 7;
  pipe.WholeCrane = 9;
  InitializeNewMaterialItem(pipe, sequence, prefixes, grades, suffixes, priceUnits);
  TMaterialItem expected;
  expected.MaterialType = 19;
  expected.Quantity = 1;
  expected.Sequence = "S1";
  expected.GradePrefix = 'A';
  expected.Grade = 53;
  expected.GradeSuffix = "-B";
  EXPECT_EQ(pipe, expected);

  TMaterialItem plate;
  plate.MaterialType = 10;
  InitializeNewMaterialItem(plate, sequence, prefixes, grades, suffixes, priceUnits);
  EXPECT_EQ(plate.Camber, 0);  // price units live in Camber only for Misc and Main
  EXPECT_EQ(plate.Desc1, 0);

  TMaterialItem misc;
  misc.MaterialType = 23;
  // The defaults for type 23 are blanked before this call, so a Misc item must come out with no
  // grade when the job has no default for it.
  prefixes[23] = ' ';
  grades[23] = 0;
  InitializeNewMaterialItem(misc, sequence, prefixes, grades, suffixes, priceUnits);
  EXPECT_EQ(misc.Desc1, 100);
  EXPECT_EQ(misc.Desc2, 100);
  EXPECT_EQ(misc.Camber, puLb);
  EXPECT_EQ(misc.GradePrefix, ' ');
  EXPECT_EQ(misc.Grade, 0);

  TMaterialItem main;
  main.MaterialType = 24;
  // An all-blank sequence must give an empty text.
  InitializeNewMaterialItem(main, ToFixedChars<4>(""), prefixes, grades, suffixes, priceUnits);
  EXPECT_EQ(main.Camber, puEach);
  EXPECT_EQ(main.GradePrefix, ' ');
  EXPECT_EQ(main.Grade, 0);
  EXPECT_EQ(main.GradeSuffix, "");
  EXPECT_EQ(main.Sequence, "");
}

TEST(MetricValues, MillimetresToSixteenths) {
  EXPECT_EQ(MillimetersToSixteenthsReal(25.4), 16);
  EXPECT_EQ(MillimetersToSixteenthsReal(1), 1);     // 0.63 rounds up
  EXPECT_EQ(MillimetersToSixteenthsReal(0.79), 0);  // 0.4976 rounds down
  EXPECT_EQ(MillimetersToSixteenthsReal(0.8), 1);   // 0.5039
  EXPECT_EQ(MillimetersToSixteenths(0), 0);
  EXPECT_EQ(MillimetersToSixteenths(1000), 630);    // 629.92
  EXPECT_EQ(MillimetersToSixteenths(12192), 7680);  // 40 feet
}

TEST(MetricValues, WholeMillimetreTexts) {
  struct Row {
    const char* text;
    bool roundFractions;
    bool error;
    // Without rounding a fraction is an error unless it is zero, so "25.0" passes and "25.5" does
    // not; with rounding 25.5 gives 26 and 25.49 gives 25. The unit may be in either case, after a
    // blank or with a full stop. Negative numbers, thousands commas and values too large for an
    // int are errors in either mode.
    int value;
  } rows[] = {
      {"25", false, false, 25},    {"25MM", false, false, 25},   {"25mm", false, false, 25},
      {"25 mm", false, false, 25}, {"25 MM.", false, false, 25}, {"25mm.", false, false, 25},
      {"25.0", false, false, 25},  {"25.5", false, true, 0},     {"25.5", true, false, 26},
      {"25.49", true, false, 25},  {"-3", false, true, -3},      {"-3", true, true, -2},
      {"", false, true, 0},        {"abc", true, true, 0},       {"1,000", false, true, 0},
      {"0", false, false, 0},      {" 12 ", false, false, 12},   {"99999999999", false, true, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string("'") + r.text + "' round " + (r.roundFractions ? "yes" : "no"));
    // No row expects -99, so an accepted text whose value was never stored fails.
    int value = -99;
    bool error = false;
    ParseMetricIntegerText(r.text, r.roundFractions, value, error);
    EXPECT_EQ(error, r.error);
    if (!r.error) {
      EXPECT_EQ(value, r.value);
    }
  }
}

TEST(MetricValues, RealMillimetreTexts) {
  struct Row {
    const char* text;
    int decimals;
    bool error;
    double value;
  } rows[] = {
      {"12.345", 2, false, 12.35}, {"12.344MM", 2, false, 12.34}, {"7.5", 0, false, 8},
      {"3 mm", 1, false, 3},       {"-1.5", 1, true, 0},          {"x", 1, true, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    double value = -1;
    bool error = false;
    ParseMetricRealText(r.text, value, r.decimals, error);
    EXPECT_EQ(error, r.error);
    if (!r.error) {
      // Decimals such as 12.35 have no exact binary form, so the comparison allows a few units in
      // the last place.
      EXPECT_DOUBLE_EQ(value, r.value);
    }
  }
}

// A machine whose locale writes "1,5" must not change what texts mean.
TEST(MetricValues, ParsingIgnoresTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // The text setlocale returns may be overwritten by the next call, so it is copied before the
  // locale changes.
  const std::string saved = previous ? previous : "C";
  // The French locale is tried only if the German one is missing. A failed call leaves the locale
  // as it was, so nothing needs restoring in this branch.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8")) {
    KV_SKIP_OR_FAIL_FOR_MISSING_TOOL(
        "no locale with a decimal comma is installed (scripts/deps generates de_DE.UTF-8)");
  }
  double value = 0;
  // Starts as true so that the parser has to clear it itself.
  bool error = true;
  ParseMetricRealText("1.5", value, 1, error);
  EXPECT_FALSE(error);
  EXPECT_DOUBLE_EQ(value, 1.5);
  int whole = 0;
  // Rounding is allowed here so that the comma alone can cause the error: read by the locale's
  // rules, the text would be 1.5 and round to 2.
  ParseMetricIntegerText("1,5", true, whole, error);
  EXPECT_TRUE(error);
  ParseMetricIntegerText("25.0", false, whole, error);
  EXPECT_FALSE(error);
  EXPECT_EQ(whole, 25);
  // The locale belongs to the whole process, so later tests would inherit the decimal comma. The
  // checks above are EXPECT and not ASSERT, so a failed one still reaches this line.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace kv
