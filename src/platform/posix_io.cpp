#include "platform/posix_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/fresh_status.h"
#include "platform/group_access.h"

namespace kv::posix {
namespace {

std::atomic<FaultInjector*> installedInjector{nullptr};

// Asks the injector, when one is installed, about this call.
FaultInjector::Decision Consult(Call call, const std::string& path = {}) {
  FaultInjector* injector = installedInjector.load();
  if (!injector) return {};
  FaultInjector::Decision decision = injector->Decide(call, path);
  if (decision.action) decision.action();
  return decision;
}

Result Failure(int error) { return Result{-1, error}; }

constexpr std::string_view kDescriptorsFolder = "/proc/self/fd/";

Result FromReturn(long long value) {
  if (value < 0) return Failure(errno);
  return Result{value, 0};
}

int NativeFlags(unsigned flags) {
  int native = O_CLOEXEC;
  const bool read = flags & kOpenRead;
  const bool write = flags & kOpenWrite;
  if (read && write)
    native |= O_RDWR;
  else if (write)
    native |= O_WRONLY;
  else
    native |= O_RDONLY;
  if (flags & kOpenCreate) native |= O_CREAT;
  if (flags & kOpenExclusive) native |= O_EXCL;
  if (flags & kOpenTruncate) native |= O_TRUNC;
  if (flags & kOpenNoFollow) native |= O_NOFOLLOW;
  if (flags & kOpenDirectory) native |= O_DIRECTORY;
  if (flags & kOpenNonBlocking) native |= O_NONBLOCK;
  if (flags & kOpenPathOnly) native |= O_PATH;
  return native;
}

// A descriptor opened only as a place to reach names from (O_PATH) takes
// no call on the item itself; such a call goes through its /proc name,
// which names the item it was opened on whatever now stands at its name.
bool IsPlaceOnly(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_PATH) != 0;
}

FileType TypeOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileType::Regular;
  if (S_ISDIR(mode)) return FileType::Directory;
  if (S_ISLNK(mode)) return FileType::Link;
  return FileType::Other;
}

void FillStatus(const struct stat& st, FileStatus& status) {
  status.type = TypeOfMode(st.st_mode);
  status.size = st.st_size;
  status.modifiedSeconds = st.st_mtim.tv_sec;
  status.modifiedNanoseconds = static_cast<std::int32_t>(st.st_mtim.tv_nsec);
  status.mode = st.st_mode & 07777;
  status.device = st.st_dev;
  status.inode = st.st_ino;
  status.owner = st.st_uid;
}

Result StatusResult(int rc, const struct stat& st, FileStatus& status) {
  status = FileStatus{};
  if (rc != 0) {
    int error = errno;
    return Failure(error);
  }
  FillStatus(st, status);
  return {};
}

FileType TypeOfDirent(unsigned char type) {
  switch (type) {
    case DT_REG:
      return FileType::Regular;
    case DT_DIR:
      return FileType::Directory;
    case DT_LNK:
      return FileType::Link;
    default:
      return FileType::Other;
  }
}

// The listing as one overtaken by the injector's action: what the action
// removed or renamed over is missed, what it made is not listed.
void OvertakeListing(const std::function<void()>& amid, int folderFd, std::vector<DirectoryEntry>& entries) {
  if (!amid) return;
  amid();
  std::erase_if(entries, [folderFd](const DirectoryEntry& entry) {
    struct stat st {};
    return fstatat(folderFd, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
           static_cast<std::uint64_t>(st.st_ino) != entry.inode;
  });
}

Result ReadEntries(DIR* dir, int folderFd, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  for (;;) {
    errno = 0;
    struct dirent* entry = readdir(dir);
    if (!entry) {
      int error = errno;
      return error ? Failure(error) : Result{};
    }
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    FileType type = TypeOfDirent(entry->d_type);
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      type = fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? TypeOfMode(st.st_mode)
                                                                             : FileType::Other;
    }
    entries.push_back({std::move(name), type, static_cast<std::uint64_t>(entry->d_ino)});
  }
}

Result LockCall(int fd, int command, LockType type, std::int64_t start, std::int64_t length,
                struct flock& lock) {
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = type == LockType::Shared ? F_RDLCK : type == LockType::Exclusive ? F_WRLCK : F_UNLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  lock.l_pid = 0;
  for (;;) {
    if (fcntl(fd, command, &lock) == 0) return {};
    if (errno != EINTR) return Failure(errno);
  }
}

// renameat2 with flags; 0 or the errno.
// Each name relative to its folder (AT_FDCWD: as paths).
int RenameWithFlags(int fromFd, const std::string& from, int toFd, const std::string& to, unsigned flags) {
  if (auto d = Consult(Call::RenameWithFlags, from); d.error) return d.error;
  return ::renameat2(fromFd, from.c_str(), toFd, to.c_str(), flags) == 0 ? 0 : errno;
}

// The fallbacks below ask the injector between their steps too, so that a
// test can stop one there as a crash would.
int StepError(Call call, const std::string& path) { return Consult(call, path).error; }

bool SameFile(int firstFd, const std::string& first, int secondFd, const std::string& second) {
  struct stat a {};
  struct stat b {};
  return ::fstatat(firstFd, first.c_str(), &a, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstatat(secondFd, second.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// A plain rename once the new name is seen absent; for callers that keep
// every other writer out, so that nothing can take the name in between.
Result RenameFileToAbsentName(int fromFd, const std::string& from, int toFd, const std::string& to) {
  struct stat there {};
  if (::fstatat(toFd, to.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) return Failure(EEXIST);
  if (errno != ENOENT) return Failure(errno);
  return FromReturn(::renameat(fromFd, from.c_str(), toFd, to.c_str()));
}

// Without the no-replace flag: a hard link cannot replace either, and the
// old name goes once the new one is in place. What a crash can leave:
//   step reached  | old name  | new name  | the next rename of it
//   none          | the file  | absent    | renames it
//   linked        | the file  | the file  | sees one file, drops the old name
//   unlinked      | absent    | the file  | ENOENT: it was renamed
// A file system that links no files answers EPERM, which would send the
// user after a permission that is not missing: without a caller's word that
// nobody else writes there, the answer is ENOTSUP (neither flags nor links).
// With it, the file moves by one plain rename, which leaves no state between.
Result RenameFileByLink(int fromFd, const std::string& from, int toFd, const std::string& to,
                        OtherWriters others) {
  int error = StepError(Call::Link, from);
  if (error == 0 && ::linkat(fromFd, from.c_str(), toFd, to.c_str(), 0) != 0) error = errno;
  if (error == EEXIST && SameFile(fromFd, from, toFd, to)) error = 0;  // linked before a crash
  if (error == EPERM)
    return others == OtherWriters::KeptOut ? RenameFileToAbsentName(fromFd, from, toFd, to)
                                           : Failure(ENOTSUP);
  if (error != 0) return Failure(error);
  error = StepError(Call::RenameStep, from);
  if (error == 0 && ::unlinkat(fromFd, from.c_str(), 0) != 0) error = errno;
  // Somebody removed the old name meanwhile: the new one is the file's last.
  if (error == 0 || error == ENOENT) return {};
  ::unlinkat(toFd, to.c_str(), 0);
  return Failure(error);
}

// Without the no-replace flag, for a folder. A plain rename of a folder
// replaces an empty folder of the new name, so the name is claimed first by
// making it, which fails on anything there, and the folder then replaces its
// own empty claim. Whoever else wants the name meets the claim and gets
// EEXIST. The claim is made with no rights at all, which no folder of a user
// has, so that a caller that knows nobody else renames there can tell one a
// crash left (IsFolderRenameClaim). What a crash can leave:
//   step reached  | old name    | new name             | the next rename of it
//   none          | the folder  | absent               | renames it
//   claimed       | the folder  | an empty claim       | EEXIST, both kept
//   renamed       | absent      | the folder           | ENOENT: it was renamed
// A claim another user filled meanwhile is theirs: the rename then fails
// with EEXIST and leaves it. A claim a failed rename leaves empty goes.
Result RenameFolderToAbsentName(int fromFd, const std::string& from, int toFd, const std::string& to) {
  if (::mkdirat(toFd, to.c_str(), 0) != 0) return Failure(errno);
  int error = StepError(Call::RenameStep, from);
  if (error == 0 && ::renameat(fromFd, from.c_str(), toFd, to.c_str()) != 0) error = errno;
  if (error == 0) return {};
  if (error == ENOTEMPTY) return Failure(EEXIST);
  if (error != EEXIST) ::unlinkat(toFd, to.c_str(), AT_REMOVEDIR);
  return Failure(error);
}

}  // namespace

Result Open(const std::string& path, unsigned flags, unsigned mode) {
  // Below a folder held open, a link at the last name is never followed.
  if (LiesBelowPathThroughDescriptor(path)) flags |= kOpenNoFollow;
  return OpenAt(AT_FDCWD, path, flags, mode);
}

Result OpenAt(int folderFd, const std::string& name, unsigned flags, unsigned mode) {
  if (auto d = Consult(Call::Open, name); d.error) return Failure(d.error);
  for (;;) {
    int fd = ::openat(folderFd, name.c_str(), NativeFlags(flags), static_cast<mode_t>(mode));
    if (fd >= 0) {
      // A file that cannot be given them keeps what it has: the open stands.
      if (flags & kOpenCreate) ShareNewItemLikeItsFolderAt(fd, folderFd, name);
      return Result{fd, 0};
    }
    if (errno != EINTR) return Failure(errno);
  }
}

namespace {

std::atomic<bool> beneathByWalkOnly{false};

// The components of a relative path, empty ones and "." dropped; false for
// an absolute path or one with "..".
bool ComponentsBeneath(const std::string& relativePath, std::vector<std::string>& parts) {
  if (relativePath.empty() || relativePath.front() == '/') return false;
  std::size_t start = 0;
  while (start <= relativePath.size()) {
    std::size_t end = relativePath.find('/', start);
    if (end == std::string::npos) end = relativePath.size();
    std::string part = relativePath.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return false;
    parts.push_back(std::move(part));
  }
  return !parts.empty();
}

// -1 with errno ENOSYS where the kernel (or a filter in front of it) has no
// openat2.
int OpenWithKernelResolve(int folderFd, const std::string& relativePath, int native, unsigned mode) {
#ifdef SYS_openat2
  open_how how{};
  how.flags = static_cast<unsigned long long>(native);
  if (native & (O_CREAT | O_TMPFILE)) how.mode = mode;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  for (;;) {
    const long fd = ::syscall(SYS_openat2, folderFd, relativePath.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno != EINTR && errno != EAGAIN) break;
  }
  // A filter that refuses unknown calls answers EPERM; an old kernel ENOSYS.
  if (errno == EPERM || errno == E2BIG) errno = ENOSYS;
  return -1;
#else
  (void)folderFd, (void)relativePath, (void)native, (void)mode;
  errno = ENOSYS;
  return -1;
#endif
}

// The folder that holds the last component, opened only to reach names
// from; folderFd itself (not to be closed) when there is one component.
Result OpenFolderOnTheWay(int folderFd, const std::vector<std::string>& parts,
                          const std::string& relativePath) {
  if (parts.size() == 1) return Result{folderFd, 0};
  if (!beneathByWalkOnly.load()) {
    const std::string parent = relativePath.substr(0, relativePath.find_last_not_of('/') + 1);
    const int fd = OpenWithKernelResolve(folderFd, parent.substr(0, parent.rfind('/')),
                                         O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd >= 0) return Result{fd, 0};
    if (errno != ENOSYS) return Failure(errno == ENOTDIR ? ELOOP : errno);
  }
  // Each folder on the way opened on its own, never through a link.
  int at = folderFd;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    int next = -1;
    for (;;) {
      next = ::openat(at, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next >= 0 || errno != EINTR) break;
    }
    const int error = errno;
    if (at != folderFd) ::close(at);
    // O_PATH with O_NOFOLLOW opens a link itself, which O_DIRECTORY then
    // refuses as no folder.
    if (next < 0) return Failure(error == ENOTDIR ? ELOOP : error);
    at = next;
  }
  return Result{at, 0};
}

}  // namespace

Result OpenBeneath(int folderFd, const std::string& relativePath, unsigned flags, unsigned mode) {
  if (auto d = Consult(Call::Open, relativePath); d.error) return Failure(d.error);
  std::vector<std::string> parts;
  if (!ComponentsBeneath(relativePath, parts)) return Failure(EXDEV);
  const Result parent = OpenFolderOnTheWay(folderFd, parts, relativePath);
  if (!parent.Ok()) return parent;
  const int at = static_cast<int>(parent.value);
  const Result opened = OpenAt(at, parts.back(), flags | kOpenNoFollow, mode);
  if (at != folderFd) ::close(at);
  return opened;
}

void OpenBeneathByWalkOnly(bool walkOnly) { beneathByWalkOnly = walkOnly; }

Result Read(int fd, void* buffer, std::size_t count) {
  auto d = Consult(Call::Read);
  if (d.error) return Failure(d.error);
  if (d.shorten && d.limit < count) count = d.limit;
  if (count == 0) return {};
  for (;;) {
    ssize_t n = ::read(fd, buffer, count);
    if (n >= 0) return Result{n, 0};
    if (errno != EINTR) return Failure(errno);
  }
}

Result Write(int fd, const void* buffer, std::size_t count) {
  auto d = Consult(Call::Write);
  if (d.error) return Failure(d.error);
  if (d.shorten && d.limit < count) count = d.limit;
  if (count == 0) return {};
  for (;;) {
    ssize_t n = ::write(fd, buffer, count);
    if (n >= 0) return Result{n, 0};
    if (errno != EINTR) return Failure(errno);
  }
}

Result Seek(int fd, std::int64_t offset, Whence whence) {
  if (auto d = Consult(Call::Seek); d.error) return Failure(d.error);
  int native = whence == Whence::Start ? SEEK_SET : whence == Whence::Current ? SEEK_CUR : SEEK_END;
  return FromReturn(::lseek(fd, offset, native));
}

Result Truncate(int fd, std::int64_t length) {
  if (auto d = Consult(Call::Truncate); d.error) return Failure(d.error);
  for (;;) {
    if (::ftruncate(fd, length) == 0) return {};
    if (errno != EINTR) return Failure(errno);
  }
}

Result Sync(int fd) {
  // A pretended flush is one a drive acknowledged but never made.
  if (auto d = Consult(Call::Sync); d.error || d.pretend) return d.error ? Failure(d.error) : Result{};
  // A place-only descriptor carries no flush: the item is opened anew
  // through it, readable, for that alone.
  const int readable = IsPlaceOnly(fd) ? ::open(PathThroughDescriptor(fd).c_str(), O_RDONLY | O_CLOEXEC) : fd;
  if (readable < 0) return Failure(errno);
  int error = 0;
  for (;;) {
    if (::fsync(readable) == 0) break;
    if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  if (readable != fd) ::close(readable);
  return error != 0 ? Failure(error) : Result{};
}

void StartWriteBack(int fd) { ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }

Result Close(int fd) {
  const int injected = Consult(Call::Close).error;
  // Linux releases the descriptor even when close reports an error (EINTR
  // included), so it is never closed twice; an injected failure releases it
  // the same way.
  const int error = ::close(fd) == 0 ? 0 : errno;
  return Result{1, injected != 0 ? injected : error};
}

Result Status(const std::string& path, bool followLinks, FileStatus& status) {
  if (auto d = Consult(Call::Status, path); d.error) {
    status = FileStatus{};
    return Failure(d.error);
  }
  struct stat st {};
  const bool follow = followLinks && !LiesBelowPathThroughDescriptor(path);
  int rc = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  return StatusResult(rc, st, status);
}

Result StatusAt(int folderFd, const std::string& name, bool followLinks, FileStatus& status) {
  if (auto d = Consult(Call::Status, name); d.error) {
    status = FileStatus{};
    return Failure(d.error);
  }
  struct stat st {};
  int rc = ::fstatat(folderFd, name.c_str(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
  return StatusResult(rc, st, status);
}

Result StatusOfDescriptor(int fd, FileStatus& status) {
  if (auto d = Consult(Call::Status); d.error) {
    status = FileStatus{};
    return Failure(d.error);
  }
  struct stat st {};
  int rc = ::fstat(fd, &st);
  return StatusResult(rc, st, status);
}

Result Unlink(const std::string& path) {
  auto d = Consult(Call::Unlink, path);
  if (d.error) return Failure(d.error);
  if (d.pretend) return {};
  return FromReturn(::unlink(path.c_str()));
}

Result UnlinkAt(int folderFd, const std::string& name, bool isDirectory) {
  Call call = isDirectory ? Call::RemoveDirectory : Call::Unlink;
  auto d = Consult(call, name);
  if (d.error) return Failure(d.error);
  if (d.pretend) return {};
  return FromReturn(::unlinkat(folderFd, name.c_str(), isDirectory ? AT_REMOVEDIR : 0));
}

Result RenameNoReplace(const std::string& from, const std::string& to, OtherWriters others) {
  return RenameNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to, others);
}

Result RenameNoReplaceAt(int fromFd, const std::string& from, int toFd, const std::string& to,
                         OtherWriters others) {
  auto d = Consult(Call::Rename, from);
  if (d.error) return Failure(d.error);
  if (d.pretend) return {};
  const int flagError = RenameWithFlags(fromFd, from, toFd, to, RENAME_NOREPLACE);
  if (flagError == 0) return {};
  if (flagError != EINVAL && flagError != ENOSYS) return Failure(flagError);
  struct stat moving {};
  if (::fstatat(fromFd, from.c_str(), &moving, AT_SYMLINK_NOFOLLOW) != 0) return Failure(errno);
  return S_ISDIR(moving.st_mode) ? RenameFolderToAbsentName(fromFd, from, toFd, to)
                                 : RenameFileByLink(fromFd, from, toFd, to, others);
}

bool IsFolderRenameClaim(const std::string& path) { return IsFolderRenameClaimAt(AT_FDCWD, path); }

bool IsFolderRenameClaimAt(int folderFd, const std::string& name) {
  struct stat there {};
  return ::fstatat(folderFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(there.st_mode) &&
         (there.st_mode & 07777) == 0;
}

Result RenameReplacing(const std::string& from, const std::string& to) {
  auto d = Consult(Call::Rename, from);
  if (d.error) return Failure(d.error);
  if (d.pretend) return {};
  return FromReturn(::rename(from.c_str(), to.c_str()));
}

Result RenameReplacingAt(int folderFd, const std::string& from, const std::string& to) {
  auto d = Consult(Call::Rename, from);
  if (d.error) return Failure(d.error);
  if (d.pretend) return {};
  return FromReturn(::renameat(folderFd, from.c_str(), folderFd, to.c_str()));
}

Result RenameExchange(const std::string& first, const std::string& second) {
  return RenameExchangeAt(AT_FDCWD, first, second);
}

Result RenameExchangeAt(int folderFd, const std::string& first, const std::string& second) {
  auto d = Consult(Call::Rename, first);
  if (d.error) return Failure(d.error);
  if (d.pretend) return {};
  const int error = RenameWithFlags(folderFd, first, folderFd, second, RENAME_EXCHANGE);
  return error == 0 ? Result{} : Failure(error);
}

Result MakeDirectory(const std::string& path, unsigned mode) {
  auto d = Consult(Call::MakeDirectory, path);
  if (d.error) return Failure(d.error);
  if (d.pretend) return {};
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0) return Failure(errno);
  // As with a created file, the folder stands even when it keeps its rights.
  // Opened only as a place: a readable open would fetch its listing from a
  // share's client.
  const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    ShareNewItemLikeItsFolder(fd, path);
    ::close(fd);
  }
  return {};
}

Result MakeDirectoryAt(int folderFd, const std::string& name, unsigned mode) {
  auto d = Consult(Call::MakeDirectory, name);
  if (d.error) return Failure(d.error);
  if (d.pretend) return {};
  if (::mkdirat(folderFd, name.c_str(), static_cast<mode_t>(mode)) != 0) return Failure(errno);
  const int fd = ::openat(folderFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    ShareNewItemLikeItsFolderAt(fd, folderFd, name);
    ::close(fd);
  }
  return {};
}

Result RemoveDirectory(const std::string& path) {
  auto d = Consult(Call::RemoveDirectory, path);
  if (d.error) return Failure(d.error);
  if (d.pretend) return {};
  return FromReturn(::rmdir(path.c_str()));
}

Result ChangeDirectory(const std::string& path) {
  if (auto d = Consult(Call::ChangeDirectory, path); d.error) return Failure(d.error);
  return FromReturn(::chdir(path.c_str()));
}

Result ChangeDirectoryOfDescriptor(int fd) {
  if (auto d = Consult(Call::ChangeDirectory); d.error) return Failure(d.error);
  return FromReturn(::fchdir(fd));
}

Result ChangeMode(const std::string& path, unsigned mode) {
  if (auto d = Consult(Call::ChangeMode, path); d.error) return Failure(d.error);
  return FromReturn(::chmod(path.c_str(), static_cast<mode_t>(mode)));
}

Result ChangeModeOfDescriptor(int fd, unsigned mode) {
  if (auto d = Consult(Call::ChangeMode); d.error) return Failure(d.error);
  if (IsPlaceOnly(fd))
    return FromReturn(::chmod(PathThroughDescriptor(fd).c_str(), static_cast<mode_t>(mode)));
  return FromReturn(::fchmod(fd, static_cast<mode_t>(mode)));
}

Result SetModificationTime(const std::string& path, std::int64_t secondsSinceEpoch) {
  if (auto d = Consult(Call::SetTimes, path); d.error) return Failure(d.error);
  // The last-access time is kept as it is.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Failure(errno);
  struct utimbuf times {};
  times.actime = st.st_atime;
  times.modtime = static_cast<time_t>(secondsSinceEpoch);
  return FromReturn(::utime(path.c_str(), &times));
}

Result SetModificationTimeOfDescriptor(int fd, std::int64_t secondsSinceEpoch, std::int32_t nanoseconds) {
  if (auto d = Consult(Call::SetTimes); d.error) return Failure(d.error);
  struct timespec times[2]{};
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(secondsSinceEpoch);
  times[1].tv_nsec = nanoseconds;
  if (IsPlaceOnly(fd)) return FromReturn(::utimensat(AT_FDCWD, PathThroughDescriptor(fd).c_str(), times, 0));
  return FromReturn(::futimens(fd, times));
}

Result ListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  const auto d = Consult(Call::ListDirectory, path);
  if (d.error) return Failure(d.error);
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failure(errno);
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    int error = errno;
    ::close(fd);
    return Failure(error);
  }
  Result result = ReadEntries(dir, dirfd(dir), entries);
  if (result.Ok()) OvertakeListing(d.amid, dirfd(dir), entries);
  ::closedir(dir);
  return result;
}

Result ListDirectoryOfDescriptor(int folderFd, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  const auto d = Consult(Call::ListDirectory);
  if (d.error) return Failure(d.error);
  // The listing gets its own descriptor, so the caller's stays usable.
  int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failure(errno);
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    int error = errno;
    ::close(fd);
    return Failure(error);
  }
  Result result = ReadEntries(dir, folderFd, entries);
  if (result.Ok()) OvertakeListing(d.amid, folderFd, entries);
  ::closedir(dir);
  return result;
}

std::string PathThroughDescriptor(int fd) { return std::string(kDescriptorsFolder) + std::to_string(fd); }

bool IsPathThroughDescriptor(const std::string& path) {
  if (!path.starts_with(kDescriptorsFolder) || path.size() == kDescriptorsFolder.size()) return false;
  return std::all_of(path.begin() + static_cast<std::ptrdiff_t>(kDescriptorsFolder.size()), path.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

bool LiesBelowPathThroughDescriptor(const std::string& path) {
  const std::size_t slash = path.find('/', kDescriptorsFolder.size());
  return slash != std::string::npos && slash + 1 < path.size() &&
         IsPathThroughDescriptor(path.substr(0, slash));
}

std::string CurrentPathOfDescriptor(int fd) {
  const std::string link = PathThroughDescriptor(fd);
  std::string path(4096, '\0');
  const ssize_t length = ::readlink(link.c_str(), path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  // What the system shows for an entry no longer in any folder.
  if (path.front() != '/' || path.ends_with(" (deleted)")) return {};
  return path;
}

Result SetLock(int fd, LockType type, std::int64_t start, std::int64_t length) {
  if (auto d = Consult(Call::Lock); d.error) return Failure(d.error);
  struct flock lock {};
  Result result = LockCall(fd, F_OFD_SETLK, type, start, length, lock);
  if (!result.Ok() && result.error == EACCES) result.error = EAGAIN;
  return result;
}

Result TestLock(int fd, LockType type, std::int64_t start, std::int64_t length, bool& conflict) {
  conflict = false;
  if (auto d = Consult(Call::Lock); d.error) return Failure(d.error);
  struct flock lock {};
  Result result = LockCall(fd, F_OFD_GETLK, type, start, length, lock);
  if (result.Ok()) conflict = lock.l_type != F_UNLCK;
  return result;
}

std::string ErrorText(int error) {
  const char* text = ::strerrordesc_np(error);
  if (text) return text;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "Error %d", error);
  return buffer;
}

LocalTime LocalTimeNow() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  LocalTime time;
  LocalTimeOf(milliseconds / 1000, time);
  time.millisecond = static_cast<int>(milliseconds % 1000);
  return time;
}

void LoadLocalTimeZone() { ::tzset(); }

bool LocalTimeOf(std::int64_t secondsSinceEpoch, LocalTime& time) {
  time_t seconds = static_cast<time_t>(secondsSinceEpoch);
  struct tm parts {};
  if (!::localtime_r(&seconds, &parts)) return false;
  time.year = parts.tm_year + 1900;
  time.month = parts.tm_mon + 1;
  time.day = parts.tm_mday;
  time.hour = parts.tm_hour;
  time.minute = parts.tm_min;
  time.second = parts.tm_sec;
  time.millisecond = 0;
  return true;
}

bool SecondsOfLocalTime(const LocalTime& time, std::int64_t& secondsSinceEpoch) {
  struct tm parts {};
  parts.tm_year = time.year - 1900;
  parts.tm_mon = time.month - 1;
  parts.tm_mday = time.day;
  parts.tm_hour = time.hour;
  parts.tm_min = time.minute;
  parts.tm_sec = time.second;
  parts.tm_isdst = -1;
  errno = 0;
  time_t seconds = ::mktime(&parts);
  if (seconds == static_cast<time_t>(-1) && errno != 0) return false;
  secondsSinceEpoch = seconds;
  return true;
}

FaultInjector::FaultInjector()
    : counts_(static_cast<int>(Call::RenameStep) + 1, 0), watchers_(counts_.size()) {
  installedInjector.store(this);
}

FaultInjector::~FaultInjector() { installedInjector.store(nullptr); }

FaultInjector& FaultInjector::Fail(Call call, int error, int times, int skip, std::string pathPart) {
  std::lock_guard lock(mutex_);
  rules_.push_back({call, error, false, false, 0, times, skip, std::move(pathPart), {}});
  return *this;
}

FaultInjector& FaultInjector::Shorten(Call call, std::size_t limit, int times, int skip) {
  std::lock_guard lock(mutex_);
  rules_.push_back({call, 0, false, true, limit, times, skip, {}, {}});
  return *this;
}

FaultInjector& FaultInjector::Pretend(Call call, int times, int skip, std::string pathPart) {
  std::lock_guard lock(mutex_);
  rules_.push_back({call, 0, true, false, 0, times, skip, std::move(pathPart), {}});
  return *this;
}

FaultInjector& FaultInjector::Before(Call call, std::function<void()> action, int skip,
                                     std::string pathPart) {
  std::lock_guard lock(mutex_);
  rules_.push_back({call, 0, false, false, 0, 1, skip, std::move(pathPart), std::move(action)});
  return *this;
}

FaultInjector& FaultInjector::AmidListing(std::function<void()> action, int skip) {
  std::lock_guard lock(mutex_);
  rules_.push_back({Call::ListDirectory, 0, false, false, 0, 1, skip, {}, std::move(action), true});
  return *this;
}

int FaultInjector::Failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

FaultInjector& FaultInjector::Watch(Call call, std::function<void(const std::string&)> watcher) {
  std::lock_guard lock(mutex_);
  watchers_[static_cast<int>(call)] = std::move(watcher);
  return *this;
}

int FaultInjector::Calls(Call call) const {
  std::lock_guard lock(mutex_);
  return counts_[static_cast<int>(call)];
}

void FaultInjector::ClearRules() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

FaultInjector::Decision FaultInjector::Decide(Call call, const std::string& path) {
  std::function<void(const std::string&)> watcher;
  {
    std::lock_guard lock(mutex_);
    watcher = watchers_[static_cast<int>(call)];
  }
  if (watcher) watcher(path);
  std::lock_guard lock(mutex_);
  ++counts_[static_cast<int>(call)];
  for (Rule& rule : rules_) {
    if (rule.call != call || rule.times <= 0) continue;
    if (!rule.pathPart.empty() && path.find(rule.pathPart) == std::string::npos) continue;
    if (rule.skip > 0) {
      --rule.skip;
      continue;
    }
    --rule.times;
    if (rule.error != 0) ++failed_;
    Decision decision;
    decision.error = rule.error;
    decision.pretend = rule.pretend;
    decision.shorten = rule.shorten;
    decision.limit = rule.limit;
    (rule.amid ? decision.amid : decision.action) = rule.action;
    return decision;
  }
  return {};
}

namespace {

void FillStatusOfStatx(const struct statx& sx, FileStatus& status) {
  status.type = TypeOfMode(sx.stx_mode);
  status.size = static_cast<std::int64_t>(sx.stx_size);
  status.modifiedSeconds = sx.stx_mtime.tv_sec;
  status.modifiedNanoseconds = static_cast<std::int32_t>(sx.stx_mtime.tv_nsec);
  status.mode = sx.stx_mode & 07777;
  status.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  status.inode = sx.stx_ino;
  status.owner = sx.stx_uid;
}

// statx asking the place; plain when the system has no statx. The change
// time goes to changed and the naming to naming when given.
Result FreshStatusCall(int folderFd, const char* name, int flags, FileStatus& status,
                       ChangeTime* changed = nullptr, ItemNaming* naming = nullptr) {
  status = FileStatus{};
  if (changed != nullptr) *changed = {};
  if (naming != nullptr) *naming = {};
  struct statx sx {};
  const unsigned mask = STATX_BASIC_STATS | (naming != nullptr ? STATX_MNT_ID : 0U);
  if (::statx(folderFd, name, flags | AT_STATX_FORCE_SYNC, mask, &sx) == 0) {
    FillStatusOfStatx(sx, status);
    if (changed != nullptr) *changed = {sx.stx_ctime.tv_sec, static_cast<std::int32_t>(sx.stx_ctime.tv_nsec)};
    if (naming != nullptr) *naming = {sx.stx_nlink, (sx.stx_mask & STATX_MNT_ID) != 0 ? sx.stx_mnt_id : 0};
    return {};
  }
  const int error = errno;
  if (error != ENOSYS) return Failure(error);
  struct stat st {};
  const Result r = StatusResult(::fstatat(folderFd, name, &st, flags), st, status);
  if (r.Ok() && changed != nullptr)
    *changed = {st.st_ctim.tv_sec, static_cast<std::int32_t>(st.st_ctim.tv_nsec)};
  if (r.Ok() && naming != nullptr) *naming = {st.st_nlink, 0};
  return r;
}

}  // namespace

Result FreshStatus(const std::string& path, bool followLinks, FileStatus& status) {
  if (auto d = Consult(Call::Status, path); d.error) {
    status = FileStatus{};
    return Failure(d.error);
  }
  const bool follow = followLinks && !LiesBelowPathThroughDescriptor(path);
  return FreshStatusCall(AT_FDCWD, path.c_str(), follow ? 0 : AT_SYMLINK_NOFOLLOW, status);
}

Result FreshStatusAt(int folderFd, const std::string& name, bool followLinks, FileStatus& status) {
  if (auto d = Consult(Call::Status, name); d.error) {
    status = FileStatus{};
    return Failure(d.error);
  }
  return FreshStatusCall(folderFd, name.c_str(), followLinks ? 0 : AT_SYMLINK_NOFOLLOW, status);
}

Result FreshStatusOfDescriptor(int fd, FileStatus& status) {
  if (auto d = Consult(Call::Status); d.error) {
    status = FileStatus{};
    return Failure(d.error);
  }
  return FreshStatusCall(fd, "", AT_EMPTY_PATH, status);
}

Result FreshStatus(const std::string& path, bool followLinks, FileStatus& status, ChangeTime& changed) {
  if (auto d = Consult(Call::Status, path); d.error) {
    status = FileStatus{};
    changed = {};
    return Failure(d.error);
  }
  const bool follow = followLinks && !LiesBelowPathThroughDescriptor(path);
  return FreshStatusCall(AT_FDCWD, path.c_str(), follow ? 0 : AT_SYMLINK_NOFOLLOW, status, &changed);
}

Result FreshStatusOfDescriptor(int fd, FileStatus& status, ChangeTime& changed) {
  if (auto d = Consult(Call::Status); d.error) {
    status = FileStatus{};
    changed = {};
    return Failure(d.error);
  }
  return FreshStatusCall(fd, "", AT_EMPTY_PATH, status, &changed);
}

Result FreshStatusOfDescriptor(int fd, FileStatus& status, ChangeTime& changed, ItemNaming& naming) {
  if (auto d = Consult(Call::Status); d.error) {
    status = FileStatus{};
    changed = {};
    naming = {};
    return Failure(d.error);
  }
  return FreshStatusCall(fd, "", AT_EMPTY_PATH, status, &changed, &naming);
}

}  // namespace kv::posix
