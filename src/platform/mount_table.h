#pragma once
// The mounted file systems, as the kernel lists them in /proc/self/mountinfo.
// Reading the table never touches the mounts themselves, so a hung network
// mount cannot hang the reader.
#include <string>
#include <vector>

namespace kv {

struct MountEntry {
  std::string MountPoint;  // octal escapes ("\040" for a blank) decoded
  std::string Type;        // "ext4", "nfs4", "fuse.sshfs", ...
};

// The entries of a mountinfo text; lines that are not entries are skipped.
std::vector<MountEntry> ParseMountInfo(const std::string& text);
// The running process's table; empty when it cannot be read.
std::vector<MountEntry> ReadMountTable();

// True for the types of network file systems (NFS, SMB/CIFS, AFS, Ceph, 9P,
// GlusterFS, and FUSE mounts such as sshfs).
bool IsNetworkFileSystemType(const std::string& type);
// True for FUSE mounts ("fuse", "fuse.sshfs", "fuse.smbnetfs",
// "fuse.gvfsd-fuse", ...): the kernel keeps the byte-range locks taken there
// on this computer, so they are not carried to other computers.
bool IsFuseFileSystemType(const std::string& type);

}  // namespace kv
