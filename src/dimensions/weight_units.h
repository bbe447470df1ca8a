#pragma once
// Units and constants that every weight and area routine shares. Weights are
// pounds per lineal foot (per bolt for bolts), areas square feet of painted
// surface per lineal foot (per whole piece for bar grating); 0 means unknown.
#include <cstdint>

#include "dimensions/lengths.h"

namespace kv {

constexpr double kWeightPi = 3.1415926536;
constexpr double kSteelDensity = 490.0;          // pounds per cubic foot
constexpr double kThinWallSteelDensity = 489.6;  // tube walls under 3/16 in, carbon-steel pipe
constexpr double kStainlessPipeDensity = 494.118;

// A whole number of millimetres in feet: the length in ten-thousandths of an
// inch, rounded to the nearest (ties to even), over 120000.
double MillimetersToFeet(int millimeters);

// An item length or width in feet: sixteenths / 192, or millimetres in a
// metric job.
double LengthInFeet(int length, bool metric);

// The thickness code a size field holds, as the weight routines take it: the
// field's low byte.
inline std::uint8_t ThicknessCodeByte(int sizeField) { return static_cast<std::uint8_t>(sizeField & 0xFF); }

}  // namespace kv
