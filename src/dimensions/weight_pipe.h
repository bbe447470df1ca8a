#pragma once
// Weight and painted area per foot of pipe. A pipe line holds its nominal
// size in sixteenths of an inch and its schedule code: 1 Std, 2 XS, 3 XXS, or
// the schedule number itself (5, 10, 20, 30, 40, 60, 80, 100, 120, 140, 160).
namespace kv {

// Feet; 0 for a size up to 12 in that the table lacks. Above 12 in the
// outside diameter is the nominal size.
double PipeOutsideDiameterFeet(int nominalSize);
// Feet; 0 when the size has no wall of that schedule.
double PipeWallThicknessFeet(int nominalSize, int scheduleCode);
void PipeSurfaceAreaPerFoot(int nominalSize, double& area);
double PipeWeightPerFoot(int nominalSize, int scheduleCode, int grade);

}  // namespace kv
