#pragma once
// The removal of one of the system's subfolders as far as it can go. A shop's
// users share the system, and one of them may be unable to delete what
// another made (a settings folder kept private by an earlier release, say):
// then everything else still goes, the remover's own folders included, and
// what stays is named.
#include <string>
#include <vector>

namespace kv {

// Deletes the folder with everything in it that may be deleted. Everything is
// reached through the open folders' descriptors, so a link inside is removed
// itself, never followed, and nothing outside the folder is touched; the
// folder itself must not be a link. Appends to left, deepest first, each
// entry that stays: whatever could not be deleted, looked at or entered, then
// each folder kept by what is left in it, the folder itself last. Raises
// nothing.
void RemoveTreeAsFarAsItCan(const std::string& folder, std::vector<std::string>& left);

}  // namespace kv
