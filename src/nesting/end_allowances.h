#pragma once
// End preparation asked for in a line's remarks: a piece with milled or
// squared ends is cut longer than its finished length by the type's milling
// or squaring clearance for each prepared end. The remarks are read loosely
// ("MILL 2 ENDS", "M1E", "Sq. 1 E."), so the length nesting and the nested
// report agree on the nest length of every piece.
#include <string_view>

namespace kv {

// Lengthens length (sixteenths) by the clearances of the end codes found in
// remarks and sets changed; leaves both as they were when none is found.
void AddEndAllowancesFromRemarks(std::string_view remarks, bool& changed, int& length, int millingClearance,
                                 int squaringClearance);

}  // namespace kv
