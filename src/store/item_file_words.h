#pragma once
// The two-byte words of the item files.

namespace kv {

// The largest value a word holds.
constexpr int kMaxWord = 65535;

}  // namespace kv
