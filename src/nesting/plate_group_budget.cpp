/*
 * Works out search time: a group's seconds come from its piece count and intensity, a pass's share
 * from fixed weights.
 */
#include "nesting/plate_group_budget.h"

#include <algorithm>
#include <cstdint>

namespace kv {

int ComputePlateGroupTimeBudget(int pieces, int intensityLevel) {
  int seconds = intensityLevel * 60 + 120;
  if (pieces > 50) {
    const int perFifty = intensityLevel <= 4 ? 60 : (intensityLevel <= 7 ? 90 : 120);
    // The fifties are counted over all the pieces: 125 at intensity 5 make 3 of them, so 420 + 270
    // = 690, which leaves 603 seconds.
    seconds += perFifty * (pieces / 50 + (pieces % 50 > 20 ? 1 : 0));
  }
  return static_cast<int>(seconds * 0.875);
}

int PlateGroupPasses(int stockSheets, int intensityLevel) {
  return stockSheets > 1 && intensityLevel >= 3 ? 2 : 1;
}
int PlateFirstSheetAlternatives(int intensityLevel) { return std::min(intensityLevel / 2 + 1, 6); }
int PlateSecondSheetAlternatives(int intensityLevel) { return std::min(intensityLevel / 3 + 1, 4); }

int PlateAnySheetStageSeconds(int groupSeconds, int intensityLevel) {
  return intensityLevel > 5 ? static_cast<int>(groupSeconds * intensityLevel * 0.1)
                            : static_cast<int>(groupSeconds * 0.5);
}

int PlatePassShareOfWhatIsLeft(int groupSeconds, int intensityLevel, int stage, int pass, int passes) {
  auto weight = [&](int st, int p) -> std::int64_t {
    if (p == 2) return groupSeconds / 2;
    if (st == 1) return groupSeconds;
    return PlateAnySheetStageSeconds(groupSeconds, intensityLevel);
  };
  std::int64_t ahead = 0;
  // Sums the weights of this pass and those still to come: with 600 seconds, intensity 5 and two
  // passes, 600 of 1500 gives 400 thousandths.
  for (int st = stage; st <= 2; ++st)
    for (int p = st == stage ? pass : 1; p <= passes; ++p) ahead += weight(st, p);
  return ahead > 0 ? static_cast<int>(weight(stage, pass) * 1000 / ahead) : 1000;
}

}  // namespace kv
