#pragma once
// The mounted file systems, as the kernel lists them in /proc/self/mountinfo.
// Reading the table never touches the mounts themselves, so a hung network
// mount cannot hang the reader.
#include <optional>
#include <string>
#include <vector>

namespace kv {

struct MountEntry {
  std::string MountPoint;   // octal escapes ("\040" for a blank) decoded
  std::string Type;         // "ext4", "nfs4", "fuse.sshfs", ...
  std::string Source = {};  // "/dev/sda1", "//server/share", "smbnetfs", ... (decoded too)
  std::string Device = {};  // "major:minor": the st_dev of every item on it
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

// Where a path lies on an SMB share, as the network names it (the server,
// the share, and the path within it, without a leading "/"), so that a user
// of another computer finds it through a mount of their own: below an
// smbnetfs mount a path names <mount>/<server>/<share>/..., a CIFS mount's
// source is //<server>/<share>[/<folder>]. The mount that holds the path
// decides; nullopt where it is no such mount, or the path names no folder
// within a share.
struct SmbShareLocation {
  std::string Server;
  std::string Share;
  std::string Within;
  bool operator==(const SmbShareLocation&) const = default;
};
std::optional<SmbShareLocation> SmbShareLocationOfPath(const std::vector<MountEntry>& mounts,
                                                       const std::string& path);

}  // namespace kv
