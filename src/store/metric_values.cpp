/*
 * Reads typed millimetre values and converts millimetres to sixteenths of an inch. Both parsers
 * strip the unit first and then pass the rest to the small number readers. A text that cannot be
 * read leaves the value 0 with error set, while a negative number sets error and stays in the
 * value.
 */
#include "store/metric_values.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "shared/ansi_codec.h"
#include "shared/number_text.h"
#include "shared/string_routines.h"

namespace kv {
namespace {

// The unit written after the number, in any of its spellings. The longer
// spellings go first so that "25 MM." loses its blank and full stop too.
std::string WithoutMillimetreUnit(std::string_view text) {
  std::string t = AsciiUpperCase(text);
  for (std::string_view unit : {" MM.", "MM.", " MM", "MM"}) {
    const std::size_t at = t.find(unit);
    if (at != std::string::npos) t.erase(at, unit.size());
  }
  return t;
}

// The system's number conversion; blanks around the number are allowed.
bool TextToFloat(std::string_view text, double& value) {
  const auto number = TextToNumber(TrimSpaces(text));
  if (!number || !std::isfinite(*number)) return false;
  value = *number;
  return true;
}

double RoundHalfUp(double x, int digits) { return RoundToDecimals(x, digits, false); }

bool TextToInteger(std::string_view text, int& value) {
  const std::string trimmed = TrimSpaces(text);
  std::string_view t = trimmed;
  // from_chars accepts no leading plus sign, so it is taken off first.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // The whole text must be used up: "12x" stops at the x and is refused.
  return ec == std::errc() && end == t.data() + t.size();
}

bool FitsInInteger(double x) {
  // Tested before each cast to int, which would be undefined for a value outside these limits.
  return x >= std::numeric_limits<int>::min() && x <= std::numeric_limits<int>::max();
}

}  // namespace

int MillimetersToSixteenthsReal(double mm) {
  // An inch is 25.4 mm: 25 mm gives 25 / 25.4 * 16 = 15.75, rounded to 16. A result too large for
  // an int comes back as 0.
  const double sixteenths = RoundHalfUp(mm / 25.4 * 16, 0);
  return FitsInInteger(sixteenths) ? static_cast<int>(sixteenths) : 0;
}

int MillimetersToSixteenths(int mm) { return MillimetersToSixteenthsReal(mm); }

void ParseMetricIntegerText(std::string_view text, bool roundFractions, int& value, bool& error) {
  value = 0;
  error = false;
  std::string t = WithoutMillimetreUnit(text);

  if (roundFractions) {
    double x = 0;
    if (!TextToFloat(t, x) || !FitsInInteger(RoundHalfUp(x, 0))) {
      error = true;
      return;
    }
    value = static_cast<int>(RoundHalfUp(x, 0));
  } else {
    // A trip through a double drops an empty fraction: "25.0" becomes "25" and passes, while
    // "25.5" keeps its point and is refused below.
    if (t.find('.') != std::string::npos) {
      double x = 0;
      if (TextToFloat(t, x)) {
        t = NumberToGeneralText(x);
      }
    }
    if (!TextToInteger(t, value)) {
      value = 0;
      error = true;
      return;
    }
  }
  if (value < 0) error = true;
}

void ParseMetricRealText(std::string_view text, double& value, int decimals, bool& error) {
  value = 0;
  error = false;
  double x = 0;
  if (!TextToFloat(WithoutMillimetreUnit(text), x)) {
    error = true;
    return;
  }
  value = RoundHalfUp(x, decimals);
  // The rounded value is tested, so -0.004 at two decimals is no error.
  if (value < 0) error = true;
}

}  // namespace kv
