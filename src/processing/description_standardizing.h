#pragma once
// Putting every bar line, or every plate line, of the open job into one
// order of its two dimensions: width before thickness or thickness before
// width. Weights come out the same either way, but two otherwise equal lines
// written in different orders sort and nest apart. Checkered plates are left
// as they are.
//
// A line is left alone, and counted, when the order cannot be told (a value
// in the gauge codes' range 209..247 may be a gauge or a width), when the
// swap would put a value into a field too small for it, or when the swapped
// size has no known weight.
#include <string>

#include "store/store_types.h"

namespace kv {

struct StandardizingResult {
  int standardized = 0;
  int ambiguous = 0;
  int restricted = 0;
  int invalid = 0;
};

// materialType is kTypeBar or kTypePlate. Swaps Desc1 and Desc2 in place
// where the line is not yet in the asked order.
StandardizingResult StandardizeDescriptions(TMaterialList& lines, int materialType, bool widthBeforeThickness,
                                            bool metricJob);

// The information the user gets afterwards, whatever the counts.
std::string StandardizingMessage(int materialType, const StandardizingResult& result);

// The refusals given before anything is asked or saved.
std::string StandardizingRefusedForMetricJobMessage(int materialType);
std::string StandardizingRefusedForNoLinesMessage(int materialType);

}  // namespace kv
