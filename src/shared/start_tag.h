#pragma once
// The start tag of the program's run: digits of the time of day, taken once
// when the main window starts. Print files and temporary work files begin
// with it, so that users of one folder do not take each other's files.
#include <string>

namespace kv {

// Empty until the main window's start-up takes it.
extern std::string StartTag;

}  // namespace kv
