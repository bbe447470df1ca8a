#pragma once
// Where a folder the user chose for an archive, outside the shop's tree,
// really lies.
#include <string>

namespace kv {

// The path of the folder at path with its links followed. A folder the user
// chose (a Documents folder kept on another disk, reached through a link) is
// the user's to name through a link; the folder it leads to is then opened
// with no link followed at its last part, as every folder a run works in is.
// A path that leads to no folder comes back as it is, for that open to tell
// why.
std::string FolderTheUserNamed(const std::string& path);

}  // namespace kv
