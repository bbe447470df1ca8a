// The KISS format: line classes, type codes, camber lines and the prompt
// for files from programs that can write the system's own format.
#include "exchange/kiss_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {
namespace {

// SplitKISSLine fills a vector passed by reference. Returning that vector by value lets a check
// index the result directly and gives each caller its own copy to change.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  SplitKISSLine(line, fields);
  return fields;
}

// A full detail line of 15 fields built from the field table.
std::string DetailLine(const std::string& code, const std::string& description,
                       const std::string& mark = "a12", const std::string& assembly = "B1") {
  // Counting from 0, the assembly lands in field 3, the mark in 4, the code in 6 and the
  // description in 7. The checks below use these positions, so a comma added here or inside an
  // argument shifts every later field.
  return "D,1,0," + assembly + "," + mark + ",2," + code + "," + description +
         ",A36,6096.000,0,SHOP NOTE,0,0,12.5";
}

TEST(KISSFormat, DetailLineFields) {
  const std::vector<std::string> f = Fields(DetailLine("W", "14X22"));
  // This is an ASSERT because the lines below index up to f[14]; a shorter vector must end the
  // test before they read past its end.
  ASSERT_EQ(f.size(), 15u);
  EXPECT_EQ(f[3], "B1");
  EXPECT_EQ(f[4], "a12");
  EXPECT_EQ(f[5], "2");
  EXPECT_EQ(f[6], "W");
  EXPECT_EQ(f[7], "14X22");
  EXPECT_EQ(f[9], "6096.000");
  EXPECT_EQ(f[11], "SHOP NOTE");
  EXPECT_EQ(f[14], "12.5");
  // Blanks are trimmed, quotes are plain text.
  EXPECT_EQ(Fields("D, a ,\"b\"")[1], "a");
  EXPECT_EQ(Fields("D, a ,\"b\"")[2], "\"b\"");
}

TEST(KISSFormat, TypeCodesAndDescriptions) {
  struct Case {
    std::string line;
    int type;
    bool square;
  };
  // The first three rows turn on fields 3 and 4: A1 with A1 gives 24, A1 with A2 gives 23, and two
  // empty fields give 23 although they are equal. Many later rows repeat a code with another
  // description, because the code alone does not settle the type: HSS gives 16 for 6X6X1/4 but 18
  // for 6.625X0.28.
  const Case cases[] = {
      {"D,,,A1,A1,2,,ASSEMBLY", 24, false},
      {"D,,,A1,A2,2,,ASSEMBLY", 23, false},
      {"D,,,,,2,,ASSEMBLY", 23, false},
      {DetailLine("WF", "14X22"), 1, false},
      {DetailLine("H", "14X73"), 4, false},
      {DetailLine("chkd plate", "1/4X24"), 11, false},
      {DetailLine("FL", "3X1/2"), 13, false},
      {DetailLine("SQ", "1"), 13, true},
      {DetailLine("SB", "1"), 13, true},
      {DetailLine("HSS", "6X6X1/4"), 16, false},
      {DetailLine("HSS", "6.625X0.28"), 18, false},
      {DetailLine("HSS RECT", "6X4X1/4"), 16, false},
      {DetailLine("HSSROUND", "5.5X0.375"), 18, false},
      {DetailLine("TS", "4 O.D. X 1/4"), 17, false},
      {DetailLine("HSS SQ", "4 dia x 1/4"), 17, false},
      {DetailLine("TS", "4X4X1/4"), 15, false},
      {DetailLine("TR", "4X1/4"), 17, false},
      {DetailLine("PIPE", "6.625X0.280"), 18, false},
      {DetailLine("PIPE", "6 STD"), 19, false},
      // No "9X0." among the patterns, and a wall without a leading 0 stays pipe.
      {DetailLine("PIPE", "1.9X0.145"), 19, false},
      {DetailLine("PI", "6.625X.280"), 19, false},
      {DetailLine("STD PIPE", "4"), 19, false},
      {DetailLine("RB", "3/4"), 20, false},
      {DetailLine("REB", "#5"), 21, false},
      {DetailLine("HS", "3/4X2"), 22, false},
      {DetailLine("BO", "3/4X2"), 22, false},
      {DetailLine("MS", "CLIP"), 23, false},
      {DetailLine("BG", "1X3/16X24 19W4"), 12, false},
  };
  for (const Case& c : cases) {
    // A fresh, non-const vector for each row, since the call may rewrite the fields it is given.
    std::vector<std::string> fields = Fields(c.line);
    // No row expects -1, so a call that leaves the type unset fails.
    int type = -1;
    std::string code;
    bool square = false;
    KISSTypeCodeToMaterialType(fields, type, code, square);
    EXPECT_EQ(type, c.type) << c.line;
    EXPECT_EQ(square, c.square) << c.line;
  }
}

TEST(KISSFormat, UnknownCodesAndShortLines) {
  // Six fields end at index 5, so there is no code field 6 to read.
  std::vector<std::string> fields = Fields("D,,,A1,A1,2");
  int type = -1;
  // Starts non-empty so that the check for "" proves the call clears it.
  std::string code = "x";
  bool square = false;
  KISSTypeCodeToMaterialType(fields, type, code, square);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(code, "");

  // An unknown code with the mark bp3 becomes type 10: field 6 is rewritten to PL, while the code
  // handed back is the original in upper case.
  fields = Fields(DetailLine("xyz", "12X1/2", "bp3"));
  KISSTypeCodeToMaterialType(fields, type, code, square);
  EXPECT_EQ(type, 10);
  EXPECT_EQ(code, "XYZ");
  EXPECT_EQ(fields[6], "PL");

  // With the mark a12 the unknown code gives type 23 instead, and is kept by being put in front of
  // the description in field 7.
  fields = Fields(DetailLine("XYZ", "12X1/2", "a12"));
  KISSTypeCodeToMaterialType(fields, type, code, square);
  EXPECT_EQ(type, 23);
  EXPECT_EQ(fields[7], "XYZ 12X1/2");
}

TEST(KISSFormat, LineClassesAndMetricHeader) {
  EXPECT_EQ(ClassifyKISSLine("H,JOB 12"), TKISSLineClass::Header);
  EXPECT_EQ(ClassifyKISSLine("h,JOB 12"), TKISSLineClass::Header);
  EXPECT_EQ(ClassifyKISSLine("d,1,0,A1"), TKISSLineClass::Detail);
  EXPECT_EQ(ClassifyKISSLine("*comment"), TKISSLineClass::Extraneous);
  EXPECT_EQ(ClassifyKISSLine("L,CAMBER,1,3/4"), TKISSLineClass::Extraneous);
  EXPECT_EQ(ClassifyKISSLine("DX,1"), TKISSLineClass::Extraneous);

  // 2 + 63 + 2 characters make 67, which puts the last comma at index 65 and the t at index 66.
  std::string header = "H," + std::string(63, 'x') + ",t";
  ASSERT_EQ(header.size(), 67u);
  EXPECT_TRUE(IsMetricKISSHeaderLine(header));
  header[66] = 'T';
  EXPECT_TRUE(IsMetricKISSHeaderLine(header));
  // Cutting to 66 characters drops only the letter, leaving the comma as the last character.
  EXPECT_FALSE(IsMetricKISSHeaderLine(header.substr(0, 66)));
  // The T is still at index 66, so this shows that the comma before it is needed too.
  header[65] = 'x';
  EXPECT_FALSE(IsMetricKISSHeaderLine(header));
}

TEST(KISSFormat, CamberOnlyUpToTheNextDetailLine) {
  const std::vector<std::string> lines = {
      "KISS,1.0",                // 1
      DetailLine("W", "14X22"),  // 2
      "*note",                   // 3
      "L,CAMBER,1, 3/4\" ,x",    // 4
      DetailLine("W", "14X22"),  // 5
      "d,second detail",         // 6
      "l,camber,1,25MM",         // 7
  };
  EXPECT_EQ(FindKISSCamberForDetailLine(lines, 2), "3/4\"");
  // Line 5 is followed at once by another detail line: the camber of
  // line 7 belongs to line 6.
  EXPECT_EQ(FindKISSCamberForDetailLine(lines, 5), "");
  // Lower-case line letters and keywords match as well, and the value comes back in lower case.
  EXPECT_EQ(FindKISSCamberForDetailLine(lines, 6), "25mm");
}

TEST(KISSFormat, ProducerPrompt) {
  // An empty StateKey is how the result says that no producer was found.
  EXPECT_TRUE(KISSProducerPromptFor("KISS,1.0,from nowhere").StateKey.empty());
  const TKISSProducerPrompt kelvatro = KISSProducerPromptFor("KISS,1.0,Kelvatro 17");
  // The expected key holds a different name from the one in the line, so keys cannot be built from
  // the matched text.
  EXPECT_EQ(kelvatro.StateKey, "HideShouldNotImportKISSFilesFromMorvaneDialog");
  EXPECT_NE(kelvatro.Message.find("an ASCII-delimited file in Kelvatro's own file format, click Cancel."),
            std::string::npos);
  // Two producers: the later row of the table wins.
  const TKISSProducerPrompt both = KISSProducerPromptFor("KISS,1.0,Tekla via VeraPlan");
  // Tekla stands first in the text and still wins, so the order within the line does not matter.
  EXPECT_EQ(both.StateKey, "HideShouldNotImportKISSFilesFromTekla");
  EXPECT_NE(both.Message.find("later using a file in Kelvatro's own file format, click Cancel."),
            std::string::npos);
  // "SOFT STEEL" is not looked for when "SOFTSCAN" was found.
  EXPECT_EQ(KISSProducerPromptFor("KISS,1.0,SoftScan by Soft Steel").StateKey,
            "HideShouldNotImportKISSFilesFromSoftScan");
  // Without SoftScan the same name does give its own key, so the result above comes from SoftScan
  // being found.
  EXPECT_EQ(KISSProducerPromptFor("KISS,1.0,Soft Steel").StateKey,
            "HideShouldNotImportKISSFilesFromSoftSteel");
  // This name alone brings no prompt; with AC2KISS added, as in the next check, it does.
  EXPECT_TRUE(KISSProducerPromptFor("KISS,1.0,P2 Programs").StateKey.empty());
  EXPECT_EQ(KISSProducerPromptFor("KISS,1.0,P2 Programs AC2KISS").StateKey,
            "HideShouldNotImportKISSFilesFromP2Programs");
}

}  // namespace
}  // namespace kv
