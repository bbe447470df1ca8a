#pragma once
// Runs of blanks that lay report lines out.
#include <algorithm>
#include <cstddef>
#include <string>

namespace kv {

// count blanks; none when count is not positive.
inline std::string Blanks(int count) {
  return std::string(static_cast<std::size_t>(std::max(count, 0)), ' ');
}

}  // namespace kv
