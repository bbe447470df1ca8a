#pragma once
// The start tag of the program's run: digits of the time of day, taken once
// when the main window starts. Print files and temporary work files begin
// with it, so that users of one folder do not take each other's files.
#include <string>

namespace kv {

// Empty until the main window's start-up takes it; read-only to everyone
// else.
extern const std::string& StartTag;

// Start-up only: fixes the tag for the rest of the run.
void SetStartTag(std::string tag);

}  // namespace kv
