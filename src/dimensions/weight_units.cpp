#include "dimensions/weight_units.h"

#include <cstdint>

namespace kv {

double MillimetersToFeet(int millimeters) {
  // mm x 10^8 / 254000 = mm x 50000 / 127, rounded in integers so that no
  // binary fraction moves a tie.
  const std::int64_t numerator = static_cast<std::int64_t>(millimeters) * 50000;
  constexpr std::int64_t kDenominator = 127;
  std::int64_t quotient = numerator / kDenominator;
  std::int64_t remainder = numerator % kDenominator;
  if (remainder < 0) {
    remainder += kDenominator;
    --quotient;
  }
  if (2 * remainder > kDenominator || (2 * remainder == kDenominator && quotient % 2 != 0)) ++quotient;
  return static_cast<double>(quotient) / 120000.0;
}

double LengthInFeet(int length, bool metric) {
  return metric ? MillimetersToFeet(length) : static_cast<double>(length) / kSixteenthsPerFoot;
}

}  // namespace kv
