#pragma once
// Millimetre values of metric jobs.
#include <string_view>

namespace kv {

// Sixteenths of an inch, rounded half up. Millimetre values are never negative.
int MillimetersToSixteenthsReal(double mm);
int MillimetersToSixteenths(int mm);

// A typed whole number of millimetres ("25", "25mm", "25 MM."). Without
// roundFractions a fractional value is an error ("25.0" is not); with it,
// the value is rounded half up. Negative values are errors.
void ParseMetricIntegerText(std::string_view text, bool roundFractions, int& value, bool& error);

// A typed millimetre value rounded half up to the given decimal places.
void ParseMetricRealText(std::string_view text, double& value, int decimals, bool& error);

}  // namespace kv
