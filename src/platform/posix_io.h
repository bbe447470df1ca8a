#pragma once
// The thin seam over the system's file calls. Nothing outside src/platform
// calls them directly, so a test can make any call fail, or move fewer bytes
// than asked, through the fault injector at the end of this file. These
// routines never throw: each returns the call's value or its errno.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kv::posix {

// One call's outcome: value is a descriptor, a byte count or an offset.
struct Result {
  std::int64_t value = 0;
  int error = 0;  // errno; 0 when the call succeeded
  bool Ok() const { return error == 0; }
};

// The calls the fault injector can intercept.
enum class Call {
  Open,
  Read,
  Write,
  Seek,
  Truncate,
  Sync,
  Close,
  Status,
  Unlink,
  Rename,
  MakeDirectory,
  RemoveDirectory,
  ChangeDirectory,
  ChangeMode,
  SetTimes,
  Lock,
  ListDirectory,
  // renameat2 with a flag (no-replace or exchange), asked after Rename; a
  // failure with EINVAL here is a file system without the flags.
  RenameWithFlags,
  // The hard link by which a file is renamed where the flags are missing.
  Link,
  // The point between the two steps of a rename without flags (the path is
  // the old name): a file linked to its new name, its old one not yet
  // dropped; a folder's new name claimed, the folder not yet moved onto it.
  // The last: the injector counts up to it.
  RenameStep,
};

// Flags of Open and OpenAt. Descriptors are always close-on-exec.
enum OpenFlag : unsigned {
  kOpenRead = 1u << 0,
  kOpenWrite = 1u << 1,  // with kOpenRead: reading and writing
  kOpenCreate = 1u << 2,
  kOpenExclusive = 1u << 3,  // with kOpenCreate: fail with EEXIST when the name exists
  kOpenTruncate = 1u << 4,
  kOpenNoFollow = 1u << 5,  // the last component must not be a link
  kOpenDirectory = 1u << 6,
  kOpenNonBlocking = 1u << 7,  // a FIFO never blocks the open
  // Only a place to reach names from (O_PATH): needs no right to read, only
  // to pass through; no data is read or written through it.
  kOpenPathOnly = 1u << 8,
};

enum class Whence { Start, Current, End };

enum class FileType { Missing, Regular, Directory, Link, Other };

struct FileStatus {
  FileType type = FileType::Missing;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;  // seconds since the epoch, UTC
  std::int32_t modifiedNanoseconds = 0;
  unsigned mode = 0;  // permission bits only
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  unsigned owner = 0;
};

struct DirectoryEntry {
  std::string name;
  FileType type = FileType::Other;  // links are reported as links, never followed
  // The number the folder gives the entry: on most file systems the file's
  // own inode, on some (FUSE clients without their own numbers) another.
  std::uint64_t inode = 0;
};

// With kOpenCreate, and in MakeDirectory, an item made in a folder that
// passes group access on gets the group's rights by its own mode, whatever
// the umask (platform/group_access.h, ShareNewItemLikeItsFolder).
Result Open(const std::string& path, unsigned flags, unsigned mode = 0666);
// Relative to an open folder; name is one component.
Result OpenAt(int folderFd, const std::string& name, unsigned flags, unsigned mode = 0666);
// Relative to an open folder, a path of several components ("a/b/c") that
// must stay beneath it: no component may be a link (ELOOP), nor ".." or
// absolute (EXDEV). Through openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_SYMLINKS where the kernel has it, else a walk that opens each
// folder on the way with no link followed.
Result OpenBeneath(int folderFd, const std::string& relativePath, unsigned flags, unsigned mode = 0666);
// The walk alone, as where the kernel lacks openat2 (for the tests of that
// way); false again restores the kernel's way.
void OpenBeneathByWalkOnly(bool walkOnly);
// One read call (interrupted calls are repeated); 0 bytes at the end of the file.
Result Read(int fd, void* buffer, std::size_t count);
// One write call (interrupted calls are repeated); may write fewer bytes.
Result Write(int fd, const void* buffer, std::size_t count);
Result Seek(int fd, std::int64_t offset, Whence whence);
Result Truncate(int fd, std::int64_t length);
Result Sync(int fd);
// Starts writing the file's data to the disk without waiting for it, so that
// a Sync of several files written in a row finds most of it done. Only a
// hint: nothing is made durable by it and it never fails the caller.
void StartWriteBack(int fd);
// The descriptor is gone afterwards, even when the close reports an error
// (value is always 1).
Result Close(int fd);

Result Status(const std::string& path, bool followLinks, FileStatus& status);
Result StatusAt(int folderFd, const std::string& name, bool followLinks, FileStatus& status);
Result StatusOfDescriptor(int fd, FileStatus& status);

Result Unlink(const std::string& path);
Result UnlinkAt(int folderFd, const std::string& name, bool isDirectory);
// Whether the caller keeps every other writer out of the folder (a lock of
// its own) while it renames.
enum class OtherWriters { MayMakeTheName, KeptOut };
// Never replaces an existing target (EEXIST instead). Where the file system
// has no rename flags (renameat2 answers EINVAL, as NFS, CIFS and many FUSE
// file systems do, or ENOSYS), a file is linked to the new name and unlinked
// from the old; a folder, which cannot be linked, first claims the new name
// by making it (with no rights: IsFolderRenameClaim) and then replaces its
// own empty claim. Where files cannot be
// linked either (EPERM), a file moves by a plain rename once the new name is
// seen absent, but only when the caller keeps other writers out; otherwise
// the answer is ENOTSUP. What a crash part way leaves is described beside
// each fallback in posix_io.cpp.
Result RenameNoReplace(const std::string& from, const std::string& to,
                       OtherWriters others = OtherWriters::MayMakeTheName);
// The same for names in open folders (each name one component), so that
// neither reaches past its folder whatever another user does to the paths
// above.
Result RenameNoReplaceAt(int fromFd, const std::string& from, int toFd, const std::string& to,
                         OtherWriters others = OtherWriters::MayMakeTheName);
// Whether path is a folder with no rights at all: the claim a folder rename
// without flags makes first, left behind when it was cut short (no user's
// folder looks so). Its rights keep its owner from looking into it: whether
// it is still empty is for a removal of it to find. Only a caller that knows
// nobody else renames to that name may take it for one left behind; where
// the file system keeps no rights (some shares) a claim is not known again.
bool IsFolderRenameClaim(const std::string& path);
// The same for a name in an open folder (one component, a link not followed).
bool IsFolderRenameClaimAt(int folderFd, const std::string& name);
// Replaces the target atomically.
Result RenameReplacing(const std::string& from, const std::string& to);
// The same for two names in one open folder: a link at to is replaced, not
// followed.
Result RenameReplacingAt(int folderFd, const std::string& from, const std::string& to);
// Swaps two existing names (files or folders) in one step, so that nobody
// ever finds either name missing. EINVAL or ENOSYS where the file system
// cannot (some network ones); the caller then needs another way.
Result RenameExchange(const std::string& first, const std::string& second);
Result RenameExchangeAt(int folderFd, const std::string& first, const std::string& second);

Result MakeDirectory(const std::string& path, unsigned mode = 0777);
// Relative to an open folder; name is one component. A link at the name is
// EEXIST, never followed.
Result MakeDirectoryAt(int folderFd, const std::string& name, unsigned mode = 0777);
Result RemoveDirectory(const std::string& path);
Result ChangeDirectory(const std::string& path);
// The folder open at fd (an O_PATH descriptor will do) made current.
Result ChangeDirectoryOfDescriptor(int fd);

Result ChangeMode(const std::string& path, unsigned mode);
Result ChangeModeOfDescriptor(int fd, unsigned mode);
Result SetModificationTime(const std::string& path, std::int64_t secondsSinceEpoch);
// The same through a descriptor, to the nanosecond; the last-access time is
// kept as it is.
Result SetModificationTimeOfDescriptor(int fd, std::int64_t secondsSinceEpoch, std::int32_t nanoseconds);

// Entries other than "." and "..", in the order the system gives them.
Result ListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries);
Result ListDirectoryOfDescriptor(int folderFd, std::vector<DirectoryEntry>& entries);

// Where the open file or folder lies now, as the system names it (after any
// rename since it was opened); empty where that cannot be told (it was
// deleted, or lies outside this process's view of the file systems).
std::string CurrentPathOfDescriptor(int fd);

// A path that leads to the open folder itself, whatever its name is now or
// stands at that name: a name appended to it is looked up in that folder
// (for routines that take paths). Valid while fd stays open.
std::string PathThroughDescriptor(int fd);
// Whether path is one that PathThroughDescriptor gives: the open folder
// itself, with nothing below it.
bool IsPathThroughDescriptor(const std::string& path);
// Whether path names something below such a path ("/proc/self/fd/7/Pl_0001").
// Such a folder is one a run opened because other users may write it, so a
// link at the last name of such a path is never followed: Open refuses it
// (ELOOP, as kOpenNoFollow), and Status and FreshStatus, asked to follow
// links, tell the link itself (type Link).
bool LiesBelowPathThroughDescriptor(const std::string& path);

// Open-file-description byte-range locks: they belong to the open file, not
// to the process, so two opens in one process conflict like two programs.
enum class LockType { Shared, Exclusive, Unlock };
// Never waits: a conflicting lock gives EAGAIN.
Result SetLock(int fd, LockType type, std::int64_t start, std::int64_t length);
// conflict is true when another open file holds a lock that `type` would meet.
Result TestLock(int fd, LockType type, std::int64_t start, std::int64_t length, bool& conflict);

// The system's English text for an errno, independent of the locale.
std::string ErrorText(int error);

// Local civil time.
struct LocalTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};
LocalTime LocalTimeNow();
// Takes the local time zone (TZ, or the system's zone) as it is now; the
// conversions below keep it until the next call, rather than look at the
// zone's files each time.
void LoadLocalTimeZone();
bool LocalTimeOf(std::int64_t secondsSinceEpoch, LocalTime& time);
bool SecondsOfLocalTime(const LocalTime& time, std::int64_t& secondsSinceEpoch);

// Test seam: while an injector is installed every call above asks it first.
// Rules are matched in the order they were added; a rule with a path part
// applies only to calls whose path (or name) contains it.
class FaultInjector {
 public:
  FaultInjector();  // installs itself; one at a time
  ~FaultInjector();
  FaultInjector(const FaultInjector&) = delete;
  FaultInjector& operator=(const FaultInjector&) = delete;

  // After `skip` matching calls pass, the next `times` calls fail with `error`
  // and do nothing, but for a close: the descriptor is released all the same,
  // as the system releases it whatever its close reports.
  FaultInjector& Fail(Call call, int error, int times = 1, int skip = 0, std::string pathPart = {});
  // A read or write that moves at most `limit` bytes; limit 0 on a read looks
  // like the end of the file.
  FaultInjector& Shorten(Call call, std::size_t limit, int times = 1, int skip = 0);
  // After `skip` matching calls pass, the next `times` calls report success
  // and do nothing (a delete, rename or folder call that a network drive
  // acknowledged but did not carry out).
  FaultInjector& Pretend(Call call, int times = 1, int skip = 0, std::string pathPart = {});
  // Runs action at the next matching call, after `skip` of them, and then
  // lets the call go on (another user acting between two steps of ours). The
  // action may add rules (a fault armed by the open of one file).
  FaultInjector& Before(Call call, std::function<void()> action, int skip = 0, std::string pathPart = {});
  // Runs action in the middle of the next folder listing, after `skip` of
  // them: the listing then misses every entry that the action removed or
  // renamed another file over, and lists none that it made, as a listing of
  // a folder where others rename may (tmpfs moves a renamed entry past the
  // reader, so that neither of its names is listed).
  FaultInjector& AmidListing(std::function<void()> action, int skip = 0);
  // How many calls of this kind were made since installation.
  int Calls(Call call) const;
  // How many calls a Fail rule has made fail so far.
  int Failed() const;
  // Calls watcher with the path (or name) of every later call of this kind,
  // before the call and before any action of a rule.
  FaultInjector& Watch(Call call, std::function<void(const std::string&)> watcher);
  void ClearRules();

  struct Decision {
    int error = 0;
    bool pretend = false;
    bool shorten = false;
    std::size_t limit = 0;
    std::function<void()> action;  // run before the call, outside the injector's lock
    std::function<void()> amid;    // run in the middle of a listing
  };
  Decision Decide(Call call, const std::string& path);

 private:
  struct Rule {
    Call call;
    int error;
    bool pretend;
    bool shorten;
    std::size_t limit;
    int times;
    int skip;
    std::string pathPart;
    std::function<void()> action;
    bool amid = false;
  };
  mutable std::mutex mutex_;
  std::vector<Rule> rules_;
  std::vector<int> counts_;
  int failed_ = 0;
  std::vector<std::function<void(const std::string&)>> watchers_;
};

}  // namespace kv::posix
