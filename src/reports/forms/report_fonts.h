#pragma once
// Report fonts on a Qt paint device (a printer or a PDF page): the fitting of
// font_fitting.h measured with real fonts, the fonts usable for reports, and
// the face of the print files resolved to an installed font.
//
// Sizes are device pixels: the character height is the font's pixel size,
// the character width a horizontal stretch of it, and what is measured is the
// real advance of a character of the fixed-pitch font. "Courier New", the
// stored default of every print file, is asked for by that name and resolves
// through the desktop's font configuration to the installed metric-compatible
// font (Liberation Mono, else another fixed-pitch face).
#include <QFont>
#include <QString>
#include <string>
#include <vector>

class QPaintDevice;

namespace kv {

// The font state of a renderer.
struct TReportFontRequest {
  std::string Face = "Courier New";
  int Escapement = 0;  // tenths of a degree
  int Weight = 400;
  bool Italic = false;
  bool Underline = false;
  bool Strikeout = false;
  int LinesPerInch = 5;
  int CharsPerLine = 80;
  int CharsPerInch = 10;
  bool ByCharsPerInch = false;
  bool operator<(const TReportFontRequest& o) const;
};

struct TFittedReportFont {
  QFont Font;
  double Advance = 0;  // pixels from one character to the next
  int CellHeight = 0;  // the text height of a line; a line's pitch adds the spacing
  double Ascent = 0;
  int LinesPerPage = 0;
  int CharsPerLine = 0;
  bool Exact = false;
};

// The page the font is fitted to, in the device's pixels.
struct TFontFitPage {
  int XRes = 0;
  int YRes = 0;
  int UsableWidth = 0;  // after the margin offsets
  int UsableHeight = 0;
  double MaxWidthInches = 0;  // caps the width fitted by characters per line
};

TFittedReportFont FitReportFont(const TReportFontRequest& request, const TFontFitPage& page,
                                QPaintDevice* device);

// The face asked for, as the font of that name (the desktop resolves it).
QFont ReportFont(const std::string& face, int pixelHeight);
// The family a face resolves to on this desktop.
QString ResolvedFontFamily(const std::string& face);
// The face names someone may type: the installed fixed-pitch families.
bool FontIsInstalled(const std::string& fontName);
std::vector<std::string> ListFixedPitchFonts();

}  // namespace kv
