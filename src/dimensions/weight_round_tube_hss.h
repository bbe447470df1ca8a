#pragma once
// Weight and painted area per foot of round tube and round HSS. Both take the
// dimension ordinal codes of the outside diameter and the wall; the area
// follows the diameter whether or not a weight is known.
#include <string>

#include "dimensions/round_tube_tables.h"

namespace kv {

void RoundTubeWeightAndArea(int diameterCode, int wallCode, int grade, double& weightPerFoot,
                            double& areaPerFoot, bool& found,
                            const RoundTubeTables& tables = BuiltInRoundTubeTables());
void RoundHSSWeightAndArea(int diameterCode, int wallCode, int grade, double& weightPerFoot,
                           double& areaPerFoot, bool& found,
                           const RoundTubeTables& tables = BuiltInRoundTubeTables());

// Pounds per foot of a carbon-steel round tube by its canonical texts; 0 when
// the pair is not listed.
double CarbonRoundTubeWeightPerFoot(const std::string& diameterText, const std::string& wallText,
                                    RoundTubeTable table = CarbonRoundTubeTable());

}  // namespace kv
