#pragma once
// Whether a text is a whole number as the system writes one in its records.
#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace kv {

// True when the text is all decimal digits, at least one, and fits 64 bits.
inline bool IsWholeNumber(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

}  // namespace kv
