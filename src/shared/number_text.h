#pragma once
// Numbers as users type them and as the system prints them. The system's
// number format is fixed: "." is the decimal separator and "," the thousands
// separator, whatever the machine's locale says.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

inline constexpr char kDecimalSeparator = '.';
inline constexpr char kThousandSeparator = ',';

// x rounded to digits places: trunc(x * 10^digits + 0.5) / 10^digits, or with
// roundUp + 0.99999 in place of 0.5. Meant for values of 0 and above, as all
// the system's weights, lengths and money are: truncation toward zero rounds
// a negative value toward zero.
double RoundToDecimals(double x, int digits, bool roundUp);

// Removes the thousands separators of a correctly grouped number
// ("1,234.50" -> "1234.50"); any other text comes back trimmed of blanks at
// most. Only a whole part with one separator followed by exactly three digits
// counts as grouped.
void RemoveValidThousandSeparators(std::string& text);

// "1,234,567" for 1234567; "-1,234" for -1234.
std::string WholeNumberWithThousandSeparators(long long value);

// The system's number conversion: optional sign, digits with an optional
// decimal point, optional exponent; no thousands separators, no "inf" or
// "nan", no blanks inside. Empty when the text is not such a number or is out
// of range.
std::optional<double> TextToNumber(std::string_view text);

// Shortest text of x with at most 15 significant digits, "." as separator.
std::string NumberToGeneralText(double x);

// The longest text FixedNumberText gives.
inline constexpr std::size_t kLongestFixedNumberText = 64;

// x in fixed-point notation, "." as separator, with decimals places or, for
// decimals < 0, the fewest places that read back as x. Empty for a value
// whose text is longer than kLongestFixedNumberText (1e61 has 62 digits
// before the point) or that is no number (infinite, NaN): every writer of
// numbers goes through here, so none writes what the conversion did not make.
std::optional<std::string> FixedNumberText(double x, int decimals);
// The same for writers that have no other text to give: raises KvError,
// naming the number, where FixedNumberText gives nothing.
std::string FixedNumberTextOrRaise(double x, int decimals);

struct TWholeAndFractionParse {
  bool invalid = false;
  bool tooBig = false;
  bool tooManyDecimals = false;
  double value = 0;
  int whole = 0;
  int fraction = 0;  // hundredths or ten-thousandths
};

// Money and hours as typed: trims, removes valid thousands separators and
// converts. whole is the integer part; the decimal places of the number
// typed, trailing zeros dropped, give the hundredths ("1.500" is 1.5, so 50;
// "125E-2" is 1.25). More than two places set tooManyDecimals (the places
// are counted on every digit typed, so a long fraction is never rounded into
// fewer); a whole part above maxWhole (0 = no limit) sets tooBig, as does one
// too large to hold at all. Negative texts are invalid: no price, hour or
// threshold is below 0.
void ParseWholeAndHundredths(std::string_view text, int maxWhole, bool& invalid, bool& tooBig,
                             bool& tooManyDecimals, double& value, int& whole, int& hundredths);
// The same with four places: "0.05" gives 500 ten-thousandths.
void ParseWholeAndTenThousandths(std::string_view text, int maxWhole, bool& invalid, bool& tooBig,
                                 bool& tooManyDecimals, double& value, int& whole, int& tenThousandths);

// Record forms of the two parsers.
TWholeAndFractionParse ParseWholeAndHundredths(std::string_view text, int maxWhole);
TWholeAndFractionParse ParseWholeAndTenThousandths(std::string_view text, int maxWhole);

// n in decimal with leading zeros to at least width digits: (1, 4) "0001".
std::string ZeroPaddedNumber(int n, int width);

}  // namespace kv
