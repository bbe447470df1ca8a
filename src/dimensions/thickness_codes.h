#pragma once
// Thickness codes and sheet-metal gauges. A thickness code is one integer:
// 0 no thickness, 1..208 sixteenths of an inch, 209..247 gauge 0..38. It
// holds the gauge number only; whoever needs inches picks the gauge table.
#include <string>
#include <string_view>

namespace kv {

constexpr int kMaxThicknessSixteenths = 208;
constexpr int kFirstGaugeCode = 209;  // gauge 0
constexpr int kMaxGauge = 38;
constexpr int kLastGaugeCode = kFirstGaugeCode + kMaxGauge;

inline bool IsGaugeThicknessCode(int code) { return code >= kFirstGaugeCode && code <= kLastGaugeCode; }

// Manufacturers' Standard Gauge thickness of gauge 3..38, else 0.0.
double SheetGaugeThicknessInches(int gauge);
// Birmingham gauge thickness of gauge 0..36, else 0.0.
double BirminghamGaugeThicknessInches(int gauge);

// Trims, upper-cases and spells a gauge as "nG": "10 ga." and "10 Ga" give "10G".
std::string NormalizeGaugeText(std::string_view text);
// "nG" when a decimal text is the thickness of gauge n (Birmingham first),
// else the trimmed text.
std::string DecimalInchesToGaugeText(std::string_view text);

// A typed thickness ("1/2", "0.5", "10 ga.", "0.1345") as a code. error and
// tooBig are never both set: a gauge text that is no integer or a negative
// gauge sets error, a gauge over 38 sets tooBig with the gauge number as the
// code; a length of 0 or less sets error, over 208 sixteenths tooBig, with
// the sixteenths as the code.
void ParsePlateThicknessToCode(std::string_view text, int& code, bool& error, bool& tooBig);

}  // namespace kv
