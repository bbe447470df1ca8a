#pragma once
// What an item's access ACL lets users other than its owner do. With an
// access ACL the group bits of the mode show the ACL's mask, not what the
// owning group may do, and named entries give users and groups rights the
// mode does not show at all.
#include <vector>

namespace kv {

// The writers an access ACL lets in, as its mask leaves them: the users and
// groups of its named entries that may write, and whether the owning group
// may. HasList is false when the item has no access ACL (or the file system
// keeps none): its mode tells all then.
struct AccessListWriters {
  bool HasList = false;
  std::vector<unsigned> Users;
  std::vector<unsigned> Groups;
  bool OwningGroupWrites = false;
};

// Reads the access ACL of an open item (a descriptor of any kind, O_PATH
// too). Returns 0, or the errno of a look that failed (EINVAL for a list
// this reader does not know).
int ReadAccessListWriters(int fd, AccessListWriters& writers);

}  // namespace kv
