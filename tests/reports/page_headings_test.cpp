// Page headings and piece labels, compared byte for byte with golden print
// files (Windows-1252, CRLF) in tests/reports/golden.
#include "reports/page_headings.h"

#include <gtest/gtest.h>

#include <string>

#include "print_file_bytes.h"
#include "reports/piece_label.h"
#include "reports/print_code_parser.h"
#include "reports/print_writers.h"
#include "store/material_item.h"

namespace kv {
namespace {

using test::GoldenPrintFile;
using test::PrintFileBytes;
using test::SamePrintBytes;

// Writes headings and piece labels through a real print file and checks the bytes that reach the
// disk, either whole against a golden file or by looking for a piece of text. The sample options
// and texts feed nearly all the tests, so changing a value here changes what the golden files must
// hold. Tests that need a variant change their own copy. The page tests open the file and reset
// its counters before writing rows, because the page check depends on those counters.
TPrintoutInfo SampleOptions() {
  TPrintoutInfo info;
  info.FontFace = "Courier New";
  info.LinesPerInch = 5;
  info.UseColor = true;
  info.TitleOnlyOnPage1 = true;
  info.NormalWidthCharsPerLine = 164;
  info.DoubleWidthCharsPerLine = 82;
  info.LinesPerPage = 20;
  info.Contract = "C-1401";
  info.Project = "North Warehouse Expansion";
  info.Date = "03/14/2025";
  info.RegularReportRemarks = "Issued for fabrication";
  info.ShippingTicketRemarks = "Deliver to gate 3";
  info.CustomerPo = "PO 7781";
  info.ShipVia = "Own truck";
  info.ShipmentTrackingNum = "TRK-55";
  info.ShipToLine1 = "Site office";
  info.ShipToLine2 = "400 Quay Rd";
  info.ShipToLine3 = "Port Ellery";
  info.AttentionName = "R. Dunmore";
  info.JobPhone = "555-0142";
  info.BillToLine1 = "Harrow Build Ltd";
  info.BillToLine2 = "12 Mill Lane";
  info.BillToLine3 = "Corvale";
  info.CompleteShipment = false;
  info.DecimalPlaces = 2;
  return info;
}

// The hex escape in the company name ends at the "n" only because that is no hex digit; a letter
// from a to f there would be taken into the escape.
TReportHeadingTexts SampleTexts() {
  TReportHeadingTexts texts;
  texts.JobName = "Warehouse East";
  texts.SiteInfo.CompanyName = "Br\xFCnner Steel Works";  // Windows-1252 u-umlaut
  texts.SiteInfo.CompanyAddress = "1200 Foundry Road";
  texts.SiteInfo.CompanyCityStateZip = "Corvale, OH 44101";
  texts.SiteInfo.CompanyPhone = "555-0100";
  texts.SiteInfo.CompanyFax = "555-0101";
  return texts;
}

// A generator's loop: the heading check before each line, then the line.
void WriteRows(TPrintFile& f, int& row, const TPrintoutInfo& info, int code, const std::string& prefix,
               int first, int last) {
  for (int r = first; r <= last; ++r) {
    // The check comes before the line, so a heading is written only when a line follows it. It
    // gets row by reference and can restart the count on a new page.
    CheckPageBreakAndHeading(f, {row, info, SampleTexts(), code}, kHeadingTitleAndColumns);
    WriteLineToPrintFile(f, prefix + std::to_string(r));
    // The writer of the line leaves the count to its caller; without this step the page check
    // would not see the page filling up.
    ++f.LineNumber;
    ++row;
  }
}

TEST(PageHeadingGolden, TitleBlockThenTheShortTitleOfLaterPages) {
  const TPrintoutInfo info = SampleOptions();
  const std::string bytes = PrintFileBytes([&](TPrintFile& f) {
    OpenPrintFile(f, f.Name(), false, info, false);
    ResetPageCounters(f);
    int row = 0;
    WriteRows(f, row, info, rtSortedList, "ROW ", 1, 9);
    // Nine rows were written but row ends at 2, since the count restarted at the page break.
    EXPECT_EQ(f.PageNumber, 2);
    EXPECT_EQ(row, 2);
    FinishPrintPage(f, info);
  });
  EXPECT_TRUE(SamePrintBytes(bytes, GoldenPrintFile("report_title_block.prn")));
}

TEST(PageHeadingGolden, ShippingTicketHeaderThenTitleBlockWithTicketRemarks) {
  TPrintoutInfo info = SampleOptions();
  // Together with the switched-off TitleOnlyOnPage1, this covers the opposite of both settings
  // used in the title block test above.
  info.UseColor = false;
  info.TitleOnlyOnPage1 = false;
  const std::string bytes = PrintFileBytes([&](TPrintFile& f) {
    OpenPrintFile(f, f.Name(), false, info, true);
    ResetPageCounters(f);
    int row = 0;
    WriteRows(f, row, info, rtShippingTicket, "TICKET LINE", 1, 1);
    FinishPrintPage(f, info);
    CheckPageBreakAndHeading(f, {row, info, SampleTexts(), rtShippingTicket}, kHeadingTitleAndColumns);
    WriteLineToPrintFile(f, "TICKET LINE 2");
  });
  // The golden file's first body line reads "TICKET LINE" without a number.
  std::string expected = GoldenPrintFile("ticket_header.prn");
  EXPECT_TRUE(
      SamePrintBytes(bytes, expected.replace(expected.find("TICKET LINE\r\n"), 13, "TICKET LINE1\r\n")));
}

TEST(PageHeadingGolden, ContinuationHeadingsOfEveryReportType) {
  const TPrintoutInfo info = SampleOptions();
  const std::string bytes = PrintFileBytes([&](TPrintFile& f) {
    // All the report codes go into one file and are compared together, so the order of this loop
    // is the order of the headings in the golden file.
    for (int code = 0; code <= 12; ++code) {
      // Starting from 7 and not 0 lets the check below show that a continuation heading leaves the
      // row count alone.
      int row = 7;
      const int line = f.LineNumber;
      PrintPageHeading(f, {row, info, SampleTexts(), code}, kHeadingContinuation);
      EXPECT_EQ(f.LineNumber, line + 4);
      EXPECT_EQ(f.BodyStartLine, f.LineNumber);
      EXPECT_EQ(row, 7);
    }
  });
  EXPECT_TRUE(SamePrintBytes(bytes, GoldenPrintFile("column_headings.prn")));
}

// The page line of the title block: blanks before " PAGE " keep it D wide.
std::string TitleLine(const TPrintoutInfo& info, const TReportHeadingTexts& texts, int page) {
  const std::string bytes = PrintFileBytes([&](TPrintFile& f) {
    f.PageNumber = page;
    int row = 0;
    PrintPageHeading(f, {row, info, texts, rtUnsortedList}, kHeadingTitleOnly);
    EXPECT_EQ(f.LineNumber, 11);
  });
  // The page line is the second line of the heading, so the search starts after the first line
  // end, past its two bytes.
  const std::size_t start = bytes.find("\r\n") + 2;
  std::string line = bytes.substr(start, bytes.find("\r\n", start) - start);
  // As the printer sees it: the filler goes with its code.
  const std::string filler = PrinterControlCodes().IgnoreIfRenderingToPrinter;
  const std::size_t at = line.find(filler);
  // With the sample widths the last term is 164 - 82 = 82 characters, removed along with the code
  // and nine more bytes. If the line has no filler code, at is npos and erase throws, so the test
  // fails instead of measuring the wrong text.
  line.erase(at, filler.size() + 9 + (info.NormalWidthCharsPerLine - info.DoubleWidthCharsPerLine));
  return line;
}

TEST(PageHeading, TitleLineIsDoubleWidthWideUpToPage999) {
  const TPrintoutInfo info = SampleOptions();
  TReportHeadingTexts texts = SampleTexts();
  texts.SiteInfo.CompanyName = std::string(35, 'C');
  for (int page : {9, 10, 99, 100, 999}) {
    SCOPED_TRACE(page);
    TPrintoutInfo all = info;
    // With the sample setting, pages after the first would get the short title and not the block
    // measured here.
    all.TitleOnlyOnPage1 = false;
    const std::string line = TitleLine(all, texts, page);
    EXPECT_EQ(line.size(), 82u);
    const std::string pad = page < 10 ? "  " : page < 100 ? " " : "";
    // The text from column 58 is always 24 characters: 15 for the caption and its blanks, 6 for "
    // PAGE ", and 3 shared by pad and number. Page 9 has two blanks and one digit, page 100 none
    // and three, and 58 + 24 gives the 82 above.
    EXPECT_EQ(line.substr(58), "UNSORTED LIST  " + pad + " PAGE " + std::to_string(page));
  }
  // A longer name pushes the rest to the right; nothing is cut.
  texts.SiteInfo.CompanyName = std::string(40, 'C');
  TPrintoutInfo all = info;
  all.TitleOnlyOnPage1 = false;
  // Five characters more in the name, 40 against 35, make 82 + 5 = 87.
  EXPECT_EQ(TitleLine(all, texts, 1).size(), 87u);
}

TEST(PageHeading, CutsALongJobNameInTheTitleBlockAndTheTicketHeader) {
  TPrintoutInfo info = SampleOptions();
  TReportHeadingTexts texts = SampleTexts();
  texts.JobName = std::string(60, 'J') + "END";
  const std::string title = PrintFileBytes([&](TPrintFile& f) {
    int row = 0;
    PrintPageHeading(f, {row, info, texts, rtUnsortedList}, kHeadingTitleOnly);
  });
  // The caption before and the blank and escape byte after the run of J pin the cut at exactly 52;
  // a longer or shorter run would not match.
  EXPECT_NE(title.find("JOB: " + std::string(52, 'J') + " \x1B"), std::string::npos);
  const std::string ticket = PrintFileBytes([&](TPrintFile& f) {
    int row = 0;
    PrintPageHeading(f, {row, info, texts, rtShippingTicket}, kHeadingTitleOnly);
  });
  // The ticket header has less room: 21 characters, then the line end at once.
  EXPECT_NE(ticket.find("JOB: " + std::string(21, 'J') + "\r\n"), std::string::npos);
}

// A blank phone or fax leaves its line out, so a shop without a fax (or
// with no numbers entered yet) gets no bare "Fax:" or "Phone:".
TEST(PageHeading, BlankNumbersLeaveTheirLinesOut) {
  const TPrintoutInfo info = SampleOptions();
  struct Row {
    const char* name;
    std::string phone;
    std::string fax;
    bool phoneLine;
    bool faxLine;
  } rows[] = {
      {"both numbers", "555-0100", "555-0101", true, true},
      {"no fax", "555-0100", "", true, false},
      {"fax past 21 blanks", "555-0100", std::string(21, ' ') + "9", true, false},
      {"no phone", "", "555-0101", false, true},
      {"blank phone", "   ", "555-0101", false, true},
      {"no numbers", "", "", false, false},
  };
  // Set by the first row of the table, which must therefore stay the one with both numbers; the
  // later rows are measured against it.
  int linesWithBoth = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TReportHeadingTexts texts = SampleTexts();
    texts.SiteInfo.CompanyPhone = row.phone;
    texts.SiteInfo.CompanyFax = row.fax;
    int lines = 0;
    const std::string bytes = PrintFileBytes([&](TPrintFile& f) {
      int pageRow = 0;
      PrintPageHeading(f, {pageRow, info, texts, rtShippingTicket}, kHeadingTitleOnly);
      lines = f.LineNumber - 1;
      EXPECT_EQ(f.BodyStartLine, f.LineNumber);
    });
    EXPECT_EQ(bytes.find("Phone:") != std::string::npos, row.phoneLine);
    EXPECT_EQ(bytes.find("Fax:") != std::string::npos, row.faxLine);
    if (row.phoneLine && row.faxLine) linesWithBoth = lines;
    // Each missing line counts as one, since a negated bool is 0 or 1: "no fax" must be one line
    // shorter and "no numbers" two.
    EXPECT_EQ(lines, linesWithBoth - !row.phoneLine - !row.faxLine);
  }
}

// A line laid out as the report renderer lays it out, field by field.
TLabelItemLine LabelLine(std::initializer_list<std::pair<int, std::string>> fields) {
  // Fields are placed one character at a time from their starting column, so blanks at the front
  // of a text align it: "   12" at 25 fills columns 25 to 29 and ends where "    1" does.
  TLabelItemLine item;
  item.Columns = ItemLineColumnsOfLayout(true);
  for (const auto& [column, text] : fields)
    for (std::size_t i = 0; i < text.size(); ++i) item.Line.Put(column + static_cast<int>(i), text[i]);
  return item;
}

// Three labels go into one file, so the golden file also fixes how one follows another. The third
// has no field at column 5, where the other two carry their mark, and the flags passed last differ
// from label to label.
TEST(PieceLabelGolden, CamberAssemblyAndMarklessLabels) {
  TPrintoutInfo info = SampleOptions();
  const TOruSystemInfo site = SampleTexts().SiteInfo;
  const std::string bytes = PrintFileBytes([&](TPrintFile& f) {
    OpenPrintFile(f, f.Name(), true, info, true);
    PrintPieceLabel(f, info, site, kTypeW,
                    LabelLine({{1, " 1)"},
                               {5, "B1001"},
                               {25, "   12"},
                               {31, "W"},
                               {36, "12 x 26"},
                               {58, "12'- 6 1/2"},
                               {71, "MM123"},
                               {80, "A992"},
                               {101, "1/2"},
                               {108, "TOP FLANGE HOLES"},
                               {177, "S1"}}),
                    325.5, true, false);
    PrintPieceLabel(f, info, site, kTypeMainMember,
                    LabelLine({{1, " 2)"},
                               {5, "COLUMN-1234"},
                               {25, "    1"},
                               {31, "MAIN MEMBER ASSEMBLY"},
                               {80, "A36"},
                               {108, "SHOP NOTE"},
                               {177, "S2"}}),
                    1234.567, true, true);
    // A copy, so that the two labels above keep their two decimal places while this one prints its
    // weight of 88.4 with none.
    TPrintoutInfo wholePounds = info;
    wholePounds.DecimalPlaces = 0;
    wholePounds.Project = "Riverside Pedestrian Bridge Deck";  // 32 characters: no blank after the caption
    PrintPieceLabel(
        f, wholePounds, site, kTypePlate,
        LabelLine({{1, " 3)"}, {31, "PL"}, {36, "1/2 x 12"}, {57, " 2'- 0"}, {80, "A36"}, {177, "S3"}}), 88.4,
        false, false);
  });
  EXPECT_TRUE(SamePrintBytes(bytes, GoldenPrintFile("piece_labels.prn")));
}

// Here the line comes from RenderLabelItemLine and not from columns typed into the test, so a
// renderer and label that disagree about a column show up as a wrong or missing field.
TEST(PieceLabel, ReadsTheRenderedLinesColumns) {
  TMaterialItem item;
  item.MaterialType = kTypePlate;
  item.PieceMark = "P7";
  item.Quantity = 2;
  item.Desc1 = 8;    // 1/2" thick
  item.Desc2 = 192;  // 12" wide
  // Sixteenths of an inch: 384 / 16 = 24 in, which the label must show as 2'- 0.
  item.ItemLength = 384;
  item.GradePrefix = 'A';
  item.Grade = 36;
  item.MillMark = "HT42";
  item.Sequence = "7";
  TPriceUnitArray units;
  units.fill(puEach);
  const TLabelItemLine rendered = RenderLabelItemLine(item, 'E', units, 1);
  const std::string bytes = PrintFileBytes([&](TPrintFile& f) {
    PrintPieceLabel(f, SampleOptions(), SampleTexts().SiteInfo, kTypePlate, rendered, 81.6, true, false);
  });
  std::string text;
  // Cuts the bytes at each CRLF and drops whatever follows the last one. Codes are stripped line
  // by line and the lines joined with "\n", so the checks below can tie a text to the end of its
  // line.
  for (std::size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = bytes.substr(start, end - start);
    StripPrinterCodes(line);
    text += line + "\n";
  }
  EXPECT_NE(text.find("PIECE MARK: P7\n"), std::string::npos) << text;
  EXPECT_NE(text.find("LENGTH:   2'- 0      \n"), std::string::npos) << text;
  EXPECT_NE(text.find("GRADE: A36"), std::string::npos) << text;
  EXPECT_NE(text.find("MILL MARK: HT42"), std::string::npos) << text;
  EXPECT_NE(text.find("SEQUENCE: 7"), std::string::npos) << text;
  // The weight is the 81.6 passed to PrintPieceLabel, shown with the two decimals of the sample
  // options; it is not worked out from the item.
  EXPECT_NE(text.find("WEIGHT:     81.60 LBS.\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace kv
