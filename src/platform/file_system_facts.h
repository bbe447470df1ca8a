#pragma once
// What the system can learn about the file system a path lies on, and about
// the machine.
#include <cstdint>
#include <string>

namespace kv {

// True when the path lies on a network file system (NFS, SMB/CIFS, AFS,
// Ceph, 9P, a FUSE mount such as sshfs, ...); false when it is local or
// cannot be examined.
bool PathIsOnNetworkFileSystem(const std::string& path);

// True when the path lies on a FUSE file system (sshfs, smbnetfs, bindfs,
// ...): what it shows of owners is the client's making, not the server's.
// False when it is another or cannot be examined.
bool PathIsOnFuseFileSystem(const std::string& path);

// True when the owners and modes the path's file system shows are the ones
// its files have: a local disk, NFS. False on a FUSE client and on an
// SMB/CIFS mount (without POSIX extensions the mount's options give every
// file its owner and mode), and when it cannot be examined.
bool PathShowsTrueOwners(const std::string& path);

// The file system's identifier (statvfs f_fsid); false when it cannot be read.
bool FileSystemIdentifier(const std::string& path, std::uint64_t& id);

// The size of the file system a path lies on and the room it has left for
// this user, in bytes, as it tells them. A file system that tells no size at
// all (smbnetfs answers with 0 blocks and 0 free) gives 0 for both.
struct FileSystemSpace {
  std::int64_t SizeBytes = 0;
  std::int64_t FreeBytes = 0;
};
// 0, or the errno of the look.
int ReadFileSystemSpace(const std::string& path, FileSystemSpace& space);

// The machine's identity (/etc/machine-id, else the D-Bus copy of it),
// trimmed; empty when neither can be read.
std::string MachineIdentity();

// PathShowsTrueOwners for an item already open (a descriptor of any kind,
// O_PATH too): what was judged is what is used, whatever its name names by
// then.
bool OpenItemShowsTrueOwners(int descriptor);
// The same, told apart from a look that failed: 0 with shows set, or the
// errno of the look.
int ReadOpenItemShowsTrueOwners(int descriptor, bool& shows);

// True when the open item lies on a file system of this computer that
// stamps change times itself, with this computer's clock, at every change:
// a folder's at every name made, renamed or removed in it (ext2/3/4, XFS,
// Btrfs, tmpfs). False on a share's client (NFS, SMB/CIFS, FUSE: their
// times are the server's clock's, which this computer does not read, or of
// the client's making), on any other file system, and when it cannot be
// examined.
bool OpenItemStampsEveryChange(int descriptor);

// True when a byte-range lock taken through the path reaches the other
// computers that reach its files: a local disk (for the programs of this
// computer), NFS, the kernel's SMB/CIFS client. False on a FUSE client
// (smbnetfs, sshfs, the desktop's gvfs), which keeps the locks taken through
// it on its own computer, and when it cannot be examined.
bool PathCarriesLocksToOtherComputers(const std::string& path);
// The same for the item open at descriptor (a folder opened by a run that
// works in it).
bool OpenItemCarriesLocksToOtherComputers(int descriptor);

// True when the open item lies on an smbnetfs client: the mount table's
// entry for its device is of type fuse.smbnetfs. False on any other file
// system and when it cannot be examined.
bool OpenItemIsOnSmbnetfs(int descriptor);
// The same for the item at a path (links followed).
bool PathIsOnSmbnetfs(const std::string& path);

}  // namespace kv
