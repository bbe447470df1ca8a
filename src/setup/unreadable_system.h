#pragma once
// A system whose version file cannot be read (another user's file of mode
// 000, a folder in its place) is a system whose version is not known, never
// an empty place: setup would build a new data tree over the shop's folder
// list and job lists. Setup tells it, naming the file and the reason, before
// anything of it changes.
#include <string>

namespace kv {

// What setup tells when the version of the system in target cannot be read;
// empty when it can (or there is no system there).
std::string UnreadableSystemText(const std::string& target);

}  // namespace kv
