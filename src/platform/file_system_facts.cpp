/*
 * Answers questions about a file system mostly from the f_type number that statfs or fstatfs
 * reports, compared with short lists of known types. The path functions go through
 * FileSystemTypeOfPath, while the descriptor functions ask about the open item itself. Where
 * f_type is too coarse, as for smbnetfs, the item's device number is looked up in the mount table
 * instead. The yes-or-no functions answer false when the look fails, so false can also mean
 * unknown; the two that return an errno keep these cases apart.
 */
#include "platform/file_system_facts.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "platform/fuse_file_system_type.h"
#include "platform/mount_table.h"

namespace kv {
namespace {

// f_type values of network file systems (linux/magic.h and the FUSE and
// Ceph sources); FUSE counts as remote since sshfs and the like use it.
constexpr std::uint32_t kSmbFileSystemType = 0x517B;
constexpr std::uint32_t kCifsFileSystemType = 0xFF534D42;
constexpr std::uint32_t kSmb2FileSystemType = 0xFE534D42;

// A type missing from this list counts as local, so a further network file system has to be added
// here to be recognised.
constexpr std::uint32_t kNetworkFileSystemTypes[] = {
    0x6969,  // NFS
    kSmbFileSystemType,
    kCifsFileSystemType,
    kSmb2FileSystemType,
    kFuseFileSystemType,
    0x00C36400,  // Ceph
    0x5346414F,  // AFS
    0x6B414653,  // kAFS
    0x01021997,  // 9P
    0x47504653,  // GPFS
    0x0BD00BD0,  // Lustre
    0x73757245,  // Coda
    0x564C,      // NCP
};

// Owners and modes a FUSE client or an SMB/CIFS mount shows are of its own
// making.
bool TypeShowsTrueOwners(std::uint32_t type) {
  return type != kFuseFileSystemType && type != kSmbFileSystemType && type != kCifsFileSystemType &&
         type != kSmb2FileSystemType;
}

// The f_type of the file system the path lies on; false when it cannot be had.
bool FileSystemTypeOfPath(const std::string& path, std::uint32_t& type) {
  struct statfs info {};
  if (path.empty() || statfs(path.c_str(), &info) != 0) return false;
  // The width and sign of f_type differ between architectures. Cut to 32 unsigned bits, a value
  // such as 0xFF534D42 compares equal even where the field is a signed int.
  type = static_cast<std::uint32_t>(info.f_type);
  return true;
}

std::string ReadSmallTextFile(const char* name) {
  std::ifstream in(name);
  if (!in) return {};
  // Only the end is trimmed. A file that holds nothing but blanks and line ends comes back empty,
  // just like one that cannot be opened.
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// Whether the mount of the device (an item's st_dev) is an smbnetfs client.
bool DeviceIsSmbnetfsMount(dev_t device) {
  // FUSE clients share one f_type, so only the mount table can tell smbnetfs from sshfs. Its
  // devices are compared as "major:minor" text: major 0 and minor 52 give "0:52".
  const std::string numbers = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  for (const MountEntry& mount : ReadMountTable())
    if (mount.Device == numbers) return mount.Type == "fuse.smbnetfs";
  return false;
}

}  // namespace

bool PathIsOnNetworkFileSystem(const std::string& path) {
  std::uint32_t type = 0;
  if (!FileSystemTypeOfPath(path, type)) return false;
  for (std::uint32_t network : kNetworkFileSystemTypes)
    if (type == network) return true;
  return false;
}

bool PathIsOnFuseFileSystem(const std::string& path) {
  std::uint32_t type = 0;
  return FileSystemTypeOfPath(path, type) && type == kFuseFileSystemType;
}

bool PathShowsTrueOwners(const std::string& path) {
  std::uint32_t type = 0;
  return FileSystemTypeOfPath(path, type) && TypeShowsTrueOwners(type);
}

bool FileSystemIdentifier(const std::string& path, std::uint64_t& id) {
  struct statvfs info {};
  if (path.empty() || statvfs(path.c_str(), &info) != 0) return false;
  id = static_cast<std::uint64_t>(info.f_fsid);
  return true;
}

int ReadFileSystemSpace(const std::string& path, FileSystemSpace& space) {
  struct statvfs info {};
  if (statvfs(path.c_str(), &info) != 0) return errno;
  // Both block counts are in units of f_frsize, not f_bsize: 1000 blocks of 4096 make 4096000
  // bytes. Widening to 64 bits before multiplying keeps large disks from overflowing where the
  // counts are 32 bits wide.
  const auto unit = static_cast<std::int64_t>(info.f_frsize);
  space.SizeBytes = static_cast<std::int64_t>(info.f_blocks) * unit;
  // f_bavail leaves out the blocks reserved for root, which f_bfree would include.
  space.FreeBytes = static_cast<std::int64_t>(info.f_bavail) * unit;
  return 0;
}

std::string MachineIdentity() {
  std::string id = ReadSmallTextFile("/etc/machine-id");
  // The second file is also tried when the first exists but is blank.
  if (id.empty()) id = ReadSmallTextFile("/var/lib/dbus/machine-id");
  return id;
}

bool OpenItemShowsTrueOwners(int descriptor) {
  struct statfs info {};
  if (descriptor < 0 || fstatfs(descriptor, &info) != 0) return false;
  return TypeShowsTrueOwners(static_cast<std::uint32_t>(info.f_type));
}

int ReadOpenItemShowsTrueOwners(int descriptor, bool& shows) {
  // Set before any look, so a caller that overlooks the returned errno still gets the cautious
  // answer.
  shows = false;
  struct statfs info {};
  if (descriptor < 0) return EBADF;
  if (fstatfs(descriptor, &info) != 0) return errno;
  shows = TypeShowsTrueOwners(static_cast<std::uint32_t>(info.f_type));
  return 0;
}

bool OpenItemStampsEveryChange(int descriptor) {
  constexpr std::uint32_t kStampingFileSystemTypes[] = {
      0xEF53,      // ext2, ext3, ext4
      0x58465342,  // XFS
      0x9123683E,  // Btrfs
      0x01021994,  // tmpfs
  };
  struct statfs info {};
  if (descriptor < 0 || fstatfs(descriptor, &info) != 0) return false;
  // Only the listed types give true; a local file system that is not among them gives false.
  for (std::uint32_t type : kStampingFileSystemTypes)
    if (static_cast<std::uint32_t>(info.f_type) == type) return true;
  return false;
}

bool PathCarriesLocksToOtherComputers(const std::string& path) {
  std::uint32_t type = 0;
  return FileSystemTypeOfPath(path, type) && type != kFuseFileSystemType;
}

bool OpenItemCarriesLocksToOtherComputers(int descriptor) {
  struct statfs info {};
  // The tests run in this order because info holds a real type only after fstatfs has succeeded;
  // its zeroed start value would pass as a type other than FUSE.
  return descriptor >= 0 && fstatfs(descriptor, &info) == 0 &&
         static_cast<std::uint32_t>(info.f_type) != kFuseFileSystemType;
}

bool OpenItemIsOnSmbnetfs(int descriptor) {
  struct stat item {};
  return descriptor >= 0 && fstat(descriptor, &item) == 0 && DeviceIsSmbnetfsMount(item.st_dev);
}

bool PathIsOnSmbnetfs(const std::string& path) {
  struct stat item {};
  return !path.empty() && stat(path.c_str(), &item) == 0 && DeviceIsSmbnetfsMount(item.st_dev);
}

}  // namespace kv
