#pragma once
// The arithmetic of a report page: margins turned into device pixels, the
// usable page, the PDF page, lines per page, the double width, the copies a
// print run makes itself, and when a wide report is offered landscape.
// Plain values in, plain values out; the devices are measured by the
// callers (forms/printer_backend.h, forms/pdf_renderer.h).
#include <cstdint>

#include "reports/printout_info.h"
#include "shared/page_margins.h"

namespace kv {

// Pixels added below every line: a line pitch is the font's cell height plus 2.
constexpr int kLineSpacingPixels = 2;
// The resolution of every PDF the reports write.
constexpr int kPdfResolution = 200;
// The margins of every report page, printer and PDF alike.
constexpr TPageMargins kReportPageMargins{0.525, 0.25, 0.335, 0.335};

// An output device's page as the renderers see it, in its own pixels.
struct TDeviceGeometry {
  int XRes = 0;  // pixels per inch
  int YRes = 0;
  int PageWidth = 0;  // the whole sheet
  int PageHeight = 0;
  // The printable area within the sheet; for a PDF the whole sheet.
  int PrintableLeft = 0;
  int PrintableTop = 0;
  int PrintableWidth = 0;
  int PrintableHeight = 0;
};

// The device's unprintable border, in inches.
TPageMargins PrinterMinimumMargins(const TDeviceGeometry& g);
// For each side the part of the wanted margin beyond the unprintable border,
// in pixels (0 when the border is as wide or wider).
TPageMarginOffsets MarginsToPrinterOffsets(const TPageMargins& wanted, const TDeviceGeometry& g);
// Each margin above 0 in pixels at the PDF resolution (at 200: 105, 50, 67, 67).
TPageMarginOffsets PdfMarginsToOffsets(const TPageMargins& wanted, int resolution);

// The usable width and height of the printable area after the offsets.
int UsablePageWidth(const TDeviceGeometry& g, const TPageMarginOffsets& o);
int UsablePageHeight(const TDeviceGeometry& g, const TPageMarginOffsets& o);

// Resolutions, usable page and colour into the printout options.
void SetPageMetrics(TPrintoutInfo& info, const TDeviceGeometry& g, const TPageMarginOffsets& o,
                    bool useColor);

// The PDF page in points: Letter below 165 characters per line, else
// Letter turned sideways (792 x 612).
struct TPdfPageSize {
  int WidthPoints = 612;
  int HeightPoints = 792;
};
TPdfPageSize PdfPageSizeForReport(int normalWidthCharsPerLine);
// A PDF page of that size at that resolution as a device.
TDeviceGeometry PdfPageGeometry(const TPdfPageSize& page, int resolution);

// Half the normal width, but at least 70 (or the normal width when that is
// less): 164 gives 82, 120 gives 70, 60 gives 60.
int DoubleWidthCharsPerLineOf(int normalWidthCharsPerLine);

// Lines of a page: usable height div (cell height + spacing).
int LinesPerPageOf(int usableHeight, int cellHeight, int lineSpacing);

// How a print run makes its copies. copiesToLoop: how often the renderer
// draws the whole document; printerCopies: the copy count the printer is
// given; collateOnPrinter: the printer collates the copies itself.
struct TCopiesPlan {
  int CopiesToLoop = 1;
  int PrinterCopies = 1;
  bool CollateOnPrinter = false;
};
TCopiesPlan PlanCopies(int copies, bool collate, bool printerCanCopy, bool printerCanCollate);

// A report wider than 164 characters on a portrait page narrower than 9
// inches, to a printer that can turn, is offered landscape.
bool ShouldOfferLandscape(int normalWidthCharsPerLine, bool portrait, bool canChangeOrientation,
                          const TDeviceGeometry& g);

}  // namespace kv
