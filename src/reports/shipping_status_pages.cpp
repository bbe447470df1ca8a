// The shipping status and shortage reports: per major mark its quantity,
// its dated shipments (8 to a line, or 7 and a continuation note) and what
// is left to ship, then the summary page.
#include <algorithm>

#include "reports/print_codes.h"
#include "reports/print_writers.h"
#include "reports/shipping_pages.h"
#include "shared/date_time.h"
#include "shared/number_text.h"
#include "store/format_settings.h"
#include "store/shipping_history.h"
#include "store/shipping_marks.h"

namespace kv {
namespace {

// The four-digit remainder starts at kRemainingColumn, 161, and so ends exactly in column 164.
constexpr int kStatusLineWidth = 164;
constexpr int kQuantityColumn = 21;
constexpr int kRemainingColumn = 161;
constexpr int kContinuationColumn = 140;
constexpr int kShipmentPositions = 8;
// Positions are 16 columns apart. In the first one the quantity takes columns 28 to 30 and the
// date starts at 33, which leaves 11 characters before the next position at 44.
constexpr int kShipmentColumns[kShipmentPositions] = {28, 44, 60, 76, 92, 108, 124, 140};
constexpr int kGreyBrush = 0xE1E1E1;
constexpr int kWhiteBrush = 0xFFFFFF;
// A total weight at or below this counts as no weight, so the summary doesn't divide by a value
// next to zero.
constexpr double kNoWeight = 0.0001;

// The 164 columns of one status line, from 1.
class StatusLine {
 public:
  StatusLine() { Blank(); }
  void Blank() { chars_.assign(kStatusLineWidth, ' '); }
  // Columns count from 1, so column must be at least 1. Text already standing there is
  // overwritten.
  void Put(int column, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::size_t at = static_cast<std::size_t>(column - 1) + i;
      if (at >= chars_.size()) chars_.resize(at + 1, ' ');  // a value too wide runs on to the right
      chars_[at] = text[i];
    }
  }
  // The digits right-aligned in width from column; wider values run on.
  void PutNumber(int column, int value, int width) {
    const std::string digits = std::to_string(value);
    // With value 57, column 21 and width 4 the pad is 2, so the digits land in columns 23 and 24.
    const int pad = std::max(width - static_cast<int>(digits.size()), 0);
    Put(column + pad, digits);
  }
  const std::string& Text() const { return chars_; }

 private:
  std::string chars_;
};

}  // namespace

// Year 5, month 3, day 7 first becomes "3/7/05", which is parsed and written again in the
// two-digit-year format. Text that doesn't parse or isn't a valid date is returned as first built,
// so a bad history entry still prints.
std::string ShipmentSlotDateText(int year, int month, int day) {
  const std::string text =
      std::to_string(month) + "/" + std::to_string(day) + "/" + (year < 10 ? "0" : "") + std::to_string(year);
  TDateRecord date;
  const TFormatSettings& fixed = MonthDayYearFormatSettings;
  if (!ParseDateWithPattern(text, fixed.ShortDateFormat, fixed.DateSeparator, date) ||
      !IsValidDateRecord(date))
    return text;
  const TFormatSettings& shown = TwoDigitYearFormatSettings;
  return FormatDateWithPattern(date, shown.ShortDateFormat, shown.DateSeparator);
}

void PrintShippingStatusPages(TShippingPagesOutput& out, OpenJob& openJob, bool alphabetic, bool shortage,
                              bool noLineHighlighting) {
  TReportPage& page = out.Page;
  TPrintFile& f = page.File();
  const TPrintoutInfo& info = page.Info();
  ShippingWorkspace& s = openJob.Shipping;
  const int marks = std::clamp(s.num_main_marks, 0, kMaxMajorMarks);

  // The history has to be built before the sort, which moves the shipment arrays together with the
  // mark records.
  BuildShipmentHistoryByMark(openJob, s.ShippingHistoryExists, s.shipping_ticket_info, s.quantity_history,
                             s.ShipmentYearHistory, s.ShipmentMonthHistory, s.ShipmentDayHistory,
                             s.NumTicketDates, s.TicketDates);
  if (alphabetic)
    SortShippingMarksWithHistory(marks, s.shipping_ticket_info, s.quantity_history, s.ShipmentYearHistory,
                                 s.ShipmentMonthHistory, s.ShipmentDayHistory);

  const auto writeLine = [&](const std::string& text) {
    WriteToPrintFile(f, text);
    page.EndLine();
  };
  bool shading = false;
  // Clearing the flag makes a second call write nothing, so this can be called before a page ends
  // as well as after each mark.
  const auto shadingOff = [&] {
    if (shading) WriteBrushColorCode(f, kWhiteBrush);
    shading = false;
  };

  int pageOfLastReset = 1;
  int markCounter = 1;
  ResetPageCounters(f);
  double jobWeight = 0;
  double weightShipped = 0;
  int piecesInJob = 0;
  int piecesShipped = 0;
  StatusLine line;

  for (int m = 1; m <= marks && !f.CancelPrinting(); ++m) {
    line.Blank();
    const shipping_ticket_record& r = s.shipping_ticket_info[static_cast<std::size_t>(m - 1)];
    // The totals are added up before the shortage test below, so the summary covers the whole job
    // even when fully shipped marks are not listed.
    jobWeight += r.weight_of_all;
    piecesInJob += r.main_member_quantity;
    int remaining = r.main_member_quantity;
    int shipments = 0;
    // Slots are filled from 1 without gaps; the first one below 1 ends the list.
    for (int slot = 1; slot <= kShipmentSlots && s.quantity_history(m, slot) >= 1; ++slot) {
      const int q = s.quantity_history(m, slot);
      piecesShipped += q;
      remaining -= q;
      weightShipped += ShippedWeight(r.weight_of_all, r.main_member_quantity, q);
      ++shipments;
    }
    // Only an exact zero is left out. A mark shipped beyond its quantity has a negative remainder
    // and is still listed.
    if (shortage && remaining == 0) continue;

    if (markCounter > 1 && shipments > kShipmentPositions) {
      // Lines this mark will take: 7 shipments on each continued line and up to 8 on the last.
      // Nine shipments give 1 + 1 = 2 lines, while 15 give 2 + 0 = 2, because the last line holds
      // 8. The first mark on a page isn't tested, as a new page would give it no more room.
      const int needed = shipments / 7 + (shipments % 7 > 1 ? 1 : 0);
      if (!page.Fits(needed)) {
        shadingOff();
        page.FinishPage();
      }
    }
    page.BeginLine(kHeadingTitleAndColumns);
    // Read after BeginLine, so a page change made there is seen. Shading restarts with each page,
    // whose first mark stays unshaded.
    if (pageOfLastReset < f.PageNumber) {
      markCounter = 1;
      pageOfLastReset = f.PageNumber;
    }
    if (markCounter % 2 == 0) {
      shading = true;
      if (!noLineHighlighting) WriteBrushColorCode(f, kGreyBrush);
    }

    line.Put(1, FixedCharsToString(r.major_mark));
    line.PutNumber(kQuantityColumn, r.main_member_quantity, 4);
    int position = 1;
    for (int k = 1; k <= kShipmentSlots && s.quantity_history(m, k) >= 1; ++k) {
      const int column = kShipmentColumns[position - 1];
      line.PutNumber(column, s.quantity_history(m, k), 3);
      line.Put(column + 5, ShipmentSlotDateText(s.ShipmentYearHistory(m, k), s.ShipmentMonthHistory(m, k),
                                                s.ShipmentDayHistory(m, k)));
      // Continues only if at least two more shipments follow. At k = 7 a filled slot 9 brings the
      // note; with just slot 8 left, that shipment takes the eighth position instead. This also
      // keeps position from passing 8, the end of kShipmentColumns.
      if (position == 7 && k + 2 <= kShipmentSlots && s.quantity_history(m, k + 2) > 0) {
        line.Put(kContinuationColumn, " (contd. next line)");
        writeLine(line.Text());
        line.Blank();
        position = 1;
      } else {
        ++position;
      }
    }
    // Written after the loop, so the remainder stands on the last line of a continued mark.
    line.PutNumber(kRemainingColumn, remaining, 4);
    writeLine(line.Text());
    ++markCounter;
    shadingOff();
    page.BlankLine();
    if (out.ProcessMessages) out.ProcessMessages();
  }
  // A canceled print ends here without a summary, since the totals would cover only the marks
  // reached.
  if (f.CancelPrinting()) return;

  page.FinishPage();
  page.BeginLine(kHeadingTitleOnly);
  const auto text = [&](std::string_view t) { WriteToPrintFile(f, t); };
  const auto end = [&] { page.EndLine(); };
  const auto weightLine = [&](std::string_view caption, double value) {
    text(caption);
    WriteRealToPrintFile(f, value, 11, info.DecimalPlaces);
    text(" LBS.");
    end();
  };
  // Percentages with no leading blanks; with nothing to divide by, "N / A".
  const auto percentLine = [&](std::string_view caption, double part, double whole, bool weights) {
    text(caption);
    const bool nothing = weights ? whole <= kNoWeight : whole == 0;
    if (nothing) {
      text(weights ? "N / A  (JOB HAS NO WEIGHT)" : "N / A  (JOB HAS NO MAJOR PIECES)");
    } else {
      WriteRealToPrintFile(f, part / whole * 100, 1, 2);
      text("%");
    }
    end();
  };
  const auto countLine = [&](std::string_view caption, int value) {
    text(caption);
    WriteIntegerToPrintFile(f, value, 1);
    end();
  };

  text(PrinterControlCodes().StartUnderline);
  text("SHIPPING STATUS SUMMARY:");
  text(PrinterControlCodes().StopUnderline);
  end();
  end();
  weightLine("TOTAL JOB WEIGHT:  ", jobWeight);
  end();
  weightLine("WEIGHT ALREADY SHIPPED:  ", weightShipped);
  percentLine("PERCENTAGE OF JOB WEIGHT ALREADY SHIPPED:  ", weightShipped, jobWeight, true);
  end();
  weightLine("WEIGHT TO SHIP:  ", jobWeight - weightShipped);
  percentLine("PERCENTAGE OF JOB WEIGHT TO SHIP:  ", jobWeight - weightShipped, jobWeight, true);
  end();
  end();
  countLine("TOTAL NUMBER OF MAJOR PIECES IN JOB:  ", piecesInJob);
  end();
  countLine("NUMBER OF MAJOR PIECES ALREADY SHIPPED:  ", piecesShipped);
  percentLine("PERCENTAGE OF MAJOR PIECES ALREADY SHIPPED:  ", piecesShipped, piecesInJob, false);
  end();
  countLine("NUMBER OF MAJOR TO SHIP:  ", piecesInJob - piecesShipped);
  percentLine("PERCENTAGE OF MAJOR PIECES TO SHIP:  ", piecesInJob - piecesShipped, piecesInJob, false);
}

}  // namespace kv
