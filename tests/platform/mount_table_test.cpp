// Reading the kernel's mount table.
#include "platform/mount_table.h"

#include <gtest/gtest.h>

namespace kv::test {
namespace {

TEST(MountTable, EntriesWithOptionalFieldsAndEscapedBlanks) {
  const std::string text =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "35 22 0:31 / /srv/shop\\040data rw,relatime shared:20 master:3 - nfs4 server:/export rw\n"
      "36 22 0:32 / /mnt/Back\\134up rw - cifs //nas/backup rw\n"
      "not an entry\n"
      "40 22 0:40 / /home/ann/remote rw,nosuid - fuse.sshfs ann@host: rw\n";
  const std::vector<MountEntry> entries = ParseMountInfo(text);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].MountPoint, "/");
  EXPECT_EQ(entries[0].Type, "ext4");
  EXPECT_EQ(entries[1].MountPoint, "/srv/shop data");
  EXPECT_EQ(entries[1].Type, "nfs4");
  EXPECT_EQ(entries[2].MountPoint, "/mnt/Back\\up");
  EXPECT_EQ(entries[3].Type, "fuse.sshfs");
  EXPECT_EQ(entries[2].Source, "//nas/backup");
  EXPECT_EQ(entries[3].Source, "ann@host:");
  EXPECT_EQ(entries[0].Device, "8:1");
  EXPECT_EQ(entries[1].Device, "0:31");
}

// A user of another computer finds a folder on an SMB share by the server,
// the share and the path within it, not by where this computer mounts it.
TEST(MountTable, APathOnAnSmbShareIsNamedAsTheNetworkKnowsIt) {
  const std::vector<MountEntry> mounts = {
      {"/", "ext4", "/dev/sda1"},
      {"/home/bob/network", "fuse.smbnetfs", "smbnetfs"},
      {"/mnt/shop", "cifs", "//nas/shop"},
      {"/mnt/shop/Morvane/Backups", "nfs4", "server:/export"},
      {"/mnt/shopping", "cifs", "//nas/shopping/sub folder"},
      {"/home/ann/remote", "fuse.sshfs", "ann@host:"},
  };
  const struct {
    const char* path;
    std::optional<SmbShareLocation> location;
  } cases[] = {
      {"/home/bob/network/nas:4455/shop/Morvane", SmbShareLocation{"nas:4455", "shop", "Morvane"}},
      {"/home/bob/network/nas/shop/a/b/", SmbShareLocation{"nas", "shop", "a/b"}},
      {"/home/bob/network/nas/shop", SmbShareLocation{"nas", "shop", ""}},
      {"/home/bob/network/nas", std::nullopt},
      {"/mnt/shop/Morvane", SmbShareLocation{"nas", "shop", "Morvane"}},
      {"/mnt/shopping/Morvane", SmbShareLocation{"nas", "shopping", "sub folder/Morvane"}},
      {"/mnt/shop/Morvane/Backups/x", std::nullopt},
      {"/home/ann/remote/Morvane", std::nullopt},
      {"/srv/Morvane", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SmbShareLocationOfPath(mounts, c.path), c.location) << c.path;
}

TEST(MountTable, NetworkTypes) {
  for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "ceph", "9p", "glusterfs"})
    EXPECT_TRUE(IsNetworkFileSystemType(type)) << type;
  for (const char* type : {"ext4", "xfs", "btrfs", "tmpfs", "vfat", "proc", "nfsd"})
    EXPECT_FALSE(IsNetworkFileSystemType(type)) << type;
  for (const char* type : {"fuse", "fuse.sshfs", "fuse.smbnetfs", "fuse.gvfsd-fuse"}) {
    EXPECT_TRUE(IsFuseFileSystemType(type)) << type;
    EXPECT_TRUE(IsNetworkFileSystemType(type)) << type;
  }
  for (const char* type : {"fuseblk", "fusectl", "nfs4", "cifs", "ext4"})
    EXPECT_FALSE(IsFuseFileSystemType(type)) << type;
}

// The table is read from /proc, so it lists at least the proc file system
// it came from; "/" itself need not be a mount point (a chroot, some
// containers), and nothing here relies on it.
TEST(MountTable, TheRunningProcessTableListsTheFileSystemItIsReadFrom) {
  bool proc = false;
  for (const MountEntry& entry : ReadMountTable()) {
    EXPECT_EQ(entry.MountPoint.rfind('/', 0), 0u) << entry.MountPoint;
    proc = proc || (entry.MountPoint == "/proc" && entry.Type == "proc");
  }
  EXPECT_TRUE(proc);
}

}  // namespace
}  // namespace kv::test
