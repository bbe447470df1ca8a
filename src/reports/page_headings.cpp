#include "reports/page_headings.h"

#include <string_view>

#include "reports/blank_text.h"
#include "reports/column_headings.h"
#include "reports/print_codes.h"
#include "reports/print_writers.h"

namespace kv {
namespace {

int Length(const std::string& s) { return static_cast<int>(s.size()); }

// Writes heading lines and counts them on the page.
class HeadingWriter {
 public:
  HeadingWriter(TPrintFile& f, const TPrintoutInfo& info) : f_(f), info_(info) {}

  // Leaves the line open; Line or End must follow before the count moves.
  void Text(std::string_view s) { WriteToPrintFile(f_, s); }
  void Page() { WriteIntegerToPrintFile(f_, f_.PageNumber, 1); }
  void End() {
    EndPrintFileLine(f_);
    ++f_.LineNumber;
  }
  void Line(std::string_view s) {
    Text(s);
    End();
  }
  // Centres on column 45: a text of 20 characters gets 35 blanks before it. Half of an odd length
  // is cut, so 21 characters get 35 as well.
  void Centered(const std::string& s) { Line(Blanks(45 - Length(s) / 2) + s); }

  int Normal() const { return info_.NormalWidthCharsPerLine; }
  int Double() const { return info_.DoubleWidthCharsPerLine; }
  void NormalWidth() { SwitchToNormalWidth(f_, info_); }
  void DoubleWidth() { SwitchToDoubleWidth(f_, info_); }
  // The filler that the preview and the text file show in place of the
  // width a double-width line gains on paper.
  void FillerBlanks() { WriteIgnoreIfPrintingText(f_, Blanks(Normal() - Double())); }
  void FillerStars() {
    // The difference is tested first because std::string takes an unsigned count, and a negative
    // one would turn into a huge length.
    WriteIgnoreIfPrintingText(f_, std::string(Normal() > Double() ? Normal() - Double() : 0, '*'));
  }
  std::string Stars() const { return std::string(Double() > 0 ? Double() : 0, '*'); }

  TPrintFile& File() { return f_; }

 private:
  TPrintFile& f_;
  const TPrintoutInfo& info_;
};

// Adds three to LineNumber. Underlining runs through the whole second heading line, and the stop
// code sits on a line of its own that shows as empty.
void PrintColumnHeadings(HeadingWriter& w, int code) {
  const TColumnHeadingLines lines = ColumnHeadingLinesOfCode(code);
  w.Line(lines.First);
  w.Text(PrinterControlCodes().StartUnderline);
  w.Line(lines.Second);
  w.Line(PrinterControlCodes().StopUnderline);
}

void PrintContinuationHeading(HeadingWriter& w, int code) {
  w.End();
  PrintColumnHeadings(w, code);
}

void PrintTitleBlock(HeadingWriter& w, const TPrintoutInfo& info, const TReportHeadingTexts& texts, int code,
                     const std::string& remarks) {
  TPrintFile& f = w.File();
  // The short form for later pages is two lines, the underlined page number and an empty one; code
  // and remarks are not used.
  if (f.PageNumber > 1 && info.TitleOnlyOnPage1) {
    w.DoubleWidth();
    w.Text(PrinterControlCodes().StartUnderline);
    w.Text("PAGE ");
    w.Page();
    w.Text(PrinterControlCodes().StopUnderline);
    w.End();
    w.NormalWidth();
    w.End();
    return;
  }
  const int d = w.Double();
  w.FillerStars();
  w.DoubleWidth();
  w.Line(w.Stars());

  const std::string& company = texts.SiteInfo.CompanyName;
  // The fixed parts add up to 59: 35 for the name, 15 for the title, 6 for " PAGE " and 3 for the
  // padded number. With d = 82 the gap is 23 and the line fills 82. A name over 35 characters
  // pushes the title to the right.
  w.Text(company + Blanks(35 - Length(company)) + Blanks(d - 59));
  w.FillerBlanks();
  w.Text(ReportTitleOfCode(code));
  // Pads the page number to three places, so that the line's width is the same for pages 1 to 999.
  w.Text(f.PageNumber < 10 ? "  " : f.PageNumber < 100 ? " " : "");
  w.Text(" PAGE ");
  w.Page();
  w.End();
  w.End();

  // With d = 82 the job name is cut to 52 characters, which leaves one blank before CONTRACT. When
  // d is 30 or less nothing of the name is kept; a negative count cast to size_t would keep all of
  // it.
  const std::string job = texts.JobName.substr(0, static_cast<std::size_t>(d - 30 > 0 ? d - 30 : 0));
  w.Text("JOB: " + job + Blanks(d - Length(job) - 29));
  w.FillerBlanks();
  w.Line("CONTRACT: " + info.Contract);
  w.End();

  // The 33 is the job line's 29 plus the four letters by which "PROJECT: " is longer than "JOB: ",
  // so DATE and CONTRACT both start after d - 24 characters. The project is not cut, so a long one
  // moves the date.
  w.Text("PROJECT: " + info.Project + Blanks(d - Length(info.Project) - 33));
  w.FillerBlanks();
  w.Line("DATE: " + info.Date);
  w.End();

  w.Text("REMARKS: " + remarks);
  w.FillerBlanks();
  w.End();

  w.FillerStars();
  w.Line(w.Stars());
  // The column headings that may follow are written at normal width, so the switch back must come
  // before them.
  w.NormalWidth();
  w.End();
}

// "Blanks to a width": the width less the value just written, none when
// the value fills it.
std::string PaddedTo(const std::string& value, int width) { return value + Blanks(width - Length(value)); }

// A phone or fax number counts when any of its first 21 characters is not
// a blank.
bool NumberGiven(const std::string& number) {
  // A number that is empty, or blank in its first 21 characters, gives npos and so false.
  return number.substr(0, 21).find_first_not_of(' ') != std::string::npos;
}

// Laid out by hand in two halves, with the right one starting after 54 characters. Each left
// caption and its padding width add up to that, such as 15 + 39 for the date and 9 + 45 for the
// project. A changed caption needs its width changed too, and a value longer than its width shifts
// the right half.
void PrintShippingTicketHeader(HeadingWriter& w, const TPrintoutInfo& info,
                               const TReportHeadingTexts& texts) {
  const TOruSystemInfo& site = texts.SiteInfo;
  w.Centered(site.CompanyName);
  w.Centered(site.CompanyAddress);
  w.Centered(site.CompanyCityStateZip);
  // A number line only for a number: a bare "Phone:" on a letterhead reads
  // as a fault.
  if (NumberGiven(site.CompanyPhone)) w.Centered("Phone: " + site.CompanyPhone);
  if (NumberGiven(site.CompanyFax)) w.Centered("Fax: " + site.CompanyFax);
  w.End();
  w.Centered("***** SHIPPING TICKET *****");
  w.End();
  w.End();

  w.Text("SHIPPING DATE: " + PaddedTo(info.Date, 39) + "PAGE ");
  w.Page();
  w.End();
  w.End();
  w.Line("PROJECT: " + PaddedTo(info.Project, 45) + "JOB: " + texts.JobName.substr(0, 21));
  w.End();
  w.Line("CONTRACT # " + PaddedTo(info.Contract, 43) + "CUST. PO # " + info.CustomerPo);
  w.End();
  w.Line("SHIP VIA: " + PaddedTo(info.ShipVia, 44) + "TRACKING # " + info.ShipmentTrackingNum);
  w.End();
  w.Line("SHIP TO:   " + PaddedTo(info.ShipToLine1, 43) + "BILL TO:  " + info.BillToLine1);
  // Eleven blanks stand under "SHIP TO:   " and ten under "BILL TO:  ", so the address lines stay
  // aligned.
  w.Line(Blanks(11) + PaddedTo(info.ShipToLine2, 43) + Blanks(10) + info.BillToLine2);
  w.Line(Blanks(11) + PaddedTo(info.ShipToLine3, 43) + Blanks(10) + info.BillToLine3);
  w.Line("ATTN:      " + info.AttentionName);
  w.Line("JOB PHONE: " + info.JobPhone);
  w.End();
  // Both boxes come from one flag, so exactly one of them carries the X.
  w.Line(std::string("COMPLETE SHIPMENT: [") + (info.CompleteShipment ? "X]" : " ]") + Blanks(32) +
         "PARTIAL SHIPMENT: [" + (info.CompleteShipment ? " ]" : "X]"));
  w.End();
  w.Line("REMARKS: " + info.ShippingTicketRemarks);
  w.FillerStars();
  w.DoubleWidth();
  w.Line(w.Stars());
  w.NormalWidth();
  w.End();
  w.End();
}

}  // namespace

// Short titles are padded to 15 characters because the title line's gap is worked out from that
// width.
std::string ReportTitleOfCode(int code) {
  switch (code) {
    case 1:
      return "UNSORTED LIST  ";
    case 2:
      return "SORTED LIST    ";
    case 3:
      return "NESTED LIST    ";
    case 4:
      return "SHIPPING LIST  ";
    case 5:
    case 6:
      return "ESTIMATING LIST";
    case 7:
      return "SHIPPING TICKET";
    case 8:
    case 9:
    case 10:
      return "MASTER SHIPPER ";
    case 11:
      return "SHIPPING STATUS";
    case 12:
      return "SHORTAGE REPORT";
    default:
      return std::string(15, ' ');
  }
}

void PrintPageHeading(TPrintFile& f, const TPageHeadingContext& heading, int headingStyle) {
  const TPrintoutInfo& info = heading.Info;
  const int code = heading.ReportTypeCode;
  HeadingWriter w(f, info);
  if (headingStyle == kHeadingContinuation) {
    PrintContinuationHeading(w, code);
  } else {
    // PageRowNumber is a reference, so this resets the caller's own counter even though heading is
    // const.
    heading.PageRowNumber = 0;
    f.LineNumber = 1;
    // Later pages of a ticket get the ordinary title block, but with the ticket's remarks.
    if (code == rtShippingTicket && f.PageNumber == 1)
      PrintShippingTicketHeader(w, info, heading.Texts);
    else
      PrintTitleBlock(w, info, heading.Texts, code,
                      code == rtShippingTicket ? info.ShippingTicketRemarks : info.RegularReportRemarks);
    if (headingStyle == kHeadingTitleAndColumns) PrintColumnHeadings(w, code);
  }
  f.BodyStartLine = f.LineNumber;
}

void CheckPageBreakAndHeading(TPrintFile& f, const TPageHeadingContext& heading, int headingStyle) {
  if (heading.Info.LinesPerPage < f.LineNumber) FinishPrintPage(f, heading.Info);
  if (f.LineNumber == 1) PrintPageHeading(f, heading, headingStyle);
}

}  // namespace kv
