// The report page: when it starts a new page, when a blank line is written,
// when a block moves to the next page, and where the body of a page begins.
#include "reports/report_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "print_file_bytes.h"
#include "reports/print_codes.h"
#include "reports/print_writers.h"

namespace kv {
namespace {

using test::PrintFileBytes;
using test::SamePrintBytes;

// A page of 20 lines whose heading ends at line 5, so its body is lines
// 6..20 (15 lines).
constexpr int kLinesPerPage = 20;
constexpr int kBodyStart = 6;

TPrintoutInfo PageOptions() {
  TPrintoutInfo info;
  info.NormalWidthCharsPerLine = 164;
  info.DoubleWidthCharsPerLine = 82;
  info.LinesPerPage = kLinesPerPage;
  info.TitleOnlyOnPage1 = true;  // a short title on later pages
  return info;
}

std::string EmptyLines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "\r\n";
  return lines;
}

std::string NewPageCode() { return PrinterControlCodes().StartNewPage; }

struct PageRuleCase {
  const char* name;
  int lineNumber;
  int bodyStart;
  std::function<bool(TReportPage&)> rule;  // true when the rule says it finished the page
  bool finished;
  std::string bytes;
  int lineAfter;
};

TEST(ReportPage, KeepsThePageRules) {
  const auto newPage = [](TReportPage& p) {
    p.NewPageUnlessAtTop();
    return false;
  };
  const auto blank = [](TReportPage& p) {
    p.BlankLine();
    return false;
  };
  const auto keep = [](int lines) { return [lines](TReportPage& p) { return p.KeepTogether(lines); }; };
  const auto keepBelow = [](int lines) {
    return [lines](TReportPage& p) { return p.KeepTogetherUnlessAtBodyStart(lines); };
  };
  const auto keepIfHeld = [](int lines) {
    return [lines](TReportPage& p) { return p.KeepTogetherIfPageHolds(lines); };
  };
  // Filling the page from line 10: its lines 10..20, then the code.
  const std::string finishFrom10 = EmptyLines(11) + NewPageCode();
  const PageRuleCase cases[] = {
      {"new page on a page with no line yet: nothing", 1, 1, newPage, false, "", 1},
      {"new page on a finished page with an older heading: nothing", 1, kBodyStart, newPage, false, "", 1},
      {"new page right under the heading: nothing", kBodyStart, kBodyStart, newPage, false, "", kBodyStart},
      {"new page under body lines", 10, kBodyStart, newPage, false, finishFrom10, 1},
      {"blank line within the body", 10, kBodyStart, blank, false, "\r\n", 11},
      {"blank line on the last line", kLinesPerPage, kBodyStart, blank, false, "\r\n", kLinesPerPage + 1},
      {"blank line right under the heading: dropped", kBodyStart, kBodyStart, blank, false, "", kBodyStart},
      {"blank line past the foot: dropped", kLinesPerPage + 1, kBodyStart, blank, false, "",
       kLinesPerPage + 1},
      {"block that just fits stays", 10, kBodyStart, keep(11), false, "", 10},
      {"block one line too long moves", 10, kBodyStart, keep(12), true, finishFrom10, 1},
      {"block too long under the heading moves anyway", kBodyStart, kBodyStart, keep(16), true,
       EmptyLines(15) + NewPageCode(), 1},
      {"unless at body start: moves from the body", 10, kBodyStart, keepBelow(12), true, finishFrom10, 1},
      {"unless at body start: stays under the heading", kBodyStart, kBodyStart, keepBelow(16), false, "",
       kBodyStart},
      {"if a page holds it: a block a body holds moves", 10, kBodyStart, keepIfHeld(15), true, finishFrom10,
       1},
      {"if a page holds it: a block longer than a body stays", 10, kBodyStart, keepIfHeld(16), false, "", 10},
      {"if a page holds it: stays under the heading", kBodyStart, kBodyStart, keepIfHeld(16), false, "",
       kBodyStart},
  };
  const TPrintoutInfo info = PageOptions();
  const TReportHeadingTexts texts{"JOB", {}};
  for (const PageRuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    int row = 7;
    bool finished = false;
    int line = 0, page = 0;
    const std::string bytes = PrintFileBytes([&](TPrintFile& f) {
      f.LineNumber = c.lineNumber;
      f.BodyStartLine = c.bodyStart;
      f.PageNumber = 3;
      TReportPage p(f, {row, info, texts, rtSortedList});
      finished = c.rule(p);
      line = f.LineNumber;
      page = f.PageNumber;
    });
    EXPECT_TRUE(SamePrintBytes(bytes, c.bytes));
    EXPECT_EQ(finished, c.finished);
    EXPECT_EQ(line, c.lineAfter);
    const bool pageTurned = bytes.find(NewPageCode()) != std::string::npos;
    EXPECT_EQ(page, pageTurned ? 4 : 3);
    EXPECT_EQ(row, 7);  // no heading was written
  }
}

TEST(ReportPage, TheFirstBodyLineFollowsEachHeading) {
  const TPrintoutInfo info = PageOptions();
  const TReportHeadingTexts texts{"JOB", {}};
  int row = 0;
  std::vector<bool> firstOfBody;
  std::vector<int> rowsBeforeLine;
  int bodyStart = 0, pages = 0;
  const std::string bytes = PrintFileBytes([&](TPrintFile& f) {
    f.PageNumber = 2;  // the short title: "PAGE n" and a blank line, then 3 lines of column headings
    TReportPage p(f, {row, info, texts, rtSortedList});
    for (int i = 1; i <= 40; ++i) {
      firstOfBody.push_back(p.BeginLine(kHeadingTitleAndColumns));
      rowsBeforeLine.push_back(row);
      if (i == 1) bodyStart = f.BodyStartLine;
      ++row;
      WriteToPrintFile(f, "L" + std::to_string(i));
      p.EndLine();
    }
    pages = f.PageNumber;
  });
  ASSERT_EQ(bodyStart, 6);
  // 15 body lines a page: lines 1, 16 and 31 open pages 2, 3 and 4.
  for (int i = 1; i <= 40; ++i) {
    SCOPED_TRACE(i);
    const bool opens = i == 1 || i == 16 || i == 31;
    EXPECT_EQ(firstOfBody[static_cast<std::size_t>(i - 1)], opens);
    if (opens) {
      EXPECT_EQ(rowsBeforeLine[static_cast<std::size_t>(i - 1)], 0);
    }
  }
  EXPECT_EQ(pages, 4);
  for (int n = 2; n <= 4; ++n) EXPECT_NE(bytes.find("PAGE " + std::to_string(n)), std::string::npos) << n;
  EXPECT_EQ(bytes.find("PAGE 5"), std::string::npos);
  // Each page but the last ends with the new-page code after its 20th line.
  std::size_t codes = 0;
  for (std::size_t at = bytes.find(NewPageCode()); at != std::string::npos;
       at = bytes.find(NewPageCode(), at + 1))
    ++codes;
  EXPECT_EQ(codes, 2u);
  EXPECT_NE(bytes.find("L15\r\n" + NewPageCode()), std::string::npos);
  EXPECT_NE(bytes.find("L30\r\n" + NewPageCode()), std::string::npos);
}

TEST(ReportPage, ABlankLineUnderANewHeadingIsDropped) {
  const TPrintoutInfo info = PageOptions();
  const TReportHeadingTexts texts{"JOB", {}};
  int row = 0;
  const std::string bytes = PrintFileBytes([&](TPrintFile& f) {
    f.PageNumber = 2;
    f.LineNumber = kLinesPerPage + 1;  // the last page is full
    TReportPage p(f, {row, info, texts, rtSortedList});
    p.BeginLine(kHeadingTitleAndColumns);
    p.BlankLine();
    WriteToPrintFile(f, "FIRST");
    p.EndLine();
    p.BlankLine();
    WriteToPrintFile(f, "SECOND");
    p.EndLine();
  });
  const std::size_t first = bytes.find("FIRST");
  ASSERT_NE(first, std::string::npos);
  // The heading's last line ends right before the first body line.
  EXPECT_EQ(bytes.substr(first - 2, 2), "\r\n");
  EXPECT_NE(bytes.substr(first - 4, 2), "\r\n");
  EXPECT_NE(bytes.find("FIRST\r\n\r\nSECOND\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kv
