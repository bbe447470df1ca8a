/*
 * Answers whether a flat bar or a square or rectangular HSS is a size commonly sold. Bars are
 * looked up by thickness code and width in a table kept here, with metric widths first brought to
 * the nearest sixteenth of an inch. HSS sizes have no list here; they count as listed when the
 * weight calculation finds a weight for them.
 */
#include "dimensions/commonly_available_sizes.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "dimensions/weight_angles_tubes.h"

namespace kv {
namespace {

// The list of widths only refers to its array. That works for the constant table below, whose
// arrays live as long as the program; a row filled in by assignment would be left pointing at an
// array already gone.
struct StockedBarWidths {
  int thicknessCode;
  std::initializer_list<int> widths;  // sixteenths, ascending
};

// Widths in sixteenths of an inch. The 102 in the 1/4 and 3/8 rows is
// 6 3/8 in, as the mills list it, not 6 1/2 in.
const StockedBarWidths kStockedBarWidths[] = {
    {225, {8, 12, 14, 16, 24, 32, 40, 48}},       // 16 gauge
    {223, {12, 16, 32, 48, 64}},                  // 14 gauge
    {221, {12, 16, 20, 24, 28, 32, 40, 48, 64}},  // 12 gauge
    {219, {16, 24, 32}},                          // 10 gauge
    {2, {6,  8,  10, 12, 14, 16, 18, 20, 22, 24,  28,  32,  36,  40,
         44, 48, 52, 56, 64, 72, 80, 88, 96, 112, 128, 144, 160, 192}},
    {3, {8,  10, 12, 14, 16, 18, 20, 22, 24,  28,  32,  36,  40,  44,
         48, 52, 56, 64, 72, 80, 88, 96, 112, 128, 144, 160, 176, 192}},
    {4, {6,  8,  10, 12, 14, 16, 18, 20, 22,  24,  26,  28,  32,  36,  40,  44,  48,  52,
         56, 60, 64, 68, 72, 80, 88, 96, 102, 112, 120, 128, 144, 152, 160, 176, 184, 192}},
    {5, {8,  10, 12, 14, 16, 18, 20,  22,  24,  28,  32,  36,  40,  44,  48, 52,
         56, 64, 72, 80, 88, 96, 112, 120, 128, 144, 152, 160, 176, 184, 192}},
    {6, {8,  10, 12, 14, 16, 18, 20,  22,  24,  26,  28,  32,  36,  40,  44,  48, 52,
         56, 64, 72, 80, 88, 96, 102, 112, 120, 128, 144, 152, 160, 176, 184, 192}},
    {7, {16, 20, 24, 32, 36, 40, 48, 64, 80}},
    {8, {10, 12, 16, 18, 20, 22, 24, 26, 28,  32,  36,  40,  44,  48,
         52, 56, 60, 64, 72, 80, 88, 96, 112, 128, 144, 160, 176, 192}},
    {10, {12, 14, 16, 18, 20, 22, 24, 26,  28,  32,  36,  40,  44, 48,
          52, 56, 64, 72, 80, 88, 96, 112, 128, 144, 160, 176, 192}},
    {12, {14, 16, 18, 20, 24, 26, 28,  32,  36,  40,  44,  48, 52,
          56, 64, 72, 80, 88, 96, 112, 128, 144, 160, 176, 192}},
    {14, {16, 20, 22, 24, 28, 32, 36, 40, 44, 48, 56, 64, 72, 80, 96, 112, 128, 160, 176, 192}},
    {16, {20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 112, 128, 144, 160, 176, 192}},
    {18, {32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192}},
    {20, {24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 112, 128, 144, 160, 176, 192}},
    {24, {28, 32, 36, 40, 44, 48, 56, 64, 72, 80, 88, 96, 112, 128, 144, 160, 176, 192}},
    {28, {32, 40, 44, 48, 56, 64, 72, 80, 88, 96, 112, 128, 144, 160, 176, 192}},
    {32, {36, 40, 48, 56, 64, 72, 80, 88, 96, 112, 128, 144, 160, 176, 192}},
    {40, {48, 56, 64, 72, 80, 96, 112, 128, 144, 160, 176, 192}},
    {48, {64, 72, 80, 96, 112, 128, 144, 160, 176, 192}},
};

// Stands in for zero when weights are compared, so a tiny rounding remainder does not count as a
// weight.
constexpr double kListedWeightFloor = 0.000001;

}  // namespace

int MillimetresToNearestSixteenth(int millimetres) {
  // Ten-thousandths of an inch first (mm x 10000 / 25.4 = mm x 50000 / 127,
  // which never falls on a half), then the nearest sixteenth.
  const std::int64_t numerator = static_cast<std::int64_t>(millimetres) * 50000;
  // Division drops the fraction, and the remainder then rounds to the nearest: 25 mm gives 9842
  // remainder 66, and as twice 66 exceeds 127 it becomes 9843. The 64-bit type matters, as the
  // product passes the 32-bit range from 42,950 mm on.
  std::int64_t tenThousandths = numerator / 127;
  const std::int64_t remainder = numerator % 127;
  if (remainder * 2 > 127) ++tenThousandths;
  if (remainder * 2 < -127) --tenThousandths;
  // Adding half of 10000 before dividing rounds to the nearest: 9843 x 16 + 5000 = 162488, which
  // gives 16 sixteenths, one inch.
  const std::int64_t scaled = tenThousandths * 16 + 5000;
  std::int64_t sixteenths = scaled / 10000;
  // Division rounds towards zero, so a negative value with a remainder has to go one lower: -25 mm
  // gives -152488, then -15, then -16.
  if (scaled < 0 && scaled % 10000 != 0) --sixteenths;
  return static_cast<int>(sixteenths);
}

bool IsCommonlyAvailableBarSize(int thicknessCode, int width, bool metric) {
  // Only the width is converted; the thickness stays a code in both systems. A width of 162 mm
  // becomes 102 and so matches the 1/4 and 3/8 rows.
  if (metric) width = MillimetresToNearestSixteenth(width);
  for (const StockedBarWidths& row : kStockedBarWidths) {
    if (row.thicknessCode != thicknessCode) continue;
    // The first row with the code decides, so all widths of a thickness must stand in one row.
    return std::find(row.widths.begin(), row.widths.end(), width) != row.widths.end();
  }
  return false;
}

bool IsListedHSSSize(int desc1, int desc2, int wallCode, int grade) {
  // Checked before the cast to eight bits below, which would turn 258 into 2 and answer for
  // another wall.
  if (wallCode < 0 || wallCode > 255) return false;
  return SquareRectHSSWeightPerFoot(static_cast<std::uint8_t>(wallCode), desc1, desc2, grade, false) >
         kListedWeightFloor;
}

}  // namespace kv
