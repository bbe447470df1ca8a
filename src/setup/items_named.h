#pragma once
// How many items a message box names before it counts the rest.
#include <cstddef>

namespace kv {

constexpr std::size_t kItemsNamed = 12;

}  // namespace kv
