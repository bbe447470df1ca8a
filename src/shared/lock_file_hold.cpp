#include "shared/lock_file_hold.h"

#include <cerrno>

#include "platform/file_system_facts.h"
#include "platform/fresh_status.h"
#include "platform/posix_io.h"
#include "shared/call_failure.h"
#include "shared/errno_error.h"
#include "shared/file_in_opened_folder.h"
#include "shared/file_polling.h"
#include "shared/kv_error.h"
#include "shared/let_go_file_delete.h"
#include "shared/retry_policy.h"
#include "shared/retrying_file_ops.h"
#include "shared/scope_exit.h"
#include "shared/share_locks.h"

namespace kv {
namespace {

// The shared holders' byte of the shared file (which holds no data).
constexpr std::int64_t kSharedByte = 0;

enum class Probe {
  Free,          // nobody held it; it is gone
  FreeHereOnly,  // deleted while our own open stood: the place deletes open files
  Held,
};

[[noreturn]] void RaiseHeld() { throw KvInOutError(SharingViolationText(), SharingViolationError()); }

[[noreturn]] void RaiseNotAPlainFile(const std::string& path) {
  throw KvNotAPlainFileError(NotAPlainFileText(path), EINVAL);
}

bool NoWriteAccess(int error) { return RefusedForRights(error) || error == EROFS; }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a lock file lies: a name in an open folder, or (folderFd negative)
// a path; shown names it in messages.
struct LockFilePlace {
  int folderFd = -1;
  std::string name;
  std::string shown;

  static LockFilePlace AtPath(const std::string& path) { return {-1, path, path}; }
  posix::Result Open(unsigned flags, unsigned mode) const {
    return folderFd < 0 ? posix::Open(name, flags, mode) : posix::OpenAt(folderFd, name, flags, mode);
  }
  int Unlink() const {
    return (folderFd < 0 ? posix::Unlink(name) : posix::UnlinkAt(folderFd, name, false)).error;
  }
  LetGoDelete DeleteLetGo() const {
    const std::string failure = "Could not erase the following file: \r\n" + shown;
    return folderFd < 0 ? DeleteFileLetGo(name, failure) : DeleteFileLetGoAt(folderFd, name, failure);
  }
  bool ThroughSmbnetfs() const {
    return folderFd < 0 ? PathIsOnSmbnetfs(FolderOf(name)) : OpenItemIsOnSmbnetfs(folderFd);
  }
  // Whether the hold here is its byte-range lock (HoldByLocks).
  bool ByLocks() const {
    return folderFd < 0 ? HoldByLocks(FolderOf(name)) : OpenItemCarriesLocksToOtherComputers(folderFd);
  }
  // Whether the folder that holds the name is there to look at.
  bool FolderShows() const {
    posix::FileStatus folder;
    return folderFd < 0 ? LookUpName(FolderOf(name), true).Present()
                        : posix::StatusOfDescriptor(folderFd, folder).Ok();
  }
  // Opens the lock file into lockFile, held with nobody else allowed: made
  // anew (EEXIST when the name is there), or the one there. In a folder
  // open at folderFd a link at the name is never followed.
  void OpenInto(FileVariable& lockFile, bool makeNew) const {
    AssignFile(lockFile, shown);
    if (folderFd >= 0) {
      OpenFileWithSharingAt(lockFile, folderFd, name, FileAccess::ReadWrite, FileSharing::DenyBoth, makeNew,
                            1);
    } else if (makeNew) {
      CreateNewFileWithSharing(lockFile, FileAccess::ReadWrite, FileSharing::DenyBoth, 1);
    } else {
      OpenFileWithSharing(lockFile, FileAccess::ReadWrite, FileSharing::DenyBoth, false, false, 1);
    }
  }
  // Whether the name still names the file open at fd: absent, another file,
  // or that one.
  enum class Named { Nothing, Another, It };
  Named NamesFile(const posix::FileStatus& file) const {
    posix::FileStatus there;
    const posix::Result looked =
        folderFd < 0 ? posix::Status(name, false, there) : posix::StatusAt(folderFd, name, false, there);
    if (!looked.Ok()) {
      if (LookTakesAsAbsent(ClassifyCallFailure(looked.error))) return Named::Nothing;
      RaiseErrno(looked.error);
    }
    return there.device == file.device && there.inode == file.inode ? Named::It : Named::Another;
  }
};

// Opens what is at the place without following a link or waiting on a FIFO;
// a name that is there but no plain file raises, naming it. -1 with error
// when the open fails otherwise; status: the file opened.
int OpenPlainFile(const LockFilePlace& place, unsigned flags, unsigned mode, int& error,
                  posix::FileStatus& status) {
  const posix::Result opened = place.Open(flags | posix::kOpenNoFollow | posix::kOpenNonBlocking, mode);
  if (!opened.Ok()) {
    // A link at the name (O_NOFOLLOW), a folder opened for writing.
    if (opened.error == ELOOP || opened.error == EISDIR) RaiseNotAPlainFile(place.shown);
    error = opened.error;
    return -1;
  }
  const int fd = static_cast<int>(opened.value);
  if (const posix::Result looked = posix::StatusOfDescriptor(fd, status); !looked.Ok()) {
    posix::Close(fd);
    RaiseErrno(looked.error);
  }
  if (status.type != posix::FileType::Regular) {
    posix::Close(fd);
    RaiseNotAPlainFile(place.shown);
  }
  return fd;
}

int OpenPlainFile(const std::string& path, unsigned flags, unsigned mode, int& error) {
  posix::FileStatus status;
  return OpenPlainFile(LockFilePlace::AtPath(path), flags, mode, error, status);
}

// Opens the shared file for reading and writing, making it with mode when
// missing (with the mode whatever the umask, for the group's other users),
// or for reading alone where it may not be written. -1 with error when
// neither can be done.
int OpenSharedFile(const std::string& path, unsigned mode, bool& writable, int& error) {
  writable = true;
  int fd = OpenPlainFile(
      path, posix::kOpenRead | posix::kOpenWrite | posix::kOpenCreate | posix::kOpenExclusive, mode, error);
  if (fd >= 0) {
    posix::ChangeModeOfDescriptor(fd, mode);
    return fd;
  }
  if (error != EEXIST) return -1;
  fd = OpenPlainFile(path, posix::kOpenRead | posix::kOpenWrite, 0, error);
  if (fd >= 0 || !NoWriteAccess(error)) return fd;
  writable = false;
  return OpenPlainFile(path, posix::kOpenRead, 0, error);
}

// Whether a call on a lock file failed for another open that is deleting
// it: an SMB server refuses an open of a name whose delete another client
// has under way (a sharing violation) or pending, and smbnetfs, whose
// connection to the server ends on such a refusal, tells EIO once its tries
// on new connections were refused too. That is a holder's state, which
// passes once the delete ends: held, never free.
bool RefusedWhileBeingDeleted(int error) { return error == EIO; }

// The probe through smbnetfs, which never opens the file. There every open
// is one of the server's, and the server refuses to delete a file that any
// open holds, on any computer, this program's own included: the delete
// alone answers. An open would put every hold of this computer at stake:
// when smbnetfs's open meets another client's delete of the same name (a
// sharing violation), smbnetfs ends its whole connection to the server, and
// every file this computer holds open there (a job's lock file, a
// restore's) is let go with it, their programs told nothing. A failure
// raises with its errno.
Probe DeleteUnopenedWhenFree(const LockFilePlace& place) {
  const int refusal = place.Unlink();
  if (refusal == 0 || refusal == ENOENT) return Probe::Free;
  if (RefusedWhileBeingDeleted(refusal)) return Probe::Held;
  if (refusal == EISDIR) RaiseNotAPlainFile(place.shown);
  if (refusal != EBUSY) RaiseErrno(refusal);
  // An open holds it, or our own close of it has not reached the server yet.
  return place.DeleteLetGo() == LetGoDelete::KeptByHolder ? Probe::Held : Probe::Free;
}

// The probe of a lock file where locks do not cross (see the header): its
// file deleted when nobody holds it. A failure raises with its errno.
Probe DeleteWhenFree(const LockFilePlace& place) {
  if (place.ThroughSmbnetfs()) return DeleteUnopenedWhenFree(place);
  int error = 0;
  bool writable = true;
  posix::FileStatus file;
  int fd = OpenPlainFile(place, posix::kOpenRead | posix::kOpenWrite, 0, error, file);
  if (fd < 0 && NoWriteAccess(error)) {
    writable = false;
    fd = OpenPlainFile(place, posix::kOpenRead, 0, error, file);
  }
  if (fd < 0) {
    // A name missing here may be one being deleted: the take's exclusive
    // create that follows is refused then, and tells it.
    if (LookTakesAsAbsent(ClassifyCallFailure(error))) return Probe::Free;
    if (RefusedWhileBeingDeleted(error)) return Probe::Held;
    RaiseErrno(error);
  }
  bool open = true;
  const ScopeExit closer([&] {
    if (open) posix::Close(fd);
  });
  // The programs of this computer that use this client hold byte-range
  // locks on it; ours keeps them out until the delete is done.
  bool conflict = false;
  const posix::Result locked = writable ? posix::SetLock(fd, posix::LockType::Exclusive, 0, 0)
                                        : posix::TestLock(fd, posix::LockType::Exclusive, 0, 0, conflict);
  if (!locked.Ok() && locked.error != EAGAIN) RaiseErrno(locked.error);
  if (!locked.Ok() || conflict) return Probe::Held;
  // Another probe may have deleted the file we opened before we locked it,
  // and a taker made the name anew: that file is the taker's, never ours to
  // delete.
  switch (place.NamesFile(file)) {
    case LockFilePlace::Named::Nothing:
      return Probe::Free;
    case LockFilePlace::Named::Another:
      return Probe::Held;
    case LockFilePlace::Named::It:
      break;
  }
  const int refusal = place.Unlink();
  if (refusal == 0) return Probe::FreeHereOnly;
  open = false;
  posix::Close(fd);
  if (refusal == ENOENT) return Probe::Free;
  if (refusal != EBUSY) RaiseErrno(refusal);
  // Refused while our own open stood: let go of, it is deleted unless
  // another open, on whatever computer, holds it.
  return place.DeleteLetGo() == LetGoDelete::KeptByHolder ? Probe::Held : Probe::Free;
}

Probe DeleteWhenFree(const std::string& path) { return DeleteWhenFree(LockFilePlace::AtPath(path)); }

// The probe through the file layer's retry rule: a failure that does not
// pass raises naming the file, never "nobody".
HolderLook ProbeDeletingWhenFree(const LockFilePlace& place) {
  Probe probe = Probe::Free;
  try {
    RetryFileOperation(
        CurrentRetryPolicy().shortPauseMs, [&] { return HolderProbeFailedText(place.shown); },
        [&] { probe = DeleteWhenFree(place); });
  } catch (const KvNotAPlainFileError&) {
    throw KvNotAPlainFileError(NotAPlainFileText(place.shown), EINVAL);
  }
  return probe == Probe::Held ? HolderLook::Holder() : HolderLook::Nobody();
}

// How a failed exclusive create is read: where locks cross, only EEXIST says
// the name is there; where the hold is an open file, a name being deleted by
// another open counts as there too, and a share refuses a create of such a
// name at times with ENOENT: on the first create, while the folder shows,
// that is left to the probe that follows, and a second create refused so
// raises.
enum class CreateRefusals { NameThere, BeingDeleted, BeingDeletedOrMissing };

// Makes the lock file with an exclusive create into lockFile, held with
// nobody else allowed; false when the name is there (as refusals reads it).
bool MakeLockFile(const LockFilePlace& place, FileVariable& lockFile,
                  CreateRefusals refusals = CreateRefusals::NameThere) {
  const bool beingDeleted = refusals != CreateRefusals::NameThere;
  const bool probeMissing = refusals == CreateRefusals::BeingDeletedOrMissing;
  try {
    place.OpenInto(lockFile, true);
    return true;
  } catch (const KvError& error) {
    const int code = error.ErrorCode();
    if (code == EEXIST || (beingDeleted && RefusedWhileBeingDeleted(code))) return false;
    if (code == ENOENT && probeMissing && place.FolderShows()) return false;
    throw;
  }
}

// A lock file opened by its name in an opened folder, where a member may
// have put something else: anything but a plain file there (a FIFO) is
// told naming it, and let go; a link the open refused. (A path names a
// folder the user chose, and what a link there leads to is taken as it
// was.)
void RequirePlainLockFile(const LockFilePlace& place, FileVariable& lockFile) {
  if (place.folderFd < 0) return;
  posix::FileStatus status;
  if (const posix::Result looked = posix::StatusOfDescriptor(lockFile.Handle(), status); !looked.Ok()) {
    CloseFileIgnoringErrors(lockFile);
    RaiseErrno(looked.error);
  }
  if (status.type == posix::FileType::Regular) return;
  CloseFileIgnoringErrors(lockFile);
  RaiseNotAPlainFile(place.shown);
}

// Where locks cross: a lock file that is there is free when nobody holds
// it. It is locked, never replaced; a name gone between the two steps was a
// holder letting go, and counts as held this time.
void TakeByLocks(const LockFilePlace& place, FileVariable& lockFile) {
  if (MakeLockFile(place, lockFile)) return;
  try {
    place.OpenInto(lockFile, false);
  } catch (const KvError& error) {
    if (place.folderFd >= 0 && (error.ErrorCode() == ELOOP || error.ErrorCode() == EISDIR))
      RaiseNotAPlainFile(place.shown);
    if (error.ErrorCode() != ENOENT) throw;
    RaiseHeld();
  }
  RequirePlainLockFile(place, lockFile);
}

// Where they do not: the protocol of the header.
HoldReach TakeByOpenFile(const LockFilePlace& place, FileVariable& lockFile) {
  if (!MakeLockFile(place, lockFile, CreateRefusals::BeingDeletedOrMissing)) {
    if (DeleteWhenFree(place) == Probe::Held || !MakeLockFile(place, lockFile, CreateRefusals::BeingDeleted))
      RaiseHeld();
  }
  const int refusal = place.Unlink();
  if (refusal == EBUSY) return HoldReach::ServerKeepsOpenFiles;
  CloseFileIgnoringErrors(lockFile);
  if (refusal != 0 && refusal != ENOENT) RaiseErrno(refusal);
  if (!MakeLockFile(place, lockFile, CreateRefusals::BeingDeleted)) RaiseHeld();
  return HoldReach::ThisComputerOnly;
}

HoldReach TakeLockFileOnceIn(const LockFilePlace& place, FileVariable& lockFile) {
  if (lockFile.IsOpen()) CloseFileIgnoringErrors(lockFile);
  if (!place.ByLocks()) return TakeByOpenFile(place, lockFile);
  TakeByLocks(place, lockFile);
  return HoldReach::LocksCross;
}

// Where locks cross: whether an open denies reading the lock file in the
// folder, as a holder does (FileIsLockedInShareExclusiveMode), found without
// placing a lock, so that the probe never keeps a taker out. A link or
// anything but a plain file at the name is told naming it; nothing at all
// there is nobody's.
HolderLook ExclusiveHolderAt(const LockFilePlace& place) {
  bool held = false;
  try {
    RetryFileOperation(
        CurrentRetryPolicy().shortPauseMs, [&] { return HolderProbeFailedText(place.shown); },
        [&] {
          held = false;
          const posix::Result opened =
              place.Open(posix::kOpenRead | posix::kOpenNoFollow | posix::kOpenNonBlocking, 0);
          if (!opened.Ok()) {
            if (opened.error == ELOOP) RaiseNotAPlainFile(place.shown);
            if (LookTakesAsAbsent(ClassifyCallFailure(opened.error))) return;
            RaiseErrno(opened.error);
          }
          const int fd = static_cast<int>(opened.value);
          const ScopeExit closer([fd] { posix::Close(fd); });
          posix::FileStatus status;
          if (const posix::Result looked = posix::StatusOfDescriptor(fd, status); !looked.Ok())
            RaiseErrno(looked.error);
          if (status.type != posix::FileType::Regular) RaiseNotAPlainFile(place.shown);
          if (const int error = OtherOpensDenyAccess(fd, FileAccess::Read, held); error != 0)
            RaiseErrno(error);
        });
  } catch (const KvNotAPlainFileError&) {
    throw KvNotAPlainFileError(NotAPlainFileText(place.shown), EINVAL);
  }
  return held ? HolderLook::Holder() : HolderLook::Nobody();
}

}  // namespace

std::string NotAPlainFileText(const std::string& path) { return "The following is not a file: \r\n" + path; }

bool HoldByLocks(const std::string& folder) { return PathCarriesLocksToOtherComputers(folder); }

HoldReach TakeLockFileOnce(const std::string& path, FileVariable& lockFile) {
  return TakeLockFileOnceIn(LockFilePlace::AtPath(path), lockFile);
}

HoldReach TakeLockFileOnceAt(int folderFd, const std::string& name, const std::string& shownPath,
                             FileVariable& lockFile) {
  return TakeLockFileOnceIn({folderFd, name, shownPath}, lockFile);
}

HolderLook LockFileHolder(const std::string& path) {
  if (HoldByLocks(FolderOf(path)))
    return FileIsLockedInShareExclusiveMode(path) ? HolderLook::Holder() : HolderLook::Nobody();
  return ProbeDeletingWhenFree(LockFilePlace::AtPath(path));
}

HolderLook DeleteLockFileUnlessHeldAt(int folderFd, const std::string& name, const std::string& shownPath) {
  return ProbeDeletingWhenFree({folderFd, name, shownPath});
}

HolderLook LockFileHolderAt(int folderFd, const std::string& name, const std::string& shownPath) {
  const LockFilePlace place{folderFd, name, shownPath};
  return place.ByLocks() ? ExclusiveHolderAt(place) : ProbeDeletingWhenFree(place);
}

int TakeSharedHoldOnce(const std::string& sharedPath, const std::string& exclusivePath, unsigned mode) {
  int error = 0;
  bool writable = true;
  const int fd = OpenSharedFile(sharedPath, mode, writable, error);
  if (fd < 0) RaiseErrno(error);
  bool kept = false;
  const ScopeExit closer([&] {
    if (!kept) posix::Close(fd);
  });
  if (const posix::Result locked = posix::SetLock(fd, posix::LockType::Shared, kSharedByte, 1);
      !locked.Ok()) {
    if (locked.error == EAGAIN) RaiseHeld();
    RaiseErrno(locked.error);
  }
  if (!HoldByLocks(FolderOf(sharedPath)) && DeleteWhenFree(exclusivePath) == Probe::Held) RaiseHeld();
  kept = true;
  return fd;
}

int TakeExclusiveHoldOnce(const std::string& sharedPath, const std::string& exclusivePath, unsigned mode,
                          FileVariable& lockFile, HoldReach& reach) {
  if (HoldByLocks(FolderOf(sharedPath))) {
    int error = 0;
    bool writable = true;
    const int fd = OpenSharedFile(sharedPath, mode, writable, error);
    if (fd < 0) RaiseErrno(error);
    if (!writable) {
      posix::Close(fd);
      RaiseErrno(EACCES);
    }
    if (const posix::Result locked = posix::SetLock(fd, posix::LockType::Exclusive, kSharedByte, 1);
        !locked.Ok()) {
      posix::Close(fd);
      if (locked.error == EAGAIN) RaiseHeld();
      RaiseErrno(locked.error);
    }
    reach = HoldReach::LocksCross;
    return fd;
  }
  reach = TakeLockFileOnce(exclusivePath, lockFile);
  Probe probe = Probe::Held;
  try {
    probe = DeleteWhenFree(sharedPath);
  } catch (const KvError&) {
    ReleaseLockFile(lockFile);
    throw;
  }
  if (probe == Probe::Held) {
    ReleaseLockFile(lockFile);
    RaiseHeld();
  }
  if (probe == Probe::FreeHereOnly) reach = HoldReach::ThisComputerOnly;
  return -1;
}

void ReleaseLockFileAt(int folderFd, const std::string& name, FileVariable& lockFile) {
  if (!lockFile.IsOpen()) return;
  try {
    // Deleted only where the name in the folder still names it.
    EraseHeldFileAndCloseAt(lockFile, folderFd, name);
  } catch (const KvError&) {
    CloseFileIgnoringErrors(lockFile);
  }
}

void ReleaseLockFile(FileVariable& lockFile) {
  if (!lockFile.IsOpen()) return;
  try {
    // Where its name names another file now, or nothing (its folder moved
    // away, a link put in its place), the file is only let go: nothing is
    // deleted through a name that no longer leads to it, and a lock file
    // left so is free to whoever probes it.
    if (!HeldFileStillNamed(lockFile.Handle(), lockFile.Name())) {
      CloseFileIgnoringErrors(lockFile);
      return;
    }
    EraseHeldFileAndClose(lockFile);
  } catch (const KvError&) {
    CloseFileIgnoringErrors(lockFile);
  }
}

HeldLockFileMark MarkOfHeldFile(const std::string& path) {
  if (HoldByLocks(FolderOf(path))) return {};
  posix::FileStatus status;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs, [&] { return HolderProbeFailedText(path); },
      [&] {
        if (const posix::Result looked = posix::FreshStatus(path, false, status); !looked.Ok())
          RaiseErrno(looked.error);
      });
  return {true, status.modifiedSeconds, status.modifiedNanoseconds};
}

HeldLockFileMark MarkOfHeldLockFile(const FileVariable& lockFile) { return MarkOfHeldFile(lockFile.Name()); }

bool HeldFileStands(int fd, const std::string& path, const HeldLockFileMark& mark) {
  if (fd < 0) return false;
  if (!mark.known) return true;
  // Setting the length changes the file's time on a disk of this computer
  // (through a view), never on an SMB server when the length stays.
  const bool throughSmbnetfs = PathIsOnSmbnetfs(FolderOf(path));
  bool stands = false;
  RetryFileOperation(
      CurrentRetryPolicy().shortPauseMs, [&] { return HolderProbeFailedText(path); },
      [&] {
        const posix::Result truncated = throughSmbnetfs ? posix::Truncate(fd, 0) : posix::Result{};
        posix::FileStatus there;
        const posix::Result looked = truncated.Ok() ? posix::FreshStatus(path, false, there) : truncated;
        if (!looked.Ok() && !LookTakesAsAbsent(ClassifyCallFailure(looked.error))) RaiseErrno(looked.error);
        stands = looked.Ok() && there.modifiedSeconds == mark.seconds &&
                 there.modifiedNanoseconds == mark.nanoseconds;
      });
  return stands;
}

bool HeldLockFileStands(FileVariable& lockFile, const HeldLockFileMark& mark) {
  if (!lockFile.IsOpen()) return false;
  const bool stands = HeldFileStands(lockFile.Handle(), lockFile.Name(), mark);
  // What the name leads to now is not ours: let go of, never deleted.
  if (!stands) CloseFileIgnoringErrors(lockFile);
  return stands;
}

bool HeldFileStillNamed(int fd, const std::string& path) {
  posix::FileStatus mine;
  if (const posix::Result looked = posix::StatusOfDescriptor(fd, mine); !looked.Ok())
    RaiseErrno(looked.error);
  const NameLook there = LookUpName(path, false);
  return there.Present() && there.Status().device == mine.device && there.Status().inode == mine.inode;
}

}  // namespace kv
