#pragma once
// A file's status as the place holds it now, not as a client of a share
// last saw it. A FUSE client (smbnetfs, bindfs) or an SMB/CIFS mount answers
// the plain status calls of posix_io.h from its cache for a while after
// another client renamed or rewrote the file, so a look that proves a file
// unchanged asks with these: statx with AT_STATX_FORCE_SYNC, which such
// clients honour by asking their server; local file systems answer as ever.
// Where the system has no statx (ENOSYS) they answer as the plain calls.
//
// Through a FUSE client that opens files by their path (bindfs, smbnetfs),
// a descriptor's status is that of the file its name names now, which may
// not be the file the descriptor reads: a proof of what was read looks at
// the name before the open as well.
//
// They sit in posix_io.cpp beside the other calls, so that the fault
// injector of posix_io.h sees them, as Status calls.
#include <cstdint>
#include <string>

#include "platform/posix_io.h"

namespace kv::posix {

Result FreshStatus(const std::string& path, bool followLinks, FileStatus& status);
Result FreshStatusAt(int folderFd, const std::string& name, bool followLinks, FileStatus& status);
Result FreshStatusOfDescriptor(int fd, FileStatus& status);

// The time of the last change of an item or of its status (ctime), which,
// unlike its modification time, no call can set.
struct ChangeTime {
  std::int64_t seconds = 0;  // since the epoch, UTC
  std::int32_t nanoseconds = 0;
  bool operator==(const ChangeTime&) const = default;
};
// As above, with the change time too.
Result FreshStatus(const std::string& path, bool followLinks, FileStatus& status, ChangeTime& changed);
Result FreshStatusOfDescriptor(int fd, FileStatus& status, ChangeTime& changed);
// As above, with what ties the item to the names it was opened by.
struct ItemNaming {
  std::uint64_t names = 0;  // its names; 0 once it was removed from the last
  std::uint64_t mount = 0;  // the mount it was reached through; 0 where the system does not tell
};
Result FreshStatusOfDescriptor(int fd, FileStatus& status, ChangeTime& changed, ItemNaming& naming);

}  // namespace kv::posix
