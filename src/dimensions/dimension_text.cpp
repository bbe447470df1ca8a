/*
 * Reads whole and decimal numbers for the dimension parsers, with an empty optional for text that
 * is not a whole number, and replaces text in a single pass.
 */
#include "dimensions/dimension_text.h"

#include <limits>

#include "shared/number_text.h"
#include "shared/string_routines.h"

namespace kv {

std::optional<int> WholeTextToInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Stops long digit strings before the 64-bit value can overflow. One above the maximum passes
    // for now, because -2147483648 is valid and the sign is applied later.
    if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  // Refuses 2147483648 typed without a minus.
  if (value > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<double> DecimalTextToNumber(std::string_view text) { return TextToNumber(TrimSpaces(text)); }

std::string ReplaceEvery(std::string_view text, std::string_view from, std::string_view to) {
  // An empty search text matches everywhere without advancing start, so the loop would never end.
  if (from.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(from, start)) != std::string_view::npos; start = at + from.size()) {
    result.append(text.substr(start, at - start));
    result.append(to);
  }
  result.append(text.substr(start));
  return result;
}

}  // namespace kv
