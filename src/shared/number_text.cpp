#include "shared/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "shared/kv_error.h"
#include "shared/string_routines.h"

namespace kv {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Beyond 22 places a double has no more decimals to keep.
double PowerOfTen(int digits) {
  digits = std::clamp(digits, 0, 22);
  double m = 1;
  for (int i = 0; i < digits; ++i) m *= 10;
  return m;
}

// A number in the system's format as exact decimal digits: the value is
// digits x 10^exponent, with no leading or trailing zeros in digits (none at
// all for 0). The double a text converts to keeps about 15 digits; these keep
// every digit typed, so nothing the user typed is rounded away unseen.
struct ExactDecimal {
  std::string digits;
  std::int64_t exponent = 0;
};

// The text is known to be a number (TextToNumber accepted it).
ExactDecimal ExactDecimalOf(std::string_view text) {
  constexpr std::int64_t kExponentCap = 1'000'000'000;
  ExactDecimal number;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && IsDigit(text[i])) number.digits += text[i++];
  if (i < text.size() && text[i] == kDecimalSeparator) {
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      number.digits += text[i++];
      --number.exponent;
    }
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::int64_t exponent = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
      exponent = std::min(exponent * 10 + (text[i] - '0'), kExponentCap);
    number.exponent += negative ? -exponent : exponent;
  }
  const std::size_t first = number.digits.find_first_not_of('0');
  if (first == std::string::npos) return {};
  const std::size_t last = number.digits.find_last_not_of('0');
  number.exponent += static_cast<std::int64_t>(number.digits.size() - 1 - last);
  number.digits = number.digits.substr(first, last - first + 1);
  return number;
}

// Whole part and decimal places are taken from the exact digits typed, not
// from the double: "125E-2" is 1 and 25 hundredths, and "12.99999999999999"
// has fourteen places (its double prints as 13). For every text of up to 15
// significant digits this is the count the value's shortest text gives
// ("1.500" has one place).
TWholeAndFractionParse ParseWholeAndPlaces(std::string_view text, int maxWhole, int maxPlaces) {
  TWholeAndFractionParse result;
  // Blanks and control characters at both ends go, as the entry fields may
  // hold either.
  std::string cleaned = TrimBlanksAndControls(text);
  RemoveValidThousandSeparators(cleaned);

  const std::optional<double> value = TextToNumber(cleaned);
  if (!value || cleaned.front() == '-') {
    result.invalid = true;
    return result;
  }
  result.value = *value;

  const ExactDecimal exact = ExactDecimalOf(cleaned);
  const auto digitCount = static_cast<std::int64_t>(exact.digits.size());
  // The digits before the decimal point, and the places after it.
  const std::int64_t wholeDigits = std::max<std::int64_t>(digitCount + exact.exponent, 0);
  const std::int64_t places = std::max<std::int64_t>(-exact.exponent, 0);

  constexpr std::int64_t kLargestInt = std::numeric_limits<int>::max();
  bool wholeFits = wholeDigits <= 10;
  std::int64_t whole = 0;
  for (std::int64_t i = 0; wholeFits && i < wholeDigits; ++i) {
    whole = whole * 10 + (i < digitCount ? exact.digits[static_cast<std::size_t>(i)] - '0' : 0);
    wholeFits = whole <= kLargestInt;
  }
  result.whole = wholeFits ? static_cast<int>(whole) : 0;

  if (places > 0) {
    // The places read left to right as one number (held at the largest int
    // when they are more than it can hold).
    std::int64_t fraction = 0;
    for (std::int64_t place = 0; place < places && fraction <= kLargestInt; ++place) {
      const std::int64_t index = digitCount - places + place;  // negative: a zero after the point
      fraction = fraction * 10 + (index < 0 ? 0 : exact.digits[static_cast<std::size_t>(index)] - '0');
    }
    if (places > maxPlaces) {
      result.tooManyDecimals = true;
    } else {
      for (std::int64_t scale = places; scale < maxPlaces; ++scale) fraction *= 10;
    }
    result.fraction = static_cast<int>(std::min(fraction, kLargestInt));
  }

  if (!wholeFits) {
    result.tooBig = true;
  } else if (!result.tooManyDecimals && maxWhole > 0 && result.whole > maxWhole) {
    result.tooBig = true;
  }
  return result;
}

void CopyOut(const TWholeAndFractionParse& r, bool& invalid, bool& tooBig, bool& tooManyDecimals,
             double& value, int& whole, int& fraction) {
  invalid = r.invalid;
  tooBig = r.tooBig;
  tooManyDecimals = r.tooManyDecimals;
  value = r.value;
  whole = r.whole;
  fraction = r.fraction;
}

}  // namespace

double RoundToDecimals(double x, int digits, bool roundUp) {
  const double m = PowerOfTen(digits);
  return std::trunc(x * m + (roundUp ? 0.99999 : 0.5)) / m;
}

void RemoveValidThousandSeparators(std::string& text) {
  if (text.find(kThousandSeparator) == std::string::npos) return;
  std::string probe = TrimSpaces(text);
  RemoveCharacter(probe, kThousandSeparator);
  if (!TextToNumber(probe)) return;

  text = TrimSpaces(text);
  const std::size_t point = text.find(kDecimalSeparator);
  std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string() : text.substr(point);

  const std::size_t separator = whole.find(kThousandSeparator);
  const bool grouped = separator != std::string::npos && separator > 0 && IsDigit(whole[separator - 1]) &&
                       whole.size() == separator + 4 && IsDigit(whole[separator + 1]) &&
                       IsDigit(whole[separator + 2]) && IsDigit(whole[separator + 3]);
  if (!grouped) return;
  RemoveCharacter(whole, kThousandSeparator);
  text = whole + fraction;
}

std::optional<double> TextToNumber(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t mantissaStart = i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == kDecimalSeparator) {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  // from_chars takes no "+" and ignores the locale.
  double value = 0;
  const char* first = text.data() + mantissaStart;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return text.front() == '-' ? -value : value;
}

std::string NumberToGeneralText(double x) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 15);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

std::optional<std::string> FixedNumberText(double x, int decimals) {
  if (!std::isfinite(x)) return std::nullopt;
  char buffer[kLongestFixedNumberText];
  const std::to_chars_result result =
      decimals < 0 ? std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed)
                   : std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return std::nullopt;
  return std::string(buffer, result.ptr);
}

std::string FixedNumberTextOrRaise(double x, int decimals) {
  std::optional<std::string> text = FixedNumberText(x, decimals);
  if (!text) throw KvError("The number " + NumberToGeneralText(x) + " is too large to be written.");
  return *std::move(text);
}

void ParseWholeAndHundredths(std::string_view text, int maxWhole, bool& invalid, bool& tooBig,
                             bool& tooManyDecimals, double& value, int& whole, int& hundredths) {
  CopyOut(ParseWholeAndHundredths(text, maxWhole), invalid, tooBig, tooManyDecimals, value, whole,
          hundredths);
}

void ParseWholeAndTenThousandths(std::string_view text, int maxWhole, bool& invalid, bool& tooBig,
                                 bool& tooManyDecimals, double& value, int& whole, int& tenThousandths) {
  CopyOut(ParseWholeAndTenThousandths(text, maxWhole), invalid, tooBig, tooManyDecimals, value, whole,
          tenThousandths);
}

TWholeAndFractionParse ParseWholeAndHundredths(std::string_view text, int maxWhole) {
  return ParseWholeAndPlaces(text, maxWhole, 2);
}

TWholeAndFractionParse ParseWholeAndTenThousandths(std::string_view text, int maxWhole) {
  return ParseWholeAndPlaces(text, maxWhole, 4);
}

std::string ZeroPaddedNumber(int n, int width) {
  const std::int64_t wide = n;
  std::string digits = std::to_string(wide < 0 ? -wide : wide);
  if (width > 0 && digits.size() < static_cast<std::size_t>(width))
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  return wide < 0 ? "-" + digits : digits;
}

std::string WholeNumberWithThousandSeparators(long long value) {
  const bool negative = value < 0;
  // The magnitude as unsigned, so the most negative value has one too.
  unsigned long long magnitude =
      negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  std::string digits = std::to_string(magnitude);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += kThousandSeparator;
    grouped += digits[i];
  }
  return negative ? "-" + grouped : grouped;
}

}  // namespace kv
