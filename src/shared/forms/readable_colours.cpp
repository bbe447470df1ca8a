#include "shared/forms/readable_colours.h"

#include <algorithm>
#include <cmath>

namespace kv {
namespace {

double Linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

}  // namespace

double ContrastRatio(const QColor& first, const QColor& second) {
  const double a = RelativeLuminance(first);
  const double b = RelativeLuminance(second);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ReadableOn(const QColor& wanted, const QColor& background) {
  if (ContrastRatio(wanted, background) >= kReadableContrast) return wanted;
  // Black or white always reaches 4.5:1 on one side; walk the colour's
  // lightness towards that side in small steps and stop at the first that reads.
  const bool darken = ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background);
  const QColor hsl = wanted.toHsl();
  const int lightness = hsl.lightness();
  for (int step = 1; step <= 20; ++step) {
    const int l = darken ? lightness - lightness * step / 20 : lightness + (255 - lightness) * step / 20;
    const QColor candidate = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), l).toRgb();
    if (ContrastRatio(candidate, background) >= kReadableContrast) return candidate;
  }
  return darken ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace kv
