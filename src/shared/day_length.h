#pragma once
// The length of a day in the system's time values.
#include <cstdint>

namespace kv {

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

}  // namespace kv
