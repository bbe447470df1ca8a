#pragma once
#include <string>

namespace kv {

// The full path of the running program, links resolved; empty when unknown.
// The program folder comes from here, not from the current directory, which
// a desktop launch sets to the user's home.
std::string RunningProgramPath();

}  // namespace kv
