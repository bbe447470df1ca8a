/*
 * Fetches the raw access ACL of an open item as an extended attribute and decodes it by hand: a
 * 4-byte version, then 8-byte entries of tag, permissions and id. The entries are walked twice,
 * first for the mask, then for the writers it leaves.
 */
#include "platform/access_list.h"

#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace kv {
namespace {

// The attribute is little-endian on every machine. The casts through unsigned char keep bytes from
// 0x80 up from being sign-extended.
unsigned Le16(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
         static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

unsigned Le32(const std::string& bytes, std::size_t at) {
  return Le16(bytes, at) | Le16(bytes, at + 2) << 16;
}

}  // namespace

int ReadAccessListWriters(int fd, AccessListWriters& writers) {
  writers = AccessListWriters{};
  // Through the descriptor's /proc name, which any kind of descriptor has.
  const std::string viaFd = "/proc/self/fd/" + std::to_string(fd);
  std::string bytes(256, '\0');
  ssize_t size = 0;
  while ((size = getxattr(viaFd.c_str(), "system.posix_acl_access", bytes.data(), bytes.size())) < 0) {
    const int error = errno;
    if (error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP) return 0;
    if (error != ERANGE) return error;
    // Asks for the size needed; the 64 spare bytes allow for a list that grows before the next
    // try.
    const ssize_t needed = getxattr(viaFd.c_str(), "system.posix_acl_access", nullptr, 0);
    if (needed < 0) return errno;
    bytes.resize(static_cast<std::size_t>(needed) + 64);
  }
  bytes.resize(static_cast<std::size_t>(size));
  // The length test comes first, since size() - 4 would wrap round on a shorter value. Three
  // entries make 28 bytes.
  if (bytes.size() < 4 || (bytes.size() - 4) % 8 != 0 || Le32(bytes, 0) != POSIX_ACL_XATTR_VERSION)
    return EINVAL;
  // Named entries and the owning group's are limited by the mask; without
  // a mask there are no named entries, and the group's entry stands alone.
  unsigned mask = ACL_READ | ACL_WRITE | ACL_EXECUTE;
  for (std::size_t at = 4; at < bytes.size(); at += 8)
    if (Le16(bytes, at) == ACL_MASK) mask = Le16(bytes, at + 2);
  writers.HasList = true;
  for (std::size_t at = 4; at < bytes.size(); at += 8) {
    const unsigned tag = Le16(bytes, at);
    // An entry with read and write (6) under a read-only mask (4) gives 6 & 4 & 2 = 0 and is no
    // writer.
    const bool writes = (Le16(bytes, at + 2) & mask & ACL_WRITE) != 0;
    if (!writes) continue;
    if (tag == ACL_USER) writers.Users.push_back(Le32(bytes, at + 4));
    if (tag == ACL_GROUP) writers.Groups.push_back(Le32(bytes, at + 4));
    if (tag == ACL_GROUP_OBJ) writers.OwningGroupWrites = true;
  }
  return 0;
}

}  // namespace kv
