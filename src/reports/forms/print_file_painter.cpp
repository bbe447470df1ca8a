/*
 * Turns print-file lines into text drawn on a QPainter, page after page. PaintLine splits a line
 * into tokens: text goes to DrawText at the pen position, codes change the colours or request_,
 * and Refit then finds the matching font and glyph table. The pen position x_, y_ is shared state;
 * it moves right with the text, down at the end of a line, and back to the top left corner with
 * each new page.
 */
#include "reports/forms/print_file_painter.h"

#include <QGlyphRun>
#include <QPainter>

#include "platform/memory_use.h"
#include "reports/print_code_parser.h"
#include "shared/forms/qt_text.h"

namespace kv {

// The lowest byte is red: 0x00804020 gives red 32, green 64 and blue 128. The top byte is dropped.
QColor PrintFileColor(std::int64_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                static_cast<int>((v >> 16) & 0xFF));
}

TPrintFilePainter::TPrintFilePainter(TPaintSurface surface) : surface_(std::move(surface)) {
  // The pages go to Qt's PDF engine (a PDF file, or a printer through CUPS),
  // which takes large buffers for every page.
  posix::KeepLargeFreedBlocksForReuse();
  // fitPage_ must be complete before ResetDrawingState, which already fits a font to it. It has to
  // stay fixed afterwards, because fitted_ is keyed by the request alone.
  const TDeviceGeometry& g = surface_.Geometry;
  fitPage_.XRes = g.XRes;
  fitPage_.YRes = g.YRes;
  fitPage_.UsableWidth = UsablePageWidth(g, surface_.Offsets);
  fitPage_.UsableHeight = UsablePageHeight(g, surface_.Offsets);
  fitPage_.MaxWidthInches = surface_.MaxUsableWidthInches;
  ResetDrawingState();
  StartPass();
}

void TPrintFilePainter::ResetDrawingState() {
  request_ = TReportFontRequest{};
  color_ = Qt::black;
  brush_ = Qt::white;
  pen_ = QColor();
  Refit();
}

void TPrintFilePainter::StartPass() {
  x_ = surface_.Offsets.Left;
  y_ = surface_.Offsets.Top;
}

void TPrintFilePainter::Refit() {
  auto it = fitted_.find(request_);
  if (it == fitted_.end()) {
    TPaintFont f;
    f.Fit = FitReportFont(request_, fitPage_, surface_.Device);
    QFont natural = f.Fit.Font;
    natural.setStretch(QFont::Unstretched);
    natural.setUnderline(false);
    natural.setStrikeOut(false);
    f.Raw = QRawFont::fromFont(natural);
    for (int b = 0; b < 256; ++b) {
      const char ch = static_cast<char>(b);
      const QList<quint32> glyph = f.Raw.glyphIndexesForString(AnsiToQString(std::string_view(&ch, 1)));
      f.Glyphs[b] = glyph.isEmpty() ? 0 : glyph.front();
    }
    const QList<QPointF> advance = f.Raw.advancesForGlyphIndexes(QList<quint32>{f.Glyphs['X']});
    // DrawText divides by this, so a missing or zero width becomes 1.
    f.RawAdvance = advance.isEmpty() || advance.front().x() <= 0 ? 1 : advance.front().x();
    it = fitted_.emplace(request_, std::move(f)).first;
  }
  // A std::map does not move its entries, so both pointers outlast later additions to fitted_.
  paintFont_ = &it->second;
  font_ = &it->second.Fit;
}

void TPrintFilePainter::BreakPage() {
  if (!SomethingOnPage()) return;
  surface_.NewPage();
  ++pagesStarted_;
  StartPass();
}

void TPrintFilePainter::PageCheck() {
  if (!surface_.PageCheck) return;
  // With a printable height of 2200, a bottom offset of 50 and cells 40 high, text at y 2110 still
  // fits and at 2111 goes to a new page. The test precedes each piece of text, so a line can break
  // in the middle and go on at the left margin.
  if (y_ > surface_.Geometry.PrintableHeight - font_->CellHeight - surface_.Offsets.Bottom) {
    surface_.NewPage();
    ++pagesStarted_;
    StartPass();
  }
}

void TPrintFilePainter::DrawText(std::string_view text) {
  PageCheck();
  const double width = font_->Advance * static_cast<double>(text.size());
  QPainter& p = *surface_.Painter;
  if (brush_ != QColor(Qt::white)) p.fillRect(QRectF(x_, y_, width, font_->CellHeight), brush_);

  // Blanks need no glyph unless a line runs through them.
  const bool lined = request_.Underline || request_.Strikeout;
  QList<quint32> glyphs;
  QList<QPointF> positions;
  glyphs.reserve(static_cast<qsizetype>(text.size()));
  positions.reserve(static_cast<qsizetype>(text.size()));
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' && !lined) continue;
    glyphs.push_back(paintFont_->Glyphs[static_cast<unsigned char>(text[i])]);
    positions.push_back(QPointF(static_cast<double>(i) * paintFont_->RawAdvance, 0));
  }
  if (!glyphs.isEmpty()) {
    QGlyphRun run;
    run.setRawFont(paintFont_->Raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    run.setUnderline(request_.Underline);
    run.setStrikeOut(request_.Strikeout);
    // Points are scaled first, then turned, then moved to the baseline. With a raw advance of 24
    // and a fitted one of 20, the fourth glyph goes from 72 to 60, in step with width.
    QTransform at = QTransform::fromTranslate(x_, y_ + font_->Ascent);
    // Escapement counts tenths of a degree counter-clockwise while Qt turns clockwise, hence the
    // minus: 900 makes the text run upwards.
    if (request_.Escapement != 0) at.rotate(-request_.Escapement / 10.0);
    at.scale(font_->Advance / paintFont_->RawAdvance, 1);
    if (pen_ != color_) p.setPen(pen_ = color_);
    p.setWorldTransform(at);
    p.drawGlyphRun(QPointF(0, 0), run);
    p.resetTransform();
  }
  x_ += width;
}

void TPrintFilePainter::PaintLine(std::string_view line, const std::atomic<bool>& aborted) {
  TPrintLineParser parser(line);
  TPrintToken t;
  while (!aborted && parser.Next(t)) {
    if (t.kind == TPrintToken::Kind::Text) {
      DrawText(t.text);
      continue;
    }
    // The clamp keeps the narrowing to int in range. Colours read t.number itself, as white,
    // 0x00FFFFFF or 16777215, lies above the limit.
    const int n = static_cast<int>(std::clamp<std::int64_t>(t.number, -1000000, 1000000));
    switch (t.code) {
      case TPrintCode::StartNewPage:
        BreakPage();
        continue;
      case TPrintCode::IgnoreIfRenderingToPrinter:
        continue;
      case TPrintCode::SetBrushColor:
        brush_ = PrintFileColor(t.number);
        continue;
      case TPrintCode::SetColor:
        color_ = PrintFileColor(t.number);
        break;
      case TPrintCode::SetFontFace:
        request_.Face = std::string(t.text);
        break;
      // Sizes of 0 or less would leave no font to fit; they keep the last.
      case TPrintCode::SetLinesPerInch:
        if (n > 0) request_.LinesPerInch = n;
        break;
      case TPrintCode::SetCharsPerLine:
        if (n > 0) request_.CharsPerLine = n;
        request_.ByCharsPerInch = false;
        break;
      case TPrintCode::SetCharsPerInch:
        if (n > 0) request_.CharsPerInch = n;
        request_.ByCharsPerInch = true;
        break;
      case TPrintCode::SetEscapement:
        request_.Escapement = n;
        break;
      case TPrintCode::SetFontWeight:
        request_.Weight = n;
        break;
      case TPrintCode::StartUnderline:
        request_.Underline = true;
        break;
      case TPrintCode::StopUnderline:
        request_.Underline = false;
        break;
      case TPrintCode::StartItalics:
        request_.Italic = true;
        break;
      case TPrintCode::StopItalics:
        request_.Italic = false;
        break;
      case TPrintCode::StartStrikeout:
        request_.Strikeout = true;
        break;
      case TPrintCode::StopStrikeout:
        request_.Strikeout = false;
        break;
      default:
        break;
    }
    Refit();
  }
  // An empty line moves down too. The step uses the cell height of the font in force at the line's
  // end, whatever sizes came before it.
  y_ += font_->CellHeight + kLineSpacingPixels;
  x_ = surface_.Offsets.Left;
}

}  // namespace kv
