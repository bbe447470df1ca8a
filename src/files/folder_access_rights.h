#pragma once
// The repair of a system folder's access rights, used when the start-up
// checks find the program or data folder not writable. Here the repair gives
// the folder's group read and write access to the whole tree, inherited by
// everything created later; it never makes anything writable by all users
// (see platform/group_access.h).
#include <string>

namespace kv {

// The group grant on the path: a file, or a folder with everything below it.
bool GrantEveryoneFullAccess(const std::string& path);
// Trimmed path; empty gives false. A folder is granted with all its contents
// (pending messages are processed before each subfolder), a file alone.
bool GrantAccessToFileOrFolderTree(const std::string& path);
bool GrantAccessToFolderContents(const std::string& folder);
// One object; a link is left alone. Whether the rights come from a folder
// above makes no difference here: the folder's default ACL plays that role.
bool GrantAccessToObject(const std::string& path);

}  // namespace kv
