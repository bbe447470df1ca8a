#pragma once
// What the effective user may do to one item of a folder before setup sets
// out to replace it: the kernel is asked (access(2) with the effective
// ids), so that a refusal shows before anything is changed, not half-way.
#include <string>

namespace kv {

struct ItemRights {
  bool Present = false;
  bool IsFolder = false;
  unsigned Owner = 0;
  // False on a FUSE client: smbnetfs shows its own user as the owner of
  // every file, sshfs the server's user numbers.
  bool OwnerTrusted = false;
  // The effective user's, or the effective user is root.
  bool OwnedByUs = false;
  // Writing into it (into a folder: creating and deleting in it) is allowed.
  bool Writable = false;
  // Its folder lets it be deleted or renamed: the folder is writable and,
  // where it is sticky, the item or the folder is the effective user's.
  bool Deletable = false;
};

// Looks at the item at path without following a link there. Returns 0 (an
// item that is not there is not Present), or the errno of a look that
// failed.
int LookAtItemRights(const std::string& path, ItemRights& rights);

}  // namespace kv
