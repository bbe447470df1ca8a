/*
 * Turns a request for a face and a line and character density into a QFont measured on the device
 * it will print on. Height is fitted first, then width by stretching, because the natural
 * character width depends on the height. The fitting searches live elsewhere and probe sizes
 * through callbacks that change one shared font. Two lookups answer which families are installed
 * and which are fixed-pitch.
 */
#include "reports/forms/report_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "reports/font_fitting.h"
#include "reports/page_metrics.h"
#include "shared/ansi_codec.h"
#include "shared/forms/qt_text.h"
#include "shared/string_routines.h"

namespace kv {

// Both ties must list the same fields in the same order; a field left out would make requests
// differing there count as equal in an ordered container.
bool TReportFontRequest::operator<(const TReportFontRequest& o) const {
  return std::tie(Face, Escapement, Weight, Italic, Underline, Strikeout, LinesPerInch, CharsPerLine,
                  CharsPerInch, ByCharsPerInch) < std::tie(o.Face, o.Escapement, o.Weight, o.Italic,
                                                           o.Underline, o.Strikeout, o.LinesPerInch,
                                                           o.CharsPerLine, o.CharsPerInch, o.ByCharsPerInch);
}

QFont ReportFont(const std::string& face, int pixelHeight) {
  QFont font(AnsiToQString(face));
  font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
  font.setFixedPitch(true);
  font.setKerning(false);
  // Qt refuses a pixel size of zero or less, so the height is at least 1.
  font.setPixelSize(std::max(1, pixelHeight));
  return font;
}

// QFontInfo names the family Qt matched, which may be a substitute for the face asked for.
QString ResolvedFontFamily(const std::string& face) { return QFontInfo(ReportFont(face, 20)).family(); }

TFittedReportFont FitReportFont(const TReportFontRequest& r, const TFontFitPage& page, QPaintDevice* device) {
  QFont font = ReportFont(r.Face, 1);
  font.setWeight(static_cast<QFont::Weight>(std::clamp(r.Weight, 1, 1000)));
  font.setItalic(r.Italic);
  font.setUnderline(r.Underline);
  font.setStrikeOut(r.Strikeout);

  const THeightFit height = FitFontToLinesPerInch(page.YRes, r.LinesPerInch, kLineSpacingPixels, [&](int h) {
    font.setPixelSize(h);
    // The small subtraction keeps rounding noise from lifting a whole height to the next pixel.
    return static_cast<int>(std::ceil(QFontMetricsF(font, device).height() - 1e-6));
  });
  // The last height probed need not be the chosen one, so it is set again before the width is
  // measured.
  font.setPixelSize(height.CharHeight);
  font.setStretch(QFont::Unstretched);
  const double natural = QFontMetricsF(font, device).horizontalAdvance(QLatin1Char('X'));
  auto advanceOf = [&](int width) {
    // Stretch is a percentage of the natural width: 9 wanted from 12 gives 75.
    font.setStretch(
        std::clamp(static_cast<int>(std::lround(width * 100.0 / std::max(natural, 0.01))), 1, 4000));
    return QFontMetricsF(font, device).horizontalAdvance(QLatin1Char('X'));
  };
  const TWidthFit width =
      r.ByCharsPerInch
          ? FitFontToCharsPerInch(page.XRes, r.CharsPerInch, page.UsableWidth, advanceOf)
          : FitFontToCharsPerLine(CappedUsableWidth(page.UsableWidth, page.XRes, page.MaxWidthInches),
                                  r.CharsPerLine, advanceOf);
  TFittedReportFont fitted;
  // This call also leaves the chosen stretch in the font, so it must come before the copy.
  fitted.Advance = advanceOf(width.CharWidth);
  fitted.Font = font;
  const QFontMetricsF metrics(font, device);
  fitted.CellHeight = static_cast<int>(std::ceil(metrics.height() - 1e-6));
  fitted.Ascent = metrics.ascent();
  fitted.Exact = fitted.CellHeight == page.YRes / std::max(1, r.LinesPerInch) - kLineSpacingPixels;
  fitted.LinesPerPage = LinesPerPageOf(page.UsableHeight, fitted.CellHeight, kLineSpacingPixels);
  fitted.CharsPerLine = width.CharsPerLine;
  return fitted;
}

bool FontIsInstalled(const std::string& fontName) {
  const std::string wanted = AnsiUpperCase(TrimSpaces(fontName));
  for (const QString& family : QFontDatabase::families())
    if (AnsiUpperCase(TrimSpaces(QStringToAnsi(family))) == wanted) return true;
  return false;
}

std::vector<std::string> ListFixedPitchFonts() {
  std::vector<std::string> fonts;
  for (const QString& family : QFontDatabase::families(QFontDatabase::Latin)) {
    if (!QFontDatabase::isFixedPitch(family) || !QFontDatabase::isScalable(family)) continue;
    if (family.contains(QLatin1String("Drawing"))) continue;
    fonts.push_back(QStringToAnsi(family));
  }
  return fonts;
}

}  // namespace kv
