#pragma once
// A name as messages show it.
#include <string>

namespace kv {

inline std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace kv
