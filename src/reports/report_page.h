#pragma once
// The page a report generator writes its body on, and the one owner of the
// rules every report keeps: the heading at the first line of each page, a
// new page only when something stands on this one, a blank line only
// within a page, and a block of lines kept together on one page. The
// counters stay in the print file (print_file.h), where the headings and
// labels keep them too; the page only reads and moves them.
//
// Lines count from 1; a page holds the options' LinesPerPage lines, the
// first of its body is the print file's BodyStartLine (set by the heading).
// Nothing here raises: writes go through the print writers.
#include "reports/page_headings.h"
#include "reports/print_file.h"
#include "reports/printout_info.h"

namespace kv {

class TReportPage {
 public:
  TReportPage(TPrintFile& file, const TPageHeadingContext& heading) : file_(file), heading_(heading) {}

  TPrintFile& File() const { return file_; }
  const TPrintoutInfo& Info() const { return heading_.Info; }
  const TPageHeadingContext& Heading() const { return heading_; }
  // The row count of the page's item lines; every title heading sets it to 0.
  int& RowNumber() const { return heading_.PageRowNumber; }

  int LinesLeft() const { return heading_.Info.LinesPerPage - file_.LineNumber + 1; }
  bool Fits(int lines) const { return LinesLeft() >= lines; }
  // Past the page's last line: the next line needs a new page.
  bool Full() const { return LinesLeft() < 1; }
  // The next line is the first under the page's heading.
  bool AtBodyStart() const { return file_.LineNumber == file_.BodyStartLine; }
  // A page body with a heading like this page's holds that many lines.
  bool BodyHolds(int lines) const { return heading_.Info.LinesPerPage - file_.BodyStartLine + 1 >= lines; }

  // Before a line of the body: a full page is finished, and the first line
  // of a page gets the heading in headingStyle. True when the line is the
  // first of the page's body, where a generator repeats its caption.
  bool BeginLine(int headingStyle);

  // CR LF, counted.
  void EndLine();
  // A separating blank line: none past the foot of a page, none right
  // under its heading.
  void BlankLine();

  // Fills the page and starts the next (print_writers.h).
  void FinishPage();
  // A new page unless nothing stands on this one yet, heading aside.
  void NewPageUnlessAtTop();
  // Each finishes the page when the next `lines` lines do not fit on it, and
  // says so; the caller then begins the new page.
  //  KeepTogether: always.
  //  KeepTogetherUnlessAtBodyStart: not right under a heading, where the next
  //  page would hold no more.
  //  KeepTogetherIfPageHolds: neither there, nor for a block longer than a
  //  page body, which is split whatever page it starts on.
  bool KeepTogether(int lines);
  bool KeepTogetherUnlessAtBodyStart(int lines);
  bool KeepTogetherIfPageHolds(int lines);

 private:
  TPrintFile& file_;
  TPageHeadingContext heading_;
};

}  // namespace kv
