/*
 * Walks the text from one possible line break to the next and cuts each stretch between them into
 * pieces joined by zero-width spaces.
 */
#include "shared/forms/breakable_text.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace kv {
namespace {

constexpr QChar kZeroWidthSpace(0x200B);

}  // namespace

QString WithBreaksInLongRuns(const QString& text, int longestRun) {
  QString broken;
  broken.reserve(text.size());
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
  qsizetype start = 0;
  while (start < text.size()) {
    breaks.setPosition(start);
    qsizetype end = breaks.toNextBoundary();
    if (end < 0 || end > text.size()) end = text.size();
    // With longestRun 40, a stretch of 100 characters becomes pieces of 40, 40 and 20 with two
    // spaces added. longestRun must be above zero, or the loop never advances.
    for (qsizetype at = start; at < end; at += longestRun) {
      const qsizetype length = std::min<qsizetype>(longestRun, end - at);
      broken += text.mid(at, length);
      if (at + length < end) broken += kZeroWidthSpace;
    }
    start = end;
  }
  return broken;
}

}  // namespace kv
