/*
 * Fits a font by starting from the size that plain division gives and measuring it through the
 * caller's function. While the measure is too large, the size drops by one pixel and is measured
 * again, so the first size that passes is the largest at or below the start. Nothing is kept
 * between calls.
 */
#include "reports/font_fitting.h"

#include <algorithm>
#include <cmath>

namespace kv {
namespace {

// The 1e-9 keeps a quotient a hair under a whole number from losing a character; an advance of
// zero or less counts as no characters.
int CharsIn(int usableWidth, double advance) {
  return advance > 0 ? static_cast<int>(std::floor(usableWidth / advance + 1e-9)) : 0;
}

}  // namespace

THeightFit FitFontToLinesPerInch(int resolution, int linesPerInch, int lineSpacing,
                                 const std::function<int(int)>& cellHeightOf) {
  const int pitch = linesPerInch > 0 ? resolution / linesPerInch : resolution;
  // At 600 pixels per inch, 6 lines and a spacing of 4, the pitch is 100 and the cell may take 96.
  const int wanted = pitch - lineSpacing;
  THeightFit fit;
  fit.CharHeight = std::max(1, pitch);
  fit.CellHeight = cellHeightOf(fit.CharHeight);
  while (fit.CellHeight > wanted && fit.CharHeight > 1) {
    --fit.CharHeight;
    fit.CellHeight = cellHeightOf(fit.CharHeight);
  }
  // A cell smaller than wanted still fits the pitch but is not exact.
  fit.Exact = fit.CellHeight == wanted;
  return fit;
}

int CappedUsableWidth(int usableWidth, int xResolution, double maxWidthInches) {
  if (maxWidthInches > 0.00001)
    usableWidth = std::min(usableWidth, static_cast<int>(std::trunc(xResolution * maxWidthInches)));
  return usableWidth;
}

TWidthFit FitFontToCharsPerLine(int usableWidth, int charsPerLine,
                                const std::function<double(int)>& advanceOf) {
  TWidthFit fit;
  // For 4500 pixels and 132 characters this starts at 34; a measured advance of 34.2 holds only
  // 131, so 33 is tried next.
  fit.CharWidth = std::max(1, charsPerLine > 0 ? usableWidth / charsPerLine : usableWidth);
  fit.Advance = advanceOf(fit.CharWidth);
  fit.CharsPerLine = CharsIn(usableWidth, fit.Advance);
  while (fit.CharsPerLine < charsPerLine && fit.CharWidth > 1) {
    --fit.CharWidth;
    fit.Advance = advanceOf(fit.CharWidth);
    fit.CharsPerLine = CharsIn(usableWidth, fit.Advance);
  }
  fit.Fits = fit.CharsPerLine >= charsPerLine;
  return fit;
}

TWidthFit FitFontToCharsPerInch(int xResolution, int charsPerInch, int usableWidth,
                                const std::function<double(int)>& advanceOf) {
  const int target = charsPerInch > 0 ? xResolution / charsPerInch : xResolution;
  TWidthFit fit;
  fit.CharWidth = std::max(1, target);
  fit.Advance = advanceOf(fit.CharWidth);
  while (target < fit.Advance - 1e-9 && fit.CharWidth > 1) {
    --fit.CharWidth;
    fit.Advance = advanceOf(fit.CharWidth);
  }
  fit.Fits = fit.Advance <= target + 1e-9;
  fit.CharsPerLine = CharsIn(usableWidth, fit.Advance);
  return fit;
}

}  // namespace kv
