#include "setup/install_places.h"

#include <algorithm>
#include <cerrno>

#include "files/call_failure.h"
#include "files/file_folder_ops.h"
#include "files/opened_folder.h"
#include "platform/file_system_facts.h"
#include "platform/posix_environment.h"
#include "platform/posix_io.h"
#include "setup/setup_file_routines.h"
#include "shared/kv_error.h"
#include "shared/user_messages.h"

namespace kv {
namespace {

bool IsBelow(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// Local mounts that hold data a shop would install to: extra disks and
// removable media; the system's own mounts are not offered.
bool IsLocalDataMount(const std::string& mountPoint) {
  return IsBelow(mountPoint, "/media") || IsBelow(mountPoint, "/mnt") || IsBelow(mountPoint, "/run/media");
}

bool RealFolderExists(const std::string& path) { return FolderExists(path).Present(); }

// Where a serving computer keeps the folders it shares.
constexpr const char* kServedPlace = "/srv";

int RealFoldersIn(const std::string& place, std::vector<std::string>& names) {
  std::vector<posix::DirectoryEntry> entries;
  if (const posix::Result listed = posix::ListDirectory(place, entries); !listed.Ok()) return listed.error;
  for (const posix::DirectoryEntry& entry : entries) {
    if (entry.name.empty() || entry.name.front() == '.') continue;
    posix::FileType type = entry.type;
    // A file system that does not give the type in its listing: looked up,
    // never through a link.
    if (type != posix::FileType::Directory && type != posix::FileType::Link) {
      posix::FileStatus status;
      if (const posix::Result looked = posix::Status(place + "/" + entry.name, false, status); !looked.Ok()) {
        if (looked.error == ENOENT) continue;  // gone meanwhile
        return looked.error;
      }
      type = status.type;
    }
    if (type == posix::FileType::Directory) names.push_back(entry.name);
  }
  return 0;
}

// A file system that tells no size (smbnetfs) is not full: its 0 free
// bytes say nothing.
bool TellsItsSize(const FileSystemSpace& space) { return space.SizeBytes > 0; }

constexpr const char* kSmbnetfsType = "fuse.smbnetfs";
constexpr const char* kBindfsType = "fuse.bindfs";

bool IsGvfsType(const std::string& type) {
  return type == "fuse.gvfsd-fuse" || type == "fuse.gvfs-fuse-daemon";
}

// A path below /run/user/<number>/ of another user than this one: that
// user's own mounts, which this user may not enter.
bool IsAnotherUsersRunFolder(const std::string& path) {
  const std::string runUser = "/run/user/";
  if (path.compare(0, runUser.size(), runUser) != 0) return false;
  const std::size_t end = path.find('/', runUser.size());
  const std::string number =
      path.substr(runUser.size(), end == std::string::npos ? end : end - runUser.size());
  if (number.empty() ||
      !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  return number != std::to_string(posix::EffectiveUserId());
}

}  // namespace

std::vector<TInstallPlace> ListInstallPlaces(const std::vector<MountEntry>& mounts, const std::string& home,
                                             bool local, bool remote,
                                             bool (*existingFolder)(const std::string&),
                                             FoldersInPlace foldersIn) {
  std::vector<TInstallPlace> places;
  const auto add = [&](const std::string& path, const std::string& type) {
    const bool isRemote = IsNetworkFileSystemType(type);
    if (isRemote ? !remote : !local) return;
    if (IsGvfsType(type) && IsAnotherUsersRunFolder(path)) return;
    if (std::none_of(places.begin(), places.end(), [&](const TInstallPlace& p) { return p.Path == path; })) {
      const bool smbnetfs = type == kSmbnetfsType;
      const bool seenAtOnce = smbnetfs || type == kBindfsType;
      places.push_back({path, isRemote, IsFuseFileSystemType(type), smbnetfs, seenAtOnce, IsGvfsType(type)});
    }
  };
  const auto typeOfHolder = [&](const std::string& path) {
    // The mount that holds the path: the longest mount point above it.
    const MountEntry* holder = nullptr;
    for (const MountEntry& mount : mounts)
      if ((mount.MountPoint == path || mount.MountPoint == "/" || IsBelow(path, mount.MountPoint)) &&
          (holder == nullptr || mount.MountPoint.size() >= holder->MountPoint.size()))
        holder = &mount;
    return holder != nullptr ? holder->Type : std::string();
  };
  for (const std::string& fixed : {home, std::string(kServedPlace), std::string("/opt")}) {
    if (fixed.empty() || !existingFolder(fixed)) continue;
    add(fixed, typeOfHolder(fixed));
    // On a network file system a listing could hang the dialog.
    if (fixed != kServedPlace || foldersIn == nullptr || IsNetworkFileSystemType(typeOfHolder(fixed)) ||
        places.empty() || places.back().Path != fixed)
      continue;
    std::vector<std::string> names;
    if (const int error = foldersIn(fixed, names); error != 0) {
      places.back().FoldersNotListed = error;
      continue;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) add(fixed + "/" + name, typeOfHolder(fixed + "/" + name));
  }
  for (const MountEntry& mount : mounts)
    if (IsNetworkFileSystemType(mount.Type) || IsLocalDataMount(mount.MountPoint))
      add(mount.MountPoint, mount.Type);
  return places;
}

std::string InstallPlaceCaption(const TInstallPlace& place) {
  // Marked only where other computers may see the holds late; a place where
  // no job opens is not offered at all.
  const bool seenLate = place.FuseClient && !place.ServerCarriesHolds && !place.NoJobOpens;
  return seenLate ? place.Path + "   (FUSE: other computers may see job locks too late)" : place.Path;
}

std::optional<std::size_t> PlaceToPropose(const std::vector<TInstallPlace>& places,
                                          const std::vector<int>& versions) {
  std::optional<std::size_t> proposed;
  int newest = 0;
  for (std::size_t i = 0; i < places.size() && i < versions.size(); ++i) {
    if (versions[i] <= 0 || versions[i] < newest) continue;
    if (InstallPlaceCaption(places[i]) != places[i].Path) continue;
    newest = versions[i];
    proposed = i;
  }
  return proposed;
}

std::string FoldersNotListedText(const TInstallPlace& place) {
  return "The folders in " + place.Path + " are not offered: " + place.Path + " could not be listed (" +
         posix::ErrorText(place.FoldersNotListed) + ").";
}

std::string NoJobOpensText(const std::string& mount) {
  return mount +
         " is not offered: it is the desktop's gvfs mount, which refuses to open an existing file for "
         "reading "
         "and writing, so no job could be opened there.  Reach the share through smbnetfs or the kernel's "
         "CIFS "
         "client instead (README, step 2), and start the installation again.";
}

std::vector<TInstallPlace> SharePlacesBelow(const TInstallPlace& mount,
                                            const std::vector<std::string>& folders) {
  std::vector<TInstallPlace> places;
  for (const std::string& folder : folders)
    if (IsBelow(folder, mount.Path))
      places.push_back({folder, mount.Remote, mount.FuseClient, false, mount.ServerCarriesHolds, false});
  return places;
}

std::string NoShareFoldersText(const std::string& mount, int error) {
  if (RefusedForRights(error))
    return mount + " is not offered: this user may not enter it (" + posix::ErrorText(error) +
           ").  A FUSE mount such as smbnetfs is open only to the user who mounted it: a system goes into a "
           "share that a mount of this user's own reaches.";
  if (error != 0)
    return mount + " is not offered: its top level could not be read (" + posix::ErrorText(error) + ").";
  return mount +
         " is not offered: it is an smbnetfs mount, whose top level holds the network's computers, not "
         "folders, and it listed no computer with a share (it lists only what the network's browsing "
         "announces and the computers named with visible=true in the user's ~/.smb/smbnetfs.conf).  A "
         "system goes into a share: name its server there (host <server> visible=true) and mount again, or "
         "mount the share with the kernel's CIFS client (mount -t cifs), which also carries the job locks "
         "between computers, and start the installation again.";
}

std::string ShareListingFailedText(const std::string& mount) {
  return mount +
         " is not offered: it is an smbnetfs mount, whose top level holds the network's computers, not "
         "folders, and setup could not list its shares (the mount did not answer in time, or the listing "
         "failed).";
}

std::vector<TInstallPlace> ListInstallPlaces(bool local, bool remote) {
  const char* home = std::getenv("HOME");
  return ListInstallPlaces(ReadMountTable(), home != nullptr && home[0] == '/' ? home : "", local, remote,
                           RealFolderExists, RealFoldersIn);
}

std::int64_t FreeBytesOfPlace(const std::string& place) {
  FileSystemSpace space;
  return ReadFileSystemSpace(place, space) == 0 ? space.FreeBytes : -1;
}

bool PlaceHasRoomFor(const std::string& place, std::int64_t bytes) {
  FileSystemSpace space;
  if (ReadFileSystemSpace(place, space) != 0) return false;
  return !TellsItsSize(space) || space.FreeBytes >= bytes;
}

bool DriveRootIsWritable(const std::string& place) {
  // A full place still takes an empty file; only one with nothing at all in
  // it is taken for a medium that is not formatted.
  FileSystemSpace space;
  const int look = ReadFileSystemSpace(place, space);
  const bool full = look != 0 || (TellsItsSize(space) && space.FreeBytes <= 0);
  if (full) {
    std::vector<FolderEntry> entries;
    try {
      entries = ListFolderEntries(place);
    } catch (const KvError&) {
    }
    if (entries.empty()) {
      ShowErrorMessage("Disk error.  There is probably not a formatted disk in the drive.");
      return false;
    }
  }
  // The test writes only a file of its own, made exclusively under a name
  // nobody has, through the place as opened: the user's entries are never
  // touched, and its removal reaches that very file.
  const OpenedFolder opened(place);
  if (!opened.Opened()) return false;
  std::string own;
  try {
    own = UniqueFilePath(opened.PathThroughIt(), ".Tmp");
  } catch (const KvError& e) {
    // Space is asked for only once the rights to write there were granted.
    return full && (e.ErrorCode() == ENOSPC || e.ErrorCode() == EDQUOT);
  }
  try {
    const std::string name = own.substr(own.rfind('/') + 1);
    DeleteFileVerifiedAt(opened.Descriptor(), name, place + "/" + name);
  } catch (const KvError&) {
    // Made, so the place is writable; what could not be removed is ours.
  }
  return true;
}

int CheckDriveSpaceAndAccess(const std::string& place, bool testWritable, bool smallFreeIsWarning,
                             const std::string& requiredFile, std::int64_t requiredBytes) {
  FileSystemSpace space;
  if (ReadFileSystemSpace(place, space) != 0) return 6;
  const bool sizeTold = TellsItsSize(space);
  if (requiredBytes == -1) requiredBytes = space.SizeBytes;
  if (sizeTold && space.SizeBytes < requiredBytes) return 3;
  int result = 0;
  if (sizeTold && space.FreeBytes < requiredBytes) {
    if (!smallFreeIsWarning) return 2;
    result = 1;
  }
  if (testWritable && !DriveRootIsWritable(place)) result = 5;
  if (!requiredFile.empty() && FileExists(PathInFolder(place, requiredFile)).Absent()) result = 4;
  return result;
}

}  // namespace kv
