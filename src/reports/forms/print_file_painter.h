#pragma once
// Draws print-file lines on pages: the one interpreter of the printer and PDF
// renderers. Text is drawn from the left at the pen position and moves it on;
// codes change the font state and the font is fitted anew to the page; new
// pages start where the file says and where the page is full.
//
// What the codes do here: a new page starts only when something was drawn on
// the page (a break at the top of a fresh page adds no blank page);
// ignore-if-printing text is skipped unseen; the brush colour shades the
// cells of the text drawn after it; the dot-matrix codes change nothing.
// The page check is left out on dot-matrix printers, where only the file's
// own page breaks count.
#include <QColor>
#include <QRawFont>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <string_view>

#include "reports/forms/report_fonts.h"
#include "reports/page_metrics.h"
#include "shared/page_margins.h"

class QPainter;
class QPaintDevice;

namespace kv {

// The surface: a painter on the first page, the device's page (the painter's
// origin is the top left of the printable area), the margin offsets, and how
// the document gets its next page.
struct TPaintSurface {
  QPainter* Painter = nullptr;
  QPaintDevice* Device = nullptr;
  TDeviceGeometry Geometry;
  TPageMarginOffsets Offsets;
  double MaxUsableWidthInches = 0;
  bool PageCheck = true;
  std::function<void()> NewPage;
};

class TPrintFilePainter {
 public:
  explicit TPrintFilePainter(TPaintSurface surface);

  // "Courier New", black, 400, no styles, 5 lines and 10 characters per
  // inch, 80 characters per line fitted by line.
  void ResetDrawingState();
  // The pen to the top left of the page.
  void StartPass();
  // One line of the file without its line end; stops between two tokens when
  // aborted is set.
  void PaintLine(std::string_view line, const std::atomic<bool>& aborted);
  // A new page when something was drawn on this one.
  void BreakPage();
  int PagesStarted() const { return pagesStarted_; }
  const TFittedReportFont& Font() const { return *font_; }

 private:
  void Refit();
  void PageCheck();
  void DrawText(std::string_view text);
  bool SomethingOnPage() const { return y_ > surface_.Offsets.Top || x_ > surface_.Offsets.Left; }

  TPaintSurface surface_;
  TFontFitPage fitPage_;
  TReportFontRequest request_;
  QColor color_;
  QColor brush_;
  QColor pen_;  // the painter's pen colour, set only when it changes
  // A fitted font and its glyphs: text is drawn as glyph runs of the
  // unstretched face, scaled across to the fitted advance, so nothing is
  // shaped again for each line of a long report.
  struct TPaintFont {
    TFittedReportFont Fit;
    QRawFont Raw;
    double RawAdvance = 1;
    std::array<quint32, 256> Glyphs{};
  };
  std::map<TReportFontRequest, TPaintFont> fitted_;
  const TFittedReportFont* font_ = nullptr;
  const TPaintFont* paintFont_ = nullptr;
  double x_ = 0;
  int y_ = 0;
  int pagesStarted_ = 1;
};

// A print-file colour (0x00BBGGRR) as a Qt colour.
QColor PrintFileColor(std::int64_t value);

}  // namespace kv
