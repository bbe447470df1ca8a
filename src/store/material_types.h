#pragma once
// The 24 material types: their file codes, codes and names.
#include <string>

#include "store/material_item.h"

namespace kv {

// Two letters that name the type's item file ("Ww" for W shapes); empty for
// a number outside 1..24.
std::string MaterialTypeFileCode(int materialType);

// Five characters, blank-padded ("W    "); empty for a number outside 1..24.
std::string MaterialTypeCode(int materialType);

// As MaterialTypeCode, but Rebar is "REBAR"; empty outside 1..24.
std::string MaterialTypeExportCode(int materialType);

// The long ("Checkered Plate") or short ("Chk Plate") name; plural appends
// "s" except where the name is already a collective noun. Empty outside 1..24.
std::string MaterialTypeName(int materialType, bool plural, bool longForm, bool upperCase);

}  // namespace kv
