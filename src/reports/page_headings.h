#pragma once
// The heading at the top of every report page: the title block (the shop's
// name, the report's title and page number, job, contract, project, date and
// remarks, framed by rows of asterisks in wide print) or, on the first page
// of a shipping ticket, the ticket header, followed by the report type's
// column headings. Generators never write headings themselves: their report
// page (report_page.h) checks for one before each line or block.
//
// Title lines are written in double width (D characters, the options'
// DoubleWidthCharsPerLine) and carry N - D characters of filler in
// ignore-if-printing codes (N the normal width): the preview and the text
// file, which do not act on width codes, then show title lines as wide as
// the page, and the printer and PDF skip the filler.
#include <string>

#include "reports/print_file.h"
#include "reports/printout_info.h"
#include "store/store_types.h"

namespace kv {

// What a heading prints besides the printout options.
struct TReportHeadingTexts {
  std::string JobName;      // the open job's name
  TOruSystemInfo SiteInfo;  // the shop's name and address
};

// Report types: they choose the page title and the column headings.
enum TReportTypeCode : int {
  rtPlateNesting = 0,  // continuation headings of the plate-nesting report only
  rtUnsortedList = 1,
  rtSortedList = 2,
  rtNestedList = 3,
  rtShippingList = 4,
  rtEstimatingList = 5,
  rtShippingEstimatingList = 6,
  rtShippingTicket = 7,
  rtMasterShipper = 8,
  rtMasterShipperEstimating = 9,
  rtMasterShipperMembers = 10,
  rtShippingStatus = 11,
  rtShortageReport = 12,
};

// Heading styles.
constexpr int kHeadingTitleAndColumns = 1;
constexpr int kHeadingTitleOnly = 2;
constexpr int kHeadingContinuation = 3;  // an empty line and the column headings

// The 15-character title of a report type (blanks for code 0).
std::string ReportTitleOfCode(int reportTypeCode);

// What every heading of one report run prints with: the options, the
// texts, the report type, and the row count of the page's item lines, which
// every title heading (styles 1 and 2) starts again from 0.
struct TPageHeadingContext {
  int& PageRowNumber;
  const TPrintoutInfo& Info;
  const TReportHeadingTexts& Texts;
  int ReportTypeCode;
};

// Writes the heading of the page that begins at f.LineNumber 1; styles 1 and
// 2 start the page's row count again, style 3 leaves it. LineNumber counts
// every line written; on return BodyStartLine is LineNumber.
void PrintPageHeading(TPrintFile& f, const TPageHeadingContext& heading, int headingStyle);

// When the page is full (LinesPerPage < LineNumber) finishes it; then, at
// the first line of a page, writes the page heading.
void CheckPageBreakAndHeading(TPrintFile& f, const TPageHeadingContext& heading, int headingStyle);

}  // namespace kv
