#pragma once
// The name of a folder's job list.

namespace kv {

inline constexpr char kJobListName[] = "Directry";

}  // namespace kv
