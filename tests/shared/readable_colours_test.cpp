// Contrast as the accessibility guidelines measure it, and text colours
// moved just far enough to read on a style's background.
#include "shared/forms/readable_colours.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(ReadableColours, ContrastIsTheGuidelinesRatioOfRelativeLuminances) {
  struct Case {
    QColor first, second;
    double ratio;
  } cases[] = {
      {Qt::black, Qt::white, 21.0},
      {Qt::white, Qt::black, 21.0},
      {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},  // the guidelines' best-known near miss
      {Qt::black, QColor(0x17, 0x2d, 0x36), 1.46},  // printout ink on "Cyan Dusk"
      {Qt::red, Qt::red, 1.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ContrastRatio(c.first, c.second), c.ratio, 0.01) << c.first.name().toStdString();
}

TEST(ReadableColours, AColourThatReadsStaysAndOneThatDoesNotMovesAwayFromTheBackground) {
  const QColor darkTeal(0x17, 0x2d, 0x36);
  const QColor cream(0xff, 0xff, 0xeb);
  EXPECT_EQ(ReadableOn(Qt::white, darkTeal), QColor(Qt::white));
  for (const auto& [wanted, background] :
       {std::pair{QColor(Qt::blue), darkTeal}, std::pair{QColor(Qt::black), darkTeal},
        std::pair{QColor(Qt::yellow), cream}, std::pair{QColor(Qt::cyan), cream}}) {
    const QColor shown = ReadableOn(wanted, background);
    EXPECT_GE(ContrastRatio(shown, background), kReadableContrast) << wanted.name().toStdString();
    if (wanted != QColor(Qt::black)) EXPECT_EQ(shown.toHsl().hslHue(), wanted.toHsl().hslHue());
  }
}

}  // namespace
}  // namespace kv
