/*
 * Finds out whether the effective user may change the item at a path and whether they may remove
 * it from its folder. A refusal counts as an answer, not a failure; other errors return their
 * errno with rights only partly filled.
 */
#include "platform/item_rights.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/fuse_file_system_type.h"

namespace kv {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

int LookAtItemRights(const std::string& path, ItemRights& rights) {
  rights = {};
  struct stat item {};
  // A missing item is a success too, with rights left as just reset.
  if (lstat(path.c_str(), &item) != 0) return errno == ENOENT ? 0 : errno;
  rights.Present = true;
  rights.IsFolder = S_ISDIR(item.st_mode);
  rights.Owner = item.st_uid;
  struct statfs fs {};
  if (statfs(path.c_str(), &fs) != 0) return errno;
  rights.OwnerTrusted = static_cast<std::uint32_t>(fs.f_type) != kFuseFileSystemType;
  const uid_t self = geteuid();
  rights.OwnedByUs = self == 0 || item.st_uid == self;
  const int want = rights.IsFolder ? (W_OK | X_OK) : W_OK;
  if (faccessat(AT_FDCWD, path.c_str(), want, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0)
    rights.Writable = true;
  else if (errno != EACCES && errno != EPERM && errno != EROFS && errno != ETXTBSY)
    return errno;
  const std::string folderPath = FolderOf(path);
  struct stat folder {};
  if (stat(folderPath.c_str(), &folder) != 0) return errno;
  // Removal needs write and search on the folder, not on the item. In a sticky folder (mode 1777,
  // owner 0), user 1000 may not remove an item of user 1001.
  if (faccessat(AT_FDCWD, folderPath.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
    rights.Deletable =
        (folder.st_mode & S_ISVTX) == 0 || self == 0 || item.st_uid == self || folder.st_uid == self;
  else if (errno != EACCES && errno != EPERM && errno != EROFS)
    return errno;
  return 0;
}

}  // namespace kv
