#pragma once
// Pounds per square foot of welded carbon-steel bar grating by bearing bar
// and designation.
#include <span>

namespace kv {

struct BarGratingWeight {
  int DesignationCode;  // as the designation lookup codes it
  int Hundredths;       // hundredths of a pound per square foot
};

struct BarGratingRow {
  int Depth;         // bearing bar, sixteenths of an inch
  int Thickness;     // sixteenths of an inch
  int CrossBarSize;  // side of the square cross bar, sixteenths of an inch
  std::span<const BarGratingWeight> Weights;
};

using BarGratingTable = std::span<const BarGratingRow>;

BarGratingTable BuiltInBarGratingTable();

}  // namespace kv
