#include "platform/group_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/fuse_file_system_type.h"

namespace kv {
namespace {

// The on-disk form of a POSIX ACL in its extended attribute (little-endian).
void AppendLe16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void AppendLe32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void AppendAclEntry(std::string& out, std::uint16_t tag, std::uint16_t perm) {
  AppendLe16(out, tag);
  AppendLe16(out, perm);
  AppendLe32(out, static_cast<std::uint32_t>(ACL_UNDEFINED_ID));
}

std::string DefaultAclFor(mode_t folderMode) {
  std::string acl;
  AppendLe32(acl, POSIX_ACL_XATTR_VERSION);
  AppendAclEntry(acl, ACL_USER_OBJ, ACL_READ | ACL_WRITE | ACL_EXECUTE);
  AppendAclEntry(acl, ACL_GROUP_OBJ, ACL_READ | ACL_WRITE | ACL_EXECUTE);
  std::uint16_t other = 0;
  if (folderMode & S_IROTH) other |= ACL_READ;
  if (folderMode & S_IXOTH) other |= ACL_EXECUTE;
  AppendAclEntry(acl, ACL_OTHER, other);
  return acl;
}

constexpr const char* kDefaultAclName = "system.posix_acl_default";

bool IsNoAclHere(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// Whether a default ACL (its extended attribute) passes on what the grant
// gives: read, write and search to the owner and the group, write to nobody
// else. What others may read inside is left to the folder's own mode.
bool PassesGroupAccessOnAcl(const std::string& acl) {
  const auto le16 = [&acl](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(acl[i])) |
           static_cast<unsigned>(static_cast<unsigned char>(acl[i + 1])) << 8;
  };
  if (acl.size() < 4 || (acl.size() - 4) % 8 != 0 || le16(0) != POSIX_ACL_XATTR_VERSION || le16(2) != 0)
    return false;
  constexpr unsigned kAll = ACL_READ | ACL_WRITE | ACL_EXECUTE;
  bool owner = false;
  bool group = false;
  bool other = false;
  for (std::size_t at = 4; at < acl.size(); at += 8) {
    const unsigned tag = le16(at);
    const unsigned perm = le16(at + 2);
    if (tag == ACL_USER_OBJ) {
      owner = perm == kAll;
    } else if (tag == ACL_GROUP_OBJ) {
      group = perm == kAll;
    } else if (tag == ACL_OTHER) {
      other = (perm & ACL_WRITE) == 0;
    } else if (tag != ACL_MASK || perm != kAll) {
      return false;
    }
  }
  return owner && group && other;
}

// Whether the folder (its /proc name) passes group access on by its default
// ACL already: 0 and right set when it does or the file system keeps no
// ACLs (nothing to set then), 0 and right clear when it has none or
// another, or the errno of a look that failed.
int DefaultAclIsRight(const std::string& viaFd, bool& right) {
  right = false;
  std::string current(1024, '\0');
  const ssize_t size = getxattr(viaFd.c_str(), kDefaultAclName, current.data(), current.size());
  if (size < 0) {
    const int error = errno;
    right = IsNoAclHere(error);
    return error == ENODATA || error == ERANGE || right ? 0 : error;
  }
  current.resize(static_cast<std::size_t>(size));
  right = PassesGroupAccessOnAcl(current);
  return 0;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// The folder that path (relative to baseFd) names an item in.
std::string FolderOfItem(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A folder passes group access on as setup leaves every folder of a system
// folder: group-writable, and setgid, so that what is created in it belongs
// to its group.
bool PassesGroupAccessOn(const struct stat& folder) {
  return S_ISDIR(folder.st_mode) && (folder.st_mode & S_ISGID) != 0 && (folder.st_mode & S_IWGRP) != 0;
}

// fchmod, also on a descriptor opened only as a place (O_PATH), which takes
// its mode through its /proc name: that names the item itself.
int ChangeModeOfOpenItem(int fd, mode_t mode) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_PATH) != 0)
    return chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), mode) == 0 ? 0 : errno;
  return fchmod(fd, mode) == 0 ? 0 : errno;
}

int ShareItemLikeFolder(int fd, int baseFd, const std::string& path) {
  struct stat item {};
  if (fstat(fd, &item) != 0) return errno;
  if (!S_ISDIR(item.st_mode) && !S_ISREG(item.st_mode)) return 0;
  const mode_t current = item.st_mode & 07777;
  const mode_t shared = GroupSharedMode(current, S_ISDIR(item.st_mode));
  if (shared == current) return 0;  // the umask or the folder's ACL gave them already
  // Through a link the item lies in another folder, which is not asked.
  struct stat named {};
  if (fstatat(baseFd, path.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (named.st_dev != item.st_dev || named.st_ino != item.st_ino) return 0;
  struct stat folder {};
  if (fstatat(baseFd, FolderOfItem(path).c_str(), &folder, 0) != 0) return errno;
  // An item of another group (brought in from elsewhere) is not the group's to change.
  if (!PassesGroupAccessOn(folder) || item.st_gid != folder.st_gid) return 0;
  return ChangeModeOfOpenItem(fd, shared);
}

// Works through the descriptor's /proc name, which names the object itself:
// a link swapped in after the descriptor was opened cannot redirect it.
int GrantOnDescriptor(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return errno;
  if (S_ISLNK(st.st_mode)) return 0;
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return 0;
  const std::string viaFd = "/proc/self/fd/" + std::to_string(fd);
  const mode_t mode = GroupSharedMode(st.st_mode & 07777, S_ISDIR(st.st_mode));
  // Only what differs is changed: another member may not change this
  // member's items, and need not where they are right already.
  if (mode != (st.st_mode & 07777) && chmod(viaFd.c_str(), mode) != 0) return errno;
  if (S_ISDIR(st.st_mode)) {
    bool right = false;
    if (const int e = DefaultAclIsRight(viaFd, right); e != 0) return e;
    const std::string acl = DefaultAclFor(mode);
    if (!right && setxattr(viaFd.c_str(), kDefaultAclName, acl.data(), acl.size(), 0) != 0 &&
        !IsNoAclHere(errno))
      return errno;
  }
  return 0;
}

// Takes write access away from group and others, and from a folder the
// default ACL that would hand group writes on to what is created in it.
int KeepOwnerWritesOnlyOnDescriptor(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return 0;
  const std::string viaFd = "/proc/self/fd/" + std::to_string(fd);
  const mode_t mode = (st.st_mode & 07777) & ~static_cast<mode_t>(S_IWGRP | S_IWOTH);
  if (mode != (st.st_mode & 07777) && chmod(viaFd.c_str(), mode) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return 0;
  // Removing an ACL the folder does not have is refused to all but its owner.
  if (getxattr(viaFd.c_str(), kDefaultAclName, nullptr, 0) < 0) {
    const int error = errno;
    return error == ENODATA || IsNoAclHere(error) ? 0 : error;
  }
  if (removexattr(viaFd.c_str(), kDefaultAclName) != 0 && errno != ENODATA && !IsNoAclHere(errno))
    return errno;
  return 0;
}

using DescriptorAction = int (*)(int fd);

std::string PathOf(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Where a walk goes on past what it may not change, each such item is
// recorded with its owner; without a record the walk stops at the first.
class WalkFailures {
 public:
  explicit WalkFailures(std::vector<AccessChangeFailure>* list) : list_(list) {}
  bool GoOn() const { return list_ != nullptr; }
  // Returns the error to pass up: 0 when it was recorded and the walk goes on.
  int Record(int fd, const std::string& path, int error) const {
    if (!list_) return error;
    AccessChangeFailure failure{path, error, 0, false};
    struct stat st {};
    struct statfs fs {};
    // A FUSE client may show its own user as the owner of every file.
    if (fd >= 0 && fstat(fd, &st) == 0 && fstatfs(fd, &fs) == 0 &&
        static_cast<std::uint32_t>(fs.f_type) != kFuseFileSystemType) {
      failure.Owner = st.st_uid;
      failure.OwnerKnown = true;
    }
    list_->push_back(std::move(failure));
    return 0;
  }

 private:
  std::vector<AccessChangeFailure>* list_;
};

// A program found by a walk that takes programs out: an item of one of
// the programs' names, or a file its owner may run, wherever it lies (a
// member may have moved it there, and may move it back).
bool IsProgramEntry(const std::string& name, const struct stat& st,
                    const std::vector<std::string>* programs) {
  if (!programs) return false;
  if (S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) != 0) return true;
  return (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) &&
         std::find(programs->begin(), programs->end(), name) != programs->end();
}

// passedOver: names directly in this folder that the walk leaves alone.
// programs: where set, the programs met anywhere below get
// KeepOwnerWritesOnlyOnDescriptor, they and all below them, instead of the
// action.
int ApplyToFolderContents(int folderFd, const std::string& folderPath, DescriptorAction action,
                          const std::function<void()>& beforeEachSubfolder, const WalkFailures& failures,
                          const std::vector<std::string>& passedOver = {},
                          const std::vector<std::string>* programs = nullptr) {
  if (const int e = action(folderFd); e != 0 && failures.Record(folderFd, folderPath, e) != 0) return e;
  // Opened anew for the listing, so that a folder held only as a place
  // (O_PATH) is listed too.
  const int listFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return failures.Record(folderFd, folderPath, errno);
  DIR* dir = fdopendir(listFd);
  if (!dir) {
    const int e = errno;
    close(listFd);
    return failures.Record(folderFd, folderPath, e);
  }
  std::vector<std::string> names;
  errno = 0;
  while (dirent* d = readdir(dir)) {
    if (d->d_name[0] != '.' && std::find(passedOver.begin(), passedOver.end(), d->d_name) == passedOver.end())
      names.emplace_back(d->d_name);
    errno = 0;
  }
  const int readError = errno;
  closedir(dir);
  if (readError != 0) return failures.Record(folderFd, folderPath, readError);

  for (const std::string& name : names) {
    const std::string path = PathOf(folderPath, name);
    Descriptor entry(openat(folderFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (entry.Get() < 0) {
      if (errno == ENOENT) continue;  // gone meanwhile
      if (const int e = failures.Record(-1, path, errno); e != 0) return e;
      continue;
    }
    struct stat st {};
    if (fstat(entry.Get(), &st) != 0) {
      if (const int e = failures.Record(-1, path, errno); e != 0) return e;
      continue;
    }
    const bool program = IsProgramEntry(name, st, programs);
    const DescriptorAction entryAction = program ? KeepOwnerWritesOnlyOnDescriptor : action;
    if (S_ISDIR(st.st_mode)) {
      if (beforeEachSubfolder) beforeEachSubfolder();
      Descriptor sub(openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub.Get() < 0) {
        const int e = errno;
        if (!failures.GoOn()) return e;
        // A folder that may not be read is still changed where it may be.
        entryAction(entry.Get());
        failures.Record(entry.Get(), path, e);
        continue;
      }
      if (const int e = ApplyToFolderContents(sub.Get(), path, entryAction, beforeEachSubfolder, failures, {},
                                              program ? nullptr : programs);
          e != 0)
        return e;
    } else if (const int e = entryAction(entry.Get()); e != 0) {
      if (const int passed = failures.Record(entry.Get(), path, e); passed != 0) return passed;
    }
  }
  return 0;
}

}  // namespace

unsigned GroupSharedMode(unsigned mode, bool isFolder) {
  if (isFolder) {
    mode |= S_IRGRP | S_IWGRP | S_IXGRP | S_ISGID;
  } else {
    mode |= S_IRGRP | S_IWGRP;
    if (mode & S_IXUSR) mode |= S_IXGRP;
  }
  return mode & ~static_cast<unsigned>(S_IWOTH);
}

int ShareNewItemLikeItsFolder(int fd, const std::string& path) {
  return ShareItemLikeFolder(fd, AT_FDCWD, path);
}

int EnsureOwnOpenFolderInGroupTree(int folderFd) {
  struct stat own {};
  struct stat parent {};
  if (fstat(folderFd, &own) != 0 || fstatat(folderFd, "..", &parent, 0) != 0) return errno;
  if (!S_ISDIR(own.st_mode)) return ENOTDIR;
  if (own.st_uid != geteuid()) return EPERM;
  const bool groupShares = PassesGroupAccessOn(parent) && own.st_gid == parent.st_gid;
  const mode_t wanted = groupShares ? (S_IRWXU | S_IRWXG | S_ISGID) : S_IRWXU;
  if ((own.st_mode & 07777) != wanted) return ChangeModeOfOpenItem(folderFd, wanted);
  return 0;
}

int ShareNewItemLikeItsFolderAt(int fd, int folderFd, const std::string& name) {
  return ShareItemLikeFolder(fd, folderFd, name);
}

int GrantGroupAccessToPath(const std::string& path) {
  Descriptor fd(open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (fd.Get() < 0) return errno;
  return GrantOnDescriptor(fd.Get());
}

namespace {

constexpr const char* kAccessAclName = "system.posix_acl_access";

// The extended attribute as it is: 0 and present clear when the folder has
// none (or the file system keeps none), else 0 and the bytes, or the errno
// of a look that failed.
int ReadAclAttribute(const std::string& viaFd, const char* name, bool& present, std::string& bytes) {
  present = false;
  bytes.clear();
  const ssize_t size = getxattr(viaFd.c_str(), name, nullptr, 0);
  if (size < 0) return errno == ENODATA || IsNoAclHere(errno) ? 0 : errno;
  bytes.resize(static_cast<std::size_t>(size));
  const ssize_t read = getxattr(viaFd.c_str(), name, bytes.data(), bytes.size());
  if (read < 0) return errno;
  bytes.resize(static_cast<std::size_t>(read));
  present = true;
  return 0;
}

int WriteAclAttribute(const std::string& viaFd, const char* name, bool present, const std::string& bytes) {
  if (present) return setxattr(viaFd.c_str(), name, bytes.data(), bytes.size(), 0) == 0 ? 0 : errno;
  if (removexattr(viaFd.c_str(), name) == 0 || errno == ENODATA || IsNoAclHere(errno)) return 0;
  return errno;
}

}  // namespace

int LookAtFolderAccess(const std::string& folder, FolderAccess& access) {
  Descriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.Get() < 0) return errno;
  struct stat st {};
  if (fstat(fd.Get(), &st) != 0) return errno;
  access.Mode = st.st_mode & 07777;
  const std::string viaFd = "/proc/self/fd/" + std::to_string(fd.Get());
  if (const int e = ReadAclAttribute(viaFd, kAccessAclName, access.HasAccessAcl, access.AccessAcl); e != 0)
    return e;
  return ReadAclAttribute(viaFd, kDefaultAclName, access.HasDefaultAcl, access.DefaultAcl);
}

int PutBackFolderAccess(const std::string& folder, const FolderAccess& access) {
  Descriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.Get() < 0) return errno;
  const std::string viaFd = "/proc/self/fd/" + std::to_string(fd.Get());
  if (const int e = WriteAclAttribute(viaFd, kDefaultAclName, access.HasDefaultAcl, access.DefaultAcl);
      e != 0)
    return e;
  if (const int e = WriteAclAttribute(viaFd, kAccessAclName, access.HasAccessAcl, access.AccessAcl); e != 0)
    return e;
  // Last, with the setgid bit that an ACL's write may have cleared; with an
  // access ACL the group bits are its mask, as they were.
  struct stat st {};
  if (fstat(fd.Get(), &st) != 0) return errno;
  if ((st.st_mode & 07777) != access.Mode && fchmod(fd.Get(), access.Mode) != 0) return errno;
  return 0;
}

int GrantGroupAccessToTree(const std::string& folder, const std::function<void()>& beforeEachSubfolder) {
  Descriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() < 0) return errno;
  return ApplyToFolderContents(fd.Get(), folder, GrantOnDescriptor, beforeEachSubfolder,
                               WalkFailures(nullptr));
}

std::vector<AccessChangeFailure> GrantGroupAccessToTreeWherePossible(
    const std::string& folder, const std::function<void()>& beforeEachSubfolder,
    const std::vector<std::string>& passedOver) {
  Descriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() < 0) return {{folder, errno, 0, false}};
  return GrantGroupAccessToOpenTreeWherePossible(fd.Get(), folder, beforeEachSubfolder, passedOver);
}

std::vector<AccessChangeFailure> GrantGroupAccessToOpenTreeWherePossible(
    int folderFd, const std::string& shown, const std::function<void()>& beforeEachSubfolder,
    const std::vector<std::string>& passedOver) {
  std::vector<AccessChangeFailure> failures;
  ApplyToFolderContents(folderFd, shown, GrantOnDescriptor, beforeEachSubfolder, WalkFailures(&failures),
                        passedOver, &passedOver);
  return failures;
}

namespace {

// The entry name of the open folder folderFd (AT_FDCWD: name is a path),
// shown as path.
int KeepOwnerWritesOnlyOn(int folderFd, const std::string& name, const std::string& path,
                          const WalkFailures& failures) {
  Descriptor entry(openat(folderFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (entry.Get() < 0) return errno;
  struct stat st {};
  if (fstat(entry.Get(), &st) != 0) return errno;
  if (S_ISLNK(st.st_mode)) return ELOOP;
  if (!S_ISDIR(st.st_mode)) return KeepOwnerWritesOnlyOnDescriptor(entry.Get());
  // The folder the look above showed, whatever its name names by now.
  Descriptor folder(openat(entry.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() < 0) {
    const int e = errno;
    // A folder that may not be read still loses its group writes.
    if (failures.GoOn()) KeepOwnerWritesOnlyOnDescriptor(entry.Get());
    return e;
  }
  return ApplyToFolderContents(folder.Get(), path, KeepOwnerWritesOnlyOnDescriptor, {}, failures);
}

}  // namespace

int KeepOwnerWritesOnly(const std::string& path) {
  return KeepOwnerWritesOnlyOn(AT_FDCWD, path, path, WalkFailures(nullptr));
}

std::vector<AccessChangeFailure> KeepOwnerWritesOnlyWherePossible(const std::string& path) {
  return KeepOwnerWritesOnlyWherePossibleAt(AT_FDCWD, path, path);
}

std::vector<AccessChangeFailure> KeepOwnerWritesOnlyWherePossibleAt(int folderFd, const std::string& name,
                                                                    const std::string& shown) {
  std::vector<AccessChangeFailure> failures;
  const WalkFailures record(&failures);
  if (const int error = KeepOwnerWritesOnlyOn(folderFd, name, shown, record); error != 0 && error != ENOENT) {
    Descriptor entry(openat(folderFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    record.Record(entry.Get(), shown, error);
  }
  return failures;
}

}  // namespace kv
