/*
 * Turns device measurements and margins in inches into the pixel figures a report is laid out
 * with. The printer's unprintable border is taken off the wanted margins to give offsets, the
 * offsets come off the printable area, and SetPageMetrics stores the result in the printout
 * options. A PDF takes the same path with a border of zero. No state is kept between calls.
 */
#include "reports/page_metrics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kv {
namespace {

// Rounds to the nearest pixel: 0.525 wanted over a border of 0.25 at 600 per inch gives 0.275 *
// 600 = 165.
std::int32_t Offset(double wanted, double minimum, int resolution) {
  return wanted > minimum ? static_cast<std::int32_t>(std::lround((wanted - minimum) * resolution)) : 0;
}

// A plain cast would wrap round, turning 70000 into 4464; clamping gives 65535, and negative
// values give 0.
std::uint16_t Clamp16(int v) {
  return static_cast<std::uint16_t>(
      std::clamp(v, 0, static_cast<int>(std::numeric_limits<std::uint16_t>::max())));
}

}  // namespace

TPageMargins PrinterMinimumMargins(const TDeviceGeometry& g) {
  TPageMargins m;
  // Without a resolution there is nothing to divide by, so the default margins are returned.
  if (g.XRes <= 0 || g.YRes <= 0) return m;
  m.Left = static_cast<double>(g.PrintableLeft) / g.XRes;
  m.Top = static_cast<double>(g.PrintableTop) / g.YRes;
  // The sheet less the printable width is both side borders together; taking off the left leaves
  // the right. For 5100 and 4900 pixels at 600 with 100 on the left, that is 200/600 - 100/600,
  // about 0.167 inch.
  m.Right = static_cast<double>(g.PageWidth - g.PrintableWidth) / g.XRes - m.Left;
  m.Bottom = static_cast<double>(g.PageHeight - g.PrintableHeight) / g.YRes - m.Top;
  return m;
}

TPageMarginOffsets MarginsToPrinterOffsets(const TPageMargins& wanted, const TDeviceGeometry& g) {
  const TPageMargins minimum = PrinterMinimumMargins(g);
  return {Offset(wanted.Left, minimum.Left, g.XRes), Offset(wanted.Top, minimum.Top, g.YRes),
          Offset(wanted.Right, minimum.Right, g.XRes), Offset(wanted.Bottom, minimum.Bottom, g.YRes)};
}

TPageMarginOffsets PdfMarginsToOffsets(const TPageMargins& wanted, int resolution) {
  return {Offset(wanted.Left, 0, resolution), Offset(wanted.Top, 0, resolution),
          Offset(wanted.Right, 0, resolution), Offset(wanted.Bottom, 0, resolution)};
}

int UsablePageWidth(const TDeviceGeometry& g, const TPageMarginOffsets& o) {
  // Offsets start at the edge of the printable area, so they come off its width and not the
  // sheet's.
  return std::max(0, g.PrintableWidth - o.Left - o.Right);
}
int UsablePageHeight(const TDeviceGeometry& g, const TPageMarginOffsets& o) {
  return std::max(0, g.PrintableHeight - o.Top - o.Bottom);
}

void SetPageMetrics(TPrintoutInfo& info, const TDeviceGeometry& g, const TPageMarginOffsets& o,
                    bool useColor) {
  info.PrinterXRes = Clamp16(g.XRes);
  info.PrinterYRes = Clamp16(g.YRes);
  info.PrinterPageWidthMinusMargins = Clamp16(UsablePageWidth(g, o));
  info.PrinterPageHeightMinusMargins = Clamp16(UsablePageHeight(g, o));
  info.UseColor = useColor;
}

TPdfPageSize PdfPageSizeForReport(int normalWidthCharsPerLine) {
  if (normalWidthCharsPerLine < 165) return {612, 792};
  return {792, 612};
}

TDeviceGeometry PdfPageGeometry(const TPdfPageSize& page, int resolution) {
  TDeviceGeometry g;
  // At 200 pixels per inch a page of 612 x 792 points becomes 1700 x 2200. The products below are
  // formed in 64 bits so that a high resolution cannot overflow them.
  g.XRes = g.YRes = resolution;
  // Whole pixels of the page, cut as the page's own size in pixels is.
  g.PageWidth = g.PrintableWidth =
      static_cast<int>(static_cast<std::int64_t>(resolution) * page.WidthPoints / 72);
  g.PageHeight = g.PrintableHeight =
      static_cast<int>(static_cast<std::int64_t>(resolution) * page.HeightPoints / 72);
  return g;
}

int DoubleWidthCharsPerLineOf(int normal) {
  const int half = normal / 2;
  return half < 70 ? std::min(normal, 70) : half;
}

int LinesPerPageOf(int usableHeight, int cellHeight, int lineSpacing) {
  const int pitch = cellHeight + lineSpacing;
  // A part line at the bottom is dropped: 2000 pixels at a pitch of 32 give 62 lines. A pitch of 0
  // or less gives 0 instead of a division by zero.
  return pitch > 0 ? std::max(0, usableHeight) / pitch : 0;
}

// Three collated copies on a printer that cannot collate are drawn as three whole documents, each
// sent with a count of 1. Only one of the two counts ever exceeds 1, or the copies would multiply.
TCopiesPlan PlanCopies(int copies, bool collate, bool printerCanCopy, bool printerCanCollate) {
  copies = std::max(1, copies);
  TCopiesPlan plan;
  bool loopCopies = false;
  if (copies > 1 && collate) {
    if (printerCanCollate && printerCanCopy)
      plan.CollateOnPrinter = true;
    else
      loopCopies = true;
  }
  if (!printerCanCopy || loopCopies) {
    plan.CopiesToLoop = copies;
    plan.PrinterCopies = 1;
  } else {
    plan.CopiesToLoop = 1;
    plan.PrinterCopies = copies;
  }
  return plan;
}

bool ShouldOfferLandscape(int normalWidthCharsPerLine, bool portrait, bool canChangeOrientation,
                          const TDeviceGeometry& g) {
  if (normalWidthCharsPerLine <= 164 || !portrait || !canChangeOrientation || g.XRes <= 0) return false;
  // Letter paper upright is 8.5 inches wide and so qualifies; a sheet of exactly 9 inches does
  // not.
  return static_cast<double>(g.PageWidth) / g.XRes < 9.0;
}

}  // namespace kv
