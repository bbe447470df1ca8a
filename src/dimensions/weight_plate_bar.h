#pragma once
// Weight and painted area per foot of plate, checkered plate and flat bar.
// The thickness is a thickness code in every job; the width is sixteenths of
// an inch, or millimetres when the job is metric. Weights are linear in the
// width: a width of 192 (one foot, not metric) gives pounds per square foot.
#include <cstdint>

namespace kv {

// 2 x width + 2 x thickness in feet; a gauge counts as no thickness.
void PlateSurfaceAreaPerFoot(std::uint8_t thicknessCode, int width, bool metric, double& area);
void BarSurfaceAreaPerFoot(int width, int thicknessCode, bool metric, double& area);

// Rounded half up: 3 decimals below 10 lb, 2 from 10 lb.
double PlateWeightPerFoot(std::uint8_t thicknessCode, int width, int grade, bool metric);
// Not rounded.
double CheckeredPlateWeightPerFoot(std::uint8_t thicknessCode, int width, int grade, bool metric);
// Rounded as plate. Steel bar gauges are Birmingham thicknesses.
double BarWeightPerFoot(std::uint8_t thicknessCode, int width, int grade, bool metric);

}  // namespace kv
