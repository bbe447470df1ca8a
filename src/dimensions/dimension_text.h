#pragma once
// Small text steps of the dimension parsers that the shared string routines
// do not offer in this form.
#include <optional>
#include <string>
#include <string_view>

#include "shared/string_routines.h"

namespace kv {

// A signed whole number in 32 bits: optional sign and decimal digits only.
std::optional<int> WholeTextToInteger(std::string_view text);

// A decimal number in the system's number format, blanks around allowed.
std::optional<double> DecimalTextToNumber(std::string_view text);

// Every occurrence of from, left to right without overlap, in one pass
// ("---" with "--" to "-" gives "--").
std::string ReplaceEvery(std::string_view text, std::string_view from, std::string_view to);

}  // namespace kv
