#pragma once
// Fitting a fixed-pitch font to a report's line pitch and line width. The
// loops are plain arithmetic over a measuring function, so that a printer, a
// PDF page and a test measure alike (forms/qt_font_fitting.h measures real
// fonts with Qt).
//
// The height is the tallest whose cell fits the line pitch less the line
// spacing; the width is then made narrower, one pixel at a time, until the
// wanted characters fit. The measure is the real advance of a character of
// the fixed-pitch font, not an average width, so the characters counted are
// the characters that fit. Both loops stop at 1 pixel: a device that cannot
// give a small enough font gets the smallest, reported as not exact, never an
// endless loop or a font of natural size.
#include <functional>

namespace kv {

struct THeightFit {
  int CharHeight = 1;  // pixels asked for
  int CellHeight = 0;  // the cell height the font got
  bool Exact = false;  // the cell is exactly the pitch less the spacing
};

// resolution: vertical pixels per inch. cellHeightOf(h) gives the cell
// height of the font asked for with character height h.
THeightFit FitFontToLinesPerInch(int resolution, int linesPerInch, int lineSpacing,
                                 const std::function<int(int charHeight)>& cellHeightOf);

struct TWidthFit {
  int CharWidth = 1;     // pixels asked for
  double Advance = 0;    // the real advance of one character
  int CharsPerLine = 0;  // characters that fit the usable width
  bool Fits = false;     // CharsPerLine reached what was wanted
};

// The usable width, capped at maxWidthInches of the page when that is above 0.
int CappedUsableWidth(int usableWidth, int xResolution, double maxWidthInches);

// advanceOf(w) gives the advance of one character of the font asked for with
// width w (at the height already fitted).
TWidthFit FitFontToCharsPerLine(int usableWidth, int charsPerLine,
                                const std::function<double(int charWidth)>& advanceOf);
// The width of one inch / charsPerInch, narrower while a character is wider;
// CharsPerLine counts across usableWidth (the page, without a cap).
TWidthFit FitFontToCharsPerInch(int xResolution, int charsPerInch, int usableWidth,
                                const std::function<double(int charWidth)>& advanceOf);

}  // namespace kv
