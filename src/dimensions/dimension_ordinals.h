#pragma once
// Dimension ordinal codes: the stored codes of round tube and round HSS
// diameters and walls. The dictionary is part of the job file format: every
// code keeps its text and its size in inches for good.
//
//   0          no value (empty text)
//   1          a text that is not in the dictionary ("BAD VALUE!")
//   2          zero ("0")
//   10..48     gauge 0..38 ("0G".."38G"), only where gauges are allowed
//   60..2480   the listed small sizes, 0.01 in to 7.99 in
//   2485..3530 every sixteenth from 8 in to 20 15/16 in, and 8.563 and 10.13
#include <span>
#include <string>

namespace kv {

constexpr int kOrdinalNoValue = 0;
constexpr int kOrdinalBadValue = 1;
constexpr int kOrdinalZero = 2;
constexpr int kOrdinalFirstGauge = 10;
constexpr int kOrdinalLastGauge = 48;
constexpr int kOrdinalLargestCode = 3530;
inline constexpr const char* kBadValueText = "BAD VALUE!";

struct DimensionOrdinalEntry {
  int code = 0;
  std::string text;     // canonical text
  std::string synonym;  // exact decimal spelling of some fractions, else empty
  double inches = 0.0;
  bool isGauge = false;
};

// Every entry in the order lookups test them: "0", the gauges, the small
// sizes and the large range, each in code order.
std::span<const DimensionOrdinalEntry> DimensionOrdinalEntries();

// Trailing blanks and controls, trailing zeros of a decimal, inch marks, a
// leading or trailing decimal point and letter case; with allowGauge also
// the gauge spelling ("10 ga." becomes "10G").
void NormalizeDimensionText(std::string& text, bool allowGauge);
// A whole number and a fraction joined by one dash get a blank instead:
// "1-1/2" becomes "1 1/2"; "-1/2" and "1/2-1" stay.
void NormalizeWholeDashFraction(std::string& text);

// byText: reads text (left unchanged) and writes code, inches and found;
// a text that belongs to two codes gives the higher one. Otherwise reads
// code and writes its canonical text, inches and found. Gauge entries take
// part only with allowGauge.
void LookupDimensionOrdinal(std::string& text, int& code, double& inches, bool byText, bool allowGauge,
                            bool& found);

}  // namespace kv
