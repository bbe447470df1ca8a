/*
 * Moves the print file's line counter and finishes its pages, so that every question about the
 * room on a page is answered from that one counter.
 */
#include "reports/report_page.h"

#include "reports/print_writers.h"

namespace kv {

bool TReportPage::BeginLine(int headingStyle) {
  CheckPageBreakAndHeading(file_, heading_, headingStyle);
  return AtBodyStart();
}

void TReportPage::EndLine() {
  EndPrintFileLine(file_);
  ++file_.LineNumber;
}

void TReportPage::BlankLine() {
  if (!Full() && !AtBodyStart()) EndLine();
}

void TReportPage::FinishPage() { FinishPrintPage(file_, heading_.Info); }

void TReportPage::NewPageUnlessAtTop() {
  if (file_.LineNumber > 1 && !AtBodyStart()) FinishPage();
}

bool TReportPage::KeepTogether(int lines) {
  if (Fits(lines)) return false;
  FinishPage();
  return true;
}

bool TReportPage::KeepTogetherUnlessAtBodyStart(int lines) { return !AtBodyStart() && KeepTogether(lines); }

bool TReportPage::KeepTogetherIfPageHolds(int lines) {
  return !AtBodyStart() && BodyHolds(lines) && KeepTogether(lines);
}

}  // namespace kv
