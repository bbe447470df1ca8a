#pragma once
// Weight and painted area per foot of round rod and reinforcing bar, and the
// weight of one bolt. Diameters and bolt lengths are sixteenths of an inch in
// every job; a rebar line holds twice its bar number (4 for the 1/4 in plain
// bar).
#include "dimensions/rod_bolt_tables.h"

namespace kv {

void RodSurfaceAreaPerFoot(int diameter, double& area);
double RodWeightPerFoot(int diameter, int grade,
                        const AluminiumRodTables& tables = AluminiumRodWeightTables());

void RebarSurfaceAreaPerFoot(int barCode, double& area);
double RebarWeightPerFoot(int barCode);

// Pounds per bolt; lengths past a row's longest are charged at its rate per
// inch, lengths between its steps weigh nothing.
double BoltWeightEach(int diameter, int length, int grade, const BoltTables& tables = BuiltInBoltTables());

// Cuts length to maxLength and keeps what was cut in excess (else 0).
void ClampBoltLength(int& length, int maxLength, int& excess);

}  // namespace kv
