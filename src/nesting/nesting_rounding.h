#pragma once
// Roundings the nesting reports and the plate search share.
#include <cmath>

#include "shared/number_text.h"

namespace kv {

// To two decimals, as the printed figures show them.
inline double Round2(double x) { return RoundToDecimals(x, 2, false); }

// To a whole number, halves to the even one (the default rounding mode).
inline int RoundHalfEven(double x) { return static_cast<int>(std::nearbyint(x)); }

}  // namespace kv
