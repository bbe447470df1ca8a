#pragma once
// Folders that belong to one user alone: the local cache of program files,
// the user's runtime folder. (The user's settings folder under a system
// folder is the user's own too, but the group that shares the system may
// remove it: platform/group_access.h.)
//
// A folder is only as private as the folders above it: whoever may rename an
// entry of one of them can put a folder of their own in its place and have
// the user's programs run what they left there. So every folder on the way
// down from "/" must be kept from other users: the user's or root's, and
// writable by nobody else (the user's own group of one aside) unless it is
// sticky (/tmp), where others may add entries but not rename one that is not
// theirs, so the entry below it must be the user's or root's too. An access
// ACL counts as the mode does: a named user or group entry that lets
// another user write (a home of mode 0700 with an entry giving another user
// rwx) is refused as group write bits are. A link on
// the way is followed when it is the user's or root's, and the folders it
// leads through are held to the same rule. And every folder on the way must
// lie where owners are shown as they are (platform/file_system_facts.h): a
// share's client (smbnetfs, bindfs, an SMB/CIFS mount) may show another
// user's folder as the user's own and closed to all.
#include <string>

namespace kv {

// Makes sure the folder exists as a real folder (not a link) owned by the
// effective user, with no access for group or others, below folders that no
// other user may change. A missing folder is created (with its missing
// parents when createParents is set; those parents are created private
// too). Returns 0, or the errno of the failure: ENOTDIR when the name is a
// link or not a folder, or a folder on the way is not a folder; EPERM when
// another user owns it, or another user may change a folder above it;
// ELOOP after too many links; EINVAL for "/" or a name ending in "." or "..";
// EREMOTE when it or a folder on the way lies on a file system that does not
// show true owners (nothing is made or changed there).
int EnsurePrivateFolder(const std::string& path, bool createParents);

}  // namespace kv
