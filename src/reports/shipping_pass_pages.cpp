// The ticket and the master shipper in mark order: report lines or labels
// from the ticket lines of the shipping workspace.
#include <algorithm>

#include "reports/blank_text.h"
#include "reports/label_item_line.h"
#include "reports/piece_label.h"
#include "reports/print_codes.h"
#include "reports/print_colors.h"
#include "reports/print_writers.h"
#include "reports/shipping_pages.h"
#include "shared/string_routines.h"
#include "store/material_types.h"
#include "store/shipping_marks.h"

namespace kv {
namespace {

// The item line's share of a ticket line; the piece weight (10 columns) and the shipped weight
// (11) follow it, up to column 90.
constexpr int kRenderedColumnsOfTicketLine = 69;

// Lines and mark indexes both count from 1, hence the two subtractions; both must be in range on
// entry.
const shipping_ticket_record& RecordOfLine(const ShippingWorkspace& shipping, int line) {
  const int index = shipping.TicketMarkIndexes[static_cast<std::size_t>(line - 1)];
  return shipping.shipping_ticket_info[static_cast<std::size_t>(index - 1)];
}

// Marks are fixed-width fields; their trailing blanks go, and an all-blank mark becomes empty.
std::string TrimmedMark(const piece_mark_type& mark) {
  std::string text = FixedCharsToString(mark);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The line a ticket line prints: the mark's assembly as its record knows it.
TMaterialItem TicketLineItem(const ShippingWorkspace& shipping, const shipping_ticket_record& r,
                             int quantity) {
  TMaterialItem item;
  item.MaterialType = r.main_member_type;
  item.PieceMark = TrimmedMark(r.major_mark);
  item.Quantity = quantity;
  item.Desc1 = r.descrip1;
  item.Desc2 = r.descrip2;
  item.Desc3 = r.descrip3;
  item.ItemLength = r.length;
  item.MillMark = Blanks(kMillMarkWidth);
  item.Sequence = Blanks(kSequenceWidth);
  // The description index counts from 1 and is used for these two types alone; outside
  // 1..NumMiscAndMainDescriptions the remarks keep their default.
  const int d = r.index_of_misc_or_main_desc;
  if ((r.main_member_type == kTypeMiscItem || r.main_member_type == kTypeMainMember) && d >= 1 &&
      d <= shipping.NumMiscAndMainDescriptions)
    item.Remarks = shipping.MiscAndMainDescriptions[static_cast<std::size_t>(d - 1)];
  return item;
}

// Writes text to the same print file whose lines the page counts. Text alone moves no line
// counter, so every printed line has to be closed by End or Line.
class PassPageWriter {
 public:
  explicit PassPageWriter(TReportPage& page) : page_(page), f_(page.File()) {}
  void Heading(int style) { page_.BeginLine(style); }
  void End() { page_.EndLine(); }
  void Text(std::string_view s) { WriteToPrintFile(f_, s); }
  // With blanks as text, the underline makes a rule to write on.
  void Underlined(std::string_view s) {
    Text(PrinterControlCodes().StartUnderline);
    Text(s);
    Text(PrinterControlCodes().StopUnderline);
  }
  void Line(std::string_view s) {
    Text(s);
    End();
  }

 private:
  TReportPage& page_;
  TPrintFile& f_;
};

// Prints exactly 16 lines, blank ones included, and never looks for the page's end. The caller
// keeps 16 lines free for it, so a line added or removed here must change that number too.
void PrintTicketClosingBlock(PassPageWriter& w, TPrintFile& f, const TPrintoutInfo& info, int mainMembers,
                             double weightShipped, double areaShipped) {
  w.Text("NUMBER OF MAIN MEMBERS SHIPPED: ");
  WriteIntegerToPrintFile(f, mainMembers, 1);
  w.Text("     TOTAL WEIGHT SHIPPED: ");
  WriteRealToPrintFile(f, weightShipped, 11, info.DecimalPlaces);
  w.Line(" LBS.");
  w.End();
  w.Text("TOTAL SURFACE AREA OF ALL ITEMS SHIPPED: ");
  WriteRealToPrintFile(f, areaShipped, 11, info.DecimalPlaces);
  w.Line(" SQ. FT.");
  w.End();
  w.Text("YOUR SIGNATURE BELOW INDICATES THAT YOU HAVE CHECKED THAT ALL MATERIALS LISTED ON ");
  w.Underlined("ALL");
  w.End();
  w.Line("PAGES OF THIS SHIPPING TICKET HAVE BEEN RECEIVED IN THE PROPER QUANTITIES AND ARE IN");
  w.Line("GOOD CONDITION.");
  w.End();
  w.Line("SHORTAGES OR DAMAGES MUST BE FULLY DOCUMENTED.  TO BE CONSIDERED AS VALID PROOF FOR A");
  w.Text("CLAIM, ANY SUCH NOTATIONS MUST BE SIGNED BY BOTH THE RECEIVER ");
  w.Underlined("AND");
  w.Line(" DRIVER WITHIN 48 HOURS.");
  w.End();
  w.Text("RECEIVED BY (SIGNATURE): ");
  w.Underlined(Blanks(30));
  w.Text("  DATE: ");
  w.Underlined(Blanks(27));
  w.End();
  w.End();
  w.Text("PRINT NAME NEATLY: ");
  w.Underlined(Blanks(36));
  w.Text("  COMPANY: ");
  w.Underlined(Blanks(24));
  w.End();
  w.End();
  w.Text("DRIVER TIME IN: ");
  w.Underlined(Blanks(39));
  w.Text("  DRIVER TIME OUT: ");
  w.Underlined(Blanks(16));
  w.End();
}

}  // namespace

void SortTicketLinesByMark(ShippingWorkspace& shipping) {
  const int n = std::min(shipping.num_marks_to_print, kMaxTicketLines);
  if (n < 2) return;
  const auto markOf = [&](int line) { return FixedCharsToString(RecordOfLine(shipping, line).major_mark); };
  // The two arrays run in parallel: a mark index moved without its quantity would ship the wrong
  // count of another mark. The records themselves stay where they are.
  const auto swapLines = [&](int a, int b) {
    std::swap(shipping.TicketMarkIndexes[static_cast<std::size_t>(a - 1)],
              shipping.TicketMarkIndexes[static_cast<std::size_t>(b - 1)]);
    std::swap(shipping.TicketQuantities[static_cast<std::size_t>(a - 1)],
              shipping.TicketQuantities[static_cast<std::size_t>(b - 1)]);
  };
  // For 8 lines the gaps are 7, 3 and 1. Halving always ends at gap 1, a plain insertion sort that
  // leaves the whole list in order.
  for (int gap = n - 1; gap >= 1; gap /= 2) {
    for (int i = 1; i <= n - gap; ++i) {
      for (int j = i; j >= 1; j -= gap) {
        if (CompareStringsNaturally(markOf(j), markOf(j + gap), false) <= 0) break;
        swapLines(j, j + gap);
      }
    }
  }
}

void PrintShippingPassPages(TShippingPagesOutput& out, ShippingWorkspace& shipping, bool printingLabels,
                            bool alphabetic) {
  TReportPage& page = out.Page;
  TPrintFile& f = page.File();
  const TPrintoutInfo& info = page.Info();
  PassPageWriter w(page);
  // Reorders the ticket in the workspace itself, so the new order remains after printing.
  if (alphabetic) SortTicketLinesByMark(shipping);
  ResetPageCounters(f);
  int mainMembers = 0;
  double weightShipped = 0;
  double areaShipped = 0;
  const int lineCount = std::min(shipping.num_marks_to_print, kMaxTicketLines);

  for (int i = 1; i <= lineCount && !f.CancelPrinting(); ++i) {
    // Tested before RecordOfLine, which would otherwise read outside the table; a skipped line
    // enters neither the totals nor the row count.
    const int index = shipping.TicketMarkIndexes[static_cast<std::size_t>(i - 1)];
    if (index < 1 || index > shipping.num_main_marks) continue;  // a line of no mark of this job
    const shipping_ticket_record& r = RecordOfLine(shipping, i);
    const int q = shipping.TicketQuantities[static_cast<std::size_t>(i - 1)];
    // Counts pieces, not lines: two lines of 3 and 4 pieces make 7.
    mainMembers += q;
    // The ticket's piece column has 2 decimals whatever the job's rounding options say; the label
    // weight below follows those options.
    const double pieceWeight = PerPieceValueRounded(r.weight_of_all, r.main_member_quantity, 2, false);
    const double shippedWeight = ShippedWeight(r.weight_of_all, r.main_member_quantity, q);
    weightShipped += shippedWeight;
    areaShipped += ShippedArea(r.area_of_all, r.main_member_quantity, q);

    if (!printingLabels) w.Heading(kHeadingTitleAndColumns);
    // Counted after the heading, which sets the row number to 0, so the first item on a new page
    // is row 1.
    const int row = ++page.RowNumber();
    const TLabelItemLine line =
        RenderLabelItemLine(TicketLineItem(shipping, r, q), out.DimensionSystem, out.PriceUnits, row);
    // Runs before the output, so a cancel arriving during the call stops the label loop before its
    // first label; the callback may be empty.
    if (out.ProcessMessages) out.ProcessMessages();

    if (printingLabels) {
      const double labelWeight = PerPieceValueRounded(r.weight_of_all, r.main_member_quantity,
                                                      info.DecimalPlaces, info.ForceRoundUp);
      // One label per piece; a quantity of 0 prints none.
      for (int k = 1; k <= q && !f.CancelPrinting(); ++k)
        PrintPieceLabel(f, info, page.Heading().Texts.SiteInfo, r.main_member_type, line, labelWeight, true,
                        true);
      continue;
    }
    WriteCharsToPrintFile(f, line.Line, kRenderedColumnsOfTicketLine);
    // The message takes the place of both weight columns, while the line's weight and area are
    // already in the totals.
    if (r.detail_item_error) {
      if (info.UseColor) WriteColorCode(f, kRedColor);
      w.Text("   DETAIL-ITEM ERROR!");
      if (info.UseColor) WriteColorCode(f, 0);
    } else {
      WriteRealToPrintFile(f, pieceWeight, 10, 2);
      WriteRealToPrintFile(f, shippedWeight, 11, info.DecimalPlaces);
    }
    w.End();
    // If the line just printed was the page's last, this begins the next page at once, and
    // BlankLine then adds nothing because it stands right under the heading.
    w.Heading(kHeadingTitleAndColumns);
    page.BlankLine();
  }
  if (printingLabels || f.CancelPrinting()) return;

  w.Heading(kHeadingTitleOnly);
  // A direct End, not BlankLine, so the gap before the totals is there even right under a heading.
  // It may use up the page, hence the second heading check.
  w.End();
  w.Heading(kHeadingTitleOnly);
  if (page.Heading().ReportTypeCode == rtMasterShipperMembers) {
    w.Text("NUMBER OF MAIN MEMBERS: ");
    WriteIntegerToPrintFile(f, mainMembers, 1);
    w.Text("     TOTAL JOB WEIGHT: ");
    WriteRealToPrintFile(f, weightShipped, 11, info.DecimalPlaces);
    w.Line(" LBS.");
    return;
  }
  page.KeepTogether(16);
  w.Heading(kHeadingTitleOnly);
  PrintTicketClosingBlock(w, f, info, mainMembers, weightShipped, areaShipped);
}

}  // namespace kv
