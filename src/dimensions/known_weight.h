#pragma once
// Whether the weight tables know a material line's size, grade and alloy,
// asked before a line is accepted. No message; the caller decides what an
// unknown weight means for its line.
#include "store/material_item.h"

namespace kv {

bool MaterialItemHasKnownWeight(const TMaterialItem& item, bool metric);

}  // namespace kv
