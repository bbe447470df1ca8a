#pragma once
// The material types that are cut from bars of stock length.
#include "store/material_item.h"

namespace kv {

inline bool IsLinealType(int type) { return IsRolledShape(type) || (type >= 13 && type <= kTypeRebar); }

}  // namespace kv
