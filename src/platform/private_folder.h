#pragma once
// Folders that belong to one user alone: the local cache of program files,
// the user's runtime folder. (The user's settings folder under a system
// folder is the user's own too, but the group that shares the system may
// remove it: platform/group_access.h.)
#include <string>

namespace kv {

// Makes sure the folder exists as a real folder (not a link) owned by the
// effective user, with no access for group or others. A missing folder is
// created (with its missing parents when createParents is set; those parents
// are created private too). Returns 0, or the errno of the failure: ENOTDIR
// when the name is a link or not a folder, EPERM when another user owns it.
int EnsurePrivateFolder(const std::string& path, bool createParents);

}  // namespace kv
