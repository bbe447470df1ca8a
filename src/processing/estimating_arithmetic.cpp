/*
 * Holds the fillet-weld table and the rounding of a coat's gallons. The weld functions find their
 * row through WeldSizeOf, and its null for a size outside the table leads each to its own
 * fallback.
 */
#include "processing/estimating_arithmetic.h"

#include <array>
#include <cmath>
#include <limits>

namespace kv {
namespace {

struct WeldSize {
  const char* text;
  int sixteenths;
  double steelPoundsPerFoot;
  double aluminumPoundsPerFoot;
};

constexpr std::array<WeldSize, 9> kWeldSizeTable{{
    {"1/8  ", 2, 0.048, 0.01654},
    {"3/16 ", 3, 0.113, 0.0389},
    {"1/4  ", 4, 0.189, 0.06511},
    {"5/16 ", 5, 0.296, 0.10198},
    {"3/8  ", 6, 0.427, 0.14711},
    {"1/2  ", 8, 0.76, 0.26184},
    {"5/8  ", 10, 1.185, 0.40826},
    {"3/4  ", 12, 1.705, 0.58741},
    {"1    ", 16, 3.03, 1.0},
}};

// Sizes count from 1 and rows from 0: size 4 is row 3, the 5/16 weld.
const WeldSize* WeldSizeOf(int size) {
  if (size < 1 || size > static_cast<int>(kWeldSizeTable.size())) return nullptr;
  return &kWeldSizeTable[static_cast<std::size_t>(size - 1)];
}

}  // namespace

void WeldingElectrodeSizeText(int size, std::string& text) {
  if (const WeldSize* weld = WeldSizeOf(size)) text = weld->text;
}

std::string WeldingElectrodeSizeText(int size) {
  std::string text;
  WeldingElectrodeSizeText(size, text);
  return text;
}

int WeldSizeInSixteenths(int size) {
  const WeldSize* weld = WeldSizeOf(size);
  return weld ? weld->sixteenths : 0;
}

double WeldMetalPoundsPerFoot(int electrodeMetal, int size) {
  const WeldSize* weld = WeldSizeOf(size);
  if (!weld) return 0;
  return electrodeMetal == 1 ? weld->steelPoundsPerFoot : weld->aluminumPoundsPerFoot;
}

double RoundUpPastOneHundredth(double x) {
  const double whole = std::trunc(x);
  return x - whole > 0.01 ? whole + 1 : whole;
}

int CoatingGallonsRequired(double area, double coveragePerGallon, int coats, double oversprayPercent) {
  // Written as a negation so that a NaN coverage also gives 0.
  if (!(coveragePerGallon > 0)) return 0;
  // Rounded once, after the coats are multiplied in: area 1000, overspray 20, coverage 500 and 2
  // coats make 4.8, so 5 gallons, not 3 for each coat.
  const double gallons =
      RoundUpPastOneHundredth(area * (1 + oversprayPercent / 100) / coveragePerGallon * coats);
  // Casting a double too large for int is undefined, so such a value, or NaN, gives the largest
  // int.
  if (!(gallons < std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(gallons);
}

}  // namespace kv
