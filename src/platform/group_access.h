#pragma once
// Shared access to a system folder for the users of one group. A data tree
// that several users work in belongs to a group; its members get read and
// write access, and folders pass that on to what is created inside them.
// Nothing is ever made writable by all users.
#include <functional>
#include <string>
#include <vector>

namespace kv {

// The rights a file or folder of a shared tree has by its own mode: its
// group reads and writes (and searches a folder, which keeps the setgid
// bit; executes a file its owner may execute); nobody else writes.
unsigned GroupSharedMode(unsigned mode, bool isFolder);

// Gives an item just created (fd is open on it, path names it) those rights
// when the folder it is in passes them on: setgid and group-writable, as
// setup leaves every folder of a system folder, and the item of that
// folder's group. That is what the folder's default ACL gives where ACLs
// pass on; this gives it whatever the creator's umask, and on shares that
// pass no ACLs on (FUSE, NFSv3, CIFS). Items anywhere else (private caches,
// the user's settings) keep what the umask gave them. Returns 0 or the errno
// of the failure.
int ShareNewItemLikeItsFolder(int fd, const std::string& path);
// The same with name relative to an open folder.
int ShareNewItemLikeItsFolderAt(int fd, int folderFd, const std::string& name);

// A folder of the effective user's own inside a tree the group shares: the
// user's settings folder under a system folder, open at folderFd (read, not
// a path-only open) once made. It is refused when it is another user's
// (EPERM); others get no access to it. Where the folder it is in passes
// group access on and it belongs to that folder's group, the group may read,
// write and search it (mode 2770), as the data folders beside it, so that
// any member can remove it with the system; anywhere else it is its owner's
// alone (0700). A folder made private by an earlier release is put right.
// What was opened is what is looked at and changed, whatever its name names
// by then; ".." is the folder it really lies in. Returns 0, or the errno of
// the failure.
int EnsureOwnOpenFolderInGroupTree(int folderFd);

// Gives the owning group of one file or folder read and write access (search
// on folders, execute on files the owner may execute) and takes write access
// away from others. A folder also gets the setgid bit and a default ACL with
// the same rights, so new files and folders inherit both group and rights
// (file systems without ACLs keep the setgid bit alone). Only what differs
// from those rights is changed, so an item that has them already is never
// touched (nor refused to a user who may not change it). A link as the last
// component is left as it is. Returns 0 or the errno of the failure.
int GrantGroupAccessToPath(const std::string& path);

// The same for a folder (a link to it is followed) and everything below it,
// entries whose names begin with "." excepted. Links inside are never
// followed, even when one is swapped in while the walk runs. Stops at the
// first failure. beforeEachSubfolder runs before a subfolder is entered.
int GrantGroupAccessToTree(const std::string& folder, const std::function<void()>& beforeEachSubfolder);

// An item a walk below could not change, and whose it is.
struct AccessChangeFailure {
  std::string Path;
  int Error = 0;
  unsigned Owner = 0;
  // False where the owner could not be looked at, or where the file system
  // shows owners that cannot be trusted: a FUSE client (smbnetfs, sshfs)
  // may show its own user as the owner of every file.
  bool OwnerKnown = false;
};

// GrantGroupAccessToTree that goes on past each item it may not change or
// read (another member's folder, say), sets all it can, and returns the
// items it could not change. The items named in passedOver, directly in the
// folder, are left as they are, with all below them. The programs never get
// the group's writes, wherever they lie (a member who may move one into a
// data folder before the walk and back after it): below the folder an item
// named in passedOver, and anywhere a file its owner may run, lose group
// writes as KeepOwnerWritesOnly takes them, they and all below them.
std::vector<AccessChangeFailure> GrantGroupAccessToTreeWherePossible(
    const std::string& folder, const std::function<void()>& beforeEachSubfolder,
    const std::vector<std::string>& passedOver = {});
// The same for a folder already open (folderFd), named shown in failures:
// what was opened and checked is what is changed, whatever its name names
// by then.
std::vector<AccessChangeFailure> GrantGroupAccessToOpenTreeWherePossible(
    int folderFd, const std::string& shown, const std::function<void()>& beforeEachSubfolder,
    const std::vector<std::string>& passedOver = {});

// A folder's own access as it stands: its mode (the setgid and sticky bits
// included) and its access and default ACLs (their extended attributes as
// they are), so that a change that came to nothing can be undone.
struct FolderAccess {
  unsigned Mode = 0;
  bool HasAccessAcl = false;
  std::string AccessAcl;
  bool HasDefaultAcl = false;
  std::string DefaultAcl;
};

// Looks at the folder (a link to it is refused). Returns 0 or the errno of
// the failure.
int LookAtFolderAccess(const std::string& folder, FolderAccess& access);
// Gives the folder the access it had: its ACLs as they were (removed where
// it had none), then its mode. Returns 0 or the errno of the first failure.
int PutBackFolderAccess(const std::string& folder, const FolderAccess& access);

// The opposite for files only their owner may change (installed programs):
// takes write access away from group and others on the file, or on the
// folder and everything below it, and removes the folders' default ACL so
// that nothing created there later inherits group writes. A link as the
// path is refused (ELOOP); links inside are never followed. Only what
// differs is changed. Returns 0 or the errno of the first failure.
int KeepOwnerWritesOnly(const std::string& path);
// The same, going on past what it may not change; a path that is not there
// is passed over.
std::vector<AccessChangeFailure> KeepOwnerWritesOnlyWherePossible(const std::string& path);
// The same for the entry name of an open folder, named shown in failures.
std::vector<AccessChangeFailure> KeepOwnerWritesOnlyWherePossibleAt(int folderFd, const std::string& name,
                                                                    const std::string& shown);

}  // namespace kv
