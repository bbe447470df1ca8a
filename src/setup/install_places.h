#pragma once
// The places a system can be installed in, and the tests that decide which
// of them the install dialog offers. What the setup program calls a drive is
// a folder here: the user's home, /srv and each folder directly in it (where
// a serving computer keeps the folders it shares, /srv/shop), /opt, the
// local disks and media mounted under /media, /mnt and /run/media, and every
// mounted network file system. A system lives in <place>/Morvane.
//
// Listing the places reads the kernel's mount table and, where /srv lies on
// a local disk, the names in /srv, so a hung network mount cannot hang it;
// the space and write tests do touch the place.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/mount_table.h"

namespace kv {

struct TInstallPlace {
  std::string Path;
  bool Remote = false;
  // On a FUSE client's mount (sshfs, smbnetfs, a bindfs view, the
  // desktop's gvfs).
  bool FuseClient = false;
  // An smbnetfs mount's root: its top level names computers, not folders,
  // so it cannot hold a system; the share folders below it are the places
  // (system_version_probe.h lists them).
  bool SharesBelow = false;
  // On an smbnetfs mount or a bindfs view: the claims are made on the
  // server's disk, or the viewed folder's, and every computer sees them at
  // once (hold/lock_file_hold.h). Another FUSE client may show them late:
  // sshfs answers looks from its own cache for 20 seconds, a whole lease.
  bool ServerCarriesHolds = false;
  // This user's gvfs mount (the desktop's file manager makes it): it carries
  // the holds, but refuses to open an existing file for reading and writing,
  // so no job could be opened there. Not offered; told why (NoJobOpensText).
  bool NoJobOpens = false;
  // /srv, whose folders could not be listed: the errno; they are not
  // offered (FoldersNotListedText).
  int FoldersNotListed = 0;
};

// The folders directly in a place, by name, links and names beginning with
// "." passed over; 0, or the errno of a listing that failed.
using FoldersInPlace = int (*)(const std::string& place, std::vector<std::string>& names);

// Why the folders in /srv are not offered: the listing failed for the errno.
std::string FoldersNotListedText(const TInstallPlace& place);

// The places of the share folders below an smbnetfs mount.
std::vector<TInstallPlace> SharePlacesBelow(const TInstallPlace& mount,
                                            const std::vector<std::string>& folders);
// Why an smbnetfs mount is not offered: it listed no share (error 0), or
// its top level could not be read, for the errno given (another user's
// mount, which this user may not enter: EACCES).
std::string NoShareFoldersText(const std::string& mount, int error = 0);
// The same when the listing itself failed or did not answer in time.
std::string ShareListingFailedText(const std::string& mount);

// Why a place where no job can open (NoJobOpens: a gvfs mount) is not offered.
std::string NoJobOpensText(const std::string& mount);

// The place as the install dialog lists it: the path, and for a FUSE
// client's mount whose server does not carry the holds (sshfs) a word on
// its locks.
std::string InstallPlaceCaption(const TInstallPlace& place);

// The places of the mount table and the home folder: local ones when local
// is set, network ones when remote is set; each once, in the order home,
// /srv, the folders in /srv by name, /opt, then the mounts in the table's
// order. existingFolder decides whether /srv, /opt and the home folder are
// there; foldersIn lists the folders in /srv, only where /srv lies on a
// local disk (none without it). Another user's gvfs mount (below
// /run/user/<their number>) is left out: the installer cannot enter it.
std::vector<TInstallPlace> ListInstallPlaces(const std::vector<MountEntry>& mounts, const std::string& home,
                                             bool local, bool remote,
                                             bool (*existingFolder)(const std::string&),
                                             FoldersInPlace foldersIn = nullptr);

// The place the install dialog proposes, of the places listed and the
// version of the system each holds (0: none): the one with the newest
// system, the later one of a tie, among those InstallPlaceCaption does not
// mark; nothing when none of those holds a system.
std::optional<std::size_t> PlaceToPropose(const std::vector<TInstallPlace>& places,
                                          const std::vector<int>& versions);
// The same for this machine and user.
std::vector<TInstallPlace> ListInstallPlaces(bool local, bool remote);

// Whether a new file can be made in the place: a uniquely named .Tmp file is
// created exclusively and deleted again; nothing else in the place is
// touched. A place without free space passes as well when the file is
// refused only for want of space; an empty one shows "Disk error.  There is
// probably not a formatted disk in the drive."
bool DriveRootIsWritable(const std::string& place);

// 0 fine; 1 free space below requiredBytes taken as a warning
// (smallFreeIsWarning); 2 free space below requiredBytes; 3 the disk is
// smaller than requiredBytes; 4 requiredFile is not in the place; 5 the place
// is not writable (testWritable); 6 its free space cannot be read. A
// requiredBytes of -1 stands for the whole size of the disk. A file system
// that tells no size at all (smbnetfs answers 0 blocks and 0 free) is held
// to no size.
int CheckDriveSpaceAndAccess(const std::string& place, bool testWritable, bool smallFreeIsWarning,
                             const std::string& requiredFile, std::int64_t requiredBytes);

// Free bytes for this user in the place, -1 when they cannot be read.
std::int64_t FreeBytesOfPlace(const std::string& place);
// Whether the place has room for that many bytes: false when its free space
// cannot be read, true on a file system that tells no size at all, which is
// not full for telling 0 free bytes.
bool PlaceHasRoomFor(const std::string& place, std::int64_t bytes);

}  // namespace kv
