// The arithmetic of report pages: margins in pixels, the PDF page, lines
// per page, double width, copies, the landscape offer, and the font-fitting
// loops over a measured font.
#include "reports/page_metrics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "reports/font_fitting.h"

namespace kv {
namespace {

// Checks page arithmetic with made-up devices, so no printer or installed font is needed. Margins
// become pixel offsets at a resolution, the offsets reduce the page to its usable size, and that
// size decides how many lines and characters fit. The font-fitting tests pass in small functions
// that stand for measuring a font, which lets them choose how a device answers, even one that
// never shrinks its text.
TDeviceGeometry PortraitLetterPrinter(int dpi, double unprintableInches) {
  TDeviceGeometry g;
  g.XRes = g.YRes = dpi;
  g.PageWidth = static_cast<int>(8.5 * dpi);
  g.PageHeight = 11 * dpi;
  g.PrintableLeft = g.PrintableTop = static_cast<int>(unprintableInches * dpi);
  g.PrintableWidth = g.PageWidth - 2 * g.PrintableLeft;
  g.PrintableHeight = g.PageHeight - 2 * g.PrintableTop;
  return g;
}

TEST(PageMargins, PdfOffsetsAreTheMarginsAtThePdfResolution) {
  const TPageMarginOffsets o = PdfMarginsToOffsets(kReportPageMargins, kPdfResolution);
  EXPECT_EQ(std::vector<int>({o.Left, o.Top, o.Right, o.Bottom}), std::vector<int>({105, 50, 67, 67}));
}

// At 600 dpi the left margin is 105 / 200 * 600 = 315 pixels, of which the 0.25 in border already
// covers 150, leaving 165. The top margin is 150 pixels, the same as the border, so nothing is
// left.
TEST(PageMargins, PrinterOffsetsAreOnlyWhatLiesBeyondTheUnprintableBorder) {
  const TPageMarginOffsets narrow =
      MarginsToPrinterOffsets(kReportPageMargins, PortraitLetterPrinter(600, 0.25));
  EXPECT_EQ(std::vector<int>({narrow.Left, narrow.Top, narrow.Right, narrow.Bottom}),
            std::vector<int>({165, 0, 51, 51}));
  // A border wider than every margin: text starts at the printable edge.
  const TPageMarginOffsets wide =
      MarginsToPrinterOffsets(kReportPageMargins, PortraitLetterPrinter(600, 0.6));
  EXPECT_EQ(std::vector<int>({wide.Left, wide.Top, wide.Right, wide.Bottom}), std::vector<int>({0, 0, 0, 0}));
}

TEST(PdfPage, IsLetterUpTo164CharactersAndLetterSidewaysFrom165) {
  const TDeviceGeometry portrait = PdfPageGeometry(PdfPageSizeForReport(164), kPdfResolution);
  EXPECT_EQ(portrait.PageWidth, 1700);
  EXPECT_EQ(portrait.PageHeight, 2200);
  const TPdfPageSize wide = PdfPageSizeForReport(165);
  // Points are 72 to the inch: 792 is 11 in and 612 is 8.5 in.
  EXPECT_EQ(wide.WidthPoints, 792);
  EXPECT_EQ(wide.HeightPoints, 612);

  TPrintoutInfo info;
  SetPageMetrics(info, portrait, PdfMarginsToOffsets(kReportPageMargins, kPdfResolution), true);
  EXPECT_EQ(info.PrinterPageWidthMinusMargins, 1700 - 105 - 67);
  EXPECT_EQ(info.PrinterPageHeightMinusMargins, 2200 - 50 - 67);
  EXPECT_EQ(info.PrinterXRes, 200);
  EXPECT_TRUE(info.UseColor);
  // 5 lines per inch at 200 dpi: a cell of at most 38 and a pitch of 40.
  EXPECT_EQ(LinesPerPageOf(info.PrinterPageHeightMinusMargins, 38, kLineSpacingPixels), 52);
}

// Half of 120 would be 60, so the minimum of 70 applies; a 60-character line is already below that
// minimum and keeps its own width.
TEST(DoubleWidth, IsHalfTheWidthButNotBelowSeventy) {
  EXPECT_EQ(DoubleWidthCharsPerLineOf(164), 82);
  EXPECT_EQ(DoubleWidthCharsPerLineOf(120), 70);
  EXPECT_EQ(DoubleWidthCharsPerLineOf(60), 60);
  EXPECT_EQ(DoubleWidthCharsPerLineOf(218), 109);
}

TEST(Copies, ThePrinterMakesWhatItCanAndTheRendererLoopsTheRest) {
  struct Case {
    const char* what;
    int copies;
    bool collate, canCopy, canCollate;
    TCopiesPlan plan;
  };
  // The plan lists the loops, the printer's copies and whether the printer collates. Loops times
  // printer copies must equal the copies asked for. Collated copies on a printer that cannot
  // collate are looped, since letting it copy would give each page twice in a row.
  const Case cases[] = {
      {"two collated, printer copies but cannot collate", 2, true, true, false, {2, 1, false}},
      {"two collated on a collating printer", 2, true, true, true, {1, 2, true}},
      {"two uncollated on a copying printer", 2, false, true, false, {1, 2, false}},
      {"three on a printer that cannot copy", 3, false, false, false, {3, 1, false}},
      {"one copy", 1, true, true, false, {1, 1, false}},
  };
  for (const Case& c : cases) {
    const TCopiesPlan p = PlanCopies(c.copies, c.collate, c.canCopy, c.canCollate);
    EXPECT_EQ(p.CopiesToLoop, c.plan.CopiesToLoop) << c.what;
    EXPECT_EQ(p.PrinterCopies, c.plan.PrinterCopies) << c.what;
    EXPECT_EQ(p.CollateOnPrinter, c.plan.CollateOnPrinter) << c.what;
  }
}

TEST(Landscape, IsOfferedForWideReportsOnNarrowPortraitPagesOnly) {
  // The first call below meets every condition; each later one changes a single thing, so a
  // failure points at the condition that broke.
  const TDeviceGeometry letter = PortraitLetterPrinter(600, 0.25);
  EXPECT_TRUE(ShouldOfferLandscape(180, true, true, letter));
  EXPECT_FALSE(ShouldOfferLandscape(164, true, true, letter));
  EXPECT_FALSE(ShouldOfferLandscape(180, false, true, letter));
  EXPECT_FALSE(ShouldOfferLandscape(180, true, false, letter));
  TDeviceGeometry tabloid = letter;
  tabloid.PageWidth = 11 * 600;
  EXPECT_FALSE(ShouldOfferLandscape(180, true, true, tabloid));
}

// A font whose cell is 1.17 of the height asked for and whose advance is
// 0.6 of the height unless a width is asked for.
int Cell(int h) { return static_cast<int>(std::ceil(h * 1.17)); }

TEST(FontFitting, TheHeightIsTheTallestWhoseCellFitsThePitchLessTheSpacing) {
  // The pitch is 200 / 5 = 40 pixels, less 2 for spacing. Height 32 gives a cell of 37.44 rounded
  // up to 38, and 33 gives 39, which is too tall.
  const THeightFit fit = FitFontToLinesPerInch(200, 5, kLineSpacingPixels, Cell);
  EXPECT_LE(fit.CellHeight, 38);
  EXPECT_GT(Cell(fit.CharHeight + 1), 38);
  EXPECT_EQ(fit.Exact, fit.CellHeight == 38);

  // 600 / 6 - 2 = 98, and this font's cell equals the height asked for, so the fit is exact.
  const THeightFit exact = FitFontToLinesPerInch(600, 6, 2, [](int h) { return h; });
  EXPECT_EQ(exact.CellHeight, 98);
  EXPECT_TRUE(exact.Exact);
}

TEST(FontFitting, LoopsStopAtOnePixelOnADeviceThatCannotShrink) {
  int asked = 0;
  // The comma counts the call and then answers 100 whatever the height. Forty calls ending at
  // height 1 show that the loop steps down one pixel at a time from the 40-pixel pitch and then
  // gives up.
  const THeightFit tall = FitFontToLinesPerInch(200, 5, 2, [&](int) { return ++asked, 100; });
  EXPECT_EQ(tall.CharHeight, 1);
  EXPECT_FALSE(tall.Exact);
  EXPECT_EQ(asked, 40);

  const TWidthFit wide = FitFontToCharsPerLine(1000, 164, [](int) { return 12.0; });
  EXPECT_EQ(wide.CharWidth, 1);
  EXPECT_FALSE(wide.Fits);
  const TWidthFit perInch = FitFontToCharsPerInch(200, 10, 1500, [](int) { return 30.0; });
  EXPECT_EQ(perInch.CharWidth, 1);
  EXPECT_FALSE(perInch.Fits);
}

TEST(FontFitting, TheWidthNarrowsUntilTheRealAdvanceFitsTheCharacters) {
  // The advance comes out half a pixel wider than asked: 1528 / 164 = 9
  // would give only 161 characters of 9.5.
  const TWidthFit fit = FitFontToCharsPerLine(1528, 164, [](int w) { return w + 0.5; });
  // At width 8 the advance is 8.5: 164 * 8.5 = 1394 fits in 1528, and 1528 / 8.5 gives 179 whole
  // characters.
  EXPECT_EQ(fit.CharWidth, 8);
  EXPECT_EQ(fit.CharsPerLine, 179);
  EXPECT_TRUE(fit.Fits);

  const TWidthFit perInch = FitFontToCharsPerInch(200, 10, 1528, [](int w) { return w + 0.5; });
  // Ten characters an inch at 200 dpi allow 20 pixels each. Asking for 20 gives 20.5, so 19 is
  // taken, and 1528 / 19.5 gives 78.
  EXPECT_EQ(perInch.CharWidth, 19);
  EXPECT_EQ(perInch.CharsPerLine, 78);
  // The cap is in inches: 12 * 200 = 2400 pixels. A cap of 0 means none, so the width comes back
  // unchanged.
  EXPECT_EQ(CappedUsableWidth(2600, 200, 12.0), 2400);
  EXPECT_EQ(CappedUsableWidth(2600, 200, 0), 2600);
}

}  // namespace
}  // namespace kv
