#pragma once
// The removal of one entry of the system folder as far as it can go. A shop's
// users share the system, and one of them may be unable to delete what
// another made (a settings folder kept private by an earlier release, say):
// then everything else still goes, the remover's own folders included, and
// what stays is named.
#include <functional>
#include <string>
#include <vector>

namespace kv {

// Deletes the entry named name in the open folder folderFd: a file or a
// link goes itself (a link is never followed), a folder with everything in
// it that may be deleted. Everything is reached through the open folders'
// descriptors, so a link inside is removed, never followed. A client of a
// share that opens by path (a FUSE client, SMB) may still follow a link
// another user put at the name of a folder above meanwhile, so inPlace is
// asked before each entry inside goes: once it answers false, nothing more
// goes, and the folders not emptied are named. shown is the path the entry
// is named by. Appends to left, deepest first, each entry that stays:
// whatever could not be deleted, looked at or entered, then each folder kept
// by what is left in it, the entry itself last. True when the entry is gone.
// Raises nothing.
bool RemoveEntryAsFarAsItCan(int folderFd, const std::string& name, const std::string& shown,
                             const std::function<bool()>& inPlace, std::vector<std::string>& left);

}  // namespace kv
