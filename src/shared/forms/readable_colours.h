#pragma once
// Text colours that stay readable on the background the display style
// gives: the contrast of two colours as the web's accessibility guidelines
// measure it (relative luminance, 1:1 to 21:1), and a colour moved just far
// enough towards black or white to reach the contrast normal text needs.
#include <QColor>

namespace kv {

inline constexpr double kReadableContrast = 4.5;

double ContrastRatio(const QColor& first, const QColor& second);

// The wanted colour when it reads on the background; else the same hue made
// darker (on a light background) or lighter (on a dark one) until it does.
QColor ReadableOn(const QColor& wanted, const QColor& background);

}  // namespace kv
