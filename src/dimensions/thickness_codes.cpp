/*
 * Turns typed thicknesses into thickness codes and gauge numbers into inches.
 * ParsePlateThicknessToCode first normalises the spelling, then tries a decimal against the two
 * gauge tables, and reads what is left as a length in sixteenths. A code does not record which
 * table matched: "0.134" (Birmingham) and "0.1345" (sheet) both become gauge 10, code 219.
 */
#include "dimensions/thickness_codes.h"

#include <array>
#include <cmath>
#include <optional>

#include "dimensions/dimension_text.h"
#include "dimensions/lengths.h"
#include "shared/ansi_codec.h"

namespace kv {

namespace {

// Indexed by gauge 0..38; 0.0 where the system has no such gauge.
constexpr std::array<double, kMaxGauge + 1> kSheetGaugeInches{
    0.0,    0.0,    0.0,    0.2391, 0.2242, 0.2092, 0.1943, 0.1793, 0.1644, 0.1495, 0.1345, 0.1196, 0.1046,
    0.0897, 0.0747, 0.0673, 0.0598, 0.0538, 0.0478, 0.0418, 0.0359, 0.0329, 0.0299, 0.0269, 0.0239, 0.0209,
    0.0179, 0.0164, 0.0149, 0.0135, 0.0120, 0.0105, 0.0097, 0.0090, 0.0082, 0.0075, 0.0067, 0.0064, 0.0060};

// Same indexing as the sheet table; the two closing zeros are gauges 37 and 38, which this system
// lacks.
constexpr std::array<double, kMaxGauge + 1> kBirminghamGaugeInches{
    0.340, 0.300, 0.284, 0.259, 0.238, 0.220, 0.203, 0.180, 0.165, 0.148, 0.134, 0.120, 0.109,
    0.095, 0.083, 0.072, 0.065, 0.058, 0.049, 0.042, 0.035, 0.032, 0.028, 0.025, 0.022, 0.020,
    0.018, 0.016, 0.014, 0.013, 0.012, 0.010, 0.009, 0.008, 0.007, 0.005, 0.004, 0.0,   0.0};

double GaugeInches(const std::array<double, kMaxGauge + 1>& table, int gauge) {
  if (gauge < 0 || gauge > kMaxGauge) return 0.0;
  return table[gauge];
}

// The first gauge of a table whose thickness is the number; -1 for none.
int MatchingGauge(const std::array<double, kMaxGauge + 1>& table, double inches) {
  for (int gauge = 0; gauge <= kMaxGauge; ++gauge) {
    const double thickness = table[gauge];
    // The first test skips the 0.0 fillers. The tolerance is far below the smallest step between
    // neighbouring gauges, 0.0003, so at most one gauge of a table can match.
    if (thickness > 0.0001 && std::fabs(thickness - inches) < 0.00001) return gauge;
  }
  return -1;
}

}  // namespace

double SheetGaugeThicknessInches(int gauge) { return GaugeInches(kSheetGaugeInches, gauge); }

double BirminghamGaugeThicknessInches(int gauge) { return GaugeInches(kBirminghamGaugeInches, gauge); }

std::string NormalizeGaugeText(std::string_view text) {
  std::string t = AsciiUpperCase(TrimBlanksAndControls(text));
  // Blanks go only from gauge texts; in "1 1/2" the blank separates the whole inches from the
  // fraction.
  if (t.find('G') != std::string::npos) t = ReplaceEvery(t, " ", "");
  // "GA." must go before "GA", or "10GA." would end as "10G.".
  t = ReplaceEvery(t, "GA.", "G");
  return ReplaceEvery(t, "GA", "G");
}

std::string DecimalInchesToGaugeText(std::string_view text) {
  std::string t = TrimBlanksAndControls(text);
  if (t.find('.') == std::string::npos) return t;
  const std::optional<double> inches = DecimalTextToNumber(t);
  if (!inches || *inches <= 0.0001) return t;
  // Where both tables hold a thickness the Birmingham gauge wins.
  int gauge = MatchingGauge(kBirminghamGaugeInches, *inches);
  // The order decides some results: 0.009 is Birmingham gauge 32 but sheet gauge 33, and gives
  // "32G".
  if (gauge < 0) gauge = MatchingGauge(kSheetGaugeInches, *inches);
  if (gauge < 0) return t;
  return std::to_string(gauge) + "G";
}

void ParsePlateThicknessToCode(std::string_view text, int& code, bool& error, bool& tooBig) {
  code = 0;
  error = false;
  tooBig = false;
  std::string t = TrimBlanksAndControls(NormalizeGaugeText(text));
  if (t.find('G') == std::string::npos && t.find('.') != std::string::npos) t = DecimalInchesToGaugeText(t);

  if (const std::size_t g = t.find('G'); g != std::string::npos) {
    t.erase(g, 1);
    const std::optional<int> gauge = WholeTextToInteger(t);
    if (!gauge) {
      error = true;
      return;
    }
    if (*gauge < 0) {
      error = true;
      code = *gauge;
    } else if (*gauge > kMaxGauge) {
      // The code is the bare gauge number here, so 39 would read as 39 sixteenths; check tooBig
      // before using it.
      tooBig = true;
      code = *gauge;
    } else {
      code = kFirstGaugeCode + *gauge;
    }
    return;
  }

  int sixteenths = 0;
  bool lengthError = false;
  if (t.find('.') != std::string::npos)
    ParseDecimalInchesToSixteenths(t, sixteenths, lengthError);
  else
    ParseInchesAndFractionToSixteenths(t, sixteenths, lengthError);
  // Up to 208 sixteenths, 13 in, this is a valid code. A length of 209 would collide with gauge 0,
  // and only tooBig tells them apart.
  code = sixteenths;
  if (sixteenths <= 0)
    error = true;
  else if (sixteenths > kMaxThicknessSixteenths)
    tooBig = true;
}

}  // namespace kv
