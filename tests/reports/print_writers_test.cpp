// The print file's writers, its printer codes and their parser, the
// stripping of codes for the text file, and the page arithmetic.
#include "reports/print_writers.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "print_file_bytes.h"
#include "reports/page_headings.h"
#include "reports/print_code_parser.h"
#include "reports/print_codes.h"

namespace kv {
namespace {

using test::PrintFileBytes;
using test::SamePrintBytes;

// A std::string, so that + joins it to the literals below. It also keeps the escape byte apart
// from the keyword: in one literal, "\x1BFACE" would read F, A, C and E as further hex digits of
// the escape.
const std::string kEsc = "\x1B";

// One table of these serves two tests: the first compares what write puts out with bytes, the
// second runs the same write on a cancelled file and expects nothing from it.
struct WriterCase {
  const char* name;
  std::function<void(TPrintFile&)> write;
  std::string bytes;
};

// The two widths differ so that the CPL codes show which one a switch took. The 20 lines are the
// page length on which the page tests below count.
TPrintoutInfo WidthOptions() {
  TPrintoutInfo info;
  info.NormalWidthCharsPerLine = 164;
  info.DoubleWidthCharsPerLine = 82;
  info.LinesPerPage = 20;
  return info;
}

std::vector<WriterCase> WriterCases() {
  // Static because the lambdas run after this function has returned. They can also name it without
  // capturing it, which a local of automatic storage would not allow.
  static const TPrintoutInfo info = WidthOptions();
  return {
      {"text and line",
       [](TPrintFile& f) {
         // Two calls make one line: the plain writer adds nothing after its text, and the line
         // writer ends with CR LF.
         WriteToPrintFile(f, "AB");
         WriteLineToPrintFile(f, "CD");
       },
       "ABCD\r\n"},
      {"chars",
       [](TPrintFile& f) {
         // A byte above 0x7F must come out as that one byte, not widened to a two-byte UTF-8
         // sequence.
         WriteCharToPrintFile(f, '\xE9');
         WriteCharLineToPrintFile(f, 'x');
       },
       "\xE9x\r\n"},
      {"integer wider than its width", [](TPrintFile& f) { WriteIntegerToPrintFile(f, 12, 1); }, "12"},
      {"integer right-justified", [](TPrintFile& f) { WriteIntegerToPrintFile(f, 7, 4); }, "   7"},
      {"integer zero", [](TPrintFile& f) { WriteIntegerLineToPrintFile(f, 0, 3); }, "  0\r\n"},
      {"real rounded half up", [](TPrintFile& f) { WriteRealToPrintFile(f, 2.345, 8, 2); }, "    2.35"},
      {"real without decimals keeps its point",
       [](TPrintFile& f) { WriteRealLineToPrintFile(f, 88.4, 5, 0); }, "  88.\r\n"},
      // A field wider than the line writer's 12 digits still gets its full width.
      {"real in a wide field", [](TPrintFile& f) { WriteRealToPrintFile(f, 1234.5, 16, 2); },
       "         1234.50"},
      {"negative real", [](TPrintFile& f) { WriteRealToPrintFile(f, -2.345, 8, 2); }, "   -2.35"},
      {"negative real below one keeps its sign", [](TPrintFile& f) { WriteRealToPrintFile(f, -0.5, 6, 2); },
       " -0.50"},
      {"negative real that rounds to zero", [](TPrintFile& f) { WriteRealToPrintFile(f, -0.001, 5, 2); },
       " 0.00"},
      {"money", [](TPrintFile& f) { WriteMoneyToPrintFile(f, 12.5, 8, 2); }, "  $12.50"},
      {"money filling its width", [](TPrintFile& f) { WriteMoneyToPrintFile(f, 12345.5, 8, 2); }, "12345.50"},
      {"fixed-column line",
       [](TPrintFile& f) {
         // Columns count from 1, and the last argument is how many of them are written. A in
         // column 1 and B in column 4 of 5 give "A  B ", with blanks in the columns nobody filled.
         RenderedLine line;
         line.Put(1, 'A');
         line.Put(4, 'B');
         WriteCharsToPrintFile(f, line, 5);
       },
       "A  B "},
      {"face with text", [](TPrintFile& f) { WriteFontFaceCode(f, "Courier New"); },
       kEsc + "FACE              11Courier New"},
      {"ignore-if-printing text", [](TPrintFile& f) { WriteIgnoreIfPrintingText(f, "***"); },
       kEsc + "IGNRIFPRINT        3***"},
      {"weight 650", [](TPrintFile& f) { SwitchToBoldWeight(f); }, kEsc + "WEIGHT           650"},
      {"widths from the options",
       [](TPrintFile& f) {
         // The order of the calls is the order of the codes: 82 comes first, then 164, both
         // right-justified in nine characters after the padded keyword.
         SwitchToDoubleWidth(f, info);
         SwitchToNormalWidth(f, info);
       },
       kEsc + "CPL               82" + kEsc + "CPL              164"},
      {"number codes",
       [](TPrintFile& f) {
         // A number code is 21 bytes: the escape, the keyword padded to eleven characters, and the
         // number right-justified in nine. LPI with 5 therefore has eight blanks of keyword
         // padding and eight more before the digit. A minus sign takes a place in the field, as
         // the -1 shows.
         WriteLinesPerInchCode(f, 5);
         WriteCharsPerInchCode(f, 10);
         WriteColorCode(f, 255);
         WriteBrushColorCode(f, -1);
       },
       kEsc + "LPI                5" + kEsc + "CPI               10" + kEsc + "COLOR            255" + kEsc +
           "BRUSHCOLOR        -1"},
  };
}

TEST(PrintWriters, WriteTheirBytes) {
  for (const WriterCase& c : WriterCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SamePrintBytes(PrintFileBytes(c.write), c.bytes));
  }
}

// Reuses the whole writer table and adds the two calls that end a line and a page, so a writer
// that ignores the cancelled state shows up under its case name.
TEST(PrintWriters, WriteNothingOnceCancelled) {
  for (const WriterCase& c : WriterCases()) {
    SCOPED_TRACE(c.name);
    const std::string bytes = PrintFileBytes([&](TPrintFile& f) {
      WriteToPrintFile(f, "before");
      // Flushed before the cancel, so the expected result is exactly the text written while
      // printing was still allowed.
      f.Flush();
      f.SetCancelPrinting();
      c.write(f);
      EndPrintFileLine(f);
      FinishPrintPage(f, WidthOptions());
    });
    EXPECT_EQ(bytes, "before");
  }
}

// The field holds nine characters, sign included. -12345678 just fits with its sign, while
// -123456789 needs ten and is refused, as is 1000000000. A longer number would shift everything
// the parser reads after it.
TEST(PrintWriters, RefuseANumberThatWouldOverflowItsField) {
  EXPECT_EQ(CodeNumberField(999999999), "999999999");
  EXPECT_EQ(CodeNumberField(-12345678), "-12345678");
  EXPECT_THROW(CodeNumberField(-123456789), std::out_of_range);
  EXPECT_THROW(CodeNumberField(1000000000), std::out_of_range);
}

TEST(PrinterCodes, AreTwelveCharactersAndKnowTheirKeywords) {
  const TPseudoPrinterControlCodes& p = PrinterControlCodes();
  const TEpsonPrinterControlCodes& e = EpsonControlCodes();
  // A sample from both code sets. The fixed size of twelve, the escape and eleven more, is what
  // lets a reader step over a code, even one whose keyword it does not know.
  for (const std::string* code :
       {&p.IgnoreIfRenderingToPrinter, &p.SetFontFace, &p.StartNewPage, &p.StopStrikeout, &e.StopCompressed,
        &e.CancelPerfSkip, &e.StopLetterQuality}) {
    EXPECT_EQ(code->size(), 12u);
    EXPECT_EQ((*code)[0], '\x1B');
  }
  // This keyword fills all eleven places, so it carries no padding blanks.
  EXPECT_EQ(e.CancelPerfSkip, kEsc + "PERFSKIPOFF");
  EXPECT_EQ(e.StartUnderline, p.StartUnderline);
  // The explicit length of 3 matters for the stop sequence on the next line: its last byte is
  // zero, and without a length the string would end after two bytes.
  EXPECT_EQ(EpsonEscapeSequences().StartLetterQuality, std::string("\x1B\x78\x01", 3));
  EXPECT_EQ(EpsonEscapeSequences().StopLetterQuality, std::string("\x1B\x78\x00", 3));
  EXPECT_EQ(PrintCodeOfKeyword("COMPRESSOFF"), TPrintCode::StopCompressed);
  // The padding after a keyword is ignored, but the rest must match in full: "WEIGHTY" begins with
  // a known keyword and is still Unknown.
  EXPECT_EQ(PrintCodeOfKeyword("WEIGHT     "), TPrintCode::SetFontWeight);
  EXPECT_EQ(PrintCodeOfKeyword("WEIGHTY"), TPrintCode::Unknown);
}

struct StripCase {
  const char* name;
  std::string line;
  std::string stripped;
};

TEST(StripPrinterCodes, LeavesThePlainText) {
  // The number of a face code is the length of the name that follows it, here 11. Stripping has to
  // remove the name too, or it would turn up in the text file.
  const std::string face = kEsc + "FACE              11Courier New";
  const std::string opening = face + kEsc + "COLOR              0" + kEsc + "WEIGHT           650" + kEsc +
                              "LPI                5" + kEsc + "CPL              164";
  // Two codes carry text and differ: a face name is dropped, ignore-if-printing text is kept.
  // Lengths that run past the line, such as 50 with seven characters left, end at the line's end.
  // In the case of a code inside kept text, the 12 counted characters are themselves an underline
  // code, so they go as well and "Z" remains.
  const StripCase cases[] = {
      {"no code", "PLAIN  TEXT  ", "PLAIN  TEXT  "},
      {"opening codes before the first heading line", opening + "HEADING", "HEADING"},
      {"perforation code before the face", kEsc + "PERFSKIPOFF" + opening + "HEADING", "HEADING"},
      {"face, underline pair and text", face + kEsc + "UNDON      " + "TEXT" + kEsc + "UNDOFF     ", "TEXT"},
      {"ignore-if-printing text is kept", "A" + kEsc + "IGNRIFPRINT        3***B", "A***B"},
      {"dot-matrix codes", kEsc + "DOUBLEON   " + "B1001" + kEsc + "DOUBLEOFF  ", "B1001"},
      {"unknown keyword takes twelve characters", kEsc + "SOMETHING  X", "X"},
      {"code cut by the line end", "A" + kEsc + "UND", "A"},
      {"face longer than the line", kEsc + "FACE              50Courier", ""},
      {"code inside kept text", kEsc + "IGNRIFPRINT       12" + kEsc + "UNDON      " + "Z", "Z"},
      {"empty kept text", kEsc + "IGNRIFPRINT        0", ""},
  };
  for (const StripCase& c : cases) {
    SCOPED_TRACE(c.name);
    // StripPrinterCodes works in place, so it gets a copy of the constant case.
    std::string line = c.line;
    StripPrinterCodes(line);
    EXPECT_EQ(line, c.stripped);
  }
}

TEST(PrintLineParser, ReadsTextRunsAndCodesWithTheirArguments) {
  const std::string line =
      "AB" + kEsc + "WEIGHT           650" + kEsc + "FACE               3Xyz" + kEsc + "NEWPAGE    " + "CD";
  TPrintLineParser parser(line);
  // One token is reused for all calls. Next overwrites it and returns false once the line is used
  // up, so the checks must follow the order of the line.
  TPrintToken t;
  ASSERT_TRUE(parser.Next(t));
  EXPECT_EQ(t.kind, TPrintToken::Kind::Text);
  EXPECT_EQ(t.text, "AB");
  ASSERT_TRUE(parser.Next(t));
  EXPECT_EQ(t.code, TPrintCode::SetFontWeight);
  EXPECT_EQ(t.number, 650);
  ASSERT_TRUE(parser.Next(t));
  EXPECT_EQ(t.code, TPrintCode::SetFontFace);
  // The length 3 takes in exactly "Xyz". Had the parser taken more or less, the next token would
  // not be the NEWPAGE code.
  EXPECT_EQ(t.text, "Xyz");
  ASSERT_TRUE(parser.Next(t));
  EXPECT_EQ(t.code, TPrintCode::StartNewPage);
  EXPECT_EQ(t.argument, TCodeArgument::None);
  ASSERT_TRUE(parser.Next(t));
  EXPECT_EQ(t.text, "CD");
  EXPECT_FALSE(parser.Next(t));
}

TEST(PrintLineParser, MarksDamagedCodesAndGoesOn) {
  // The argument is nine characters wide but holds "x5", which is no number. The code is still
  // recognised and marked as not well formed, and its whole field is consumed, so the text resumes
  // at "AFTER".
  const std::string line = kEsc + "LPI        " + "   x5    " + "AFTER";
  TPrintLineParser parser(line);
  TPrintToken t;
  ASSERT_TRUE(parser.Next(t));
  EXPECT_EQ(t.code, TPrintCode::SetLinesPerInch);
  EXPECT_FALSE(t.wellFormed);
  ASSERT_TRUE(parser.Next(t));
  EXPECT_EQ(t.text, "AFTER");
  EXPECT_FALSE(parser.Next(t));
}

// The page arithmetic, on a page of 20 lines.
struct PageCase {
  const char* name;
  int lineNumber;
  std::string bytes;
};

TEST(FinishPrintPage, FillsThePageAndStartsTheNext) {
  const std::string newPage = kEsc + "NEWPAGE    ";
  std::string three;
  for (int i = 0; i < 3; ++i) three += "\r\n";
  const PageCase cases[] = {
      {"first line: nothing", 1, ""},
      {"line 18: three empty lines", 18, three + newPage},
      {"last line: one empty line", 20, "\r\n" + newPage},
      {"one past the last line: the code alone", 21, newPage},
      {"well past the page: the code alone", 40, newPage},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Copied out inside the callback, because the file it belongs to is not available after
    // PrintFileBytes returns.
    int page = 0;
    const std::string bytes = PrintFileBytes([&](TPrintFile& f) {
      f.LineNumber = c.lineNumber;
      f.PageNumber = 4;
      FinishPrintPage(f, WidthOptions());
      EXPECT_EQ(f.LineNumber, 1);
      page = f.PageNumber;
    });
    EXPECT_TRUE(SamePrintBytes(bytes, c.bytes));
    EXPECT_EQ(page, 5);
  }
}

TEST(CheckPageBreakAndHeading, HeadsTheFirstLineAndBreaksOnlyPastTheLast) {
  TPrintoutInfo info = WidthOptions();
  // With the title on page 1 only, pages 2 and 3 get the short title, on which the line count of 6
  // below depends.
  info.TitleOnlyOnPage1 = true;
  const TReportHeadingTexts texts{"JOB", {}};
  // A line number of 20 means the last line is still free, so there is no break. At 21 the page is
  // full: page 2 is finished, and the heading goes on page 3.
  struct Case {
    const char* name;
    int lineNumber;
    bool headed;
    int pageAfter;
  } cases[] = {
      {"first line of page 2", 1, true, 2},
      {"last line", 20, false, 2},
      {"one past the last line", 21, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Not zero, so that the reset to 0 after a heading can be told from a row left alone.
    int row = 9;
    int line = 0, page = 0, body = 0;
    const std::string bytes = PrintFileBytes([&](TPrintFile& f) {
      f.LineNumber = c.lineNumber;
      f.PageNumber = 2;
      CheckPageBreakAndHeading(f, {row, info, texts, rtSortedList}, kHeadingTitleAndColumns);
      line = f.LineNumber;
      page = f.PageNumber;
      body = f.BodyStartLine;
    });
    EXPECT_EQ(page, c.pageAfter);
    if (c.headed) {
      // The short title (two lines) and the column headings (three).
      EXPECT_EQ(line, 6);
      EXPECT_EQ(body, 6);
      EXPECT_EQ(row, 0);
      // The heading must carry the number of the page it stands on, so after a break it shows 3
      // and not 2.
      EXPECT_NE(bytes.find("PAGE " + std::to_string(c.pageAfter)), std::string::npos);
    } else {
      EXPECT_EQ(bytes, "");
      EXPECT_EQ(line, 20);
      EXPECT_EQ(row, 9);
    }
  }
}

}  // namespace
}  // namespace kv
